// The registry stand-in file, read as the INI engine reads it.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/path_map.h"
#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

class RegistryFile : public ::testing::Test {
 protected:
  // Points the registry variable at a file in this test's temporary folder, with ForgetPathCache
  // called before and after each test, so every test reads only its own file.
  void SetUp() override {
    ForgetPathCache();
    setenv("INILIFTER_REGISTRY", (tmp_ / "registry.ini").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("INILIFTER_REGISTRY");
    ForgetPathCache();
  }
  // Writes the given text as the registry file and asks for the one value every case uses, with a
  // 260-byte buffer by default.
  std::optional<std::string> Read(const std::string& file,
                                  std::size_t buffer_size = 260) {
    tmp_.Write("registry.ini", file);
    return ReadLocalMachineString("SOFTWARE\\Tarkwerk\\Version",
                                  "InstallationDir", buffer_size);
  }

  testing::TempDir tmp_;
};

TEST_F(RegistryFile, ReadsTheValueAsTheIniEngineWould) {
  const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarkwerk\\Version]";
  // The rows cover blanks trimmed around names and values, a leading mark that is skipped,
  // sections and names matched without regard to case, comments, quotes kept as written, the first
  // match winning, and values that are missing, empty or misnamed.
  struct Case {
    std::string file;
    std::optional<std::string> value;
  } cases[] = {
      {key + "\nInstallationDir=C:\\ZTC\n", "C:\\ZTC"},
      {"\xEF\xBB\xBF" + key + "\r\n InstallationDir \t= \tC:\\Z T C \r\n",
       "C:\\Z T C"},
      {"[hkey_local_machine\\software\\TARKWERK\\version] ; note\n"
       "; InstallationDir=C:\\COMMENT\nINSTALLATIONDIR=\"C:\\ZTC\"\n",
       "\"C:\\ZTC\""},
      {"[Other]\nInstallationDir=C:\\OTHER\n" + key + "\nx=1\n"
       "InstallationDir=C:\\ZTC\nInstallationDir=C:\\SECOND\n", "C:\\ZTC"},
      // The first of two same-named sections is the one read.
      {key + "\nx=1\n" + key + "\nInstallationDir=C:\\ZTC\n", std::nullopt},
      {key + "\nInstallationDir=\n", std::nullopt},
      {key + "\nInstallationDirectory=C:\\ZTC\n", std::nullopt},
      {"InstallationDir=C:\\ZTC\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.file), c.value) << c.file;
}

TEST_F(RegistryFile, AValueThatDoesNotFitTheBufferIsMissing) {
  const std::string key =
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarkwerk\\Version]\nInstallationDir=";
  // 259 characters plus the terminator fill the 260-byte buffer exactly; one more character needs
  // 261 bytes, and the value is refused.
  const std::string fits(259, 'x');
  EXPECT_EQ(Read(key + fits + "\n"), fits);
  EXPECT_EQ(Read(key + fits + "y\n"), std::nullopt);
  // "abc" needs 4 bytes with its terminator, so a buffer of 4 fits it and a buffer of 3 does not.
  EXPECT_EQ(Read(key + "abc\n", 4), "abc");
  EXPECT_EQ(Read(key + "abc\n", 3), std::nullopt);
}

TEST_F(RegistryFile, AMissingFileHasNoValues) {
  // SetUp names a file that nothing writes here, so the read fails and no value comes back.
  EXPECT_EQ(ReadLocalMachineString("SOFTWARE\\Tarkwerk\\Version",
                                   "InstallationDir", 260),
            std::nullopt);
}

}  // namespace
}  // namespace platform
