/*
 * Turns a RunSummary into the result window's texts and carries out the window's buttons. The free
 * Result*Text functions build each line from the summary alone, so PreviewText can reuse them for
 * a preview. CResultDlg keeps its own summary and the undo callback, writes those texts into the
 * controls in OnInitDialog, and then answers button presses. The handlers act only between Attach
 * and Detach; when no controls are attached they return without effect.
 */
#include "app/dialog/result_dlg.h"

#include <utility>

#include "app/dialog/dialog_template.h"
#include "platform/ascii_case.h"

namespace {

// A summary's phrase as a sentence of its own.
std::string Sentence(std::string text) {
  // Only the first byte is raised, by ASCII rules; an empty phrase comes back as ".".
  if (!text.empty()) text[0] = platform::AsciiUpper(text[0]);
  return text + ".";
}

}  // namespace

std::string ResultCaption(const RunSummary& summary) {
  return "inilifter: " + VerdictText(summary);
}

std::string ResultVerdictText(const RunSummary& summary) {
  return Sentence(VerdictText(summary));
}

std::string ResultCountsText(const RunSummary& summary) {
  std::string counts = CountsText(summary);
  // The error count is appended only when the summary has neither progress errors nor a refusal.
  // The test's successful run gives "7 files copied, ..., 2 wrong entries", then ", 0 errors",
  // then a capital letter and a final period.
  if (summary.progress_errors.empty() && summary.refused.empty()) {
    counts += ", " + std::to_string(summary.errors) +
              (summary.errors == 1 ? " error" : " errors");
  }
  return Sentence(std::move(counts));
}

std::string ResultRunLogText(const RunSummary& summary) {
  if (summary.preview) return "No run log: a preview writes none.";
  if (!summary.refused.empty()) return "Nothing was run: the run log is as it was.";
  return "Run log: " + summary.run_log;
}

std::string ResultBackupText(const RunSummary& summary) {
  if (!summary.backup.empty()) {
    return "Backup of the new INIT folder: " + summary.backup +
           " (Undo puts it back).";
  }
  return "No backup was made.";
}

std::string ResultProblemsText(const RunSummary& summary) {
  if (summary.first_problems.empty()) return "(none)\n";
  std::string text;
  for (const std::string& line : summary.first_problems) text += line + "\n";
  // For example, 1 warning and 7 errors with 5 lines shown adds "... 3 more in the run log". When
  // the lines shown already reach the total, nothing is added, and the unsigned subtraction is
  // never reached.
  const std::size_t all = summary.warnings + summary.errors;
  if (all > summary.first_problems.size()) {
    text += "... " + std::to_string(all - summary.first_problems.size()) +
            " more in the run log\n";
  }
  return text;
}

std::string PreviewText(const RunSummary& summary) {
  return ResultVerdictText(summary) + "\n" + ResultCountsText(summary) +
         "\n\nFirst warnings and errors:\n" + ResultProblemsText(summary) +
         "\n" + summary.report_text;
}

CResultDlg::CResultDlg(RunSummary summary, UndoBackup undo)
    : summary_(std::move(summary)), undo_(std::move(undo)) {}

void CResultDlg::Attach(ResultControls& controls, MessageBoxes& boxes) {
  controls_ = &controls;
  boxes_ = &boxes;
}

void CResultDlg::Detach() {
  controls_ = nullptr;
  boxes_ = nullptr;
}

void CResultDlg::OnInitDialog() {
  if (controls_ == nullptr) return;
  controls_->SetCaption(ResultCaption(summary_));
  controls_->SetText(kIdResultVerdict, ResultVerdictText(summary_));
  controls_->SetText(kIdResultCounts, ResultCountsText(summary_));
  controls_->SetText(kIdResultRunLog, ResultRunLogText(summary_));
  controls_->SetText(kIdResultBackup, ResultBackupText(summary_));
  controls_->SetText(kIdResultProblems, ResultProblemsText(summary_));
  // Each button is enabled under the same conditions its handler checks, so a press forwarded
  // while the button is disabled still does nothing.
  controls_->EnableControl(kIdOpenRunLog,
                           !summary_.preview && summary_.refused.empty());
  controls_->EnableControl(kIdShowChanges, !summary_.report_text.empty());
  controls_->EnableControl(kIdUndo,
                           !summary_.backup.empty() && undo_ != nullptr);
}

void CResultDlg::OnOpenRunLog() {
  if (controls_ == nullptr || summary_.preview || !summary_.refused.empty()) {
    return;
  }
  if (!controls_->OpenFile(summary_.run_log)) {
    boxes_->ShowWarning("The run log " + summary_.run_log +
                        " could not be opened; open it with a text editor.");
  }
}

void CResultDlg::OnShowChanges() {
  if (controls_ == nullptr || summary_.report_text.empty()) return;
  controls_->ShowText(kChangesCaption, summary_.report_text);
}

void CResultDlg::OnUndo() {
  if (controls_ == nullptr || undone_ || summary_.backup.empty() ||
      undo_ == nullptr) {
    return;
  }
  std::string message;
  // On failure the message is shown as a sentence of its own and undone_ stays false, so Undo
  // stays offered for another try.
  if (!undo_(&message)) {
    boxes_->ShowWarning(Sentence(std::move(message)));
    return;
  }
  undone_ = true;
  controls_->SetText(kIdResultBackup, "Undone: " + message + ".");
  controls_->EnableControl(kIdUndo, false);
}

void CResultDlg::OnClose() {
  if (controls_ != nullptr) controls_->EndDialog(kIdOk);
}
