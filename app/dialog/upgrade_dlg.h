// The upgrade dialog's logic: its fields, the exchange between fields and
// controls, the folder picks, OK and Cancel. A front (dialog_front.h) shows
// the window and forwards events to the handlers below; the toolkit is
// reached only through the seams of dialog_seams.h.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <utility>

#include "app/dialog/dialog_seams.h"

// Characters an edit takes by typing, and the most a field may hold when the
// controls are saved into the fields.
inline constexpr int kMaxFieldChars = 128;
// The message of a field over that limit, with the limit filled in.
inline constexpr const char* kFieldTooLongText =
    "Geben Sie bitte nicht mehr als 128 Zeichen ein.";

// Instruction texts of the three folder pickers. The previous installation
// is the conversion's source, the new one its destination.
inline constexpr const char* kBrowseOldInitTitle =
    "Select Path to Source Init Folder";
inline constexpr const char* kBrowseNewInitTitle =
    "Select Path to Destination Init Folder";
inline constexpr const char* kBrowseListTitle = "Select Path to progress.upg";

// Characters of a UTF-8 text (code points; a stray byte counts as one).
std::size_t CharCount(std::string_view text);

// `field`, then a backslash unless it already ends in one (also when it is
// empty), then `file_part`. Nothing is trimmed; only a backslash counts.
std::string JoinFieldPath(const std::string& field,
                          const std::string& file_part);

// The message for an installation folder whose name holds a "|".
std::string FolderWithSeparatorText(const std::string& folder);

// Backs up the new INIT folder of the installation field `new_installation`
// before anything changes it. On success sets *made to the backup's place;
// on failure to why.
using BackupBeforeRun =
    std::function<bool(const std::string& new_installation, std::string* made)>;

class CUpgradeDlg;

// Runs the whole conversion of the dialog's fields as a preview, the
// progress settings carried in it, with nothing written anywhere, and
// returns what to show of it.
using PreviewRun = std::function<std::string(const CUpgradeDlg& dlg)>;

// What tells that the dialog's folders are swapped, as a question to ask;
// empty when nothing does.
using SwappedCheck = std::function<std::string(const CUpgradeDlg& dlg)>;

// Claims the installation for the run before OK writes anything (its
// backup, the progress settings). False, with *refusal saying why, when
// another run holds it.
using ClaimInstallation =
    std::function<bool(const CUpgradeDlg& dlg, std::string* refusal)>;

// One use of the folder picker.
class CFolderBrowser {
 public:
  CFolderBrowser(std::string title, FolderPicker& picker);
  virtual ~CFolderBrowser() = default;

  // Shows the picker; on success GetPath holds the folder.
  void Browse();
  // True when no usable folder came of Browse (also when cancelled).
  bool Failed() const { return m_bFailed; }
  std::string GetPath() const { return m_strPath; }

  std::string m_strPath;
  std::string m_strTitle;

 private:
  FolderPicker& m_picker;
  bool m_bFailed = false;
};

class CUpgradeDlg {
 public:
  CUpgradeDlg();

  // Connects the dialog to its window's controls, picker and message boxes
  // for as long as the window stands; message-box reporters show their
  // texts in `boxes` until Detach. REQUIRES: called before OnInitDialog.
  void Attach(DialogControls& controls, FolderPicker& picker,
              MessageBoxes& boxes);
  // Disconnects from the window; call when it is gone.
  void Detach();

  // What OK calls, when the backup box is ticked, after its checks and
  // before the progress settings are carried.
  void SetBackupBeforeRun(BackupBeforeRun backup) { backup_ = std::move(backup); }
  // What OK asks before it writes anything.
  void SetSwappedCheck(SwappedCheck check) { swapped_ = std::move(check); }
  // What OK calls after its checks, before the backup and the settings.
  void SetClaimInstallation(ClaimInstallation claim) { claim_ = std::move(claim); }
  // What Preview calls once OK's checks have passed.
  void SetPreviewRun(PreviewRun preview) { preview_ = std::move(preview); }

  // Sets the defaults from the named constants and loads the controls.
  bool OnInitDialog();

  // Saves the controls into the fields (`save_and_validate`) or loads the
  // controls from the fields. Saving stops at the first field over
  // kMaxFieldChars, after storing it: that field gets the message and the
  // focus, later fields keep their values, and the result is false.
  bool DoDataExchange(bool save_and_validate);

  // True when `command` was the About item: the About box was shown.
  // Otherwise the front does its own processing of the command.
  bool OnSysCommand(unsigned command);

  void OnBrowseOldInit();
  void OnBrowseNewInit();
  void OnBrowseList();
  void OnKeepOldIosys();
  void OnBackUpFirst();

  // Checks that neither installation folder holds a "|", that the old and
  // new init folders lie apart and that the three files open, backs up the
  // asks when the folders look swapped (Go back leaves the dialog open with
  // nothing written), backs up the
  // new INIT folder when the box is ticked, carries the progress settings
  // and closes the dialog with kIdOk. Leaves it open, after a message, when
  // a check or the backup fails or a field is too long.
  void OnOK();
  // Closes the dialog with kIdCancel; nothing is carried.
  void OnCancel();
  // Makes OK's checks, then runs the preview and shows it: Run goes on as
  // OK does, Back leaves the dialog as it stands. Messages of the preview's
  // own run are shown in its text, not in message boxes.
  void OnPreview();

  // The progress files of the fields: the key list, the old and the new
  // PROGRESS.INI.
  std::string ListFile() const;
  std::string OldProgressFile() const;
  std::string NewProgressFile() const;

  std::string m_strOldInitPath;
  std::string m_strListPath;
  std::string m_strNewInitPath;
  int m_bKeepOldIosys;
  // 1: the run backs up the new INIT folder first, as --backup does. Ticked
  // when the dialog opens.
  int m_bBackUpFirst;
  // Where OK put the backup; empty when it made none.
  std::string m_strBackup;

 private:
  // Picks a folder into `field` and reloads every control on success.
  void BrowseInto(std::string& field, const char* title);
  // OK's checks of the fields, in order, each failure with its message.
  bool FieldsMakeARun();
  // Stores edit `id`'s text in `field`; false when it is too long.
  bool ExchangeEdit(int id, std::string& field, bool save_and_validate);

  DialogControls* controls_ = nullptr;
  FolderPicker* picker_ = nullptr;
  MessageBoxes* boxes_ = nullptr;
  BackupBeforeRun backup_;
  SwappedCheck swapped_;
  ClaimInstallation claim_;
  PreviewRun preview_;
};
