// A run's command text is fields cut at each "|": the old installation's
// (or init folder's) path, the new one's and, when given, an option, as in
// "C:\ZTC_OLDINST|C:\ZTC\ROBOTER|V1". Every reader of it cuts it here.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

inline constexpr char kFieldSeparator = '|';

// The field of `text` that starts at `*cursor`: up to the next "|" or the
// end. `*cursor` moves past that "|", or to text.size() + 1 when the field
// ends the text; so it reaches text.size() once nothing but an empty last
// field follows.
std::string_view next_command_field(std::string_view text, std::size_t* cursor);

// The first two fields of a command text.
struct FolderFields {
  std::string_view old_folder;
  std::string_view new_folder;  // up to the second "|" or the end
};

// The old and the new folder of `text`; nothing when it holds no "|".
std::optional<FolderFields> folder_fields(std::string_view text);
