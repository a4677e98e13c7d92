#include "app/report/ini_diff.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One line per change: "[S] added", "[S] K: old -> new", "[S] + K = v",
// "[S] - K = v", "[S] changed" (other lines only).
std::string Describe(const std::vector<SectionChange>& sections) {
  std::string out;
  for (const SectionChange& s : sections) {
    if (s.keys.empty()) out += "[" + s.name + "] " + ChangeName(s.change) + "\n";
    for (const KeyChange& k : s.keys) {
      out += "[" + s.name + "] ";
      if (k.change == Change::kAdded) out += "+ " + k.key + " = " + k.new_value;
      if (k.change == Change::kRemoved) out += "- " + k.key + " = " + k.old_value;
      if (k.change == Change::kChanged)
        out += k.key + ": " + k.old_value + " -> " + k.new_value;
      out += "\n";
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
  const Case cases[] = {
      {"same settings, other spacing, case and line ends", "[A]\r\nX = 1\r\n",
       "[a]\nX=1\n", "", 0},
      {"created file", "", "[A]\r\nX=1\r\nY=2\r\n", "[A] + X = 1\n[A] + Y = 2\n", 2},
      {"value changed, key added and removed",
       "[S]\r\nCOM1=OFF\r\nCOM3=OFF\r\n",
       "[S]\r\nCOM1=3964R ; port\r\nBAUD=19200\r\n",
       "[S] COM1: OFF -> 3964R ; port\n[S] + BAUD = 19200\n[S] - COM3 = OFF\n", 3},
      {"sections added after, removed last",
       "[OLD]\r\nK=v\r\n[KEEP]\r\nA=1\r\n", "[NEW]\r\n[KEEP]\r\nA=1\r\n",
       "[NEW] added\n[OLD] - K = v\n", 2},
      {"only a comment changed", "[A]\r\n; one\r\nX=1\r\n", "[A]\r\n; two\r\nX=1\r\n",
       "[A] changed\n", 1},
      {"first of two same-named keys counts", "[A]\r\nX=1\r\nX=2\r\n",
       "[A]\r\nX=1\r\nX=3\r\n", "[A] changed\n", 1},
      {"first of two same-named sections counts",
       "[A]\r\nX=1\r\n[a]\r\nX=2\r\n", "[a]\r\nX=1\r\n[A]\r\nX=3\r\n", "", 0},
      {"an entry without a key is another line", "[A]\r\n=1\r\nX=1\r\n",
       "[A]\r\n = 2\r\nX=1\r\n", "[A] changed\n", 1},
      {"a comment beside a changed key: the key shows",
       "[A]\r\n; one\r\nX=1\r\n", "[A]\r\n# two\r\nX=2\r\n",
       "[A] X: 1 -> 2\n", 1},
      {"a section without a name is not compared", "[]\r\nX=1\r\n[A]\r\n",
       "[ ]\r\nX=2\r\n[A]\r\n", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto diff = DiffIni(c.before, c.after);
    EXPECT_EQ(Describe(diff), c.changes);
    EXPECT_EQ(CountSettings(diff), c.settings);
    EXPECT_EQ(CountChangedSettings(c.before, c.after), c.settings);
  }
}

}  // namespace
