// What the upgrade dialog's logic (CUpgradeDlg) needs from a desktop toolkit.
//
// A front (gui/qt, gui/win32) draws the dialog of dialog_template.h,
// implements these interfaces over its own window, and forwards the
// user's actions to CUpgradeDlg's handlers. Everything the dialog decides
// stays in CUpgradeDlg; tests drive it through fakes of these interfaces.
//
// Texts are bytes in the host's own text encoding, as the run uses them for
// paths: UTF-8 in the Qt front, the ANSI code page in the Win32 front (its
// calls are the "A" ones). The template's own texts are UTF-8; a front that
// draws them converts at its edge. Control ids are those of dialog_template.h.
#pragma once

#include <string>

#include "app/progress/message_boxes.h"

// The controls of the running dialog and the dialog's own window.
class DialogControls {
 public:
  virtual ~DialogControls() = default;

  // The text of edit `id`, as it stands.
  virtual std::string GetEditText(int id) = 0;
  // Replaces the text of edit `id` by `text`, whole: a text longer than the
  // typing limit is shown uncut.
  virtual void SetEditText(int id, const std::string& text) = 0;
  // Lets the user type at most `max_chars` characters into edit `id`. Only
  // typing (and pasting) is limited: SetEditText is not, and a text already
  // longer than the limit can still be shortened.
  virtual void LimitEditText(int id, int max_chars) = 0;

  // The state of check box `id`: 0 clear, 1 ticked.
  virtual int GetCheck(int id) = 0;
  virtual void SetCheck(int id, int state) = 0;

  // Gives control `id` the keyboard focus and selects an edit's whole text
  // (where a failed data exchange leaves the user).
  virtual void FocusControl(int id) = 0;

  // Closes the dialog; its modal run ends with `result` (kIdOk, kIdCancel).
  virtual void EndDialog(int result) = 0;

  // Shows the About box (dialog_template.h) modally and returns when the
  // user has closed it.
  virtual void ShowAbout() = 0;

  // Shows `text` (lines ending in "\n") in the preview window (template
  // 106) modally. Returns kIdOk when the user chose Run, kIdCancel for Back
  // (also Escape and closing the window).
  virtual int ShowPreview(const std::string& text) = 0;

  // Asks `text` in the question window (template 107) modally. Returns
  // kIdOk for Run anyway, kIdCancel for Go back (the default button, also
  // Escape and closing the window).
  virtual int AskWrongDirection(const std::string& text) = 0;
};

// The desktop's folder picker, modal to the dialog, offering folders only.
class FolderPicker {
 public:
  virtual ~FolderPicker() = default;

  // Shows the picker with `title` as its instruction, starting at the
  // picker's own root (no folder preselected). On success stores the chosen
  // folder's full path in *path and returns true; returns false, leaving
  // *path alone, when the user cancelled or no file-system folder came of it.
  virtual bool PickFolder(const std::string& title, std::string* path) = 0;
};

// The controls of the result window (template 104) and its window.
class ResultControls {
 public:
  virtual ~ResultControls() = default;

  // Replaces the window's caption.
  virtual void SetCaption(const std::string& caption) = 0;
  // Replaces the text of text or text view `id`; lines end in "\n".
  virtual void SetText(int id, const std::string& text) = 0;
  // Lets the user press button `id`, or not.
  virtual void EnableControl(int id, bool enabled) = 0;
  // Shows `text` (lines ending in "\n") in the text window (template 105),
  // captioned `caption`, modally, and returns when the user has closed it.
  virtual void ShowText(const std::string& caption, const std::string& text) = 0;
  // Opens the file at host path `path` in the desktop's viewer for it;
  // false when none could be started.
  virtual bool OpenFile(const std::string& path) = 0;
  // Closes the window.
  virtual void EndDialog(int result) = 0;
};
