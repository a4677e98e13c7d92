// Old and new init folders that overlap are told apart from ones that only
// look alike, where the folders really lie.
#include "convert/init_overlap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/testing/temp_dir.h"

namespace {

using platform::testing::TempDir;

TEST(InitOverlap, SameOrNestedFoldersOverlapLookAlikesDoNot) {
  TempDir dir;
  dir.Write("c/ZTC_OLDINST/INIT/serial.ini", "");
  dir.Write("c/ZTC_OLDINST/INIT/NEWINST/INIT/serial.ini", "");
  dir.Write("c/OLD_NEW/INIT/serial.ini", "");
  dir.Write("c/NEW/INIT/serial.ini", "");
  ASSERT_EQ(0, symlink("ZTC_OLDINST", (dir / "c/LINKED").c_str()));
  setenv("INILIFTER_DRIVE_C", (dir / "c").c_str(), 1);
  struct Case {
    const char* source;
    const char* dest;
    bool overlap;
  } cases[] = {
      {"C:\\ZTC_OLDINST\\INIT", "C:\\ZTC_OLDINST", true},
      {"C:\\ZTC_OLDINST", "C:\\ZTC_OLDINST\\INIT\\NEWINST", true},
      {"C:\\ZTC_OLDINST\\INIT\\NEWINST", "c:\\ztc_oldinst\\", true},
      {"C:\\ZTC_OLDINST", "C:\\LINKED", true},
      {"C:\\ZTC_OLDINST", "C:\\NEW\\..\\ZTC_OLDINST\\.\\INIT\\", true},
      {"C:\\ZTC_OLDINST", "C:\\ZTC_OLDINST\\INIT\\NOT_YET", true},
      {"C:\\ZTC_OLDINST", "C:\\NEW", false},
      {"C:\\OLD", "C:\\OLD_NEW", false},
      {"C:\\ZTC_OLDINST\\INIT", "C:\\ZTC_OLDINST\\INITIAL", false},
      {"C:\\NEW", "C:\\MISSING", false},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(c.overlap, init_folders_overlap(c.source, c.dest, &message))
        << c.source << " | " << c.dest;
    EXPECT_EQ(c.overlap, !message.empty()) << message;
  }
  std::string message;
  ASSERT_TRUE(init_folders_overlap("C:\\ZTC_OLDINST\\INIT", "C:\\ZTC_OLDINST",
                                   &message));
  EXPECT_EQ(0u, message.find("the old init folder 'c:\\ztc_oldinst\\init\\' "
                             "and the new init folder "
                             "'c:\\ztc_oldinst\\init\\' are the same folder"))
      << message;
  unsetenv("INILIFTER_DRIVE_C");
}

// A path holding "init" inside a longer name is the init folder by the
// driver's rule; it is refused only where that rule has plainly misread an
// installation: an INIT folder of its own and no INI file at its top.
TEST(InitOverlap, AnInstallationTakenForAnInitFolderIsNamed) {
  TempDir dir;
  dir.Write("c/Backup_Initial/ZTC_OLDINST/INIT/serial.ini", "");
  dir.Write("c/Backup_Initial/ZTC_OLDINST/readme.txt", "");
  dir.Write("c/Backup_Initial/WITH_INI/INIT/serial.ini", "");
  dir.Write("c/Backup_Initial/WITH_INI/hw_inf.INI", "");
  dir.Write("c/Backup_Initial/FLAT/serial.ini", "");
  dir.Write("c/ZTC/INIT/INIT/serial.ini", "");
  dir.Write("c/ZTC/INIT/iosys.ini", "");
  dir.Write("c/PLAIN/INIT/serial.ini", "");
  setenv("INILIFTER_DRIVE_C", (dir / "c").c_str(), 1);
  const struct {
    const char* field;
    bool refused;
  } cases[] = {
      {"C:\\Backup_Initial\\ZTC_OLDINST", true},
      {"c:\\backup_initial\\ztc_oldinst\\", true},
      {"C:\\Backup_Initial\\WITH_INI", false},
      {"C:\\Backup_Initial\\FLAT", false},
      {"C:\\Backup_Initial\\MISSING", false},
      {"C:\\ZTC\\INIT", false},
      {"C:\\PLAIN", false},  // no "init": its INIT is taken
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    std::string message;
    EXPECT_EQ(init_folder_looks_like_installation(c.field, &message),
              c.refused);
    if (c.refused) {
      EXPECT_NE(message.find(std::string("'") + c.field + "'"),
                std::string::npos) << message;
      EXPECT_NE(message.find("give the path of the INIT folder itself"),
                std::string::npos) << message;
    }
  }
}

}  // namespace
