#include "app/report/ini_diff.h"

#include <unordered_map>
#include <utility>

#include "platform/ascii_case.h"
#include "profile/ini_document.h"

namespace {

using profile::IniDocument;

// Names compared as the engine compares them: without regard to ASCII case.
using CaseHash = platform::CaseBlindHash;
using CaseEqual = platform::CaseBlindEqual;

// The settings of one section, matched by key: each key once, in file
// order, with the value of its first entry, as the engine reads them. An
// entry without a key ("=value") is no setting. Indexed in one pass: looking
// each key up by name would cost time growing with the square of a
// section's length. Keys and values point into the document.
struct Entries {
  Entries(const IniDocument& doc, std::string_view section)
      : lines(doc.SectionLines(section)) {
    in_order.reserve(lines.size());
    by_name.reserve(lines.size());
    for (const profile::SectionLine& line : lines) {
      if (!line.entry || line.key.empty()) continue;
      if (by_name.emplace(line.key, in_order.size()).second) {
        in_order.emplace_back(line.key, line.text);
      }
    }
  }
  Entries(const Entries&) = delete;
  Entries& operator=(const Entries&) = delete;

  const std::string_view* Find(std::string_view key) const {
    auto it = by_name.find(key);
    return it == by_name.end() ? nullptr : &in_order[it->second].second;
  }

  // Every non-blank line, comments included: a section whose lines differ
  // has changed even where its settings have not.
  const std::vector<profile::SectionLine> lines;
  std::vector<std::pair<std::string_view, std::string_view>> in_order;
  std::unordered_map<std::string_view, std::size_t, CaseHash, CaseEqual>
      by_name;
};

// Walks the differences of two versions in the order DiffIni lists them:
// for each section out.Begin(name, change), out.Key(...) per changed key,
// then out.End(shown), where `shown` tells whether the section counts as
// changed at all.
template <typename Out>
void Diff(const IniDocument& old_doc, const IniDocument& new_doc, Out& out) {
  auto whole = [&out](const IniDocument& doc, std::string_view name,
                      Change change) {
    out.Begin(name, change);
    const Entries entries(doc, name);
    for (const auto& [key, value] : entries.in_order) {
      if (change == Change::kAdded) {
        out.Key(key, change, {}, value);
      } else {
        out.Key(key, change, value, {});
      }
    }
    out.End(true);
  };
  for (std::string_view name : new_doc.SectionNames()) {
    if (!old_doc.HasSection(name)) {
      whole(new_doc, name, Change::kAdded);
      continue;
    }
    out.Begin(name, Change::kChanged);
    const Entries old_entries(old_doc, name);
    const Entries new_entries(new_doc, name);
    bool keys_changed = false;
    for (const auto& [key, new_value] : new_entries.in_order) {
      const std::string_view* old_value = old_entries.Find(key);
      if (old_value == nullptr) {
        out.Key(key, Change::kAdded, {}, new_value);
        keys_changed = true;
      } else if (*old_value != new_value) {
        out.Key(key, Change::kChanged, *old_value, new_value);
        keys_changed = true;
      }
    }
    for (const auto& [key, old_value] : old_entries.in_order) {
      if (new_entries.Find(key) == nullptr) {
        out.Key(key, Change::kRemoved, old_value, {});
        keys_changed = true;
      }
    }
    out.End(keys_changed || old_entries.lines != new_entries.lines);
  }
  for (std::string_view name : old_doc.SectionNames()) {
    if (!new_doc.HasSection(name)) whole(old_doc, name, Change::kRemoved);
  }
}

// Collects the differences as DiffIni returns them.
struct ChangeList {
  void Begin(std::string_view name, Change change) {
    sections.push_back({std::string(name), change, {}});
  }
  void Key(std::string_view key, Change change, std::string_view old_value,
           std::string_view new_value) {
    sections.back().keys.push_back({std::string(key), change,
                                    std::string(old_value),
                                    std::string(new_value)});
  }
  void End(bool shown) {
    if (!shown) sections.pop_back();
  }
  std::vector<SectionChange> sections;
};

// Counts them as CountSettings does, without building the list.
struct ChangeCount {
  void Begin(std::string_view, Change) { keys = 0; }
  void Key(std::string_view, Change, std::string_view, std::string_view) {
    ++keys;
  }
  void End(bool shown) {
    if (shown) total += keys == 0 ? 1 : keys;
  }
  int keys = 0;
  int total = 0;
};

}  // namespace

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
  ChangeList list;
  Diff(IniDocument::Parse(before), IniDocument::Parse(after), list);
  return std::move(list.sections);
}

int CountChangedSettings(std::string_view before, std::string_view after) {
  return CountChangedSettings(before, IniDocument::Parse(after));
}

int CountChangedSettings(std::string_view before,
                         const profile::IniDocument& after) {
  ChangeCount count;
  Diff(IniDocument::Parse(before), after, count);
  return count.total;
}

int CountSettings(const std::vector<SectionChange>& sections) {
  int count = 0;
  for (const SectionChange& section : sections) {
    count += section.keys.empty() ? 1 : static_cast<int>(section.keys.size());
  }
  return count;
}
