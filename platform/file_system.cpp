#include "platform/file_system.h"

namespace platform {
namespace {

FileSystem* g_current = nullptr;

}  // namespace

FileSystem& Fs() { return g_current != nullptr ? *g_current : HostFileSystem(); }

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(g_current) {
  g_current = &fs;
}

ScopedFileSystem::~ScopedFileSystem() { g_current = previous_; }

}  // namespace platform
