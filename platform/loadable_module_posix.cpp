#include "platform/loadable_module.h"

#include <dlfcn.h>

#include <string>

namespace platform {
namespace {

// dlerror's text, on one line.
std::string LoaderError() {
  const char* text = dlerror();
  std::string line = text != nullptr ? text : "unknown error";
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

}  // namespace

void* LoadModuleEntry(const std::string& path, const char* entry,
                      std::string* why) {
  // Never closed: code and objects of the module may be in use until exit.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    *why = LoaderError();
    return nullptr;
  }
  void* address = dlsym(module, entry);
  if (address == nullptr) *why = LoaderError();
  return address;
}

}  // namespace platform
