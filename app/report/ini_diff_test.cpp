/*
 * Checks DiffIni against hand-written cases and against itself. Describe turns a change list into
 * one line per change, so each case compares a single string. The first test also checks that
 * CountSettings, a count of the listed keys, and the list-free CountChangedSettings all agree. The
 * second test generates sections that the position-matching path handles, then forces the same
 * input through the identity-matching path and expects the same listing.
 */
#include "app/report/ini_diff.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One line per change: "[S] added", "[S] K: old -> new", "[S] + K = v",
// "[S] - K = v", "[S] K#2: ..." (a later entry of K), "[S] K (was k) = v",
// "[S] ~ K = v" (moved), "[S] + line x" / "- line x" / "~ line x",
// "[S] (was [s])".
std::string Describe(const std::vector<SectionChange>& sections) {
  std::string out;
  for (const SectionChange& s : sections) {
    // A section with nothing listed under it shows only its change, e.g. "[NEW] added" in the
    // fourth case, where NEW holds no keys.
    if (s.keys.empty() && s.lines.empty()) {
      out += "[" + s.name + "] " + ChangeName(s.change) + "\n";
    }
    // A renamed section with no listed keys or lines gets both lines, as in "[Abc] renamed"
    // followed by "[Abc] (was [ABC])".
    if (s.change == Change::kRenamed) {
      out += "[" + s.name + "] (was [" + s.old_name + "])\n";
    }
    for (const KeyChange& k : s.keys) {
      std::string key = k.key;
      // Entry 1 stays bare; a later entry of the same key carries its number, e.g. "X#3".
      if (k.entry != 1) key += "#" + std::to_string(k.entry);
      out += "[" + s.name + "] ";
      if (k.change == Change::kAdded) out += "+ " + key + " = " + k.new_value;
      if (k.change == Change::kRemoved) out += "- " + key + " = " + k.old_value;
      if (k.change == Change::kChanged)
        out += key + ": " + k.old_value + " -> " + k.new_value;
      if (k.change == Change::kRenamed)
        out += key + " (was " + k.old_key + "): " + k.old_value + " -> " +
               k.new_value;
      if (k.change == Change::kMoved) out += "~ " + key + " = " + k.new_value;
      out += "\n";
    }
    for (const LineChange& l : s.lines) {
      out += "[" + s.name + "] ";
      // Anything that is neither added nor removed prints as moved.
      out += l.change == Change::kAdded     ? "+ line "
             : l.change == Change::kRemoved ? "- line "
                                            : "~ line ";
      out += l.line + "\n";
    }
  }
  return out;
}

TEST(DiffIni, SectionsAndKeysInFileOrder) {
  struct Case {
    const char* what;
    const char* before;
    const char* after;
    const char* changes;
    int settings;
  };
  // In "the fewest moves", the newer order Z, X, Y has older places 2, 0, 1. The longest
  // increasing run is 0, 1, so X and Y count as kept and only Z is listed as moved.
  const Case cases[] = {
      {"same settings, other spacing and line ends", "[A]\r\nX = 1\r\n",
       "[A]\nX=1\n", "", 0},
      {"created file", "", "[A]\r\nX=1\r\nY=2\r\n", "[A] + X = 1\n[A] + Y = 2\n", 2},
      {"value changed, key added and removed",
       "[S]\r\nCOM1=OFF\r\nCOM3=OFF\r\n",
       "[S]\r\nCOM1=3964R ; port\r\nBAUD=19200\r\n",
       "[S] COM1: OFF -> 3964R ; port\n[S] + BAUD = 19200\n[S] - COM3 = OFF\n", 3},
      {"sections added after, removed last: listed, their keys counted",
       "[OLD]\r\nK=v\r\n[KEEP]\r\nA=1\r\n", "[NEW]\r\n[KEEP]\r\nA=1\r\n",
       "[NEW] added\n[OLD] - K = v\n", 1},
      {"a section without keys removed", "[A]\r\nX=1\r\n[EMPTY]\r\n",
       "[A]\r\nX=1\r\n", "[EMPTY] removed\n", 0},
      {"only a comment changed", "[A]\r\n; one\r\nX=1\r\n", "[A]\r\n; two\r\nX=1\r\n",
       "[A] + line ; two\n[A] - line ; one\n", 0},
      {"a later entry of the same key", "[A]\r\nX=1\r\nX=2\r\n",
       "[A]\r\nX=1\r\nX=3\r\nX=4\r\n", "[A] X#2: 2 -> 3\n[A] + X#3 = 4\n", 2},
      {"a later entry of the same key, each in its place",
       "[A]\r\nX=1\r\nX=2\r\nY=1\r\n", "[A]\r\nX=1\r\nX=5\r\nY=1\r\n",
       "[A] X#2: 2 -> 5\n", 1},
      {"entries of one key in two cases, each in its place",
       "[A]\r\nK=1\r\nk=2\r\n", "[A]\r\nK=1\r\nk=3\r\n", "[A] k#2: 2 -> 3\n", 1},
      {"a key spelled in another case", "[A]\r\nKEY=1\r\nB=2\r\n",
       "[A]\r\nKey=1\r\nB=2\r\n", "[A] Key (was KEY): 1 -> 1\n", 1},
      {"keys in another order: the fewest moves", "[A]\r\nX=1\r\nY=2\r\nZ=3\r\n",
       "[A]\r\nZ=3\r\nX=1\r\nY=2\r\n", "[A] ~ Z = 3\n", 1},
      {"a section spelled in another case", "[ABC]\r\nX=1\r\n",
       "[Abc]\r\nX=1\r\n", "[Abc] renamed\n[Abc] (was [ABC])\n", 0},
      {"first of two same-named sections counts",
       "[A]\r\nX=1\r\n[a]\r\nX=2\r\n", "[A]\r\nX=1\r\n[A]\r\nX=3\r\n", "", 0},
      {"an entry without a key is another line", "[A]\r\n=1\r\nX=1\r\n",
       "[A]\r\n = 2\r\nX=1\r\n", "[A] + line =2\n[A] - line =1\n", 0},
      {"a comment beside a changed key: both show",
       "[A]\r\n; one\r\nX=1\r\n", "[A]\r\n# two\r\nX=2\r\n",
       "[A] X: 1 -> 2\n[A] + line # two\n[A] - line ; one\n", 1},
      {"a section without a name is not compared", "[]\r\nX=1\r\n[A]\r\n",
       "[ ]\r\nX=2\r\n[A]\r\n", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto diff = DiffIni(c.before, c.after);
    EXPECT_EQ(Describe(diff), c.changes);
    EXPECT_EQ(CountSettings(diff), c.settings);
    int listed = 0;
    // Summed here rather than by CountSettings, so the count is checked against what was actually
    // listed.
    for (const SectionChange& section : diff) listed += section.keys.size();
    EXPECT_EQ(listed, c.settings) << "the count is what is listed";
    // The counting walk builds no list, but it must reach the same total as the list.
    EXPECT_EQ(CountChangedSettings(c.before, c.after), c.settings);
  }
}

// Lines in their places with only values changed are told apart by
// position; every other section by each line's identity. A line only the
// older version has sends a section the second way and adds just its
// removal, so both ways must tell the rest alike: generated sections with
// repeated keys, keys in two cases, comments and entries without a key.
TEST(DiffIni, ValuesChangedInPlaceReadAsByIdentity) {
  // Lines ending in '=' are entries. "A=" appears twice so that repeated keys are common, "a=" is
  // the same key in another case, "=" is an entry without a key, and "; note" is a plain line.
  const char* const kLines[] = {"A=", "a=", "B=", "A=", "; note", "=", "C="};
  unsigned seed = 12345;
  // A fixed-seed linear congruential generator, so every run builds the same 300 sections.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 300; ++round) {
    std::string before = "[S]\r\n";
    std::string after = "[S]\r\n";
    // One to eight lines per section.
    const unsigned lines = 1 + next() % 8;
    for (unsigned i = 0; i < lines; ++i) {
      const std::string line = kLines[next() % 7];
      const bool entry = line.back() == '=';
      const std::string value = std::to_string(next() % 3);
      before += line + (entry ? value : "") + "\r\n";
      // The newer version keeps every line in its place; about half of the entries get an "x"
      // added to their value. This keeps the section on the same-lines path.
      after += line + (entry ? (next() % 2 ? value : value + "x") : "") + "\r\n";
    }
    SCOPED_TRACE(before + "--\n" + after);
    const std::string in_place = Describe(DiffIni(before, after));
    // A line that only the older version has makes the line counts differ, which forces matching
    // by identity. Removals are listed after every newer line, so the result must be the in-place
    // listing followed by this one removal.
    EXPECT_EQ(Describe(DiffIni(before + "; only before\r\n", after)),
              in_place + "[S] - line ; only before\n");
  }
}

}  // namespace
