/*
 * Tests the field cutter: walking every field of a text, where the cursor stands after a field,
 * and folder_fields taking the first two fields or none.
 */
#include "convert/command_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every field of `text`, walked as the driver walks it.
std::vector<std::string> all_fields(std::string_view text) {
  std::vector<std::string> fields;
  std::size_t cursor = 0;
  // Stopping only beyond text.size() reads the empty last field: "a|" leaves the cursor at 2 after
  // "a", so "" is read too, and "" itself yields one empty field.
  while (cursor <= text.size()) {
    fields.emplace_back(next_command_field(text, &cursor));
  }
  return fields;
}

TEST(CommandFields, CutAtEverySeparator) {
  struct Case {
    const char* text;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"C:\\Old|C:\\New|V1", {"C:\\Old", "C:\\New", "V1"}},
      {"C:\\Old", {"C:\\Old"}},
      {"", {""}},
      {"a|", {"a", ""}},
      {"|b", {"", "b"}},
      {"a||c|d", {"a", "", "c", "d"}},
      {" a | b ", {" a ", " b "}},  // blanks are the caller's business
  };
  for (const Case& c : cases) {
    EXPECT_EQ(all_fields(c.text), c.fields) << c.text;
  }
}

TEST(CommandFields, CursorTellsWhatFollowsAField) {
  std::size_t cursor = 0;
  EXPECT_EQ(next_command_field("a|b", &cursor), "a");
  EXPECT_EQ(cursor, 2u);  // on the next field
  EXPECT_EQ(next_command_field("a|b", &cursor), "b");
  // "b" ends the text, so the cursor goes to its end (3) plus one.
  EXPECT_EQ(cursor, 4u);  // past the end: no separator followed
  cursor = 0;
  EXPECT_EQ(next_command_field("a|", &cursor), "a");
  EXPECT_EQ(cursor, 2u);  // at the end: only an empty field follows
}

TEST(CommandFields, FolderFieldsAreTheFirstTwo) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::string, std::string>> folders;
  };
  // Any text without a separator, the empty one too, gives nothing; fields after the second are
  // left out.
  const Case cases[] = {
      {"C:\\Old|C:\\New", {{"C:\\Old", "C:\\New"}}},
      {"C:\\Old|C:\\New|V1", {{"C:\\Old", "C:\\New"}}},
      {"C:\\Old|C:\\New|V1|x", {{"C:\\Old", "C:\\New"}}},
      {"C:\\Old|", {{"C:\\Old", ""}}},
      {"|C:\\New", {{"", "C:\\New"}}},
      {"C:\\Old", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<FolderFields> got = folder_fields(c.text);
    ASSERT_EQ(got.has_value(), c.folders.has_value()) << c.text;
    if (!got) continue;
    EXPECT_EQ(got->old_folder, c.folders->first) << c.text;
    EXPECT_EQ(got->new_folder, c.folders->second) << c.text;
  }
}

}  // namespace
