// Dialog mode of the application object: what a confirmed or cancelled
// dialog runs. A fake front plays the user; drive C: is a fresh folder.
#include "app/run/upgrade_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/dialog/dialog_front.h"
#include "app/dialog/dialog_template.h"
#include "app/dialog/result_dlg.h"
#include "app/dialog/upgrade_dlg.h"
#include "platform/testing/temp_dir.h"

namespace {

using platform::testing::HostFileContents;
using platform::testing::TempDir;

// Fills in the edits and the box, then presses OK or Cancel.
class ScriptedFront : public DialogFront,
                      public DialogControls,
                      public FolderPicker,
                      public MessageBoxes {
 public:
  // Attaches itself as controls, picker and message boxes, then lets OnInitDialog run before the
  // script fills anything in, so the scripted values override the dialog's defaults. The returned
  // value is whatever EndDialog last set, or 0 if nothing ended the dialog.
  int DoModal(CUpgradeDlg& dlg) override {
    dlg.Attach(*this, *this, *this);
    dlg.OnInitDialog();
    // An empty name leaves the edit as OnInitDialog left it.
    if (!old_init.empty()) edits[kIdOldInitEdit] = old_init;
    if (!new_init.empty()) edits[kIdNewInitEdit] = new_init;
    checks[kIdKeepOldIosys] = keep_old_iosys;
    checks[kIdBackUpFirst] = back_up_first;
    if (press_preview) dlg.OnPreview();
    // OK is pressed only while no EndDialog call has set `result`, so a preview that already ended
    // the dialog is not followed by OK.
    if (press_ok && result == 0) dlg.OnOK();
    if (result == 0) dlg.OnCancel();  // refused, or never confirmed
    dlg.Detach();
    return result;
  }

  // Runs the work at once on this thread and counts it: a preview and a real run each count one.
  void RunWhileBusy(const std::function<void()>& work) override {
    ++busy_runs;
    work();
  }
  // Captures the texts and enabled states once OnInitDialog has filled them. Undo refreshes only
  // the texts. `closed_with` keeps the code OnClose passed to EndDialog.
  void ShowResult(CResultDlg& dlg) override {
    ++results_shown;
    ResultWindow window;
    dlg.Attach(window, *this);
    dlg.OnInitDialog();
    result_texts = window.texts;
    result_enabled = window.enabled;
    if (press_undo) {
      dlg.OnUndo();
      result_texts = window.texts;
    }
    dlg.OnClose();
    dlg.Detach();
    closed_with = window.ended;
  }

  // Reading an id that was never set inserts an empty text, so an untouched edit reads as "".
  std::string GetEditText(int id) override { return edits[id]; }
  void SetEditText(int id, const std::string& text) override {
    edits[id] = text;
  }
  void LimitEditText(int, int) override {}
  // An unset box reads as 0, the same as unticked.
  int GetCheck(int id) override { return checks[id]; }
  void SetCheck(int id, int state) override { checks[id] = state; }
  void FocusControl(int) override {}
  void EndDialog(int end_result) override { result = end_result; }
  void ShowAbout() override {}
  // Records each question; `run_anyway` decides whether the run goes ahead.
  int AskWrongDirection(const std::string& text) override {
    questions.push_back(text);
    return run_anyway ? kIdOk : kIdCancel;
  }
  // Records each preview text; OK here stands for Run, Cancel for Back.
  int ShowPreview(const std::string& text) override {
    previews.push_back(text);
    return preview_then_run ? kIdOk : kIdCancel;
  }
  // Never picks a folder, so folders reach the dialog only through `old_init` and `new_init`.
  bool PickFolder(const std::string&, std::string*) override { return false; }
  // Warnings are appended, so a test can compare the whole text with "" or search it.
  void ShowWarning(const std::string& text) override { warnings += text; }

  std::string old_init, new_init;
  int keep_old_iosys = 0;
  int back_up_first = 1;  // as the dialog opens
  bool press_ok = true;
  std::map<int, std::string> edits;
  std::map<int, int> checks;
  int result = 0;  // stays 0 while the dialog is open
  std::string warnings;
  bool press_undo = false;
  bool run_anyway = false;
  std::vector<std::string> questions;
  bool press_preview = false;
  bool preview_then_run = false;
  std::vector<std::string> previews;
  int busy_runs = 0;
  int results_shown = 0;
  std::map<int, std::string> result_texts;
  std::map<int, bool> result_enabled;
  int closed_with = 0;

 private:
  // Stands in for the result window and keeps only what the tests check: texts by id, enabled
  // flags and the end code.
  struct ResultWindow : ResultControls {
    void SetCaption(const std::string&) override {}
    void SetText(int id, const std::string& text) override {
      texts[id] = text;
    }
    void EnableControl(int id, bool on) override { enabled[id] = on; }
    void ShowText(const std::string&, const std::string&) override {}
    bool OpenFile(const std::string&) override { return true; }
    void EndDialog(int result) override { ended = result; }
    std::map<int, std::string> texts;
    std::map<int, bool> enabled;
    int ended = 0;
  };
};

// Points drive C: at dir/c and the registry at a file that is never written. It also writes a
// small key list and both progress files, so tests that copy no examples still find them.
class DialogMode : public ::testing::Test {
 protected:
  DialogMode() {
    // Overwrite is set because every fixture brings a new temporary folder.
    setenv("INILIFTER_DRIVE_C", (dir_ / "c").c_str(), 1);
    setenv("INILIFTER_REGISTRY", (dir_ / "no-registry.ini").c_str(), 1);
    dir_.Write("c/ZTC/CONVERT/PROGRESS.UPG", "[P]\r\nA\r\n");
    dir_.Write("old/INIT/PROGRESS.INI", "[P]\r\nA=old a\r\n");
    dir_.Write("new/INIT/PROGRESS.INI", "[P]\r\nA=new a\r\n");
  }

  // Runs the program's dialog mode with `front`; returns the exit code.
  int Run(ScriptedFront& front) {
    // An empty command tail chooses dialog mode; the program folder becomes dir/bin, which is
    // never filled.
    CUpgradeApp app("inilifter", "", dir_ / "bin/inilifter", &front);
    app.InitInstance();
    return app.ExitInstance();
  }
  // The run log is expected at the root of drive C:.
  std::string RunLog() { return HostFileContents(dir_ / "c/inilifter.log"); }

  TempDir dir_;
};

// Runs once with the box clear and once ticked. DialogCommandText adds "|V1" only for 1, which is
// the expected suffix.
TEST_F(DialogMode, ConfirmedDialogRunsTheFieldsUntrimmed) {
  struct Case {
    int keep_old_iosys;
    std::string suffix;
  };
  for (const Case& c : {Case{0, ""}, Case{1, "|V1"}}) {
    SCOPED_TRACE(c.suffix);
    // The example installations in host folders, as a picker gives them,
    // the new one with a blank at the end of its name.
    const std::filesystem::path examples =
        std::filesystem::path(INILIFTER_SOURCE_DIR) / "examples";
    // Removed first so that the second pass starts from fresh copies, not from the first pass's
    // converted files.
    std::filesystem::remove_all(dir_ / "old");
    std::filesystem::remove_all(dir_ / "new ");
    std::filesystem::copy(examples / "old", dir_ / "old",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy(examples / "new", dir_ / "new ",
                          std::filesystem::copy_options::recursive);
    // Overwrite is needed because the fixture has already written a small key list at this place.
    std::filesystem::copy_file(examples / "PROGRESS.UPG",
                               dir_ / "c/ZTC/CONVERT/PROGRESS.UPG",
                               std::filesystem::copy_options::overwrite_existing);
    ScriptedFront front;
    front.old_init = dir_ / "old";
    front.new_init = dir_ / "new ";
    front.keep_old_iosys = c.keep_old_iosys;
    // ExitInstance returns the run's summary result, here 0 for success.
    EXPECT_EQ(Run(front), 0);

    EXPECT_EQ(front.warnings, "");
    // The run worked while the busy window stood; then the result window
    // said how it went, and Close ended it.
    EXPECT_EQ(front.busy_runs, 1);
    EXPECT_EQ(front.results_shown, 1);
    EXPECT_EQ(front.closed_with, kIdOk);
    EXPECT_EQ(front.result_texts[kIdResultVerdict],
              "The run finished successfully.");
    EXPECT_TRUE(front.result_texts[kIdResultCounts].ends_with(" 0 errors."))
        << front.result_texts[kIdResultCounts];
    EXPECT_EQ(front.result_texts[kIdResultRunLog],
              "Run log: " + dir_ / "c/inilifter.log");
    EXPECT_TRUE(front.result_enabled[kIdShowChanges]);
    std::string log = RunLog();
    // The trailing blank of "new " must come just before "|V1" or the newline, for example
    // ".../new |V1". This shows the fields went into the command text untrimmed.
    EXPECT_NE(log.find("CONVERT: Para 1: " + front.old_init + "|" +
                       front.new_init + c.suffix + "\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(log.ends_with("\nCONVERT: finished successfully\n")) << log;
    EXPECT_NE(HostFileContents(dir_ / "new /INIT/PROGRESS.INI").find("STEP=17"),
              std::string::npos);
    // With the box ticked the old iosys.ini is copied whole.
    EXPECT_EQ(HostFileContents(dir_ / "new /INIT/iosys.ini") ==
                  HostFileContents(examples / "old/INIT/iosys.ini"),
              c.keep_old_iosys == 1);
  }
}

// Cancel alone: OK is never pressed, so RunDialog returns before any run and the exit code stays
// 0.
TEST_F(DialogMode, CancelledOrStillOpenDialogRunsNothing) {
  ScriptedFront cancelled;
  cancelled.press_ok = false;
  EXPECT_EQ(Run(cancelled), 0);

  ScriptedFront refused;  // the new progress file cannot be opened
  refused.old_init = dir_ / "old";
  refused.new_init = dir_ / "elsewhere";
  EXPECT_EQ(Run(refused), 0);
  // The refusal comes to the user through ShowWarning.
  EXPECT_NE(refused.warnings.find("wurde nicht gefunden."), std::string::npos);

  // No run log exists because the log is kept and written only after the dialog is confirmed.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "c/inilifter.log"));
  // The fixture's own progress file is unchanged, byte for byte.
  EXPECT_EQ(HostFileContents(dir_ / "new/INIT/PROGRESS.INI"), "[P]\r\nA=new a\r\n");
  for (const ScriptedFront* front : {&cancelled, &refused}) {
    EXPECT_EQ(front->busy_runs, 0);
    EXPECT_EQ(front->results_shown, 0);
  }
}

// The folders below `folder` whose names start with `prefix`.
std::vector<std::filesystem::path> FoldersStartingWith(
    const std::filesystem::path& folder, const std::string& prefix) {
  // Looks one level deep and compares file names only; the tests use it to count backup folders
  // beside INIT.
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(prefix)) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// The first pass keeps the backup; the second presses Undo in the result window.
TEST_F(DialogMode, BackupBeforeTheRunByDefaultAndUndoFromTheResultWindow) {
  const std::filesystem::path examples =
      std::filesystem::path(INILIFTER_SOURCE_DIR) / "examples";
  const std::string before =
      HostFileContents(examples / "new/INIT/PROGRESS.INI");
  for (bool undo : {false, true}) {
    SCOPED_TRACE(undo ? "undone" : "kept");
    std::filesystem::remove_all(dir_ / "old");
    std::filesystem::remove_all(dir_ / "new");
    std::filesystem::copy(examples / "old", dir_ / "old",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy(examples / "new", dir_ / "new",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(
        examples / "PROGRESS.UPG", dir_ / "c/ZTC/CONVERT/PROGRESS.UPG",
        std::filesystem::copy_options::overwrite_existing);
    ScriptedFront front;
    front.old_init = dir_ / "old";
    front.new_init = dir_ / "new";
    front.press_undo = undo;
    EXPECT_EQ(Run(front), 0);

    // The backup holds the new INIT folder from before the progress
    // settings were carried, and the result window names it; Undo puts it
    // in the folder's place.
    std::vector<std::filesystem::path> backups =
        FoldersStartingWith(dir_ / "new", "INIT.before-inilifter-");
    // Undo moves the backup back into place, so none is left; a kept run leaves exactly one.
    ASSERT_EQ(backups.size(), undo ? 0u : 1u);
    // Undo is offered in both passes because the box is ticked by default.
    EXPECT_TRUE(front.result_enabled[kIdUndo]);
    const std::string progress =
        HostFileContents(dir_ / "new/INIT/PROGRESS.INI");
    if (!undo) {
      // The backup folder holds an INIT folder with the progress file as it was before the run.
      EXPECT_EQ(HostFileContents(backups[0] / "INIT" / "PROGRESS.INI"), before);
      EXPECT_NE(front.result_texts[kIdResultBackup].find(backups[0].string()),
                std::string::npos)
          << front.result_texts[kIdResultBackup];
      EXPECT_NE(progress.find("STEP=17"), std::string::npos);
    } else {
      EXPECT_TRUE(front.result_texts[kIdResultBackup].starts_with(
          "Undone: restored "))
          << front.result_texts[kIdResultBackup];
      EXPECT_EQ(progress, before);
    }
  }

  // Cleared, the box makes none and Undo is not offered.
  std::filesystem::remove_all(dir_ / "new");
  std::filesystem::copy(examples / "new", dir_ / "new",
                        std::filesystem::copy_options::recursive);
  ScriptedFront front;
  front.old_init = dir_ / "old";
  front.new_init = dir_ / "new";
  front.back_up_first = 0;
  EXPECT_EQ(Run(front), 0);
  // The wider prefix "INIT." catches a backup under any name.
  EXPECT_TRUE(FoldersStartingWith(dir_ / "new", "INIT.").empty());
  EXPECT_FALSE(front.result_enabled[kIdUndo]);
  EXPECT_EQ(front.result_texts[kIdResultBackup], "No backup was made.");
}

// Every file below `folder` with its bytes.
std::map<std::string, std::string> Tree(const std::filesystem::path& folder) {
  // Folders are listed as "(folder)", so a new empty folder, such as a backup, also changes the
  // map.
  std::map<std::string, std::string> tree;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(folder)) {
    std::string name = entry.path().lexically_relative(folder).string();
    tree[name] = entry.is_regular_file() ? HostFileContents(entry.path())
                                         : std::string("(folder)");
  }
  return tree;
}

TEST_F(DialogMode, PreviewWritesNothingThenBackOrRun) {
  const std::filesystem::path examples =
      std::filesystem::path(INILIFTER_SOURCE_DIR) / "examples";
  std::filesystem::remove_all(dir_ / "old");
  std::filesystem::remove_all(dir_ / "new");
  std::filesystem::copy(examples / "old", dir_ / "old",
                        std::filesystem::copy_options::recursive);
  std::filesystem::copy(examples / "new", dir_ / "new",
                        std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(examples / "PROGRESS.UPG",
                             dir_ / "c/ZTC/CONVERT/PROGRESS.UPG",
                             std::filesystem::copy_options::overwrite_existing);
  // The snapshot covers the whole temporary folder, drive C: included, so a run log or backup
  // written anywhere would show.
  const std::map<std::string, std::string> before = Tree(dir_.path());

  // Preview, then Back, then Cancel: nothing anywhere has changed, the run
  // log and the progress settings included, and no backup was made.
  ScriptedFront back;
  back.old_init = dir_ / "old";
  back.new_init = dir_ / "new";
  back.press_preview = true;
  back.press_ok = false;
  // Preview and then Back: the single busy run is the preview, and Cancel ends the dialog without
  // a result window.
  EXPECT_EQ(Run(back), 0);
  EXPECT_EQ(back.busy_runs, 1);
  EXPECT_EQ(back.results_shown, 0);
  ASSERT_EQ(back.previews.size(), 1u);
  const std::string& shown = back.previews[0];
  EXPECT_TRUE(shown.starts_with(
      "Preview: the run would have finished successfully; nothing was "
      "changed.\n"))
      << shown;
  // The progress settings were carried in the preview: the report counts
  // PROGRESS.INI among the files changed.
  EXPECT_NE(shown.find("settings: "), std::string::npos) << shown;
  EXPECT_NE(shown.find("PROGRESS.INI"), std::string::npos) << shown;
  EXPECT_EQ(Tree(dir_.path()), before);

  // Preview, then Run: the real run, as OK.
  ScriptedFront run;
  run.old_init = dir_ / "old";
  run.new_init = dir_ / "new";
  run.press_preview = true;
  run.preview_then_run = true;
  EXPECT_EQ(Run(run), 0);
  // Two busy runs: the preview, then the real run that Run in the preview started.
  EXPECT_EQ(run.busy_runs, 2);
  EXPECT_EQ(run.results_shown, 1);
  EXPECT_EQ(run.result_texts[kIdResultVerdict],
            "The run finished successfully.");
  EXPECT_NE(HostFileContents(dir_ / "new/INIT/PROGRESS.INI").find("STEP=17"),
            std::string::npos);
  // The real run still makes its default backup, even though the preview made none.
  EXPECT_EQ(FoldersStartingWith(dir_ / "new", "INIT.before-inilifter-").size(),
            1u);
}

TEST_F(DialogMode, FailedRunShowsItsErrorsAndEndsWithItsExitCode) {
  // The example installations, but the new hardware file is a folder: it
  // can be neither copied over nor converted.
  const std::filesystem::path examples =
      std::filesystem::path(INILIFTER_SOURCE_DIR) / "examples";
  std::filesystem::remove_all(dir_ / "old");
  std::filesystem::remove_all(dir_ / "new");
  std::filesystem::copy(examples / "old", dir_ / "old",
                        std::filesystem::copy_options::recursive);
  std::filesystem::copy(examples / "new", dir_ / "new",
                        std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(examples / "PROGRESS.UPG",
                             dir_ / "c/ZTC/CONVERT/PROGRESS.UPG",
                             std::filesystem::copy_options::overwrite_existing);
  // Putting a folder in place of the hardware file makes both copying and converting it fail.
  std::filesystem::remove(dir_ / "new/INIT/hw_inf.ini");
  dir_.Write("new/INIT/hw_inf.ini/x", "");
  ScriptedFront front;
  front.old_init = dir_ / "old";
  front.new_init = dir_ / "new";
  // -1 comes from the run's summary through m_nConvertResult to ExitInstance.
  EXPECT_EQ(Run(front), -1);
  EXPECT_EQ(front.results_shown, 1);
  EXPECT_EQ(front.result_texts[kIdResultVerdict],
            "The run failed (exit code -1).");
  const std::string& problems = front.result_texts[kIdResultProblems];
  EXPECT_NE(problems, "(none)\n");
  // Each line shown is a line of the run log.
  std::string log = RunLog();
  // Checks each line of the problems text up to its last newline; text after that newline is not
  // looked at.
  std::size_t start = 0;
  for (std::size_t end; (end = problems.find('\n', start)) != std::string::npos;
       start = end + 1) {
    std::string line = problems.substr(start, end - start);
    // Lines starting with "... " are not looked for in the log.
    if (line.starts_with("... ")) continue;
    EXPECT_NE(log.find(line + "\n"), std::string::npos) << line << "\n" << log;
  }
}

}  // namespace
