#include "app/report/ini_diff.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

#include "platform/ascii_case.h"
#include "profile/ini_document.h"
#include "profile/ini_view.h"

namespace {

using profile::IniDocument;
using profile::IniView;
using profile::SectionLine;

// One non-blank line of a section, known by what it is: the n-th entry of a
// key (the key's name without regard to case), or the n-th copy of another
// line's text. Two versions' lines with the same identity are the same line,
// whatever else changed in it or wherever it moved.
struct Item {
  enum class Kind { kKey, kKeyless, kOther };
  Kind kind;
  std::string_view name;  // the key, or the text of another line
  std::string_view text;  // the value of an entry
  int n;                  // 1 for the first of its identity, ...

  std::string Line() const {
    if (kind != Kind::kKeyless) return std::string(name);
    // Built up rather than "=" + text, which GCC 12 at -O2 warns of as an
    // overlapping copy inside std::string (-Wrestrict) where there is none.
    std::string line(1, '=');
    line.append(text);
    return line;
  }
};

struct ItemHash {
  std::size_t operator()(const Item& item) const {
    std::size_t h = item.kind == Item::Kind::kKey
                        ? platform::CaseBlindHash{}(item.name)
                        : std::hash<std::string_view>{}(item.name);
    return h ^ (static_cast<std::size_t>(item.n) * 0x9E3779B97F4A7C15ull) ^
           static_cast<std::size_t>(item.kind);
  }
};
struct ItemEqual {
  bool operator()(const Item& a, const Item& b) const {
    if (a.kind != b.kind || a.n != b.n) return false;
    return a.kind == Item::Kind::kKey
               ? platform::SameNameIgnoringCase(a.name, b.name)
               : a.name == b.name;
  }
};

// A section's lines as items, in file order, and where each identity is:
// an open-addressed table of positions in `list`, as a section may hold
// anything from a handful of lines to a hundred thousand.
struct Items {
  explicit Items(const std::vector<SectionLine>& lines) {
    list.reserve(lines.size());
    std::size_t size = 16;
    while (size < lines.size() * 2) size *= 2;
    slots.assign(size, kEmpty);
    for (const SectionLine& line : lines) {
      // Built in place: assigning a whole Item on top of another made the
      // loop stall on its own stores.
      Item& item = list.emplace_back();
      item.n = 1;
      if (line.entry && !line.key.empty()) {
        item.kind = Item::Kind::kKey;
        item.name = line.key;
        item.text = line.text;
      } else {
        item.kind = line.entry ? Item::Kind::kKeyless : Item::Kind::kOther;
        item.name = line.text;
        if (line.entry) item.text = line.text;
      }
      // A later line of the same identity is its next copy: n counts on.
      std::size_t slot = Slot(item);
      while (slots[slot] != kEmpty) {
        ++item.n;
        slot = Slot(item);
      }
      slots[slot] = static_cast<std::uint32_t>(list.size() - 1);
    }
  }

  // Where in `list` the line of `item`'s identity is, or kEmpty.
  std::uint32_t IndexOf(const Item& item) const { return slots[Slot(item)]; }

  // Where `item` is, or the empty slot it would take.
  std::size_t Slot(const Item& item) const {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t slot = ItemHash{}(item) & mask;; slot = (slot + 1) & mask) {
      if (slots[slot] == kEmpty || ItemEqual{}(list[slots[slot]], item)) {
        return slot;
      }
    }
  }

  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  std::vector<Item> list;
  std::vector<std::uint32_t> slots;
};

// Of a sequence of distinct numbers, marks the members of one longest
// increasing subsequence: the lines that kept their order; the others moved.
std::vector<bool> InOrder(const std::vector<std::size_t>& seq) {
  std::vector<std::size_t> tails;  // positions in seq ending each length
  std::vector<std::size_t> before(seq.size(), seq.size());
  for (std::size_t i = 0; i < seq.size(); ++i) {
    auto it = std::lower_bound(
        tails.begin(), tails.end(), seq[i],
        [&seq](std::size_t pos, std::size_t value) { return seq[pos] < value; });
    if (it != tails.begin()) before[i] = *(it - 1);
    if (it == tails.end()) {
      tails.push_back(i);
    } else {
      *it = i;
    }
  }
  std::vector<bool> kept(seq.size(), false);
  for (std::size_t i = tails.empty() ? seq.size() : tails.back(); i < seq.size();
       i = before[i]) {
    kept[i] = true;
  }
  return kept;
}

// Whether two versions of a section hold the same lines in the same order
// but for the values of keys spelled alike: the common case of a setting
// carried over, where matching lines by position says what matching them
// by identity would, without the table of identities for both.
bool SameLinesOtherValues(const std::vector<SectionLine>& old_lines,
                          const std::vector<SectionLine>& new_lines) {
  if (old_lines.size() != new_lines.size()) return false;
  for (std::size_t i = 0; i < old_lines.size(); ++i) {
    const SectionLine& a = old_lines[i];
    const SectionLine& b = new_lines[i];
    if (a.entry != b.entry) return false;
    if (a.entry && !a.key.empty()) {
      if (a.key != b.key) return false;  // another key, or another case
    } else if (!b.key.empty() || a.text != b.text) {
      return false;
    }
  }
  return true;
}

// Walks the differences of two versions in the order DiffIni lists them:
// for each section out.Begin(name, change, old_name), out.Key(...) per
// changed entry and out.Line(...) per changed other line, then
// out.End(shown), where `shown` tells whether the section is listed at all.
// Each version is an IniDocument or an IniView: they read alike.
template <typename OldDoc, typename NewDoc, typename Out>
void Diff(const OldDoc& old_doc, const NewDoc& new_doc, Out& out) {
  auto tell = [&out](const Item& item, Change change, std::string_view old_value,
                     std::string_view new_value, std::string_view old_key) {
    if (item.kind == Item::Kind::kKey) {
      out.Key(item.name, change, old_value, new_value, old_key, item.n);
    } else if (item.kind == Item::Kind::kKeyless) {
      out.Line(item.Line(), change);
    } else {
      out.Line(item.name, change);
    }
  };
  auto whole = [&](const auto& doc, std::string_view name, Change change) {
    out.Begin(name, change, {});
    const Items items(doc.SectionLines(name));
    for (const Item& item : items.list) {
      if (change == Change::kAdded) {
        tell(item, change, {}, item.text, {});
      } else {
        tell(item, change, item.text, {}, {});
      }
    }
    out.End(true);
  };
  // Names as the older version spells them, to tell a renamed section.
  std::unordered_map<std::string_view, std::string_view, platform::CaseBlindHash,
                     platform::CaseBlindEqual>
      old_names;
  for (std::string_view name : old_doc.SectionNames()) old_names.emplace(name, name);
  for (std::string_view name : new_doc.SectionNames()) {
    auto old_name = old_names.find(name);
    if (old_name == old_names.end()) {
      whole(new_doc, name, Change::kAdded);
      continue;
    }
    const bool renamed = old_name->second != name;
    const std::vector<SectionLine> old_lines = old_doc.SectionLines(name);
    const std::vector<SectionLine> new_lines = new_doc.SectionLines(name);
    if (old_lines == new_lines && !renamed) continue;
    out.Begin(name, renamed ? Change::kRenamed : Change::kChanged,
              renamed ? old_name->second : std::string_view());
    if (SameLinesOtherValues(old_lines, new_lines)) {
      // Every line where it was: only values changed, and each line's
      // identity (its n) is the newer version's.
      const Items new_items(new_lines);
      for (std::size_t i = 0; i < new_lines.size(); ++i) {
        const Item& item = new_items.list[i];
        if (item.kind == Item::Kind::kKey && old_lines[i].text != item.text) {
          tell(item, Change::kChanged, old_lines[i].text, item.text, {});
        }
      }
      out.End(true);
      continue;
    }
    const Items old_items(old_lines);
    const Items new_items(new_lines);
    // Where each newer line stood before (each looked up once), and of
    // those kept in both, their older places in the newer order.
    std::vector<std::uint32_t> old_index(new_items.list.size());
    std::vector<std::size_t> old_at;
    for (std::size_t i = 0; i < new_items.list.size(); ++i) {
      old_index[i] = old_items.IndexOf(new_items.list[i]);
      if (old_index[i] != Items::kEmpty) old_at.push_back(old_index[i]);
    }
    const std::vector<bool> in_order = InOrder(old_at);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < new_items.list.size(); ++i) {
      const Item& item = new_items.list[i];
      if (old_index[i] == Items::kEmpty) {
        tell(item, Change::kAdded, {}, item.text, {});
        continue;
      }
      const Item* old_item = &old_items.list[old_index[i]];
      const bool moved = !in_order[kept++];
      if (item.kind == Item::Kind::kKey && old_item->name != item.name) {
        tell(item, Change::kRenamed, old_item->text, item.text, old_item->name);
      } else if (old_item->text != item.text) {
        tell(item, Change::kChanged, old_item->text, item.text, {});
      } else if (moved) {
        tell(item, Change::kMoved, old_item->text, item.text, {});
      }
    }
    for (const Item& item : old_items.list) {
      if (new_items.IndexOf(item) == Items::kEmpty) {
        tell(item, Change::kRemoved, item.text, {}, {});
      }
    }
    out.End(true);
  }
  std::unordered_map<std::string_view, bool, platform::CaseBlindHash,
                     platform::CaseBlindEqual>
      new_names;
  for (std::string_view name : new_doc.SectionNames()) new_names.emplace(name, true);
  for (std::string_view name : old_doc.SectionNames()) {
    if (new_names.find(name) == new_names.end()) {
      whole(old_doc, name, Change::kRemoved);
    }
  }
}

// Collects the differences as DiffIni returns them.
struct ChangeList {
  void Begin(std::string_view name, Change change, std::string_view old_name) {
    sections.push_back({std::string(name), change, {}, {}, std::string(old_name)});
  }
  void Key(std::string_view key, Change change, std::string_view old_value,
           std::string_view new_value, std::string_view old_key, int entry) {
    sections.back().keys.push_back({std::string(key), change,
                                    std::string(old_value),
                                    std::string(new_value),
                                    std::string(old_key), entry});
  }
  void Line(std::string_view line, Change change) {
    sections.back().lines.push_back({std::string(line), change});
  }
  void End(bool shown) {
    if (!shown) sections.pop_back();
  }
  std::vector<SectionChange> sections;
};

// Counts them as CountSettings does, without building the list.
struct ChangeCount {
  void Begin(std::string_view, Change, std::string_view) {}
  void Key(std::string_view, Change, std::string_view, std::string_view,
           std::string_view, int) {
    ++total;
  }
  void Line(std::string_view, Change) {}
  void End(bool) {}
  int total = 0;
};

// Hands them on to a DiffSink.
struct ToSink {
  void Begin(std::string_view name, Change change, std::string_view old_name) {
    sink.Section(name, change, old_name);
  }
  void Key(std::string_view key, Change change, std::string_view old_value,
           std::string_view new_value, std::string_view old_key, int entry) {
    sink.Key({key, change, old_value, new_value, old_key, entry});
  }
  void Line(std::string_view line, Change change) { sink.Line(line, change); }
  void End(bool) { sink.EndSection(); }
  DiffSink& sink;
};

}  // namespace

const char* ChangeName(Change change) {
  switch (change) {
    case Change::kAdded:
      return "added";
    case Change::kRemoved:
      return "removed";
    case Change::kRenamed:
      return "renamed";
    case Change::kMoved:
      return "moved";
    case Change::kChanged:
      break;
  }
  return "changed";
}

std::vector<SectionChange> DiffIni(std::string_view before,
                                   std::string_view after) {
  ChangeList list;
  Diff(IniView::Parse(before), IniView::Parse(after), list);
  return std::move(list.sections);
}

void DiffIni(std::string_view before, std::string_view after, DiffSink& sink) {
  ToSink out{sink};
  Diff(IniView::Parse(before), IniView::Parse(after), out);
}

void Replay(const std::vector<SectionChange>& sections, DiffSink& sink) {
  for (const SectionChange& section : sections) {
    sink.Section(section.name, section.change, section.old_name);
    for (const KeyChange& key : section.keys) {
      sink.Key({key.key, key.change, key.old_value, key.new_value, key.old_key,
                key.entry});
    }
    for (const LineChange& line : section.lines) sink.Line(line.line, line.change);
    sink.EndSection();
  }
}

int CountChangedSettings(std::string_view before, std::string_view after) {
  ChangeCount count;
  Diff(IniView::Parse(before), IniView::Parse(after), count);
  return count.total;
}

int CountChangedSettings(std::string_view before,
                         const profile::IniDocument& after) {
  ChangeCount count;
  Diff(IniView::Parse(before), after, count);
  return count.total;
}

int CountSettings(const std::vector<SectionChange>& sections) {
  int count = 0;
  for (const SectionChange& section : sections) {
    count += static_cast<int>(section.keys.size());
  }
  return count;
}

int CountOtherLines(const std::vector<SectionChange>& sections) {
  int count = 0;
  for (const SectionChange& section : sections) {
    count += static_cast<int>(section.lines.size());
  }
  return count;
}
