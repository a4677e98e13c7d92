// The change report's comparison and writing on one thread, files already
// in memory: what the report costs beyond reading and writing files, which
// the whole-run figures of run-scale.sh mix with the machine's disk and
// memory. Every INI file both versions of a generated pair hold is compared
// setting by setting and written as its JSON entry, against a floor of the
// least any report of the same files must do: split both versions into
// their lines and copy out as many bytes as the report writes.
//
//   report_bench [--files N] [--runs N] [WORK-FOLDER]
//
// --files N  files of the generated old init folder (default 20,000)
// --runs N   rounds kept (default 5; one more before them warms the caches)
// WORK-FOLDER (default: a new folder under $TMPDIR or /tmp) receives the
// pair; it is removed afterwards when it was made here. A benchmark, not a
// test: it reports, it never fails on time.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/report/ini_diff.h"
#include "app/report/report_entry.h"
#include "bench/install_gen.h"
#include "profile/ini_view.h"

namespace {
namespace fs = std::filesystem;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Relative paths folded to lower case, as the target system matches names.
std::map<std::string, fs::path> IniFiles(const fs::path& folder) {
  std::map<std::string, fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string name = fs::relative(entry.path(), folder).generic_string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.size() > 4 && name.ends_with(".ini")) files[name] = entry.path();
  }
  return files;
}

struct Pair {
  std::string path;
  std::string before;  // the new installation's file
  std::string after;   // the old installation's, carried over
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since)
      .count();
}

}  // namespace

int main(int argc, char* argv[]) {
  int runs = 5;
  bench::PairOptions options;
  std::string work;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) {
      options.files = std::max(100, std::atoi(argv[++i]));
    } else if (argv[i][0] != '-' && work.empty()) {
      work = argv[i];
    } else {
      std::fputs("usage: report_bench [--files N] [--runs N] [WORK-FOLDER]\n", stderr);
      return 2;
    }
  }
  const bool made_here = work.empty();
  if (made_here) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/report-bench.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("report_bench: mkdtemp");
      return 1;
    }
    work = pattern;
  }
  const fs::path root = fs::path(work) / "pair";
  bench::WritePair(root, options);

  std::vector<Pair> pairs;
  const auto old_files = IniFiles(root / "c/ZTC_OLDINST/INIT");
  for (const auto& [name, path] : IniFiles(root / "new-template/INIT")) {
    auto old_file = old_files.find(name);
    if (old_file == old_files.end()) continue;
    pairs.push_back({name, Slurp(path), Slurp(old_file->second)});
  }
  std::uint64_t input = 0;
  for (const Pair& pair : pairs) input += pair.before.size() + pair.after.size();

  std::vector<double> report_times, floor_times;
  std::uint64_t report_bytes = 0;
  std::size_t floor_lines = 0;
  long long settings = 0;
  std::vector<char> out;  // the floor's output, reused
  for (int round = 0; round <= runs; ++round) {
    auto start = std::chrono::steady_clock::now();
    std::uint64_t bytes = 0;
    settings = 0;
    for (const Pair& pair : pairs) {
      EntryWriter writer(ReportForm::kJson);
      writer.Begin(pair.path, FileChangeKind::kReplaced, true);
      DiffIni(pair.before, pair.after, writer);
      const ReportEntry entry = writer.End();
      bytes += entry.text.size();
      settings += entry.counts.settings;
    }
    const double report = Seconds(start);
    report_bytes = bytes;

    start = std::chrono::steady_clock::now();
    std::size_t lines = 0;
    for (const Pair& pair : pairs) {
      for (const std::string* text : {&pair.before, &pair.after}) {
        const profile::IniView view = profile::IniView::Parse(*text);
        for (std::string_view name : view.SectionNames()) {
          lines += view.SectionLines(name).size();
        }
      }
    }
    // The report's bytes, copied out of the inputs (over again where the
    // report is the larger) a megabyte at a time.
    out.resize(1 << 20);
    std::uint64_t copied = 0;
    while (input > 0 && copied < bytes) {
      for (const Pair& pair : pairs) {
        for (const std::string* text : {&pair.before, &pair.after}) {
          for (std::size_t at = 0; at < text->size() && copied < bytes;) {
            const std::size_t n = std::min<std::uint64_t>(
                {text->size() - at, out.size(), bytes - copied});
            std::memcpy(out.data(), text->data() + at, n);
            // The copy is the floor's work: it must not be left out.
            asm volatile("" : : "r"(out.data()) : "memory");
            at += n;
            copied += n;
          }
        }
      }
    }
    const double floor = Seconds(start);
    floor_lines = lines;
    if (round > 0) {
      report_times.push_back(report);
      floor_times.push_back(floor);
    }
  }
  if (made_here) fs::remove_all(work);

  const double report = Median(report_times);
  const double floor = Median(floor_times);
  std::printf("%zu INI files in both versions, %.1f MB read, %zu lines, %lld "
              "settings listed, %.1f MB of JSON\n",
              pairs.size(), input / 1e6, floor_lines, settings, report_bytes / 1e6);
  std::printf("floor (lines of both versions, the report's bytes copied)  %7.3f s\n",
              floor);
  std::printf("compared and written as JSON, one thread                   %7.3f s  "
              "(%.2fx the floor, %.0f ns a setting)\n",
              report, report / floor, report * 1e9 / static_cast<double>(settings));
  return 0;
}
