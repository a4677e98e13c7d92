// One INI file in memory: parsed once, indexed by section name, edited in
// place and written back line for line. Pure: no file access.
//
// Dialect: a header is "[", the name with surrounding blanks removed, "]";
// text after "]" is ignored. Lines before the first header belong to no
// section. Names match without regard to ASCII case; the first of two
// same-named sections or keys is the one read and the one written. A UTF-8
// byte-order mark is skipped and written back. A line ends at CR LF, LF or a
// lone CR (old editors and some controllers end lines with CR alone). A NUL
// ends a line's text for every read, so a line of NULs (what a power loss
// can leave) reads as blank. Untouched lines keep their bytes and their own
// line end, but for a lone CR that an edit puts before an empty LF line: it
// becomes CR LF, as the two would read back as one line. New lines take the
// line end of the file's first line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace profile {

enum class LineEnd : std::uint8_t { kNone, kLf, kCrLf, kCr };

struct IniLine {
  std::string text;  // without its line end; may hold NULs
  LineEnd end = LineEnd::kNone;
};

// A non-blank line of a section as the reads see it: an entry, with its key
// and value as Value and KeyNameList read them, or another line (a comment,
// text without "="), trimmed. Views into the document: valid until the next
// edit.
struct SectionLine {
  bool entry = false;
  std::string_view key;   // of an entry; empty in "=value"
  std::string_view text;  // an entry's value, or the other line
  bool operator==(const SectionLine&) const = default;
};

class IniDocument {
 public:
  // Never fails: every byte string is some INI file.
  static IniDocument Parse(std::string_view bytes);
  std::string Serialize() const;

  // The line end new lines get: that of the file's first line as it now
  // stands (what a read of the written file would find), else CR LF.
  LineEnd line_end() const;

  // --- Reads. Lists come as NUL-ended strings, without the closing NUL.

  bool HasSection(std::string_view name) const;

  // Every non-blank line of the first section `name`, in file order, trimmed
  // at both ends; entries as key=value without the blanks around the first
  // "=". Empty when the section is missing or has no such line.
  std::string SectionList(std::string_view name) const;

  // Names of all sections in file order (an empty name cannot be listed and
  // is left out).
  std::string SectionNameList() const;

  // Keys of the entries of the first section `name`, in file order.
  std::string KeyNameList(std::string_view section) const;

  // The three lists above into *out, which they replace: a caller that keeps
  // one string for them allocates only when a list outgrows it.
  void SectionList(std::string_view name, std::string* out) const;
  void SectionNameList(std::string* out) const;
  void KeyNameList(std::string_view section, std::string* out) const;

  // The names the reads find, in file order: each once, spelled as its
  // first section spells it; an empty name is left out, as SectionNameList
  // leaves it. Views into the document: valid until the next edit.
  std::vector<std::string_view> SectionNames() const;

  // The lines SectionList lists, one by one, not joined into text.
  std::vector<SectionLine> SectionLines(std::string_view name) const;

  // Trimmed value of the first entry `key` of the first section `section`.
  // Points into the document: valid until the next edit.
  std::optional<std::string_view> Value(std::string_view section,
                                        std::string_view key) const;

  // --- Edits. The callers check names with the Is*Writable tests below
  // first; a name or text that fails them would not read back.

  // Replaces the body of the first section `name` by `lines`, each written
  // as it stands. The section's trailing blank lines (the separator before
  // the next header) stay, unless the new body ends in a blank line itself.
  // A missing section is appended at the end as "[name]" and `lines`.
  void ReplaceSection(std::string_view name, std::vector<std::string> lines);

  // Removes the first section `name`, header and lines. Returns false when
  // there was none (nothing changed).
  bool DeleteSection(std::string_view name);

  // Sets `key`: the first entry's line becomes "key=value" (keeping its line
  // end); a missing key is inserted after the section's last non-blank line;
  // a missing section is appended with the key.
  void SetValue(std::string_view section, std::string_view key,
                std::string_view value);

  // Removes the line of the first entry `key`. Returns false when there was
  // none.
  bool DeleteKey(std::string_view section, std::string_view key);

 private:
  static constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);

  struct Section {
    IniLine header;
    std::string name;  // as the header spells it, trimmed
    std::vector<IniLine> lines;
    bool deleted = false;
    // The next live section of the same name, or kNoSection.
    std::size_t next_same = kNoSection;
  };
  // The live sections of one name: the first (the one reads and writes
  // use) and the last (where the next of that name is linked on).
  struct Named {
    std::size_t first;
    std::size_t last;
  };

  const Section* Find(std::string_view name) const;
  Section* Find(std::string_view name);
  void AddSection(IniLine header, std::string name);
  // Enters sections_[at], the last of its name so far, into the index.
  void Index(std::size_t at);
  void AppendSection(std::string_view name, std::vector<IniLine> lines);
  IniLine* LastLine();
  void Compact();
  // Gives `line` the file's line end.
  void EndLine(IniLine* line) const;
  // A lone CR and an empty LF line after it would be written as CR LF: the
  // empty line would be gone when the file is read again. No file parses
  // into that pair, but an edit can bring the two together; the CR line
  // before line `i` of `section` then ends in CR LF, in the document as in
  // the file.
  void MendJoin(Section* section, std::size_t i);
  IniLine NewLine(std::string text) const;

  bool has_bom_ = false;
  std::vector<IniLine> preamble_;
  // Deleted sections stay as tombstones until Compact(), so a delete never
  // shifts the sections behind it.
  std::vector<Section> sections_;
  std::size_t tombstones_ = 0;
  std::size_t first_live_ = 0;  // the first section that is no tombstone
  // Upper-cased name -> its live sections, linked in file order through
  // Section::next_same.
  std::unordered_map<std::string, Named> index_;
};

// Whether a write of this name or text reads back as written. A section name
// must not be empty and must not hold "]" or a line break; a key must not be
// empty, must not hold "=" or a line break, and must not begin like a
// comment or a header; a value must not hold a line break; a line of a
// section body must not hold a line break or be a header. A line break is a
// CR or an LF.
bool IsSectionNameWritable(std::string_view name);
bool IsKeyWritable(std::string_view key);
bool IsValueWritable(std::string_view value);
bool IsBodyLineWritable(std::string_view line);

// Splits the strings of a list (NUL-ended strings, closed by an empty one)
// into body lines: each string breaks at "\r\n", "\n" or a lone "\r"; a
// break at the very end of a string adds no empty line.
std::vector<std::string> SplitBodyList(const char* list);

}  // namespace profile
