/*
 * Cuts a command text into fields at each separator; folder_fields reads the first two and gives
 * nothing when the first field already ends the text.
 */
#include "convert/command_fields.h"

std::string_view next_command_field(std::string_view text, std::size_t* cursor) {
  const std::size_t start = *cursor < text.size() ? *cursor : text.size();
  std::size_t end = text.find(kFieldSeparator, start);
  if (end == std::string_view::npos) end = text.size();
  *cursor = end + 1;
  return text.substr(start, end - start);
}

std::optional<FolderFields> folder_fields(std::string_view text) {
  std::size_t cursor = 0;
  FolderFields fields;
  fields.old_folder = next_command_field(text, &cursor);
  // A cursor past the end means no separator followed.
  if (cursor > text.size()) return std::nullopt;
  fields.new_folder = next_command_field(text, &cursor);
  return fields;
}
