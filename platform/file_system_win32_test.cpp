// The Windows host layer on the real system (run under Wine in CI).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/host_text.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing/temp_dir.h"
#include "platform/win32_api.h"

#include <winioctl.h>

namespace platform {
namespace {

// Fixture that gives each test the shared host file system and a fresh temporary folder. The
// helpers build backslash paths inside that folder. Their EXPECT checks do not stop the test, so a
// failed read or listing still returns whatever was gathered.
class Win32FileSystemTest : public ::testing::Test {
 protected:
  // Path text of `relative` in the test's folder, with backslashes as the
  // converter builds them.
  std::string P(const std::string& relative) const {
    std::string path = tmp_ / relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }
  std::string Contents(const std::string& relative) {
    std::string data;
    EXPECT_TRUE(fs_.ReadFile(P(relative), &data).ok()) << relative;
    return data;
  }
  std::vector<std::string> Names(const std::string& relative) {
    std::vector<DirEntry> entries;
    EXPECT_TRUE(fs_.ListFolder(P(relative), &entries).ok());
    std::vector<std::string> names;
    for (const DirEntry& e : entries) {
      // Folders get a trailing backslash, e.g. "user\\", so one sorted list tells files and
      // folders apart.
      names.push_back(e.name + (e.is_directory ? "\\" : ""));
    }
    // Sorted because the tests compare sets of names, not the order of the listing.
    std::sort(names.begin(), names.end());
    return names;
  }

  // The stream of an exclusive open, or nullptr with *error telling why.
  std::FILE* Open(const std::string& relative, OpenMode mode,
                  Error* error = nullptr) {
    // stdin is a non-null starting value, so if OpenExclusive failed without resetting the stream,
    // the check below would catch it.
    std::FILE* stream = stdin;  // overwritten either way
    Error result = fs_.OpenExclusive(P(relative), mode, &stream);
    // Checked on every open: the result is ok exactly when a stream comes back.
    EXPECT_EQ(result.ok(), stream != nullptr) << relative;
    if (error != nullptr) *error = result;
    return stream;
  }

  // Every test uses the same process-wide host file system object.
  FileSystem& fs_ = HostFileSystem();
  // Each test gets its own folder, and P builds every path under it.
  testing::TempDir tmp_;
};

TEST_F(Win32FileSystemTest, ListsFilesAndFoldersWithoutDots) {
  tmp_.Write("init/Robcor.INI", "r");
  tmp_.Write("init/user/tools.ini", "t");
  EXPECT_EQ(Names("init"), (std::vector<std::string>{"Robcor.INI", "user\\"}));
  EXPECT_EQ(Names("init\\"), Names("init"));  // a trailing separator is fine
  // Filled with a stale entry first, to show that a failed listing empties the output instead of
  // leaving old entries.
  std::vector<DirEntry> entries = {{"stale", false}};
  EXPECT_FALSE(fs_.ListFolder(P("missing"), &entries).ok());
  EXPECT_TRUE(entries.empty());
}

// A name the ANSI code page lacks is listed as not spelled exactly (in
// UTF-8, for messages), never as the look-alike a best fit would make of it.
TEST_F(Win32FileSystemTest, ListsNamesTheCodePageLacksAsNotSpelledExactly) {
  tmp_.Write("init/robcor.ini", "r");
  // Created through the wide Win32 call, so the names skip the code-page conversion under test.
  // The second name also begins with two dots, and it must be listed as an entry.
  for (const wchar_t* name : {L"\xFF52obcor.ini", L"..\xFF3Cwin.ini"}) {
    const std::wstring path =
        std::filesystem::path(tmp_ / "init").wstring() + L"\\" + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // GetLastError goes into the failure message, so a refused name shows why.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(file);
  }
  std::vector<DirEntry> entries;
  ASSERT_TRUE(fs_.ListFolder(P("init"), &entries).ok());
  std::vector<std::string> listed;
  for (const DirEntry& e : entries) {
    listed.push_back(e.name + (e.spelled_exactly ? "" : " (not exactly)"));
  }
  std::sort(listed.begin(), listed.end());
  // Only the plain name is listed as spelled exactly. The others come back flagged, never mapped
  // to robcor.ini or a parent-folder name.
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "..\xEF\xBC\xBCwin.ini (not exactly)",
                        "robcor.ini",
                        "\xEF\xBD\x92obcor.ini (not exactly)"}));
}

TEST_F(Win32FileSystemTest, ReplaceFileWithPutsTheWholeFileInPlace) {
  tmp_.Write("r.json.partial", "new");
  tmp_.Write("r.json", "old");
  ASSERT_TRUE(fs_.ReplaceFileWith(P("r.json.partial"), P("r.json")).ok());
  EXPECT_EQ(Contents("r.json"), "new");
  // GetAttributes returns kInvalidAttributes for a name that does not exist, so the source name is
  // gone after the move.
  EXPECT_EQ(fs_.GetAttributes(P("r.json.partial")), kInvalidAttributes);
  tmp_.Write("s.partial", "made");
  // An absent target is simply created from the source.
  ASSERT_TRUE(fs_.ReplaceFileWith(P("s.partial"), P("s.json")).ok());
  EXPECT_EQ(Contents("s.json"), "made");
  // A folder at either name: refused, both as they were.
  tmp_.Write("folder.json/inside.txt", "x");
  tmp_.Write("t.partial", "t");
  EXPECT_FALSE(fs_.ReplaceFileWith(P("t.partial"), P("folder.json")).ok());
  EXPECT_EQ(Contents("t.partial"), "t");
  EXPECT_EQ(Contents("folder.json/inside.txt"), "x");
  // With the folder as source, the target file t.partial stays untouched too.
  EXPECT_FALSE(fs_.ReplaceFileWith(P("folder.json"), P("t.partial")).ok());
  EXPECT_EQ(Contents("t.partial"), "t");
}

TEST_F(Win32FileSystemTest, ReadOnlyBitIsReadSetAndCleared) {
  tmp_.Write("a.ini", "a");
  EXPECT_EQ(fs_.GetAttributes(P("a.ini")) & kAttrReadOnly, 0u);
  EXPECT_TRUE(fs_.SetAttributes(P("a.ini"), kAttrReadOnly).ok());
  EXPECT_NE(fs_.GetAttributes(P("a.ini")) & kAttrReadOnly, 0u);
  EXPECT_TRUE(fs_.SetAttributes(P("a.ini"), kAttrNormal).ok());
  EXPECT_EQ(fs_.GetAttributes(P("a.ini")) & kAttrReadOnly, 0u);
  // P("") is the temporary folder itself, so it carries the directory bit.
  EXPECT_NE(fs_.GetAttributes(P("")) & kAttrDirectory, 0u);
  EXPECT_EQ(fs_.GetAttributes(P("missing")), kInvalidAttributes);
  // Setting attributes on a missing name fails rather than creating the file.
  EXPECT_FALSE(fs_.SetAttributes(P("missing"), kAttrNormal).ok());
}

// An existing file is replaced by a whole copy made beside it, never
// written over in place, so a copy cut short (a full disk, a run killed)
// leaves it as it was: the name leads to another file afterwards, and
// nothing stays beside.
TEST_F(Win32FileSystemTest, ACopyReplacesTheOldFileWholeNeverInPlace) {
  // The source is 1048576 bytes and the target 102400. A copy written in place would keep the
  // target's identity. A copy made beside the target and renamed over it gets a new inode.
  tmp_.Write("old/robcor.ini", std::string(1 << 20, 'o'));
  tmp_.Write("new/robcor.ini", std::string(100 << 10, 'n'));
  // The target's inode is recorded before the copy, so a different inode afterwards proves another
  // file took the name.
  const std::uint64_t before = fs_.Identify(P("new\\robcor.ini")).inode;
  ASSERT_TRUE(fs_.CopyFile(P("old\\robcor.ini"), P("new\\robcor.ini")).ok());
  EXPECT_NE(fs_.Identify(P("new\\robcor.ini")).inode, before);
  EXPECT_EQ(Contents("new\\robcor.ini"), std::string(1 << 20, 'o'));
  // Only robcor.ini is left, so the copy made beside it did not linger.
  EXPECT_EQ(Names("new"), std::vector<std::string>{"robcor.ini"});
}

TEST_F(Win32FileSystemTest, CopyOverwritesButNotAReadOnlyTarget) {
  tmp_.Write("old.ini", "old");
  tmp_.Write("new.ini", "new and longer");
  ASSERT_TRUE(fs_.CopyFile(P("old.ini"), P("new.ini")).ok());
  EXPECT_EQ(Contents("new.ini"), "old");
  ASSERT_TRUE(fs_.SetAttributes(P("new.ini"), kAttrReadOnly).ok());
  tmp_.Write("old.ini", "changed");
  Error error = fs_.CopyFile(P("old.ini"), P("new.ini"));
  // A read-only target makes CopyFile fail with kAccessDenied and the reason text "access denied".
  EXPECT_EQ(error.cause(), Error::kAccessDenied);
  EXPECT_EQ(error.Reason(), "access denied");
  // A folder missing from the target path counts as not found.
  error = fs_.CopyFile(P("old.ini"), P("no\\such\\folder.ini"));
  EXPECT_TRUE(error.IsNotFound());
  EXPECT_EQ(error.Reason(), "not found");
  // Names that differ only in case are the same file here, so the copy is refused as kSameFile and
  // the source keeps "changed".
  error = fs_.CopyFile(P("old.ini"), P("OLD.INI"));
  EXPECT_EQ(error.cause(), Error::kSameFile);
  EXPECT_EQ(error.Reason(), "same file");
  EXPECT_EQ(Contents("old.ini"), "changed");
  // The carry-over clears both bits first, and the copy goes through.
  ASSERT_TRUE(fs_.SetAttributes(P("old.ini"), kAttrReadOnly).ok());
  EXPECT_TRUE(fs_.ClearReadOnlyAndCopy(P("old.ini"), P("new.ini")).ok());
  EXPECT_EQ(Contents("new.ini"), "changed");
  EXPECT_EQ(fs_.GetAttributes(P("old.ini")) & kAttrReadOnly, 0u);
  EXPECT_EQ(fs_.GetAttributes(P("new.ini")) & kAttrReadOnly, 0u);
}

TEST_F(Win32FileSystemTest, CreateFolderOnceAndOnlyBelowAnExistingOne) {
  EXPECT_TRUE(fs_.CreateFolder(P("sub")).ok());
  // Creating a folder that already exists fails.
  EXPECT_FALSE(fs_.CreateFolder(P("sub")).ok());
  // A missing parent makes creation fail, so CreateFolder makes only the last folder of a path.
  EXPECT_FALSE(fs_.CreateFolder(P("missing\\sub")).ok());
  EXPECT_NE(fs_.GetAttributes(P("sub")) & kAttrDirectory, 0u);
}

TEST_F(Win32FileSystemTest, FolderIdsAndRealPathsNameTheSameFolderAlike) {
  ASSERT_TRUE(fs_.CreateFolder(P("Real")).ok());
  ASSERT_TRUE(fs_.CreateFolder(P("Other")).ok());
  tmp_.Write("file.ini", "f");
  NodeId real, again, other;
  ASSERT_TRUE(fs_.GetFolderId(P("Real"), &real).ok());
  // Reaches Real through a sibling, in other case and with a trailing separator, yet gets the same
  // NodeId as the direct path.
  ASSERT_TRUE(fs_.GetFolderId(P("other\\..\\REAL\\"), &again).ok());
  ASSERT_TRUE(fs_.GetFolderId(P("Other"), &other).ok());
  EXPECT_EQ(real, again);
  EXPECT_NE(real, other);
  // A file is not a folder, so no id is given.
  EXPECT_FALSE(fs_.GetFolderId(P("file.ini"), &other).ok());
  EXPECT_FALSE(fs_.GetFolderId(P("missing"), &other).ok());

  std::string base, spelled, missing;
  ASSERT_TRUE(fs_.RealPath(P("Real"), &base).ok());
  ASSERT_TRUE(fs_.RealPath(P("other\\.\\..\\real\\"), &spelled).ok());
  EXPECT_EQ(spelled, base);  // spelled as stored, "." and ".." out
  // RealPath succeeds even when the tail of the path does not exist. It keeps those parts as given
  // and drops the trailing separator.
  ASSERT_TRUE(fs_.RealPath(P("real\\new\\init\\"), &missing).ok());
  EXPECT_EQ(missing, base + "\\new\\init");  // missing parts as given
  EXPECT_EQ(base.substr(base.size() - 5), "\\Real");
}

TEST_F(Win32FileSystemTest, AtomicWriteReplacesWholeAndLeavesNothingBeside) {
  tmp_.Write("iosys.ini", "[OLD]\r\n");
  FileIdentity before = fs_.Identify(P("iosys.ini"));
  ASSERT_TRUE(before.exists);
  // "[OLD]\r\n" is 7 bytes, so the size counts CR and LF with no translation.
  EXPECT_EQ(before.size, 7u);
  ASSERT_TRUE(fs_.WriteFileAtomic(P("iosys.ini"), "[NEW]\r\nA=1\r\n").ok());
  EXPECT_EQ(Contents("iosys.ini"), "[NEW]\r\nA=1\r\n");
  // The whole identity differs afterwards, so the write made a new file rather than writing the
  // old one in place.
  EXPECT_NE(fs_.Identify(P("iosys.ini")), before);
  ASSERT_TRUE(fs_.WriteFileAtomic(P("Created.ini"), "x").ok());
  // Only the two files remain, so no temporary file is left beside them.
  EXPECT_EQ(Names(""), (std::vector<std::string>{"Created.ini", "iosys.ini"}));
  EXPECT_FALSE(fs_.Identify(P("missing.ini")).exists);
}

TEST_F(Win32FileSystemTest, AtomicWriteRefusesWhatCannotBeWritten) {
  tmp_.Write("ro.ini", "kept");
  ASSERT_TRUE(fs_.SetAttributes(P("ro.ini"), kAttrReadOnly).ok());
  ASSERT_TRUE(fs_.CreateFolder(P("folder.ini")).ok());
  struct Case {
    const char* relative;
  } cases[] = {{"ro.ini"}, {"folder.ini"}, {"missing\\a.ini"}, {"sub\\"}};
  for (const Case& c : cases) {
    // For each case CanWrite answers no, and the write itself is refused.
    EXPECT_FALSE(fs_.CanWrite(P(c.relative))) << c.relative;
    EXPECT_FALSE(fs_.WriteFileAtomic(P(c.relative), "x").ok()) << c.relative;
  }
  EXPECT_EQ(Contents("ro.ini"), "kept");
  EXPECT_TRUE(fs_.CanWrite(P("new.ini")));
  // The listing shows nothing left behind by the refused writes.
  EXPECT_EQ(Names(""), (std::vector<std::string>{"folder.ini\\", "ro.ini"}));
}

TEST_F(Win32FileSystemTest, AtomicWriteKeepsTheReplacedFilesAttributes) {
  tmp_.Write("hidden.ini", "a");
  // Set through the Win32 call directly. The new file that WriteFileAtomic puts in place must
  // carry the hidden bit over.
  ASSERT_TRUE(SetFileAttributesA(P("hidden.ini").c_str(),
                                 FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(fs_.WriteFileAtomic(P("hidden.ini"), "b").ok());
  EXPECT_NE(fs_.GetAttributes(P("hidden.ini")) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(Win32FileSystemTest, ReadFileTellsAMissingFile) {
  std::string data = "stale";
  // A missing file in an existing folder gives kNotFound, and the "stale" output is cleared.
  EXPECT_EQ(fs_.ReadFile(P("missing.ini"), &data).cause(), Error::kNotFound);
  EXPECT_TRUE(data.empty());
  // A missing folder on the way gives the separate cause kPathNotFound.
  EXPECT_EQ(fs_.ReadFile(P("missing\\a.ini"), &data).cause(),
            Error::kPathNotFound);
  // Seven bytes with a CR LF, a lone LF and a NUL are read back unchanged, so ReadFile does no
  // newline translation and does not stop at NUL.
  tmp_.Write("bytes.ini", std::string("a\r\nb\n\0c", 7));
  EXPECT_EQ(Contents("bytes.ini"), std::string("a\r\nb\n\0c", 7));
}

// A file larger than a string can hold is refused whole, before any byte is
// read: the 32-bit program's size_t would wrap at 4 GiB, and a string holds
// less than 2 GiB there. The files are sparse: they take no disk.
TEST_F(Win32FileSystemTest, ReadFileRefusesAFileLargerThanAStringHolds) {
  // Only a 32-bit size_t and string have limits these files can pass.
  if (sizeof(std::size_t) > 4) GTEST_SKIP() << "a 64-bit string holds any file";
  // 2^32+10 = 4294967306 would wrap to 10 in a 32-bit size_t. 2^31+10 = 2147483658 fits size_t but
  // not a string.
  for (std::uint64_t size : {(std::uint64_t{1} << 32) + 10,
                             (std::uint64_t{1} << 31) + 10}) {
    HANDLE file = CreateFileA(P("big.ini").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    // The result is not checked: the file is extended the same way whether or not it became
    // sparse.
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored,
                    nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // Moving the pointer to size and setting the end there gives the file that length without
    // writing any byte.
    ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);

    std::string data = "stale";
    Error error = fs_.ReadFile(P("big.ini"), &data);
    EXPECT_FALSE(error.ok()) << size;
    // A refused read clears the output and gives a non-empty reason.
    EXPECT_TRUE(data.empty()) << size;
    EXPECT_NE(error.Reason(), "") << size;
  }
  // CREATE_ALWAYS reuses the one name on each pass, so only a single delete is needed at the end.
  ASSERT_TRUE(DeleteFileA(P("big.ini").c_str()));
}

TEST_F(Win32FileSystemTest, ExclusiveOpensHoldTheFileAndWriteTextLines) {
  tmp_.Write("run.log", "held text");
  // Opened as "RUN.LOG" while the other opens use "run.log", so the hold blocks other spellings of
  // the same name.
  std::FILE* held = Open("RUN.LOG", OpenMode::kRead);
  ASSERT_NE(held, nullptr);
  // Every mode fails while it is held, and the held file is not emptied.
  for (OpenMode mode :
       {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreateOrEmpty}) {
    Error error;
    EXPECT_EQ(Open("run.log", mode, &error), nullptr);
    EXPECT_EQ(error.cause(), Error::kSharingViolation);
  }
  std::fclose(held);
  EXPECT_EQ(Contents("run.log"), "held text");

  std::FILE* log = Open("run.log", OpenMode::kCreateOrEmpty);
  ASSERT_NE(log, nullptr);
  std::fputs("line\n", log);
  std::fclose(log);
  // The stream is in text mode: a "\n" written to it is stored as "\r\n".
  EXPECT_EQ(Contents("run.log"), "line\r\n");
}

TEST_F(Win32FileSystemTest, ExclusiveOpenFailuresByCause) {
  tmp_.Write("ro.ini", "r");
  ASSERT_TRUE(fs_.SetAttributes(P("ro.ini"), kAttrReadOnly).ok());
  struct Case {
    const char* relative;
    OpenMode mode;
    Error::Cause cause;
  } cases[] = {
      {"missing.ini", OpenMode::kRead, Error::kNotFound},
      {"missing.ini", OpenMode::kReadWrite, Error::kNotFound},
      {"missing\\a.ini", OpenMode::kRead, Error::kPathNotFound},
      {"ro.ini", OpenMode::kReadWrite, Error::kAccessDenied},
      {"ro.ini", OpenMode::kCreateOrEmpty, Error::kAccessDenied},
      {"", OpenMode::kRead, Error::kAccessDenied},  // the folder itself
  };
  for (const Case& c : cases) {
    Error error;
    EXPECT_EQ(Open(c.relative, c.mode, &error), nullptr) << c.relative;
    EXPECT_EQ(error.cause(), c.cause) << c.relative;
  }
  // The failed kRead and kReadWrite opens of missing.ini did not create it.
  EXPECT_FALSE(std::filesystem::exists(tmp_ / "missing.ini"));
}

TEST(Win32HostText, OwnTextsInTheAnsiCodePage) {
  // The expected bytes hold only for code page 1252, so machines using another code page skip the
  // test.
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP();
  // Multi-byte UTF-8 sequences become single code-page bytes, while ASCII text, as on the next
  // check, passes through unchanged.
  EXPECT_EQ(HostText("enth\xC3\xA4lt ung\xC3\xBCltige ge\xC3\xB6" "ffnet"),
            "enth\xE4lt ung\xFCltige ge\xF6" "ffnet");
  EXPECT_EQ(HostText("plain"), "plain");
}

TEST(Win32Process, OwnPathAndCommandLine) {
  std::string self = RunningExecutablePath();
  ASSERT_GT(self.size(), 4u);
  // The path must end in ".exe".
  EXPECT_EQ(self.substr(self.size() - 4), ".exe");
  ASSERT_TRUE(SystemCommandLine().has_value());
  // The command line must contain the test program's name.
  EXPECT_NE(SystemCommandLine()->find("platform_test"), std::string::npos);
}

// Values under a key of the test's own in HKEY_LOCAL_MACHINE.
class Win32RegistryTest : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "SOFTWARE\\inilifter-test";
  void SetUp() override {
    // Opened with KEY_SET_VALUE only. HKEY_LOCAL_MACHINE needs write rights, so without them the
    // test is skipped instead of failing.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &key_, nullptr) != ERROR_SUCCESS) {
      GTEST_SKIP() << "HKEY_LOCAL_MACHINE is not writable here";
    }
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when key_ is still null. The delete's result is
    // ignored, so a key that was never made is no error.
    if (key_ != nullptr) RegCloseKey(key_);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
  }
  void Set(const char* name, DWORD type, const std::string& data) {
    // The size counts the terminating NUL that c_str provides, so a value of n characters stores
    // n+1 bytes.
    ASSERT_EQ(RegSetValueExA(key_, name, 0, type,
                             reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>(data.size() + 1)),
              ERROR_SUCCESS);
  }
  HKEY key_ = nullptr;
};

TEST_F(Win32RegistryTest, StringValueFoundOnlyWhenItFitsTheBuffer) {
  Set("Dir", REG_SZ, " C:\\ZTC ");
  // 259 characters plus the NUL fill the 260 of the buffer exactly, so the value is found. 260
  // characters need 261, so the next value is refused.
  Set("Fits", REG_SZ, std::string(259, 'x'));
  Set("TooLong", REG_SZ, std::string(260, 'x'));
  Set("Expand", REG_EXPAND_SZ, "C:\\ZTC");
  Set("Empty", REG_SZ, "");
  // Leading and trailing spaces are kept, so nothing is trimmed.
  EXPECT_EQ(ReadLocalMachineString(kKey, "Dir", 260), " C:\\ZTC ");
  EXPECT_EQ(ReadLocalMachineString(kKey, "Fits", 260), std::string(259, 'x'));
  EXPECT_EQ(ReadLocalMachineString(kKey, "TooLong", 260), std::nullopt);
  // A REG_EXPAND_SZ value is refused even though its text is short, so only the plain string type
  // is accepted.
  EXPECT_EQ(ReadLocalMachineString(kKey, "Expand", 260), std::nullopt);
  // An empty string value is reported as absent.
  EXPECT_EQ(ReadLocalMachineString(kKey, "Empty", 260), std::nullopt);
  EXPECT_EQ(ReadLocalMachineString(kKey, "Missing", 260), std::nullopt);
  // A key that does not exist also gives nullopt rather than an error.
  EXPECT_EQ(ReadLocalMachineString("SOFTWARE\\inilifter-none", "Dir", 260),
            std::nullopt);
  EXPECT_TRUE(RegistryFilePath().empty());
}

}  // namespace
}  // namespace platform
