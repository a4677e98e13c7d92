/*
 * Holds the fixed layouts of the windows the fronts draw: one item array per window, each wrapped
 * in an exported DialogTemplate that adds caption, size and font. A front walks a template's items
 * span in order, creates each control by its kind at its dialog-unit rectangle, and forwards the
 * ids to the handlers of CUpgradeDlg or CResultDlg. All objects are constant and are built at
 * compile time, so nothing here changes while the program runs.
 */
#include "app/dialog/dialog_template.h"

namespace {

// Each of the three path edits shares a row with its Browse button (y 67, 107 and 147). The
// buttons stand in a right-hand column at x 260, and their width of 50 ends at 310, inside the
// 320-unit dialog. Several texts share kIdStatic, so the id alone does not tell those items apart.
constexpr DialogItem kUpgradeItems[] = {
    {kIdOk, ControlKind::kDefaultButton, "OK", 260, 7, 50, 14},
    {kIdCancel, ControlKind::kButton, "Cancel", 260, 23, 50, 14},
    {kIdOldInitEdit, ControlKind::kEdit, "", 13, 67, 184, 14},
    {kIdNewInitEdit, ControlKind::kEdit, "", 13, 107, 184, 14},
    {kIdListEdit, ControlKind::kEdit, "", 13, 147, 184, 14},
    {kIdBrowseOldInit, ControlKind::kButton, "Browse", 208, 67, 50, 14},
    {kIdBrowseNewInit, ControlKind::kButton, "Browse", 208, 107, 50, 14},
    {kIdBrowseList, ControlKind::kButton, "Browse", 208, 147, 50, 14},
    {kIdKeepOldIosys, ControlKind::kCheckBox, "Keep old iosys.ini", 13, 37, 88,
     12},
    {kIdStatic, ControlKind::kText,
     "Path, where the init folder of the previous installation is located", 14,
     83, 268, 11},
    {kIdStatic, ControlKind::kText,
     "Path, where the init folder of the new installation is located", 13, 124,
     291, 10},
    {kIdStatic, ControlKind::kText,
     "Path, where the file progress.upg is located", 14, 165, 260, 16},
    {kIdStatic, ControlKind::kTextLine,
     "With this option turned on, the old iosys.ini will not be upgraded", 13,
     49, 216, 9},
    {kIdBackUpFirst, ControlKind::kCheckBox, "Back up the new INIT first", 13,
     21, 120, 12},
    {kIdPreview, ControlKind::kButton, "Preview...", 260, 39, 50, 14},
};

constexpr DialogItem kAboutItems[] = {
    // An icon control is sized by its image; 20 x 20 units hold 32 x 32
    // pixels at the usual font.
    {kIdStatic, ControlKind::kIcon, "", 11, 17, 20, 20},
    {kIdStatic, ControlKind::kText, "inilifter Version 1.0", 40, 10, 119, 8},
    {kIdOk, ControlKind::kDefaultButton, "OK", 178, 7, 50, 14},
};

// There is no button and no kIdOk or kIdCancel item, so nothing in this window lets the user end
// it.
constexpr DialogItem kBusyItems[] = {
    {kIdStatic, ControlKind::kIcon, "", 11, 10, 20, 20},
    {kIdStatic, ControlKind::kText,
     "The conversion is running. This window closes by itself when the run "
     "is done.",
     40, 10, 170, 20},
};

// Close is the default button, so Enter ends the window. The text items start empty and are filled
// through their ids by CResultDlg::OnInitDialog.
constexpr DialogItem kResultItems[] = {
    {kIdOk, ControlKind::kDefaultButton, "Close", 236, 7, 60, 14},
    {kIdOpenRunLog, ControlKind::kButton, "Open run log", 236, 25, 60, 14},
    {kIdShowChanges, ControlKind::kButton, "Show changes", 236, 43, 60, 14},
    {kIdUndo, ControlKind::kButton, "Undo", 236, 61, 60, 14},
    {kIdResultVerdict, ControlKind::kTextLine, "", 7, 9, 222, 10},
    {kIdResultCounts, ControlKind::kText, "", 7, 22, 222, 36},
    {kIdResultRunLog, ControlKind::kText, "", 7, 60, 222, 18},
    {kIdResultBackup, ControlKind::kText, "", 7, 80, 222, 26},
    {kIdStatic, ControlKind::kTextLine, "First warnings and errors:", 7, 110,
     222, 9},
    {kIdResultProblems, ControlKind::kTextView, "", 7, 121, 289, 68},
};

constexpr DialogItem kTextItems[] = {
    {kIdTextView, ControlKind::kTextView, "", 7, 7, 386, 224},
    {kIdOk, ControlKind::kDefaultButton, "Close", 343, 237, 50, 14},
};

// Back, not Run, is the default button, so pressing Enter returns to the dialog instead of
// starting the real run.
constexpr DialogItem kPreviewItems[] = {
    {kIdTextView, ControlKind::kTextView, "", 7, 7, 386, 224},
    {kIdOk, ControlKind::kButton, "Run", 287, 237, 50, 14},
    {kIdCancel, ControlKind::kDefaultButton, "Back", 343, 237, 50, 14},
};

// As in the preview, Go back is the default button, so Enter never confirms a questioned run. The
// question text starts empty and is supplied by AskWrongDirection.
constexpr DialogItem kQuestionItems[] = {
    {kIdStatic, ControlKind::kIcon, "", 11, 10, 20, 20},
    {kIdQuestionText, ControlKind::kText, "", 40, 10, 230, 80},
    {kIdOk, ControlKind::kButton, "Run anyway", 150, 96, 60, 14},
    {kIdCancel, ControlKind::kDefaultButton, "Go back", 216, 96, 60, 14},
};

}  // namespace

// Sizes scale with this font's metrics. For example, an average character width of 6 pixels turns
// x 260 into 260 * 6 / 4 = 390 pixels.
const DialogTemplate kUpgradeDialogTemplate = {
    "Dure  Zaredera", 320, 200, "MS Sans Serif", 8, kUpgradeItems};

const DialogTemplate kAboutDialogTemplate = {
    "Info über inilifter", 235, 55, "MS Sans Serif", 8, kAboutItems};

const DialogTemplate kBusyWindowTemplate = {
    "inilifter: working", 220, 40, "MS Sans Serif", 8, kBusyItems};

const DialogTemplate kResultWindowTemplate = {
    "inilifter: result", 303, 196, "MS Sans Serif", 8, kResultItems};

const DialogTemplate kTextWindowTemplate = {
    "inilifter: changes", 400, 258, "MS Sans Serif", 8, kTextItems};

const DialogTemplate kPreviewWindowTemplate = {
    "inilifter: preview", 400, 258, "MS Sans Serif", 8, kPreviewItems};

const DialogTemplate kQuestionWindowTemplate = {
    "inilifter: wrong direction?", 283, 117, "MS Sans Serif", 8,
    kQuestionItems};
