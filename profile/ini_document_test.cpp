// The document without files: bytes survive a parse and a write unchanged,
// and an edited document reads as its written bytes read once parsed again.
#include "profile/ini_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using profile::IniDocument;

TEST(IniDocument, UnEditedBytesComeBackUnchanged) {
  for (const std::string& bytes : {
           ""s,
           "\xEF\xBB\xBF"s,
           "no line end"s,
           "[A]"s,
           "a\r\n\r\n"s,
           "; top\n[A]\r\n k = v \r\n\tx\r\r\n[B\n[]\n"s,
           "lone\rcr\n[A]\nnul\0byte\n"s,
           "[A]\rk=1\r\r[B]\r\0\0\0"s,
           "\n\n[A]\n\n\n[A]\r\nx=1\r"s,
       }) {
    EXPECT_EQ(IniDocument::Parse(bytes).Serialize(), bytes);
  }
}

// Every edit, then: what the edited document reads equals what its bytes
// read when parsed again.
TEST(IniDocument, EditedDocumentReadsLikeItsBytes) {
  IniDocument doc = IniDocument::Parse(
      "\xEF\xBB\xBFpre\n[A]\nx=1\n\n[b]\ny = 2 \n; c\n[A]\nz=3\n[C]\nw=4\r");
  doc.ReplaceSection("a", {"n=1", "", "plain", "tail"});
  doc.SetValue("B", "new", "v");
  doc.SetValue("D", "k", "v");
  doc.DeleteKey("b", "Y");
  doc.DeleteSection("C");
  doc.ReplaceSection("E", {});
  doc.SetValue("E", "k", "1");

  IniDocument again = IniDocument::Parse(doc.Serialize());
  EXPECT_EQ(again.SectionNameList(), doc.SectionNameList());
  EXPECT_EQ(doc.SectionNameList(), "A\0b\0A\0D\0E\0"s);
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    EXPECT_EQ(again.SectionList(name), doc.SectionList(name)) << name;
  }
  EXPECT_EQ(doc.SectionList("A"), "n=1\0plain\0tail\0"s);
  EXPECT_EQ(doc.SectionList("B"), "; c\0new=v\0"s);
  EXPECT_EQ(doc.Serialize(),
            "\xEF\xBB\xBFpre\n[A]\nn=1\n\nplain\ntail\n\n[b]\n; c\n"
            "new=v\n[A]\nz=3\n[D]\nk=v\n[E]\nk=1\n");
}

// One edit as the profile calls make it.
struct Edit {
  enum Kind { kSet, kDeleteKey, kReplace, kDeleteSection } kind;
  const char* section;
  const char* key = nullptr;
  const char* value = nullptr;
  std::vector<std::string> lines = {};
};

void Apply(IniDocument& doc, const Edit& edit) {
  switch (edit.kind) {
    case Edit::kSet:
      doc.SetValue(edit.section, edit.key, edit.value);
      break;
    case Edit::kDeleteKey:
      doc.DeleteKey(edit.section, edit.key);
      break;
    case Edit::kReplace:
      doc.ReplaceSection(edit.section, edit.lines);
      break;
    case Edit::kDeleteSection:
      doc.DeleteSection(edit.section);
      break;
  }
}

// A cached document, once written, must go on as its written file would when
// read again: the next edit gives the same bytes either way. Edits that put
// a lone-CR line before an empty LF line end it in CR LF (else the two would
// read back as one line), and a new line takes the line end of the file's
// first line as the file now stands.
TEST(IniDocument, EditsAfterAWriteGoOnAsOnTheWrittenFile) {
  struct Case {
    const char* what;
    std::string bytes;
    Edit first;
    std::string written;
    Edit then;
    std::string after;
  };
  const Case cases[] = {
      {"a delete puts a CR line before an empty LF line",
       "[A]\rk=1\rj=2\n\n[B]\r", {Edit::kDeleteKey, "A", "j"},
       "[A]\rk=1\r\n\n[B]\r", {Edit::kSet, "A", "m", "3"},
       "[A]\rk=1\r\nm=3\r\n\n[B]\r"},
      {"the mended CR line is the file's first line",
       "[S]\rk=1\n\n", {Edit::kDeleteKey, "S", "k"}, "[S]\r\n\n",
       {Edit::kSet, "T", "x", "1"}, "[S]\r\n\n[T]\r\nx=1\r\n"},
      {"an emptied body leaves the CR header before an empty LF line",
       "[A]\rk=1\n\n[B]\r", {Edit::kReplace, "A"}, "[A]\r\n\n[B]\r",
       {Edit::kSet, "A", "x", "1"}, "[A]\r\nx=1\r\n\n[B]\r"},
      {"a new empty LF line after a CR header",
       "[A]\n[S]\rk=1\n", {Edit::kReplace, "S", nullptr, nullptr, {"", "k=2"}},
       "[A]\n[S]\r\n\nk=2\n", {Edit::kReplace, "S", nullptr, nullptr, {"x=1"}},
       "[A]\n[S]\r\nx=1\n"},
      {"the first section deleted: the next one's line end counts",
       "[A]\r\n[B]\rb=1\r", {Edit::kDeleteSection, "A"}, "[B]\rb=1\r",
       {Edit::kSet, "B", "c", "2"}, "[B]\rb=1\rc=2\r"},
      {"the first section deleted: a last line without an end",
       "[A]\n[B]", {Edit::kDeleteSection, "A"}, "[B]",
       {Edit::kSet, "B", "k", "v"}, "[B]\r\nk=v\r\n"},
  };
  for (const Case& c : cases) {
    IniDocument cached = IniDocument::Parse(c.bytes);
    Apply(cached, c.first);
    EXPECT_EQ(cached.Serialize(), c.written) << c.what;
    IniDocument reread = IniDocument::Parse(cached.Serialize());
    Apply(cached, c.then);
    Apply(reread, c.then);
    EXPECT_EQ(cached.Serialize(), reread.Serialize()) << c.what;
    EXPECT_EQ(cached.Serialize(), c.after) << c.what;
  }
}

// Deleted sections are swept out once they are many; the first of a name
// must stay the one read and written through that, and the next one take
// its place after each delete.
TEST(IniDocument, SameNamedSectionsThroughManyDeletes) {
  // 150 sections [A], and after every fifth one [b0], [b1] or [b2] in turn.
  std::string bytes;
  for (int i = 0; i < 150; ++i) {
    bytes += "[A]\nk=" + std::to_string(i) + "\n";
    if (i % 5 == 4) {
      int j = i / 5;
      bytes += "[b" + std::to_string(j % 3) + "]\nk=" + std::to_string(j) + "\n";
    }
  }
  IniDocument doc = IniDocument::Parse(bytes);
  for (int i = 0; i < 150; ++i) {
    ASSERT_EQ(doc.Value("a", "k"), std::to_string(i)) << i;
    ASSERT_EQ(doc.Value("B1", "k"), i <= 120 ? "1" : "4") << i;
    ASSERT_TRUE(doc.DeleteSection("A")) << i;
    if (i == 120) {
      ASSERT_TRUE(doc.DeleteSection("b1"));
    }
  }
  EXPECT_FALSE(doc.HasSection("A"));
  doc.SetValue("A", "k", "new");
  doc.SetValue("b1", "k", "set");
  IniDocument again = IniDocument::Parse(doc.Serialize());
  for (const IniDocument* d : {&doc, &again}) {
    EXPECT_EQ(d->Value("A", "k"), "new");
    EXPECT_EQ(d->Value("B1", "k"), "set");
    EXPECT_EQ(d->Value("B2", "k"), "2");
    // 29 names [bN] and the new [A].
    EXPECT_EQ(d->SectionNameList().size(), 29u * 3 + 2);
  }
}

// `prefix` and the number, appended piece by piece: GCC 12 warns falsely of
// overlap in "S" + text in a Release build for Windows.
std::string Numbered(const char* prefix, int n) {
  std::string text = prefix;
  text += std::to_string(n);
  return text;
}

// A section's lines one by one: the list SectionList makes of them, each
// line as "key=value" or as its text.
std::string Joined(const std::vector<profile::SectionLine>& lines) {
  std::string out;
  for (const profile::SectionLine& line : lines) {
    if (line.entry) out.append(line.key).append("=");
    out.append(line.text).push_back('\0');
  }
  return out;
}

std::string Joined(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::string_view name : names) out.append(name).push_back('\0');
  return out;
}

// The report compares files by these two reads: they must find what the
// lists find.
TEST(IniDocument, SectionNamesAndLinesReadAsTheListsDo) {
  struct Case {
    const char* what;
    IniDocument doc;
    std::string names;  // each once, first spelling, in file order
  };
  IniDocument edited =
      IniDocument::Parse("[a]\nx=1\n[B]\n[A]\ny=2\n[b]\n[C]\n");
  edited.DeleteSection("A");  // the first [a]: the second [A] reads now
  edited.SetValue("d", "k", "v");
  IniDocument compacted = IniDocument::Parse("");
  for (int i = 0; i < 70; ++i) {
    compacted.SetValue(Numbered("S", i % 3), "k", "v");
    compacted.SetValue(Numbered("T", i), "k", "v");
  }
  // Enough deletes to sweep the tombstones.
  for (int i = 0; i < 68; ++i) compacted.DeleteSection(Numbered("T", i));
  Case cases[] = {
      {"one of each, names trimmed, an empty name left out",
       IniDocument::Parse("pre=1\n[ A ]\n[]\nz=0\n[b]\n"), "A\0b\0"s},
      {"same names in other case: the first spelling, once",
       IniDocument::Parse("[Ab]\n[x]\n[AB]\n[aB]\n[X]\n"), "Ab\0x\0"s},
      {"the first of a name deleted", std::move(edited), "B\0A\0C\0d\0"s},
      {"after tombstones are swept", std::move(compacted),
       "S0\0S1\0S2\0T68\0T69\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Joined(c.doc.SectionNames()), c.names);
    std::string all = c.doc.SectionNameList();
    for (std::size_t at = 0; at < all.size(); at = all.find('\0', at) + 1) {
      const std::string name = all.substr(at, all.find('\0', at) - at);
      EXPECT_EQ(Joined(c.doc.SectionLines(name)), c.doc.SectionList(name))
          << name;
    }
    EXPECT_TRUE(c.doc.SectionLines("missing").empty());
  }
}

TEST(IniDocument, SectionLinesTellEntriesFromOtherLines) {
  const IniDocument doc = IniDocument::Parse(
      "[S]\r\n  Key = a = b  \r\n=v\r\n; k=v\r\n# note\r\n\r\n"
      "  plain text \r\n\0\0\r\nx=\r\n[T]\r\ny=1\r\n"s);
  std::vector<std::string> lines;
  for (const profile::SectionLine& line : doc.SectionLines("s")) {
    std::string shown = line.entry ? "entry '" + std::string(line.key) + "' "
                                   : std::string("other ");
    lines.push_back(shown + "'" + std::string(line.text) + "'");
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "entry 'Key' 'a = b'", "entry '' 'v'", "other '; k=v'",
                       "other '# note'", "other 'plain text'", "entry 'x' ''"}));
}

}  // namespace
