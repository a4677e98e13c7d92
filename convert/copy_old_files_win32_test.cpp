// The old-file carry-over on Windows (run under Wine in CI): names the ANSI
// code page cannot hold, which its best fit would turn into other names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/copy_old_files.h"
#include "convert/test_support.h"
#include "platform/testing/temp_dir.h"
#include "platform/win32_api.h"

namespace {

using convert_test::MemoryLog;
using platform::testing::TempDir;

// Writes `text` to the file `name` (UTF-16) in `folder`.
void WriteWide(const std::filesystem::path& folder, const std::wstring& name,
               const std::string& text) {
  const std::wstring path = folder.wstring() + L"\\" + name;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()),
                        &written, nullptr));
  CloseHandle(file);
}

std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// U+FF3C (fullwidth reverse solidus) would become "\" and U+FF52
// (fullwidth r) "r": the first name would climb out of the new INIT, the
// second would be copied over robcor.ini. Neither is copied; both are named.
TEST(CopyOldFilesWin32, NamesTheCodePageCannotHoldAreRefused) {
  TempDir dir;
  dir.Write("a/b/old/init/robcor.ini", "old");
  dir.Write("a/victim.txt", "hostile");
  dir.Write("site/new/init/robcor.ini", "new");
  dir.Write("victim.txt", "victim");
  const std::filesystem::path old_folder = dir / "a/b/old/init";
  WriteWide(old_folder, L"..\xFF3C..\xFF3C..\xFF3Cvictim.txt", "hostile");
  WriteWide(old_folder, L"\xFF52obcor.ini", "hostile");
  MemoryLog log;
  const std::string old_init = Backslashed(dir / "a/b/old/init") + "\\";
  const std::string new_init = Backslashed(dir / "site/new/init") + "\\";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(0, copyoldfiles(old_init.c_str(), new_init.c_str(), log.get(), 0,
                            log.events()));
  const std::string errors = ::testing::internal::GetCapturedStderr();
  const std::string reason =
      "' not copied: its name cannot be written in the system's code page "
      "as it is\n";
  for (const char* shown : {"..\\xEF\\xBC\\xBC..\\xEF\\xBC\\xBC..\\xEF\\xBC"
                            "\\xBCvictim.txt",
                            "\\xEF\\xBD\\x92obcor.ini"}) {
    const std::string line =
        "COPY_OLD_FILES: Error: '" + old_init + shown + reason;
    EXPECT_NE(errors.find(line), std::string::npos) << errors;
    EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
  }
  EXPECT_EQ(log.text().find("File copied '" + old_init + "robcor.ini'"),
            log.text().rfind("File copied '" + old_init + "robcor.ini'"))
      << log.text();
  EXPECT_EQ("old", dir.Read("site/new/init/robcor.ini"));
  EXPECT_EQ("victim", dir.Read("victim.txt"));
}

}  // namespace
