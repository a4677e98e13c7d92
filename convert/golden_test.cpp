// Golden end-to-end runs: each folder under testdata/golden/ is one run of
// init_convert on a copy of its installations, compared byte for byte with
// the run log, standard output, result and resulting files checked in beside
// it, and its events with what the checked-in run log shows. See
// testdata/golden/README.md; scripts/regen-golden.sh rewrites the expected
// files for review.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "convert/init_convert.h"
#include "convert/test_support.h"
#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/path_map.h"
#include "platform/testing/env.h"
#include "platform/testing/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kCasesDir = fs::path(INILIFTER_SOURCE_DIR) / "testdata" / "golden";

bool regenerating() {
  const char* value = std::getenv("INILIFTER_REGENERATE_GOLDEN");
  return value != nullptr && *value != '\0' && *value != '0';
}

using platform::testing::HostFileContents;

void write_bytes(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

std::string replace_all(std::string text, const std::string& from,
                        const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The run log and standard output as text: a host whose text lines end in
// CR LF writes the same lines.
std::string as_lines(std::string text) { return replace_all(text, "\r\n", "\n"); }

// Whether drive letters name folders of the host's choosing (INILIFTER_DRIVE_*);
// elsewhere a drive is the system's own.
bool host_maps_drives() { return platform::HostPath("C:\\") != "C:\\"; }

// Every file below `root`, by relative path, with its bytes. Folders show
// through their files only: git keeps no empty folder.
std::map<std::string, std::string> snapshot(const fs::path& root,
                                            const fs::path& skip) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(root)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path() == skip) continue;
    std::string relative = fs::relative(entry.path(), root).generic_string();
    if (!entry.is_directory()) tree[relative] = HostFileContents(entry.path());
  }
  return tree;
}

// Fails the calls whose path contains one of the given texts.
class FaultyFileSystem : public platform::FileSystemWrapper {
 public:
  FaultyFileSystem() : FileSystemWrapper(platform::HostFileSystem()) {}
  std::map<std::string, std::vector<std::string>> faults;

  platform::Error CopyFile(const std::string& from,
                           const std::string& to) override {
    if (hit("copy", from) || hit("copy", to)) {
      return platform::Error(platform::Error::kHardIo, to);
    }
    return target_.CopyFile(from, to);
  }
  platform::Error CreateFolder(const std::string& path) override {
    if (hit("mkdir", path)) {
      return platform::Error(platform::Error::kAccessDenied, path);
    }
    return target_.CreateFolder(path);
  }
  bool CanWrite(const std::string& path) override {
    if (hit("write", path)) return false;
    return target_.CanWrite(path);
  }
  platform::Error WriteFileAtomic(const std::string& path,
                                  std::string_view data) override {
    if (hit("flush", path)) {
      return platform::Error(platform::Error::kDiskFull, path);
    }
    return target_.WriteFileAtomic(path, data);
  }

 private:
  bool hit(const std::string& kind, const std::string& path) const {
    auto found = faults.find(kind);
    if (found == faults.end()) return false;
    const std::string lower = platform::LowerCased(path);
    return std::any_of(found->second.begin(), found->second.end(),
                       [&](const std::string& text) {
                         return lower.find(text) != std::string::npos;
                       });
  }
};

struct GoldenCase {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> read_only;
  std::string inputs;
  FaultyFileSystem fs;
};

// Reads the case file: one directive a line, "#" starts a comment line.
//   arg TEXT          one argument after the program name
//   env NAME=VALUE    set for the run
//   readonly PATH     a file below the root made read-only before the run
//   fail KIND TEXT    copy / mkdir / write / flush fails for paths holding TEXT
//   inputs CASE       take the installations from another case's tree/
void parse_case(const fs::path& file, GoldenCase& c) {
  std::istringstream lines(HostFileContents(file));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::size_t space = line.find(' ');
    std::string word = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "arg") {
      c.args.push_back(rest);
    } else if (word == "env") {
      std::size_t eq = rest.find('=');
      c.env.emplace_back(rest.substr(0, eq), rest.substr(eq + 1));
    } else if (word == "readonly") {
      c.read_only.push_back(rest);
    } else if (word == "fail") {
      std::size_t gap = rest.find(' ');
      c.fs.faults[rest.substr(0, gap)].push_back(rest.substr(gap + 1));
    } else if (word == "inputs") {
      c.inputs = rest;
    } else {
      ADD_FAILURE() << file << ": unknown directive " << word;
    }
  }
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kCasesDir)) {
    if (fs::exists(entry.path() / "case")) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

class GoldenRun : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenRun, MatchesCheckedInOutput) {
  const fs::path case_dir = kCasesDir / GetParam();
  GoldenCase c;
  parse_case(case_dir / "case", c);
  for (const auto& [name, value] : c.env) {
    if (name.rfind("INILIFTER_DRIVE_", 0) == 0 && !host_maps_drives()) {
      GTEST_SKIP() << "names a drive of its own, which this host cannot map";
    }
  }

  const platform::testing::TempDir scratch;
  const fs::path root = scratch.path();
  const fs::path inputs =
      (c.inputs.empty() ? case_dir : kCasesDir / c.inputs) / "tree";
  if (fs::exists(inputs)) {
    fs::copy(inputs, root, fs::copy_options::recursive);
  }
  for (const std::string& path : c.read_only) {
    std::error_code ec;
    fs::permissions(root / path, fs::perms::owner_write | fs::perms::group_write |
                                     fs::perms::others_write,
                    fs::perm_options::remove, ec);
    ASSERT_FALSE(ec) << path;
  }
  const std::string root_text = root.string();
  for (auto& [name, value] : c.env) {
    platform::testing::SetEnv(name, replace_all(value, "{ROOT}", root_text));
  }

  std::vector<std::string> arg_texts = {"inilifter"};
  for (const std::string& arg : c.args) {
    arg_texts.push_back(replace_all(arg, "{ROOT}", root_text));
  }
  std::vector<char*> argv;
  for (std::string& text : arg_texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const fs::path log_path = root / "run.log";

  int result;
  std::string out;
  RunEventRecord told;
  {
    platform::ScopedFileSystem scoped(c.fs);
    ::testing::internal::CaptureStdout();
    result = init_convert(static_cast<int>(arg_texts.size()), argv.data(),
                          log_path.string().c_str(), told);
    std::fflush(stdout);
    out = ::testing::internal::GetCapturedStdout();
  }
  for (auto& [name, value] : c.env) platform::testing::UnsetEnv(name);

  // The driver logs the root as given and lower-cased (the same on a host
  // whose temporary folder is lower case already).
  // A failed run names the log by its host path, with the host's separator.
  auto named_root = [&](std::string text) {
    text = replace_all(as_lines(std::move(text)), log_path.string(),
                       root_text + "/run.log");
    return replace_all(replace_all(text, root_text, "{ROOT}"),
                       platform::LowerCased(root_text), "{ROOT}");
  };
  const std::string log = named_root(HostFileContents(log_path));
  out = named_root(out);
  const auto tree = snapshot(root, log_path);
  const fs::path expected = case_dir / "expected";

  if (regenerating()) {
    fs::remove_all(expected);
    write_bytes(expected / "result", std::to_string(result) + "\n");
    write_bytes(expected / "stdout", out);
    write_bytes(expected / "run.log", log);
    for (const auto& [path, bytes] : tree) {
      write_bytes(expected / "tree" / path, bytes);
    }
  } else {
    EXPECT_EQ(std::to_string(result) + "\n",
              HostFileContents(expected / "result"));
    EXPECT_EQ(HostFileContents(expected / "stdout"), out);
    EXPECT_EQ(HostFileContents(expected / "run.log"), log);
    EXPECT_EQ(snapshot(expected / "tree", {}), tree);
    // The summary and the change report count and list what the run told:
    // exactly what its log shows.
    EXPECT_EQ(
        convert_test::describe_log(HostFileContents(expected / "run.log")),
        named_root(convert_test::describe_events(told)));
  }
}

// The example installations the README runs: what the run told of is what
// its log shows.
TEST(ExamplesRun, TellsWhatItsRunLogShows) {
  const fs::path examples = fs::path(INILIFTER_SOURCE_DIR) / "examples";
  const platform::testing::TempDir scratch;
  const fs::path root = scratch.path();
  fs::copy(examples / "old", root / "old", fs::copy_options::recursive);
  fs::copy(examples / "new", root / "new", fs::copy_options::recursive);
  std::vector<std::string> arg_texts = {"inilifter", (root / "old").string(),
                                        "|", (root / "new").string()};
  std::vector<char*> argv;
  for (std::string& text : arg_texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const fs::path log_path = root / "run.log";
  RunEventRecord told;
  ::testing::internal::CaptureStdout();
  const int result = init_convert(static_cast<int>(arg_texts.size()),
                                  argv.data(), log_path.string().c_str(), told);
  ::testing::internal::GetCapturedStdout();
  const std::string log = HostFileContents(log_path);
  EXPECT_EQ(result, 0) << log;
  EXPECT_GT(told.files_copied(), 0u) << log;
  EXPECT_EQ(convert_test::describe_log(log),
            convert_test::describe_events(told));
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenRun, ::testing::ValuesIn(case_names()),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
