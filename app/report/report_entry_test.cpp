/*
 * Checks the report's hand-written JSON against nlohmann's ordered_json as the reference.
 * AppendJsonString must match the library's compact dump on edge cases and on random strings.
 * EntryWriter renders one section of nine keys as JSON and as HTML, and both are parsed back and
 * compared with what the library writes.
 */
#include "app/report/report_entry.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <vector>

namespace {

// No indent, ensure_ascii false so UTF-8 passes through, and the replace handler, which turns
// invalid UTF-8 into U+FFFD instead of throwing.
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
    // The leading "[" checks that AppendJsonString appends after what out already holds rather
    // than replacing it.
    std::string out = "[";
    AppendJsonString(text, &out);
    EXPECT_EQ(out, "[" + LibraryDump(text)) << text;
  }
  // The fixed seed makes every round reproducible; lengths run from 0 to 23 bytes.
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

// Undoes the five entity escapes in one left-to-right pass and copies any other byte as it is;
// "&amp;lt;" becomes "&lt;", not "<", because the scan resumes after each entity.
std::string HtmlUnescaped(std::string_view text) {
  static const std::pair<std::string_view, char> kEscapes[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool escaped = false;
    for (const auto& [escape, c] : kEscapes) {
      if (text.substr(i).starts_with(escape)) {
        out += c;
        i += escape.size();
        escaped = true;
        break;
      }
    }
    if (!escaped) out += text[i++];
  }
  return out;
}

// Keys of every kind, with and without text that needs escapes: plain keys
// take a short way. The page's compact layout is exactly the JSON library's;
// the report's own holds the same values, each key on a line of its own.
TEST(EntryWriter, EveryKindOfKeyReadsBackInBothLayouts) {
  using Json = nlohmann::ordered_json;
  // One key for each Change kind, plus empty values, JSON escapes, Latin-1 bytes, HTML-special
  // characters and a control byte.
  const std::vector<KeyChangeView> keys = {
      {"KEY_1", Change::kAdded, {}, "1.5", {}, 1},
      {"KEY_2", Change::kRemoved, "old", {}, {}, 1},
      {"KEY_3", Change::kChanged, "a", "b", {}, 3},
      {"Key_4", Change::kRenamed, "x", "y", "KEY_4", 1},
      {"KEY_5", Change::kMoved, "same", "same", {}, 12},
      {"KEY_6", Change::kChanged, "", "", {}, 1},
      {"quote\"key", Change::kChanged, "back\\slash", "tab\there", {}, 2},
      {"K\xE4", Change::kRenamed, "\xFC", "<b>&'", "k\xE4", 1},
      {"KEY_9", Change::kAdded, {}, "\x01", {}, 1},
  };
  Json expected = Json::array();
  for (const KeyChangeView& key : keys) {
    Json object;
    object["key"] = std::string(key.key);
    object["change"] = ChangeName(key.change);
    // ordered_json keeps insertion order, so the writer must produce the fields as key, change,
    // entry, old_key, old, new; entry appears only when it is not 1.
    if (key.entry != 1) object["entry"] = key.entry;
    if (key.change == Change::kRenamed) object["old_key"] = std::string(key.old_key);
    if (key.change != Change::kAdded) object["old"] = std::string(key.old_value);
    if (key.change != Change::kRemoved) object["new"] = std::string(key.new_value);
    expected.push_back(object);
  }
  auto render = [&keys](ReportForm form) {
    EntryWriter writer(form);
    writer.Begin("a.ini", FileChangeKind::kReplaced, true);
    writer.Section("S", Change::kChanged, {});
    for (const KeyChangeView& key : keys) writer.Key(key);
    writer.EndSection();
    return writer.End();
  };
  const auto dump = [](const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  };

  const ReportEntry json = render(ReportForm::kJson);
  EXPECT_EQ(json.counts.settings, static_cast<int>(keys.size()));
  const Json from_json = Json::parse(json.text);
  EXPECT_EQ(dump(from_json["sections"][0]["keys"]), dump(expected));
  // Each key on a line of its own, its fields as the library writes them.
  for (const Json& object : expected) {
    // The JSON layout puts each key object on a fresh line, eight blanks in, with its fields
    // separated by ", ".
    std::string line = "\n        {";
    for (const auto& [name, value] : object.items()) {
      if (line.back() != '{') line += ", ";
      line += "\"" + name + "\": " + dump(value);
    }
    line += '}';
    EXPECT_NE(json.text.find(line), std::string::npos) << line << "\n" << json.text;
  }

  const ReportEntry html = render(ReportForm::kHtml);
  const std::string attribute = " data-changes=\"";
  // The attribute's value ends at the next double quote, which relies on the quotes inside it
  // being written as &quot;.
  const std::size_t from = html.text.find(attribute);
  ASSERT_NE(from, std::string::npos) << html.text;
  const std::size_t begin = from + attribute.size();
  const std::string compact =
      HtmlUnescaped(html.text.substr(begin, html.text.find('"', begin) - begin));
  const Json from_html = Json::parse(compact);
  const std::string keys_dumped = dump(expected);
  EXPECT_NE(compact.find(keys_dumped), std::string::npos)
      << compact << "\n" << keys_dumped;
  // The HTML block carries the whole JSON entry, so both parse to the same value.
  EXPECT_EQ(dump(from_html), dump(from_json));
}

}  // namespace
