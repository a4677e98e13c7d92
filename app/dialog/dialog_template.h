// The upgrade dialog (template 102) and the About box (template 100): which
// controls exist, their ids, texts and places, for every front to draw. The
// Qt front builds its windows from them; the Windows front's resource script
// (gui/win32/inilifter.rc) repeats them for the system's dialog manager, and
// gui/win32/dialog_resources_test.cpp holds it against them item by item.
//
// Positions and sizes are dialog units of the dialog's font: a front
// converts x and widths by the font's average character width / 4, y and
// heights by its character height / 8. Items are in template order, which is
// also the tab order. Texts are UTF-8.
#pragma once

#include <span>

// Control ids, as the templates number them.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdStatic = -1;  // a text or an icon that takes no input
inline constexpr int kIdOldInitEdit = 1002;
inline constexpr int kIdNewInitEdit = 1003;
inline constexpr int kIdListEdit = 1004;
inline constexpr int kIdBrowseOldInit = 1005;
inline constexpr int kIdBrowseNewInit = 1006;
inline constexpr int kIdBrowseList = 1007;
inline constexpr int kIdKeepOldIosys = 1008;
inline constexpr int kIdBackUpFirst = 1009;
inline constexpr int kIdPreview = 1019;
// The result window (template 104).
inline constexpr int kIdOpenRunLog = 1010;
inline constexpr int kIdShowChanges = 1011;
inline constexpr int kIdUndo = 1012;
inline constexpr int kIdResultVerdict = 1013;
inline constexpr int kIdResultCounts = 1014;
inline constexpr int kIdResultRunLog = 1015;
inline constexpr int kIdResultBackup = 1016;
inline constexpr int kIdResultProblems = 1017;
// The text of a text window (template 105) and of the preview (template 106).
inline constexpr int kIdTextView = 1018;
// The question of the question window (template 107).
inline constexpr int kIdQuestionText = 1020;

// Command id of the About item (its low four bits are free, as a system
// menu command's must be).
inline constexpr unsigned kIdmAboutBox = 0x0010;
// Text of the About item, string 101; "&" marks the access key.
inline constexpr const char* kAboutMenuText = "Inf&o über inilifter...";

enum class ControlKind {
  kDefaultButton,  // push button that Enter presses
  kButton,
  kEdit,      // one line, bordered, scrolls horizontally
  kCheckBox,  // ticks itself when clicked
  kText,      // static text, may wrap
  kTextLine,  // static text, one line
  kIcon,      // the program icon, at its own size
  kTextView,  // several lines, read only, scrolls vertically
};

struct DialogItem {
  int id;
  ControlKind kind;
  const char* text;
  int x, y, width, height;  // dialog units
};

struct DialogTemplate {
  const char* caption;
  int width, height;  // dialog units
  const char* font_name;
  int font_points;
  std::span<const DialogItem> items;
};

// Template 102: the upgrade dialog, caption "Dure  Zaredera".
extern const DialogTemplate kUpgradeDialogTemplate;
// Template 100: the About box, caption "Info über inilifter".
extern const DialogTemplate kAboutDialogTemplate;
// Template 103: shown while a run works; it has no buttons and closes when
// the run is done.
extern const DialogTemplate kBusyWindowTemplate;
// Template 104: what a run the dialog started did. Close (kIdOk) ends the
// program.
extern const DialogTemplate kResultWindowTemplate;
// Template 105: a long text (the change report) to read; Close is kIdOk.
extern const DialogTemplate kTextWindowTemplate;
// Template 106: what a preview found; Run (kIdOk) goes on to the real run,
// Back (kIdCancel, the default button) returns to the dialog.
extern const DialogTemplate kPreviewWindowTemplate;
// Template 107: the folders look the wrong way round. Run anyway (kIdOk) or
// Go back (kIdCancel, the default button).
extern const DialogTemplate kQuestionWindowTemplate;
