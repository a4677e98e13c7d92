// The inilifter executable running a batch: each job a single run in a
// child process of its own.
#include <map>
#include <memory>

#include "platform/run_lock.h"

#include "app/run/program_fixture.h"

namespace {

using namespace program_test;

// Every file below `folder`, by its path relative to it, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).generic_string()] =
          HostFileContents(entry.path());
    }
  }
  return files;
}

class Batch : public Program {
 protected:
  // The example installations: the old one as C:\BK\<name> for each of
  // `backups`, a fresh new one as C:\LINE\<name> for each of `lines`.
  void Install(const std::vector<std::string>& backups,
               const std::vector<std::string>& lines) {
    const fs::path examples = fs::path(INILIFTER_SOURCE_DIR) / "examples";
    fs::create_directories(C("ZTC/CONVERT"));
    fs::copy_file(examples / "PROGRESS.UPG", C("ZTC/CONVERT/PROGRESS.UPG"),
                  fs::copy_options::overwrite_existing);
    fs::create_directories(C("BK"));
    fs::create_directories(C("LINE"));
    for (const std::string& name : backups) {
      fs::copy(examples / "old", C("BK/" + name), fs::copy_options::recursive);
    }
    for (const std::string& name : lines) {
      fs::remove_all(C("LINE/" + name));
      fs::copy(examples / "new", C("LINE/" + name), fs::copy_options::recursive);
    }
  }
  Result RunBatch(const std::string& jobs, std::vector<std::string> options = {}) {
    dir_.Write("jobs.txt", jobs);
    options.insert(options.begin(), {"--batch", dir_.path() + "/jobs.txt"});
    return Run(options);
  }
};

// Each job is what a single run of its tail makes: the same files, the same
// run log (in the job's own Log folder), the same exit code.
TEST_F(Batch, EachJobIsASingleRunOfItsTail) {
  Install({"R1", "R2"}, {"R1", "R2", "R3"});
  const std::vector<std::string> tails = {
      "C:\\BK\\R1 | C:\\LINE\\R1", "C:\\BK\\R2|C:\\LINE\\R2|V1",
      "C:\\BK\\MISSING | C:\\LINE\\R3"};
  Result batch = RunBatch("# three robots\n" + tails[0] + "\n\n" + tails[1] +
                              "\n" + tails[2] + "\n",
                          {"--jobs", "3"});
  EXPECT_EQ(batch.status, 255) << batch.err;  // one job failed
  std::vector<std::map<std::string, std::string>> inits;
  std::vector<std::map<std::string, std::string>> logs;
  for (const char* name : {"R1", "R2", "R3"}) {
    inits.push_back(Tree(C(std::string("LINE/") + name + "/INIT")));
    logs.push_back(Tree(C(std::string("LINE/") + name + "/Log")));
  }
  EXPECT_NE(batch.out.find("2-R1  succeeded"), std::string::npos) << batch.out;
  EXPECT_NE(batch.out.find("4-R2  succeeded"), std::string::npos) << batch.out;
  EXPECT_NE(batch.out.find("5-R3  failed (exit code -1)"), std::string::npos)
      << batch.out;

  // The same runs one at a time on fresh installations, each with its run
  // log where the registry puts it: in that installation's Log folder.
  Install({}, {"R1", "R2", "R3"});
  const char* names[] = {"R1", "R2", "R3"};
  const int codes[] = {0, 0, 255};
  for (int i = 0; i < 3; ++i) {
    fs::create_directories(C(std::string("LINE/") + names[i] + "/Log"));
    SetInstallationDir(std::string("C:\\LINE\\") + names[i]);
    Result single = Run({tails[static_cast<std::size_t>(i)]});
    EXPECT_EQ(single.status, codes[i]) << names[i];
    EXPECT_EQ(Tree(C(std::string("LINE/") + names[i] + "/INIT")), inits[i])
        << names[i];
    // The run log, whatever case its name has, byte for byte.
    EXPECT_EQ(Tree(C(std::string("LINE/") + names[i] + "/Log")),
              logs[static_cast<std::size_t>(i)])
        << names[i];
    ASSERT_EQ(logs[static_cast<std::size_t>(i)].size(), 1u) << names[i];
  }
  // The batch's own log lists the jobs.
  std::string batch_log = HostFileContents(dir_.path() + "/jobs.txt.log");
  EXPECT_NE(batch_log.find("job 2-R1 (line 2): C:\\BK\\R1 | C:\\LINE\\R1\n"),
            std::string::npos)
      << batch_log;
  EXPECT_NE(batch_log.find("job 5-R3: failed (exit code -1)"), std::string::npos)
      << batch_log;
}

TEST_F(Batch, ABadLineRunsNoJob) {
  Install({"R1"}, {"R1", "R2"});
  const auto before = Tree(C("LINE"));
  Result batch = RunBatch(
      "C:\\BK\\R1 | C:\\LINE\\R1\n# fine\nC:\\BK\\R1 C:\\LINE\\R2\n");
  EXPECT_EQ(batch.status, 255);
  EXPECT_EQ(batch.err,
            "inilifter: job list " + dir_.path() +
                "/jobs.txt, line 3: no \"|\" between the old and the new "
                "installation: nothing was run\n");
  EXPECT_EQ(Tree(C("LINE")), before);
  EXPECT_FALSE(fs::exists(C("LINE/R1/Log")));
}

// A finished job is skipped when the batch runs again, unless forced; its
// outcome is the recorded one.
TEST_F(Batch, ARerunSkipsFinishedJobsUnlessForced) {
  Install({"R1"}, {"R1"});
  const std::string jobs = "C:\\BK\\R1 | C:\\LINE\\R1\n";
  ASSERT_EQ(RunBatch(jobs).status, 0);
  const auto converted = Tree(C("LINE/R1/INIT"));
  dir_.Write("c/LINE/R1/INIT/robcor.ini", "edited after the batch");

  Result again = RunBatch(" C:\\BK\\R1|C:\\LINE\\R1 \n");  // the same job
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("1-R1  succeeded, earlier                24"),
            std::string::npos)
      << again.out;
  EXPECT_EQ(HostFileContents(C("LINE/R1/INIT/robcor.ini")),
            "edited after the batch");

  Result forced = RunBatch(jobs, {"--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(forced.out.find("1-R1  succeeded  "), std::string::npos)
      << forced.out;
  EXPECT_EQ(Tree(C("LINE/R1/INIT")), converted);
}

// A batch cut short while a job ran left the job's INIT half converted and
// its copy from before: the next batch puts the copy back and runs the job
// on it.
TEST_F(Batch, AJobCutShortRunsAgainFromItsInitAsItWas) {
  Install({"R1"}, {"R1", "R2"});
  fs::copy(C("LINE/R1/INIT"), C("LINE/R1/INIT.inilifter-batch-saved"),
           fs::copy_options::recursive);
  dir_.Write("c/LINE/R1/inilifter-batch.started", "digest=0\n");
  dir_.Write("c/LINE/R1/INIT/robcor.ini", "half written");
  dir_.Write("c/LINE/R1/INIT/stray.ini", "[S]\r\n");
  Result batch = RunBatch("C:\\BK\\R1 | C:\\LINE\\R1\nC:\\BK\\R1 | C:\\LINE\\R2\n");
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(Tree(C("LINE/R1/INIT")), Tree(C("LINE/R2/INIT")));
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(C("LINE/R1"))) {
    beside.push_back(entry.path().filename().string());
  }
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"INIT", "Log",
                                              "inilifter-batch.done"}));
}

// Jobs that read one old installation, however its folder is reached, take
// turns: each run holds its files without sharing while it tries them.
// The others run beside them.
TEST_F(Batch, JobsOnOneOldInstallationTakeTurns) {
  Install({"R1", "R2"}, {"N1", "N2", "N3"});
  fs::create_directory_symlink(C("BK/R1"), C("ALIAS"));
  Result batch = RunBatch(
      "C:\\BK\\R1 | C:\\LINE\\N1\nc:\\alias\\ | C:\\LINE\\N2\n"
      "C:\\BK\\R2 | C:\\LINE\\N3\n",
      {"--jobs", "2"});
  EXPECT_EQ(batch.status, 0) << batch.err;
  const std::string log = HostFileContents(dir_.path() + "/jobs.txt.log");
  auto at = [&log](const std::string& text) {
    std::size_t found = log.find(text);
    EXPECT_NE(found, std::string::npos) << text << " in\n" << log;
    return found;
  };
  EXPECT_LT(at("job 1-N1: succeeded"), at("job 2-N2 started"));
  EXPECT_LT(at("job 3-N3 started"), at("job 2-N2 started"));
  EXPECT_EQ(Tree(C("LINE/N1/INIT")), Tree(C("LINE/N2/INIT")));
}

// Every job opens the key list PROGRESS.UPG without sharing, as the target
// system does, so two jobs trying it at one moment would fail: each waits
// for its turn (the lock of JOBS.log.turns) before it opens it. Held here
// by another, the jobs wait until their time limit ends them, INIT as it
// was; let go, they run.
TEST_F(Batch, JobsTakeTurnsAtTheKeyList) {
  Install({"R1", "R2"}, {"R1", "R2"});
  const auto before = Tree(C("LINE/R1/INIT"));
  const std::string jobs = "C:\\BK\\R1 | C:\\LINE\\R1\nC:\\BK\\R2 | C:\\LINE\\R2\n";
  {
    std::unique_ptr<platform::LockFile> held;
    std::string text;
    ASSERT_TRUE(platform::TakeLockFile(dir_.path() + "/jobs.txt.log.turns", &held, &text).ok());
    Result waiting = RunBatch(jobs, {"--time-limit", "1"});
    EXPECT_EQ(waiting.status, 255);
    EXPECT_NE(waiting.out.find("1-R1  failed (killed after the time limit of 1 s)"),
              std::string::npos)
        << waiting.out;
    EXPECT_NE(waiting.out.find("2-R2  failed (killed after the time limit of 1 s)"),
              std::string::npos)
        << waiting.out;
    // Killed, each left its installation's lock file; INIT is as it was.
    EXPECT_EQ(Tree(C("LINE/R1/INIT")), before);
    EXPECT_EQ(Tree(C("LINE/R2/INIT")), before);
  }
  Result batch = RunBatch(jobs, {"--jobs", "2"});
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(Tree(C("LINE/R1/INIT")), Tree(C("LINE/R2/INIT")));
  EXPECT_FALSE(fs::exists(dir_.path() + "/jobs.txt.log.turns"));
}

// Two lines that name one new installation through a link would write one
// folder at once: nothing runs.
TEST_F(Batch, OneNewInstallationUnderTwoNamesRunsNoJob) {
  Install({"R1"}, {"N1"});
  fs::create_directory_symlink(C("LINE"), C("ALIAS"));
  const auto before = Tree(C("LINE"));
  Result batch = RunBatch("C:\\BK\\R1 | C:\\LINE\\N1\nC:\\BK\\R1 | C:\\ALIAS\\n1\n");
  EXPECT_EQ(batch.status, 255);
  EXPECT_EQ(batch.err, "inilifter: job list " + dir_.path() +
                           "/jobs.txt, line 2: the new installation "
                           "C:\\ALIAS\\n1 is the one of line 1 "
                           "(C:\\LINE\\N1), where it really lies: nothing "
                           "was run\n");
  EXPECT_EQ(Tree(C("LINE")), before);
  EXPECT_FALSE(fs::exists(dir_.path() + "/jobs.txt.log"));
}

TEST_F(Batch, AReportPerJobAndThePreviewsRunLogsBesideThem) {
  Install({"R1"}, {"R1"});
  fs::create_directories(dir_.path() + "/reports");
  const auto before = Tree(C("LINE"));
  Result batch = RunBatch("C:\\BK\\R1 | C:\\LINE\\R1\n",
                          {"--preview", "--report", dir_.path() + "/reports"});
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(Tree(C("LINE")), before);  // a preview changes nothing
  std::string log = HostFileContents(dir_.path() + "/reports/1-R1.log");
  EXPECT_TRUE(log.ends_with("CONVERT: finished successfully\n")) << log;
  EXPECT_TRUE(fs::exists(dir_.path() + "/reports/1-R1.json"));
  // The summary page links the report beside it and the preview's run log.
  std::string index = HostFileContents(dir_.path() + "/reports/index.html");
  EXPECT_NE(index.find("<a href=\"1-R1.json\">"), std::string::npos) << index;
  EXPECT_NE(index.find("<a href=\"file://" + dir_.path() + "/reports/1-R1.log\">"),
            std::string::npos)
      << index;
  EXPECT_NE(batch.out.find("1-R1  succeeded                32              0         0       0"),
            std::string::npos)
      << batch.out;
}

}  // namespace

namespace {

using namespace program_test;

// --prepare: each backup converted into a copy of the fresh installation
// named like it, each exactly as the single run into such a copy.
TEST_F(Batch, PrepareCopiesTheFreshInstallationForEachBackup) {
  Install({"R1", "R2"}, {"FRESH"});
  dir_.Write("c/BK/R2/INIT/robcor.ini", "[CORRECTION]\r\nTOOL_X=99\r\n");
  const auto fresh = Tree(C("LINE/FRESH"));
  Result prepare = Run({"--prepare", "C:\\LINE\\FRESH", "--out", "C:\\OUT",
                        "C:\\BK\\R1", "C:\\BK\\R2"});
  EXPECT_EQ(prepare.status, 0) << prepare.err;
  EXPECT_EQ(Tree(C("LINE/FRESH")), fresh);  // the template stays as it was
  EXPECT_EQ(HostFileContents(C("OUT/R2/INIT/robcor.ini")),
            "[CORRECTION]\r\nTOOL_X=99\r\n");

  // The single run on a copy made by hand gives the same files and log.
  fs::rename(C("OUT/R1"), C("OUT/R1.batch"));
  fs::copy(C("LINE/FRESH"), C("OUT/R1"), fs::copy_options::recursive);
  fs::create_directories(C("OUT/R1/Log"));
  SetInstallationDir("C:\\OUT\\R1");
  ASSERT_EQ(Run({"C:\\BK\\R1 | C:\\OUT\\R1"}).status, 0);
  EXPECT_EQ(Tree(C("OUT/R1/INIT")), Tree(C("OUT/R1.batch/INIT")));
  EXPECT_EQ(Tree(C("OUT/R1/Log")), Tree(C("OUT/R1.batch/Log")));
  EXPECT_NE(HostFileContents(C("OUT/inilifter-batch.log")).find(
                "job R2: C:\\BK\\R2 | C:\\OUT\\R2\n"),
            std::string::npos);
}

TEST_F(Batch, PrepareRefusesANameUsedTwiceBeforeAnythingIsMade) {
  Install({"R1"}, {"FRESH"});
  fs::create_directories(C("OTHER/r1/INIT"));
  Result prepare = Run({"--prepare", "C:\\LINE\\FRESH", "--out", "C:\\OUT",
                        "C:\\BK\\R1", "C:\\OTHER\\r1"});
  EXPECT_EQ(prepare.status, 255);
  EXPECT_NE(prepare.err.find("two backups are named r1"), std::string::npos)
      << prepare.err;
  EXPECT_FALSE(fs::exists(C("OUT")));
}

// A preview makes no copy: each backup is previewed into the fresh
// installation itself, which stays as it is.
TEST_F(Batch, PreparePreviewChangesNothing) {
  Install({"R1"}, {"FRESH"});
  const auto fresh = Tree(C("LINE/FRESH"));
  Result prepare = Run({"--preview", "--prepare", "C:\\LINE\\FRESH", "--out",
                        "C:\\OUT", "C:\\BK\\R1"});
  EXPECT_EQ(prepare.status, 0) << prepare.err;
  EXPECT_EQ(Tree(C("LINE/FRESH")), fresh);
  EXPECT_FALSE(fs::exists(C("OUT/R1")));
}

}  // namespace
