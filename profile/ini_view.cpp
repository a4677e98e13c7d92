/*
 * Parses bytes into a view of line texts and section ranges without copying them. Parse drops a
 * leading byte order mark, walks the breaks LineBreaks finds, cuts each line at its first NUL, and
 * gives each header a range of indices into lines_. first_ maps each name, case aside, to the
 * first section that has it, and SectionNames and SectionLines read through that map.
 */
#include "profile/ini_view.h"

#include "profile/ini_lines.h"

namespace profile {

IniView IniView::Parse(std::string_view bytes) {
  IniView view;
  if (bytes.starts_with(ini_lines::kBom)) bytes.remove_prefix(ini_lines::kBom.size());
  ini_lines::LineBreaks breaks(bytes);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t stop = 0, next = 0;
    LineEnd end = LineEnd::kNone;
    std::string_view line;
    // No break is left, so the rest is the last line and has no line end; "[A]\r\nK" ends with the
    // line "K".
    if (!breaks.Next(pos, &stop, &next, &end)) {
      line = bytes.substr(pos);
      pos = bytes.size();
    } else {
      line = bytes.substr(pos, stop - pos);
      pos = next;
    }
    line = ini_lines::ReadText(line);
    std::string_view name;
    if (ini_lines::HeaderName(line, &name)) {
      if (!view.sections_.empty()) view.sections_.back().end_line = view.lines_.size();
      // A repeated name, such as "[a]" after "[A]", keeps the earlier index, so a look-up never
      // reaches a later section of that name.
      const bool first =
          view.first_.try_emplace(name, view.sections_.size())
              .second;
      view.sections_.push_back({name, view.lines_.size(), view.lines_.size(), first});
      continue;
    }
    // Lines before the first header belong to no section: not kept.
    if (!view.sections_.empty()) view.lines_.push_back(line);
  }
  if (!view.sections_.empty()) view.sections_.back().end_line = view.lines_.size();
  return view;
}

std::vector<std::string_view> IniView::SectionNames() const {
  std::vector<std::string_view> names;
  names.reserve(first_.size());
  for (const Section& section : sections_) {
    if (section.first_of_name && !section.name.empty()) names.push_back(section.name);
  }
  return names;
}

std::vector<SectionLine> IniView::SectionLines(std::string_view name) const {
  std::vector<SectionLine> out;
  auto it = first_.find(ini_lines::Trim(name));
  if (it == first_.end()) return out;
  const Section& section = sections_[it->second];
  out.reserve(section.end_line - section.first_line);
  for (std::size_t i = section.first_line; i < section.end_line; ++i) {
    SectionLine line;
    if (ini_lines::ReadSectionLine(lines_[i], &line)) out.push_back(line);
  }
  return out;
}

}  // namespace profile
