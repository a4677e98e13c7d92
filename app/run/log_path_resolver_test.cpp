// The log folder from the registry stand-in file and the drive folder.
#include "app/run/log_path_resolver.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/registry.h"
#include "platform/testing/temp_dir.h"
#include "profile/profile_cache.h"

namespace {

using platform::testing::TempDir;

// The key section every registry file written by these tests opens with; each InstallationDir line
// goes beneath it.
const char kKeyHeader[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarkwerk\\Version]\n";

class LogFolder : public ::testing::Test {
 protected:
  // The cache is dropped before the variables point drive C: and the registry file into this
  // test's own folder, so that no value read by an earlier test is seen.
  LogFolder() {
    profile::DropCacheForTesting();
    std::filesystem::create_directories(dir_ / "c");
    setenv("INILIFTER_DRIVE_C", (dir_ / "c").c_str(), 1);
    setenv("INILIFTER_REGISTRY", (dir_ / "registry.ini").c_str(), 1);
  }
  // Unsets both variables and drops the cache again, so that nothing from this test's folder
  // carries over into the next test.
  ~LogFolder() override {
    unsetenv("INILIFTER_DRIVE_C");
    unsetenv("INILIFTER_REGISTRY");
    profile::DropCacheForTesting();
  }

  // Rewrites the whole registry file, so each call replaces the value an earlier call wrote.
  void SetInstallationDir(const std::string& value) {
    dir_.Write("registry.ini",
               kKeyHeader + ("InstallationDir=" + value + "\n"));
  }
  // `host_relative` uses "/" and is taken below the host folder that INILIFTER_DRIVE_C names.
  void MakeFolder(const std::string& host_relative) {
    std::filesystem::create_directories(dir_ / ("c/" + host_relative));
  }
  // A fresh resolver on each call, so every result comes from a new lookup.
  std::string LogFolderText() {
    std::string folder;
    CLogPathResolver().GetLogFolder(folder);
    return folder;
  }

  TempDir dir_;
};

// The first check runs before any registry file exists; the second uses a file whose key holds no
// InstallationDir.
TEST_F(LogFolder, NoRegistryFileMeansTheDriveRoot) {
  EXPECT_EQ(LogFolderText(), "c:\\");
  dir_.Write("registry.ini", kKeyHeader + std::string("Other=C:\\ZTC\n"));
  EXPECT_EQ(LogFolderText(), "c:\\");
}

// The order of preference, traced: with only ROBOTER/LOG on disk the second choice wins; once a
// "log" folder also exists, the first choice takes over.
TEST_F(LogFolder, LogThenRoboterLogThenTheDriveRoot) {
  SetInstallationDir("C:\\ZTC");
  EXPECT_EQ(LogFolderText(), "c:\\");  // neither subfolder exists
  MakeFolder("ZTC/ROBOTER/LOG");       // found whatever its case on disk
  EXPECT_EQ(LogFolderText(), "C:\\ZTC\\Roboter\\Log\\");
  MakeFolder("ZTC/log");
  EXPECT_EQ(LogFolderText(), "C:\\ZTC\\Log\\");
}

TEST_F(LogFolder, ValueTrimmedAndEndedWithOneBackslash) {
  MakeFolder("ZTC/Roboter/Log");
  for (const char* value : {"C:\\ZTC\\", "\"C:\\ZTC\"", "  C:\\ZTC  "}) {
    SetInstallationDir(value);
    // A quoted value names no folder: quotes are part of the value.
    EXPECT_EQ(LogFolderText(),
              value[0] == '"' ? "c:\\" : "C:\\ZTC\\Roboter\\Log\\")
        << value;
  }
}

// "Log" exists only as a regular file and there is no Roboter\Log, so the drive root is left.
TEST_F(LogFolder, AFileNamedLogIsNoLogFolder) {
  SetInstallationDir("C:\\ZTC");
  dir_.Write("c/ZTC/Log", "not a folder");
  EXPECT_EQ(LogFolderText(), "c:\\");
}

TEST(InstallationDirFromValue, TrimmedWithOneTrailingBackslash) {
  EXPECT_EQ(InstallationDirFromValue(" \tD:\\Robot \r\n"), "D:\\Robot\\");
  EXPECT_EQ(InstallationDirFromValue("D:\\Robot\\"), "D:\\Robot\\");
  EXPECT_EQ(InstallationDirFromValue(" \t "), std::nullopt);
  EXPECT_EQ(InstallationDirFromValue(std::nullopt), std::nullopt);
}

TEST_F(LogFolder, ValueFoundOnlyWhenItFitsTheRegistryBuffer) {
  // 259 characters and the terminator fill the 260 bytes exactly.
  std::string fits = "C:\\" + std::string(kInstallationDirValueSize - 4, 'x');
  // "C:\" (3 characters) plus 256 'x' gives 259; with "y" added it is 260, which needs 261 bytes
  // with the terminator and so is not found.
  for (const std::string& value : {fits, fits + "y"}) {
    SetInstallationDir(value);
    std::string dir;
    bool found = CLogPathResolver().ReadInstallationDir(dir);
    EXPECT_EQ(found, value.size() < kInstallationDirValueSize) << value.size();
    if (found) {
      EXPECT_EQ(dir, value + "\\");
    }
  }
}

TEST_F(LogFolder, FolderTestStopsAt260Characters) {
  // "C:\" and components of 9 characters each with their separator, padded
  // to exactly the limit.
  std::string text = "C:";
  std::string host;
  // Each step adds 10 characters while the text stays within the limit: from 2 characters, 25
  // steps give 252. `last` then holds 260 - 252 - 1 = 7 'z', so the final text is 252 + 1 + 7 =
  // 260.
  while (text.size() + 10 <= kMaxFolderPathLength) {
    text += "\\abcdefghi";
    host += "/abcdefghi";
  }
  std::string last(kMaxFolderPathLength - text.size() - 1, 'z');
  text += "\\" + last;
  host += "/" + last;
  ASSERT_EQ(text.size(), kMaxFolderPathLength);
  // `host` begins with "/", which substr(1) drops; the extra "q" makes both the 260-character
  // folder and a 262-character child exist.
  MakeFolder(host.substr(1) + "/q");
  CLogPathResolver resolver;
  EXPECT_TRUE(resolver.IsExistingFolder(text));
  EXPECT_FALSE(resolver.IsExistingFolder(text + "\\q"));  // exists, too long
  EXPECT_FALSE(resolver.IsExistingFolder("C:\\missing"));
}

TEST_F(LogFolder, ResolverLooksTheFolderUpOnEveryCall) {
  // One resolver is reused throughout, so a changed result can only come from a new lookup.
  CLogPathResolver resolver;
  std::string name = "inilifter.log";
  EXPECT_EQ(resolver.Resolve(name), "c:\\inilifter.log");
  EXPECT_EQ(name, "c:\\inilifter.log");
  // A log folder made between two calls is found by the second.
  SetInstallationDir("C:\\ZTC");
  MakeFolder("ZTC/Log");
  name = "inilifter.log";
  EXPECT_EQ(resolver.Resolve(name), "C:\\ZTC\\Log\\inilifter.log");
  std::string other = "INILIFTER.LOG";  // the name is kept as it was given
  EXPECT_EQ(resolver.Resolve(other), "C:\\ZTC\\Log\\INILIFTER.LOG");
}

TEST(RegistryFile, NamedByTheVariableElseUnderTheConfigFolder) {
  const char* home = std::getenv("HOME");
  // The text is copied because setenv on HOME may invalidate the pointer getenv returned.
  const std::string saved_home = home != nullptr ? home : "";
  // Precedence, traced: the variable wins outright; without it, an absolute XDG_CONFIG_HOME is
  // used; a relative one falls back to HOME/.config.
  setenv("INILIFTER_REGISTRY", "/x/reg.ini", 1);
  EXPECT_EQ(platform::RegistryFilePath(), "/x/reg.ini");
  unsetenv("INILIFTER_REGISTRY");
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(platform::RegistryFilePath(), "/cfg/inilifter/registry.ini");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // invalid by the XDG rules
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(platform::RegistryFilePath(),
            "/home/u/.config/inilifter/registry.ini");
  unsetenv("XDG_CONFIG_HOME");
  if (home != nullptr) {
    setenv("HOME", saved_home.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

}  // namespace
