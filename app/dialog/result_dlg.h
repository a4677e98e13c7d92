// The result window's logic: what a run the dialog started did, in plain
// words, with the way to its run log, its change report and its backup's
// undo. A front (dialog_front.h) shows the window and forwards its buttons
// here; the toolkit is reached only through dialog_seams.h.
#pragma once

#include <functional>
#include <string>

#include "app/dialog/dialog_seams.h"
#include "app/report/run_summary.h"

// Caption of the text window that shows the change report.
inline constexpr const char* kChangesCaption = "inilifter: changes";

// Puts the run's backup back; sets *message to what it restored, or to why
// it could not.
using UndoBackup = std::function<bool(std::string* message)>;

// The window's texts, as they stand before any button is pressed. The
// caption names the verdict too, so that it shows in the taskbar.
std::string ResultCaption(const RunSummary& summary);
std::string ResultVerdictText(const RunSummary& summary);
std::string ResultCountsText(const RunSummary& summary);
std::string ResultRunLogText(const RunSummary& summary);
std::string ResultBackupText(const RunSummary& summary);
std::string ResultProblemsText(const RunSummary& summary);

// What the preview window shows of a preview's summary: the verdict, the
// counts, the first warnings and errors, then the change report.
std::string PreviewText(const RunSummary& summary);

class CResultDlg {
 public:
  // `undo` is called when the user asks for the backup to be put back.
  CResultDlg(RunSummary summary, UndoBackup undo);

  // Connects to the window for as long as it stands. REQUIRES: called
  // before OnInitDialog.
  void Attach(ResultControls& controls, MessageBoxes& boxes);
  void Detach();

  // Fills the texts; Undo is offered only when a backup was made, Show
  // changes only when there is a report to show.
  void OnInitDialog();
  void OnOpenRunLog();
  void OnShowChanges();
  // Puts the backup back once, and says what it restored in the backup's
  // line; a failure is shown in a message and leaves Undo offered.
  void OnUndo();
  void OnClose();

  const RunSummary& summary() const { return summary_; }
  bool undone() const { return undone_; }

 private:
  RunSummary summary_;
  UndoBackup undo_;
  bool undone_ = false;
  ResultControls* controls_ = nullptr;
  MessageBoxes* boxes_ = nullptr;
};
