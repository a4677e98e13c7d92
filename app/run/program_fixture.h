// The inilifter executable run unattended, as a user runs it: drive C: and
// the registry file point into a fresh folder, and the program is copied
// there so that no key-list file beside the build output interferes.
// Header-only: each program test source includes it.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/report/report_schema_check.h"
#include "platform/ascii_case.h"
#include "platform/testing/temp_dir.h"

namespace program_test {

namespace fs = std::filesystem;
using platform::testing::HostFileContents;
using platform::testing::TempDir;

const char kRegistryKey[] =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarkwerk\\Version]\n";
const char kNoSeparator[] = "No | separator found in commandline argument.";

inline std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

class Program : public ::testing::Test {
 protected:
  Program() {
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "c");
    fs::create_directories(dir_ / "home");
    fs::copy_file(INILIFTER_EXE, dir_ / "bin/inilifter");
  }

  // Runs the program with `args` in a bare environment; `display`, when
  // given, is its DISPLAY.
  Result Run(const std::vector<std::string>& args,
             const std::string& display = "") {
    std::string command = "cd " + Quoted(dir_.path()) + " && env -i";
    if (!display.empty()) command += " DISPLAY=" + Quoted(display);
    for (const char* pass : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (const char* value = std::getenv(pass)) {
        command += std::string(" ") + pass + "=" + Quoted(value);
      }
    }
    command += " HOME=" + Quoted(dir_ / "home") +
               " XDG_CONFIG_HOME=" + Quoted(dir_ / "home/.config") +
               " XDG_DATA_HOME=" + Quoted(dir_ / "home/.local/share") +
               " INILIFTER_DRIVE_C=" + Quoted(dir_ / "c") +
               " INILIFTER_REGISTRY=" + Quoted(dir_ / "registry.ini") + " " +
               Quoted(dir_ / "bin/inilifter");
    for (const std::string& arg : args) command.append(" ").append(Quoted(arg));
    command += " >" + Quoted(dir_ / "stdout") + " 2>" + Quoted(dir_ / "stderr");
    Result result;
    int status = std::system(command.c_str());
    if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = HostFileContents(dir_ / "stdout");
    result.err = HostFileContents(dir_ / "stderr");
    fs::remove(dir_ / "stdout");
    fs::remove(dir_ / "stderr");
    return result;
  }

  // The JSON report at `path`, checked against the schema.
  std::string ValidReport(const fs::path& path) const {
    EXPECT_TRUE(report_testing::ReportFileMatchesSchema(path.string()));
    return HostFileContents(path);
  }

  // A JSON report without the lines that say when it was made and whether
  // it was a preview: what a preview and the real run must share.
  static std::string ReportContent(const std::string& report) {
    std::string out;
    std::size_t at = 0;
    while (at < report.size()) {
      std::size_t end = report.find('\n', at);
      end = end == std::string::npos ? report.size() : end + 1;
      std::string_view line(report.data() + at, end - at);
      if (!line.starts_with("  \"generated\": ") && !line.starts_with("  \"preview\": ")) {
        out += line;
      }
      at = end;
    }
    return out;
  }

  // Host path of a file on drive C:.
  std::string C(const std::string& relative) const {
    return dir_ / ("c/" + relative);
  }

  void SetInstallationDir(const std::string& value) {
    dir_.Write("registry.ini",
               kRegistryKey + ("InstallationDir=" + value + "\n"));
  }

  // The example installations: old in C:\ZTC_OLDINST, new in C:\ZTC\ROBOTER,
  // the key list in C:\ZTC\CONVERT.
  void InstallExamples() {
    const fs::path examples = fs::path(INILIFTER_SOURCE_DIR) / "examples";
    fs::create_directories(C("ZTC/CONVERT"));
    fs::copy(examples / "old", C("ZTC_OLDINST"), fs::copy_options::recursive);
    fs::copy(examples / "new", C("ZTC/ROBOTER"), fs::copy_options::recursive);
    fs::copy_file(examples / "PROGRESS.UPG", C("ZTC/CONVERT/PROGRESS.UPG"));
  }

  // A pair of installations with nothing but their progress files.
  void InstallProgressFiles() {
    dir_.Write("c/OLD/INIT/PROGRESS.INI", "[P]\r\nA=old a\r\nB=old b\r\n");
    dir_.Write("c/NEW/INIT/PROGRESS.INI", "[P]\r\nA=new a\r\nB=new b\r\n");
    dir_.Write("c/ZTC/CONVERT/PROGRESS.UPG", "[P]\r\nA\r\n");
  }

  // Every file below drive C: named like the run log, whatever its case.
  std::vector<std::string> RunLogs() const {
    std::vector<std::string> logs;
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "c")) {
      const std::string name = entry.path().filename().string();
      if (platform::SameNameIgnoringCase(name, "inilifter.log")) {
        logs.push_back(entry.path().string().substr(C("").size()));
      }
    }
    return logs;
  }

  TempDir dir_;
};

}  // namespace program_test
