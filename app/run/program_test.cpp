// The inilifter executable run unattended: the conversion and what the
// command tail decides.
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/run/program_fixture.h"
#include "convert/test_support.h"

namespace {

using namespace program_test;

TEST_F(Program, CarriesProgressSettingsAndConvertsTheExamples) {
  InstallExamples();
  dir_.Write("registry.ini", HostFileContents(fs::path(INILIFTER_SOURCE_DIR) /
                                      "examples/registry.ini"));
  fs::create_directories(C("ZTC/ROBOTER/Log"));
  Result run = Run({"C:\\ZTC_OLDINST | C:\\ZTC\\ROBOTER"});
  EXPECT_EQ(run.status, 0) << run.out;
  // Standard output is the conversion's own; the summary goes to stderr.
  EXPECT_EQ(run.out.find("inilifter:"), std::string::npos) << run.out;
  EXPECT_EQ(run.err,
            "inilifter: the run finished successfully\n"
            "inilifter: 3 files copied, 24 settings changed by the conversion "
            "steps, 0 warnings, 0 wrong entries\n"
            "inilifter: run log: " +
                C("ZTC/ROBOTER/Log/inilifter.log") + "\n");

  ASSERT_EQ(RunLogs(),
            std::vector<std::string>{"ZTC/ROBOTER/Log/inilifter.log"});
  std::string log = HostFileContents(C("ZTC/ROBOTER/Log/inilifter.log"));
  EXPECT_EQ(log.rfind("ZIRA-VEDODIRED 2.0.0.19\n\n", 0), 0u) << log;
  EXPECT_NE(log.find("CONVERT: Para 1: C:\\ZTC_OLDINST|C:\\ZTC\\ROBOTER\n"),
            std::string::npos)
      << log;
  EXPECT_TRUE(log.ends_with("\nCONVERT: finished successfully\n")) << log;

  // Listed keys carried, values empty in neither file untouched, unlisted
  // keys and sections left as the new installation has them.
  EXPECT_EQ(
      HostFileContents(C("ZTC/ROBOTER/INIT/PROGRESS.INI")),
      "[PROGRESS]\r\nPROGRAM=CELL4_MAIN\r\nSTEP=17\r\nCYCLE_COUNT=48213\r\n"
      "LAST_ERROR=\r\n\r\n[TOOL]\r\nTOOL_NO=3\r\nTCP_CHECKED=1\r\n\r\n"
      "[SERVICE]\r\nLAST_SERVICE=\r\n");
  // The old progress file and the key list are only read.
  EXPECT_EQ(HostFileContents(C("ZTC_OLDINST/INIT/PROGRESS.INI")),
            HostFileContents(fs::path(INILIFTER_SOURCE_DIR) /
                     "examples/old/INIT/PROGRESS.INI"));
}

// What the summary counts and the report lists is what the run log shows:
// here copies, warnings, wrong entries and errors of every step.
TEST_F(Program, SummaryAndReportTellWhatTheRunLogShows) {
  const fs::path tree =
      fs::path(INILIFTER_SOURCE_DIR) / "testdata/golden/plain/tree";
  fs::copy(tree / "old", C("OLD"), fs::copy_options::recursive);
  fs::copy(tree / "new", C("NEW"), fs::copy_options::recursive);
  InstallProgressFiles();
  dir_.Write("c/OLD/INIT/twin.ini", "[A]\r\nK=1\r\n");  // names differing
  dir_.Write("c/OLD/INIT/TWIN.INI", "[A]\r\nK=2\r\n");  // only in case
  fs::remove_all(C("NEW/INIT/user"));
  dir_.Write("c/NEW/INIT/user", "a file where the old folder goes");
  Result run = Run({"--report", dir_ / "r.json", "C:\\OLD|C:\\NEW"});
  EXPECT_EQ(run.status, 255) << run.err;

  // The log's lines, one of each kind, as convert_test::describe_log finds
  // them.
  std::map<std::string, std::vector<std::string>> logged;
  std::istringstream lines(
      convert_test::describe_log(HostFileContents(C("inilifter.log"))));
  std::size_t copied = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(": ");
    if (line.starts_with("copied: ")) {
      copied = std::stoul(line.substr(colon + 2));
    } else {
      logged[line.substr(0, colon)].push_back(line.substr(colon + 2));
    }
  }
  for (const char* kind : {"warning", "wrong entry", "error"}) {
    EXPECT_FALSE(logged[kind].empty()) << kind << " lines wanted in the fixture";
  }
  auto count = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  EXPECT_NE(run.err.find(count(copied, "file", "files") + " copied, "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(" changed, as the report lists them, " +
                         count(logged["warning"].size(), "warning", "warnings") +
                         ", " +
                         count(logged["wrong entry"].size(), "wrong entry",
                               "wrong entries") +
                         "\n"),
            std::string::npos)
      << run.err;

  auto report = nlohmann::json::parse(ValidReport(dir_ / "r.json"));
  EXPECT_EQ(report["warnings"], logged["warning"]);
  EXPECT_EQ(report["errors"], logged["error"]);
  std::vector<std::string> wrong;
  for (const auto& entry : report["wrong_entries"]) {
    wrong.push_back("[" + entry["section"].get<std::string>() + "] " +
                    entry["line"].get<std::string>());
  }
  EXPECT_EQ(wrong, logged["wrong entry"]);
}

TEST_F(Program, RunLogInLogThenRoboterLogThenTheDriveRoot) {
  struct Case {
    const char* registry;  // InstallationDir, or nullptr for no registry file
    std::vector<const char*> folders;
    const char* log;
  };
  const Case cases[] = {
      {nullptr, {"ZTC/Log"}, "inilifter.log"},
      {"C:\\ZTC", {}, "inilifter.log"},
      {"  C:\\ZTC\\  ", {"ZTC/Roboter/Log"}, "ZTC/Roboter/Log/inilifter.log"},
      {"C:\\ZTC", {"ZTC/Roboter/Log", "ZTC/Log"}, "ZTC/Log/inilifter.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    fs::remove_all(C(""));
    fs::remove(dir_ / "registry.ini");
    InstallProgressFiles();
    if (c.registry) SetInstallationDir(c.registry);
    for (const char* folder : c.folders) fs::create_directories(C(folder));
    Result run = Run({"C:\\OLD|C:\\NEW"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(RunLogs(), std::vector<std::string>{c.log});
    EXPECT_NE(HostFileContents(C(c.log)).find("CONVERT: Para 1: C:\\OLD|C:\\NEW\n"),
              std::string::npos);
  }
}

TEST_F(Program, FailedPreStepLeavesOnlyItsTextInTheRunLog) {
  struct Case {
    const char* what;
    std::string tail;
    const char* read_only;  // file made read-only, or nullptr
    const char* removed;    // file removed, or nullptr
    std::string text;
  };
  const Case cases[] = {
      {"no separator", "C:\\OLD", nullptr, nullptr, kNoSeparator},
      {"new progress file read-only", "C:\\OLD | C:\\NEW",
       "NEW/INIT/PROGRESS.INI", nullptr,
       "Zugriff auf C:\\NEW\\INIT\\PROGRESS.INI wurde verwehrt."},
      {"old progress file missing", " C:\\OLD\\ |C:\\NEW | V1", nullptr,
       "OLD/INIT/PROGRESS.INI",
       "C:\\OLD\\INIT\\PROGRESS.INI wurde nicht gefunden."},
      {"key list missing everywhere", "C:\\OLD|C:\\NEW", nullptr,
       "ZTC/CONVERT/PROGRESS.UPG",
       "C:\\ZTC\\CONVERT\\PROGRESS.UPG wurde nicht gefunden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(C(""));
    InstallProgressFiles();
    // The run log of an earlier run, under the other spelling: it is the
    // same file, emptied by the reporter.
    SetInstallationDir("C:\\ZTC");
    dir_.Write("c/ZTC/Log/inilifter.log", "earlier run\n");
    if (c.read_only) fs::permissions(C(c.read_only), fs::perms(0444));
    if (c.removed) fs::remove(C(c.removed));
    std::string new_progress = HostFileContents(C("NEW/INIT/PROGRESS.INI"));

    Result run = Run({c.tail});
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.out.find("CONVERT: ERROR: opening logfile "
                           "\"C:\\ZTC\\Log\\inilifter.log\" failed\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(RunLogs(), std::vector<std::string>{"ZTC/Log/inilifter.log"});
    EXPECT_EQ(HostFileContents(C("ZTC/Log/inilifter.log")), c.text);
    // The summary names the cause the run log holds.
    EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
    EXPECT_EQ(HostFileContents(C("NEW/INIT/PROGRESS.INI")), new_progress);
  }
}

// Refused before the progress settings are carried: nothing of the old
// installation changes.
TEST_F(Program, OverlappingFoldersAreRefusedBeforeAnythingChanges) {
  InstallProgressFiles();
  SetInstallationDir("C:\\ZTC");
  dir_.Write("c/ZTC/Log/inilifter.log", "earlier run\n");
  dir_.Write("c/OLD/INIT/NEWINST/INIT/PROGRESS.INI", "[P]\r\nA=inner\r\n");
  for (const char* tail : {"C:\\OLD\\INIT | C:\\OLD",
                           "C:\\OLD | C:\\OLD\\INIT\\NEWINST"}) {
    SCOPED_TRACE(tail);
    const std::string old_progress = HostFileContents(C("OLD/INIT/PROGRESS.INI"));
    Result run = Run({tail});
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.err.find("inilifter: the old init folder 'c:\\old\\init\\'"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(HostFileContents(C("ZTC/Log/inilifter.log")),
              "CONVERT: ERROR: old and new init folder overlap, nothing "
              "converted\n");
    EXPECT_EQ(HostFileContents(C("OLD/INIT/PROGRESS.INI")), old_progress);
    EXPECT_EQ(HostFileContents(C("OLD/INIT/NEWINST/INIT/PROGRESS.INI")),
              "[P]\r\nA=inner\r\n");
  }
}

TEST_F(Program, KeyListBesideTheProgramElseInTheDefaultFolder) {
  InstallProgressFiles();  // C:\ZTC\CONVERT lists A
  dir_.Write("bin/PROGRESS.UPG", "[P]\r\nB\r\n");
  Result beside = Run({"C:\\OLD|C:\\NEW"});
  EXPECT_EQ(beside.status, 0) << beside.out;
  EXPECT_EQ(HostFileContents(C("NEW/INIT/PROGRESS.INI")),
            "[P]\r\nA=new a\r\nB=old b\r\n");

  fs::remove(dir_ / "bin/PROGRESS.UPG");
  Result fallback = Run({"C:\\OLD|C:\\NEW"});
  EXPECT_EQ(fallback.status, 0) << fallback.out;
  EXPECT_EQ(HostFileContents(C("NEW/INIT/PROGRESS.INI")),
            "[P]\r\nA=old a\r\nB=old b\r\n");
}

TEST_F(Program, TailTrimmedAroundTheFirstTwoSeparators) {
  InstallProgressFiles();
  // Separate arguments are joined by single blanks.
  Result run = Run({"C:\\OLD\\ ", "|", "\tC:\\NEW ", "|", " v1 "});
  EXPECT_EQ(run.status, 0) << run.out;
  std::string log = HostFileContents(C("inilifter.log"));
  EXPECT_NE(log.find("CONVERT: Para 1: C:\\OLD\\|C:\\NEW|v1\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("CONVERT: Option: v1\n"), std::string::npos) << log;
  EXPECT_EQ(HostFileContents(C("NEW/INIT/PROGRESS.INI")),
            "[P]\r\nA=old a\r\nB=new b\r\n");
}

TEST_F(Program, DialogWithoutDisplayRunsNothingAndSaysHowToRunUnattended) {
  // No display at all, and one that nobody serves (the toolkit cannot
  // start); a build without the dialog answers both alike.
  for (const std::string display : {"", ":4093"}) {
    SCOPED_TRACE("DISPLAY=" + display);
    Result run = Run({}, display);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "");
    std::string first_line = run.err.substr(0, run.err.find('\n'));
    EXPECT_EQ(first_line.rfind("inilifter: cannot show the upgrade dialog: ", 0),
              0u)
        << run.err;
    EXPECT_TRUE(first_line.ends_with(
        "; run it unattended: inilifter \"OLD-INSTALLATION | "
        "NEW-INSTALLATION [| V1]\""))
        << run.err;
    EXPECT_NE(run.err.find("\n\nusage: inilifter"), std::string::npos)
        << run.err;
    EXPECT_TRUE(RunLogs().empty());
  }
}

TEST_F(Program, HelpAndVersion) {
  Result version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "2.0.0.19\n");
  for (const char* option : {"-h", "--help"}) {
    Result help = Run({option});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("OLD-INSTALLATION | NEW-INSTALLATION [| V1]"),
              std::string::npos);
    EXPECT_NE(help.out.find("INILIFTER_DRIVE_<L>"), std::string::npos);
    EXPECT_NE(help.out.find("INILIFTER_REGISTRY"), std::string::npos);
  }
  EXPECT_TRUE(RunLogs().empty());
}

// The examples given the wrong way round, after a right run, as an engineer
// who retries would: the warning names both folders and the signs (the
// registry, the run log; the progress settings are in both by now), and the
// run goes on as asked, its run log and summary as ever.
TEST_F(Program, SwappedExamplesAreWarnedOfAndRunAsAsked) {
  InstallExamples();
  dir_.Write("registry.ini", HostFileContents(fs::path(INILIFTER_SOURCE_DIR) /
                                              "examples/registry.ini"));
  fs::create_directories(C("ZTC/ROBOTER/Log"));
  Result right = Run({"C:\\ZTC_OLDINST | C:\\ZTC\\ROBOTER"});
  EXPECT_EQ(right.status, 0);
  EXPECT_EQ(right.err.find("wrong way round"), std::string::npos) << right.err;

  Result swapped = Run({"C:\\ZTC\\ROBOTER | C:\\ZTC_OLDINST"});
  EXPECT_EQ(swapped.status, 0);
  std::istringstream lines(swapped.err);
  std::string warning, verdict;
  std::getline(lines, warning);
  std::getline(lines, verdict);
  EXPECT_TRUE(warning.starts_with(
      "inilifter: warning: The folders may be the wrong way round: old "
      "'C:\\ZTC\\ROBOTER', new 'C:\\ZTC_OLDINST'. The registry names C:\\ZTC "))
      << warning;
  EXPECT_NE(warning.find(". The run log "), std::string::npos) << warning;
  EXPECT_EQ(verdict, "inilifter: the run finished successfully");
  EXPECT_EQ(swapped.out.find("wrong way"), std::string::npos);
  const std::string log = HostFileContents(C("ZTC/ROBOTER/Log/inilifter.log"));
  EXPECT_EQ(log.find("wrong way"), std::string::npos) << log;
  EXPECT_NE(log.find("CONVERT: Para 1: C:\\ZTC\\ROBOTER|C:\\ZTC_OLDINST\n"),
            std::string::npos)
      << log;
  EXPECT_TRUE(log.ends_with("\nCONVERT: finished successfully\n")) << log;
}

// A run keeps the log of the run before beside its own, one generation: a
// failed retry does not wipe the log of the run that worked. A preview
// changes neither.
TEST_F(Program, PreviousRunLogIsKeptBesideTheLog) {
  InstallExamples();
  const std::string log = C("inilifter.log");
  const std::string previous = C("inilifter.previous.log");
  EXPECT_EQ(Run({"C:\\ZTC_OLDINST | C:\\ZTC\\ROBOTER"}).status, 0);
  const std::string worked = HostFileContents(log);
  EXPECT_FALSE(fs::exists(previous));

  EXPECT_EQ(Run({"C:\\ZTC_OLDINST | C:\\NOWHERE"}).status, 255);
  const std::string failed = HostFileContents(log);
  EXPECT_NE(failed, worked);
  EXPECT_EQ(HostFileContents(previous), worked);

  EXPECT_EQ(Run({"--preview", "C:\\ZTC_OLDINST | C:\\ZTC\\ROBOTER"}).status,
            0);
  EXPECT_EQ(HostFileContents(log), failed);
  EXPECT_EQ(HostFileContents(previous), worked);

  EXPECT_EQ(Run({"C:\\ZTC_OLDINST | C:\\ZTC\\ROBOTER"}).status, 0);
  EXPECT_EQ(HostFileContents(previous), failed);
}

}  // namespace
