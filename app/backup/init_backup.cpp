#include "app/backup/init_backup.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <optional>
#include <vector>

#include "app/backup/backup_manifest.h"
#include "app/backup/tree_removal.h"
#include "convert/command_fields.h"
#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/folder_walk.h"
#include "platform/path_map.h"

namespace {

using platform::DirEntry;
using platform::Fs;
using platform::UpperCased;

constexpr const char* kBackupMark = ".before-inilifter-";
constexpr const char* kUndoneMark = ".undone-inilifter-";
// A backup being written: no reader takes it for one.
constexpr const char* kPartialMark = ".inilifter-partial-";
// Names tried before giving up.
constexpr int kMaxSuffix = 99;
constexpr std::size_t kStampLength = 15;  // YYYYMMDD-HHMMSS

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// `folder` and `name` joined with the separator `folder` uses ("\\" when it
// has none), so that the texts the user reads look like the one given.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  std::size_t last = folder.find_last_of("\\/");
  char separator = last == std::string::npos ? '\\' : folder[last];
  if (IsSeparator(folder.back())) return folder + name;
  return folder + separator + name;
}

// Splits a folder path text into its parent and its own name.
void Split(const std::string& folder, std::string* parent, std::string* name) {
  std::size_t at = folder.find_last_of("\\/");
  if (at == std::string::npos) {
    parent->clear();
    *name = folder;
    return;
  }
  *parent = folder.substr(0, at == 0 ? 1 : at);
  *name = folder.substr(at + 1);
}

std::string WithSuffix(const std::string& base, int n) {
  return n == 1 ? base : base + "-" + std::to_string(n);
}

bool IsFolder(const std::string& path) {
  std::uint32_t attributes = Fs().GetAttributes(path);
  return attributes != platform::kInvalidAttributes &&
         (attributes & platform::kAttrDirectory) != 0;
}

// The walks below take the texts of the original as Join makes them; the
// copy's texts are joined level by level the same way.
using platform::WalkEntry;
using platform::WalkStep;

// Copies the tree below `from` into the folder `to`; stops at the first
// failure. With `link`, each file is made another name of the original
// (FileSystem::LinkFile) instead of copied: one file, nothing to check.
class TreeCopy : public platform::FolderVisitor {
 public:
  TreeCopy(const std::string& to, std::string* error, bool link = false)
      : next_to_(to), error_(error), link_(link) {}

  WalkStep FolderListed(const std::string& folder,
                        const std::vector<DirEntry>&) override {
    to_.push_back(std::move(next_to_));
    pins_.Enter(folder);
    pins_.Enter(to_.back());
    return WalkStep::kEnter;
  }
  // Once its last entry is in, a folder's copy takes its time, which undo
  // then puts back with it. A time that cannot be set fails no backup.
  WalkStep FolderDone(const std::string& folder) override {
    pins_.Leave();
    pins_.Leave();
    Fs().CopyFolderTime(folder, to_.back());
    to_.pop_back();
    return WalkStep::kEnter;
  }
  WalkStep ListFailed(const std::string& folder,
                      const platform::Error&) override {
    *error_ = "cannot list " + folder;
    return WalkStep::kStop;
  }
  WalkStep Visit(const WalkEntry& visited) override {
    const std::string& source = visited.path;
    std::string target = Join(to_.back(), visited.entry.name);
    if (visited.entry.is_directory) {
      if (!Fs().CreateFolder(target).ok()) {
        *error_ = "cannot create " + target;
        return WalkStep::kStop;
      }
      next_to_ = std::move(target);
      return WalkStep::kEnter;
    }
    if (link_) {
      if (platform::Error link_error = Fs().LinkFile(source, target);
          !link_error.ok()) {
        *error_ = "cannot link " + target + " to " + source + " (" +
                  link_error.Reason() + ")";
        return WalkStep::kStop;
      }
      return WalkStep::kSkip;
    }
    if (platform::Error copy_error = Fs().CopyFile(source, target);
        !copy_error.ok()) {
      *error_ = "cannot copy " + source + " to " + target + " (" +
                copy_error.Reason() + ")";
      return WalkStep::kStop;
    }
    return WalkStep::kSkip;
  }

 private:
  std::string next_to_;         // the folder the walk enters next
  std::vector<std::string> to_;  // the target of each folder being walked
  std::string* error_;
  bool link_;
  platform::WalkPins pins_;  // both folders' mappings, checked once each
};

bool CopyTree(const std::string& from, const std::string& to,
              std::string* error) {
  TreeCopy copy(to, error);
  return platform::WalkFolder(Fs(), from, platform::WalkSpelling::kFolderSeparator,
                              copy);
}

// A backup's or a partial one's name, taken apart: NAME + mark + STAMP +
// "-" + SEQUENCE. The sequence orders backups, whatever the clock said.
struct BackupName {
  std::string entry;  // the name as the folder spells it
  std::string stamp;
  long sequence = 0;
};

// The stamp and sequence after `prefix` (upper-cased), or false when the
// name is not one of ours. A name without a sequence (made by an earlier
// version) counts as sequence 0.
bool ParseBackupName(const std::string& upper_name, const std::string& prefix,
                     BackupName* parsed) {
  if (!upper_name.starts_with(prefix)) return false;
  std::string rest = upper_name.substr(prefix.size());
  if (rest.size() < kStampLength) return false;
  for (std::size_t i = 0; i < kStampLength; ++i) {
    bool digit = std::isdigit(static_cast<unsigned char>(rest[i])) != 0;
    if (i == 8 ? rest[i] != '-' : !digit) return false;
  }
  parsed->stamp = rest.substr(0, kStampLength);
  parsed->sequence = 0;
  if (rest.size() == kStampLength) return true;
  if (rest[kStampLength] != '-' || rest.size() == kStampLength + 1 ||
      rest.size() > kStampLength + 10) {
    return false;
  }
  for (std::size_t i = kStampLength + 1; i < rest.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
    parsed->sequence = parsed->sequence * 10 + (rest[i] - '0');
  }
  return true;
}

// The backups and the partial ones beside the folder `name` in `parent`.
struct BackupsBeside {
  std::vector<BackupName> whole;    // under the backup mark
  std::vector<BackupName> partial;  // under the partial mark
  std::string spelled;  // `name` as the parent spells it, "" when absent
  long next_sequence() const {
    long last = 0;
    for (const BackupName& b : whole) last = std::max(last, b.sequence);
    for (const BackupName& b : partial) last = std::max(last, b.sequence);
    return last + 1;
  }
};

BackupsBeside FindBackups(const std::string& parent, const std::string& name) {
  std::vector<DirEntry> entries;
  Fs().ListFolder(parent.empty() ? "." : parent, &entries);
  const std::string whole_prefix = UpperCased(name + kBackupMark);
  const std::string partial_prefix = UpperCased(name + kPartialMark);
  BackupsBeside found;
  for (const DirEntry& entry : entries) {
    if (!entry.is_directory) continue;
    std::string upper = UpperCased(entry.name);
    if (upper == UpperCased(name) &&
        (found.spelled.empty() || entry.name == name)) {
      found.spelled = entry.name;
    }
    BackupName parsed;
    parsed.entry = entry.name;
    if (ParseBackupName(upper, whole_prefix, &parsed)) {
      found.whole.push_back(parsed);
    } else if (ParseBackupName(upper, partial_prefix, &parsed)) {
      found.partial.push_back(parsed);
    }
  }
  return found;
}

void Note(std::vector<std::string>* notes, std::string text) {
  if (notes != nullptr) notes->push_back(std::move(text));
}

// Reads and checks the backup in folder `backup`: its manifest, and its
// copy against the manifest. False with *why when it is not whole.
bool CheckBackup(const std::string& backup, BackupManifest* manifest,
                 std::string* why) {
  std::string text;
  if (platform::Error error = Fs().ReadFile(Join(backup, kManifestName), &text);
      !error.ok()) {
    *why = error.IsNotFound()
               ? "it has no manifest (a backup cut short, or made by an "
                 "earlier version)"
               : "its manifest cannot be read (" + error.Reason() + ")";
    return false;
  }
  if (!ParseManifest(text, manifest, why)) return false;
  const std::string copy = Join(backup, manifest->folder_name);
  if (!IsFolder(copy)) {
    *why = "its copy " + manifest->folder_name + " is missing";
    return false;
  }
  return TreeMatches(copy, *manifest, why);
}

}  // namespace

std::string InitFolderOf(const std::string& installation) {
  std::string folder = installation;
  if (folder.empty()) return folder;
  if (UpperCased(folder).find("INIT") == std::string::npos) {
    if (!IsSeparator(folder.back())) folder += '\\';
    folder += "INIT";
  }
  while (folder.size() > 1 && IsSeparator(folder.back())) folder.pop_back();
  return folder;
}

std::string NewInstallationOf(const std::string& command_text) {
  const std::optional<FolderFields> fields = folder_fields(command_text);
  return fields ? std::string(fields->new_folder) : std::string();
}

std::string TimeStamp() {
  return platform::LocalTimeText("%Y%m%d-%H%M%S");
}

bool BackUpInitFolder(const std::string& init_folder, const std::string& stamp,
                      std::string* backup, std::string* error,
                      std::vector<std::string>* notes) {
  backup->clear();
  if (!IsFolder(init_folder)) {
    *error = init_folder + " is not a folder: nothing to back up";
    return false;
  }
  std::string parent;
  std::string name;
  Split(init_folder, &parent, &name);
  BackupsBeside beside = FindBackups(parent, name);
  // Runs on one installation never overlap (the caller holds its lock), so
  // a partial backup found now was left by a run that was cut off.
  for (const BackupName& partial : beside.partial) {
    const std::string path = Join(parent, partial.entry);
    Note(notes, RemoveTree(path)
                    ? "removed " + path +
                          ", a backup left incomplete by an interrupted run"
                    : path + " is a backup left incomplete by an interrupted "
                             "run; it could not be removed and is never "
                             "restored");
  }
  BackupManifest manifest;
  manifest.folder_name = beside.spelled.empty() ? name : beside.spelled;
  if (!DescribeTree(init_folder, &manifest.entries, error)) return false;

  // Creating the folder is what claims the sequence number.
  std::string partial;
  long sequence = beside.next_sequence();
  for (int tries = 0; tries < kMaxSuffix && partial.empty(); ++tries, ++sequence) {
    std::string candidate = Join(
        parent, name + kPartialMark + stamp + "-" + std::to_string(sequence));
    if (Fs().CreateFolder(candidate).ok()) {
      partial = candidate;
    } else if (Fs().GetAttributes(candidate) == platform::kInvalidAttributes) {
      *error = "cannot create " + candidate;
      return false;
    }
  }
  if (partial.empty()) {
    *error = "no free name for a backup beside " + init_folder;
    return false;
  }
  --sequence;
  const std::string copy = Join(partial, manifest.folder_name);
  const std::string whole = Join(
      parent, name + kBackupMark + stamp + "-" + std::to_string(sequence));
  bool made = false;
  if (!Fs().CreateFolder(copy).ok()) {
    *error = "cannot create " + copy;
  } else if (CopyTree(init_folder, copy, error)) {
    std::string why;
    if (!TreeMatches(copy, manifest, &why)) {
      *error = "the copy of " + init_folder + " does not match it: " + why;
    } else if (platform::Error write_error = Fs().WriteFileAtomic(
                   Join(partial, kManifestName), ManifestText(manifest));
               !write_error.ok()) {
      *error = "cannot write the backup's manifest (" + write_error.Reason() +
               ")";
    } else if (!Fs().RenameFolder(partial, whole).ok()) {
      *error = "cannot rename " + partial + " to " + whole;
    } else {
      made = true;
    }
  }
  if (made) {
    *backup = whole;
    return true;
  }
  if (!RemoveTree(partial)) *error += " (the partial copy " + partial + " stays)";
  return false;
}

bool CopyFolderChecked(const std::string& from, const std::string& to,
                       std::string* error) {
  if (!IsFolder(from)) {
    *error = from + " is not a folder";
    return false;
  }
  BackupManifest manifest;
  if (!DescribeTree(from, &manifest.entries, error)) return false;
  if (!Fs().CreateFolder(to).ok()) {
    *error = "cannot create " + to;
    return false;
  }
  std::string why;
  if (CopyTree(from, to, error)) {
    if (TreeMatches(to, manifest, &why)) return true;
    *error = "the copy of " + from + " does not match it: " + why;
  }
  if (!RemoveTree(to)) *error += " (the partial copy " + to + " stays)";
  return false;
}

bool LinkFolderTree(const std::string& from, const std::string& to,
                    std::string* error) {
  if (!IsFolder(from)) {
    *error = from + " is not a folder";
    return false;
  }
  if (!Fs().CreateFolder(to).ok()) {
    *error = "cannot create " + to;
    return false;
  }
  TreeCopy link(to, error, /*link=*/true);
  if (platform::WalkFolder(Fs(), from, platform::WalkSpelling::kFolderSeparator,
                           link)) {
    return true;
  }
  if (!RemoveTree(to)) *error += " (the partial copy " + to + " stays)";
  return false;
}

bool RemoveFolderTree(const std::string& folder) { return RemoveTree(folder); }

bool HasBackups(const std::string& init_folder) {
  std::string parent;
  std::string name;
  Split(init_folder, &parent, &name);
  return !FindBackups(parent, name).whole.empty();
}

bool UndoFromBackup(const std::string& init_folder, const std::string& stamp,
                    std::string* restored, std::string* note,
                    std::string* error, std::vector<std::string>* notes) {
  std::string parent;
  std::string name;
  Split(init_folder, &parent, &name);
  BackupsBeside beside = FindBackups(parent, name);
  for (const BackupName& partial : beside.partial) {
    Note(notes, Join(parent, partial.entry) +
                    " is a backup left incomplete by an interrupted run: "
                    "never restored");
  }
  if (beside.whole.empty()) {
    *error = "nothing to undo: no " + name + kBackupMark + "* folder beside " +
             init_folder;
    return false;
  }
  const BackupName& newest = *std::max_element(
      beside.whole.begin(), beside.whole.end(),
      [](const BackupName& a, const BackupName& b) {
        return a.sequence != b.sequence ? a.sequence < b.sequence
                                        : a.stamp < b.stamp;
      });
  const std::string backup = Join(parent, newest.entry);
  BackupManifest manifest;
  std::string why;
  if (!CheckBackup(backup, &manifest, &why)) {
    *error = "the newest backup " + backup + " is refused: " + why +
             "; nothing changed";
    return false;
  }
  const std::string copy = Join(backup, manifest.folder_name);
  const std::string target = Join(parent, manifest.folder_name);

  // The current folder goes aside first; it is removed only once the
  // backup has taken its place.
  std::string aside;
  bool had_folder = IsFolder(init_folder);
  if (had_folder) {
    std::string base = Join(parent, name + kUndoneMark + stamp);
    for (int n = 1; n <= kMaxSuffix && aside.empty(); ++n) {
      std::string candidate = WithSuffix(base, n);
      if (Fs().RenameFolder(init_folder, candidate).ok()) {
        aside = candidate;
      } else if (Fs().GetAttributes(candidate) == platform::kInvalidAttributes) {
        break;
      }
    }
    if (aside.empty()) {
      *error = "cannot move " + init_folder + " aside: nothing changed";
      return false;
    }
  }
  if (!Fs().RenameFolder(copy, target).ok()) {
    if (!had_folder || Fs().RenameFolder(aside, init_folder).ok()) {
      *error = "cannot rename " + copy + " to " + target + ": nothing changed";
    } else {
      *error = "cannot rename " + copy + " to " + target +
               ", nor put the current folder back: it is kept as " + aside +
               ", the backup still as " + backup;
    }
    return false;
  }
  *restored = newest.entry;
  // What is left of the backup is its manifest.
  Fs().RemoveFile(Join(backup, kManifestName));
  Fs().RemoveFolder(backup);
  if (!had_folder) {
    *note = "there was no " + name + " folder to replace";
  } else if (RemoveTree(aside)) {
    *note = "the folder it replaced is removed";
  } else {
    *note = "the folder it replaced is kept as " + aside +
            " (it could not be removed)";
  }
  return true;
}
