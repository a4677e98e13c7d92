// Writes a large old/new installation pair for the scale benchmark.
//
//   make_install_pair ROOT [--files N] [--iosys-sections N] [--port-lines N]
//                          [--seed N]
//
// ROOT must not exist. The layout is described in install_gen.h; the last
// line of output gives the largest INI file's size in bytes for the memory
// target.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/install_gen.h"

namespace {

constexpr const char* kUsage =
    "usage: make_install_pair ROOT [--files N] [--iosys-sections N] "
    "[--port-lines N] [--seed N]\n";

bool ParseCount(const char* text, long long low, long long* out) {
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > 100000000) {
    return false;
  }
  *out = value;
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  bench::PairOptions options;
  for (int i = 2; i < argc; ++i) {
    long long value = 0;
    if (i + 1 >= argc || !ParseCount(argv[i + 1], 0, &value)) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    if (std::strcmp(argv[i], "--files") == 0 && value >= 100) {
      options.files = static_cast<int>(value);
    } else if (std::strcmp(argv[i], "--iosys-sections") == 0 && value >= 8) {
      options.iosys_sections = static_cast<int>(value);
    } else if (std::strcmp(argv[i], "--port-lines") == 0) {
      options.port_lines = static_cast<int>(value);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      options.seed = static_cast<std::uint64_t>(value);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
    ++i;
  }
  bench::PairSummary summary = bench::WritePair(argv[1], options);
  std::printf("old init folder: %d files in %d folders, %.1f MB\n",
              summary.old_files, summary.old_folders,
              static_cast<double>(summary.old_bytes) / 1e6);
  std::printf("new init folder: %d files\n", summary.new_files);
  std::printf("largest INI file: %s\n", summary.largest_ini.c_str());
  std::printf("largest INI bytes: %ju\n", summary.largest_ini_bytes);
  return 0;
}
