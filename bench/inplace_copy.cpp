// The scale benchmark's honest floor: copies every file of an old init
// folder over the same relative path of a new one, in place, on one thread,
// with no checks: the bytes the conversion's copy step writes, and nothing
// else it does (no case-insensitive names, no attributes, no run log).
//
//   inplace_copy OLD-INIT NEW-INIT
//
// A name is matched in the new folder without regard to case, as the
// conversion matches it (each new folder is read once); missing folders are
// made. An existing file is
// overwritten without being emptied first and cut to length only when it
// was longer, as the conversion does; the modification time is carried. The
// files the conversion leaves out are left out here too.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/ascii_case.h"

namespace {

// The names the conversion never copies (compared without regard to case).
constexpr const char* kLeftOut[] = {
    "iosys.ini",     "io_inf.ini",       "hw_inf.ini",      "progress.ini",
    "cexcept",       "ESCDiag.ini",      "softkeyvw.ini",   "menuekeyvw.ini",
    "vw_ascii.ini",  "motiondrv.ini",    "BrakeTestDrv.ini", "softkeytark.ini",
    "menuekeytark.ini", "language.ini",  "ConfExtAxis.ini", "bios.ini",
};

bool LeftOut(const char* name) {
  for (const char* out : kLeftOut) {
    if (platform::SameNameIgnoringCase(name, out)) return true;
  }
  return false;
}

bool CopyOne(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  int out = fstat(in, &st) == 0
                ? open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)
                : -1;
  bool ok = out >= 0;
  off_t left = st.st_size;
  while (ok && left > 0) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr,
                                static_cast<std::size_t>(left), 0);
    ok = n > 0;
    left -= n;
  }
  struct stat out_st;
  if (ok && fstat(out, &out_st) == 0 && out_st.st_size > st.st_size) {
    ok = ftruncate(out, st.st_size) == 0;
  }
  if (ok) {
    const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ok = futimens(out, times) == 0;
  }
  if (out >= 0) ok = close(out) == 0 && ok;
  close(in);
  return ok;
}

// Upper-cased name -> the name as the folder spells it (first in byte order).
std::map<std::string, std::string> Names(const std::string& folder) {
  std::map<std::string, std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      auto [it, added] =
          names.try_emplace(platform::UpperCased(entry->d_name), entry->d_name);
      if (!added && it->second > entry->d_name) it->second = entry->d_name;
    }
    closedir(dir);
  }
  return names;
}

bool CopyTree(const std::string& from, const std::string& to) {
  DIR* dir = opendir(from.c_str());
  if (dir == nullptr) return false;
  const std::map<std::string, std::string> existing = Names(to);
  bool ok = true;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    const std::string source = from + "/" + name;
    auto match = existing.find(platform::UpperCased(name));
    const std::string target =
        to + "/" + (match != existing.end() ? match->second : std::string(name));
    if (entry->d_type == DT_DIR) {
      mkdir(target.c_str(), 0755);  // there already, mostly
      ok = CopyTree(source, target) && ok;
    } else if (!LeftOut(name)) {
      if (!CopyOne(source, target)) {
        std::fprintf(stderr, "inplace_copy: cannot copy %s\n", source.c_str());
        ok = false;
      }
    }
  }
  closedir(dir);
  return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fputs("usage: inplace_copy OLD-INIT NEW-INIT\n", stderr);
    return 2;
  }
  return CopyTree(argv[1], argv[2]) ? 0 : 1;
}
