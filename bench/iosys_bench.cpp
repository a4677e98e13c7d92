// How the I/O system transfer's time grows with the old iosys.ini's number
// of sections: iosys_conv on generated files of 250, 1,000, 4,000 and
// 16,000 sections, fresh files before every run, median of several runs
// each; and the io_inf.ini conversion (io_conv) of 100,000 port lines.
//
//   iosys_bench [--runs N] [WORK-FOLDER]
//
// WORK-FOLDER (default: a new folder under $TMPDIR or /tmp) receives an
// old/INIT and new/INIT pair per size; it is removed afterwards when it was
// made here.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/install_gen.h"
#include "convert/io_conv.h"
#include "convert/iosys_conv.h"

namespace {
namespace fs = std::filesystem;

constexpr std::array<int, 4> kSectionCounts = {250, 1000, 4000, 16000};
constexpr int kDefaultRuns = 15;
// Each size is 4x the one before: linear growth is 4x a step.
constexpr double kLinearStep = 4.0;
constexpr int kPortLines = 100000;
constexpr double kPortLinesTargetMs = 50.0;

// Replaces `path` by a new file (new inode), so that no cached copy of the
// previous run's file can be taken for it.
void ReplaceFile(const fs::path& path, const std::string& data) {
  fs::path temp = path;
  temp += ".tmp";
  bench::WriteFile(temp, data);
  fs::rename(temp, path);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  int runs = kDefaultRuns;
  fs::path work;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (argv[i][0] != '-' && work.empty()) {
      work = argv[i];
    } else {
      std::fputs("usage: iosys_bench [--runs N] [WORK-FOLDER]\n", stderr);
      return 2;
    }
  }
  bool made_work = work.empty();
  if (made_work) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") +
                          "/iosys_bench.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("iosys_bench: mkdtemp");
      return 1;
    }
    work = pattern;
  }
  std::FILE* log = std::fopen((work / "iosys_bench.log").c_str(), "w");
  if (log == nullptr) {
    std::perror("iosys_bench: log");
    return 1;
  }

  // Each size has its own pair of init folders, so that no run finds (and
  // has to free) the cached documents of another size.
  struct Size {
    int sections;
    std::string old_text;
    std::string new_text;
    fs::path old_init;
    fs::path new_init;
    // Init paths as the driver hands them over: ending in a separator.
    std::string source;
    std::string dest;
    std::vector<double> times;
  };
  std::vector<Size> sizes;
  for (int sections : kSectionCounts) {
    bench::Rng rng(static_cast<std::uint64_t>(sections));
    Size size;
    size.sections = sections;
    size.old_text = bench::OldIosysIni(sections, rng);
    size.new_text = bench::NewIosysIni(rng);
    const fs::path pair = work / std::to_string(sections);
    size.old_init = pair / "old/INIT";
    size.new_init = pair / "new/INIT";
    fs::create_directories(size.old_init);
    fs::create_directories(size.new_init);
    size.source = size.old_init.string() + "/";
    size.dest = size.new_init.string() + "/";
    sizes.push_back(std::move(size));
  }
  bool all_ok = true;
  // Rounds take every size in turn, so that a slow spell of the machine
  // weighs on all sizes alike; round 0 (page cache, allocator) is not kept.
  for (int round = 0; round <= runs; ++round) {
    for (Size& size : sizes) {
      ReplaceFile(size.old_init / "iosys.ini", size.old_text);
      ReplaceFile(size.new_init / "iosys.ini", size.new_text);
      std::rewind(log);
      auto start = std::chrono::steady_clock::now();
      std::int16_t status =
          iosys_conv(size.source.c_str(), size.dest.c_str(), log);
      auto stop = std::chrono::steady_clock::now();
      if (status != 0) all_ok = false;
      if (round > 0) {
        size.times.push_back(
            std::chrono::duration<double, std::milli>(stop - start).count());
      }
    }
  }

  std::printf("%10s %12s %16s %12s\n", "sections", "median ms",
              "us per section", "old file KB");
  std::vector<double> medians;
  for (const Size& size : sizes) {
    double median = Median(size.times);
    medians.push_back(median);
    std::printf("%10d %12.2f %16.2f %12.1f\n", size.sections, median,
                median * 1000.0 / size.sections,
                static_cast<double>(size.old_text.size()) / 1024.0);
  }

  std::printf("growth per 4x sections (linear %.0fx):", kLinearStep);
  for (std::size_t i = 1; i < medians.size(); ++i) {
    std::printf(" %.2fx", medians[i] / medians[i - 1]);
  }
  std::printf("\n");

  // The io_inf.ini conversion of a large port list, fresh files each run.
  {
    bench::Rng rng(kPortLines);
    const std::string old_text = bench::OldIoInfIni(kPortLines, rng);
    const std::string new_text = bench::NewIosysIni(rng);
    const fs::path pair = work / "io_inf";
    const fs::path old_init = pair / "old/INIT";
    const fs::path new_init = pair / "new/INIT";
    fs::create_directories(old_init);
    fs::create_directories(new_init);
    const std::string source = old_init.string() + "/";
    const std::string dest = new_init.string() + "/";
    std::vector<double> times;
    for (int round = 0; round <= runs; ++round) {
      ReplaceFile(old_init / "io_inf.ini", old_text);
      ReplaceFile(new_init / "iosys.ini", new_text);
      std::rewind(log);
      auto start = std::chrono::steady_clock::now();
      std::int16_t status = io_conv(source.c_str(), dest.c_str(), 0, log);
      auto stop = std::chrono::steady_clock::now();
      if (status != 0) all_ok = false;
      if (round > 0) {
        times.push_back(
            std::chrono::duration<double, std::milli>(stop - start).count());
      }
    }
    const double median = Median(times);
    std::printf("io_inf.ini conversion, %d port lines (%.1f MB): %.2f ms "
                "(target <= %.0f ms: %s)\n",
                kPortLines, static_cast<double>(old_text.size()) / 1e6, median,
                kPortLinesTargetMs,
                median <= kPortLinesTargetMs ? "met" : "MISSED");
  }
  std::fclose(log);

  if (!all_ok) {
    std::printf("iosys_conv reported failure; see %s\n",
                (work / "iosys_bench.log").c_str());
  }
  if (made_work && all_ok) fs::remove_all(work);
  return all_ok ? 0 : 1;
}
