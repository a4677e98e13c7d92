// Each input is a short program followed by an INI file. The file goes on an
// in-memory file system; the program's bytes pick a buffer size, one read and
// one to three writes, and the sections and keys they work on from the
// file's own names. So every input does a small, bounded amount of work, and
// the fuzzer steers it. On every input:
// - every list read ends in two NULs at the count it returns and holds no
//   empty string before it; the read the program picks, and the read-back of
//   each write, are made again at the program's buffer size and keep the
//   cutting rules of a list or a value there;
// - each write reads back as written, and once flushed it changed only its
//   own lines of the file: every other line stays byte for byte;
// - where the program asks, the flushed file reads as the cache did, and the
//   last write, made again on a fresh read of the file as it stood before it,
//   writes the same bytes as it did through the cache.
// Reads and writes go through the cache from one write to the next, as the
// conversion makes them; only those checks read the file afresh. Past 500
// lines as one thing: the input program and its checks are one oracle.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/testing/memory_file_system.h"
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
                            // bit 2: check the cache against the file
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

// The same into *bytes, whose storage is kept.
void ReadBytes(std::string* bytes) {
  if (!Memory().ReadFile(kFile, bytes).ok()) bytes->clear();
}

// Calls `visit` with each item of a list until it returns true; returns
// whether one did.
template <typename Visit>
bool AnyItem(std::string_view list, Visit visit) {
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t end = std::min(list.find('\0', pos), list.size());
    if (visit(list.substr(pos, end - pos))) return true;
    pos = end + 1;
  }
  return false;
}

bool Listed(std::string_view list, std::string_view name) {
  return AnyItem(list, [&](std::string_view item) {
    return platform::SameNameIgnoringCase(item, name);
  });
}

// `list` without its first item named `name` (any case).
std::string Without(std::string_view list, std::string_view name) {
  std::string out(list);
  std::size_t pos = 0;
  AnyItem(list, [&](std::string_view item) {
    if (!platform::SameNameIgnoringCase(item, name)) {
      pos += item.size() + 1;
      return false;
    }
    out.erase(pos, item.size() + 1);
    return true;
  });
  return out;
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

// --- Checked reads. Each reads whole into a buffer with room to spare, and,
// when asked, again at the program's size against that.

struct Version;

struct Run {
  Program program;
  std::size_t limit = 0;  // room for every list and value of the file
  std::string names;      // the section list as last read
  // The file as it stands, and room for the next version: two versions kept
  // from input to input, so that their buffers are reused.
  Version* file = nullptr;
  Version* next = nullptr;
};

// What a buffer holds before a read: no NUL, so a NUL the read should have
// written and did not is seen as missing.
constexpr char kUnwritten = 'x';

// The buffer of the whole reads, kept from input to input.
char* Whole(std::uint32_t size) {
  static std::vector<char> buffer;
  if (buffer.size() < size) buffer.resize(size);
  std::memset(buffer.data(), kUnwritten, size);
  return buffer.data();
}

// Exactly `size` bytes on the heap, so that the sanitizer sees a write past
// them.
std::unique_ptr<char[]> Exact(std::uint32_t size) {
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(size);
  std::memset(buffer.get(), kUnwritten, size);
  return buffer;
}

template <typename Read>
std::string CheckList(Read read, const Run& run, bool sized) {
  std::uint32_t big = static_cast<std::uint32_t>(run.limit + 2);
  char* full = Whole(big);
  std::uint32_t count = read(full, big);
  Check(count + 1 < big && full[count] == '\0', "full list not closed");
  Check(count == 0 || full[count - 1] == '\0', "last item not NUL-ended");
  if (count == 0) Check(full[1] == '\0', "empty list without two NULs");
  // A caller walks the list up to its first empty string: that must be the
  // end the count gives.
  std::uint32_t walked = 0;
  while (walked < count && full[walked] != '\0') {
    walked += static_cast<std::uint32_t>(std::strlen(full + walked)) + 1;
  }
  Check(walked == count, "list holds an empty string before its end");
  std::string items(full, count);
  if (!sized) return items;

  std::uint32_t size = SizeFor(run.program.size, count);
  std::unique_ptr<char[]> buffer = Exact(size);
  std::uint32_t got = read(size == 0 ? nullptr : buffer.get(), size);
  if (size == 0) {
    Check(got == 0, "size 0 returned data");
  } else if (count + 1 <= size) {
    Check(got == count, "list that fits: wrong count");
    Check(std::memcmp(buffer.get(), items.data(), count) == 0 &&
              buffer[count] == '\0',
          "list that fits: wrong bytes");
    Check(count > 0 || size == 1 || buffer[1] == '\0',
          "empty list without two NULs");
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

std::string CheckValue(const std::string& section, const std::string& key,
                       const Run& run, bool sized) {
  std::uint32_t big = static_cast<std::uint32_t>(run.limit + 2);
  char* full = Whole(big);
  std::uint32_t length = profile::GetPrivateProfileStringA(
      section.c_str(), key.c_str(), "dflt", full, big, kFile);
  Check(length + 1 < big && full[length] == '\0', "value not ended");
  std::string value(full, length);
  if (!sized) return value;

  std::uint32_t size = SizeFor(run.program.size, length);
  std::unique_ptr<char[]> buffer = Exact(size);
  std::uint32_t got = profile::GetPrivateProfileStringA(
      section.c_str(), key.c_str(), "dflt",
      size == 0 ? nullptr : buffer.get(), size, kFile);
  if (size == 0) {
    Check(got == 0, "size 0 returned a value");
  } else {
    std::uint32_t want = length < size ? length : size - 1;
    Check(got == want, "value: wrong count");
    Check(std::memcmp(buffer.get(), value.data(), want) == 0 &&
              buffer[want] == '\0',
          "value: wrong bytes");
  }
  return value;
}

std::string CheckNames(const Run& run, bool sized) {
  return CheckList(
      [](char* b, std::uint32_t n) {
        return profile::GetPrivateProfileSectionNamesA(b, n, kFile);
      },
      run, sized);
}

std::string CheckSection(const std::string& section, const Run& run,
                         bool sized) {
  return CheckList(
      [&](char* b, std::uint32_t n) {
        return profile::GetPrivateProfileSectionA(section.c_str(), b, n,
                                                  kFile);
      },
      run, sized);
}

std::string CheckKeys(const std::string& section, const Run& run,
                      bool sized) {
  return CheckList(
      [&](char* b, std::uint32_t n) {
        return profile::GetPrivateProfileStringA(section.c_str(), nullptr, "",
                                                 b, n, kFile);
      },
      run, sized);
}

// One of the first names of `list`, or `missing` (a name it lacks).
std::string Pick(std::string_view list, unsigned pick, std::string missing) {
  std::size_t n = 0;
  AnyItem(list, [&](std::string_view) { return ++n == kPickable; });
  pick %= n + 1;
  if (pick < n) {
    std::string_view picked;
    AnyItem(list, [&](std::string_view item) {
      picked = item;
      return pick-- == 0;
    });
    return std::string(picked);
  }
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
void Lines(std::string_view bytes, std::vector<std::string_view>* lines) {
  lines->clear();
  if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    lines->push_back(bytes.substr(start, i + 1 - start));
    start = i + 1;
  }
  if (start < bytes.size()) lines->push_back(bytes.substr(start));
}

// One version of the file: its bytes, and its lines as views into them.
struct Version {
  std::string bytes;
  std::vector<std::string_view> lines;

  void Read() {
    ReadBytes(&bytes);
    Lines(bytes, &lines);
  }
};

bool HasEnd(std::string_view line) {
  return !line.empty() && (line.back() == '\n' || line.back() == '\r');
}

std::string_view Text(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && line[end] != '\r' && line[end] != '\n' &&
         line[end] != '\0') {
    ++end;
  }
  return line.substr(0, end);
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
  return name && platform::SameNameIgnoringCase(*name, wanted);
}

// The value of an entry line: trimmed, after its first "=".
std::string_view EntryValue(std::string_view line) {
  std::string_view t = Blankless(Text(line), true, true);
  return Blankless(t.substr(t.find('=') + 1), true, false);
}

// The lines of the first section `name`: its body, behind its header. Empty
// when there is none.
std::pair<std::size_t, std::size_t> Body(const std::vector<std::string_view>& lines,
                                         std::string_view name) {
  std::size_t at = 0;
  while (at < lines.size() && !Names(HeaderName(lines[at]), name)) ++at;
  if (at == lines.size()) return {at, at};
  std::size_t end = ++at;
  while (end < lines.size() && !HeaderName(lines[end])) ++end;
  return {at, end};
}

// What a write changed, as whole lines: the lines after the common first
// and last ones. A write ends the file's last line before it adds lines
// behind it, and turns a lone CR into CR LF where an edit put an empty LF
// line behind it; such a line counts as unchanged.
struct Edit {
  const std::vector<std::string_view>& before;
  const std::vector<std::string_view>& after;
  std::size_t at = 0;       // first changed line of `before`
  std::size_t removed = 0;  // lines of `before` from `at` on
  std::size_t added = 0;    // lines of `after` from `at` on

  std::string_view Removed(std::size_t i) const { return before[at + i]; }
  std::string_view Added(std::size_t i) const { return after[at + i]; }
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

Edit Diff(const Version& before, const Version& after) {
  const std::vector<std::string_view>& a = before.lines;
  const std::vector<std::string_view>& b = after.lines;
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  Edit edit{a, b, head, a.size() - head - tail, b.size() - head - tail};
  if (edit.removed > 0 && edit.added > 0 &&
      IsEnded(edit.Removed(0), edit.Added(0))) {
    ++edit.at;
    --edit.removed;
    --edit.added;
  }
  return edit;
}

// Checks that a flushed write that touched `section` changed only lines of
// that section (its header, its body) or appended it at the end. Every other
// line, and the byte-order mark, stays byte for byte.
Edit CheckEdit(const Version& before, const Version& after,
               std::string_view section, bool existed) {
  Check((before.bytes.compare(0, kBom.size(), kBom) == 0) ==
            (after.bytes.compare(0, kBom.size(), kBom) == 0),
        "byte-order mark not kept");
  Edit edit = Diff(before, after);
  for (std::size_t i = 0; i < edit.removed + edit.added; ++i) {
    std::optional<std::string_view> name = HeaderName(
        i < edit.removed ? edit.Removed(i) : edit.Added(i - edit.removed));
    Check(!name || Names(name, section), "a write touched another header");
  }
  if (edit.removed == 0 && edit.added == 0) return edit;
  if (existed) {
    // The section the first changed line belongs to.
    std::size_t end = edit.at + (edit.removed == 0 ? 0 : 1);
    std::optional<std::string_view> owner;
    for (std::size_t i = end; i > 0 && !owner; --i) {
      owner = HeaderName(edit.before[i - 1]);
    }
    Check(Names(owner, section), "a write changed lines of another section");
  } else {
    Check(edit.at == edit.before.size() && edit.removed == 0,
          "a new section not appended at the end");
  }
  return edit;
}

// The same for a key write or delete: at most the one entry line of `key`
// changed or went, and a set adds at most that line and the section's
// header.
void CheckKeyEdit(const Version& before, const Version& after,
                  std::string_view section, std::string_view key,
                  bool existed, bool set) {
  Edit edit = CheckEdit(before, after, section, existed);
  Check(edit.removed <= 1, "a key write changed several lines");
  if (edit.removed == 1) {
    Check(Names(EntryKey(edit.Removed(0)), key),
          "a key write changed another line");
  }
  Check(edit.added <= (set ? 2u : 0u), "a key write added lines");
}

int Flush() {
  return profile::WritePrivateProfileStringA(nullptr, nullptr, nullptr, kFile);
}

// --- What a program runs.

// One read the program picks, checked at its size.
void DoRead(Run& run) {
  const Program& p = run.program;
  std::string section = Pick(run.names, p.read >> 2, "no such section");
  switch (p.read & 3) {
    case 0:
      CheckSection(section, run, /*sized=*/true);
      break;
    case 1:
      CheckKeys(section, run, /*sized=*/true);
      break;
    case 2: {
      std::string keys = CheckKeys(section, run, /*sized=*/false);
      std::string key = Pick(keys, p.read >> 5, "no such key");
      std::string value = CheckValue(section, key, run, /*sized=*/true);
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
                run, /*sized=*/true) == run.names,
            "names differ between the two calls");
      CheckNames(run, /*sized=*/true);
  }
}

// What a write works on: names from the file where they can be written.
struct Target {
  std::uint8_t op = 0;  // bits 0-1 of the program's write byte
  std::string section;
  bool listed = false;  // the section is in the file
  std::string keys;     // its keys
  std::string key;
  std::string value;  // a value from the file, made to differ
  const char* ending = "";  // after a written section's last line, if any
};

// Names from the engine's section list; keys and values from the file's
// lines as split above, which costs no profile call.
Target PickTarget(const Run& run, std::uint8_t op) {
  static constexpr const char* kEndings[] = {"\n", "\r", ""};
  Target t;
  t.op = op & 3;
  t.ending = kEndings[(op >> 5) % 3];
  t.section = Pick(run.names, op >> 2, "fz");
  if (!profile::IsSectionNameWritable(t.section)) t.section = "fz";
  t.listed = Listed(run.names, t.section);
  if (t.op == 3) return t;
  const std::vector<std::string_view>& lines = run.file->lines;
  auto [begin, end] = Body(lines, t.section);
  for (std::size_t i = begin; i < end; ++i) {
    std::optional<std::string_view> key = EntryKey(lines[i]);
    if (key && !key->empty()) {
      t.keys.append(*key);
      t.keys.push_back('\0');
    }
  }
  t.key = Pick(t.keys, op >> 5, "fz_key");
  if (!profile::IsKeyWritable(t.key)) t.key = "fz_key";
  if (t.op == 1) return t;
  t.value = "dflt";
  for (std::size_t i = begin; i < end; ++i) {
    if (Names(EntryKey(lines[i]), t.key)) {
      t.value = EntryValue(lines[i]);
      break;
    }
  }
  t.value += "1";
  if (!profile::IsValueWritable(t.value)) t.value = "v";
  return t;
}

std::string Entry(const Target& t) { return t.key + "=" + t.value; }

// Makes the write; returns the call's result.
int Write(const Target& t) {
  switch (t.op) {
    case 0:
      return profile::WritePrivateProfileStringA(
          t.section.c_str(), t.key.c_str(), t.value.c_str(), kFile);
    case 1:
      return profile::WritePrivateProfileStringA(t.section.c_str(),
                                                 t.key.c_str(), nullptr, kFile);
    case 2: {
      std::string body = "fz_a=1\r\n; note\r\n\r\n" + Entry(t) + t.ending;
      body.append(2, '\0');
      return profile::WritePrivateProfileSectionA(t.section.c_str(),
                                                  body.c_str(), kFile);
    }
    default:
      return profile::WritePrivateProfileSectionA(t.section.c_str(), nullptr,
                                                  kFile);
  }
}

// One write the program picks: it must read back, and once flushed change
// only its own lines. With `again`, the same write is then made on a fresh
// read of the file as it stood before: it must write the same bytes.
void DoWrite(Run& run, std::uint8_t op, bool again) {
  const Target t = PickTarget(run, op);
  const Version& before = *run.file;
  Check(Write(t) != 0, "write failed");
  switch (t.op) {
    case 0:
      Check(CheckValue(t.section, t.key, run, /*sized=*/true) == t.value,
            "written key does not read back");
      break;
    case 2: {
      std::string expected = std::string("fz_a=1\0; note\0", 14) + Entry(t);
      expected.push_back('\0');
      Check(CheckSection(t.section, run, /*sized=*/true) == expected,
            "written section does not read back");
      break;
    }
    default:
      break;
  }
  Check(Flush() == 0, "flush failed");
  Version& after = *run.next;
  after.Read();
  const std::string names = CheckNames(run, /*sized=*/false);
  switch (t.op) {
    case 0:
      CheckKeyEdit(before, after, t.section, t.key, t.listed, /*set=*/true);
      break;
    case 1:
      CheckKeyEdit(before, after, t.section, t.key, t.listed, /*set=*/false);
      Check((after.bytes != before.bytes) == Listed(t.keys, t.key),
            "key delete: change does not match the key");
      break;
    case 2:
      CheckEdit(before, after, t.section, t.listed);
      break;
    default: {  // the first section of the name goes
      Check(CheckEdit(before, after, t.section, t.listed).added == 0,
            "section delete added lines");
      Check(names == Without(run.names, t.section),
            "delete removed the wrong section");
    }
  }
  run.names = names;
  std::swap(run.file, run.next);
  if (!again) return;

  // The flushed file reads as the cache did...
  std::string section = Pick(names, run.program.read >> 2, "fz");
  std::string body = CheckSection(section, run, /*sized=*/false);
  profile::DropCacheForTesting();
  Check(CheckNames(run, /*sized=*/false) == names,
        "names differ after the flush");
  Check(CheckSection(section, run, /*sized=*/false) == body,
        "section differs after the flush");
  // ...and the cache went on as the file would: the same write on the file
  // read afresh writes the same bytes.
  profile::DropCacheForTesting();
  Check(Memory().AddFile(kFile, before.bytes), "cannot write input");
  Check(Write(t) != 0, "write on the file read again failed");
  Check(Flush() == 0, "flush failed");
  Check(FileBytes() == after.bytes,
        "cache and file read again write differently");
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

  static Version versions[2];
  run.file = &versions[0];
  run.next = &versions[1];
  profile::DropCacheForTesting();
  Check(Memory().AddFile(kFile, file), "cannot write input");
  run.file->Read();
  run.names = CheckNames(run, /*sized=*/false);
  DoRead(run);
  int writes = 1 + (run.program.writes & 3) % 3;
  for (int i = 0; i < writes; ++i) {
    // Checking the last write against the file read afresh tells something
    // only after an earlier write has gone through the cache.
    bool again = (run.program.writes & 4) != 0 && i > 0 && i == writes - 1;
    DoWrite(run, run.program.write[i], again);
  }
  // Nothing stays allocated between inputs, so libFuzzer's leak check has
  // nothing to chase.
  profile::DropCacheForTesting();
  return 0;
}
