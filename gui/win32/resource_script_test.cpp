// The reader gives each control the style windres gives it (the values below
// are what windres wrote for these statements), decodes texts by the
// script's code page, and refuses what it does not know.
#include "gui/win32/resource_script.h"

#include <gtest/gtest.h>

#include <string>

namespace rc {
namespace {

// `body` as the only dialog's controls.
Script Read(const std::string& body, const std::string& head = "") {
  const std::string text = head +
                           "100 DIALOGEX 0, 0, 50, 40\n"
                           "STYLE WS_POPUP\n"
                           "BEGIN\n" +
                           body + "\nEND\n";
  Script script;
  std::string error;
  // IDR_ICON is passed as a caller symbol, so ICON statements can name it.
  EXPECT_TRUE(ReadScript(text, {{"IDR_ICON", 128}}, &script, &error)) << error;
  return script;
}

std::string Error(const std::string& text) {
  Script script;
  std::string error;
  // Passes no symbols, so only the script's own #defines and Win32 names resolve.
  EXPECT_FALSE(ReadScript(text, {}, &script, &error));
  return error;
}

struct StyleCase {
  const char* control;
  const char* window_class;
  std::uint32_t style;
};

// Each case is one control statement, and its expected style already holds WS_CHILD | WS_VISIBLE.
// Example: EDITTEXT with no style is 0x40000000 | 0x10000000 | 0x800000 | 0x10000 = 0x50810000.
TEST(ResourceScript, ControlsTakeTheirStatementsStyles) {
  const StyleCase cases[] = {
      {"LTEXT \"a\", -1, 1, 2, 3, 4", "Static", 0x50020000},
      {"LTEXT \"a\", -1, 1, 2, 3, 4, SS_NOPREFIX", "Static", 0x50000080},
      {"LTEXT \"a\", -1, 1, 2, 3, 4, SS_LEFTNOWORDWRAP", "Static", 0x5000000C},
      {"CTEXT \"a\", -1, 1, 2, 3, 4", "Static", 0x50020001},
      {"CTEXT \"a\", -1, 1, 2, 3, 4, SS_NOPREFIX", "Static", 0x50000081},
      {"RTEXT \"a\", -1, 1, 2, 3, 4, SS_NOPREFIX", "Static", 0x50000082},
      {"ICON IDR_ICON, -1, 1, 2, 3, 4", "Static", 0x50000003},
      {"ICON IDR_ICON, -1, 1, 2", "Static", 0x50000003},
      {"PUSHBUTTON \"a\", 5, 1, 2, 3, 4", "Button", 0x50010000},
      {"PUSHBUTTON \"a\", 5, 1, 2, 3, 4, NOT WS_TABSTOP", "Button", 0x50000000},
      {"DEFPUSHBUTTON \"a\", 5, 1, 2, 3, 4, WS_GROUP", "Button", 0x50030001},
      {"AUTOCHECKBOX \"a\", 5, 1, 2, 3, 4", "Button", 0x50010003},
      {"AUTOCHECKBOX \"a\", 5, 1, 2, 3, 4, WS_GROUP", "Button", 0x50030003},
      {"CHECKBOX \"a\", 5, 1, 2, 3, 4", "Button", 0x50010002},
      {"CHECKBOX \"a\", 5, 1, 2, 3, 4, WS_GROUP", "Button", 0x50030002},
      {"RADIOBUTTON \"a\", 5, 1, 2, 3, 4", "Button", 0x50010004},
      {"RADIOBUTTON \"a\", 5, 1, 2, 3, 4, WS_GROUP", "Button", 0x50020004},
      {"AUTORADIOBUTTON \"a\", 5, 1, 2, 3, 4", "Button", 0x50010009},
      {"AUTORADIOBUTTON \"a\", 5, 1, 2, 3, 4, WS_GROUP", "Button", 0x50020009},
      {"GROUPBOX \"a\", 5, 1, 2, 3, 4", "Button", 0x50000007},
      {"GROUPBOX \"a\", 5, 1, 2, 3, 4, WS_TABSTOP", "Button", 0x50010007},
      {"EDITTEXT 5, 1, 2, 3, 4", "Edit", 0x50810000},
      {"EDITTEXT 5, 1, 2, 3, 4, ES_AUTOHSCROLL", "Edit", 0x50810080},
      {"CONTROL \"a\", 5, \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP,\n"
       "        1, 2, 3, 4",
       "Button", 0x50010003},
      {"CONTROL \"a\", 5, \"button\", BS_AUTOCHECKBOX, 1, 2, 3, 4", "Button",
       0x50000003},
  };
  // x and y are checked for every form, including ICON without a size.
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.control);
    Script script = Read(c.control);
    ASSERT_EQ(script.dialogs.size(), 1u);
    ASSERT_EQ(script.dialogs[0].controls.size(), 1u);
    const Control& control = script.dialogs[0].controls[0];
    EXPECT_EQ(control.window_class, c.window_class);
    EXPECT_EQ(control.style, c.style);
    EXPECT_EQ(control.x, 1);
    EXPECT_EQ(control.y, 2);
  }
}

TEST(ResourceScript, ControlsKeepTheirOrderTextsIdsAndPlaces) {
  Script script = Read(
      "// a comment\n"
      "EDITTEXT 1002, 13, 67, 184, 14, ES_AUTOHSCROLL /* and another */\n"
      "LTEXT \"Path, where\", IDC_STATIC, 14, 83, 268,\n"
      "      11\n"
      "ICON IDR_ICON, -1, 11, 17, 20, 20\n"
      "PUSHBUTTON \"OK\", IDOK, 260 + 1, 7, 50, 14, WS_GROUP, "
      "WS_EX_CLIENTEDGE");
  const std::vector<Control>& controls = script.dialogs.at(0).controls;
  ASSERT_EQ(controls.size(), 4u);
  EXPECT_EQ(controls[0].id, 1002);
  EXPECT_EQ(controls[0].text, "");
  EXPECT_EQ(controls[0].line, 5);
  EXPECT_EQ(controls[1].text, "Path, where");
  EXPECT_EQ(controls[1].id, -1);
  EXPECT_EQ(controls[1].height, 11);
  EXPECT_EQ(controls[2].statement, "ICON");
  // IDR_ICON resolves through the caller's symbols, and Key writes it in decimal.
  EXPECT_EQ(controls[2].text, "128");  // the icon, by its number
  EXPECT_EQ(controls[2].width, 20);
  // IDOK resolves through Win32Value.
  EXPECT_EQ(controls[3].id, 1);
  // Number sums "260 + 1".
  EXPECT_EQ(controls[3].x, 261);
  EXPECT_EQ(controls[3].ex_style, 0x200u);
}

TEST(ResourceScript, DialogsTakeCaptionFontAndFrame) {
  Script script;
  std::string error;
  // Also covers LANGUAGE, a memory option, a '{' in place of BEGIN, an ICON resource, and string
  // table entries both with and without the comma.
  ASSERT_TRUE(ReadScript(
      "#define IDD_BOX 102\n"
      "LANGUAGE LANG_NEUTRAL, SUBLANG_NEUTRAL\n"
      "IDD_BOX DIALOGEX DISCARDABLE 1, 2, 320, 200\n"
      "STYLE DS_MODALFRAME | WS_POPUP | WS_SYSMENU\n"
      "EXSTYLE WS_EX_APPWINDOW\n"
      "CAPTION \"Dure  Zaredera\"\n"
      "FONT 8, \"MS Sans Serif\", 400, 0, 1\n"
      "{\n}\n"
      "128 ICON \"x.ico\"\n"
      "STRINGTABLE\nBEGIN\n  101, \"About\"\n  7 \"\"\"q\"\"\"\nEND\n",
      {}, &script, &error))
      << error;
  ASSERT_EQ(script.dialogs.size(), 1u);
  const Dialog& dialog = script.dialogs[0];
  // IDD_BOX is defined in the script itself, so the key is its number.
  EXPECT_EQ(dialog.key, "102");
  EXPECT_TRUE(dialog.extended);
  EXPECT_EQ(dialog.x, 1);
  EXPECT_EQ(dialog.width, 320);
  EXPECT_EQ(dialog.height, 200);
  // CAPTION adds WS_CAPTION, FONT DS_SETFONT, as the compilers do.
  EXPECT_EQ(dialog.style, 0x80C800C0u);
  EXPECT_EQ(dialog.ex_style, 0x40000u);
  EXPECT_EQ(dialog.caption, "Dure  Zaredera");
  EXPECT_EQ(dialog.font_points, 8);
  EXPECT_EQ(dialog.font_name, "MS Sans Serif");
  EXPECT_EQ(script.icons.at("128"), "x.ico");
  EXPECT_EQ(script.strings.at(101), "About");
  // Each doubled quote gives one quote, so """q""" becomes q in quotes.
  EXPECT_EQ(script.strings.at(7), "\"q\"");
}

TEST(ResourceScript, TextsAreDecodedByTheScriptsCodePage) {
  struct Case {
    const char* head;
    const char* text;  // as written in the script
    const char* utf8;
  };
  // The texts are C++ literals: "\\374" puts an escape into the script, while "\xFC" puts the raw
  // byte, and both must give the same UTF-8.
  const Case cases[] = {
      {"", "Info \\374ber",
       "Info \xC3\xBC"
       "ber"},
      {"", "Info \\xFCber",
       "Info \xC3\xBC"
       "ber"},
      {"", "\\x80 \\x9f", "\xE2\x82\xAC \xC5\xB8"},  // 1252, not Latin-1
      {"",
       "Info \xFC"
       "ber",
       "Info \xC3\xBC"
       "ber"},
      {"", "a\\\\b\\tc", "a\\b\tc"},
      {"#pragma code_page(65001)\n",
       "Info \xC3\xBC"
       "ber",
       "Info \xC3\xBC"
       "ber"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Script script =
        Read(std::string("LTEXT \"") + c.text + "\", -1, 1, 2, 3, 4", c.head);
    EXPECT_EQ(script.dialogs.at(0).controls.at(0).text, c.utf8);
  }
}

TEST(ResourceScript, RefusesWhatItDoesNotKnowNamingTheLine) {
  const std::string dialog = "1 DIALOG 0, 0, 5, 5\nSTYLE WS_POPUP\nBEGIN\n";
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {dialog + "  LTEXT \"a\", IDC_NONE, 1, 2, 3, 4\nEND\n",
       "line 4: unknown name IDC_NONE"},
      {dialog + "  SCROLLBAR 5, 1, 2, 3, 4\nEND\n",
       "line 4: control statement SCROLLBAR is not read"},
      {dialog + "  LTEXT \"a\", -1, 1, 2, 3, 4, WS_BOGUS\nEND\n",
       "line 4: unknown name WS_BOGUS"},
      {dialog + "  LTEXT \"\x81\", -1, 1, 2, 3, 4\nEND\n",
       "line 4: a byte code page 1252 has no character for"},
      {dialog + "  LTEXT L\"a\", -1, 1, 2, 3, 4\nEND\n",
       "line 4: wide strings are not read"},
      {dialog + "  LTEXT \"a\", -1, 1, 2, 3\nEND\n", "line 5: expected ','"},
      {dialog, "line 4: dialog without END"},
      {"1 DIALOG 0, 0, 5, 5\nCAPTION \"x\"\nBEGIN\nEND\n",
       "line 1: a dialog without STYLE is not read"},
      {"1 DIALOG 0, 0, 5, 5\nSTYLE WS_POPUP\nMENU 2\nBEGIN\nEND\n",
       "line 3: dialog option MENU is not read"},
      {dialog + "  CONTROL \"a\", 5, BUTTON, 0, 1, 2, 3, 4\nEND\n",
       "line 4: expected a window class as a string"},
      {"1 VERSIONINFO\n", "line 1: resource type VERSIONINFO is not read"},
      {"#ifdef X\n", "line 1: preprocessor line not read: #ifdef X"},
      {"#pragma code_page(850)\n", "line 1: code page 850 is not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Error(c.text), c.error);
  }
}

// Blanks before and after '#' are accepted and hex values are read. The string and valueless
// defines are dropped along with the non-define lines.
TEST(ResourceScript, DefinesOfNumbersAreRead) {
  Symbols symbols = ReadDefines(
      "// ids\n#pragma once\n#define IDD_ABOUTBOX 100\n"
      "  #  define IDR_MAINFRAME   0x80  \n#define NAME \"text\"\n#define "
      "FLAG\n");
  EXPECT_EQ(symbols, (Symbols{{"IDD_ABOUTBOX", 100}, {"IDR_MAINFRAME", 128}}));
}

}  // namespace
}  // namespace rc
