#include "app/ini_diff.h"

#include <set>

#include "profile/ascii_case.h"
#include "profile/ini_document.h"

namespace {

using profile::IniDocument;

// The strings of a list of NUL-ended strings.
std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find('\0', start);
    if (end == std::string::npos) end = list.size();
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

// Names in order, each only once (the first spelling).
std::vector<std::string> Unique(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const std::string& name : names) {
    if (seen.insert(Upper(name)).second) out.push_back(name);
  }
  return out;
}

std::vector<std::string> Sections(const IniDocument& doc) {
  return Unique(Split(doc.SectionNameList()));
}

std::vector<std::string> Keys(const IniDocument& doc, const std::string& section) {
  return Unique(Split(doc.KeyNameList(section)));
}

std::string ValueOf(const IniDocument& doc, const std::string& section,
                    const std::string& key) {
  auto value = doc.Value(section, key);
  return value ? std::string(*value) : std::string();
}

SectionChange Whole(const IniDocument& doc, const std::string& name,
                    Change change) {
  SectionChange out{name, change, {}};
  for (const std::string& key : Keys(doc, name)) {
    KeyChange k{key, change, {}, {}};
    (change == Change::kAdded ? k.new_value : k.old_value) =
        ValueOf(doc, name, key);
    out.keys.push_back(std::move(k));
  }
  return out;
}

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
  IniDocument old_doc = IniDocument::Parse(before);
  IniDocument new_doc = IniDocument::Parse(after);
  std::vector<SectionChange> out;
  for (const std::string& name : Sections(new_doc)) {
    if (!old_doc.HasSection(name)) {
      out.push_back(Whole(new_doc, name, Change::kAdded));
      continue;
    }
    SectionChange section{name, Change::kChanged, {}};
    std::vector<std::string> old_keys = Keys(old_doc, name);
    for (const std::string& key : Keys(new_doc, name)) {
      auto old_value = old_doc.Value(name, key);
      std::string new_value = ValueOf(new_doc, name, key);
      if (!old_value) {
        section.keys.push_back({key, Change::kAdded, {}, new_value});
      } else if (*old_value != new_value) {
        section.keys.push_back(
            {key, Change::kChanged, std::string(*old_value), new_value});
      }
    }
    for (const std::string& key : old_keys) {
      if (!new_doc.Value(name, key)) {
        section.keys.push_back(
            {key, Change::kRemoved, ValueOf(old_doc, name, key), {}});
      }
    }
    if (!section.keys.empty() ||
        old_doc.SectionList(name) != new_doc.SectionList(name)) {
      out.push_back(std::move(section));
    }
  }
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
    count += section.keys.empty() ? 1 : static_cast<int>(section.keys.size());
  }
  return count;
}
