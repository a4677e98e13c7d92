#include "platform/file_system.h"

namespace platform {
namespace {

FileSystem* g_current = nullptr;

}  // namespace

bool FileSystem::ClearReadOnlyAndCopy(const std::string& from,
                                      const std::string& to) {
  for (const std::string* path : {&from, &to}) {
    std::uint32_t attributes = GetAttributes(*path);
    if (attributes != kInvalidAttributes && (attributes & kAttrReadOnly) != 0) {
      SetAttributes(*path, attributes & ~kAttrReadOnly);
    }
  }
  return CopyFile(from, to);
}

FileSystem& Fs() { return g_current != nullptr ? *g_current : HostFileSystem(); }

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(g_current) {
  g_current = &fs;
}

ScopedFileSystem::~ScopedFileSystem() { g_current = previous_; }

}  // namespace platform
