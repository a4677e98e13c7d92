// The application object: start-up, the mode chosen by the command tail,
// the one conversion run and the exit code.
#pragma once

#include <string>

#include "convert/run_events.h"

class DialogFront;

// Runs the conversion with the run log "inilifter.log" in the log folder,
// telling `events` what it did, and returns its result (0 or -1).
int RunConversion(int argc, char* argv[], RunEvents& events = NoRunEvents());

// The path text of the run log RunConversion writes.
std::string RunLogPath();

// The command text of a confirmed dialog: old folder, "|", new folder, and
// "|V1" when the box is ticked (exactly 1). Nothing is trimmed.
std::string DialogCommandText(const std::string& old_folder,
                              const std::string& new_folder,
                              int keep_old_iosys);

class CUpgradeApp {
 public:
  // Resolves g_strLogFile to its full path in the log folder. `help_file_path`
  // lies beside the executable: its folder is the program's own. `front`
  // shows the dialog when the tail is empty; without one nothing runs then.
  CUpgradeApp(std::string app_name, std::string command_tail,
              std::string help_file_path, DialogFront* front = nullptr);

  // Makes `events` hear what the run does (a run refused included); null:
  // nobody hears it.
  void SetRunEvents(RunEvents* events);

  // A job of a batch: the jobs open the key list (and may open one old
  // installation's files) without sharing, as the target system does, so
  // each waits for the lock of `lock_file` before it tries them and holds
  // it until the progress settings are carried. Empty: no turns.
  void SetTurnLock(std::string lock_file) { m_strTurnLock = std::move(lock_file); }

  // Runs the mode the command tail chooses. Returns false in every case: the
  // program ends right afterwards.
  bool InitInstance();
  // Destroys the reporter and returns the exit code: 0 after a successful
  // run or none, -1 after a failed one.
  int ExitInstance();

  // Result of the conversion run, 0 when none ran.
  int m_nConvertResult;

 private:
  void RunDialog();
  void UpdateProgressFile();
  // The key list of the progress settings: beside the program, else in the
  // default folder.
  std::string ListFile() const;
  // Says on standard error when the folders look swapped; the run goes on.
  void WarnOfSwappedFolders(const std::string& command_text) const;

  std::string m_strAppName;
  std::string m_strCmdLine;
  std::string m_strHelpFilePath;
  DialogFront* m_pDialogFront;
  RunEvents* m_pRunEvents;
  std::string m_strTurnLock;
};
