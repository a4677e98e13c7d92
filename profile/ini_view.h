// An INI file read, not edited: the sections and their lines as
// IniDocument's reads find them, over bytes the view does not copy. A parse
// makes no string per line, which is what comparing the two versions of
// thousands of files (the change report) costs most of otherwise.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ascii_case.h"
#include "profile/ini_document.h"

namespace profile {

class IniView {
 public:
  // `bytes` must outlive the view.
  static IniView Parse(std::string_view bytes);

  // As IniDocument::SectionNames and IniDocument::SectionLines read the
  // same bytes.
  std::vector<std::string_view> SectionNames() const;
  std::vector<SectionLine> SectionLines(std::string_view name) const;

 private:
  struct Section {
    std::string_view name;
    std::size_t first_line = 0;  // in lines_
    std::size_t end_line = 0;
    bool first_of_name = false;
  };
  std::vector<std::string_view> lines_;  // what reads see of each line
  std::vector<Section> sections_;
  // Name (without regard to case) -> the first section of that name.
  std::unordered_map<std::string_view, std::size_t, platform::CaseBlindHash,
                     platform::CaseBlindEqual>
      first_;
};

}  // namespace profile
