#include "app/dialog/upgrade_dlg.h"

#include <utility>

#include "app/dialog/dialog_template.h"
#include "app/progress/ini_transfer.h"
#include "app/progress/named_paths.h"
#include "app/progress/reporter.h"
#include "app/progress/trial_open.h"
#include "convert/command_fields.h"
#include "convert/init_overlap.h"
#include "platform/ascii_case.h"

std::size_t CharCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    // Continuation bytes (10xxxxxx) belong to the character before them.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string JoinFieldPath(const std::string& field,
                          const std::string& file_part) {
  std::string path = field;
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + file_part;
}

std::string FolderWithSeparatorText(const std::string& folder) {
  return "The folder '" + folder +
         "' holds a '|', which separates the folders of a run: choose a "
         "folder without one; nothing was changed";
}

CFolderBrowser::CFolderBrowser(std::string title, FolderPicker& picker)
    : m_strTitle(std::move(title)), m_picker(picker) {}

void CFolderBrowser::Browse() {
  std::string path;
  m_bFailed = !m_picker.PickFolder(m_strTitle, &path);
  if (!m_bFailed) m_strPath = std::move(path);
}

CUpgradeDlg::CUpgradeDlg() : m_bKeepOldIosys(0), m_bBackUpFirst(1) {}

void CUpgradeDlg::Attach(DialogControls& controls, FolderPicker& picker,
                         MessageBoxes& boxes) {
  controls_ = &controls;
  picker_ = &picker;
  boxes_ = &boxes;
  SetMessageBoxes(&boxes);
}

void CUpgradeDlg::Detach() {
  SetMessageBoxes(nullptr);
  controls_ = nullptr;
  picker_ = nullptr;
  boxes_ = nullptr;
}

bool CUpgradeDlg::OnInitDialog() {
  m_strOldInitPath = g_strDefaultOldInst;
  m_strNewInitPath = g_strDefaultNewInst;
  m_strListPath = g_strDefaultListDir;
  m_bKeepOldIosys = 0;
  m_bBackUpFirst = 1;
  DoDataExchange(false);
  return true;
}

bool CUpgradeDlg::ExchangeEdit(int id, std::string& field,
                               bool save_and_validate) {
  if (!save_and_validate) {
    controls_->SetEditText(id, field);
    controls_->LimitEditText(id, kMaxFieldChars);
    return true;
  }
  // The field takes the text before it is checked, so a failed check leaves
  // the long text in the field.
  field = controls_->GetEditText(id);
  if (CharCount(field) > static_cast<std::size_t>(kMaxFieldChars)) {
    boxes_->ShowWarning(kFieldTooLongText);
    controls_->FocusControl(id);
    return false;
  }
  controls_->LimitEditText(id, kMaxFieldChars);
  return true;
}

bool CUpgradeDlg::DoDataExchange(bool save_and_validate) {
  if (controls_ == nullptr) return false;
  if (!ExchangeEdit(kIdOldInitEdit, m_strOldInitPath, save_and_validate) ||
      !ExchangeEdit(kIdListEdit, m_strListPath, save_and_validate) ||
      !ExchangeEdit(kIdNewInitEdit, m_strNewInitPath, save_and_validate)) {
    return false;
  }
  if (save_and_validate) {
    m_bKeepOldIosys = controls_->GetCheck(kIdKeepOldIosys);
    m_bBackUpFirst = controls_->GetCheck(kIdBackUpFirst);
  } else {
    controls_->SetCheck(kIdKeepOldIosys, m_bKeepOldIosys);
    controls_->SetCheck(kIdBackUpFirst, m_bBackUpFirst);
  }
  return true;
}

bool CUpgradeDlg::OnSysCommand(unsigned command) {
  if ((command & 0xFFF0u) != kIdmAboutBox) return false;
  if (controls_ != nullptr) controls_->ShowAbout();
  return true;
}

void CUpgradeDlg::BrowseInto(std::string& field, const char* title) {
  if (picker_ == nullptr) return;
  CFolderBrowser browser(title, *picker_);
  browser.Browse();
  if (browser.Failed()) return;
  field = browser.GetPath();
  DoDataExchange(false);
}

void CUpgradeDlg::OnBrowseOldInit() {
  BrowseInto(m_strOldInitPath, kBrowseOldInitTitle);
}

void CUpgradeDlg::OnBrowseNewInit() {
  BrowseInto(m_strNewInitPath, kBrowseNewInitTitle);
}

void CUpgradeDlg::OnBrowseList() { BrowseInto(m_strListPath, kBrowseListTitle); }

void CUpgradeDlg::OnKeepOldIosys() { DoDataExchange(true); }

void CUpgradeDlg::OnBackUpFirst() { DoDataExchange(true); }

std::string CUpgradeDlg::ListFile() const {
  return JoinFieldPath(m_strListPath, g_strProgressList);
}

std::string CUpgradeDlg::OldProgressFile() const {
  return JoinFieldPath(m_strOldInitPath, g_strProgressIni);
}

std::string CUpgradeDlg::NewProgressFile() const {
  return JoinFieldPath(m_strNewInitPath, g_strProgressIni);
}

bool CUpgradeDlg::FieldsMakeARun() {
  // The run gets the folders joined by "|": a folder whose name holds one
  // (possible on POSIX hosts) would be cut into other folders.
  for (const std::string* field : {&m_strOldInitPath, &m_strNewInitPath}) {
    if (field->find(kFieldSeparator) != std::string::npos) {
      GetReporter()->Report(FolderWithSeparatorText(*field));
      return false;
    }
  }

  // A run that would write into the folder it reads is refused before
  // anything changes, the progress settings included.
  std::string overlap;
  if (init_folders_overlap(m_strOldInitPath, m_strNewInitPath, &overlap)) {
    // A sentence of its own in a message box.
    overlap[0] = platform::AsciiUpper(overlap[0]);
    GetReporter()->Report(overlap);
    return false;
  }
  return CanOpenFiles(OldProgressFile(), NewProgressFile(), ListFile());
}

void CUpgradeDlg::OnOK() {
  if (controls_ == nullptr) return;
  // A field that fails here has had its message; OK goes on with the
  // fields as they now stand, and the closing exchange below fails again.
  DoDataExchange(true);
  if (!FieldsMakeARun()) return;

  if (swapped_ != nullptr) {
    const std::string question = swapped_(*this);
    if (!question.empty() &&
        controls_->AskWrongDirection(question) != kIdOk) {
      return;
    }
  }
  for (const std::string* field : {&m_strOldInitPath, &m_strNewInitPath}) {
    std::string misread;
    if (init_folder_looks_like_installation(*field, &misread)) {
      misread[0] = platform::AsciiUpper(misread[0]);
      GetReporter()->Report(misread);
      return;
    }
  }

  if (claim_ != nullptr) {
    std::string refusal;
    if (!claim_(*this, &refusal)) {
      GetReporter()->Report(refusal);
      return;
    }
  }

  // The backup holds the new INIT folder as it was, progress settings
  // included: it is made before they are carried.
  m_strBackup.clear();
  if (m_bBackUpFirst == 1 && backup_ != nullptr) {
    std::string made;
    if (!backup_(m_strNewInitPath, &made)) {
      made[0] = platform::AsciiUpper(made[0]);
      GetReporter()->Report(made);
      return;
    }
    m_strBackup = made;
  }

  { CIniTransfer transfer(ListFile(), OldProgressFile(), NewProgressFile()); }

  if (DoDataExchange(true)) controls_->EndDialog(kIdOk);
}

void CUpgradeDlg::OnPreview() {
  if (controls_ == nullptr || preview_ == nullptr) return;
  DoDataExchange(true);
  if (!FieldsMakeARun()) return;
  // The preview's run works on a thread of its own: what it reports goes
  // into its summary (and standard error), never into a box.
  SetMessageBoxes(nullptr);
  std::string shown = preview_(*this);
  SetMessageBoxes(boxes_);
  if (controls_->ShowPreview(shown) == kIdOk) OnOK();
}

void CUpgradeDlg::OnCancel() {
  if (controls_ != nullptr) controls_->EndDialog(kIdCancel);
}
