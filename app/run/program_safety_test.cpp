// Preview, change report, backup and undo, run as a user runs them on the
// example installations.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "app/run/program_fixture.h"

namespace {

using namespace program_test;

const char kTail[] = "C:\\ZTC_OLDINST | C:\\ZTC\\ROBOTER";

struct FileFacts {
  std::string bytes;
  std::int64_t mtime_ns = 0;
  unsigned mode = 0;
  bool operator==(const FileFacts&) const = default;
};

// Every file and folder below `root`: bytes, modification time, mode.
std::map<std::string, FileFacts> Snapshot(const fs::path& root) {
  std::map<std::string, FileFacts> tree;
  if (!fs::exists(root)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st;
    if (lstat(entry.path().c_str(), &st) != 0) continue;
    FileFacts facts;
    facts.mtime_ns = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    facts.mode = st.st_mode;
    if (!entry.is_directory()) facts.bytes = HostFileContents(entry.path());
    tree[fs::relative(entry.path(), root).generic_string()] = facts;
  }
  return tree;
}

// Relative path -> bytes of every file below `root`.
std::map<std::string, std::string> Files(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& [path, facts] : Snapshot(root)) {
    if (!S_ISDIR(facts.mode)) files[path] = facts.bytes;
  }
  return files;
}

class ProgramSafety : public Program {
 protected:
  ProgramSafety() {
    InstallExamples();
    dir_.Write("registry.ini", HostFileContents(fs::path(INILIFTER_SOURCE_DIR) /
                                        "examples/registry.ini"));
    fs::create_directories(C("ZTC/ROBOTER/Log"));
  }
  std::string Init() const { return C("ZTC/ROBOTER/INIT"); }
  std::string RunLog() const { return HostFileContents(C("ZTC/ROBOTER/Log/inilifter.log")); }
};

TEST_F(ProgramSafety, PreviewChangesNothingAndReportsWhatTheRunThenChanges) {
  auto before = Snapshot(C(""));
  auto init_before = Files(Init());

  Result preview =
      Run({"--preview", "--report", dir_ / "preview.json", kTail});
  EXPECT_EQ(preview.status, 0) << preview.err;
  EXPECT_TRUE(Snapshot(C("")) == before) << "a preview changed the disk";
  // Its run log is on standard output, after the banner.
  EXPECT_NE(preview.out.find("ZIRA-VEDODIRED 2.0.0.19\n\nCONVERT: converting"),
            std::string::npos)
      << preview.out;
  EXPECT_TRUE(preview.out.ends_with("\nCONVERT: finished successfully\n"));
  EXPECT_NE(preview.err.find("nothing was changed"), std::string::npos);

  Result real = Run({"--backup", "--report", dir_ / "real.json", kTail});
  EXPECT_EQ(real.status, 0) << real.err;
  EXPECT_EQ(ReportContent(ValidReport(dir_ / "preview.json")),
            ReportContent(ValidReport(dir_ / "real.json")));

  // The report says of each file what the disk shows.
  auto init_after = Files(Init());
  auto report = nlohmann::json::parse(ValidReport(dir_ / "real.json"));
  std::map<std::string, std::string> reported;
  for (const auto& file : report["files"]) reported[file["path"]] = file["change"];
  ASSERT_EQ(reported.size(), init_after.size());
  for (const auto& [path, bytes] : init_after) {
    SCOPED_TRACE(path);
    auto old = init_before.find(path);
    if (old == init_before.end()) {
      EXPECT_EQ(reported[path], "created");
    } else if (old->second != bytes) {
      EXPECT_EQ(reported[path], "replaced");
    } else {
      EXPECT_TRUE(reported[path] == "same" || reported[path] == "unchanged");
    }
  }
  EXPECT_EQ(report["result"], 0);
  // The key the serial step sets, old value -> new value.
  bool char_timeout = false;
  for (const auto& file : report["files"]) {
    if (file["path"] != "serial.ini") continue;
    for (const auto& section : file["sections"]) {
      for (const auto& key : section["keys"]) {
        char_timeout |= key["key"] == "CHAR_TIMEOUT" && key["old"] == "20" &&
                        key["new"] == "500   ; msec";
      }
    }
  }
  EXPECT_TRUE(char_timeout) << report.dump(1);

  // The backup holds the folder as it was.
  std::vector<fs::path> backups;
  for (const auto& entry : fs::directory_iterator(C("ZTC/ROBOTER"))) {
    if (entry.path().filename().string().starts_with("INIT.before-inilifter-")) {
      backups.push_back(entry.path());
    }
  }
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(Files(backups[0] / "INIT"), init_before);

  // Undo restores the folder byte for byte, modification times included;
  // a plain run then writes the same run log as the run with the options.
  std::string log_with_options = RunLog();
  Result undo = Run({"--undo", "C:\\ZTC\\ROBOTER"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_NE(undo.err.find("restored"), std::string::npos) << undo.err;
  auto restored = Snapshot(Init());
  for (const auto& [path, facts] : Snapshot(backups[0] / "INIT")) {
    SCOPED_TRACE(path);
    ASSERT_EQ(restored.count(path), 1u);
    EXPECT_EQ(restored[path].bytes, facts.bytes);
    if (!S_ISDIR(facts.mode)) {
      EXPECT_EQ(restored[path], facts);
    }
  }
  EXPECT_EQ(Files(Init()), init_before);
  EXPECT_FALSE(fs::exists(backups[0]));
  EXPECT_EQ(std::distance(fs::directory_iterator(C("ZTC/ROBOTER")),
                          fs::directory_iterator()),
            2);  // INIT and Log: the undone folder is gone

  Result plain = Run({kTail});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(RunLog(), log_with_options);
  EXPECT_EQ(Files(Init()), init_after);
}

TEST_F(ProgramSafety, TextReportOnStandardOutputAfterThePreviewsRunLog) {
  Result preview = Run({"--preview", "--report", "-", kTail});
  EXPECT_EQ(preview.status, 0);
  std::size_t log_end = preview.out.find("CONVERT: finished successfully\n");
  std::size_t report = preview.out.find("Changes in " + Init() + " (");
  ASSERT_NE(report, std::string::npos) << preview.out;
  EXPECT_LT(log_end, report);
  EXPECT_NE(preview.out.find("files:    0 created, 6 replaced, 0 replaced "
                             "with the same bytes, 2 left alone\n"),
            std::string::npos)
      << preview.out;
  EXPECT_NE(preview.out.find("replaced   serial.ini\n    [3964R]\n"
                             "      CHAR_TIMEOUT: 20 -> 500   ; msec\n"),
            std::string::npos)
      << preview.out;
}

TEST_F(ProgramSafety, PreviewOfAFailedPreStepShowsTheCauseAndWritesNothing) {
  fs::remove(C("ZTC_OLDINST/INIT/PROGRESS.INI"));
  auto before = Snapshot(C(""));
  Result preview = Run({"--preview", kTail});
  EXPECT_EQ(preview.status, 255);
  const std::string cause = "C:\\ZTC_OLDINST\\INIT\\PROGRESS.INI wurde nicht gefunden.";
  // The run log, which holds only the cause, goes to standard output.
  EXPECT_TRUE(preview.out.ends_with(
      "CONVERT: ERROR: opening logfile \"C:\\ZTC\\Roboter\\Log\\inilifter.log\" "
      "failed\n" + cause))
      << preview.out;
  EXPECT_NE(preview.err.find(cause), std::string::npos) << preview.err;
  EXPECT_TRUE(Snapshot(C("")) == before);
}

TEST_F(ProgramSafety, RefusedCommandsSayWhyAndChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--frobnicate", kTail}, "unknown option --frobnicate"},
      {{kTail, "--preview"}, "option --preview after the command tail"},
      {{"C:\\ZTC_OLDINST", "|", "C:\\ZTC\\ROBOTER", "--report", "r.json"},
       "option --report after the command tail"},
      {{"--report", "no/such/folder/r.json", kTail}, "cannot write the report"},
      {{"--report"}, "--report"},
      {{"--preview"}, "need the tail"},
      {{"--undo", "C:\\ZTC\\ROBOTER"}, "nothing to undo"},
      {{"--undo", "C:\\ZTC\\ROBOTER", kTail}, "--undo takes"},
  };
  auto before = Snapshot(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Result run = Run(c.args);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(Snapshot(dir_.path()) == before);
  }
}

// A report is made beside its file and takes its place once whole: what a
// run cut short left goes, and where the report cannot take its place the
// earlier one stays and nothing of the new one is left.
TEST_F(ProgramSafety, AReportTakesItsPlaceOnlyWhenWhole) {
  const fs::path report = dir_ / "r.json";
  const fs::path partial = dir_ / "r.json.inilifter-partial";
  {
    std::ofstream(report) << "{\"the earlier report\": true}";
    std::ofstream(partial) << "{\"files\": [";  // a run cut short
  }
  Result run = Run({"--report", report.string(), kTail});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(partial));
  std::ifstream in(report);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("\"settings_changed\""), std::string::npos) << text;

  // A report that cannot take its place is never named as written, after
  // a failed run too.
  fs::remove(C("ZTC_OLDINST/INIT/PROGRESS.INI"));
  fs::create_directory(dir_ / "failed.json.inilifter-partial");
  Result failed = Run({"--report", dir_ / "failed.json", kTail});
  EXPECT_EQ(failed.status, 255);
  EXPECT_NE(failed.err.find("cannot write the report"), std::string::npos)
      << failed.err;
  EXPECT_EQ(failed.err.find("report: "), std::string::npos) << failed.err;

  const std::string folder = dir_ / "folder.json";
  fs::create_directory(folder);
  Result refused = Run({"--report", folder, kTail});
  EXPECT_EQ(refused.status, 255);
  EXPECT_NE(refused.err.find("cannot write the report"), std::string::npos)
      << refused.err;
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::exists(folder + ".inilifter-partial"));
}

// A report over a file of the run would replace what the run wrote (or
// what it reads): refused before anything runs, whatever case or path
// spelling names the file, a link to it too.
TEST_F(ProgramSafety, AReportOverAFileOfTheRunIsRefused) {
  ASSERT_EQ(0, symlink(C("ZTC/ROBOTER/INIT/iosys.ini").c_str(),
                       (dir_ / "link.json").c_str()));
  const std::string reports[] = {
      "C:\\ZTC\\ROBOTER\\INIT\\hw_inf.ini",
      "c:\\ztc\\roboter\\init\\HW_INF.INI",
      C("ZTC/ROBOTER/INIT/new.json"),
      "C:\\ZTC\\ROBOTER\\Log\\..\\INIT\\report.txt",
      "C:\\ZTC_OLDINST\\INIT\\iosys.ini",
      "C:\\ZTC\\ROBOTER\\LOG\\INILIFTER.LOG",
      "C:\\ZTC\\CONVERT\\progress.upg",
      dir_ / "link.json",
  };
  auto before = Snapshot(dir_.path());
  for (const std::string& report : reports) {
    SCOPED_TRACE(report);
    Result run = Run({"--report", report, kTail});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("would overwrite a file of the run"),
              std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(Snapshot(dir_.path()) == before);
  }
  // Beside the init folder is no file of the run.
  Result beside = Run({"--report", "C:\\ZTC\\ROBOTER\\report.json", kTail});
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_TRUE(fs::exists(C("ZTC/ROBOTER/report.json")));
}

TEST_F(ProgramSafety, DoubleDashEndsTheOptions) {
  // After "--" a word that looks like an option is part of the tail: here
  // the option field, which the conversion logs and otherwise ignores.
  Result run = Run({"--preview", "--", kTail, "|", "--backup"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("CONVERT: Option: --backup\n"), std::string::npos)
      << run.out;
}

}  // namespace
