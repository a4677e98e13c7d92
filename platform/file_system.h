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
#include "platform/error.h"

namespace platform {

// Attribute bits with the values the Windows file system gives them.
inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrNormal = 0x80;
// The path is a link (POSIX symbolic link, Windows reparse point: a symbolic
// link or junction); the other bits are those of what it points at.
inline constexpr std::uint32_t kAttrLink = 0x400;
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;

struct DirEntry {
  std::string name;  // bare name, spelled as the folder spells it
  bool is_directory = false;
  // False when the host could not spell the name in the program's code page
  // as it is (Windows: a character the ANSI code page lacks, which a best
  // fit would turn into another, "\" among them). `name` then holds the
  // name in UTF-8, for messages only: no path may be made of it.
  bool spelled_exactly = true;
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

// What FileSystem::HoldFolder gives: the hold lasts as long as this object.
class FolderHold {
 public:
  virtual ~FolderHold() = default;
};

// The carry-over copies files on worker threads, so every implementation
// (test doubles and overlays too) must take calls from several threads at
// once, CopyFile and ClearReadOnlyAndCopy above all, with the calls the
// default ClearReadOnlyAndCopy makes.
//
// Every call that changes or reads something returns an Error: ok() on
// success; on failure its cause (Error::IsNotFound tells a missing file or
// folder) and, where the host gave one, the system's code. The four
// questions (FileKey, GetAttributes, CanWrite, Identify) fail by answering
// "nothing there" or "no", as they say.
// Whether one folder of the host may hold two files whose names differ only
// in case (POSIX file systems may; Windows ones never do).
#ifdef _WIN32
inline constexpr bool kHostHoldsCaseTwins = false;
#else
inline constexpr bool kHostHoldsCaseTwins = true;
#endif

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

  // Lists folder `dir`. On success *entries holds its entries, without "."
  // and "..", in NTFS order: by name compared upper-cased, files and
  // folders together. On failure (no folder there, or it cannot be listed)
  // *entries is empty.
  virtual Error ListFolder(const std::string& dir,
                           std::vector<DirEntry>* entries) = 0;

  // On success *id is the id of the folder `dir`, links followed. Fails
  // when no folder exists there or it cannot be looked at.
  virtual Error GetFolderId(const std::string& dir, NodeId* id) = 0;

  // On success *real is the host's full path of `path` with every existing
  // part resolved to where it really lies: links followed, "." and ".."
  // taken out, names spelled as stored. A part that does not exist yet is
  // appended as it would be created. So two texts naming the same folder
  // give the same result, and a folder inside another gives the other's
  // result followed by a separator and more. Fails when the path cannot be
  // resolved (for a reason other than a missing part).
  virtual Error RealPath(const std::string& path, std::string* real) = 0;

  // kAttr* bits of `path`, or kInvalidAttributes when nothing exists there
  // (or it cannot be looked at). On POSIX a file is read-only when it has
  // no owner write permission.
  virtual std::uint32_t GetAttributes(const std::string& path) = 0;

  // Sets the read-only bit as `attributes` says; other bits are ignored.
  // Fails, changing nothing, when nothing is there or the bit cannot be
  // set.
  virtual Error SetAttributes(const std::string& path,
                              std::uint32_t attributes) = 0;

  // Creates one folder. Fails when its parent is missing or refuses it,
  // also when something already exists under that name.
  virtual Error CreateFolder(const std::string& path) = 0;

  // Copies file `from` to `to`, overwriting an existing `to`, and gives the
  // copy the permissions and modification time of `from`. Fails also when
  // `from` or `to` is a folder or a special file (Error::kNotRegularFile:
  // a FIFO never blocks the call), `to` is `from` (Error::kSameFile), its folder is
  // missing or an existing `to` is read-only (as on Windows). A failed copy
  // leaves an existing `to` as it was (the space a copy needs is taken
  // before its first byte is written, so a full disk cuts no file) and
  // removes a new one; `from` is never changed. An existing `to` with more
  // than one link is replaced, not written through, so other names of that
  // file keep their contents.
  virtual Error CopyFile(const std::string& from, const std::string& to) = 0;

  // Clears the read-only bit of `from`, then of `to` where it exists, and
  // copies as CopyFile does; returns what the copy returns (the attribute
  // changes are not checked: the copy tells the outcome). `from` keeps the
  // change. The copy is never read-only, even where `from` could not lose
  // the bit. The default makes exactly those calls, so FileSystemWrapper
  // does not forward this one: an override of any of them sees it. A host
  // may do it in fewer system calls.
  virtual Error ClearReadOnlyAndCopy(const std::string& from,
                                     const std::string& to);

  // Reads the whole file. On success *data holds its bytes; on failure
  // *data is empty.
  virtual Error ReadFile(const std::string& path, std::string* data) = 0;

  // Writes `data` as a whole new file and renames it over `path`, so a crash
  // leaves the old file or the new one, never half a file. An existing
  // file's permissions are kept. Fails, changing nothing, also when
  // CanWrite(path) is false.
  virtual Error WriteFileAtomic(const std::string& path,
                                std::string_view data) = 0;

  // True when WriteFileAtomic on `path` can be expected to succeed: the
  // folder exists and takes new files, and an existing file is not
  // read-only.
  virtual bool CanWrite(const std::string& path) = 0;

  // Current identity of the file at `path` (exists == false when missing).
  virtual FileIdentity Identify(const std::string& path) = 0;

  // Opens `path` without sharing in `mode`. On success *stream is a stdio
  // stream positioned at the start, which the caller closes with
  // CloseExclusive of the same file system (that also releases the hold).
  // On failure *stream is nullptr; a file held by another exclusive open
  // fails with Error::kSharingViolation. On POSIX a file without owner write
  // permission is refused for the write modes, as Windows refuses a
  // read-only file.
  virtual Error OpenExclusive(const std::string& path, OpenMode mode,
                              std::FILE** stream) = 0;

  // Closes a stream OpenExclusive gave. Fails when its last bytes could not
  // be written; the stream is closed either way. Never fclose such a stream
  // directly: a file system that keeps its files elsewhere (the preview's
  // overlay) takes the stream's bytes here. The default is fclose.
  virtual Error CloseExclusive(std::FILE* stream);

  // Makes `to` (which must not exist) another name of the regular file
  // `from` (a hard link): one file, so a change of either name's file in
  // place shows under both. The host's calls that change a file in place
  // (OpenExclusive's write modes, SetAttributes, ClearReadOnlyAndCopy) give
  // a file with other names a copy of its own first; CopyFile and
  // WriteFileAtomic replace it. Fails where the host or the volume has no
  // such links (the default: Error::kOther), for anything but a regular
  // file, and across volumes.
  virtual Error LinkFile(const std::string& from, const std::string& to);

  // Puts the file `from` in the place of `to` in one step, replacing the
  // file named `to` if there is one (a link there is replaced itself): a
  // reader finds the old file or the whole new one, never a part. Both in
  // one folder. Fails, changing nothing, for a folder at either name, and
  // where the host has no such call (the default: Error::kOther).
  virtual Error ReplaceFileWith(const std::string& from, const std::string& to);

  // Renames folder `from` to `to` in the same parent folder or another one
  // on the same volume. Fails, changing nothing, when `from` is no folder,
  // `to` already exists or the rename fails.
  virtual Error RenameFolder(const std::string& from,
                             const std::string& to) = 0;

  // Removes one file (a read-only one too, as the backup's own files may
  // be), or one link, a link to a folder too: the link goes, never what it
  // points at. Fails when it is missing, a folder, or stays.
  virtual Error RemoveFile(const std::string& path) = 0;

  // Removes one empty folder.
  virtual Error RemoveFolder(const std::string& path) = 0;

  // Removes the folder `path` and everything in it where the host can do
  // that without a look-up of each file's path (a tree of thousands of
  // files costs a fraction of removing each by name). Links inside go
  // themselves, never what they point at. Fails for anything but a folder
  // (a link to one too), and where the host has no such way (the default:
  // Error::kOther, nothing removed); after a failure part of the tree may
  // be gone: callers then remove the rest file by file.
  virtual Error RemoveFolderAndContents(const std::string& path);

  // Gives folder `to` the modification time of folder `from` (a copied
  // tree keeps its folders' times). Fails when either is no folder or the
  // time cannot be set.
  virtual Error CopyFolderTime(const std::string& from,
                               const std::string& to) = 0;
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

  Error ListFolder(const std::string& dir,
                   std::vector<DirEntry>* entries) override {
    return target_.ListFolder(dir, entries);
  }
  Error GetFolderId(const std::string& dir, NodeId* id) override {
    return target_.GetFolderId(dir, id);
  }
  Error RealPath(const std::string& path, std::string* real) override {
    return target_.RealPath(path, real);
  }
  std::uint32_t GetAttributes(const std::string& path) override {
    return target_.GetAttributes(path);
  }
  Error SetAttributes(const std::string& path,
                      std::uint32_t attributes) override {
    return target_.SetAttributes(path, attributes);
  }
  Error CreateFolder(const std::string& path) override {
    return target_.CreateFolder(path);
  }
  Error CopyFile(const std::string& from, const std::string& to) override {
    return target_.CopyFile(from, to);
  }
  Error ReadFile(const std::string& path, std::string* data) override {
    return target_.ReadFile(path, data);
  }
  Error WriteFileAtomic(const std::string& path,
                        std::string_view data) override {
    return target_.WriteFileAtomic(path, data);
  }
  bool CanWrite(const std::string& path) override {
    return target_.CanWrite(path);
  }
  FileIdentity Identify(const std::string& path) override {
    return target_.Identify(path);
  }
  Error OpenExclusive(const std::string& path, OpenMode mode,
                      std::FILE** stream) override {
    return target_.OpenExclusive(path, mode, stream);
  }
  Error CloseExclusive(std::FILE* stream) override {
    return target_.CloseExclusive(stream);
  }
  Error LinkFile(const std::string& from, const std::string& to) override {
    return target_.LinkFile(from, to);
  }
  Error RenameFolder(const std::string& from, const std::string& to) override {
    return target_.RenameFolder(from, to);
  }
  Error RemoveFile(const std::string& path) override {
    return target_.RemoveFile(path);
  }
  Error RemoveFolder(const std::string& path) override {
    return target_.RemoveFolder(path);
  }
  Error CopyFolderTime(const std::string& from,
                       const std::string& to) override {
    return target_.CopyFolderTime(from, to);
  }

 protected:
  FileSystem& target_;
};

}  // namespace platform
