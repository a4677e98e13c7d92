#include "convert/io_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace {

std::string normalised(std::string_view raw) {
  std::string text = "left over";
  EXPECT_EQ(io_normalise_text(raw, &text), 0) << raw;
  return text;
}

std::int16_t status_of(std::string_view raw) {
  std::string text = "left over";
  std::int16_t status = io_normalise_text(raw, &text);
  EXPECT_EQ(text, "");
  return status;
}

TEST(IoNormaliseText, GivesEachLineItsShape) {
  const struct {
    std::string raw;
    std::string normalised;
  } cases[] = {
      {"; io config\n", "; io config\n"},
      {"[mfc]  ; first driver\n", "[MFC]\n"},
      {"portin1 = D,5 ; gripper\n", "PORTIN1=D,5 ; gripper\n"},
      {"\n", "\n"},
      {"  PORTOUT2=d,1\t \n", "PORTOUT2=d,1\n"},
      {"foo=bar\n", "FOO=bar\n"},
      // Indentation and lines of spaces go; comments stay as they are.
      {"   \n", "\n"},
      {"   ;  Mixed Case ; x=y  \n", ";  Mixed Case ; x=y  \n"},
      {"[ Sensor Board ]x\n", "[ SENSOR BOARD ]\n"},
      // A tab starts a key line and does not end the key.
      {"\tportin1 = D,1\n", "PORTIN1=D,1\n"},
      {"port\tin1\t=D,1\n", "PORT\tIN1\t=D,1\n"},
      // A gap before something other than "=" is closed up.
      {"a b=c\n", "Ab=c\n"},
      {"key==v=w ;c\n", "KEY==v=w ;c\n"},
      {"k=\n", "K=\n"},
      // Bytes past ASCII keep their value.
      {"k\xe4y=\xe4\n", "K\xe4Y=\xe4\n"},
      // The last line may lack its line feed.
      {"a=1\n;last", "A=1\n;last"},
      {"a=1\nb=2", "A=1\nB=2"},
      {"[x]", "[X]"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalised(c.raw), c.normalised) << c.raw;
  }
}

TEST(IoNormaliseText, CrLfAndLfGiveTheSameText) {
  const std::string lf =
      "; io config\n[mfc]  ; first driver\n\n  portin1 = D,5 ; gripper\n"
      "   \nfoo=bar\t\n[can]\nPORTOUT1=A,1,2,3,4";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(normalised(crlf), normalised(lf));
  EXPECT_EQ(normalised(lf),
            "; io config\n[MFC]\n\nPORTIN1=D,5 ; gripper\n\nFOO=bar\n[CAN]\n"
            "PORTOUT1=A,1,2,3,4");
}

TEST(IoNormaliseText, CarriageReturns) {
  // Skipped at a line start, dropped before a line feed.
  EXPECT_EQ(normalised("\r\ra=1\r\r\n;c\r\r\n"), "A=1\n;c\n");
  // A stray one inside a line ends that line, so what follows is a line of
  // its own instead of being glued to this one.
  EXPECT_EQ(normalised("a=1\rb=2\n"), "A=1\nB=2\n");
  EXPECT_EQ(normalised(";c\rb=2\n"), ";c\nB=2\n");
  EXPECT_EQ(normalised("[x]\rb=2"), "[X]\nB=2");
  EXPECT_EQ(status_of("[x\r]\n"), kIoTextNoBracket);
  EXPECT_EQ(status_of("abc\r=1\n"), kIoTextBadKeyLine);
}

TEST(IoNormaliseText, EndOfFileMarkEndsTheText) {
  // As a text-mode read delivers an old DOS file.
  EXPECT_EQ(normalised("a=1\r\n\x1a"), "A=1\n");
  EXPECT_EQ(normalised("a=1\n\x1a" "b\n"), "A=1\n");
}

TEST(IoNormaliseText, RefusesMalformedLinesAnywhere) {
  EXPECT_EQ(status_of("[mfc\n"), kIoTextNoBracket);
  EXPECT_EQ(status_of("[a]\n[b"), kIoTextNoBracket);
  EXPECT_EQ(status_of("[a]\nx=1\n[b\n]\n"), kIoTextNoBracket);
  EXPECT_EQ(status_of("\t\t\n"), kIoTextBadKeyLine);     // tabs only
  EXPECT_EQ(status_of("\t; comment\n"), kIoTextBadKeyLine);
  EXPECT_EQ(status_of("a;b=c\n"), kIoTextBadKeyLine);
  EXPECT_EQ(status_of("[a]\nfoo\n"), kIoTextBadKeyLine);
  EXPECT_EQ(status_of("[a]\nlast"), kIoTextBadKeyLine);
  // A NUL byte is no text; the rest of the file must not vanish silently.
  EXPECT_EQ(status_of(std::string_view("a=1\n\0b=2\n", 10)), kIoTextBadKeyLine);
}

TEST(IoFindSection, FindsHeadersAtLineStartsOnly) {
  const std::string text = normalised(
      "; [MFC] in a comment\nname=A[MFC]\n[MFC2]\nx=2\n[mfc]  ; first\n"
      "PORTIN1=D,1\n[MFC]\nSECOND=1\n");
  const char* cursor = nullptr;
  ASSERT_EQ(io_find_section(text.c_str(), "MFC", &cursor), 0);
  EXPECT_EQ(std::string(cursor), "PORTIN1=D,1\n[MFC]\nSECOND=1\n");
  ASSERT_EQ(io_find_section(text.c_str(), "MFC2", &cursor), 0);
  EXPECT_EQ(std::string(cursor).substr(0, 4), "X=2\n");

  cursor = text.c_str();
  EXPECT_EQ(io_find_section(text.c_str(), "MF", &cursor), -1);
  EXPECT_EQ(cursor, nullptr);
  // Names are compared exactly; the normaliser upper-cases headers.
  EXPECT_EQ(io_find_section(text.c_str(), "mfc", &cursor), -1);
}

std::vector<std::string> section_lines(const std::string& text,
                                      const char* name,
                                      std::size_t size = kIoLineSize) {
  const char* cursor = nullptr;
  EXPECT_EQ(io_find_section(text.c_str(), name, &cursor), 0);
  std::vector<std::string> lines;
  std::vector<char> buffer(size + 8, '#');
  for (;;) {
    std::int16_t count = io_next_line(buffer.data(), size, &cursor);
    if (count <= 0) break;
    EXPECT_EQ(std::string(buffer.data()).size(), static_cast<std::size_t>(count));
    EXPECT_EQ(buffer[size], '#');  // nothing written past the buffer
    lines.emplace_back(buffer.data());
  }
  return lines;
}

TEST(IoNextLine, HandsOutTheSectionLineByLine) {
  const std::string text = normalised(
      "[mfc]\n; ports\n\nportin1=D,1\nname=A[1]\nx=[2] ;[3]\nportin2=D,2\n"
      "[can]\nportout1=D,1");
  EXPECT_EQ(section_lines(text, "MFC"),
            (std::vector<std::string>{"; ports", "\n", "PORTIN1=D,1",
                                      "NAME=A[1]", "X=[2] ;[3]",
                                      "PORTIN2=D,2"}));
  // The last line of the text, without a line feed.
  EXPECT_EQ(section_lines(text, "CAN"),
            (std::vector<std::string>{"PORTOUT1=D,1"}));
}

TEST(IoNextLine, CutsLinesAtTheLimit) {
  const std::string fits(254, 'a');
  const std::string over = "B=" + std::string(300, 'b');
  const std::string text =
      "[A]\n" + fits + "\n" + over + "\nnext=1\n" + over + "\n[B]\n";
  EXPECT_EQ(section_lines(text, "A"),
            (std::vector<std::string>{fits, over.substr(0, 254), "next=1",
                                      over.substr(0, 254)}));
  EXPECT_EQ(section_lines(text, "A", 8),
            (std::vector<std::string>{"aaaaaaa", "B=bbbbb", "next=1",
                                      "B=bbbbb"}));
  // Size 2 still tells an empty line from a full one.
  EXPECT_EQ(section_lines("[A]\nxy\n\nz", "A", 2),
            (std::vector<std::string>{"x", "\n", "z"}));
}

TEST(IoNextLine, EndsAtHeadersAndTheEnd) {
  char buffer[kIoLineSize];
  const char* cursor = nullptr;
  EXPECT_EQ(io_next_line(buffer, sizeof buffer, &cursor), 0);

  const std::string text = "[A]\n[B]";
  ASSERT_EQ(io_find_section(text.c_str(), "A", &cursor), 0);
  const char* at_header = cursor;
  EXPECT_EQ(io_next_line(buffer, sizeof buffer, &cursor), 0);
  EXPECT_EQ(cursor, at_header);
  // A header as the last line: a section without lines.
  ASSERT_EQ(io_find_section(text.c_str(), "B", &cursor), 0);
  EXPECT_EQ(*cursor, '\0');
  EXPECT_EQ(io_next_line(buffer, sizeof buffer, &cursor), 0);
}

TEST(IoReadText, ReadsAndNormalisesAFile) {
  std::string text;
  platform::Error error(platform::Error::kOther, "stale");
  ASSERT_EQ(io_read_text(INILIFTER_SOURCE_DIR "/testdata/io/crlf.ini", &text,
                         &error),
            0);
  EXPECT_TRUE(error.ok());
  EXPECT_EQ(text, "; driver ports\n[MFC]\nPORTIN1=D,5 ; gripper\n\n"
                  "PORTOUT2=d,1\n");
}

TEST(IoReadText, TellsAMissingFile) {
  std::string text = "left over";
  platform::Error error;
  EXPECT_EQ(io_read_text(INILIFTER_SOURCE_DIR "/testdata/io/missing.ini",
                         &text, &error),
            kIoTextCannotOpen);
  EXPECT_TRUE(error.IsNotFound());
  EXPECT_EQ(text, "");
}

TEST(IoReadText, ReportsAMalformedFile) {
  std::string text;
  platform::Error error;
  EXPECT_EQ(io_read_text(INILIFTER_SOURCE_DIR "/testdata/io/no_bracket.ini",
                         &text, &error),
            kIoTextNoBracket);
  EXPECT_EQ(text, "");
}

}  // namespace
