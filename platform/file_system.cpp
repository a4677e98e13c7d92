#include "platform/file_system.h"

namespace platform {
namespace {

FileSystem* g_current = nullptr;

}  // namespace

bool FileSystem::ClearReadOnlyAndCopy(const std::string& from,
                                      const std::string& to, int* error) {
  for (const std::string* path : {&from, &to}) {
    std::uint32_t attributes = GetAttributes(*path);
    if (attributes != kInvalidAttributes && (attributes & kAttrReadOnly) != 0) {
      SetAttributes(*path, attributes & ~kAttrReadOnly);
    }
  }
  if (!CopyFile(from, to, error)) return false;
  // Where `from` kept its bit (a read-only mount), the copy must not.
  std::uint32_t attributes = GetAttributes(to);
  if (attributes != kInvalidAttributes && (attributes & kAttrReadOnly) != 0) {
    SetAttributes(to, attributes & ~kAttrReadOnly);
  }
  return true;
}

int FileSystem::CloseExclusive(std::FILE* stream) { return std::fclose(stream); }

FileSystem& Fs() { return g_current != nullptr ? *g_current : HostFileSystem(); }

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(g_current) {
  g_current = &fs;
}

ScopedFileSystem::~ScopedFileSystem() { g_current = previous_; }

}  // namespace platform
