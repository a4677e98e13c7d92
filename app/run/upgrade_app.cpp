#include "app/run/upgrade_app.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/backup/init_backup.h"
#include "app/backup/installation_lock.h"
#include "app/run/command_tail.h"
#include "app/dialog/dialog_front.h"
#include "app/dialog/dialog_template.h"
#include "app/progress/file_errors.h"
#include "app/progress/ini_transfer.h"
#include "app/run/log_path_resolver.h"
#include "app/progress/named_paths.h"
#include "app/progress/reporter.h"
#include "app/progress/trial_open.h"
#include "app/dialog/result_dlg.h"
#include "app/dialog/upgrade_dlg.h"
#include "app/backup/init_backup.h"
#include "app/run/conducted_run.h"
#include "app/run/direction_check.h"
#include "convert/command_fields.h"
#include "convert/init_convert.h"
#include "convert/init_overlap.h"
#include "platform/file_system.h"
#include "platform/run_lock.h"
#include "platform/say.h"

namespace {

// The lock of `lock_file` once no other job holds it, or nullptr when there
// is none to wait for (no file named, or it cannot be opened: the run then
// goes on as a single run would).
std::unique_ptr<platform::LockFile> WaitForTurn(const std::string& lock_file) {
  std::unique_ptr<platform::LockFile> lock;
  if (lock_file.empty()) return lock;
  // Another job holds it for the few files it opens: a short wait.
  std::string holder;
  platform::Error taken = platform::TakeLockFile(
      lock_file, &lock, &holder, platform::LockWait::kUntilFree);
  return taken.ok() ? std::move(lock) : nullptr;
}

constexpr const char* kRunLogName = "inilifter.log";
// Beside the run log: the log of the run before, kept when a run begins.
constexpr const char* kPreviousRunLogName = "inilifter.previous.log";
constexpr const char* kNoSeparator =
    "No | separator found in commandline argument.";

int RunWithCommandText(const std::string& app_name,
                       const std::string& command_text, RunEvents& events) {
  std::string name = app_name;
  std::string text = command_text;
  char* argv[] = {name.data(), text.data(), nullptr};
  return RunConversion(2, argv, events);
}

// Before anything changes, the progress settings included: a run whose old
// and new init folders overlap, or one of whose init folders is an
// installation, is refused, on standard error and in the run log. Returns
// true when it was refused.
bool RefuseOverlappingFolders(const std::string& command_text,
                              RunEvents& events) {
  const std::optional<FolderFields> folders = folder_fields(command_text);
  if (!folders) return false;  // reported by the transfer
  const std::string old_folder(folders->old_folder);
  const std::string new_folder(folders->new_folder);
  if (refuse_overlapping_init_folders(old_folder, new_folder)) {
    SetReporterFile(g_strLogFile);
    GetReporter()->Report(kInitOverlapLogLine);
    events.Error(kInitOverlapError);
    return true;
  }
  if (refuse_installation_as_init_folder(old_folder, new_folder)) {
    SetReporterFile(g_strLogFile);
    GetReporter()->Report(kInitMisreadLogLine);
    events.Error(kInitMisreadError);
    return true;
  }
  return false;
}

// Tells two listeners.
class RunEventsTee : public RunEvents {
 public:
  RunEventsTee(RunEvents& first, RunEvents& second)
      : first_(first), second_(second) {}
  void FileCopied() override {
    first_.FileCopied();
    second_.FileCopied();
  }
  void Warning(std::string_view line) override {
    first_.Warning(line);
    second_.Warning(line);
  }
  void WrongEntry(std::string_view section, std::string_view entry) override {
    first_.WrongEntry(section, entry);
    second_.WrongEntry(section, entry);
  }
  void Error(std::string_view line) override {
    first_.Error(line);
    second_.Error(line);
  }

 private:
  RunEvents& first_;
  RunEvents& second_;
};

// One generation of the run log outlives the next run, which empties it. A
// copy, not a rename: the log itself stays the file it was. A copy that
// fails leaves the older one in place and the run goes on.
void KeepPreviousRunLog() {
  const std::string log = RunLogPath();
  if (platform::Fs().GetAttributes(log) == platform::kInvalidAttributes) {
    return;
  }
  std::string previous = kPreviousRunLogName;
  CLogPathResolver().Resolve(previous);
  platform::Fs().CopyFile(log, previous);
}

}  // namespace

std::string RunLogPath() {
  std::string log_path = kRunLogName;
  CLogPathResolver().Resolve(log_path);
  return log_path;
}

int RunConversion(int argc, char* argv[], RunEvents& events) {
  std::string log_path = RunLogPath();
  return init_convert(argc, argv, log_path.c_str(), events);
}

std::string DialogCommandText(const std::string& old_folder,
                              const std::string& new_folder,
                              int keep_old_iosys) {
  std::string text = old_folder + "|" + new_folder;
  if (keep_old_iosys == 1) text += "|V1";
  return text;
}

CUpgradeApp::CUpgradeApp(std::string app_name, std::string command_tail,
                         std::string help_file_path, DialogFront* front)
    : m_nConvertResult(0),
      m_strAppName(std::move(app_name)),
      m_strCmdLine(std::move(command_tail)),
      m_strHelpFilePath(std::move(help_file_path)),
      m_pDialogFront(front),
      m_pRunEvents(&NoRunEvents()) {
  // A failure here keeps the bare name: the run log then lies in the
  // working folder.
  try {
    std::string resolved = g_strLogFile;
    CLogPathResolver().Resolve(resolved);
    g_strLogFile = std::move(resolved);
  } catch (const std::exception&) {
  }
}

void CUpgradeApp::SetRunEvents(RunEvents* events) {
  m_pRunEvents = events != nullptr ? events : &NoRunEvents();
}

bool CUpgradeApp::InitInstance() {
  if (m_strCmdLine.empty()) {
    RunDialog();
    return false;
  }
  const std::string command_text = MakeCommandText(m_strCmdLine);
  KeepPreviousRunLog();
  if (RefuseOverlappingFolders(command_text, *m_pRunEvents)) {
    m_nConvertResult = -1;
    return false;
  }
  {
    std::unique_ptr<platform::LockFile> turn = WaitForTurn(m_strTurnLock);
    WarnOfSwappedFolders(command_text);
    UpdateProgressFile();
  }
  m_nConvertResult =
      RunWithCommandText(m_strAppName, command_text, *m_pRunEvents);
  return false;
}

int CUpgradeApp::ExitInstance() {
  DeleteReporter();
  return m_nConvertResult;
}

void CUpgradeApp::RunDialog() {
  // The reporter file stays unset: the dialog's reports go to message boxes.
  if (m_pDialogFront == nullptr) return;
  CUpgradeDlg dlg;
  // The same lock as a run from the command line: one run per
  // installation, taken before OK writes anything and held to the end.
  InstallationLockResult lock;
  std::string claimed;  // the INIT folder `lock` holds
  dlg.SetClaimInstallation([&](const CUpgradeDlg& fields, std::string* refusal) {
    const std::string command_text = DialogCommandText(
        fields.m_strOldInitPath, fields.m_strNewInitPath, fields.m_bKeepOldIosys);
    const std::string init_folder =
        InitFolderOf(NewInstallationOf(command_text));
    if (init_folder.empty() || (lock.lock != nullptr && claimed == init_folder)) {
      return true;
    }
    lock = InstallationLockResult();
    claimed = init_folder;
    lock = TakeInstallation(init_folder,
                            m_strAppName + " (dialog) " + command_text);
    *refusal = lock.refusal;
    return lock.refusal.empty();
  });
  dlg.SetBackupBeforeRun(BackUpForRun);
  dlg.SetSwappedCheck([](const CUpgradeDlg& fields) -> std::string {
    RunFolders folders{fields.m_strOldInitPath, fields.m_strNewInitPath,
                       fields.ListFile(), g_strLogFile};
    std::vector<std::string> signs = SwappedFolderSigns(folders);
    return signs.empty() ? std::string() : SwappedFoldersText(folders, signs);
  });
  dlg.SetPreviewRun([this](const CUpgradeDlg& fields) {
    RunRequest request;
    request.command_text =
        DialogCommandText(fields.m_strOldInitPath, fields.m_strNewInitPath,
                          fields.m_bKeepOldIosys);
    request.preview = true;
    request.report = ReportForm::kText;
    ConductedRun run;
    m_pDialogFront->RunWhileBusy([&] {
      run = ConductRun(request, [&](RunEvents& events) {
        // As the real run: the settings first, then the conversion; both
        // land only in the preview's overlay.
        {
          CIniTransfer transfer(fields.ListFile(), fields.OldProgressFile(),
                                fields.NewProgressFile());
        }
        RunEventsTee both(events, *m_pRunEvents);
        return RunWithCommandText(m_strAppName, request.command_text, both);
      });
      FinishReportText(&run);
    });
    return PreviewText(run.summary);
  });
  if (m_pDialogFront->DoModal(dlg) != kIdOk) return;
  RunRequest request;
  request.command_text = DialogCommandText(
      dlg.m_strOldInitPath, dlg.m_strNewInitPath, dlg.m_bKeepOldIosys);
  request.backup_made = dlg.m_strBackup;
  request.report = ReportForm::kText;
  ConductedRun run;
  KeepPreviousRunLog();
  m_pDialogFront->RunWhileBusy([&] {
    run = ConductRun(request, [&](RunEvents& events) {
      RunEventsTee both(events, *m_pRunEvents);
      return RunWithCommandText(m_strAppName, request.command_text, both);
    });
    FinishReportText(&run);
  });
  m_nConvertResult = run.summary.result;
  const std::string init_folder =
      InitFolderOf(NewInstallationOf(request.command_text));
  CResultDlg result(run.summary, [init_folder](std::string* message) {
    return UndoInitFolder(init_folder, message);
  });
  m_pDialogFront->ShowResult(result);
}

void CUpgradeApp::UpdateProgressFile() {
  SetReporterFile(g_strLogFile);
  const std::optional<FolderFields> folders = folder_fields(m_strCmdLine);
  if (!folders) {
    GetReporter()->Report(kNoSeparator);
    return;
  }
  std::string old_progress =
      PathInInstallation(folders->old_folder, g_strProgressIni);
  std::string new_progress =
      PathInInstallation(folders->new_folder, g_strProgressIni);

  std::string list_file = ListFile();
  if (CanOpenFiles(old_progress, new_progress, list_file)) {
    CIniTransfer transfer(list_file, old_progress, new_progress);
  }
}

std::string CUpgradeApp::ListFile() const {
  std::string list_file = ProgramFolder(m_strHelpFilePath) + g_strProgressList;
  if (!CanOpenForReading(list_file)) {
    list_file = g_strDefaultListDir + "\\" + g_strProgressList;
  }
  return list_file;
}

void CUpgradeApp::WarnOfSwappedFolders(const std::string& command_text) const {
  const std::optional<FolderFields> fields = folder_fields(command_text);
  if (!fields) return;
  RunFolders folders{std::string(fields->old_folder),
                     std::string(fields->new_folder), ListFile(), g_strLogFile};
  std::vector<std::string> signs = SwappedFolderSigns(folders);
  if (signs.empty()) return;
  platform::Say("warning: " + SwappedFoldersText(folders, signs) +
                " The run goes on; see README, Troubleshooting.");
}
