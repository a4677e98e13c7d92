// Old installations that a careless copy or a hostile hand has left strange,
// run as a user runs them on the example installations: each run fails,
// says why, and writes nothing outside the new installation.
#include <algorithm>
#include <map>

#include "app/run/program_fixture.h"

namespace {

using namespace program_test;

const char kTail[] = "C:\\ZTC_OLDINST | C:\\ZTC\\ROBOTER";

// Relative path -> bytes of every file below `root`.
std::map<std::string, std::string> Files(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) {
      files[fs::relative(entry.path(), root).generic_string()] =
          HostFileContents(entry.path());
    }
  }
  return files;
}

class ProgramHostile : public Program {
 protected:
  ProgramHostile() {
    InstallExamples();
    dir_.Write("registry.ini", HostFileContents(fs::path(INILIFTER_SOURCE_DIR) /
                                                "examples/registry.ini"));
    fs::create_directories(C("ZTC/ROBOTER/Log"));
  }
  std::string RunLog() const {
    return HostFileContents(C("ZTC/ROBOTER/Log/inilifter.log"));
  }
};

// Every file below `root` outside the new installation.
std::map<std::string, std::string> FilesBesideNew(const fs::path& root) {
  auto files = Files(root);
  std::erase_if(files, [](const auto& file) {
    return file.first.starts_with("ZTC/ROBOTER/");
  });
  return files;
}

// A name holding "\" (an ordinary character on POSIX) would climb out of
// the new INIT when joined to it, and read from outside the old one:
// C:\ZTC\CONVERT\PROGRESS.UPG and C:\victim.txt here.
TEST_F(ProgramHostile, NamesThatLeaveTheirFolderAreNotCopied) {
  dir_.Write("c/ZTC_OLDINST/INIT/..\\..\\CONVERT\\PROGRESS.UPG", "x");
  dir_.Write("c/CONVERT/PROGRESS.UPG", "[HOSTILE]\r\n");
  dir_.Write("c/ZTC_OLDINST/INIT/..\\..\\..\\victim.txt", "x");
  dir_.Write("victim.txt", "hostile");
  dir_.Write("c/victim.txt", "victim");
  dir_.Write("c/ZTC_OLDINST/INIT/a\\b.ini", "hostile");
  const auto before = FilesBesideNew(C(""));
  Result run = Run({kTail});
  EXPECT_EQ(run.status, 255);
  EXPECT_TRUE(FilesBesideNew(C("")) == before);
  EXPECT_EQ(HostFileContents(dir_ / "victim.txt"), "hostile");
  EXPECT_FALSE(fs::exists(C("ZTC/ROBOTER/INIT/a")));
  const std::string log = RunLog();
  for (const char* name : {"..\\..\\..\\victim.txt", "a\\b.ini",
                           "..\\..\\CONVERT\\PROGRESS.UPG"}) {
    const std::string line = std::string("COPY_OLD_FILES: Error: '") +
                             "c:\\ztc_oldinst\\init\\" + name +
                             "' not copied: its name holds a path separator "
                             "(\\ or /)\n";
    EXPECT_NE(log.find(line), std::string::npos) << name << "\n" << log;
    EXPECT_NE(run.err.find(line), std::string::npos) << name << "\n" << run.err;
  }
  EXPECT_NE(log.find("CONVERT: ERROR: copyoldfiles failed"), std::string::npos);
}

// "init" inside a longer name makes the driver take the installation for
// its init folder: stopped before anything is written, the folder named.
TEST_F(ProgramHostile, AnInstallationTakenForAnInitFolderStopsTheRun) {
  fs::create_directories(C("Backup_Initial"));
  fs::rename(C("ZTC_OLDINST"), C("Backup_Initial/ZTC_OLDINST"));
  const auto before = Files(C(""));
  Result run = Run({"C:\\Backup_Initial\\ZTC_OLDINST | C:\\ZTC\\ROBOTER"});
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.err.find("'C:\\Backup_Initial\\ZTC_OLDINST' is taken as an "
                         "init folder"),
            std::string::npos) << run.err;
  EXPECT_NE(run.err.find("give the path of the INIT folder itself, or one "
                         "without \"init\" in its name"),
            std::string::npos) << run.err;
  auto after = Files(C(""));
  // The run log says why; nothing else is written.
  EXPECT_EQ(1u, std::erase_if(after, [](const auto& file) {
              return platform::SameNameIgnoringCase(
                  file.first, "ZTC/ROBOTER/Log/inilifter.log");
            }));
  EXPECT_TRUE(after == before);
  EXPECT_FALSE(fs::exists(C("ZTC/ROBOTER/INIT/INIT")));
}

}  // namespace
