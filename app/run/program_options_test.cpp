/*
 * Checks ParseProgramOptions against argument lists shaped like a real command line. Each test
 * builds its list through Parse, which puts a program name in front, then reads either the filled
 * ProgramOptions or the error text. The accepted cases fix how tail words are joined and where
 * options stop. The refused cases only require the expected phrase to appear somewhere in the
 * error, and the error to hold no line break.
 */
#include "app/run/program_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One parse's outcome; the error is kept even on success so a failed expectation can print it.
struct Parsed {
  bool ok = false;
  ProgramOptions options;
  std::string error;
};

Parsed Parse(std::vector<const char*> args) {
  // ParseProgramOptions reads argv as the system passes it, with the program's name first, so one
  // is put in front; args is a by-value copy, so the caller's list is untouched.
  args.insert(args.begin(), "inilifter");
  Parsed p;
  p.ok = ParseProgramOptions(static_cast<int>(args.size()), args.data(),
                             &p.options, &p.error);
  return p;
}

TEST(ProgramOptions, OptionsBeforeTheTailWhichIsJoinedAsBefore) {
  Parsed p = Parse({"--preview", "--report", "r.txt", " C:\\OLD\\ ", "|",
                    "C:\\NEW", "|", "v1"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.options.preview);
  EXPECT_FALSE(p.options.backup);
  EXPECT_EQ(p.options.report, "r.txt");
  // Tail words are joined with one space: the first word's trailing space stays beside the joining
  // space, giving two before the bar, while its leading space is gone.
  EXPECT_EQ(p.options.tail, "C:\\OLD\\  | C:\\NEW | v1");

  p = Parse({"C:\\OLD | C:\\NEW"});
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.options.tail, "C:\\OLD | C:\\NEW");
  EXPECT_FALSE(p.options.preview || p.options.backup || p.options.undo);

  // After "--" every word, "--preview" included, is tail text, so preview stays false.
  p = Parse({"--backup", "--", "-odd | C:\\NEW", "--preview"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.options.backup);
  EXPECT_FALSE(p.options.preview);
  EXPECT_EQ(p.options.tail, "-odd | C:\\NEW --preview");

  p = Parse({"--undo", "C:\\ZTC\\ROBOTER"});
  ASSERT_TRUE(p.ok);
  EXPECT_TRUE(p.options.undo);
  EXPECT_EQ(p.options.undo_installation, "C:\\ZTC\\ROBOTER");
  EXPECT_TRUE(Parse({"--help"}).options.help);
  EXPECT_TRUE(Parse({"-h"}).options.help);
  EXPECT_TRUE(Parse({"--version"}).options.version);
  // An empty list still parses; the need for a tail is checked only for some options, such as
  // "--backup" alone, refused below.
  EXPECT_TRUE(Parse({}).ok);
}

// A folder may begin with "/" on every host: such a word, even one spelled
// like an option in the Windows manner, is a word of the tail.
TEST(ProgramOptions, WordsWithASlashBelongToTheTail) {
  struct Case {
    std::vector<const char*> args;
    const char* tail;
  };
  const Case cases[] = {
      {{"/ZTC_OLDINST|/ZTC/ROBOTER"}, "/ZTC_OLDINST|/ZTC/ROBOTER"},
      {{"/ZTC_OLDINST", "|", "/ZTC/ROBOTER"}, "/ZTC_OLDINST | /ZTC/ROBOTER"},
      {{"/h", "|", "/help"}, "/h | /help"},
      {{"/preview|/backup"}, "/preview|/backup"},
      {{"/report:r.txt", "|", "/undo=C:\\NEW"}, "/report:r.txt | /undo=C:\\NEW"},
      {{"--preview", "/version|/NEW"}, "/version|/NEW"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.args);
    EXPECT_TRUE(p.ok) << c.tail << ": " << p.error;
    EXPECT_EQ(p.options.tail, c.tail);
    EXPECT_FALSE(p.options.help || p.options.version || p.options.backup ||
                 p.options.undo)
        << c.tail;
    EXPECT_TRUE(p.options.report.empty()) << c.tail;
    // Only the last case starts with a real option; in every other case even "/preview" leaves
    // preview false.
    EXPECT_EQ(p.options.preview, std::string(c.args[0]) == "--preview") << c.tail;
  }
}

TEST(ProgramOptions, RefusedWithOneLine) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--preveiw", "a|b"}, "unknown option --preveiw"},
      {{"-x", "a|b"}, "unknown option -x"},
      {{"--frob"}, "unknown option --frob"},
      {{"--preview", "--frob=1", "a|b"}, "unknown option --frob=1"},
      {{"a|b", "--backup"}, "option --backup after the command tail"},
      {{"a", "|", "b", "-h"}, "option -h after the command tail"},
      {{"a|b", "--report"}, "option --report after the command tail"},
      {{"--report"}, "--report"},
      {{"--report", "", "a|b"}, "--report needs a file name"},
      {{"--backup"}, "need the tail"},
      {{"--undo"}, "--undo"},
      {{"--undo", " "}, "--undo needs the new installation folder"},
      {{"--undo", "C:\\NEW", "--preview"}, "--undo takes"},
      {{"--undo", "C:\\NEW", "a|b"}, "--undo takes"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.args);
    EXPECT_FALSE(p.ok) << c.error;
    // A substring is enough, so the error may add words around the phrase, but it must stay one
    // line.
    EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    EXPECT_EQ(p.error.find('\n'), std::string::npos);
  }
}

}  // namespace

namespace {

TEST(ProgramOptions, BatchAndPrepare) {
  Parsed p = Parse({"--batch", "line4.jobs", "--jobs", "3", "--time-limit",
                    "60", "--force", "--backup", "--report", "reports"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.batch, "line4.jobs");
  EXPECT_EQ(p.options.jobs, 3u);
  EXPECT_EQ(p.options.time_limit, 60u);
  EXPECT_TRUE(p.options.force && p.options.backup);
  // A batch takes no command tail, so the tail stays empty while --report still takes its value.
  EXPECT_EQ(p.options.tail, "");

  p = Parse({"--batch", "j"});
  ASSERT_TRUE(p.ok) << p.error;
  // When left out, --jobs is 0 and --time-limit 600, yet an explicit "--jobs 0" is refused below.
  EXPECT_EQ(p.options.jobs, 0u);  // one per processor
  EXPECT_EQ(p.options.time_limit, 600u);

  // After --out's value each remaining word is one old installation, so "C:\\BK\\R 2" stays a
  // single entry with its space.
  p = Parse({"--prepare", "C:\\FRESH", "--out", "C:\\LINE4", "C:\\BK\\R1",
             "C:\\BK\\R 2"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.prepare, "C:\\FRESH");
  EXPECT_EQ(p.options.out, "C:\\LINE4");
  EXPECT_EQ(p.options.backups,
            (std::vector<std::string>{"C:\\BK\\R1", "C:\\BK\\R 2"}));
  EXPECT_EQ(p.options.tail, "");

  p = Parse({"--log-folder", "C:\\NEW\\Log", "--", "C:\\OLD | C:\\NEW"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.log_folder, "C:\\NEW\\Log");
  EXPECT_EQ(p.options.tail, "C:\\OLD | C:\\NEW");

  p = Parse({"--take-turns", "/tmp/jobs.log.turns", "C:\\OLD | C:\\NEW"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.take_turns, "/tmp/jobs.log.turns");
  EXPECT_EQ(p.options.tail, "C:\\OLD | C:\\NEW");
}

TEST(ProgramOptions, BatchAndPrepareRefusedWithOneLine) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  // "--jobs 3" passes above while 0 and 65 are refused; --log-folder and --take-turns need the
  // tail, which a batch refuses, so each is refused beside --batch.
  const Case cases[] = {
      {{"--batch", "j", "a|b"}, "--batch takes the job list and no command tail"},
      {{"--batch", "j", "--out", "o"}, "--batch takes the job list"},
      {{"--batch", "j", "--prepare", "f", "--out", "o", "b"}, "go with"},
      {{"--batch", "j", "--undo", "n"}, "go with"},
      {{"--batch", "j", "--log-folder", "l"}, "go with"},
      {{"--batch", "j", "--take-turns", "t"}, "go with"},
      {{"--take-turns", "t"}, "--take-turns needs the tail"},
      {{"--batch", " "}, "--batch needs a value"},
      {{"--batch", "j", "--jobs", "0"}, "--jobs"},
      {{"--batch", "j", "--jobs", "65"}, "--jobs"},
      {{"--batch", "j", "--time-limit", "0"}, "--time-limit"},
      {{"--prepare", "f", "b1"}, "--prepare needs --out OUT and at least one"},
      {{"--prepare", "f", "--out", "o"}, "--prepare needs --out OUT and at least one"},
      {{"--jobs", "2", "a|b"}, "go with --batch or --prepare"},
      {{"--force", "a|b"}, "go with --batch or --prepare"},
      {{"--log-folder", "l"}, "--log-folder needs the tail"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.args);
    EXPECT_FALSE(p.ok) << c.error;
    EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    EXPECT_EQ(p.error.find('\n'), std::string::npos);
  }
}

}  // namespace
