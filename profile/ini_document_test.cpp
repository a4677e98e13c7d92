// The document without files: bytes survive a parse and a write unchanged,
// and an edited document reads as its written bytes read once parsed again.
#include "profile/ini_document.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
