#include "convert/io_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "convert/test_support.h"
#include "platform/testing/scratch_stream.h"

namespace {

// Everything written to a temporary run log, and told of as it was: the
// wrong entries told must be those the log shows.
class LogCapture {
 public:
  LogCapture() : file_(platform::testing::ScratchStream()) {
    io_set_log(file_, told_);
  }
  ~LogCapture() {
    io_set_log(nullptr);
    EXPECT_EQ(convert_test::describe_log(text()),
              convert_test::describe_events(told_));
    std::fclose(file_);
  }
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  std::FILE* file_;
  RunEventRecord told_;
};

struct LineCase {
  const char* line;
  const char* out;
  bool warned;
};

std::string warning(const std::string& line) {
  return "CONVERT IO_INF: warning: wrong entry in io_inf.ini\n"
         "                Section: MFC\n"
         "                         " +
         line + "\n";
}

TEST(IoConvLine, ConvertsEachKindOfLine) {
  const LineCase cases[] = {
      // Worked examples.
      {"PORTIN5=D,3", "INW4=8\r\n", false},
      {"PORTOUT2=D,1 ;gripper", "OUTW0=2 ;gripper\r\n", false},
      {"PORTIN3=A,7,1,2,3", "ANIN7=4,1,3\r\n", false},
      {"PORTOUT1=A, 2, 0, 9, 5;x", "ANOUT2=0,0,5;x\r\n", false},
      {"PORTIN1=D,5,6 ;c", "INW8=0,6 ;c\r\n", false},
      {"PORTIN3=A,7,1,2,3,8", "ANIN7=4,1,3\r\n", false},
      {"PORTIN1=d,5", "\r\n", true},
      // A line cut at the buffer's size may end in a blank: the log keeps
      // it, the wrong entry told goes without it.
      {"PORTIN1=d,5 ", "\r\n", true},
      {"PORTIN1=X ;note", "PORTIN1=X ;note\r\n", true},
      {"PORTIN1=X,5 ;c", " ;c\r\n", true},
      {";comment", ";comment\r\n", false},
      {"FOO=1", "", false},
      // Blank line, and entries that are not port entries.
      {"\n", "\r\n", false},
      {"PORTI=D,1", "", false},
      {"PORTOU1=D,1", "", false},
      // Key numbers: none, zero, digits in two groups.
      {"PORTINX=D,1", "INW0=-2\r\n", false},
      {"PORTIN0=D,0", "INW-2=-2\r\n", false},
      {"PORTIN1_2=D,1", "INW0=22\r\n", false},
      // Only blanks are skipped before a number, and an empty run is 0.
      {"PORTIN1=D,  4", "INW6=0\r\n", false},
      {"PORTIN1=D,\t4", "INW-2=0\r\n", false},
      {"PORTIN1=A,,,,", "ANIN0=0,0,0\r\n", false},
      // Without a semicolon nothing behind the last number survives.
      {"PORTIN1=D,5 gripper", "INW8=0\r\n", false},
      {"PORTIN1=A,1,2x,3,4 rest", "ANIN1=0,2,4\r\n", false},
      {"PORTIN1=A,1,2x,3,4 rest;c", "ANIN1=0,2,4 rest;c\r\n", false},
      // Every number is written as its low 16 bits, signed.
      {"PORTIN1=D,20000", "INW-25538=0\r\n", false},
      {"PORTIN20000=D,1", "INW0=-25538\r\n", false},
      {"PORTOUT1=A,40000,70000,1,32768", "ANOUT-25536=0,4464,-32768\r\n",
       false},
      {"PORTIN1=D,9999999", "INW11516=0\r\n", false},
      {"PORTIN1234567=D,1", "INW0=-21236\r\n", false},
      // A line without "=" has no type letter.
      {"PORTIN1", "\r\n", true},
      {"PORTOUT1 ;x", "PORTOUT1 ;x\r\n", true},
      {"PORTIN1=", "\r\n", true},
      // Open cases, reported rather than given made-up numbers: no comma,
      // fewer than four analog numbers, a run of more than 7 digits.
      {"PORTIN1=D", "\r\n", true},
      {"PORTIN1=D ;c", "PORTIN1=D ;c\r\n", true},
      {"PORTIN1=A,1,2,3", "\r\n", true},
      {"PORTIN1=A,1,2,3 ;c", " ;c\r\n", true},
      {"PORTIN1=A,1", "\r\n", true},
      {"PORTIN1=D,12345678", "\r\n", true},
      {"PORTIN1=D,12345678 ;c", " ;c\r\n", true},
      {"PORTIN1=A,1,2,12345678,4", "\r\n", true},
      {"PORTIN12345678=D,1", "\r\n", true},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    LogCapture log;
    std::string out = "left over";
    EXPECT_EQ(io_conv_line(c.line, "MFC", &out), 0);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(log.text(), c.warned ? warning(c.line) : "");
  }
}

TEST(IoConvLine, WarningNamesTheSectionAndLine) {
  LogCapture log;
  std::string out;
  io_conv_line("PORTOUT7=Z,1", "SENSOR", &out);
  EXPECT_EQ(log.text(),
            "CONVERT IO_INF: warning: wrong entry in io_inf.ini\n"
            "                Section: SENSOR\n"
            "                         PORTOUT7=Z,1\n");
}

TEST(IoConvLine, NoLogWritesNoWarning) {
  io_set_log(nullptr);
  std::string out;
  EXPECT_EQ(io_conv_line("PORTIN1=X,5 ;c", "MFC", &out), 0);
  EXPECT_EQ(out, " ;c\r\n");
}

TEST(IoConvLine, OutputsOverTheOldLineLimitAreWhole) {
  // A 254-character line with its line end is 256 characters, two more than
  // the system's output line held. Neither output is cut.
  std::string comment = ";" + std::string(253, 'c');
  std::string out;
  io_conv_line(comment.c_str(), "MFC", &out);
  EXPECT_EQ(out, comment + "\r\n");

  std::string wrong = "PORTIN1=X ;" + std::string(243, 'x');
  ASSERT_EQ(wrong.size(), 254u);
  io_conv_line(wrong.c_str(), "MFC", &out);
  EXPECT_EQ(out, wrong + "\r\n");
}

TEST(CharPos, FindsTheFirstOccurrenceBeforeTheLineEnd) {
  EXPECT_EQ(char_pos("abcb", 'b'), 2);
  EXPECT_EQ(char_pos(";x", ';'), 1);
  EXPECT_EQ(char_pos("abc", 'x'), 0);
  EXPECT_EQ(char_pos("", 'a'), 0);
  EXPECT_EQ(char_pos("ab\ncd", 'c'), 0);
  EXPECT_EQ(char_pos("ab\ncd", '\n'), 0);

  std::string text(32766, 'a');
  EXPECT_EQ(char_pos((text + "b").c_str(), 'b'), 32767);
  EXPECT_EQ(char_pos((text + "ab").c_str(), 'b'), 0);  // past the 16 bits
}

}  // namespace
