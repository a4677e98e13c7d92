// The profile calls on the in-memory file system: they name files only
// through it, so a run on it never looks at the host's disk, and its own
// name look-up decides which texts share a cached document.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/path_map.h"
#include "platform/testing/env.h"
#include "platform/testing/memory_file_system.h"
#include "platform/testing/temp_dir.h"
#include "profile/private_profile.h"
#include "profile/profile_cache.h"

namespace {

using platform::testing::MemoryFileSystem;

class ProfileOnMemory : public ::testing::Test {
 protected:
  ProfileOnMemory() : scope_(memory_) {
    // Drive Q: would map to a folder under XDG_DATA_HOME, made on first use.
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) old_xdg_ = xdg;
    platform::testing::SetEnv("XDG_DATA_HOME", tmp_ / "xdg");
    platform::testing::UnsetEnv("INILIFTER_DRIVE_Q");
    platform::ForgetPathCache();
    profile::DropCacheForTesting();
  }
  ~ProfileOnMemory() override {
    profile::DropCacheForTesting();
    if (old_xdg_) {
      platform::testing::SetEnv("XDG_DATA_HOME", *old_xdg_);
    } else {
      platform::testing::UnsetEnv("XDG_DATA_HOME");
    }
  }

  std::string Value(const char* section, const char* key, const char* file) {
    char buffer[64];
    std::uint32_t n = profile::GetPrivateProfileStringA(
        section, key, "none", buffer, sizeof buffer, file);
    return std::string(buffer, n);
  }

  platform::testing::TempDir tmp_;
  std::optional<std::string> old_xdg_;
  MemoryFileSystem memory_;
  platform::ScopedFileSystem scope_;
};

TEST_F(ProfileOnMemory, CallsNeverLookAtTheHost) {
  ASSERT_TRUE(memory_.AddFile("q:\\Init\\hw_inf.ini", "[S]\r\nk=1\r\n"));
  const std::uint64_t scans = platform::PathCacheScans();
  const char* file = "q:\\INIT\\HW_INF.INI";
  EXPECT_EQ(Value("S", "k", file), "1");
  EXPECT_EQ(profile::WritePrivateProfileStringA("S", "k", "2", file), 1);
  char names[16];
  EXPECT_EQ(profile::GetPrivateProfileSectionNamesA(names, sizeof names, file),
            2u);
  EXPECT_EQ(
      profile::WritePrivateProfileStringA(nullptr, nullptr, nullptr, file), 0);
  EXPECT_EQ(memory_.Contents("q:\\init\\hw_inf.ini"), "[S]\r\nk=2\r\n");
  EXPECT_EQ(platform::PathCacheScans(), scans);
  EXPECT_FALSE(std::filesystem::exists(tmp_ / "xdg"));
}

// An edit made under one spelling is pending under every other spelling of
// the same file, and one flush writes it once.
TEST_F(ProfileOnMemory, SpellingsOfOneFileShareItsDocument) {
  ASSERT_TRUE(memory_.AddFile("q:\\Init\\a.ini", "[S]\r\nk=1\r\n"));
  EXPECT_EQ(
      profile::WritePrivateProfileStringA("S", "k", "2", "q:\\Init\\a.ini"), 1);
  for (const char* other : {"Q:/INIT/A.INI", "q:\\init\\.\\x\\..\\a.ini"}) {
    EXPECT_EQ(Value("S", "k", other), "2") << other;
  }
  EXPECT_EQ(memory_.Contents("q:\\init\\a.ini"), "[S]\r\nk=1\r\n");
  EXPECT_EQ(profile::WritePrivateProfileStringA(nullptr, nullptr, nullptr,
                                                "Q:/init/A.ini"),
            0);
  EXPECT_EQ(memory_.Contents("q:\\init\\a.ini"), "[S]\r\nk=2\r\n");
}

// After a flush, the next write goes on from the cached document: it must
// write what it would have written on the flushed file read afresh. The
// first write deletes (a key, or with no key a section), the second sets.
TEST_F(ProfileOnMemory, AWriteAfterAFlushWritesAsOnTheFileReadAgain) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* section;
    const char* key;
    const char* then_section;
    const char* then_key;
    std::string after;
  };
  const Case cases[] = {
      {"a delete left a lone-CR line before an empty LF line",
       "[A]\rk=1\rj=2\n\n[B]\r", "A", "j", "A", "m",
       "[A]\rk=1\r\nm=3\r\n\n[B]\r"},
      {"that line was the file's first", "[S]\rk=1\n\n", "S", "k", "T", "x",
       "[S]\r\n\n[T]\r\nx=3\r\n"},
      {"the first section deleted", "[A]\r\n[B]\rb=1\r", "A", nullptr, "B",
       "c", "[B]\rb=1\rc=3\r"},
  };
  const char* file = "q:\\init\\a.ini";
  for (const Case& c : cases) {
    std::string written[2];
    for (bool read_again : {false, true}) {
      ASSERT_TRUE(memory_.AddFile(file, c.bytes));
      profile::DropCacheForTesting();
      ASSERT_EQ(profile::WritePrivateProfileStringA(c.section, c.key, nullptr,
                                                    file),
                1);
      ASSERT_EQ(
          profile::WritePrivateProfileStringA(nullptr, nullptr, nullptr, file),
          0);
      if (read_again) profile::DropCacheForTesting();
      ASSERT_EQ(profile::WritePrivateProfileStringA(c.then_section, c.then_key,
                                                    "3", file),
                1);
      ASSERT_EQ(
          profile::WritePrivateProfileStringA(nullptr, nullptr, nullptr, file),
          0);
      written[read_again] = memory_.Contents(file).value_or("");
    }
    EXPECT_EQ(written[0], written[1]) << c.what;
    EXPECT_EQ(written[0], c.after) << c.what;
  }
}

}  // namespace
