// The progress-settings transfer over real files, and the order of its
// profile calls through a recording double.
#include "app/progress/ini_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/progress/profile_access.h"
#include "platform/testing/fault_file_system.h"
#include "platform/testing/temp_dir.h"
#include "profile/profile_cache.h"

namespace {

using platform::testing::TempDir;

// Drops the profile cache on set-up and tear-down, so each test reads the files it writes and
// leaves nothing cached for the next.
class IniTransferFiles : public ::testing::Test {
 protected:
  IniTransferFiles() { profile::DropCacheForTesting(); }
  ~IniTransferFiles() override { profile::DropCacheForTesting(); }

  std::string Read(const std::string& name) const {
    return platform::testing::HostFileContents(dir_ / name);
  }
  // The constructor does the whole transfer; the object is discarded at once.
  void Transfer(const char* source = "old.ini",
                const char* target = "new.ini") {
    CIniTransfer transfer(dir_ / "list.upg", dir_ / source, dir_ / target);
  }

  TempDir dir_;
};

// The target's "STEP=0 ; reset" line is rewritten whole, TOOL_NO is appended after the keys
// already in [TOOL], and CRLF line ends are kept.
TEST_F(IniTransferFiles, CarriesOnlyListedBareKeysWithValues) {
  dir_.Write(
      "list.upg",
      "[PROGRESS]\r\nSTEP\r\nCYCLE=1\r\n; a comment line names no key\r\n"
      "[TOOL]\r\nTOOL_NO\r\nMISSING\r\nEMPTY\r\n");
  dir_.Write("old.ini",
             "[PROGRESS]\r\nSTEP=7\r\nCYCLE=12\r\nOTHER=5\r\n"
             "[TOOL]\r\nTOOL_NO=3\r\nEMPTY=\r\n");
  dir_.Write("new.ini",
             "[PROGRESS]\r\nSTEP=0 ; reset\r\nCYCLE=1\r\n"
             "[TOOL]\r\nEMPTY=keep\r\n");
  Transfer();
  // STEP carried, TOOL_NO added; CYCLE (listed as name=value), OTHER (not
  // listed), EMPTY (empty in the source) and MISSING keep the target's state.
  EXPECT_EQ(Read("new.ini"),
            "[PROGRESS]\r\nSTEP=7\r\nCYCLE=1\r\n"
            "[TOOL]\r\nEMPTY=keep\r\nTOOL_NO=3\r\n");
}

// With writes to new.ini set to fail, the message names section, key, file and the access-denied
// reason, and the target stays as it was.
TEST_F(IniTransferFiles, ASettingThatCannotBeWrittenIsSaidWithItsCause) {
  dir_.Write("list.upg", "[PROGRESS]\r\nSTEP\r\n");
  dir_.Write("old.ini", "[PROGRESS]\r\nSTEP=7\r\n");
  dir_.Write("new.ini", "[PROGRESS]\r\nSTEP=0\r\n");
  platform::testing::FaultFileSystem faults;
  faults.FailWrite("new.ini");
  ::testing::internal::CaptureStderr();
  {
    platform::ScopedFileSystem scope(faults);
    Transfer();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "inilifter: the progress setting [PROGRESS] STEP could not be "
            "written to " + (dir_ / "new.ini") + ": " +
                platform::Error(platform::Error::kAccessDenied, "").Reason() +
                "\n");
  EXPECT_EQ(Read("new.ini"), "[PROGRESS]\r\nSTEP=0\r\n");
}

// No new.ini exists at first. The transfer creates it, writes the sections in key-list order
// although the source has B first, and uses CRLF although the inputs use LF.
TEST_F(IniTransferFiles, CreatesMissingSectionsAndTargetFile) {
  dir_.Write("list.upg", "[A]\nX\n[B]\nY\n");
  dir_.Write("old.ini", "[B]\nY=2\n[A]\nX=1\n");
  Transfer();
  // Written in key-list order: section A first.
  EXPECT_EQ(Read("new.ini"), "[A]\r\nX=1\r\n[B]\r\nY=2\r\n");
}

// A 9998-byte value is carried; 9999 and 10000 bytes are cut, so LONG keeps "old" while SHORT in
// the same section is still carried. The existing file keeps its LF line ends.
TEST_F(IniTransferFiles, ValueCarriedWholeUpToTheCutMark) {
  struct Case {
    std::size_t length;
    bool carried;
  };
  for (Case c : {Case{kIniValueCut - 1, true}, Case{kIniValueCut, false},
                 Case{kIniBufferSize, false}}) {
    SCOPED_TRACE(c.length);
    // Each round rewrites the files, so the cache is dropped for the profile to read them afresh.
    profile::DropCacheForTesting();
    std::string value(c.length, 'v');
    dir_.Write("list.upg", "[S]\nLONG\nSHORT\n");
    dir_.Write("old.ini", "[S]\nLONG=" + value + "\nSHORT=1\n");
    dir_.Write("new.ini", "[S]\nLONG=old\n");
    Transfer();
    EXPECT_EQ(Read("new.ini"),
              "[S]\nLONG=" + (c.carried ? value : "old") + "\nSHORT=1\n");
  }
}

// 10400 bytes exceed the buffer, so even SECTION_0000, present in the source, is not carried.
TEST_F(IniTransferFiles, SectionNamesThatDoNotFitCarryNothing) {
  // 800 names of 12 bytes and a NUL: more than the buffer holds.
  std::string list;
  for (int i = 0; i < 800; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "SECTION_%04d", i);
    list.append("[").append(name).append("]\nKEY\n");
  }
  dir_.Write("list.upg", list);
  dir_.Write("old.ini", "[SECTION_0000]\nKEY=1\n");
  dir_.Write("new.ini", "[SECTION_0000]\nKEY=0\n");
  Transfer();
  EXPECT_EQ(Read("new.ini"), "[SECTION_0000]\nKEY=0\n");
}

// BIG lists "KEY" and 1000 fillers of 12 bytes each with their NUL, over 12000 bytes, so BIG is
// dropped while SMALL fits and is carried. Numbering from 1000 keeps every filler four digits
// wide.
TEST_F(IniTransferFiles, SectionThatDoesNotFitCarriesNothingOthersDo) {
  std::string big = "[BIG]\nKEY\n";
  for (int i = 0; i < 1000; ++i)
    big += "FILLER_" + std::to_string(1000 + i) + "\n";
  dir_.Write("list.upg", big + "[SMALL]\nKEY\n");
  dir_.Write("old.ini", "[BIG]\nKEY=1\n[SMALL]\nKEY=2\n");
  dir_.Write("new.ini", "[BIG]\nKEY=0\n[SMALL]\nKEY=0\n");
  Transfer();
  EXPECT_EQ(Read("new.ini"), "[BIG]\nKEY=0\n[SMALL]\nKEY=2\n");
}

// Without a key list there are no sections. With an absent source, K reads back empty, and an
// empty value is never written.
TEST_F(IniTransferFiles, MissingKeyListOrSourceWritesNothing) {
  dir_.Write("new.ini", "[S]\nK=0\n");
  Transfer();  // no key-list file
  dir_.Write("list.upg", "[S]\nK\n");
  Transfer("absent.ini");  // no source file
  EXPECT_EQ(Read("new.ini"), "[S]\nK=0\n");
}

// Source and target are one file; the unlisted C and the quoted B must come through byte for byte.
TEST_F(IniTransferFiles, SourceAndTargetTheSameFileStayUnchanged) {
  const std::string progress = "[S]\r\nA=1\r\nB=\"q\"\r\nC=3\r\n";
  dir_.Write("list.upg", "[S]\nA\nB\n");
  dir_.Write("same.ini", progress);
  Transfer("same.ini", "same.ini");
  EXPECT_EQ(Read("same.ini"), progress);
}

// Answers from a fixed model and records every call in order.
class RecordingProfile : public ProfileAccess {
 public:
  std::vector<std::string> names;                         // section names
  std::map<std::string, std::vector<std::string>> lists;  // key lists
  std::map<std::string, std::string> values;              // "S/K" -> value
  // Forced returns by "S/K" (value read), "S" (section read) or kNamesRead.
  std::map<std::string, std::uint32_t> returns;
  // Key in returns that forces the section-names read.
  static constexpr const char* kNamesRead = "<names>";
  // A write of this key returns 0; every other write returns 1.
  std::string failing_write;  // "S/K"
  // Each profile call, logged in order as a short line such as "read A/k1 src".
  std::vector<std::string> calls;

  // A null section is the names query that ReadKeyList makes first, logged as "names?". Otherwise
  // the value, or "" when not modelled, is copied by snprintf and cut to size - 1. The return is
  // the forced one if set, else the value's length.
  std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                         const char*, char* buffer,
                                         std::uint32_t size,
                                         const char* file) override {
    if (section == nullptr) {
      calls.push_back(std::string("names? ") + file);
      return Fill(names, buffer, size);
    }
    std::string id = std::string(section) + "/" + key;
    calls.push_back("read " + id + " " + file);
    std::string value = values.count(id) ? values[id] : "";
    std::snprintf(buffer, size, "%s", value.c_str());
    auto forced = returns.find(id);
    return forced != returns.end() ? forced->second
                                   : static_cast<std::uint32_t>(value.size());
  }
  // lists[section] adds an empty list for a section not modelled, which Fill turns into an empty
  // answer.
  std::uint32_t GetPrivateProfileSectionA(const char* section, char* buffer,
                                          std::uint32_t size,
                                          const char* file) override {
    calls.push_back(std::string("section ") + section + " " + file);
    std::uint32_t n = Fill(lists[section], buffer, size);
    auto forced = returns.find(section);
    return forced != returns.end() ? forced->second : n;
  }
  std::uint32_t GetPrivateProfileSectionNamesA(char* buffer, std::uint32_t size,
                                               const char* file) override {
    calls.push_back(std::string("names ") + file);
    std::uint32_t n = Fill(names, buffer, size);
    auto forced = returns.find(kNamesRead);
    return forced != returns.end() ? forced->second : n;
  }
  // Three nulls are the flush: logged and answered with 0, which CIniEntry::Write takes as a good
  // flush.
  int WritePrivateProfileStringA(const char* section, const char* key,
                                 const char* value, const char* file) override {
    if (section == nullptr && key == nullptr && value == nullptr) {
      calls.push_back(std::string("flush ") + file);
      return 0;
    }
    std::string id = std::string(section) + "/" + key;
    calls.push_back("write " + id + "=" + value + " " + file);
    return id == failing_write ? 0 : 1;
  }

 private:
  // Joins the strings each with its NUL, adds the closing NUL and copies at most size bytes;
  // {"A","B"} gives "A\0B\0\0", 5 bytes, and returns 4.
  static std::uint32_t Fill(const std::vector<std::string>& list, char* buffer,
                            std::uint32_t size) {
    std::string text;
    for (const std::string& s : list) text += s + '\0';
    text += '\0';
    std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), size));
    return static_cast<std::uint32_t>(text.size() - 1);
  }
};

// Expected order: the names read, then for each section the unused names query and its key list,
// then every read, then the writes. A/k2 has no value, so it is never written.
TEST(IniTransferCalls, ReadsAllBeforeWritingAndFlushesEachSuccessfulWrite) {
  RecordingProfile fake;
  fake.names = {"A", "B"};
  fake.lists = {{"A", {"k1", "k2", "k3"}}, {"B", {"k4"}}};
  fake.values = {{"A/k1", "1"}, {"A/k3", "3"}, {"B/k4", "4"}};
  fake.failing_write = "A/k1";
  ScopedProfileAccess scope(fake);
  CIniTransfer transfer("list", "src", "dst");
  const std::vector<std::string> expected = {
      "names list",       "names? list",   "section A list",   "names? list",
      "section B list",   "read A/k1 src", "read A/k2 src",    "read A/k3 src",
      "read B/k4 src",
      "write A/k1=1 dst",  // fails: no flush, the next is written as usual
      "write A/k3=3 dst", "flush dst",     "write B/k4=4 dst", "flush dst",
  };
  EXPECT_EQ(fake.calls, expected);
}

// The fake copies "v" whatever it returns, so only the forced return decides. 9997 for names or a
// list goes on and 9998 stops; a value read returning 9998 is below its mark of 9999 and is still
// written.
TEST(IniTransferCalls, CutMarksAreTestedExactly) {
  struct Case {
    const char* what;
    const char* forced;  // which read returns `ret`
    std::uint32_t ret;
    bool written;
  };
  const Case cases[] = {
      {"names return one below the mark", RecordingProfile::kNamesRead,
       kIniListCut - 1, true},
      {"names cut mark", RecordingProfile::kNamesRead, kIniListCut, false},
      {"list return one below the mark", "A", kIniListCut - 1, true},
      {"list cut mark", "A", kIniListCut, false},
      {"value return at the list mark is not a cut", "A/k", kIniListCut, true},
      {"value cut mark", "A/k", kIniValueCut, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingProfile fake;
    fake.names = {"A"};
    fake.lists = {{"A", {"k"}}};
    fake.values = {{"A/k", "v"}};
    fake.returns[c.forced] = c.ret;
    ScopedProfileAccess scope(fake);
    CIniTransfer transfer("list", "src", "dst");
    bool written = std::find(fake.calls.begin(), fake.calls.end(),
                             "write A/k=v dst") != fake.calls.end();
    EXPECT_EQ(written, c.written);
  }
}

// With 9999 forced, the buffer holds "new" yet the value stays "before". Without it, "new" is
// taken; with no value, the fake returns 0 and an empty string.
TEST(IniEntry, CutValueKeepsTheCurrentValue) {
  RecordingProfile fake;
  fake.values = {{"S/k", "new"}};
  fake.returns["S/k"] = kIniValueCut;
  ScopedProfileAccess scope(fake);
  CIniEntry entry("k");
  entry.m_strValue = "before";
  entry.Read("src", "S");
  EXPECT_EQ(entry.m_strValue, "before");
  fake.returns.clear();
  entry.Read("src", "S");
  EXPECT_EQ(entry.m_strValue, "new");
  fake.values.clear();
  entry.Read("src", "S");
  EXPECT_EQ(entry.m_strValue, "");  // missing key: empty
}

// The double NUL after "c" ends the list, so "d" is never reached.
TEST(SplitMultiString, StopsAtTheFirstEmptyStringOrTheBufferEnd) {
  std::vector<std::string> list;
  std::string text("ab\0c\0\0d\0\0", 9);
  SplitMultiString(std::vector<char>(text.begin(), text.end()), list);
  EXPECT_EQ(list, (std::vector<std::string>{"ab", "c"}));
  list.clear();
  std::string unterminated = "xy";  // no NUL at all: nothing read past the end
  SplitMultiString(std::vector<char>(unterminated.begin(), unterminated.end()),
                   list);
  EXPECT_EQ(list, (std::vector<std::string>{"xy"}));
}

}  // namespace
