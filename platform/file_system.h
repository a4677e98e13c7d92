// The host layer: everything the converter needs from the operating system.
//
// Every path handed to this interface is a path text as the converter builds
// it ("d:\new\init\hw_inf.ini", "/tmp/x/init/", "init\serial.ini"). The host
// implementation maps it to a host path (see path_map.h); callers never do.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii_case.h"

namespace platform {

// Attribute bits with the values the Windows file system gives them.
inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrNormal = 0x80;
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;

struct DirEntry {
  std::string name;  // bare name, spelled as the folder spells it
  bool is_directory = false;
};

// The order ListFolder gives, that of the target system's listings. A
// function object, so that a sort of a large folder inlines it.
struct NtfsOrder {
  bool operator()(const DirEntry& a, const DirEntry& b) const {
    return NtfsNameLess(a.name, b.name);
  }
};

// What identifies one version of a file on disk; a cached copy of the file
// is stale as soon as this changes.
struct FileIdentity {
  bool exists = false;
  std::uint64_t size = 0;
  std::uint64_t inode = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Which folder or file a path names, on its volume (POSIX: device and
// inode; Windows: volume serial number and file index). Two paths with equal
// ids name the same object, however they reach it.
struct NodeId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const NodeId&) const = default;
};

// How OpenExclusive opens a file. Every mode takes the file without sharing:
// a second exclusive open of the same file fails while the first is held.
enum class OpenMode {
  kRead,           // existing file, read only
  kReadWrite,      // existing file, read and write, never created
  kCreateOrEmpty,  // created or emptied, read and write; locked before it is
                   // emptied, so a failed open never wipes a held file
};

// System error codes (errno on POSIX, GetLastError on Windows) stay opaque
// ints; these classify them.
bool IsNotFoundError(int error);

// Errors the host layer finds itself, outside every system's numbering.
inline constexpr int kErrorNotRegularFile = -2;  // a FIFO, socket or device
inline constexpr int kErrorSameFile = -3;        // a copy onto its source

// A short text for the user saying why a call failed with `error` ("disk
// full", "access denied", "special file", ...).
std::string ErrorCause(int error);

// Cause numbers of the framework's file exception, which name the texts a
// failed open reports.
namespace file_cause {
inline constexpr int kNone = 0;
inline constexpr int kGeneric = 1;
inline constexpr int kFileNotFound = 2;
inline constexpr int kBadPath = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidFile = 6;
inline constexpr int kRemoveCurrentDir = 7;
inline constexpr int kDirectoryFull = 8;
inline constexpr int kBadSeek = 9;
inline constexpr int kHardIo = 10;
inline constexpr int kSharingViolation = 11;
inline constexpr int kLockViolation = 12;
inline constexpr int kDiskFull = 13;
inline constexpr int kEndOfFile = 14;
}  // namespace file_cause

// Cause number (file_cause::k*) of the framework's file exception for a
// failed open, mapped from a system error.
int FileErrorCause(int error);

// The system error codes a file system that is not the host's (the preview's
// overlay) reports for a missing file, a refused access and a file held by
// another exclusive open.
int NotFoundError();
int AccessDeniedError();
int SharingViolationError();

// What FileSystem::HoldFolder gives: the hold lasts as long as this object.
class FolderHold {
 public:
  virtual ~FolderHold() = default;
};

// The carry-over copies files on worker threads, so every implementation
// (test doubles and overlays too) must take calls from several threads at
// once, CopyFile and ClearReadOnlyAndCopy above all, with the calls the
// default ClearReadOnlyAndCopy makes.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The key under which a caller that keeps state per file (the INI cache)
  // files `path`: texts that this file system takes for the same name give
  // the same key (POSIX: the host path they map to), whether or not the
  // file exists. Looks no further than the other calls' name look-up does.
  // "" for a text that names nothing.
  virtual std::string FileKey(const std::string& path) = 0;

  // Holds what the file system has found out about the folder that holds
  // `path` (or that `path` names, when it ends in a separator) for a
  // stretch of calls on files in it, while the returned object lives
  // (POSIX: a FolderMappingPin). nullptr where nothing needs holding.
  virtual std::unique_ptr<FolderHold> HoldFolder(const std::string& path) = 0;

  // Entries of folder `dir`, without "." and "..", in NTFS order: by name
  // compared upper-cased, files and folders together. Returns false, with
  // `entries` empty, when the folder does not exist or cannot be listed.
  virtual bool ListFolder(const std::string& dir,
                          std::vector<DirEntry>* entries) = 0;

  // Id of the folder `dir`, links followed. Returns false when no folder
  // exists there or it cannot be looked at.
  virtual bool GetFolderId(const std::string& dir, NodeId* id) = 0;

  // The host's full path of `path` with every existing part resolved to
  // where it really lies: links followed, "." and ".." taken out, names
  // spelled as stored. A part that does not exist yet is appended as it
  // would be created. So two texts naming the same folder give the same
  // result, and a folder inside another gives the other's result followed by
  // a separator and more. Returns false when the path cannot be resolved
  // (for a reason other than a missing part).
  virtual bool RealPath(const std::string& path, std::string* real) = 0;

  // kAttr* bits of `path`, or kInvalidAttributes when nothing exists there.
  // On POSIX a file is read-only when it has no owner write permission.
  virtual std::uint32_t GetAttributes(const std::string& path) = 0;

  // Sets the read-only bit as `attributes` says; other bits are ignored.
  // Returns false on failure.
  virtual bool SetAttributes(const std::string& path,
                             std::uint32_t attributes) = 0;

  // Creates one folder (its parent must exist). Returns false on failure,
  // also when something already exists under that name.
  virtual bool CreateFolder(const std::string& path) = 0;

  // Copies file `from` to `to`, overwriting an existing `to`, and gives the
  // copy the permissions and modification time of `from`. On failure
  // returns false and sets *error to the system error or a kError* value:
  // also when `from` or `to` is a folder or a special file (a FIFO never
  // blocks the call), `to` is `from`, its folder is missing or an existing
  // `to` is read-only (as on Windows). A failed copy leaves an existing `to`
  // as it was (the space a copy needs is taken before its first byte is
  // written, so a full disk cuts no file) and removes a new one; `from` is
  // never changed. An existing `to` with more than one link is replaced, not
  // written through, so other names of that file keep their contents.
  virtual bool CopyFile(const std::string& from, const std::string& to,
                        int* error) = 0;

  // Clears the read-only bit of `from`, then of `to` where it exists, and
  // copies as CopyFile does; returns what the copy returns (the attribute
  // changes are not checked: the copy tells the outcome). `from` keeps the
  // change. The copy is never read-only, even where `from` could not lose
  // the bit. The default makes exactly those calls, so FileSystemWrapper
  // does not forward this one: an override of any of them sees it. A host
  // may do it in fewer system calls.
  virtual bool ClearReadOnlyAndCopy(const std::string& from,
                                    const std::string& to, int* error);

  // Reads the whole file. On failure returns false and sets *error to the
  // system error (IsNotFoundError tells a missing file).
  virtual bool ReadFile(const std::string& path, std::string* data,
                        int* error) = 0;

  // Writes `data` as a whole new file and renames it over `path`, so a crash
  // leaves the old file or the new one, never half a file. An existing
  // file's permissions are kept. Returns false on failure, also when
  // CanWrite(path) is false.
  virtual bool WriteFileAtomic(const std::string& path,
                               std::string_view data) = 0;

  // True when WriteFileAtomic on `path` can be expected to succeed: the
  // folder exists and takes new files, and an existing file is not
  // read-only.
  virtual bool CanWrite(const std::string& path) = 0;

  // Current identity of the file at `path` (exists == false when missing).
  virtual FileIdentity Identify(const std::string& path) = 0;

  // Opens `path` without sharing in `mode`, as a stdio stream positioned at
  // the start. On POSIX a file without owner write permission is refused for
  // the write modes, as Windows refuses a read-only file. Returns nullptr and
  // sets *error on failure. The caller closes the stream with CloseExclusive
  // of the same file system, which also releases the hold.
  virtual std::FILE* OpenExclusive(const std::string& path, OpenMode mode,
                                   int* error) = 0;

  // Closes a stream OpenExclusive gave; returns what fclose returns. Never
  // fclose such a stream directly: a file system that keeps its files
  // elsewhere (the preview's overlay) takes the stream's bytes here. The
  // default is fclose.
  virtual int CloseExclusive(std::FILE* stream);

  // Renames folder `from` to `to` in the same parent folder or another one
  // on the same volume. Returns false, changing nothing, when `to` already
  // exists or the rename fails.
  virtual bool RenameFolder(const std::string& from, const std::string& to) = 0;

  // Removes one file (a read-only one too, as the backup's own files may
  // be). Returns false on failure.
  virtual bool RemoveFile(const std::string& path) = 0;

  // Removes one empty folder. Returns false on failure.
  virtual bool RemoveFolder(const std::string& path) = 0;
};

// The host's own file system.
FileSystem& HostFileSystem();

// Whether the host refuses to replace or overwrite a file while another
// thread of this process has it open, even only to read it (Windows: a
// replacement fails while any handle is open). Work that reads files while
// others write can then make their writes fail.
bool OpenFilesBlockWrites();

// The file system every module uses: the host's, unless a test installed
// another with ScopedFileSystem.
FileSystem& Fs();

// Makes `fs` the current file system for the lifetime of this object.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& fs);
  ~ScopedFileSystem();
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

// Forwards every call to another file system. A test derives from it and
// overrides the one call it wants to fail.
class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}

  std::string FileKey(const std::string& path) override {
    return target_.FileKey(path);
  }
  std::unique_ptr<FolderHold> HoldFolder(const std::string& path) override {
    return target_.HoldFolder(path);
  }

  bool ListFolder(const std::string& dir,
                  std::vector<DirEntry>* entries) override {
    return target_.ListFolder(dir, entries);
  }
  bool GetFolderId(const std::string& dir, NodeId* id) override {
    return target_.GetFolderId(dir, id);
  }
  bool RealPath(const std::string& path, std::string* real) override {
    return target_.RealPath(path, real);
  }
  std::uint32_t GetAttributes(const std::string& path) override {
    return target_.GetAttributes(path);
  }
  bool SetAttributes(const std::string& path,
                     std::uint32_t attributes) override {
    return target_.SetAttributes(path, attributes);
  }
  bool CreateFolder(const std::string& path) override {
    return target_.CreateFolder(path);
  }
  bool CopyFile(const std::string& from, const std::string& to,
                int* error) override {
    return target_.CopyFile(from, to, error);
  }
  bool ReadFile(const std::string& path, std::string* data,
                int* error) override {
    return target_.ReadFile(path, data, error);
  }
  bool WriteFileAtomic(const std::string& path,
                       std::string_view data) override {
    return target_.WriteFileAtomic(path, data);
  }
  bool CanWrite(const std::string& path) override {
    return target_.CanWrite(path);
  }
  FileIdentity Identify(const std::string& path) override {
    return target_.Identify(path);
  }
  std::FILE* OpenExclusive(const std::string& path, OpenMode mode,
                           int* error) override {
    return target_.OpenExclusive(path, mode, error);
  }
  int CloseExclusive(std::FILE* stream) override {
    return target_.CloseExclusive(stream);
  }
  bool RenameFolder(const std::string& from, const std::string& to) override {
    return target_.RenameFolder(from, to);
  }
  bool RemoveFile(const std::string& path) override {
    return target_.RemoveFile(path);
  }
  bool RemoveFolder(const std::string& path) override {
    return target_.RemoveFolder(path);
  }

 protected:
  FileSystem& target_;
};

}  // namespace platform
