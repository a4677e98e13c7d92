// Each input is a short program followed by an INI file. The file goes on an
// in-memory file system; the program's bytes pick a buffer size, one read and
// one to three writes, and the sections and keys they work on from the
// file's own names. So every input does a small, bounded amount of work, and
// the fuzzer steers it. On every input:
// - a list ends in two NULs at the count it returns, holds no empty string
//   before it, and keeps the cutting rules at the chosen size; a value keeps
//   its return and truncation rules;
// - each write reads back as written, and once flushed it changed only its
//   own lines of the file: every other line stays byte for byte;
// - where the program asks, the flushed file reads as the cache did.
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

// Named by the in-memory file system alone: no call looks at the host. A
// short name keeps its cache key within a string's own storage.
constexpr char kFile[] = "c:\\f.ini";

// The program at the start of each input; missing bytes count as 0.
struct Program {
  std::uint8_t size = 0;    // buffer size of the checked reads (SizeFor)
  std::uint8_t read = 0;    // bits 0-1 which read, the rest what it reads
  std::uint8_t writes = 0;  // bits 0-1 how many writes (at least one);
                            // bit 2: read the file again from "disk" at the end
  std::uint8_t write[3] = {};  // bits 0-1 the operation, the rest its names
};
constexpr std::size_t kProgramSize = 6;

// Names a program can pick: the file's first ones, then one it lacks.
constexpr std::size_t kPickable = 7;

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
    std::size_t end = std::min(list.find('\0', pos), list.size());
    items.emplace_back(list.substr(pos, end - pos));
    pos = end + 1;
  }
  return items;
}

bool Listed(std::string_view list, std::string_view name) {
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t end = std::min(list.find('\0', pos), list.size());
    if (profile::SameNameIgnoringCase(list.substr(pos, end - pos), name)) {
      return true;
    }
    pos = end + 1;
  }
  return false;
}

// Sizes near where a result of `length` bytes is cut matter most: a few
// small ones, and length - 2 to length + 3.
std::uint32_t SizeFor(std::uint8_t selector, std::size_t length) {
  static constexpr std::uint32_t kFixed[] = {0, 1, 2, 3, 4, 17};
  unsigned pick = selector % 12;
  if (pick < 6) return kFixed[pick];
  std::size_t size = length + pick - 6;
  return static_cast<std::uint32_t>(size < 2 ? 0 : size - 2);
}

// A list read whole, and again at the program's size against that.
template <typename Read>
std::string CheckList(Read read, std::size_t limit, std::uint8_t selector) {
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

  std::uint32_t size = SizeFor(selector, count);
  // Exactly `size` bytes, so that the sanitizer sees a write past them.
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
  return items;
}

// A value read whole, and again at the program's size against that.
std::string CheckValue(const std::string& section, const std::string& key,
                       std::size_t limit, std::uint8_t selector) {
  std::uint32_t big = static_cast<std::uint32_t>(limit + 2);
  auto full = std::make_unique<char[]>(big);
  std::uint32_t length = profile::GetPrivateProfileStringA(
      section.c_str(), key.c_str(), "dflt", full.get(), big, kFile);
  Check(length + 1 < big && full[length] == '\0', "value not ended");
  std::uint32_t size = SizeFor(selector, length);
  auto buffer = std::make_unique<char[]>(size);
  std::uint32_t got = profile::GetPrivateProfileStringA(
      section.c_str(), key.c_str(), "dflt",
      size == 0 ? nullptr : buffer.get(), size, kFile);
  if (size == 0) {
    Check(got == 0, "size 0 returned a value");
  } else {
    std::uint32_t want = length < size ? length : size - 1;
    Check(got == want, "value: wrong count");
    Check(std::memcmp(buffer.get(), full.get(), want) == 0 &&
              buffer[want] == '\0',
          "value: wrong bytes");
  }
  return std::string(full.get(), length);
}

std::string CheckNames(std::size_t limit, std::uint8_t selector) {
  return CheckList(
      [](char* b, std::uint32_t n) {
        return profile::GetPrivateProfileSectionNamesA(b, n, kFile);
      },
      limit, selector);
}

std::string CheckSection(const std::string& section, std::size_t limit,
                         std::uint8_t selector) {
  return CheckList(
      [&](char* b, std::uint32_t n) {
        return profile::GetPrivateProfileSectionA(section.c_str(), b, n,
                                                  kFile);
      },
      limit, selector);
}

std::string CheckKeys(const std::string& section, std::size_t limit,
                      std::uint8_t selector) {
  return CheckList(
      [&](char* b, std::uint32_t n) {
        return profile::GetPrivateProfileStringA(section.c_str(), nullptr, "",
                                                 b, n, kFile);
      },
      limit, selector);
}

// One of the first names of `list`, or `missing` (a name it lacks).
std::string Pick(std::string_view list, unsigned pick, std::string missing) {
  std::vector<std::string> names = Split(list);
  names.resize(std::min(names.size(), kPickable));
  pick %= names.size() + 1;
  if (pick < names.size()) return names[pick];
  while (Listed(list, missing)) missing += '_';
  return missing;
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

int Flush() {
  return profile::WritePrivateProfileStringA(nullptr, nullptr, nullptr, kFile);
}

// --- What a program runs.

struct Run {
  Program program;
  std::size_t limit = 0;  // room for every list and value of the file
  std::string names;      // the section list as last read
};

// One read the program picks, checked at its size.
void DoRead(Run& run) {
  const Program& p = run.program;
  std::string section = Pick(run.names, p.read >> 2, "no such section");
  switch (p.read & 3) {
    case 0:
      CheckSection(section, run.limit, p.size);
      break;
    case 1:
      CheckKeys(section, run.limit, p.size);
      break;
    case 2: {
      std::string keys = CheckKeys(section, run.limit, p.size);
      std::string key = Pick(keys, p.read >> 5, "no such key");
      std::string value = CheckValue(section, key, run.limit, p.size);
      if (!Listed(keys, key)) Check(value == "dflt", "missing key: no default");
      break;
    }
    default:
      // Section names again, through the string call.
      Check(CheckList(
                [](char* b, std::uint32_t n) {
                  return profile::GetPrivateProfileStringA(
                      nullptr, nullptr, nullptr, b, n, kFile);
                },
                run.limit, p.size) == run.names,
            "names differ between the two calls");
  }
}

// One write the program picks: it must read back, and once flushed change
// only its own lines.
void DoWrite(Run& run, std::uint8_t op) {
  // From the file as stored: where an edit left a line with a lone CR before
  // an empty LF line, the cache still holds the two lines that the stored
  // file reads as one line ended by CR LF, and the line comparison below
  // must see the lines the engine sees.
  profile::DropCacheForTesting();
  const std::uint8_t size = run.program.size;
  std::string section = Pick(run.names, op >> 2, "fz");
  if (!profile::IsSectionNameWritable(section)) section = "fz";
  const bool listed = Listed(run.names, section);
  std::string keys = CheckKeys(section, run.limit, size);
  std::string key = Pick(keys, op >> 5, "fz_key");
  if (!profile::IsKeyWritable(key)) key = "fz_key";
  // A value from the file where it can be written, made to differ.
  std::string value = CheckValue(section, key, run.limit, size) + "1";
  if (!profile::IsValueWritable(value)) value = "v";

  std::string before = FileBytes();
  switch (op & 3) {
    case 0: {  // set a key
      Check(profile::WritePrivateProfileStringA(section.c_str(), key.c_str(),
                                                value.c_str(), kFile) != 0,
            "key write failed");
      Check(CheckValue(section, key, run.limit, size) == value,
            "written key does not read back");
      Check(Flush() == 0, "flush failed");
      CheckKeyEdit(before, FileBytes(), section, key, listed, /*set=*/true);
      break;
    }
    case 1: {  // delete a key
      Check(profile::WritePrivateProfileStringA(section.c_str(), key.c_str(),
                                                nullptr, kFile) != 0,
            "key delete failed");
      Check(Flush() == 0, "flush failed");
      std::string after = FileBytes();
      CheckKeyEdit(before, after, section, key, listed, /*set=*/false);
      Check((after != before) == Listed(keys, key),
            "key delete: change does not match the key");
      break;
    }
    case 2: {  // replace or add a section
      std::string entry = key + "=" + value;
      std::string body = "fz_a=1\r\n; note\r\n\r\n" + entry + "\n";
      body.append(2, '\0');
      Check(profile::WritePrivateProfileSectionA(section.c_str(), body.c_str(),
                                                 kFile) != 0,
            "section write failed");
      std::string expected = std::string("fz_a=1\0; note\0", 14) + entry;
      expected.push_back('\0');
      Check(CheckSection(section, run.limit, size) == expected,
            "written section does not read back");
      Check(Flush() == 0, "flush failed");
      CheckEdit(before, FileBytes(), section, listed);
      break;
    }
    default: {  // delete a section: the first of its name goes
      Check(profile::WritePrivateProfileSectionA(section.c_str(), nullptr,
                                                 kFile) != 0,
            "section delete failed");
      Check(Flush() == 0, "flush failed");
      Edit removal = CheckEdit(before, FileBytes(), section, listed);
      Check(removal.added.empty(), "section delete added lines");
      std::vector<std::string> want = Split(run.names);
      auto it = std::find_if(want.begin(), want.end(), [&](const auto& n) {
        return profile::SameNameIgnoringCase(n, section);
      });
      if (it != want.end()) want.erase(it);
      Check(Split(CheckNames(run.limit, size)) == want,
            "delete removed the wrong section");
    }
  }
  run.names = CheckNames(run.limit, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  Run run;
  std::uint8_t program[kProgramSize] = {};
  std::size_t header = std::min(size, kProgramSize);
  std::memcpy(program, data, header);
  run.program = {program[0], program[1], program[2],
                 {program[3], program[4], program[5]}};
  std::string_view file(reinterpret_cast<const char*>(data) + header,
                        size - header);
  // Room for every list and value, also after the writes.
  run.limit = 2 * file.size() + 64;

  profile::DropCacheForTesting();
  Check(Memory().AddFile(kFile, file), "cannot write input");
  run.names = CheckNames(run.limit, run.program.size);
  DoRead(run);
  int writes = 1 + (run.program.writes & 3) % 3;
  for (int i = 0; i < writes; ++i) DoWrite(run, run.program.write[i]);
  if ((run.program.writes & 4) != 0) {
    // The flushed file reads as the cache did.
    std::string cached = std::move(run.names);
    std::string section = Pick(cached, run.program.read >> 2, "fz");
    std::string body = CheckSection(section, run.limit, run.program.size);
    profile::DropCacheForTesting();
    Check(CheckNames(run.limit, run.program.size) == cached,
          "names differ after the flush");
    Check(CheckSection(section, run.limit, run.program.size) == body,
          "section differs after the flush");
  }
  // Nothing stays allocated between inputs, so libFuzzer's leak check has
  // nothing to chase.
  profile::DropCacheForTesting();
  return 0;
}
