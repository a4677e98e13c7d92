// What changed between two versions of an INI file, setting by setting, as
// the INI engine reads them: the first of two same-named sections or keys
// counts, names match without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "profile/ini_document.h"

enum class Change { kAdded, kRemoved, kChanged };

// "added", "removed", "changed".
const char* ChangeName(Change change);

struct KeyChange {
  std::string key;
  Change change = Change::kChanged;
  std::string old_value;  // empty when added
  std::string new_value;  // empty when removed
};

struct SectionChange {
  std::string name;
  Change change = Change::kChanged;
  // Its keys that changed, in file order (an added or removed section lists
  // all of its keys). A changed section without key changes differs in
  // other lines: comments, or lines that are no key=value entry.
  std::vector<KeyChange> keys;
};

// Sections of `after` in its order, then those only `before` has, in
// theirs; unchanged sections are left out.
std::vector<SectionChange> DiffIni(std::string_view before,
                                   std::string_view after);

// Settings that differ: a changed key counts one; a section changed in
// other lines than its keys counts one.
int CountSettings(const std::vector<SectionChange>& sections);

// CountSettings(DiffIni(before, after)), without building the list: what
// the run's summary needs of a file of many thousand settings.
int CountChangedSettings(std::string_view before, std::string_view after);
// The same against a document already parsed: the engine's cached one of a
// file just written.
int CountChangedSettings(std::string_view before,
                         const profile::IniDocument& after);
