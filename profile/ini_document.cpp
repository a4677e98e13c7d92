// The INI document whole, past 500 lines as one thing: its parse, reads and
// edits all work on the line model and the name index that nothing outside
// this file sees.
#include "profile/ini_document.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/ascii_case.h"
#include "profile/ini_lines.h"

namespace profile {
namespace {

using ini_lines::HeaderName;
using ini_lines::IsCommentStart;
using ini_lines::kBom;
using ini_lines::LineBreaks;
using ini_lines::ReadSectionLine;
using ini_lines::SplitEntry;
using ini_lines::Trim;
using ini_lines::TrimLeft;
using ini_lines::TrimRight;

// Sections a parse makes room for at most before it sees them.
constexpr std::size_t kReservedSections = 4096;
// Tombstones are swept once they are this many and outnumber live sections.
constexpr std::size_t kCompactMinimum = 64;

// True for an empty string and for one of only blanks. A NUL-only line counts as blank once it has
// gone through ReadText.
bool IsBlank(std::string_view s) { return TrimLeft(s).empty(); }

// What every read sees of a line: its text up to the first NUL.
std::string_view ReadText(const IniLine& line) {
  return ini_lines::ReadText(line.text);
}

// The index key: the name trimmed and upper-cased, so " ab " and "AB" land on the same entry.
std::string IndexKey(std::string_view name) {
  return platform::UpperCased(Trim(name));
}

// kNone yields no bytes, so a last line that had no line end is written back without one.
std::string_view EndText(LineEnd end) {
  switch (end) {
    case LineEnd::kLf:
      return "\n";
    case LineEnd::kCrLf:
      return "\r\n";
    case LineEnd::kCr:
      return "\r";
    case LineEnd::kNone:
      break;
  }
  return "";
}

void AppendLine(const IniLine& line, std::string* out) {
  out->append(line.text);
  out->append(EndText(line.end));
}

// Room for `lines` written out, or listed with a NUL after each.
std::size_t SizeOf(const std::vector<IniLine>& lines) {
  // The 2 bytes per line cover the longest line end (CR LF) or one NUL, so this is an upper bound
  // for reserve and never short.
  std::size_t size = 0;
  for (const IniLine& line : lines) size += line.text.size() + 2;
  return size;
}

// A body grows line by line while a file is parsed; most sections are
// short, so the first allocation takes room for a few lines.
constexpr std::size_t kFirstLines = 8;

void AddLine(IniLine line, std::vector<IniLine>* lines) {
  // Reserves only on the first line added; after that the vector grows as usual.
  if (lines->capacity() == 0) lines->reserve(kFirstLines);
  lines->push_back(std::move(line));
}

// Index of the first entry `key` in `lines`, or lines.size().
std::size_t FindKey(const std::vector<IniLine>& lines, std::string_view key) {
  // SplitEntry decides what is an entry and what its key is; the first case-blind match wins, so a
  // later duplicate key is never found here.
  std::string_view wanted = Trim(key);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view k, v;
    if (SplitEntry(ReadText(lines[i]), &k, &v) &&
        platform::SameNameIgnoringCase(k, wanted)) {
      return i;
    }
  }
  return lines.size();
}

bool HasLineBreak(std::string_view s) {
  return s.find('\r') != std::string_view::npos ||
         s.find('\n') != std::string_view::npos;
}

}  // namespace

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument doc;
  // The mark is remembered and stripped, so the first header is seen even when it follows the
  // mark.
  if (bytes.substr(0, kBom.size()) == kBom) {
    doc.has_bom_ = true;
    bytes.remove_prefix(kBom.size());
  }
  // Every header holds a "[": room for that many sections (up to a bound,
  // as "[" may stand anywhere), so that neither the sections nor the index
  // grow step by step.
  std::size_t brackets = 0;
  // The count stops at kReservedSections, so a file full of "[" cannot make the parse reserve a
  // huge table.
  for (std::size_t at = bytes.find('[');
       at != std::string_view::npos && brackets < kReservedSections;
       at = bytes.find('[', at + 1)) {
    ++brackets;
  }
  doc.sections_.reserve(brackets);
  doc.index_.reserve(brackets);
  LineBreaks breaks(bytes);
  std::size_t pos = 0;
  // A break at the very end of the bytes leaves pos at bytes.size(), so no empty last line is
  // made. An empty input gives no lines at all.
  while (pos < bytes.size()) {
    IniLine line;
    std::size_t stop = 0, next = 0;
    // No further break: the rest is the last line, and its end stays kNone.
    if (!breaks.Next(pos, &stop, &next, &line.end)) {
      line.text = bytes.substr(pos);
      pos = bytes.size();
    } else {
      line.text = bytes.substr(pos, stop - pos);
      pos = next;
    }
    std::string_view name;
    // A header starts a new section. Lines before any header go to preamble_, and all later ones
    // go to the newest section.
    if (HeaderName(ReadText(line), &name)) {
      std::string owned(name);
      doc.AddSection(std::move(line), std::move(owned));
    } else if (doc.sections_.empty()) {
      AddLine(std::move(line), &doc.preamble_);
    } else {
      AddLine(std::move(line), &doc.sections_.back().lines);
    }
  }
  return doc;
}

std::string IniDocument::Serialize() const {
  // The estimate counts the mark even when it is absent, and counts tombstones (their header is
  // cleared, so 2 bytes each). It is therefore never short.
  std::size_t size = kBom.size() + SizeOf(preamble_);
  for (const Section& section : sections_) {
    size += section.header.text.size() + 2 + SizeOf(section.lines);
  }
  std::string out;
  out.reserve(size);
  if (has_bom_) out.append(kBom);
  for (const IniLine& line : preamble_) AppendLine(line, &out);
  for (const Section& section : sections_) {
    if (section.deleted) continue;
    AppendLine(section.header, &out);
    for (const IniLine& line : section.lines) AppendLine(line, &out);
  }
  return out;
}

bool IniDocument::HasSection(std::string_view name) const {
  return Find(name) != nullptr;
}

std::string IniDocument::SectionList(std::string_view name) const {
  std::string out;
  SectionList(name, &out);
  return out;
}

std::string IniDocument::SectionNameList() const {
  std::string out;
  SectionNameList(&out);
  return out;
}

std::string IniDocument::KeyNameList(std::string_view section) const {
  std::string out;
  KeyNameList(section, &out);
  return out;
}

// Each listed line ends in a NUL. For example, "  k = v " becomes "k=v\0", and a comment "; c"
// becomes "; c\0". Blank lines are skipped.
void IniDocument::SectionList(std::string_view name, std::string* out) const {
  out->clear();
  const Section* section = Find(name);
  if (section == nullptr) return;
  out->reserve(SizeOf(section->lines));
  for (const IniLine& line : section->lines) {
    std::string_view key, value;
    if (SplitEntry(ReadText(line), &key, &value)) {
      out->append(key);
      out->push_back('=');
      out->append(value);
    } else {
      std::string_view t = Trim(ReadText(line));
      if (t.empty()) continue;
      out->append(t);
    }
    out->push_back('\0');
  }
}

void IniDocument::SectionNameList(std::string* out) const {
  out->clear();
  std::size_t size = 0;
  // Sums over tombstones too: an upper bound. Same-named live sections are each listed, so a name
  // can appear more than once.
  for (const Section& section : sections_) size += section.name.size() + 1;
  out->reserve(size);
  for (const Section& section : sections_) {
    if (section.deleted || section.name.empty()) continue;
    out->append(section.name);
    out->push_back('\0');
  }
}

void IniDocument::KeyNameList(std::string_view name, std::string* out) const {
  out->clear();
  const Section* section = Find(name);
  if (section == nullptr) return;
  out->reserve(SizeOf(section->lines));
  for (const IniLine& line : section->lines) {
    std::string_view key, value;
    // An entry with an empty key, as in "=v", gives no name.
    if (!SplitEntry(ReadText(line), &key, &value) || key.empty()) continue;
    out->append(key);
    out->push_back('\0');
  }
}

std::vector<std::string_view> IniDocument::SectionNames() const {
  // A section is the first of its name unless a live one links on to it.
  std::vector<bool> later(sections_.size(), false);
  for (const Section& section : sections_) {
    if (!section.deleted && section.next_same != kNoSection) {
      later[section.next_same] = true;
    }
  }
  std::vector<std::string_view> names;
  // index_ holds one entry per live name, so this reserve is exact.
  names.reserve(index_.size());
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    const Section& section = sections_[i];
    if (section.deleted || later[i] || section.name.empty()) continue;
    names.push_back(section.name);
  }
  return names;
}

std::vector<SectionLine> IniDocument::SectionLines(
    std::string_view name) const {
  std::vector<SectionLine> out;
  const Section* section = Find(name);
  if (section == nullptr) return out;
  out.reserve(section->lines.size());
  for (const IniLine& line : section->lines) {
    SectionLine read;
    // Only lines that ReadSectionLine accepts become a SectionLine.
    if (ReadSectionLine(ReadText(line), &read)) out.push_back(read);
  }
  return out;
}

std::optional<std::string_view> IniDocument::Value(std::string_view name,
                                                   std::string_view key) const {
  const Section* section = Find(name);
  if (section == nullptr) return std::nullopt;
  std::size_t i = FindKey(section->lines, key);
  if (i == section->lines.size()) return std::nullopt;
  std::string_view k, value;
  // FindKey already proved this line an entry, so the split's result need not be checked.
  SplitEntry(ReadText(section->lines[i]), &k, &value);
  return value;
}

void IniDocument::ReplaceSection(std::string_view name,
                                 std::vector<std::string> lines) {
  // Whether the new body brings its own trailing blank line (see below).
  const bool ends_blank = !lines.empty() && IsBlank(lines.back());
  Section* section = Find(name);
  // A body that brings its own trailing blank line replaces the separator;
  // otherwise keeping it would make every rewrite add one more blank line.
  // The old body's lines from `keep` on stay.
  std::size_t keep = 0;
  if (section != nullptr) {
    const std::vector<IniLine>& old = section->lines;
    keep = old.size();
    while (!ends_blank && keep > 0 && IsBlank(ReadText(old[keep - 1]))) --keep;
  }
  std::vector<IniLine> body;
  body.reserve(lines.size() +
               (section != nullptr ? section->lines.size() - keep : 0));
  for (std::string& text : lines) body.push_back(NewLine(std::move(text)));

  if (section == nullptr) {
    AppendSection(name, std::move(body));
    return;
  }
  std::vector<IniLine>& old = section->lines;
  for (std::size_t i = keep; i < old.size(); ++i) {
    body.push_back(std::move(old[i]));
  }
  // A header that closed the file without a line end gets one before a body follows; otherwise the
  // header and the first body line would be written as one line.
  if (!body.empty() && section->header.end == LineEnd::kNone) {
    EndLine(&section->header);
  }
  old = std::move(body);
  // Any new line may be an empty LF line right after a CR line, so every position is checked.
  for (std::size_t i = 0; i < old.size(); ++i) MendJoin(section, i);
}

bool IniDocument::DeleteSection(std::string_view name) {
  // The index leads straight to the first section of the name. The next one of that name, if any,
  // becomes the first; with none left, the name leaves the index.
  auto it = index_.find(IndexKey(name));
  if (it == index_.end()) return false;
  std::size_t at = it->second.first;
  Section& section = sections_[at];
  if (section.next_same == kNoSection) {
    index_.erase(it);
  } else {
    it->second.first = section.next_same;
  }
  section.deleted = true;
  // The body and header are dropped now to free them. The tombstone keeps its slot, so the indices
  // of later sections stay valid.
  section.lines = {};
  section.header = {};
  ++tombstones_;
  // line_end reads the first live header, so it must skip this tombstone.
  if (at == first_live_) {
    while (first_live_ < sections_.size() && sections_[first_live_].deleted) {
      ++first_live_;
    }
  }
  // For example, 64 tombstones among 100 sections: 128 > 100, so Compact runs. With 63 tombstones
  // it waits, however small the document.
  if (tombstones_ >= kCompactMinimum && tombstones_ * 2 > sections_.size()) {
    Compact();
  }
  return true;
}

void IniDocument::SetValue(std::string_view name, std::string_view key,
                           std::string_view value) {
  std::string text;
  text.reserve(key.size() + 1 + value.size());
  text.append(key);
  text.push_back('=');
  text.append(value);

  Section* section = Find(name);
  if (section == nullptr) {
    std::vector<IniLine> body;
    body.push_back(NewLine(std::move(text)));
    AppendSection(name, std::move(body));
    return;
  }
  std::vector<IniLine>& lines = section->lines;
  std::size_t i = FindKey(lines, key);
  if (i < lines.size()) {
    // Only the text changes, so the line keeps its own line end.
    lines[i].text = std::move(text);
    return;
  }
  std::size_t at = lines.size();
  while (at > 0 && IsBlank(ReadText(lines[at - 1]))) --at;
  IniLine& before = at == 0 ? section->header : lines[at - 1];
  if (before.end == LineEnd::kNone) EndLine(&before);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
               NewLine(std::move(text)));
  // The line after the new one may be an empty LF line; if the new line took a lone CR as the
  // file's line end, the pair must be mended.
  MendJoin(section, at + 1);
}

bool IniDocument::DeleteKey(std::string_view name, std::string_view key) {
  Section* section = Find(name);
  if (section == nullptr) return false;
  std::vector<IniLine>& lines = section->lines;
  std::size_t i = FindKey(lines, key);
  if (i == lines.size()) return false;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
  // The erase brings line i-1 (or the header) next to the line now at i, which may form a CR /
  // empty-LF pair.
  MendJoin(section, i);
  return true;
}

const IniDocument::Section* IniDocument::Find(std::string_view name) const {
  auto it = index_.find(IndexKey(name));
  if (it == index_.end()) return nullptr;
  // Always the first live section of the name; later ones are reached only through next_same.
  return &sections_[it->second.first];
}

IniDocument::Section* IniDocument::Find(std::string_view name) {
  return const_cast<Section*>(std::as_const(*this).Find(name));
}

void IniDocument::AddSection(IniLine header, std::string name) {
  Section section;
  section.header = std::move(header);
  section.name = std::move(name);
  sections_.push_back(std::move(section));
  Index(sections_.size() - 1);
}

void IniDocument::Index(std::size_t at) {
  // A new name gets Named{at, at}. A known one has its last section linked on to `at`, and `at`
  // becomes the last.
  auto [it, added] =
      index_.try_emplace(IndexKey(sections_[at].name), Named{at, at});
  if (!added) {
    sections_[it->second.last].next_same = at;
    it->second.last = at;
  }
  // `at` now ends its chain. This also clears a link that Compact carried over from before the
  // sweep.
  sections_[at].next_same = kNoSection;
}

void IniDocument::AppendSection(std::string_view name,
                                std::vector<IniLine> lines) {
  // Without this, a last line that has no end would run into the new header when written.
  if (IniLine* last = LastLine();
      last != nullptr && last->end == LineEnd::kNone) {
    EndLine(last);
  }
  std::string header;
  header.reserve(name.size() + 2);
  header.push_back('[');
  header.append(name);
  header.push_back(']');
  // The header spells the name as given, the stored name trimmed; both parse back to the same
  // trimmed name.
  AddSection(NewLine(std::move(header)), std::string(Trim(name)));
  sections_.back().lines = std::move(lines);
}

LineEnd IniDocument::line_end() const {
  const IniLine* first = nullptr;
  if (!preamble_.empty()) {
    first = &preamble_.front();
  } else if (first_live_ < sections_.size()) {
    first = &sections_[first_live_].header;
  }
  // An empty document, or a first line without an end, gives CR LF. For example, "[A]\n[B]" with
  // [A] deleted leaves "[B]" without an end, so new lines end in CR LF.
  return first != nullptr && first->end != LineEnd::kNone ? first->end
                                                          : LineEnd::kCrLf;
}

void IniDocument::EndLine(IniLine* line) const { line->end = line_end(); }

void IniDocument::MendJoin(Section* section, std::size_t i) {
  std::vector<IniLine>& lines = section->lines;
  // Only an empty line ending in LF can be swallowed by a CR before it.
  if (i >= lines.size() || !lines[i].text.empty() ||
      lines[i].end != LineEnd::kLf) {
    return;
  }
  IniLine& before = i == 0 ? section->header : lines[i - 1];
  // For example, "[S]\rk=1\n\n" with k deleted leaves header "[S]" CR before "" LF; the header
  // becomes CR LF, written "[S]\r\n\n".
  if (before.end == LineEnd::kCr) before.end = LineEnd::kCrLf;
}

IniLine IniDocument::NewLine(std::string text) const {
  IniLine line{std::move(text), LineEnd::kNone};
  EndLine(&line);
  return line;
}

IniLine* IniDocument::LastLine() {
  for (auto it = sections_.rbegin(); it != sections_.rend(); ++it) {
    if (it->deleted) continue;
    // The last line that would be written: the last line of the last live section, or its header
    // when the body is empty, else the preamble's.
    return it->lines.empty() ? &it->header : &it->lines.back();
  }
  return preamble_.empty() ? nullptr : &preamble_.back();
}

void IniDocument::Compact() {
  std::vector<Section> live;
  live.reserve(sections_.size() - tombstones_);
  for (Section& section : sections_) {
    if (!section.deleted) live.push_back(std::move(section));
  }
  // The moves shift the indices of the sections, so the index and every next_same link must be
  // rebuilt below.
  sections_ = std::move(live);
  tombstones_ = 0;
  first_live_ = 0;
  index_.clear();
  // Rebuilt in file order, so each name's first section, and with it the one reads find, is the
  // same as before the sweep.
  for (std::size_t i = 0; i < sections_.size(); ++i) Index(i);
}

bool IsSectionNameWritable(std::string_view name) {
  return !Trim(name).empty() && name.find(']') == std::string_view::npos &&
         !HasLineBreak(name);
}

bool IsKeyWritable(std::string_view key) {
  std::string_view t = Trim(key);
  return !t.empty() && !IsCommentStart(t.front()) && t.front() != '[' &&
         key.find('=') == std::string_view::npos && !HasLineBreak(key);
}

bool IsValueWritable(std::string_view value) { return !HasLineBreak(value); }

bool IsBodyLineWritable(std::string_view line) {
  std::string_view name;
  // A body line that parses as a header would start a section of its own when read back.
  return !HasLineBreak(line) && !HeaderName(line, &name);
}

std::vector<std::string> SplitBodyList(const char* list) {
  // Room for every line at once: a string gives one line and one more at
  // each break at most.
  std::size_t most = 0;
  // The list ends at its first empty string; each step skips a string and its NUL.
  for (const char* s = list; *s != '\0'; s += std::strlen(s) + 1) {
    std::string_view text(s);
    // A CR LF counts twice here, so `most` may exceed the real count. For example, "a\r\nb\n"
    // counts 4 and gives 2 lines.
    most += 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r') +
                                         std::count(text.begin(), text.end(), '\n'));
  }
  std::vector<std::string> lines;
  lines.reserve(most);
  for (const char* s = list; *s != '\0'; s += std::strlen(s) + 1) {
    std::string_view text(s);
    LineBreaks breaks(text);
    std::size_t pos = 0;
    // As in Parse, a break at the end of the string adds no empty line.
    while (pos < text.size()) {
      std::size_t stop = 0, next = 0;
      LineEnd end;
      if (!breaks.Next(pos, &stop, &next, &end)) {
        lines.emplace_back(text.substr(pos));
        break;
      }
      lines.emplace_back(text.substr(pos, stop - pos));
      pos = next;
    }
  }
  return lines;
}

}  // namespace profile
