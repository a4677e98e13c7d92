#include "app/backup/init_backup.h"

#include <cctype>
#include <ctime>
#include <optional>
#include <vector>

#include "convert/command_fields.h"
#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/folder_walk.h"

namespace {

using platform::DirEntry;
using platform::Fs;
using platform::UpperCased;

constexpr const char* kBackupMark = ".before-inilifter-";
constexpr const char* kUndoneMark = ".undone-inilifter-";
// Names tried for one stamp before giving up: "-2" ... "-99".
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
// failure.
class TreeCopy : public platform::FolderVisitor {
 public:
  TreeCopy(const std::string& to, std::string* error)
      : next_to_(to), error_(error) {}

  WalkStep FolderListed(const std::string&,
                        const std::vector<DirEntry>&) override {
    to_.push_back(std::move(next_to_));
    return WalkStep::kEnter;
  }
  WalkStep FolderDone(const std::string&) override {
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
};

bool CopyTree(const std::string& from, const std::string& to,
              std::string* error) {
  TreeCopy copy(to, error);
  return platform::WalkFolder(Fs(), from, platform::WalkSpelling::kFolderSeparator,
                              copy);
}

// Walks the original and holds each of its folders against the copy's: the
// same names, kinds, bytes and read-only bits. Stops at the first
// difference.
class TreeCheck : public platform::FolderVisitor {
 public:
  TreeCheck(const std::string& copy, std::string* error)
      : next_copy_(copy), error_(error) {}

  WalkStep FolderListed(const std::string& original,
                        const std::vector<DirEntry>& entries) override {
    Folder folder{std::move(next_copy_), {}, 0};
    if (!Fs().ListFolder(folder.text, &folder.entries).ok() ||
        entries.size() != folder.entries.size()) {
      return Incomplete(original);
    }
    copies_.push_back(std::move(folder));
    return WalkStep::kEnter;
  }
  WalkStep FolderDone(const std::string&) override {
    copies_.pop_back();
    return WalkStep::kEnter;
  }
  WalkStep ListFailed(const std::string& original,
                      const platform::Error&) override {
    return Incomplete(original);
  }
  WalkStep Visit(const WalkEntry& visited) override {
    Folder& copy = copies_.back();
    const DirEntry& a = visited.entry;
    const DirEntry& b = copy.entries[copy.next++];
    const std::string& source = visited.path;
    std::string target = Join(copy.text, b.name);
    if (a.name != b.name || a.is_directory != b.is_directory) {
      return Incomplete(visited.folder);
    }
    if (a.is_directory) {
      next_copy_ = std::move(target);
      return WalkStep::kEnter;
    }
    std::string x;
    std::string y;
    if (!Fs().ReadFile(source, &x).ok() || !Fs().ReadFile(target, &y).ok() ||
        x != y ||
        Fs().GetAttributes(source) != Fs().GetAttributes(target)) {
      *error_ = "the copy of " + source + " differs from it";
      return WalkStep::kStop;
    }
    return WalkStep::kSkip;
  }

 private:
  // A folder of the copy being held against the original's.
  struct Folder {
    std::string text;
    std::vector<DirEntry> entries;
    std::size_t next;  // the entry the original's next one must match
  };

  WalkStep Incomplete(const std::string& original) {
    *error_ = "the copy of " + original + " is not complete";
    return WalkStep::kStop;
  }

  std::string next_copy_;  // the copy's folder the walk enters next
  std::vector<Folder> copies_;
  std::string* error_;
};

bool SameTree(const std::string& original, const std::string& copy,
              std::string* error) {
  TreeCheck check(copy, error);
  return platform::WalkFolder(Fs(), original,
                              platform::WalkSpelling::kFolderSeparator, check);
}

// Removes every file on the way and each folder once it is empty.
class TreeRemoval : public platform::FolderVisitor {
 public:
  bool removed_all() const { return removed_all_; }

  WalkStep FolderDone(const std::string& folder) override {
    removed_all_ = Fs().RemoveFolder(folder).ok() && removed_all_;
    return WalkStep::kEnter;
  }
  WalkStep ListFailed(const std::string&, const platform::Error&) override {
    removed_all_ = false;
    return WalkStep::kSkip;
  }
  WalkStep Visit(const WalkEntry& visited) override {
    if (visited.entry.is_directory) return WalkStep::kEnter;
    const std::string& path = visited.path;
    std::uint32_t attributes = Fs().GetAttributes(path);
    if (attributes != platform::kInvalidAttributes &&
        (attributes & platform::kAttrReadOnly) != 0) {
      Fs().SetAttributes(path, platform::kAttrNormal);
    }
    removed_all_ = Fs().RemoveFile(path).ok() && removed_all_;
    return WalkStep::kSkip;
  }

 private:
  bool removed_all_ = true;
};

// Removes `folder` and everything in it. Returns false when anything stays.
bool RemoveTree(const std::string& folder) {
  TreeRemoval removal;
  platform::WalkFolder(Fs(), folder, platform::WalkSpelling::kFolderSeparator,
                       removal);
  return removal.removed_all();
}

// The stamp and suffix of a backup's name after `prefix` (upper-cased), or
// false when the name is not one of ours.
bool ParseBackupName(const std::string& upper_name, const std::string& prefix,
                     std::string* stamp, int* suffix) {
  if (!upper_name.starts_with(prefix)) return false;
  std::string rest = upper_name.substr(prefix.size());
  if (rest.size() < kStampLength) return false;
  for (std::size_t i = 0; i < kStampLength; ++i) {
    bool digit = std::isdigit(static_cast<unsigned char>(rest[i])) != 0;
    if (i == 8 ? rest[i] != '-' : !digit) return false;
  }
  *stamp = rest.substr(0, kStampLength);
  *suffix = 1;
  if (rest.size() == kStampLength) return true;
  if (rest[kStampLength] != '-' || rest.size() == kStampLength + 1 ||
      rest.size() > kStampLength + 4) {
    return false;
  }
  *suffix = 0;
  for (std::size_t i = kStampLength + 1; i < rest.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
    *suffix = *suffix * 10 + (rest[i] - '0');
  }
  return *suffix >= 2;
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
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

bool BackUpInitFolder(const std::string& init_folder, const std::string& stamp,
                      std::string* backup, std::string* error) {
  if (!IsFolder(init_folder)) {
    *error = init_folder + " is not a folder: nothing to back up";
    return false;
  }
  std::string parent;
  std::string name;
  Split(init_folder, &parent, &name);
  // Creating the folder is what claims the name: two runs in the same
  // second get two folders.
  std::string base = Join(parent, name + kBackupMark + stamp);
  backup->clear();
  for (int n = 1; n <= kMaxSuffix && backup->empty(); ++n) {
    std::string candidate = WithSuffix(base, n);
    if (Fs().CreateFolder(candidate).ok()) {
      *backup = candidate;
    } else if (Fs().GetAttributes(candidate) == platform::kInvalidAttributes) {
      *error = "cannot create " + candidate;
      return false;
    }
  }
  if (backup->empty()) {
    *error = "no free name for a backup beside " + init_folder;
    return false;
  }
  if (CopyTree(init_folder, *backup, error) &&
      SameTree(init_folder, *backup, error)) {
    return true;
  }
  if (!RemoveTree(*backup)) *error += " (the partial copy " + *backup + " stays)";
  backup->clear();
  return false;
}

bool CopyFolderChecked(const std::string& from, const std::string& to,
                       std::string* error) {
  if (!IsFolder(from)) {
    *error = from + " is not a folder";
    return false;
  }
  if (!Fs().CreateFolder(to).ok()) {
    *error = "cannot create " + to;
    return false;
  }
  if (CopyTree(from, to, error) && SameTree(from, to, error)) return true;
  if (!RemoveTree(to)) *error += " (the partial copy " + to + " stays)";
  return false;
}

bool RemoveFolderTree(const std::string& folder) { return RemoveTree(folder); }

bool UndoFromBackup(const std::string& init_folder, const std::string& stamp,
                    std::string* restored, std::string* note,
                    std::string* error) {
  std::string parent;
  std::string name;
  Split(init_folder, &parent, &name);
  std::vector<DirEntry> entries;
  Fs().ListFolder(parent.empty() ? "." : parent, &entries);
  const std::string prefix = UpperCased(name + kBackupMark);
  std::string newest;
  std::string newest_stamp;
  int newest_suffix = 0;
  for (const DirEntry& entry : entries) {
    std::string entry_stamp;
    int suffix = 0;
    if (!entry.is_directory || !ParseBackupName(UpperCased(entry.name), prefix,
                                                &entry_stamp, &suffix)) {
      continue;
    }
    if (newest.empty() || entry_stamp > newest_stamp ||
        (entry_stamp == newest_stamp && suffix > newest_suffix)) {
      newest = entry.name;
      newest_stamp = entry_stamp;
      newest_suffix = suffix;
    }
  }
  if (newest.empty()) {
    *error = "nothing to undo: no " + name + kBackupMark + "* folder beside " +
             init_folder;
    return false;
  }
  std::string backup = Join(parent, newest);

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
  if (!Fs().RenameFolder(backup, init_folder).ok()) {
    if (!had_folder) {
      *error = "cannot rename " + backup + " to " + init_folder +
               ": nothing changed";
    } else if (Fs().RenameFolder(aside, init_folder).ok()) {
      *error = "cannot rename " + backup + " to " + init_folder +
               ": nothing changed";
    } else {
      *error = "cannot rename " + backup + " to " + init_folder +
               ", nor put the current folder back: it is kept as " + aside +
               ", the backup still as " + backup;
    }
    return false;
  }
  *restored = newest;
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
