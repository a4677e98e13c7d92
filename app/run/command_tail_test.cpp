/*
 * Table-driven tests that fix the exact strings the command-tail helpers return. They cover empty
 * input, white space at either end, separators in first, last or third place, quoted and unquoted
 * program names, and paths with either slash.
 */
#include "app/run/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandTail, ArgumentsJoinedByBlanksWithLeadingBlanksSkipped) {
  struct Case {
    std::vector<const char*> args;
    const char* tail;
  };
  // The empty second argument still brings a blank, which the leading-blank skip removes. A lone "
  // \t" argument leaves nothing, and a trailing blank inside an argument stays.
  const Case cases[] = {
      {{"inilifter"}, ""},
      {{"inilifter", "/a/old | /a/new | V1"}, "/a/old | /a/new | V1"},
      {{"inilifter", "/a/old", "|", "/a/new"}, "/a/old | /a/new"},
      {{"inilifter", "", "C:\\Old|C:\\New"}, "C:\\Old|C:\\New"},
      {{"inilifter", " \t"}, ""},
      {{"inilifter", "C:\\Program", "Files\\Old|x "},
       "C:\\Program Files\\Old|x "},
  };
  for (const Case& c : cases) {
    // argc comes from the vector's size, so the first entry plays the program's name and is never
    // part of the tail.
    EXPECT_EQ(JoinCommandTail(static_cast<int>(c.args.size()), c.args.data()),
              c.tail);
  }
}

TEST(CommandTail, CommandTextTrimmedAroundTheFirstTwoSeparators) {
  struct Case {
    const char* tail;
    const char* text;
  };
  // For "A||B", the second pass finds the separator right after the first and has nothing to trim.
  // For " | B", the empty left side trims to nothing. "\r\n" counts as white space.
  const Case cases[] = {
      {"C:\\ZTC_OLDINST | C:\\ZTC\\ROBOTER | V1",
       "C:\\ZTC_OLDINST|C:\\ZTC\\ROBOTER|V1"},
      {"C:\\Old", "C:\\Old"},                 // no separator: unchanged
      {" C:\\Old |", " C:\\Old |"},           // separator last: unchanged
      {" A\t|\tB ", "A|B"},                   // both ends trimmed too
      {"A | B |", "A|B |"},                   // second separator last
      {"A | B | V1 | x y ", "A|B|V1 | x y"},  // a third stays as it is
      {"A||B", "A||B"},
      {" | B", "|B"},
      {"A |\r\n B", "A|B"},
  };
  for (const Case& c : cases) {
    // Streaming the tail names the failing case in the test output.
    EXPECT_EQ(MakeCommandText(c.tail), c.text) << c.tail;
  }
}

TEST(CommandTail, PathInInstallationTakesOnlyABackslashAsSeparator) {
  struct Case {
    const char* field;
    const char* path;
  };
  // "/a/old/" keeps its slash and still gets a backslash, because only a backslash counts as a
  // separator.
  const Case cases[] = {
      {" C:\\Old\\ ", "C:\\Old\\INIT\\PROGRESS.INI"},
      {"C:\\Old", "C:\\Old\\INIT\\PROGRESS.INI"},
      {"/a/old/", "/a/old/\\INIT\\PROGRESS.INI"},
      {"  ", "\\INIT\\PROGRESS.INI"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathInInstallation(c.field, "INIT\\PROGRESS.INI"), c.path);
  }
}

TEST(CommandTail, ProgramFolderKeepsItsLastSeparator) {
  EXPECT_EQ(ProgramFolder("/opt/inilifter/bin/inilifter"),
            "/opt/inilifter/bin/");
  EXPECT_EQ(ProgramFolder("C:\\ZTC\\CONVERT\\inilifter.hlp"),
            "C:\\ZTC\\CONVERT\\");
  EXPECT_EQ(ProgramFolder("inilifter"), "");
}

TEST(CommandTail, TailOfAWindowsCommandLine) {
  struct Case {
    const char* line;
    const char* tail;
  };
  // An unquoted name ends at its first blank or tab, while a quoted one ends right at its closing
  // quote, so no blank is needed after it. In "inilifter \"\"", dropping the quotes leaves one
  // blank, which is then skipped.
  const Case cases[] = {
      {"inilifter.exe", ""},
      {"inilifter.exe   ", ""},
      {"inilifter C:\\Old | C:\\New ", "C:\\Old | C:\\New "},
      {"inilifter\t \tC:\\Old|C:\\New", "C:\\Old|C:\\New"},
      // A quoted name may hold blanks; quotes in the tail go, backslashes
      // before them stay.
      {"\"C:\\Program Files\\inilifter.exe\" \"C:\\A B\\ | C:\\New\"",
       "C:\\A B\\ | C:\\New"},
      {"inilifter C:\\Old \"|\" C:\\New \"|\" V1", "C:\\Old | C:\\New | V1"},
      {"inilifter \"  C:\\Old|C:\\New\"", "C:\\Old|C:\\New"},
      {"inilifter \"\"", ""},
      {"\"C:\\x\\inilifter.exe\"C:\\Old|C:\\New", "C:\\Old|C:\\New"},
      {"\"unclosed name", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TailOfCommandLine(c.line), c.tail) << c.line;
  }
}

}  // namespace
