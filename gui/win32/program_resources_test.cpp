// The program's file properties and manifest as Windows reads them from the
// program file: this test program has the same resources linked in.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/version.h"

namespace {

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string Narrow(const wchar_t* text) {
  std::string narrow;
  for (; *text != L'\0'; ++text) narrow += static_cast<char>(*text);
  return narrow;
}

// The version resource of this program's file, as Explorer's properties read it.
std::vector<char> OwnVersionInfo() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  EXPECT_GT(length, 0u);
  EXPECT_LT(length, static_cast<DWORD>(MAX_PATH));
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return {};
  std::vector<char> info(size);
  if (!GetFileVersionInfoW(path, 0, size, info.data())) return {};
  return info;
}

TEST(ProgramResources, FilePropertiesNameTheProgramAndItsVersion) {
  std::vector<char> info = OwnVersionInfo();
  ASSERT_FALSE(info.empty()) << "no version resource";
  struct Field {
    const char* name;
    std::string value;
  };
  const Field fields[] = {
      {"ProductName", "inilifter"},
      {"ProductVersion", kProgramVersion},
      {"FileVersion", kProgramVersion},
      {"OriginalFilename", "inilifter.exe"},
      {"CompanyName", "the inilifter developers"},
      {"LegalCopyright", "Copyright the inilifter developers"},
  };
  for (const Field& field : fields) {
    std::wstring key = L"\\StringFileInfo\\040904B0\\" + Wide(field.name);
    wchar_t* value = nullptr;
    UINT value_length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), key.c_str(),
                               reinterpret_cast<void**>(&value), &value_length))
        << field.name;
    EXPECT_EQ(Narrow(value), field.value) << field.name;
  }
  wchar_t* description = nullptr;
  UINT description_length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileDescription",
                             reinterpret_cast<void**>(&description),
                             &description_length));
  EXPECT_EQ(Narrow(description).rfind("inilifter: ", 0), 0u);

  // The numbers Explorer shows for the file and product: those of the text.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\",
                             reinterpret_cast<void**>(&fixed), &fixed_length));
  ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  for (DWORD ms : {fixed->dwFileVersionMS, fixed->dwProductVersionMS}) {
    EXPECT_EQ(std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)),
              std::string(kProgramVersion).substr(0, 3));
  }
  std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                        std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                        std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                        std::to_string(LOWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers.rfind(kProgramVersion, 0), 0u) << numbers;
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

// The manifest is in force: the process was given version 6 of the common
// controls (visual styles). Its other settings are read where Windows reads
// them (Wine takes every process as aware of the screen's DPI).
TEST(ProgramResources, ManifestIsInForce) {
  // Version 6 is a side-by-side assembly: loaded from its folder, not from
  // the system folder as version 5 is.
  HMODULE common_controls = LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(common_controls, nullptr);
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(common_controls, path, MAX_PATH);
  ASSERT_GT(length, 0u);
  std::string loaded = Narrow(path);
  CharLowerBuffA(loaded.data(), static_cast<DWORD>(loaded.size()));
  EXPECT_NE(loaded.find("microsoft.windows.common-controls_6595b64144ccf1df_6."),
            std::string::npos)
      << loaded;
  FreeLibrary(common_controls);

  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr) << "no manifest";
  const char* text = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  std::string manifest(text, SizeofResource(nullptr, found));
  for (const char* part : {"level=\"asInvoker\"", "PerMonitorV2, system",
                           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",   // 7
                           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {  // 10, 11
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
}

}  // namespace
