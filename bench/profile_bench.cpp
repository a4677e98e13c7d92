// Copies every section of a large INI file into a new file through the
// profile operations (names read, then per section a read and a write, then
// the flush) and prints the time beside a plain `cp` of the same file, for
// 1,000 and 4,000 sections, so the growth shows.
//
// Usage: profile_bench [repetitions]   (default 5; the median is printed)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "profile/private_profile.h"
#include "profile/profile_cache.h"

namespace {

// Each section is read into a buffer of this many chars; MakeIni's sections hold at most one
// comment and six entries, far below it.
constexpr std::uint32_t kSectionBuffer = 32767;
// Sizes four times apart, so the per-section growth can be set against the linear x4.
constexpr int kSectionCounts[] = {1000, 4000};

using Clock = std::chrono::steady_clock;

// An iosys.ini-like file: driver sections with a comment, a few port
// entries and a blank line between sections.
std::string MakeIni(int sections) {
  std::string out;
  for (int s = 0; s < sections; ++s) {
    out += "[DRIVER_" + std::to_string(s) + "]\r\n";
    if (s % 3 == 0) out += "; converted from the old installation\r\n";
    // Three to six entries a section: for s = 5, 3 + 5 % 4 gives 4.
    int keys = 3 + s % 4;
    for (int k = 0; k < keys; ++k) {
      // For s = 5 and k = 0 this gives "INW1 = 5,0,16   ; slot 0", with CRLF line ends like the
      // rest of the file.
      out += "INW" + std::to_string(k + 1) + " = " + std::to_string(s % 64) +
             "," + std::to_string(k * 2) + ",16   ; slot " + std::to_string(k) +
             "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

// Takes the upper middle for an even count; repetitions is at least 1, so v is never empty here.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

double TimeCp(const std::string& from, const std::string& to) {
  // The command runs through the shell, so the time includes starting it, not just the copy.
  std::string command = "cp '" + from + "' '" + to + "'";
  auto start = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "cp failed\n");
    std::exit(1);
  }
  return Seconds(start);
}

// Returns the seconds of one copy; exits when the copy reads back wrong.
double TimeProfileCopy(const std::string& from, const std::string& to,
                       std::size_t file_size) {
  // Removing the target makes every write create the file anew instead of merging into what cp or
  // the previous copy left.
  std::filesystem::remove(to);
  profile::DropCacheForTesting();
  // The names come back as a list of NUL-ended names closed by one more NUL; all names are shorter
  // than the file, so file_size + 2 leaves room for them and both ends.
  std::vector<char> names(file_size + 2);
  std::vector<char> section(kSectionBuffer);
  auto start = Clock::now();
  // The returned length is kept to compare against the copy's list afterwards.
  std::uint32_t length = profile::GetPrivateProfileSectionNamesA(
      names.data(), static_cast<std::uint32_t>(names.size()), from.c_str());
  // Steps past each name and its NUL; the empty name after the last one ends the walk.
  for (const char* name = names.data(); *name != '\0';
       name += std::string_view(name).size() + 1) {
    profile::GetPrivateProfileSectionA(name, section.data(), kSectionBuffer,
                                       from.c_str());
    // A zero return means the write failed.
    if (profile::WritePrivateProfileSectionA(name, section.data(),
                                             to.c_str()) == 0) {
      std::fprintf(stderr, "write of [%s] failed\n", name);
      std::exit(1);
    }
  }
  // Null section, key and value with a file name is the flush call, which writes out what the
  // earlier writes hold.
  if (profile::WritePrivateProfileStringA(nullptr, nullptr, nullptr,
                                          to.c_str()) != 0) {
    std::fprintf(stderr, "flush failed\n");
    std::exit(1);
  }
  // The clock stops here, so the readback check below is not counted in the time.
  double seconds = Seconds(start);

  // Dropped again so the names are read back from the written file rather than from what the copy
  // left in memory.
  profile::DropCacheForTesting();
  std::vector<char> copied(names.size());
  // Both the length and the bytes of the two name lists must match.
  if (profile::GetPrivateProfileSectionNamesA(
          copied.data(), static_cast<std::uint32_t>(copied.size()),
          to.c_str()) != length ||
      !std::equal(names.begin(), names.begin() + length, copied.begin())) {
    std::fprintf(stderr, "the copy does not list the same sections\n");
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument gives 0 from atoi and is raised to 1.
  int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::random_device random;
  // A random suffix keeps the folders of runs started together apart.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("inilifter-bench-" + std::to_string(random()));
  std::filesystem::create_directories(dir);

  std::printf("profile_bench: %d repetitions, medians\n", repetitions);
  std::printf("%9s %9s %11s %13s %8s %14s\n", "sections", "bytes", "cp (ms)",
              "profile (ms)", "ratio", "us per section");
  // Seconds a section, one slot for each entry of kSectionCounts, in the same order.
  double per_section[2] = {0, 0};
  for (std::size_t i = 0; i < std::size(kSectionCounts); ++i) {
    int count = kSectionCounts[i];
    std::string from =
        (dir / ("src" + std::to_string(count) + ".ini")).string();
    std::string to = (dir / ("dst" + std::to_string(count) + ".ini")).string();
    std::string bytes = MakeIni(count);
    // Written in binary so the CRLF line ends reach the file unchanged.
    std::ofstream(from, std::ios::binary) << bytes;

    std::vector<double> cp, copy;
    for (int r = 0; r < repetitions; ++r) {
      // cp and the profile copy take turns within a repetition; cp fills `to`, which
      // TimeProfileCopy removes first.
      cp.push_back(TimeCp(from, to));
      copy.push_back(TimeProfileCopy(from, to, bytes.size()));
    }
    double cp_s = Median(cp), copy_s = Median(copy);
    per_section[i] = copy_s / count;
    std::printf("%9d %9zu %11.2f %13.2f %8.1f %14.2f\n", count, bytes.size(),
                cp_s * 1e3, copy_s * 1e3, copy_s / cp_s, per_section[i] * 1e6);
  }
  // Turns the per-section figures back into total times: medians of 10 ms and 40 ms give x4.00.
  std::printf("growth 1000 -> 4000 sections: time x%.2f (linear: x4)\n",
              per_section[1] * 4000 / (per_section[0] * 1000));

  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing at the very end.
  std::filesystem::remove_all(dir, ignored);
  return 0;
}
