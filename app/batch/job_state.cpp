/*
 * Keeps the marks and saved copies that let a batch job be resumed after an interruption. They sit
 * beside the new installation's INIT folder, under names fixed in the constructor. Calls go in
 * this order: Recover, then Begin (or BeginOnCopy for a --prepare copy), then the run, then Record
 * and RemoveSavedCopy, or Abandon if the run is killed. Finished compares the done record's digest
 * with JobDigest of the tail, so an edited tail counts as a new job. Folders reach their place by
 * rename, so each step either completes or leaves a named leftover that Recover recognises.
 */
#include "app/batch/job_state.h"

#include <cstdio>
#include <sstream>

#include "app/backup/init_backup.h"
#include "app/batch/batch_paths.h"
#include "convert/command_fields.h"
#include "platform/file_system.h"
#include "platform/fnv1a.h"

namespace {

using platform::Fs;

constexpr const char* kDoneName = "inilifter-batch.done";
constexpr const char* kStartedName = "inilifter-batch.started";
constexpr const char* kMadeLine = "copy=made\n";

bool Exists(const std::string& path) {
  return Fs().GetAttributes(path) != platform::kInvalidAttributes;
}

// The folder that holds `path` (with its trailing separator) and its name.
void Split(const std::string& path, std::string* parent, std::string* name) {
  // Both separators count. For example, ".../NEW/INIT" gives parent ".../NEW/" and name "INIT".
  std::size_t at = path.find_last_of("\\/");
  *parent = at == std::string::npos ? std::string() : path.substr(0, at + 1);
  *name = at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

std::string JobDigest(const std::string& tail) {
  // Fields are trimmed of blanks and tabs and joined by "|". So " C:\A | C:\B " and "C:\A|C:\B"
  // hash alike, while the inner space of "C:\A B" still tells it apart from "C:\AB".
  std::string canonical;
  std::size_t cursor = 0;
  bool first_field = true;
  while (cursor <= tail.size()) {
    std::string_view field = next_command_field(tail, &cursor);
    if (!first_field) canonical += '|';
    first_field = false;
    std::size_t first = field.find_first_not_of(" \t");
    std::size_t last = field.find_last_not_of(" \t");
    if (first != std::string_view::npos) {
      canonical += field.substr(first, last - first + 1);
    }
  }
  // 16 hex digits plus the terminating NUL. "%016llx" zero-pads the 64-bit hash to full width.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(platform::Fnv1a(canonical)));
  return hex;
}

std::string JobRecord::Text() const {
  std::ostringstream out;
  // One key=value per line, in the form Parse reads back.
  out << "digest=" << digest << "\nexit_code=" << exit_code
      << "\nsettings_changed=" << settings_changed
      << "\nwrong_entries=" << wrong_entries << "\nwarnings=" << warnings
      << "\nerrors=" << errors << "\n";
  return out.str();
}

std::optional<JobRecord> JobRecord::Parse(const std::string& text) {
  JobRecord record;
  std::istringstream in(text);
  std::string line;
  bool has_exit_code = false;
  while (std::getline(in, line)) {
    // Accepts CRLF line endings.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t eq = line.find('=');
    // A single line without "=" rejects the whole record, including an empty line in the middle.
    if (eq == std::string::npos) return std::nullopt;
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    if (key == "digest") {
      record.digest = value;
      continue;
    }
    int number = 0;
    try {
      std::size_t used = 0;
      // Every key except digest needs a whole integer value, unknown keys included. "0x" stops
      // with used 1 and is refused, and an out-of-range number throws and is refused.
      number = std::stoi(value, &used);
      if (used != value.size()) return std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (key == "exit_code") {
      record.exit_code = number;
      has_exit_code = true;
    } else if (key == "settings_changed") {
      record.settings_changed = number;
    } else if (key == "wrong_entries") {
      record.wrong_entries = number;
    } else if (key == "warnings") {
      record.warnings = number;
    } else if (key == "errors") {
      record.errors = number;
    }
  }
  // Only digest and exit_code are required; the counts that are absent stay -1.
  if (record.digest.empty() || !has_exit_code) return std::nullopt;
  return record;
}

JobState::JobState(const std::string& new_installation)
    : installation_(WithoutTrailingSeparators(new_installation)),
      partial_(PartialCopyOf(new_installation)),
      init_(InitFolderOf(new_installation)) {
  std::string parent;
  std::string name;
  Split(init_, &parent, &name);
  // Marks go in INIT's parent folder. marks_inside_ holds only when that parent is the
  // installation itself, and BeginOnCopy requires this so it can write the mark into the copy.
  marks_inside_ = !installation_.empty() &&
                  WithoutTrailingSeparators(parent) == installation_;
  done_ = parent + kDoneName;
  started_ = parent + kStartedName;
  saved_ = init_ + ".inilifter-batch-saved";
  saving_ = init_ + ".inilifter-batch-saving";
  discard_ = init_ + ".inilifter-batch-discard";
}

std::optional<JobRecord> JobState::Finished(const std::string& digest) const {
  std::string text;
  if (!Fs().ReadFile(done_, &text).ok()) return std::nullopt;
  std::optional<JobRecord> record = JobRecord::Parse(text);
  // A record left by a different tail counts as not finished.
  if (!record || record->digest != digest) return std::nullopt;
  return record;
}

// Order: drop a stale discard folder, move INIT aside to it, rename the saved copy into INIT, and
// only then remove the discard.
bool JobState::PutBack(std::string* error) {
  // INIT goes aside first and is removed only once the copy has its place.
  if (Exists(discard_) && !RemoveFolderTree(discard_)) {
    *error = "cannot remove " + discard_;
    return false;
  }
  if (Exists(init_)) {
    if (!Fs().RenameFolder(init_, discard_).ok()) {
      *error = "cannot move " + init_ + " aside";
      return false;
    }
  }
  // If the saved copy cannot take INIT's place, the discarded INIT is renamed back.
  if (!Fs().RenameFolder(saved_, init_).ok()) {
    if (Exists(discard_)) Fs().RenameFolder(discard_, init_);
    *error = "cannot put " + saved_ + " back as " + init_;
    return false;
  }
  if (Exists(discard_)) RemoveFolderTree(discard_);
  return true;
}

bool JobState::MadeByBatch() const {
  std::string text;
  // Only a started mark inside the installation that holds the "copy=made" line counts.
  return marks_inside_ && Fs().ReadFile(started_, &text).ok() &&
         text.find(kMadeLine) != std::string::npos;
}

bool JobState::RemoveMadeCopy(std::string* error) {
  // Renamed first: a removal cut short leaves a half-made copy's name,
  // which the next start takes away.
  if (Exists(partial_) && !RemoveFolderTree(partial_)) {
    *error = "cannot remove " + partial_;
    return false;
  }
  // The installation is renamed to the partial name before removal, so a removal cut short leaves
  // a name that later starts remove.
  if (!Fs().RenameFolder(installation_, partial_).ok()) {
    *error = "cannot move " + installation_ + " aside";
    return false;
  }
  if (!RemoveFolderTree(partial_)) {
    *error = "cannot remove " + partial_;
    return false;
  }
  return true;
}

bool JobState::Recover(std::string* error) {
  // A "saving" folder is always half made, since Begin renames it to "saved" only when complete.
  if (Exists(saving_) && !RemoveFolderTree(saving_)) {
    *error = "cannot remove the half-made copy " + saving_;
    return false;
  }
  if (Exists(started_) && Exists(done_)) {
    // Cut short while its end was recorded: the record stands.
    Fs().RemoveFile(started_);
    if (Exists(saved_) && !RemoveFolderTree(saved_)) {
      *error = "cannot remove " + saved_;
      return false;
    }
  } else if (MadeByBatch()) {
    // Cut short while it ran into the copy the batch made for it: before it
    // began there was no copy.
    if (!RemoveMadeCopy(error)) return false;
  } else if (Exists(started_)) {
    // Cut short while it ran: INIT goes back to what it was.
    if (Exists(saved_) && !PutBack(error)) return false;
    Fs().RemoveFile(started_);
  } else if (Exists(saved_)) {
    // Cut short before it began: INIT was not touched.
    if (!RemoveFolderTree(saved_)) {
      *error = "cannot remove " + saved_;
      return false;
    }
  }
  // Removes a discard folder left by an interrupted PutBack. Failing here does not fail Recover.
  if (Exists(discard_)) RemoveFolderTree(discard_);
  return true;
}

bool JobState::Begin(const std::string& digest, std::string* error) {
  // The old record goes first, so a run cut short later is not taken as finished.
  if (Exists(done_) && !Fs().RemoveFile(done_).ok()) {
    *error = "cannot remove " + done_;
    return false;
  }
  // With no INIT, nothing is saved. The started mark alone then tells Recover to remove just the
  // mark.
  if (Exists(init_)) {
    // Linked where the host allows it: the run replaces the files it
    // changes, so the names in the copy keep the old bytes.
    std::string not_linked;
    // Linking is tried first, and copying is the fallback.
    if (!LinkFolderTree(init_, saving_, &not_linked) &&
        !CopyFolderChecked(init_, saving_, error)) {
      return false;
    }
    if (!Fs().RenameFolder(saving_, saved_).ok()) {
      RemoveFolderTree(saving_);
      *error = "cannot rename " + saving_;
      return false;
    }
  }
  // Written only after the saved copy is complete. If the write fails, the saved copy is removed,
  // so nothing of this Begin remains.
  if (!Fs().WriteFileAtomic(started_, "digest=" + digest + "\n").ok()) {
    RemoveFolderTree(saved_);
    *error = "cannot write " + started_;
    return false;
  }
  return true;
}

bool JobState::BeginOnCopy(const std::string& fresh, const std::string& digest,
                           std::string* error) {
  if (!marks_inside_) {
    *error = "the marks of " + installation_ + " would lie outside it";
    return false;
  }
  // Built at the partial name, so the installation never exists half copied.
  if (!CopyFolderChecked(fresh, partial_, error)) return false;
  // A fresh installation that was a batch's target once carries its marks.
  const std::string in_copy = partial_ + started_.substr(installation_.size());
  const std::string done_in_copy = partial_ + done_.substr(installation_.size());
  // A done record copied from the fresh installation would make this new job look finished.
  if (Exists(done_in_copy)) Fs().RemoveFile(done_in_copy);
  if (!Fs().WriteFileAtomic(in_copy, "digest=" + digest + "\n" + kMadeLine)
           .ok() ||
      !Fs().RenameFolder(partial_, installation_).ok()) {
    // On failure the partial copy is removed, so nothing is left.
    RemoveFolderTree(partial_);
    *error = "cannot put the copy " + partial_ + " in place as " + installation_;
    return false;
  }
  return true;
}

bool JobState::Record(const JobRecord& record, std::string* error) {
  // The record is written before the started mark goes. If the batch is killed in between, Recover
  // finds both marks and keeps the record.
  if (!Fs().WriteFileAtomic(done_, record.Text()).ok()) {
    *error = "cannot write " + done_;
    return false;
  }
  // A started mark left here is taken away by Recover's first case.
  Fs().RemoveFile(started_);
  return true;
}

bool JobState::RemoveSavedCopy(std::string* error) const {
  if (Exists(saved_) && !RemoveFolderTree(saved_)) {
    *error = "cannot remove " + saved_;
    return false;
  }
  return true;
}

bool JobState::Abandon(std::string* error) {
  // A made copy is removed whole. Otherwise INIT is put back from the saved copy.
  if (MadeByBatch()) return RemoveMadeCopy(error);
  if (Exists(saved_) && !PutBack(error)) return false;
  // The mark goes last, so a failure above leaves it for Recover.
  Fs().RemoveFile(started_);
  return true;
}
