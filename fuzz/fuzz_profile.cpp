// The input bytes are an INI file on an in-memory file system. Every read
// runs at several buffer sizes and must keep the return and truncation
// rules, and every list must end in two NULs with the count it returns and
// no empty string inside. Then a section write, a key write and two deletes
// are each flushed and must read back as written, leave every other section
// alone and change only their own lines of the file: every other line stays
// byte for byte. The flushed file must read as the cache did.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/testing/memory_file_system.h"
#include "profile/ascii_case.h"
#include "profile/ini_document.h"
#include "profile/private_profile.h"
#include "profile/profile_cache.h"

namespace {

constexpr std::uint32_t kSizes[] = {0, 1, 2, 3, 17, 4096};
constexpr std::size_t kMaxNames = 8;
constexpr std::size_t kMaxKeys = 4;
// Outside every drive, so that the profile calls' path mapping (which looks
// at the host even with the in-memory file system installed) creates no
// folder there; in the host's root, whose mapping stays cached.
constexpr char kFile[] = "/inilifter-fuzz.ini";

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_profile: %s\n", what);
    std::abort();
  }
}

platform::testing::MemoryFileSystem& Memory() {
  static auto* memory = [] {
    auto* fs = new platform::testing::MemoryFileSystem;  // lives to the end
    static platform::ScopedFileSystem scope(*fs);
    return fs;
  }();
  return *memory;
}

std::string FileBytes() { return Memory().Contents(kFile).value_or(""); }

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
  // A caller walks the list up to its first empty string: that must be the
  // end the count gives.
  std::uint32_t walked = 0;
  while (walked < count && full[walked] != '\0') {
    walked += static_cast<std::uint32_t>(std::strlen(full.get() + walked)) + 1;
  }
  Check(walked == count, "list holds an empty string before its end");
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
  const char* file = kFile;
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
  const char* file = kFile;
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

// --- The file's lines, split independently of the engine, as it promises
// to split them: at CR LF, LF or a lone CR; a NUL ends a line's text.

std::string_view Blankless(std::string_view s, bool left, bool right) {
  while (left && !s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (right && !s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Lines with their line ends; a byte-order mark is no part of them.
std::vector<std::string_view> Lines(std::string_view bytes) {
  if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t at = bytes.find_first_of("\r\n", pos);
    std::size_t next = bytes.size();
    if (at != std::string_view::npos) {
      bool crlf = bytes[at] == '\r' && at + 1 < bytes.size() &&
                  bytes[at + 1] == '\n';
      next = at + (crlf ? 2 : 1);
    }
    lines.push_back(bytes.substr(pos, next - pos));
    pos = next;
  }
  return lines;
}

bool HasEnd(std::string_view line) {
  return !line.empty() && (line.back() == '\n' || line.back() == '\r');
}

std::string_view Text(std::string_view line) {
  line = line.substr(0, line.find_first_of(std::string_view("\r\n\0", 3)));
  return line;
}

std::optional<std::string_view> HeaderName(std::string_view line) {
  std::string_view t = Blankless(Text(line), true, false);
  if (t.empty() || t.front() != '[') return std::nullopt;
  std::size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Blankless(t.substr(1, close - 1), true, true);
}

std::optional<std::string_view> EntryKey(std::string_view line) {
  std::string_view t = Blankless(Text(line), true, true);
  if (t.empty() || t.front() == ';' || t.front() == '#') return std::nullopt;
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Blankless(t.substr(0, eq), false, true);
}

bool Names(std::optional<std::string_view> name, std::string_view wanted) {
  return name && profile::SameNameIgnoringCase(*name, wanted);
}

// What a write changed, as whole lines: the lines after the common first
// and last ones. A write ends the file's last line before it adds lines
// behind it, and turns a lone CR into CR LF where an edit put an empty LF
// line behind it; such a line counts as unchanged.
struct Edit {
  std::vector<std::string_view> before;
  std::size_t at = 0;  // first changed line of `before`
  std::vector<std::string_view> removed;
  std::vector<std::string_view> added;
};

bool IsEnded(std::string_view old_line, std::string_view new_line) {
  if (new_line.size() <= old_line.size() ||
      new_line.substr(0, old_line.size()) != old_line) {
    return false;
  }
  std::string_view end = new_line.substr(old_line.size());
  if (!HasEnd(old_line)) return end == "\r\n" || end == "\n" || end == "\r";
  return old_line.back() == '\r' && end == "\n";
}

Edit Diff(std::string_view before, std::string_view after) {
  Edit edit;
  edit.before = Lines(before);
  std::vector<std::string_view> b = Lines(after);
  const std::vector<std::string_view>& a = edit.before;
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  edit.at = head;
  edit.removed.assign(a.begin() + static_cast<std::ptrdiff_t>(head),
                      a.end() - static_cast<std::ptrdiff_t>(tail));
  edit.added.assign(b.begin() + static_cast<std::ptrdiff_t>(head),
                    b.end() - static_cast<std::ptrdiff_t>(tail));
  if (!edit.removed.empty() && !edit.added.empty() &&
      IsEnded(edit.removed.front(), edit.added.front())) {
    edit.removed.erase(edit.removed.begin());
    edit.added.erase(edit.added.begin());
    ++edit.at;
  }
  return edit;
}

// Checks that a flushed write that touched `section` changed only lines of
// that section (its header, its body) or appended it at the end. Every other
// line, and the byte-order mark, stays byte for byte.
Edit CheckEdit(std::string_view before, std::string_view after,
               std::string_view section, bool existed) {
  Check((before.substr(0, kBom.size()) == kBom) ==
            (after.substr(0, kBom.size()) == kBom),
        "byte-order mark not kept");
  Edit edit = Diff(before, after);
  for (const auto* lines : {&edit.removed, &edit.added}) {
    for (std::string_view line : *lines) {
      std::optional<std::string_view> name = HeaderName(line);
      Check(!name || Names(name, section), "a write touched another header");
    }
  }
  if (edit.removed.empty() && edit.added.empty()) return edit;
  if (existed) {
    // The section the first changed line belongs to.
    std::size_t end = edit.at + (edit.removed.empty() ? 0 : 1);
    std::optional<std::string_view> owner;
    for (std::size_t i = end; i > 0 && !owner; --i) {
      owner = HeaderName(edit.before[i - 1]);
    }
    Check(Names(owner, section), "a write changed lines of another section");
  } else {
    Check(edit.at == edit.before.size() && edit.removed.empty(),
          "a new section not appended at the end");
  }
  return edit;
}

// The same for a key write or delete: at most the one entry line of `key`
// changed or went, and a set adds at most that line and the section's
// header.
void CheckKeyEdit(std::string_view before, std::string_view after,
                  std::string_view section, std::string_view key,
                  bool existed, bool set) {
  Edit edit = CheckEdit(before, after, section, existed);
  Check(edit.removed.size() <= 1, "a key write changed several lines");
  for (std::string_view line : edit.removed) {
    Check(Names(EntryKey(line), key), "a key write changed another line");
  }
  Check(edit.added.size() <= (set ? 2u : 0u), "a key write added lines");
}

bool Listed(const std::string& names, std::string_view name) {
  for (const std::string& n : Split(names)) {
    if (profile::SameNameIgnoringCase(n, name)) return true;
  }
  return false;
}

int Flush() {
  return profile::WritePrivateProfileStringA(nullptr, nullptr, nullptr, kFile);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const char* file = kFile;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  profile::DropCacheForTesting();
  Check(Memory().AddFile(kFile, bytes), "cannot write input");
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
        value_for_write = value;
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
  std::string key = key_for_write;
  if (!profile::IsKeyWritable(key)) key = "fz_key";
  std::string value = value_for_write;
  if (!profile::IsValueWritable(value)) value = "v";
  std::string entry = key + "=" + value;
  std::string body = "fz_a=1\r\n; note\r\n\r\n" + entry + "\n";
  body.push_back('\0');
  body.push_back('\0');
  std::string old_bytes = FileBytes();
  Check(profile::WritePrivateProfileSectionA(section.c_str(), body.c_str(),
                                             file) != 0,
        "section write failed");
  Check(Flush() == 0, "flush failed");
  std::string new_bytes = FileBytes();
  CheckEdit(old_bytes, new_bytes, section, Listed(before.names, section));
  std::string expected_body = std::string("fz_a=1\0; note\0", 14) + entry;
  expected_body.push_back('\0');
  Snapshot written = ReadAll(limit);
  CheckOthersUntouched(before, written, section);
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
  old_bytes = std::move(new_bytes);
  Check(profile::WritePrivateProfileStringA(key_section.c_str(), key.c_str(),
                                            value.c_str(), file) != 0,
        "key write failed");
  Check(CheckValue(key_section.c_str(), key.c_str(), limit) == value,
        "written key does not read back");
  Check(Flush() == 0, "flush failed");
  new_bytes = FileBytes();
  CheckKeyEdit(old_bytes, new_bytes, key_section, key,
               Listed(written.names, key_section), /*set=*/true);
  Snapshot keyed = ReadAll(limit);
  CheckOthersUntouched(written, keyed, key_section);

  // --- Delete the key, then the first section of another name.
  old_bytes = std::move(new_bytes);
  Check(profile::WritePrivateProfileStringA(key_section.c_str(), key.c_str(),
                                            nullptr, file) != 0,
        "key delete failed");
  Check(Flush() == 0, "flush failed");
  new_bytes = FileBytes();
  CheckKeyEdit(old_bytes, new_bytes, key_section, key, true, /*set=*/false);
  Check(new_bytes != old_bytes, "key delete changed nothing");

  std::string gone = names.size() > 3 ? names[2] : "fz";
  old_bytes = std::move(new_bytes);
  Check(profile::WritePrivateProfileSectionA(gone.c_str(), nullptr, file) != 0,
        "section delete failed");
  Check(Flush() == 0, "flush failed");
  new_bytes = FileBytes();
  Edit removal = CheckEdit(old_bytes, new_bytes, gone, Listed(keyed.names, gone));
  Check(removal.added.empty(), "section delete added lines");
  Snapshot deleted = ReadAll(limit);
  {
    std::vector<std::string> a = Split(keyed.names), b = Split(deleted.names);
    std::size_t i = 0;
    while (i < a.size() && !profile::SameNameIgnoringCase(a[i], gone)) ++i;
    if (i < a.size()) a.erase(a.begin() + static_cast<std::ptrdiff_t>(i));
    Check(a == b, "delete removed the wrong section");
  }

  // --- The flushed file reads exactly as the cache did.
  profile::DropCacheForTesting();
  Snapshot reread = ReadAll(limit);
  Check(reread.names == deleted.names, "names differ after the flush");
  Check(reread.sections == deleted.sections, "sections differ after the flush");
  // Nothing stays allocated between inputs, so libFuzzer's leak check has
  // nothing to chase.
  profile::DropCacheForTesting();
  return 0;
}
