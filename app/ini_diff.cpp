/*
 * Compares two INI texts section by section and key by key, matching names without regard to ASCII
 * case. The result lists the sections of the new text in order, each added or changed, then the
 * sections only the old text has, as removed. Within a changed section, added and changed keys
 * follow the new text's order, and removed keys follow the old text's order after them. A key's
 * value is the one of its first entry, with comment and malformed lines skipped. CountSettings
 * sums the result, counting one for a section without key changes.
 */
#include "app/ini_diff.h"

#include <set>
#include <unordered_map>
#include <utility>

#include "profile/ascii_case.h"
#include "profile/ini_document.h"

namespace {

using profile::IniDocument;

// The strings of a list of NUL-ended strings, pointing into `list`.
std::vector<std::string_view> Split(std::string_view list) {
  // The views point into `list`, so the caller must keep it alive. A final NUL adds no empty
  // entry, but two NULs in a row do: "a\0b\0" gives {"a","b"}, while "a\0\0b" gives {"a","","b"}.
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find('\0', start);
    if (end == std::string_view::npos) end = list.size();
    out.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = profile::AsciiUpper(c);
  return out;
}

// Section names in order, each only once (the first spelling).
std::vector<std::string> Sections(const IniDocument& doc) {
  // `list` is a local kept alive through the loop because Split's views point into it. Duplicate
  // names that differ only in case keep their first spelling: "Paths" then "PATHS" gives only
  // "Paths".
  std::string list = doc.SectionNameList();
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (std::string_view name : Split(list)) {
    if (seen.insert(Upper(name)).second) out.emplace_back(name);
  }
  return out;
}

// The entries of one section as the engine reads them: keys in file
// order, each once, with the value of its first entry. Made from the
// section's lines in one pass: looking each key up by name would cost time
// growing with the square of a section's length.
struct Entries {
  // in_order's views point into this string.
  std::string lines;  // the section's lines, as a list
  std::vector<std::pair<std::string_view, std::string_view>> in_order;
  // Maps each upper-cased key to its index in in_order.
  std::unordered_map<std::string, std::size_t> by_name;  // upper-cased key

  const std::string_view* Find(std::string_view key) const {
    auto it = by_name.find(Upper(key));
    // Returns the first entry's value for the key, matched without regard to case, or null when
    // the section has no such key.
    return it == by_name.end() ? nullptr : &in_order[it->second].second;
  }
};

Entries EntriesOf(const IniDocument& doc, const std::string& section) {
  Entries entries;
  entries.lines = doc.SectionList(section);
  for (std::string_view line : Split(entries.lines)) {
    // Blank lines and lines starting with ';' or '#' are skipped. So are lines without '=' and
    // lines whose key would be empty. The key is not trimmed.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    std::string_view key = line.substr(0, eq);
    // Only the first entry of a key is kept: "A=1" then "a=2" gives A with 1.
    if (entries.by_name.emplace(Upper(key), entries.in_order.size()).second) {
      entries.in_order.emplace_back(key, line.substr(eq + 1));
    }
  }
  return entries;
}

SectionChange Whole(const IniDocument& doc, const std::string& name,
                    Change change) {
  SectionChange out{name, change, {}};
  Entries entries = EntriesOf(doc, name);
  out.keys.reserve(entries.in_order.size());
  for (const auto& [key, value] : entries.in_order) {
    KeyChange k{std::string(key), change, {}, {}};
    (change == Change::kAdded ? k.new_value : k.old_value) = value;
    out.keys.push_back(std::move(k));
  }
  return out;
}

}  // namespace

// kChanged, and any value outside the three, gives "changed".
const char* ChangeName(Change change) {
  switch (change) {
    case Change::kAdded:
      return "added";
    case Change::kRemoved:
      return "removed";
    case Change::kChanged:
      break;
  }
  return "changed";
}

std::vector<SectionChange> DiffIni(std::string_view before,
                                   std::string_view after) {
  IniDocument old_doc = IniDocument::Parse(before);
  IniDocument new_doc = IniDocument::Parse(after);
  std::vector<SectionChange> out;
  // Walking the new text first gives added and changed sections in the new text's order.
  for (const std::string& name : Sections(new_doc)) {
    if (!old_doc.HasSection(name)) {
      out.push_back(Whole(new_doc, name, Change::kAdded));
      continue;
    }
    SectionChange section{name, Change::kChanged, {}};
    Entries old_entries = EntriesOf(old_doc, name);
    Entries new_entries = EntriesOf(new_doc, name);
    for (const auto& [key, new_value] : new_entries.in_order) {
      const std::string_view* old_value = old_entries.Find(key);
      if (old_value == nullptr) {
        section.keys.push_back(
            {std::string(key), Change::kAdded, {}, std::string(new_value)});
      } else if (*old_value != new_value) {
        section.keys.push_back({std::string(key), Change::kChanged,
                                std::string(*old_value),
                                std::string(new_value)});
      }
    }
    // Removed keys come after the added and changed ones, in the old text's order.
    for (const auto& [key, old_value] : old_entries.in_order) {
      if (new_entries.Find(key) == nullptr) {
        section.keys.push_back(
            {std::string(key), Change::kRemoved, std::string(old_value), {}});
      }
    }
    // A section is also kept when no key changed but its lines did. For example, "A=1" with ";x"
    // against "A=1" with ";y" differs only in a comment, so the section appears with no keys.
    if (!section.keys.empty() || old_entries.lines != new_entries.lines) {
      out.push_back(std::move(section));
    }
  }
  // Sections only the old text has are appended last.
  for (const std::string& name : Sections(old_doc)) {
    if (!new_doc.HasSection(name)) {
      out.push_back(Whole(old_doc, name, Change::kRemoved));
    }
  }
  return out;
}

int CountSettings(const std::vector<SectionChange>& sections) {
  int count = 0;
  for (const SectionChange& section : sections) {
    // A section without key changes counts as one setting: sections with three and zero key
    // changes give 4.
    count += section.keys.empty() ? 1 : static_cast<int>(section.keys.size());
  }
  return count;
}
