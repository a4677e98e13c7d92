// The five operations as a table: file bytes, call, buffer size -> return,
// buffer bytes, file bytes after the flush.
#include "profile/private_profile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "profile/profile_test_support.h"

namespace {

using namespace std::string_literals;
using profile_test::List;
using profile_test::ProfileTempDir;

// Selects which of the five profile operations a table row drives: the first three fill a caller's
// buffer and must leave the file alone, and the last two change the file and are judged by its
// bytes after a flush.
enum class Call { kString, kSection, kNames, kWriteSection, kWriteString };

// One row of the table. Members that a call does not use keep their defaults, so a null section,
// key or value in a row reaches the call as a null pointer.
struct Case {
  const char* what;
  // With nullopt the test writes no t.ini, so the call meets a missing file.
  std::optional<std::string> file;  // nullopt: no such file
  Call call;
  const char* section = nullptr;
  const char* key = nullptr;
  // For kWriteString this is the value written, and null deletes the key.
  const char* value = nullptr;      // the default of kString
  std::optional<std::string> text;  // the list of kWriteSection; nullopt: null
  // The buffer size handed to the reads. Writes leave it 0, so their buffer holds only the guard
  // bytes.
  std::uint32_t size = 0;
  // The expected return. For writes it is the int result cast to unsigned: 1 on success, 0 when
  // the call refuses its arguments.
  std::uint32_t ret = 0;
  // Reads: the leading bytes of the buffer (the file must stay as it was).
  // Writes: the file after the flush; nullopt: no file.
  std::optional<std::string> expect;
};

// gtest names a failing case by its description, not its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

// Extra bytes allocated past the size the call is told, so a store past that size lands in owned
// memory and is caught by the guard check.
constexpr std::uint32_t kGuard = 8;
// Fill byte for the whole buffer, so any byte a call stores at or past the stated size shows as a
// change.
constexpr char kUnwritten = '\x7f';

// One section holding trimmed values, a blank line, comment lines, a line without '=', a doubled
// '=' and a tab-only line. Its kSection row expects 37: a=1 (4 with NUL), ; note = x (11), #hash
// (6), plain text (11) and b==c (5). The blank and tab lines are dropped, and [T] is not read.
const std::string kDialect =
    "[S]\r\n  a = 1  \r\n\r\n; note = x\r\n#hash\r\nplain text \r\n b==c\r\n"
    "\t\r\n[T]\r\nz=9\r\n";

// clang-format off
const Case kCases[] = {
    // --- value reads
    {"value trimmed, quotes kept, names any case", "[A]\r\nk = \"v 1\" \r\n",
     Call::kString, "a", "K", "d", {}, 64, 5, "\"v 1\"\0"s},
    {"value that fits exactly", "[A]\r\nk=abcdef\r\n", Call::kString, "A", "k",
     "", {}, 7, 6, "abcdef\0"s},
    {"value cut returns size - 1", "[A]\r\nk=abcdef\r\n", Call::kString, "A",
     "k", "", {}, 6, 5, "abcde\0"s},
    {"value into size 1", "[A]\r\nk=abc\r\n", Call::kString, "A", "k", "", {},
     1, 0, "\0"s},
    {"size 0 writes nothing", "[A]\r\nk=abc\r\n", Call::kString, "A", "k", "",
     {}, 0, 0, ""},
    {"missing key gives the default", "[A]\r\nk=1\r\n", Call::kString, "A",
     "j", "dflt", {}, 64, 4, "dflt\0"s},
    {"default cut like a value", "[A]\r\nk=1\r\n", Call::kString, "A", "j",
     "dflt", {}, 3, 2, "df\0"s},
    {"missing file, null default", std::nullopt, Call::kString, "A", "k",
     nullptr, {}, 64, 0, "\0"s},
    {"missing file gives the default", std::nullopt, Call::kString, "A", "k",
     "d", {}, 64, 1, "d\0"s},
    {"empty value", "[A]\r\nk=\r\n", Call::kString, "A", "k", "d", {}, 64, 0,
     "\0"s},
    {"first key of two wins", "[A]\nk=1\nK=2\n", Call::kString, "A", "k", "",
     {}, 64, 1, "1\0"s},
    {"first section of two wins", "[A]\nk=1\n[a]\nj=3\n", Call::kString, "A",
     "j", "none", {}, 64, 4, "none\0"s},
    {"lines before the first header are in no section", "k=0\n[A]\nx=1\n",
     Call::kString, "A", "k", "none", {}, 64, 4, "none\0"s},
    {"header blanks trimmed, text after ] ignored",
     "[ Sec One ] ; c\r\nk=v\r\n", Call::kString, "sec one", "k", "", {}, 64,
     1, "v\0"s},
    {"byte-order mark skipped", "\xEF\xBB\xBF[A]\r\nk=v\r\n", Call::kString,
     "A", "k", "", {}, 64, 1, "v\0"s},
    {"comment line is no key", "[A]\r\n;k=v\r\n#k=w\r\n", Call::kString, "A",
     ";k", "none", {}, 64, 4, "none\0"s},
    {"bracket line without ] is no header", "[A]\r\n[B\r\nk=v\r\n",
     Call::kString, "A", "k", "", {}, 64, 1, "v\0"s},
    {"null section lists the names", "[A]\n[B]\n", Call::kString, nullptr,
     "k", "d", {}, 64, 4, "A\0B\0\0"s},
    {"null key lists the keys", "[A]\nk1=1\n;c=2\nplain\n k2 = 2\n",
     Call::kString, "A", nullptr, "d", {}, 64, 6, "k1\0k2\0\0"s},
    {"key list cut returns size - 2", "[A]\nk1=1\nk2=2\n", Call::kString, "A",
     nullptr, "d", {}, 5, 3, "k1\0\0\0"s},
    {"key list of a missing section", "[A]\nk1=1\n", Call::kString, "B",
     nullptr, "d", {}, 64, 0, "\0\0"s},
    {"CR-only line ends end lines", "[A]\rk = 1\r[B]\rj=2\r", Call::kString,
     "B", "j", "", {}, 64, 1, "2\0"s},
    {"a lone CR in an LF file ends the line", "[A]\nk=1\rj=2\n",
     Call::kString, "A", "j", "", {}, 64, 1, "2\0"s},
    {"a NUL ends the line's text", "[A]\r\nk=v \0junk\r\n"s, Call::kString,
     "A", "k", "", {}, 64, 1, "v\0"s},

    // --- section reads
    {"section lines trimmed, entries without blanks around =", kDialect,
     Call::kSection, "s", nullptr, nullptr, {}, 64, 37,
     "a=1\0; note = x\0#hash\0plain text\0b==c\0\0"s},
    {"section that fits exactly (count + 1 == size)", "[S]\nabc=1\nde=2\n",
     Call::kSection, "S", nullptr, nullptr, {}, 12, 11, "abc=1\0de=2\0\0"s},
    {"section cut inside a line", "[S]\nabc=1\nde=2\n", Call::kSection, "S",
     nullptr, nullptr, {}, 11, 9, "abc=1\0de=\0\0"s},
    {"section cut at a line end", "[S]\nabc=1\nde=2\n", Call::kSection, "S",
     nullptr, nullptr, {}, 8, 6, "abc=1\0\0\0"s},
    {"section into size 2", "[S]\nabc=1\n", Call::kSection, "S", nullptr,
     nullptr, {}, 2, 0, "\0\0"s},
    {"section into size 1", "[S]\nabc=1\n", Call::kSection, "S", nullptr,
     nullptr, {}, 1, 0, "\0"s},
    {"section into size 0", "[S]\nabc=1\n", Call::kSection, "S", nullptr,
     nullptr, {}, 0, 0, ""},
    {"missing section", "[S]\nabc=1\n", Call::kSection, "T", nullptr, nullptr,
     {}, 64, 0, "\0\0"s},
    {"empty section", "[S]\r\n\r\n[T]\r\n", Call::kSection, "S", nullptr,
     nullptr, {}, 64, 0, "\0\0"s},
    {"section of a missing file", std::nullopt, Call::kSection, "S", nullptr,
     nullptr, {}, 64, 0, "\0\0"s},
    {"first section of two wins", "[S]\nx=1\n[s]\ny=2\n", Call::kSection, "S",
     nullptr, nullptr, {}, 64, 4, "x=1\0\0"s},
    {"CR-only section", "[A]\rk = 1\r\r; c\r[B]\rb=1\r", Call::kSection,
     "a", nullptr, nullptr, {}, 64, 8, "k=1\0; c\0\0"s},
    {"a line of NULs is no line", "[S]\r\na=1\r\n\0\0\0\r\nb=2\r\n"s,
     Call::kSection, "S", nullptr, nullptr, {}, 64, 8, "a=1\0b=2\0\0"s},

    // --- section names
    {"names in file order", "; top\n[Alpha]\nk=1\n[ Beta ]x\n", Call::kNames,
     nullptr, nullptr, nullptr, {}, 64, 11, "Alpha\0Beta\0\0"s},
    {"names cut returns size - 2", "[Alpha]\n[Beta]\n", Call::kNames, nullptr,
     nullptr, nullptr, {}, 9, 7, "Alpha\0B\0\0"s},
    {"names into size 2", "[Alpha]\n", Call::kNames, nullptr, nullptr, nullptr,
     {}, 2, 0, "\0\0"s},
    {"names of a missing file", std::nullopt, Call::kNames, nullptr, nullptr,
     nullptr, {}, 64, 0, "\0\0"s},
    {"names of a file without sections", "k=1\r\n", Call::kNames, nullptr,
     nullptr, nullptr, {}, 64, 0, "\0\0"s},
    {"CR-only names", "; c\r[A]\rk=1\r[B]\r", Call::kNames, nullptr,
     nullptr, nullptr, {}, 64, 4, "A\0B\0\0"s},
    {"a NUL cuts a header", "[A]\r\n\0\0\r\n[B\0]\r\n[C]\0x\r\n"s,
     Call::kNames, nullptr, nullptr, nullptr, {}, 64, 4, "A\0C\0\0"s},

    // --- section writes
    {"replace in place, separator kept",
     "[A]\r\nx=1\r\n\r\n[S]\r\nold=1\r\n; c\r\n\r\n[B]\r\ny=2\r\n",
     Call::kWriteSection, "S", nullptr, nullptr, List({"n1=1", "n2 = 2"}), 0,
     1, "[A]\r\nx=1\r\n\r\n[S]\r\nn1=1\r\nn2 = 2\r\n\r\n[B]\r\ny=2\r\n"},
    {"replace keeps the file's spelling of the header",
     "[serial]\r\nA=1\r\nB=2\r\n", Call::kWriteSection, "SERIAL", nullptr,
     nullptr, List({"B=3"}), 0, 1, "[serial]\r\nB=3\r\n"},
    {"body ending in a blank line replaces the separator",
     "[S]\r\nx=1\r\n\r\n\r\n[B]\r\n", Call::kWriteSection, "S", nullptr,
     nullptr, List({"y=2\r\n\r\n"}), 0, 1, "[S]\r\ny=2\r\n\r\n[B]\r\n"},
    {"empty list leaves the header", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n",
     Call::kWriteSection, "a", nullptr, nullptr, List({}), 0, 1,
     "[A]\r\n[B]\r\ny=2\r\n"},
    {"missing section appended after a last line without line end",
     "[A]\nx=1", Call::kWriteSection, "B", nullptr, nullptr, List({"y=2"}), 0,
     1, "[A]\nx=1\n[B]\ny=2\n"},
    {"a last line ending in CR is ended; new lines take the first line end",
     "[A]\nx=1\r", Call::kWriteSection, "B", nullptr, nullptr, List({"y"}),
     0, 1, "[A]\nx=1\r[B]\ny\n"},
    {"CR-only file: body lines take CR", "[A]\rx=1\r\r[B]\rb=1\r",
     Call::kWriteSection, "A", nullptr, nullptr, List({"n=1", "m=2"}), 0, 1,
     "[A]\rn=1\rm=2\r\r[B]\rb=1\r"},
    {"a lone CR in a string breaks it", "[S]\r\n", Call::kWriteSection, "S",
     nullptr, nullptr, List({"a=1\rb=2\r"}), 0, 1, "[S]\r\na=1\r\nb=2\r\n"},
    {"missing file created with CR LF", std::nullopt, Call::kWriteSection,
     "S", nullptr, nullptr, List({"a=1"}), 0, 1, "[S]\r\na=1\r\n"},
    {"file without line end gets CR LF", "; only", Call::kWriteSection, "S",
     nullptr, nullptr, List({"a=1"}), 0, 1, "; only\r\n[S]\r\na=1\r\n"},
    {"strings split at line breaks, no line for a final break",
     "[S]\r\nold\r\n", Call::kWriteSection, "S", nullptr, nullptr,
     List({"a\r\n\r\nb\r\n", "c\nd", "e"}), 0, 1,
     "[S]\r\na\r\n\r\nb\r\nc\r\nd\r\ne\r\n"},
    {"strings written as they stand", "[S]\n", Call::kWriteSection, "S",
     nullptr, nullptr, List({"  spaced = x  ", ";comment", "noequals"}), 0, 1,
     "[S]\n  spaced = x  \n;comment\nnoequals\n"},
    {"a line that would be a header is refused", "[S]\r\nx=1\r\n",
     Call::kWriteSection, "S", nullptr, nullptr, List({"a=1", " [T] "}), 0, 0,
     "[S]\r\nx=1\r\n"},
    {"a section name holding ] is refused", "[S]\r\n", Call::kWriteSection,
     "a]b", nullptr, nullptr, List({"a=1"}), 0, 0, "[S]\r\n"},
    {"null text deletes header and lines",
     "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", Call::kWriteSection, "a", nullptr,
     nullptr, std::nullopt, 0, 1, "[B]\r\ny=2\r\n"},
    {"deleting removes only the first of two",
     "k=0\n[A]\nx=1\n[B]\n[A]\nx=2\n", Call::kWriteSection, "A", nullptr,
     nullptr, std::nullopt, 0, 1, "k=0\n[B]\n[A]\nx=2\n"},
    {"deleting a missing section succeeds", "[A]\r\nx=1\r\n",
     Call::kWriteSection, "B", nullptr, nullptr, std::nullopt, 0, 1,
     "[A]\r\nx=1\r\n"},
    {"deleting from a missing file creates nothing", std::nullopt,
     Call::kWriteSection, "B", nullptr, nullptr, std::nullopt, 0, 1,
     std::nullopt},
    {"byte-order mark kept", "\xEF\xBB\xBF[A]\r\nk=1\r\n",
     Call::kWriteSection, "B", nullptr, nullptr, List({"j=2"}), 0, 1,
     "\xEF\xBB\xBF[A]\r\nk=1\r\n[B]\r\nj=2\r\n"},

    // --- key writes
    {"first key replaced, spelled as given, own line end kept",
     "[A]\r\n Key = 1 \nkey=dup\r\n", Call::kWriteString, "a", "KEY", "2", {},
     0, 1, "[A]\r\nKEY=2\nkey=dup\r\n"},
    {"missing key after the last non-blank line",
     "[A]\r\nx=1\r\n; c\r\n\r\n[B]\r\n", Call::kWriteString, "A", "new", "v",
     {}, 0, 1, "[A]\r\nx=1\r\n; c\r\nnew=v\r\n\r\n[B]\r\n"},
    {"missing key in a header-only last line", "[A]", Call::kWriteString, "A",
     "k", "v", {}, 0, 1, "[A]\r\nk=v\r\n"},
    {"missing section appended with the key", "[A]\nx=1\n",
     Call::kWriteString, "3964R", "CHAR_TIMEOUT", "500   ; msec", {}, 0, 1,
     "[A]\nx=1\n[3964R]\nCHAR_TIMEOUT=500   ; msec\n"},
    {"missing file created", std::nullopt, Call::kWriteString, "A", "k", "v",
     {}, 0, 1, "[A]\r\nk=v\r\n"},
    {"untouched lines byte for byte", "; top\n[A]\r\n\tx =  1 \r\n[B]\ny=2",
     Call::kWriteString, "B", "y", "3", {}, 0, 1,
     "; top\n[A]\r\n\tx =  1 \r\n[B]\ny=3"},
    {"CR-only file: key replaced in place", "[A]\rk=1\rj=2\r[B]\rb=1\r",
     Call::kWriteString, "A", "k", "9", {}, 0, 1,
     "[A]\rk=9\rj=2\r[B]\rb=1\r"},
    {"CR-only file: new key takes CR", "[A]\rk=1\r\r[B]\rb=1\r",
     Call::kWriteString, "a", "j", "2", {}, 0, 1,
     "[A]\rk=1\rj=2\r\r[B]\rb=1\r"},
    {"a new CR line before an empty LF line ends in CR LF",
     "[A]\rk=1\n\n[B]\r", Call::kWriteString, "A", "j", "2", {}, 0, 1,
     "[A]\rk=1\nj=2\r\n\n[B]\r"},
    {"a CR line that a delete puts before an empty LF line ends in CR LF",
     "[A]\rk=1\rj=2\n\n[B]\r", Call::kWriteString, "A", "j", nullptr, {}, 0,
     1, "[A]\rk=1\r\n\n[B]\r"},
    {"NULs left by a power loss stay, the key goes before them",
     "[S]\r\na=1\r\n\0\0\0\0"s, Call::kWriteString, "S", "b", "2", {}, 0,
     1, "[S]\r\na=1\r\nb=2\r\n\0\0\0\0"s},
    {"null value deletes the key", "[A]\nx=1\ny=2\n", Call::kWriteString, "A",
     "X", nullptr, {}, 0, 1, "[A]\ny=2\n"},
    {"deleting a missing key succeeds", "[A]\nx=1\n", Call::kWriteString, "A",
     "z", nullptr, {}, 0, 1, "[A]\nx=1\n"},
    {"null key deletes the section", "[A]\nx=1\n[B]\ny=2\n",
     Call::kWriteString, "A", nullptr, "v", {}, 0, 1, "[B]\ny=2\n"},
    {"a key holding = is refused", "[A]\n", Call::kWriteString, "A", "k=1",
     "v", {}, 0, 0, "[A]\n"},
    {"a comment-like key is refused", "[A]\n", Call::kWriteString, "A", ";k",
     "v", {}, 0, 0, "[A]\n"},
    {"a value holding a line break is refused", "[A]\n", Call::kWriteString,
     "A", "k", "v\r\n[B]", {}, 0, 0, "[A]\n"},
};
// clang-format on

class ProfileTable : public testing::TestWithParam<Case> {};

// Each row gets a file in a directory of its own. The test makes one call, checks its return, then
// the buffer and its guard bytes for reads. It then flushes and compares the file on disk.
TEST_P(ProfileTable, Call) {
  const Case& c = GetParam();
  // A directory per case, so no row sees a file that another row left behind.
  ProfileTempDir scratch;
  std::string file = scratch / "t.ini";
  // Only rows with file bytes create t.ini. For the others the call sees no file at all.
  if (c.file) scratch.Write("t.ini", *c.file);

  // Size plus guard bytes, all kUnwritten. For example, size 6 gives 14 bytes: the call is told 6,
  // and indices 6 to 13 must still hold kUnwritten afterwards.
  std::vector<char> buffer(c.size + kGuard, kUnwritten);
  std::uint32_t ret = 0;
  // Decides both whether the buffer is checked and which file the final comparison expects: the
  // original bytes for a read, the row's expect for a write.
  bool is_read = true;
  switch (c.call) {
    case Call::kString:
      ret = profile::GetPrivateProfileStringA(
          c.section, c.key, c.value, buffer.data(), c.size, file.c_str());
      break;
    case Call::kSection:
      ret = profile::GetPrivateProfileSectionA(c.section, buffer.data(), c.size,
                                               file.c_str());
      break;
    case Call::kNames:
      ret = profile::GetPrivateProfileSectionNamesA(buffer.data(), c.size,
                                                    file.c_str());
      break;
    case Call::kWriteSection:
      is_read = false;
      // The write calls' result is cast so that one ret variable serves all five calls.
      ret = static_cast<std::uint32_t>(profile::WritePrivateProfileSectionA(
          c.section, c.text ? c.text->c_str() : nullptr, file.c_str()));
      break;
    case Call::kWriteString:
      is_read = false;
      ret = static_cast<std::uint32_t>(profile::WritePrivateProfileStringA(
          c.section, c.key, c.value, file.c_str()));
      break;
  }
  EXPECT_EQ(ret, c.ret);
  if (is_read) {
    // A read row must state its expected buffer bytes. A nullopt there is a mistake in the table,
    // not a missing file.
    ASSERT_TRUE(c.expect.has_value());
    // Expected bytes may not reach past the size, because bytes from the size onward belong to the
    // guard loop. A size-0 row therefore expects an empty string.
    ASSERT_LE(c.expect->size(), c.size);
    // Only the leading expect->size() bytes are compared. For example, "value cut returns size -
    // 1" gives size 6, ret 5 and expects the six bytes "abcde" plus NUL. Bytes between the
    // expected length and the size go unchecked.
    EXPECT_EQ(std::string(buffer.data(), c.expect->size()), *c.expect);
    // Starts at the stated size, not at the expected length, so it checks only the guard bytes the
    // call was never given.
    for (std::size_t i = c.size; i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], kUnwritten) << "written past the size at " << i;
    }
  }
  // The write call with section, key and value all null flushes the cached edits and answers 0.
  // Only after this can the file on disk show what a write did. For a read it shows that the read
  // left nothing pending that would change the file.
  EXPECT_EQ(profile::WritePrivateProfileStringA(nullptr, nullptr, nullptr,
                                                file.c_str()),
            0);
  // For reads the file must be as the row gave it, a missing file staying missing. For writes it
  // must equal expect, where nullopt means no file was created.
  EXPECT_EQ(scratch.Read("t.ini"), is_read ? c.file : c.expect);
}

// Builds gtest parameter names, which allow only letters, digits and underscores. The index prefix
// keeps names unique even though two rows share the description "first section of two wins".
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* p = info.param.what; *p != '\0'; ++p) {
    bool alnum = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ||
                 (*p >= '0' && *p <= '9');
    // Each other byte becomes '_'. For example, row 2, "value cut returns size - 1", is named
    // 2_value_cut_returns_size___1.
    name.push_back(alnum ? *p : '_');
  }
  return name;
}

// Runs the Call test once per row of kCases, each named by CaseName, so a failure reports the
// row's description.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileTable, testing::ValuesIn(kCases),
                         CaseName);

}  // namespace
