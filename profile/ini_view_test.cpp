/*
 * Checks that IniView reads every byte string exactly as IniDocument does. ExpectReadAlike parses
 * both and compares the name lists, each listed section's lines and four probe names. The
 * hand-written cases cover a byte order mark, mixed CR, LF and CR LF, lines before any header,
 * names repeated in another case, NULs, an unclosed header and a last line with no line end. 3000
 * random strings follow.
 */
#include "profile/ini_view.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "profile/ini_document.h"

namespace {

// The view must read every byte string as the document does: the change
// report compares what the engine reads.
void ExpectReadAlike(const std::string& bytes) {
  const profile::IniDocument doc = profile::IniDocument::Parse(bytes);
  const profile::IniView view = profile::IniView::Parse(bytes);
  ASSERT_EQ(view.SectionNames(), doc.SectionNames()) << bytes;
  for (std::string_view name : doc.SectionNames()) {
    ASSERT_EQ(view.SectionLines(name), doc.SectionLines(name)) << bytes;
  }
  // These probe an empty name, an absent one, one that needs trimming and one that matches only
  // without regard to case.
  for (const char* other : {"", "missing", " a ", "A"}) {
    ASSERT_EQ(view.SectionLines(other), doc.SectionLines(other)) << bytes;
  }
}

TEST(IniView, ReadsAsTheDocumentReads) {
  using namespace std::string_literals;
  const std::vector<std::string> cases = {
      "",
      "\xEF\xBB\xBF[A]\r\nK=1\r\n",
      "no header\r\nK=0\r\n[A]\r\nK = 1 \r\n; note\r\n=keyless\r\n\r\n[a]\r\nK=2\r\n",
      "[A]\rK=1\rL=2\n[B]\nX\r\n",
      "  [ Spaced ] trailing\r\n\tK\t=\tv\t\r\n[]\r\nE=empty name\r\n",
      "[N]\r\nK=a\0hidden\r\n\0\0\0\r\n[M\0]\r\n"s,
      "[A]\r\nK=1\r\nK=2\r\nk=3\r\n[A]\r\nK=later section\r\n",
      "[unclosed\r\nK=1\r\n[Last]\r\nno line end",
  };
  for (const std::string& bytes : cases) ExpectReadAlike(bytes);
  // And bytes that no editor wrote: pieces of INI syntax at random.
  const std::string pieces[] = {"[", "]", "A", "a",  "=", ";",  "#", " ",
                                "\t", "\r", "\n", "\r\n", "K", "v", std::string(1, '\0')};
  // The seed is fixed, so each run builds the same strings and a failure repeats.
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) bytes += pieces[random() % std::size(pieces)];
    ExpectReadAlike(bytes);
  }
}

}  // namespace
