/*
 * Holds the default bodies of FileSystem's optional calls and the switch behind Fs(), which lets a
 * test replace the file system every module reaches. ScopedFileSystem installs one and puts back
 * the previous one when it is destroyed, so scopes nest.
 */
#include "platform/file_system.h"

namespace platform {
namespace {

// Null while no ScopedFileSystem lives; Fs() then gives the host's file system.
FileSystem* g_current = nullptr;

}  // namespace

Error FileSystem::ClearReadOnlyAndCopy(const std::string& from,
                                       const std::string& to) {
  // A missing `to` gives kInvalidAttributes and is skipped. A failed SetAttributes is ignored, and
  // the copy's result tells the outcome.
  for (const std::string* path : {&from, &to}) {
    std::uint32_t attributes = GetAttributes(*path);
    if (attributes != kInvalidAttributes && (attributes & kAttrReadOnly) != 0) {
      SetAttributes(*path, attributes & ~kAttrReadOnly);
    }
  }
  Error error = CopyFile(from, to);
  if (!error.ok()) return error;
  // Where `from` kept its bit (a read-only mount), the copy must not.
  std::uint32_t attributes = GetAttributes(to);
  if (attributes != kInvalidAttributes && (attributes & kAttrReadOnly) != 0) {
    SetAttributes(to, attributes & ~kAttrReadOnly);
  }
  return error;
}

Error FileSystem::CloseExclusive(std::FILE* stream) {
  return std::fclose(stream) == 0 ? Error() : StreamError({});
}

Error FileSystem::LinkFile(const std::string&, const std::string& to) {
  return Error(Error::kOther, to);  // no links: callers copy
}

Error FileSystem::ReplaceFileWith(const std::string&, const std::string& to) {
  return Error(Error::kOther, to);
}

Error FileSystem::RemoveFolderAndContents(const std::string& path) {
  return Error(Error::kOther, path);  // callers remove file by file
}

FileSystem& Fs() { return g_current != nullptr ? *g_current : HostFileSystem(); }

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(g_current) {
  g_current = &fs;
}

// Restores the file system saved at construction, so nested scopes must end in reverse order, as
// local objects do.
ScopedFileSystem::~ScopedFileSystem() { g_current = previous_; }

}  // namespace platform
