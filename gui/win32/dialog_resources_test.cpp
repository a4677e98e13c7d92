// inilifter.rc repeats the templates of app/dialog/dialog_template.h for the
// system's dialog manager. Each dialog of the templates is held against the
// script item by item: id, kind (as class and style), text, place, and the
// order, which is the tab order; and each dialog's caption, size, font and
// frame. The About item's text and the program icon are checked too. A
// difference fails here, named with the script's line.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/dialog/dialog_template.h"
#include "gui/win32/resource_script.h"
#include "platform/testing/temp_dir.h"

namespace {

const std::filesystem::path kWin32Dir =
    std::filesystem::path(INILIFTER_SOURCE_DIR) / "gui" / "win32";

using platform::testing::HostFileContents;

// "WS_POPUP|WS_CAPTION" as a number.
std::uint32_t Bits(std::string_view names) {
  // Splits the names at each "|" and ORs together the value the reader's table gives each one. For
  // "WS_POPUP|WS_CAPTION", the first pass looks up "WS_POPUP" and the second looks up
  // "WS_CAPTION". An unknown name fails the test but adds nothing, so the rest are still read. An
  // empty string, such as an empty ex_frame, gives 0.
  std::uint32_t bits = 0;
  while (!names.empty()) {
    std::size_t bar = names.find('|');
    std::string_view name = names.substr(0, bar);
    std::optional<std::int64_t> value = rc::Win32Value(name);
    EXPECT_TRUE(value.has_value()) << name;
    bits |= static_cast<std::uint32_t>(value.value_or(0));
    // With no "|" left, the last name has just been taken, so emptying `names` ends the loop.
    names = bar == std::string_view::npos ? "" : names.substr(bar + 1);
  }
  return bits;
}

// The window around each template: a modal frame with caption and system
// menu, opened in the middle, as the Qt front's window flags make it too;
// the upgrade dialog shows itself and has a taskbar button of its own (the
// Qt window has no parent).
struct Win32Dialog {
  // Looked up in the symbols read from resource_ids.h to get the dialog's key in the script;
  // symbols.at throws if the name is not defined there.
  const char* id_name;  // in resource_ids.h
  const DialogTemplate* tpl;
  // Both are spelled the way Bits reads them; an empty ex_frame means the dialog must have no
  // extended style at all.
  const char* frame;
  const char* ex_frame;
};

// Dialogs are found in the script by id, not by position, so this order does not matter; only
// their count is compared with the script's.
const Win32Dialog kDialogs[] = {
    {"IDD_UPGRADE_DIALOG", &kUpgradeDialogTemplate,
     "WS_POPUP|WS_VISIBLE|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_CENTER|"
     "DS_SETFONT",
     "WS_EX_APPWINDOW"},
    {"IDD_ABOUTBOX", &kAboutDialogTemplate,
     "WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_CENTER|DS_SETFONT", ""},
    // Nothing to close while the run works.
    {"IDD_BUSY_WINDOW", &kBusyWindowTemplate,
     "WS_POPUP|WS_VISIBLE|WS_CAPTION|DS_MODALFRAME|DS_CENTER|DS_SETFONT",
     "WS_EX_APPWINDOW"},
    {"IDD_RESULT_WINDOW", &kResultWindowTemplate,
     "WS_POPUP|WS_VISIBLE|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_CENTER|"
     "DS_SETFONT",
     "WS_EX_APPWINDOW"},
    {"IDD_TEXT_WINDOW", &kTextWindowTemplate,
     "WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_CENTER|DS_SETFONT", ""},
    {"IDD_PREVIEW_WINDOW", &kPreviewWindowTemplate,
     "WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_CENTER|DS_SETFONT", ""},
    {"IDD_QUESTION_WINDOW", &kQuestionWindowTemplate,
     "WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_CENTER|DS_SETFONT", ""},
};

// Each kind of item as the script must make it: its class and style.
struct Form {
  // The name is the wording used in the difference messages, for both the script's kind and the
  // template's.
  ControlKind kind;
  const char* window_class;
  const char* style;
  const char* name;
};

// FormOf falls back to the first entry, and KindOf returns the first entry whose class and style
// both match.
const Form kForms[] = {
    {ControlKind::kDefaultButton, "Button",
     "WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON", "default button"},
    {ControlKind::kButton, "Button",
     "WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_PUSHBUTTON", "button"},
    {ControlKind::kEdit, "Edit",
     "WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_LEFT|ES_AUTOHSCROLL",
     "one-line edit"},
    {ControlKind::kCheckBox, "Button",
     "WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX", "check box"},
    {ControlKind::kText, "Static", "WS_CHILD|WS_VISIBLE|SS_LEFT",
     "text that wraps"},
    {ControlKind::kTextLine, "Static", "WS_CHILD|WS_VISIBLE|SS_LEFTNOWORDWRAP",
     "one-line text"},
    {ControlKind::kIcon, "Static", "WS_CHILD|WS_VISIBLE|SS_ICON", "icon"},
    {ControlKind::kTextView, "Edit",
     "WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|WS_VSCROLL|WS_HSCROLL|ES_LEFT|"
     "ES_MULTILINE|ES_READONLY|ES_AUTOVSCROLL|ES_AUTOHSCROLL",
     "read-only text view"},
};

// The style bits that the templates do not describe: WS_GROUP only marks
// where the arrow keys stop going round; SS_NOPREFIX changes nothing in a
// text without "&" (in one with "&" it is required: the Qt front shows the
// "&").
std::uint32_t Comparable(const rc::Control& control) {
  // WS_GROUP is always removed. SS_NOPREFIX is removed only from a Static control without "&". So
  // a Static written "SS_LEFT|SS_NOPREFIX|WS_GROUP" with text "Name" compares as plain SS_LEFT
  // plus the child bits, and one with text "&Name" keeps SS_NOPREFIX.
  std::uint32_t style = control.style & ~Bits("WS_GROUP");
  if (control.window_class == "Static" &&
      control.text.find('&') == std::string::npos) {
    style &= ~Bits("SS_NOPREFIX");
  }
  return style;
}

// The template side of the same rule: a Static item whose text has "&" is expected to carry
// SS_NOPREFIX, matching what Comparable keeps.
std::uint32_t FormStyle(const Form& form, const DialogItem& item) {
  std::uint32_t style = Bits(form.style);
  if (std::string_view(form.window_class) == "Static" &&
      std::string_view(item.text).find('&') != std::string_view::npos) {
    style |= Bits("SS_NOPREFIX");
  }
  return style;
}

const Form& FormOf(ControlKind kind) {
  for (const Form& form : kForms) {
    if (form.kind == kind) return form;
  }
  // A kind that has no entry in kForms is compared as a default button.
  return kForms[0];
}

// What the script's control is, in the templates' words where it is one
// of their kinds.
std::string KindOf(const rc::Control& control) {
  // This names the script's control only for messages. A control that matches no form is shown as
  // its class and raw style, which is what the change test looks for in "Edit of style 0x...".
  for (const Form& form : kForms) {
    if (control.window_class == form.window_class &&
        Comparable(control) == Bits(form.style)) {
      return form.name;
    }
  }
  std::ostringstream text;
  // This prints the unmasked style, WS_GROUP included, so the number is the one the script really
  // makes.
  text << control.window_class << " of style 0x" << std::hex << control.style;
  return text.str();
}

// Gathers messages in the order they are found; each one reads "where: what" unless it was already
// put together by the caller.
class Differences {
 public:
  void Add(const std::string& where, const std::string& what) {
    list_.push_back(where + ": " + what);
  }
  // Takes a line that is already complete; CompareDialog uses it to pass on an item's differences
  // with the script line added.
  void Add(const std::string& line) { list_.push_back(line); }
  template <typename T>
  void Compare(const std::string& where, const char* what, const T& script,
               const T& tpl) {
    // Both sides must have the same type, must compare with == and must print with <<; the
    // script's value is always named first.
    if (script == tpl) return;
    std::ostringstream text;
    text << what << " is " << script << " in the script, " << tpl
         << " in the template";
    Add(where, text.str());
  }
  // Prints both numbers in hex and says "expected", because the wanted bits come from kDialogs or
  // are zero rather than from a template.
  void CompareBits(const std::string& where, const char* what,
                   std::uint32_t script, std::uint32_t tpl) {
    if (script == tpl) return;
    std::ostringstream text;
    text << std::hex << what << " is 0x" << script << " in the script, 0x"
         << tpl << " expected";
    Add(where, text.str());
  }
  const std::vector<std::string>& list() const { return list_; }

 private:
  std::vector<std::string> list_;
};

void CompareItem(const std::string& where, const rc::Control& control,
                 const DialogItem& item, const rc::Symbols& symbols,
                 Differences* out) {
  // The brace form makes item.id an int64 without narrowing, so both sides have the same type for
  // Compare.
  out->Compare(where, "the id", control.id, std::int64_t{item.id});
  const Form& form = FormOf(item.kind);
  // A wrong class or a wrong style counts as a wrong kind, and the message names what the script
  // actually made.
  if (control.window_class != form.window_class ||
      Comparable(control) != FormStyle(form, item)) {
    out->Add(where, "the kind is " + KindOf(control) + " in the script, " +
                        form.name + " in the template");
  }
  if (item.kind == ControlKind::kIcon) {
    // The template's icon is the program icon.
    std::string program_icon = std::to_string(symbols.at("IDR_MAINFRAME"));
    out->Compare(where, "the icon", control.text, program_icon);
  } else {
    out->Compare(where, "the text", control.text, std::string(item.text));
  }
  out->Compare(where, "x", control.x, item.x);
  out->Compare(where, "y", control.y, item.y);
  out->Compare(where, "the width", control.width, item.width);
  out->Compare(where, "the height", control.height, item.height);
}

void CompareDialog(const Win32Dialog& expected, const rc::Dialog& dialog,
                   const rc::Symbols& symbols, Differences* out) {
  const std::string name = expected.id_name;
  const DialogTemplate& tpl = *expected.tpl;
  out->Compare(name, "the caption", dialog.caption, std::string(tpl.caption));
  out->Compare(name, "the width", dialog.width, tpl.width);
  out->Compare(name, "the height", dialog.height, tpl.height);
  out->Compare(name, "the font", dialog.font_name, std::string(tpl.font_name));
  out->Compare(name, "the font size", dialog.font_points, tpl.font_points);
  // DS_CENTER places it; the script's own place must not pretend to.
  out->Compare(name, "x", dialog.x, 0);
  out->Compare(name, "y", dialog.y, 0);
  out->CompareBits(name, "the style", dialog.style, Bits(expected.frame));
  out->CompareBits(name, "the extended style", dialog.ex_style,
                   Bits(expected.ex_frame));
  const std::size_t items = tpl.items.size();
  // A count mismatch is reported and only the common prefix of items is compared. Removing Cancel
  // from the upgrade dialog reports 14 against 15, and every later item is then compared with its
  // neighbour.
  out->Compare(name, "the number of items", dialog.controls.size(), items);
  for (std::size_t i = 0; i < std::min(items, dialog.controls.size()); ++i) {
    const rc::Control& control = dialog.controls[i];
    const std::string where = name + " item " + std::to_string(i + 1);
    // Each item collects into its own list first, so that every one of its messages can end with
    // the script line of that control.
    Differences item;
    CompareItem(where, control, tpl.items[i], symbols, &item);
    // No item may have an extended style.
    item.CompareBits(where, "the extended style", control.ex_style, 0);
    for (const std::string& text : item.list()) {
      out->Add(text + " (script line " + std::to_string(control.line) + ")");
    }
  }
}

// Every difference between the script `rc_text` and the templates.
std::vector<std::string> DifferencesOf(const std::string& rc_text) {
  // The script text is a parameter so that the change test can pass in modified copies; the
  // symbols are always read from the file on disk.
  Differences out;
  const rc::Symbols symbols =
      rc::ReadDefines(HostFileContents(kWin32Dir / "resource_ids.h"));
  rc::Script script;
  std::string error;
  // If the reader fails, its error is the only difference reported; an unread SCROLLBAR statement,
  // for example, ends the check here.
  if (!rc::ReadScript(rc_text, symbols, &script, &error)) {
    out.Add("inilifter.rc", error);
    return out.list();
  }
  out.Compare("the dialogs", "the number", script.dialogs.size(),
              std::size(kDialogs));
  for (const Win32Dialog& expected : kDialogs) {
    // A dialog's key is its id number in decimal, the same form that rc::Dialog::key holds.
    const std::string key = std::to_string(symbols.at(expected.id_name));
    const rc::Dialog* found = nullptr;
    // The search does not stop at a match, so if a key appears twice the last dialog with it is
    // the one compared.
    for (const rc::Dialog& dialog : script.dialogs) {
      if (dialog.key == key) found = &dialog;
    }
    if (found == nullptr) {
      out.Add(expected.id_name, "missing from the script");
    } else {
      CompareDialog(expected, *found, symbols, &out);
    }
  }
  // A missing string still gives a readable comparison, with the script's side shown as "(none)".
  const std::int64_t about_item = symbols.at("IDS_ABOUTBOX");
  out.Compare("string IDS_ABOUTBOX", "the text",
              script.strings.count(about_item) != 0
                  ? script.strings.at(about_item)
                  : std::string("(none)"),
              std::string(kAboutMenuText));
  // The script must name the icon file exactly inilifter.ico; a missing icon entry reads as
  // "(none)".
  const std::string icon = std::to_string(symbols.at("IDR_MAINFRAME"));
  out.Compare("icon IDR_MAINFRAME", "the file",
              script.icons.count(icon) != 0 ? script.icons.at(icon)
                                            : std::string("(none)"),
              std::string("inilifter.ico"));
  return out.list();
}

// Ends every line with a newline; an empty list gives an empty text, which keeps the failure
// message empty.
std::string Lines(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& line : list) text += line + "\n";
  return text;
}

TEST(DialogResources, ScriptMatchesTheTemplates) {
  const std::vector<std::string> differences =
      DifferencesOf(HostFileContents(kWin32Dir / "inilifter.rc"));
  EXPECT_TRUE(differences.empty()) << Lines(differences);
}

// One change to the real script, and what the check must say about it.
struct Change {
  // `from` must appear in the real script; only its first occurrence is replaced with `to`, and
  // `said` must appear somewhere in the report.
  const char* from;
  const char* to;
  const char* said;
};

TEST(DialogResources, EveryKindOfDifferenceIsFound) {
  // Each `said` is a fragment matched inside the whole report. It can therefore leave out the
  // template's value or the script line, and it holds only because the real script first matches
  // the templates.
  const Change changes[] = {
      {"260, 23, 50, 14", "260, 24, 50, 14",
       "IDD_UPGRADE_DIALOG item 2: y is 24 in the script, 23"},
      {"1003, 13, 107, 184", "1003, 13, 107, 185", "the width is 185"},
      {"\"Cancel\"", "\"Abbrechen\"", "the text is Abbrechen"},
      {"EDITTEXT 1004, 13, 147, 184, 14, ES_AUTOHSCROLL",
       "EDITTEXT 1004, 13, 147, 184, 14",
       "item 5: the kind is Edit of style 0x50810000 in the script, "
       "one-line edit"},
      {"BS_AUTOCHECKBOX", "BS_CHECKBOX", "the kind is Button of style"},
      {"216, 9, SS_LEFTNOWORDWRAP", "216, 9",
       "the kind is text that wraps in the script, one-line text"},
      {"PUSHBUTTON \"Browse\", 1006", "PUSHBUTTON \"Browse\", 1005",
       "item 7: the id is 1005 in the script, 1006"},
      // Another tab order.
      {"  EDITTEXT 1002, 13, 67, 184, 14, ES_AUTOHSCROLL\n"
       "  EDITTEXT 1003, 13, 107, 184, 14, ES_AUTOHSCROLL\n",
       "  EDITTEXT 1003, 13, 107, 184, 14, ES_AUTOHSCROLL\n"
       "  EDITTEXT 1002, 13, 67, 184, 14, ES_AUTOHSCROLL\n",
       "item 3: the id is 1003 in the script, 1002"},
      {"  PUSHBUTTON \"Cancel\", IDCANCEL, 260, 23, 50, 14\n", "",
       "the number of items is 14 in the script, 15"},
      {"CAPTION \"Info \\374ber inilifter\"", "CAPTION \"Info uber inilifter\"",
       "the caption is Info uber inilifter"},
      {"IDD_ABOUTBOX DIALOG 0, 0, 235, 55", "IDD_ABOUTBOX DIALOG 0, 0, 236, 55",
       "IDD_ABOUTBOX: the width is 236"},
      {"FONT 8, \"MS Sans Serif\"\nBEGIN\n  ICON",
       "FONT 9, \"MS Sans Serif\"\nBEGIN\n  ICON", "the font size is 9"},
      {"EXSTYLE WS_EX_APPWINDOW\n", "", "the extended style is 0"},
      {"DS_CENTER | WS_POPUP | WS_VISIBLE", "WS_POPUP | WS_VISIBLE",
       "IDD_UPGRADE_DIALOG: the style is 0x90c800c0 in the script, 0x90c808c0"},
      {", 1008, \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP",
       ", 1008, \"Button\", BS_AUTOCHECKBOX",
       "the kind is Button of style 0x50000003"},
      {"ICON IDR_MAINFRAME, -1", "ICON 129, -1", "the icon is 129"},
      {"EDITTEXT 1017, 7, 121, 289, 68,\n           ES_MULTILINE | ES_READONLY",
       "EDITTEXT 1017, 7, 121, 289, 68,\n           ES_MULTILINE",
       "IDD_RESULT_WINDOW item 10: the kind is Edit of style"},
      {"\"Open run log\", 1010", "\"Open log\", 1010",
       "IDD_RESULT_WINDOW item 2: the text is Open log"},
      {"IDS_ABOUTBOX \"Inf&o", "IDS_ABOUTBOX \"Inf&a", "the text is Inf&a"},
      {"IDD_ABOUTBOX DIALOG", "IDD_OTHER DIALOG",
       "IDD_ABOUTBOX: missing from the script"},
      {"  LTEXT \"inilifter Version 1.0\"", "  CTEXT \"inilifter Version 1.0\"",
       "the kind is Static of style 0x50000081"},
      {"  ICON IDR_MAINFRAME",
       "  SCROLLBAR 1, 2, 3, 4, 5\n  ICON IDR_MAINFRAME",
       "control statement SCROLLBAR is not read"},
  };
  const std::string script = HostFileContents(kWin32Dir / "inilifter.rc");
  for (const Change& change : changes) {
    SCOPED_TRACE(change.from);
    std::string changed = script;
    // When the real script no longer contains `from`, the test stops here instead of quietly
    // checking an unchanged script.
    std::size_t at = changed.find(change.from);
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, std::string_view(change.from).size(), change.to);
    // Every change runs through the whole check, so the expected message must survive next to any
    // other differences the same change causes.
    const std::string said = Lines(DifferencesOf(changed));
    EXPECT_NE(said.find(change.said), std::string::npos) << said;
  }
}

}  // namespace
