// The input bytes are an INI file. Every read runs at several buffer sizes
// and must keep the return and truncation rules; then a section write, a key
// write and a delete must read back as written, leave every other section
// alone, and read the same again from the flushed file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "profile/ascii_case.h"
#include "profile/ini_document.h"
#include "profile/private_profile.h"
#include "profile/profile_cache.h"

namespace {

constexpr std::uint32_t kSizes[] = {0, 1, 2, 3, 17, 4096};
constexpr std::size_t kMaxNames = 8;
constexpr std::size_t kMaxKeys = 4;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_profile: %s\n", what);
    std::abort();
  }
}

std::filesystem::path& Folder() {
  static std::filesystem::path folder;
  return folder;
}

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(Folder(), ignored);
}

const std::string& FilePath() {
  static const std::string path = [] {
    std::random_device random;
    Folder() = std::filesystem::temp_directory_path() /
               ("inilifter-fuzz-" + std::to_string(random()));
    std::filesystem::create_directories(Folder());
    std::atexit(RemoveFolder);
    return (Folder() / "f.ini").string();
  }();
  return path;
}

std::vector<std::string> Split(std::string_view list) {
  std::vector<std::string> items;
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t end = list.find('\0', pos);
    items.emplace_back(list.substr(pos, end - pos));
    pos = end + 1;
  }
  return items;
}

// A list read at every size against its full result: the rules for a list
// that fits, one that is cut (size - 2, two NULs), and sizes 0 to 2.
template <typename Read>
std::string CheckList(Read read, std::size_t limit) {
  std::uint32_t big = static_cast<std::uint32_t>(limit + 2);
  auto full = std::make_unique<char[]>(big);
  std::uint32_t count = read(full.get(), big);
  Check(count + 1 < big && full[count] == '\0', "full list not closed");
  Check(count == 0 || full[count - 1] == '\0', "last item not NUL-ended");
  if (count == 0) Check(full[1] == '\0', "empty list without two NULs");
  std::string items(full.get(), count);
  for (std::uint32_t size : kSizes) {
    auto buffer = std::make_unique<char[]>(size);
    std::uint32_t got = read(size == 0 ? nullptr : buffer.get(), size);
    if (size == 0) {
      Check(got == 0, "size 0 returned data");
    } else if (count + 1 <= size) {
      Check(got == count, "list that fits: wrong count");
      Check(std::memcmp(buffer.get(), items.data(), count) == 0 &&
                buffer[count] == '\0',
            "list that fits: wrong bytes");
    } else if (size == 1) {
      Check(got == 0 && buffer[0] == '\0', "size 1 list");
    } else {
      Check(got == size - 2, "cut list: not size - 2");
      Check(std::memcmp(buffer.get(), items.data(), size - 2) == 0,
            "cut list: wrong bytes");
      Check(buffer[size - 2] == '\0' && buffer[size - 1] == '\0',
            "cut list: not two NULs");
    }
  }
  return items;
}

// A value read at every size against its full result.
std::string CheckValue(const char* section, const char* key,
                       std::size_t limit) {
  const char* file = FilePath().c_str();
  std::uint32_t big = static_cast<std::uint32_t>(limit + 2);
  auto full = std::make_unique<char[]>(big);
  std::uint32_t length = profile::GetPrivateProfileStringA(
      section, key, "dflt", full.get(), big, file);
  Check(length + 1 < big && full[length] == '\0', "value not ended");
  for (std::uint32_t size : kSizes) {
    auto buffer = std::make_unique<char[]>(size);
    std::uint32_t got = profile::GetPrivateProfileStringA(
        section, key, "dflt", size == 0 ? nullptr : buffer.get(), size, file);
    if (size == 0) {
      Check(got == 0, "size 0 returned a value");
      continue;
    }
    std::uint32_t want = length < size ? length : size - 1;
    Check(got == want, "value: wrong count");
    Check(std::memcmp(buffer.get(), full.get(), want) == 0 &&
              buffer[want] == '\0',
          "value: wrong bytes");
  }
  return std::string(full.get(), length);
}

struct Snapshot {
  std::string names;
  std::vector<std::string> sections;  // per name of `names`, in order
};

Snapshot ReadAll(std::size_t limit) {
  const char* file = FilePath().c_str();
  Snapshot snap;
  snap.names = CheckList(
      [&](char* b, std::uint32_t n) {
        return profile::GetPrivateProfileSectionNamesA(b, n, file);
      },
      limit);
  for (const std::string& name : Split(snap.names)) {
    snap.sections.push_back(CheckList(
        [&](char* b, std::uint32_t n) {
          return profile::GetPrivateProfileSectionA(name.c_str(), b, n, file);
        },
        limit));
  }
  return snap;
}

// Sections of `after` whose name differs from `touched` read as in `before`.
void CheckOthersUntouched(const Snapshot& before, const Snapshot& after,
                          std::string_view touched) {
  std::vector<std::string> a = Split(before.names), b = Split(after.names);
  for (std::size_t i = 0, j = 0; i < a.size(); ++i) {
    if (profile::SameNameIgnoringCase(a[i], touched)) continue;
    while (j < b.size() && profile::SameNameIgnoringCase(b[j], touched)) ++j;
    Check(j < b.size() && a[i] == b[j], "other section name changed");
    Check(before.sections[i] == after.sections[j], "other section changed");
    ++j;
  }
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return std::string(s);
}

std::string FirstLine(std::string_view bytes) {
  std::size_t end = bytes.find_first_of(std::string_view("\r\n\0", 3));
  return std::string(bytes.substr(0, end));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string& path = FilePath();
  const char* file = path.c_str();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  profile::DropCacheForTesting();
  Check(platform::Fs().WriteFileAtomic(path, bytes), "cannot write input");
  // A name holding a NUL lists as several names, which need not be sections;
  // the checks that model the name list hold only without one.
  bool names_are_exact = bytes.find('\0') == std::string_view::npos;
  // Room for every list and value, also after the writes below.
  std::size_t limit = 2 * size + 64;

  // --- Reads.
  Snapshot before = ReadAll(limit);
  std::vector<std::string> names = Split(before.names);
  names.resize(std::min(names.size(), kMaxNames));
  names.push_back("no such section");
  std::string key_for_write, value_for_write;
  for (const std::string& name : names) {
    std::string keys = CheckList(
        [&](char* b, std::uint32_t n) {
          return profile::GetPrivateProfileStringA(name.c_str(), nullptr, "", b,
                                                   n, file);
        },
        limit);
    std::vector<std::string> key_list = Split(keys);
    key_list.resize(std::min(key_list.size(), kMaxKeys));
    for (const std::string& key : key_list) {
      std::string value = CheckValue(name.c_str(), key.c_str(), limit);
      if (key_for_write.empty() && profile::IsKeyWritable(key)) {
        key_for_write = key;
        value_for_write = FirstLine(value);
      }
    }
    CheckValue(name.c_str(), "no such key", limit);
  }
  CheckList(
      [&](char* b, std::uint32_t n) {
        return profile::GetPrivateProfileStringA(nullptr, nullptr, nullptr, b,
                                                 n, file);
      },
      limit);

  // --- A section write: the first section, or a new one.
  std::string section = "fz";
  if (!before.names.empty()) section = Split(before.names).front();
  if (!profile::IsSectionNameWritable(section)) section = "fz";
  // Reads trim keys and values; a NUL in the file can leave a listed key
  // with blanks at one end.
  std::string key = Trim(key_for_write);
  if (!profile::IsKeyWritable(key)) key = "fz_key";
  std::string value = Trim(value_for_write);
  if (!profile::IsValueWritable(value)) value = "v";
  std::string entry = key + "=" + value;
  std::string body = "fz_a=1\r\n; note\r\n\r\n" + entry + "\n";
  body.push_back('\0');
  body.push_back('\0');
  Check(profile::WritePrivateProfileSectionA(section.c_str(), body.c_str(),
                                             file) != 0,
        "section write failed");
  std::string expected_body = std::string("fz_a=1\0; note\0", 14) + entry;
  expected_body.push_back('\0');
  Snapshot written = ReadAll(limit);
  if (names_are_exact) CheckOthersUntouched(before, written, section);
  {
    std::vector<std::string> now = Split(written.names);
    std::size_t i = 0;
    while (i < now.size() && !profile::SameNameIgnoringCase(now[i], section)) ++i;
    Check(i < now.size(), "written section not listed");
    Check(written.sections[i] == expected_body,
          "written section does not read back");
  }

  // --- A key write into another section, and back.
  std::string key_section = "fz keys";
  if (names.size() > 2 && profile::IsSectionNameWritable(names[1])) {
    key_section = names[1];
  }
  Check(profile::WritePrivateProfileStringA(key_section.c_str(), key.c_str(),
                                            value.c_str(), file) != 0,
        "key write failed");
  Check(CheckValue(key_section.c_str(), key.c_str(), limit) == value,
        "written key does not read back");
  Snapshot keyed = ReadAll(limit);
  if (names_are_exact) CheckOthersUntouched(written, keyed, key_section);

  // --- Delete the key, then the first section of another name.
  Check(profile::WritePrivateProfileStringA(key_section.c_str(), key.c_str(),
                                            nullptr, file) != 0,
        "key delete failed");
  std::string gone = names.size() > 3 ? names[2] : "fz";
  Check(profile::WritePrivateProfileSectionA(gone.c_str(), nullptr, file) != 0,
        "section delete failed");
  Snapshot deleted = ReadAll(limit);
  if (names_are_exact) {
    std::vector<std::string> a = Split(keyed.names), b = Split(deleted.names);
    std::size_t i = 0;
    while (i < a.size() && !profile::SameNameIgnoringCase(a[i], gone)) ++i;
    if (i < a.size()) a.erase(a.begin() + static_cast<std::ptrdiff_t>(i));
    Check(a == b, "delete removed the wrong section");
  }

  // --- The flushed file reads exactly as the cache did.
  Check(
      profile::WritePrivateProfileStringA(nullptr, nullptr, nullptr, file) == 0,
      "flush failed");
  profile::DropCacheForTesting();
  Snapshot reread = ReadAll(limit);
  Check(reread.names == deleted.names, "names differ after the flush");
  Check(reread.sections == deleted.sections, "sections differ after the flush");
  return 0;
}
