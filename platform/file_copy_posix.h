// Internal to the POSIX host's file system: the file copy, the hot path of
// the carry-over (one call per file), and the helpers it shares with the
// rest of that file system.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "platform/error.h"

namespace platform::posix_fs {

// CopyFile of path texts `from` and `to`, each mapped to a host path once;
// with `clear_read_only`, ClearReadOnlyAndCopy. A failure names the target,
// or the source where that cannot be read.
Error CopyMapped(const std::string& from, const std::string& to,
                 bool clear_read_only);

// Gives the regular file at host path `host_path`, when it has other names
// (hard links), a copy of its own in its place, with its permissions, owner
// and time, so that a change made in place through this name reaches no
// other. Nothing for a file with one name, a link or anything else.
Error BreakLink(const std::string& host_path);

// Removes the folder at host path `host_folder` and everything in it,
// each entry by its name in its open folder (no path look-up per file);
// links go themselves. 0, or the errno of the first failure (the walk
// stops there, part of the tree gone).
int RemoveFolderAndContents(const std::string& host_folder);

// Puts the complete file at host path `temp` in the place of the file at
// `target` (or where none is); 0 or the errno.
int PutInPlace(const std::string& temp, const std::string& target);

// Folder part of a host path ("." for a bare name).
std::string FolderOf(const std::string& path);

inline bool OwnerMayWrite(const struct stat& st) {
  return (st.st_mode & S_IWUSR) != 0;
}

// Closes `fd` keeping errno.
inline void CloseQuietly(int fd) {
  int saved = errno;
  close(fd);
  errno = saved;
}

// Writes all of `data` to `fd`. On failure returns false with errno set.
bool WriteAll(int fd, const char* data, std::size_t size);

// Opens the regular file at host path `path` for reading without blocking
// on a FIFO or a device. On success returns the descriptor and *st is what
// fstat() saw of it; on failure returns -1 and sets *error.
int OpenForReading(const std::string& path, struct stat* st, Error* error);

// Creates a uniquely named empty file in `folder`, mode 0600; *temp_path
// gets its path. Returns the descriptor, or -1 with errno set.
int MakeTempFile(const std::string& folder, std::string* temp_path);

// The file a replacement of host path `path` must put in place: a symbolic
// link is followed, so that replacing a linked file keeps the link.
std::string ReplacementTarget(const std::string& path);

// Gives the new file `fd` the owner of the file at `replaced` (best
// effort: only root may give a file away).
void KeepOwner(int fd, const std::string& replaced);

}  // namespace platform::posix_fs
