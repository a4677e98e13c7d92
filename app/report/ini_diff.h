// What changed between two versions of an INI file, as the INI engine reads
// them (names match without regard to case; the first of two same-named
// sections is the one read), line by line within a section: every entry of
// a key, the first one (the one the engine reads) and any later one of the
// same name, the key's spelling, the order of the entries, and the lines
// that are no key=value entry (comments and the like). Whatever makes a
// section's lines differ is listed; nothing is summed up as "other lines".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "profile/ini_document.h"

// kRenamed: the same key (or section) spelled in another case. kMoved: the
// same entry, unchanged, in another place among the section's lines.
enum class Change { kAdded, kRemoved, kChanged, kRenamed, kMoved };

// "added", "removed", "changed", "renamed", "moved".
const char* ChangeName(Change change);

struct KeyChange {
  std::string key;  // as the newer version spells it (the older, if removed)
  Change change = Change::kChanged;
  std::string old_value;  // empty when added
  std::string new_value;  // empty when removed
  std::string old_key;    // of a renamed key: its older spelling
  int entry = 1;          // 2 for the second entry of the same key, ...
};

// A line of a section that is no key=value entry: a comment, text without
// "=", or an entry without a key ("=value").
struct LineChange {
  std::string line;  // trimmed
  Change change = Change::kAdded;  // added, removed or moved
};

struct SectionChange {
  std::string name;
  Change change = Change::kChanged;
  // Its entries that changed, in file order (an added or removed section
  // lists all of them).
  std::vector<KeyChange> keys;
  // Its other lines that changed, in file order.
  std::vector<LineChange> lines;
  std::string old_name;  // of a renamed section: its older spelling
};

// A changed key as DiffSink hears it: views valid during the call.
struct KeyChangeView {
  std::string_view key;
  Change change = Change::kChanged;
  std::string_view old_value;
  std::string_view new_value;
  std::string_view old_key;
  int entry = 1;
};

// Hears the differences in the order DiffIni lists them, without a list
// being built: what a report of millions of settings is written from. Per
// listed section: Section, then Key and Line in the section's line order,
// then EndSection.
class DiffSink {
 public:
  virtual ~DiffSink() = default;
  virtual void Section(std::string_view name, Change change,
                       std::string_view old_name) = 0;
  virtual void Key(const KeyChangeView& key) = 0;
  virtual void Line(std::string_view line, Change change) = 0;
  virtual void EndSection() = 0;
};

// Sections of `after` in its order, then those only `before` has, in
// theirs; unchanged sections are left out.
std::vector<SectionChange> DiffIni(std::string_view before,
                                   std::string_view after);
void DiffIni(std::string_view before, std::string_view after, DiffSink& sink);
// Tells `sink` of `sections` as DiffIni would have, keys before lines.
void Replay(const std::vector<SectionChange>& sections, DiffSink& sink);

// Settings that differ: each key entry listed counts one.
int CountSettings(const std::vector<SectionChange>& sections);
// Other lines listed.
int CountOtherLines(const std::vector<SectionChange>& sections);

// CountSettings(DiffIni(before, after)), without building the list: what
// the run's summary needs of a file of many thousand settings.
int CountChangedSettings(std::string_view before, std::string_view after);
// The same against a document already parsed: the engine's cached one of a
// file just written.
int CountChangedSettings(std::string_view before,
                         const profile::IniDocument& after);
