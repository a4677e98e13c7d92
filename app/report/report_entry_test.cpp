#include "app/report/report_entry.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>
#include <string>

namespace {

std::string LibraryDump(const std::string& text) {
  return nlohmann::ordered_json(text).dump(
      -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The report's own string writer takes a short way for plain text: it must
// write exactly what the JSON library writes, whatever the bytes.
TEST(AppendJsonString, WritesWhatTheJsonLibraryWrites) {
  const std::vector<std::string> cases = {
      "",
      "KEY_0",
      "78642,922   ; msec",
      "quote \" and backslash \\",
      std::string("nul \0 inside", 12),
      "tab\tline\nreturn\r\x01\x1f",
      "\x7f delete is printable to JSON",
      "Latin-1 \xE4\xF6\xFC",
      "UTF-8 \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
      "cut off \xE2\x82",
      "overlong \xC0\xAF and surrogate \xED\xA0\x80",
  };
  for (const std::string& text : cases) {
    std::string out = "[";
    AppendJsonString(text, &out);
    EXPECT_EQ(out, "[" + LibraryDump(text)) << text;
  }
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 24, '\0');
    for (char& c : text) {
      // Mostly printable, now and then anything.
      c = static_cast<char>(random() % 8 == 0 ? random() % 256 : 0x20 + random() % 0x5F);
    }
    std::string out;
    AppendJsonString(text, &out);
    ASSERT_EQ(out, LibraryDump(text)) << round;
  }
}

}  // namespace
