// The result window's logic through a fake window: what it says after a
// run, which buttons it offers, and what they do.
#include "app/dialog/result_dlg.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/dialog/dialog_template.h"

namespace {

// One object fakes both the window and the message boxes, so Attach(window, window) works. It
// records texts, enabled states, opened files, shown texts, warnings and end results in public
// members that the tests read directly.
class FakeResultWindow : public ResultControls, public MessageBoxes {
 public:
  void SetCaption(const std::string& text) override { caption = text; }
  void SetText(int id, const std::string& text) override { texts[id] = text; }
  void EnableControl(int id, bool enabled) override { enabled_[id] = enabled; }
  void ShowText(const std::string& caption, const std::string& text) override {
    shown.push_back(caption + "|" + text);
  }
  bool OpenFile(const std::string& path) override {
    opened.push_back(path);
    return can_open;
  }
  void EndDialog(int result) override { ended.push_back(result); }
  void ShowWarning(const std::string& text) override {
    warnings.push_back(text);
  }

  // Uses at(), so asking about a button that OnInitDialog never enabled or disabled throws instead
  // of reading false.
  bool Enabled(int id) const { return enabled_.at(id); }

  std::string caption;
  std::map<int, std::string> texts;
  std::map<int, bool> enabled_;
  std::vector<std::string> shown, opened, warnings;
  std::vector<int> ended;
  // Lets a test make OpenFile fail and so reach the warning path of OnOpenRunLog.
  bool can_open = true;
};

// Has a backup, a run log and a report, so all three optional buttons are enabled. Its single
// problem line equals warnings plus errors (1 + 0), so no "more" line is added.
RunSummary SuccessfulRun() {
  RunSummary summary;
  summary.files_copied = 7;
  summary.settings_changed = 12;
  summary.warnings = 1;
  summary.wrong_entries = 2;
  summary.errors = 0;
  summary.first_problems = {"HW_CONV: Warning: no section [TOOL]"};
  summary.run_log = "/c/inilifter.log";
  summary.backup_asked = true;
  summary.backup = "/new/INIT.before-inilifter-20261213-170000";
  summary.report_text = "inilifter change report\nsettings: 12 changed\n";
  return summary;
}

// Builds the dialog, attaches the fake and runs OnInitDialog before any button is pressed. When no
// undo is given it stays nullptr, which leaves Undo disabled.
struct Shown {
  CResultDlg dlg;
  FakeResultWindow window;
  explicit Shown(RunSummary summary, UndoBackup undo = nullptr)
      : dlg(std::move(summary), std::move(undo)) {
    dlg.Attach(window, window);
    dlg.OnInitDialog();
  }
};

TEST(ResultWindow, SaysTheVerdictCountsAndPlaces) {
  Shown ok(SuccessfulRun(), [](std::string*) { return true; });
  EXPECT_EQ(ok.window.caption, "inilifter: the run finished successfully");
  EXPECT_EQ(ok.window.texts[kIdResultVerdict],
            "The run finished successfully.");
  // The text ends in ", 0 errors" because the summary has neither progress errors nor a refusal,
  // so ResultCountsText appends the count.
  EXPECT_EQ(ok.window.texts[kIdResultCounts],
            "7 files copied, 12 settings changed by the conversion steps, 1 "
            "warning, 2 wrong entries, 0 errors.");
  EXPECT_EQ(ok.window.texts[kIdResultRunLog], "Run log: /c/inilifter.log");
  EXPECT_NE(ok.window.texts[kIdResultBackup].find(
                "/new/INIT.before-inilifter-20261213-170000"),
            std::string::npos);
  EXPECT_EQ(ok.window.texts[kIdResultProblems],
            "HW_CONV: Warning: no section [TOOL]\n");
  for (int id : {kIdOpenRunLog, kIdShowChanges, kIdUndo}) {
    EXPECT_TRUE(ok.window.Enabled(id)) << id;
  }

  // This is the same run with exit code -1 and no backup. The verdict names the code, and Undo is
  // disabled even though an undo callback is given.
  RunSummary failed = SuccessfulRun();
  failed.result = -1;
  failed.errors = 7;
  failed.backup.clear();
  failed.first_problems.assign(kSummaryProblemLines, "CONVERT: Error: x");
  Shown bad(failed, [](std::string*) { return true; });
  EXPECT_EQ(bad.window.texts[kIdResultVerdict],
            "The run failed (exit code -1).");
  EXPECT_EQ(bad.window.caption, "inilifter: the run failed (exit code -1)");
  // 1 warning and 7 errors, 5 of them shown.
  EXPECT_TRUE(bad.window.texts[kIdResultProblems].ends_with(
      "\n... 3 more in the run log\n"))
      << bad.window.texts[kIdResultProblems];
  EXPECT_EQ(bad.window.texts[kIdResultBackup], "No backup was made.");
  EXPECT_FALSE(bad.window.Enabled(kIdUndo));
}

TEST(ResultWindow, RefusedRunSaysWhyAndOffersNoLog) {
  RunSummary refused;
  refused.result = -1;
  refused.backup_asked = true;
  refused.refused = "backup failed: disk full; nothing was run";
  Shown shown(refused, [](std::string*) { return true; });
  // The counts line carries the refusal as a sentence. With no report and no backup, every
  // optional button is disabled, and the direct OnOpenRunLog call shows that the handler refuses
  // too.
  EXPECT_EQ(shown.window.texts[kIdResultCounts],
            "Backup failed: disk full; nothing was run.");
  EXPECT_FALSE(shown.window.Enabled(kIdOpenRunLog));
  EXPECT_FALSE(shown.window.Enabled(kIdShowChanges));
  EXPECT_FALSE(shown.window.Enabled(kIdUndo));
  shown.dlg.OnOpenRunLog();
  EXPECT_TRUE(shown.window.opened.empty());
}

TEST(ResultWindow, ButtonsOpenTheLogShowTheChangesAndClose) {
  Shown shown(SuccessfulRun());
  shown.dlg.OnOpenRunLog();
  EXPECT_EQ(shown.window.opened, std::vector<std::string>{"/c/inilifter.log"});
  EXPECT_TRUE(shown.window.warnings.empty());

  // The second press makes another open attempt that returns false, so exactly one warning
  // follows, and it names the log's path.
  shown.window.can_open = false;
  shown.dlg.OnOpenRunLog();
  ASSERT_EQ(shown.window.warnings.size(), 1u);
  EXPECT_NE(shown.window.warnings[0].find("/c/inilifter.log"),
            std::string::npos);

  shown.dlg.OnShowChanges();
  EXPECT_EQ(shown.window.shown,
            std::vector<std::string>{std::string(kChangesCaption) + "|" +
                                     SuccessfulRun().report_text});
  // Neither opening the log nor showing the changes ends the window; only OnClose does, with
  // kIdOk.
  EXPECT_TRUE(shown.window.ended.empty());
  shown.dlg.OnClose();
  EXPECT_EQ(shown.window.ended, std::vector<int>{kIdOk});
}

TEST(ResultWindow, UndoPutsTheBackupBackOnceAndSaysWhat) {
  int undos = 0;
  bool works = false;
  // The callback counts its calls and fails or succeeds according to works, so one dialog goes
  // through both paths.
  Shown shown(SuccessfulRun(), [&](std::string* message) {
    ++undos;
    *message = works ? "restored /new/INIT from INIT.before-inilifter-1; the "
                       "replaced folder was removed"
                     : "undo failed: no backup of /new/INIT";
    return works;
  });
  shown.dlg.OnUndo();
  EXPECT_EQ(shown.window.warnings,
            std::vector<std::string>{"Undo failed: no backup of /new/INIT."});
  EXPECT_TRUE(shown.window.Enabled(kIdUndo));
  EXPECT_FALSE(shown.dlg.undone());

  works = true;
  shown.dlg.OnUndo();
  EXPECT_TRUE(shown.dlg.undone());
  EXPECT_EQ(shown.window.texts[kIdResultBackup],
            "Undone: restored /new/INIT from INIT.before-inilifter-1; the "
            "replaced folder was removed.");
  EXPECT_FALSE(shown.window.Enabled(kIdUndo));
  // A third press after success must not reach the callback: undos stays at 2, one failed call and
  // one successful call.
  shown.dlg.OnUndo();
  EXPECT_EQ(undos, 2);
}

}  // namespace
