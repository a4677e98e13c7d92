// The upgrade dialog's decisions, driven through fakes of its seams: no
// toolkit, no display. Files are real, in a fresh folder that also stands
// for drive C:.
#include "app/dialog/upgrade_dlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/dialog/dialog_template.h"
#include "app/progress/reporter.h"
#include "platform/file_system.h"
#include "platform/path_map.h"
#include "platform/testing/env.h"
#include "platform/testing/scratch_stream.h"
#include "platform/testing/temp_dir.h"

namespace {

using platform::testing::HostFileContents;
using platform::testing::TempDir;

// The window as the logic sees it. Records what the user would see.
class FakeWindow : public DialogControls,
                   public FolderPicker,
                   public MessageBoxes {
 public:
  // Reading an id through operator[] inserts an empty entry, so an unset edit reads as "". Tests
  // that compare the whole map rely on every control the dialog touches already being present.
  std::string GetEditText(int id) override { return edits[id]; }
  void SetEditText(int id, const std::string& text) override {
    edits[id] = text;
  }
  // The init test compares this map as a whole, so limiting any control beyond the three edits
  // would fail it.
  void LimitEditText(int id, int max_chars) override { limits[id] = max_chars; }
  // An unset box reads as 0 (cleared).
  int GetCheck(int id) override { return checks[id]; }
  void SetCheck(int id, int state) override { checks[id] = state; }
  void FocusControl(int id) override { focused = id; }
  // Results are appended, not overwritten, so a test can see how often the dialog was closed,
  // including across the cases of a loop that never clears it.
  void EndDialog(int result) override { ended.push_back(result); }
  void ShowAbout() override { ++abouts; }
  // Records the swapped-folders question and answers with question_answer, which defaults to
  // kIdCancel (Go back).
  int AskWrongDirection(const std::string& text) override {
    questions.push_back(text);
    return question_answer;
  }
  // Records the preview text and answers with preview_answer, which defaults to kIdCancel (Back).
  int ShowPreview(const std::string& text) override {
    previews.push_back(text);
    return preview_answer;
  }
  // Takes the next queued pick, which plays a cancel when it is nullopt; *path is then left alone
  // and the result is false. A test must queue one pick before each browse, because front() on an
  // empty deque is undefined.
  bool PickFolder(const std::string& title, std::string* path) override {
    titles.push_back(title);
    std::optional<std::string> pick = picks.front();
    picks.pop_front();
    if (!pick) return false;
    *path = *pick;
    return true;
  }
  // Every message box text in the order shown, so a test can check both how many warnings there
  // were and their wording.
  void ShowWarning(const std::string& text) override {
    warnings.push_back(text);
  }

  std::map<int, std::string> edits;
  std::map<int, int> limits;
  std::map<int, int> checks;
  std::vector<std::string> previews;
  int preview_answer = kIdCancel;
  std::vector<std::string> questions;
  int question_answer = kIdCancel;
  // 0 means nothing has been focused; tests reset it before each case.
  int focused = 0;
  std::vector<int> ended;
  int abouts = 0;
  std::deque<std::optional<std::string>> picks;  // nullopt: cancelled
  std::vector<std::string> titles;
  std::vector<std::string> warnings;
};

// Records every exclusive open (path text and mode) and lets it succeed on
// a scratch stream.
class OpenRecorder : public platform::FileSystemWrapper {
 public:
  // Every call other than OpenExclusive goes on to the host file system.
  OpenRecorder() : FileSystemWrapper(platform::HostFileSystem()) {}
  // No file is touched, so OK gets past the opens even for paths such as D:\old that do not exist
  // here. The tests treat the default Error as success.
  platform::Error OpenExclusive(const std::string& path,
                                platform::OpenMode mode,
                                std::FILE** stream) override {
    opens.push_back({path, mode});
    *stream = platform::testing::ScratchStream();
    return platform::Error();
  }
  std::vector<std::pair<std::string, platform::OpenMode>> opens;
};

// The constructor points drive C: at dir_/c, attaches the fake in all three roles before
// OnInitDialog (as Attach requires), then loads the defaults. The destructor detaches first and
// then deletes the reporter.
class DialogLogic : public ::testing::Test {
 protected:
  DialogLogic() {
    // The default fields name C: paths. With this they resolve under the test folder, where
    // nothing exists unless a test writes it.
    platform::testing::SetEnv("INILIFTER_DRIVE_C", dir_ / "c");
    SetReporterFile("");
    dlg_.Attach(window_, window_, window_);
    dlg_.OnInitDialog();
  }
  ~DialogLogic() override {
    dlg_.Detach();
    DeleteReporter();
  }

  // Types `text` into edit `id`.
  void Type(int id, const std::string& text) { window_.edits[id] = text; }

  // A pair of installations and a key list under the test folder, named by
  // host paths as a picker on this host gives them.
  void InstallProgressFiles() {
    // The key list names only A. A carry therefore copies A from the old file and leaves B as the
    // new file has it, which gives kCarried below.
    dir_.Write("old/INIT/PROGRESS.INI", "[P]\r\nA=old a\r\nB=old b\r\n");
    dir_.Write("new/INIT/PROGRESS.INI", "[P]\r\nA=new a\r\nB=new b\r\n");
    dir_.Write("list/PROGRESS.UPG", "[P]\r\nA\r\n");
    // The edits get host paths, so the built file names mix this host's separator with the
    // backslashes JoinFieldPath adds. The failure messages below show this, e.g.
    // ".../new\INIT\PROGRESS.INI".
    Type(kIdOldInitEdit, dir_ / "old");
    Type(kIdNewInitEdit, dir_ / "new");
    Type(kIdListEdit, dir_ / "list");
  }
  std::string NewProgress() { return HostFileContents(dir_ / "new/INIT/PROGRESS.INI"); }

  // dir_ is declared first, so it outlives window_ and dlg_, which name files inside it.
  TempDir dir_;
  FakeWindow window_;
  CUpgradeDlg dlg_;
};

// The new file after a carry: A taken from the old installation, B unchanged. kUntouched is the
// new file as InstallProgressFiles writes it.
const char kCarried[] = "[P]\r\nA=old a\r\nB=new b\r\n";
const char kUntouched[] = "[P]\r\nA=new a\r\nB=new b\r\n";

TEST_F(DialogLogic, InitLoadsTheDefaultsAndLimitsTypingIntoEveryEdit) {
  EXPECT_EQ(window_.edits[kIdOldInitEdit], "C:\\ZTC_OLDINST");
  EXPECT_EQ(window_.edits[kIdNewInitEdit], "C:\\ZTC\\ROBOTER");
  EXPECT_EQ(window_.edits[kIdListEdit], "C:\\ZTC\\CONVERT");
  EXPECT_EQ(window_.checks[kIdKeepOldIosys], 0);
  EXPECT_EQ(window_.checks[kIdBackUpFirst], 1);
  // Exactly the three edits are limited, each to kMaxFieldChars.
  EXPECT_EQ(window_.limits,
            (std::map<int, int>{
                {kIdOldInitEdit, 128}, {kIdNewInitEdit, 128}, {kIdListEdit, 128}}));
}

TEST_F(DialogLogic, OkOpensTheThreeBuiltPathsInOrder) {
  using platform::OpenMode;
  struct Case {
    const char* what;
    std::optional<std::string> old_init, new_init, list;  // nullopt: default
    std::string old_file, new_file, list_file;
  };
  // The cases trace JoinFieldPath. A trailing backslash is not doubled. An empty field still gets
  // one, giving "\INIT\PROGRESS.INI". Blanks and tabs stay. A slash is left as it stands, so
  // "/srv/" becomes "/srv/\PROGRESS.UPG".
  const Case cases[] = {
      {"untouched defaults", {}, {}, {},
       "C:\\ZTC_OLDINST\\INIT\\PROGRESS.INI",
       "C:\\ZTC\\ROBOTER\\INIT\\PROGRESS.INI",
       "C:\\ZTC\\CONVERT\\PROGRESS.UPG"},
      {"trailing backslash kept single", "D:\\old\\", "D:\\new\\", "D:\\",
       "D:\\old\\INIT\\PROGRESS.INI", "D:\\new\\INIT\\PROGRESS.INI",
       "D:\\PROGRESS.UPG"},
      {"empty fields", "", "D:\\n", "", "\\INIT\\PROGRESS.INI",
       "D:\\n\\INIT\\PROGRESS.INI", "\\PROGRESS.UPG"},
      {"blanks are part of the folder", " D:\\old ", "\tD:\\new", "D:\\l ",
       " D:\\old \\INIT\\PROGRESS.INI", "\tD:\\new\\INIT\\PROGRESS.INI",
       "D:\\l \\PROGRESS.UPG"},
      {"a slash is no separator", "/srv/old/", "/srv/new", "/srv/",
       "/srv/old/\\INIT\\PROGRESS.INI", "/srv/new\\INIT\\PROGRESS.INI",
       "/srv/\\PROGRESS.UPG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Re-initialising brings back the defaults, so a case that leaves a field unset uses the
    // default, not the previous case's text.
    dlg_.OnInitDialog();
    window_.warnings.clear();
    if (c.old_init) Type(kIdOldInitEdit, *c.old_init);
    if (c.new_init) Type(kIdNewInitEdit, *c.new_init);
    if (c.list) Type(kIdListEdit, *c.list);
    OpenRecorder recorder;
    {
      // The recorder is installed only while OnOK runs, so it sees only OK's opens.
      platform::ScopedFileSystem scope(recorder);
      dlg_.OnOK();
    }
    using Open = std::pair<std::string, OpenMode>;
    // The old file is read, the new one opened read-write (it is the one changed), then the key
    // list is read, in that order.
    EXPECT_EQ(recorder.opens, (std::vector<Open>{
                                  {c.old_file, OpenMode::kRead},
                                  {c.new_file, OpenMode::kReadWrite},
                                  {c.list_file, OpenMode::kRead}}));
    EXPECT_EQ(window_.warnings, std::vector<std::string>{});
  }
  // ended is never cleared in the loop, so this checks that each case closed the dialog exactly
  // once, with kIdOk.
  EXPECT_EQ(window_.ended, std::vector<int>(std::size(cases), kIdOk));
}

TEST_F(DialogLogic, FirstFileThatCannotBeOpenedIsTheOneMessage) {
  struct Case {
    const char* what;
    std::vector<std::string> removed;
    std::string failed;  // built path named in the message
  };
  // Each expected path is appended to dir_.path(). With both the old and new files gone, only the
  // old one is named: the opens stop at the first failure, so exactly one message appears.
  const Case cases[] = {
      {"new progress file missing", {"new/INIT/PROGRESS.INI"},
       "/new\\INIT\\PROGRESS.INI"},
      {"old and new missing: only the old one",
       {"old/INIT/PROGRESS.INI", "new/INIT/PROGRESS.INI"},
       "/old\\INIT\\PROGRESS.INI"},
      {"key list missing", {"list/PROGRESS.UPG"}, "/list\\PROGRESS.UPG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_.warnings.clear();
    // Rewriting all three files each time restores what the previous case removed.
    InstallProgressFiles();
    for (const std::string& file : c.removed) std::filesystem::remove(dir_ / file);
    platform::ForgetPathCache();
    dlg_.OnOK();
    EXPECT_EQ(window_.warnings,
              std::vector<std::string>{dir_.path() + c.failed +
                                       " wurde nicht gefunden."});
    EXPECT_TRUE(window_.ended.empty());  // stays open with the entries
    EXPECT_EQ(window_.edits[kIdOldInitEdit], dir_ / "old");
    // The new file exists only in the cases that did not remove it, and then it must be unchanged.
    if (std::filesystem::exists(dir_ / "new/INIT/PROGRESS.INI")) {
      EXPECT_EQ(NewProgress(), kUntouched);
    }
  }
}

TEST_F(DialogLogic, FoldersThatCannotMakeARunAreRefusedBeforeAnyFileIsOpened) {
  InstallProgressFiles();
  struct Case {
    std::string old_init, new_init, how;
  };
  // These folders are refused before any open, so none of them needs to exist. "new" and "NEW"
  // count as the same folder, so the comparison ignores case. A new folder under old/INIT counts
  // as lying inside the old one.
  const Case cases[] = {
      {dir_ / "a|b", dir_ / "new", "holds a '|'"},
      {dir_ / "old", dir_ / "new|V1", "holds a '|'"},
      {dir_ / "new", dir_ / "NEW", "are the same folder"},
      {dir_ / "old", dir_ / "old/INIT/nested",
       "the new one lies inside the old one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    window_.warnings.clear();
    Type(kIdOldInitEdit, c.old_init);
    Type(kIdNewInitEdit, c.new_init);
    OpenRecorder recorder;
    {
      platform::ScopedFileSystem scope(recorder);
      dlg_.OnOK();
    }
    // A refusal must come before the first open, not after an open fails.
    EXPECT_TRUE(recorder.opens.empty());
    ASSERT_EQ(window_.warnings.size(), 1u);
    // rfind with position 0 only matches at the start, so this checks that the message begins with
    // "The ".
    EXPECT_EQ(window_.warnings[0].rfind("The ", 0), 0u) << window_.warnings[0];
    EXPECT_NE(window_.warnings[0].find(c.how), std::string::npos)
        << window_.warnings[0];
    EXPECT_TRUE(window_.ended.empty());
  }
  // Four refusals in a row left the new file as written.
  EXPECT_EQ(NewProgress(), kUntouched);
}

TEST_F(DialogLogic, ReadOnlyNewProgressFileIsRefused) {
  InstallProgressFiles();
  // The new file is the one opened read-write, so removing write permission makes its open fail
  // with an access message rather than a not-found message.
  std::filesystem::permissions(dir_ / "new/INIT/PROGRESS.INI",
                               std::filesystem::perms(0444));
  dlg_.OnOK();
  EXPECT_EQ(window_.warnings,
            std::vector<std::string>{"Zugriff auf " + dir_.path() +
                                     "/new\\INIT\\PROGRESS.INI wurde verwehrt."});
  EXPECT_TRUE(window_.ended.empty());
}

TEST_F(DialogLogic, OkCarriesTheListedSettingsOnceAndCloses) {
  InstallProgressFiles();
  // The box is ticked only in the window. OnOK must save it into m_bKeepOldIosys for the check
  // below to pass.
  window_.checks[kIdKeepOldIosys] = 1;
  dlg_.OnOK();
  EXPECT_TRUE(window_.warnings.empty());
  EXPECT_EQ(window_.ended, std::vector<int>{kIdOk});
  EXPECT_EQ(NewProgress(), kCarried);
  // The fields hold what the caller builds the run from.
  EXPECT_EQ(dlg_.m_strOldInitPath, dir_ / "old");
  EXPECT_EQ(dlg_.m_strNewInitPath, dir_ / "new");
  EXPECT_EQ(dlg_.m_strListPath, dir_ / "list");
  EXPECT_EQ(dlg_.m_bKeepOldIosys, 1);
}

TEST_F(DialogLogic, TickedBoxBacksUpAfterTheChecksAndBeforeTheCarry) {
  struct Case {
    const char* name;
    int box;
    bool backup_works;
    bool backed_up;  // the hook was called
    const char* progress_after;
  };
  const Case cases[] = {
      {"ticked", 1, true, true, kCarried},
      {"ticked, backup fails", 1, false, true, kUntouched},
      {"cleared", 0, true, false, kCarried},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh init, which ticks the backup box again, with cleared records
    // and freshly written files.
    dlg_.OnInitDialog();
    window_.ended.clear();
    window_.warnings.clear();
    InstallProgressFiles();
    window_.checks[kIdBackUpFirst] = c.box;
    // The hook records the new file's contents at the moment of the backup. kUntouched here proves
    // the backup ran before the carry.
    std::vector<std::string> seen;  // the new progress file at the backup
    dlg_.SetBackupBeforeRun(
        [&](const std::string& installation, std::string* made) {
          seen.push_back(installation + ": " + NewProgress());
          *made = c.backup_works ? "/the/backup" : "backup failed: disk full";
          return c.backup_works;
        });
    dlg_.OnOK();
    // A cleared box must not call the hook at all.
    EXPECT_EQ(seen, c.backed_up ? std::vector<std::string>{dir_ / "new" + ": " +
                                                           kUntouched}
                                : std::vector<std::string>{});
    // A failed backup stops OK before the carry, so the new file keeps kUntouched.
    EXPECT_EQ(NewProgress(), c.progress_after);
    if (c.backup_works) {
      EXPECT_TRUE(window_.warnings.empty());
      EXPECT_EQ(window_.ended, std::vector<int>{kIdOk});
      EXPECT_EQ(dlg_.m_strBackup, c.backed_up ? "/the/backup" : "");
    } else {
      EXPECT_EQ(window_.warnings,
                std::vector<std::string>{"Backup failed: disk full"});
      EXPECT_TRUE(window_.ended.empty());
    }
  }
}

TEST_F(DialogLogic, SwappedFoldersAskAndGoBackWritesNothing) {
  int backups = 0;
  dlg_.SetBackupBeforeRun([&](const std::string&, std::string* made) {
    ++backups;
    *made = "/the/backup";
    return true;
  });
  std::string sign;
  // The check answers with an empty string while sign is empty, which means no question. Otherwise
  // it builds a question from the dialog's saved old field.
  dlg_.SetSwappedCheck([&](const CUpgradeDlg& fields) {
    return sign.empty() ? std::string()
                        : fields.m_strOldInitPath + " looks new: " + sign;
  });
  InstallProgressFiles();
  // No sign: no question.
  dlg_.OnOK();
  EXPECT_TRUE(window_.questions.empty());
  EXPECT_EQ(backups, 1);
  EXPECT_EQ(window_.ended, std::vector<int>{kIdOk});

  struct Case {
    const char* name;
    int answer;
    bool runs;
  };
  // Going back must leave no backup, no carry and no close. Running anyway goes on exactly as an
  // unquestioned OK.
  for (const Case& c : {Case{"Go back", kIdCancel, false},
                        Case{"Run anyway", kIdOk, true}}) {
    SCOPED_TRACE(c.name);
    InstallProgressFiles();
    window_.ended.clear();
    window_.questions.clear();
    // The counter is reset so each case counts only its own backups.
    backups = 0;
    sign = "the registry says so";
    window_.question_answer = c.answer;
    dlg_.OnOK();
    EXPECT_EQ(window_.questions,
              std::vector<std::string>{dir_ / "old" +
                                       " looks new: the registry says so"});
    EXPECT_EQ(backups, c.runs ? 1 : 0);
    EXPECT_EQ(NewProgress(), c.runs ? kCarried : kUntouched);
    EXPECT_EQ(window_.ended,
              c.runs ? std::vector<int>{kIdOk} : std::vector<int>{});
  }
}

TEST_F(DialogLogic, PreviewAfterOksChecksThenBackOrRun) {
  int previews = 0;
  dlg_.SetPreviewRun([&](const CUpgradeDlg& fields) {
    ++previews;
    // Its run's messages are not boxes.
    GetReporter()->Report("said during the preview");
    return "preview of " + fields.NewProgressFile();
  });
  // A check that fails: its message, no preview.
  dlg_.OnPreview();
  EXPECT_EQ(previews, 0);
  EXPECT_EQ(window_.warnings.size(), 1u);
  EXPECT_TRUE(window_.previews.empty());

  window_.warnings.clear();
  InstallProgressFiles();
  // No backup hook is set in this test, so the box is cleared and the Run case needs no backup.
  window_.checks[kIdBackUpFirst] = 0;
  window_.preview_answer = kIdCancel;  // Back
  dlg_.OnPreview();
  EXPECT_EQ(previews, 1);
  EXPECT_EQ(window_.previews, std::vector<std::string>{
                                  "preview of " + dir_ / "new" + "\\INIT\\PROGRESS.INI"});
  EXPECT_TRUE(window_.warnings.empty());
  EXPECT_TRUE(window_.ended.empty());
  EXPECT_EQ(NewProgress(), kUntouched);
  // Messages after the preview are boxes again.
  GetReporter()->Report("after");
  EXPECT_EQ(window_.warnings, std::vector<std::string>{"after"});

  window_.warnings.clear();
  // Run behaves as OK does: the settings are carried and the dialog closes with kIdOk.
  window_.preview_answer = kIdOk;  // Run: on as OK
  dlg_.OnPreview();
  EXPECT_EQ(previews, 2);
  EXPECT_TRUE(window_.warnings.empty());
  EXPECT_EQ(window_.ended, std::vector<int>{kIdOk});
  EXPECT_EQ(NewProgress(), kCarried);
}

TEST_F(DialogLogic, PickedFolderOverTheLimitWarnsTwiceCarriesAndStaysOpen) {
  InstallProgressFiles();
  // A real folder whose path is longer than the edits let anyone type.
  std::string long_old = dir_ / (std::string(130, 'o'));
  std::filesystem::create_directories(long_old + "/INIT");
  std::filesystem::copy_file(dir_ / "old/INIT/PROGRESS.INI",
                             long_old + "/INIT/PROGRESS.INI");
  // The click saves the typed edits into the fields. The pick then reloads every control from the
  // fields, so without this save the typed paths would turn back into the defaults.
  dlg_.OnKeepOldIosys();  // a click on the box saves what was typed
  window_.picks.push_back(long_old);
  dlg_.OnBrowseOldInit();
  // The fake does not enforce the edit limit on SetEditText, so the whole path is shown.
  EXPECT_EQ(window_.edits[kIdOldInitEdit], long_old);  // shown uncut

  // Saving stops at the old edit, the first field over the limit, so this later text never reaches
  // m_strNewInitPath.
  Type(kIdNewInitEdit, "typed after the pick");  // not saved: stops before
  dlg_.OnOK();
  // Two identical too-long messages, the focus on the old edit and no close. Yet the new file was
  // already carried from the long folder.
  EXPECT_EQ(window_.warnings,
            std::vector<std::string>(2, kFieldTooLongText));
  EXPECT_EQ(window_.focused, kIdOldInitEdit);
  EXPECT_TRUE(window_.ended.empty());
  EXPECT_EQ(NewProgress(), kCarried);  // the transfer ran in between
  // The new field still holds what the click saved, not the text typed after the pick.
  EXPECT_EQ(dlg_.m_strNewInitPath, dir_ / "new");
}

TEST_F(DialogLogic, ExchangeLimitCountsCharactersAndStopsAtTheFirstLongField) {
  struct Case {
    const char* what;
    std::string list_text;
    bool passes;
  };
  std::string umlauts;
  // 128 copies of a two-byte UTF-8 sequence make 256 bytes but 128 characters. The limit counts
  // characters, so this passes and one more does not.
  for (int i = 0; i < 128; ++i) umlauts += "\xC3\xBC";
  const Case cases[] = {
      {"128 characters", std::string(128, 'x'), true},
      {"128 two-byte characters", umlauts, true},
      {"129 characters", std::string(129, 'x'), false},
      {"129 two-byte characters", umlauts + "\xC3\xBC", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dlg_.OnInitDialog();
    window_.warnings.clear();
    window_.focused = 0;
    // The list edit holds the test text. The expectations below show the save order: old edit,
    // list edit, new edit, then the box.
    Type(kIdOldInitEdit, "old typed");
    Type(kIdListEdit, c.list_text);
    Type(kIdNewInitEdit, "new typed");
    window_.checks[kIdKeepOldIosys] = 1;

    EXPECT_EQ(dlg_.DoDataExchange(true), c.passes);
    // Fields up to and including the failing one are stored.
    EXPECT_EQ(dlg_.m_strOldInitPath, "old typed");
    EXPECT_EQ(dlg_.m_strListPath, c.list_text);
    // On failure the new field keeps the default OnInitDialog gave it, and the box stays 0.
    EXPECT_EQ(dlg_.m_strNewInitPath, c.passes ? "new typed" : "C:\\ZTC\\ROBOTER");
    EXPECT_EQ(dlg_.m_bKeepOldIosys, c.passes ? 1 : 0);
    EXPECT_EQ(window_.warnings,
              c.passes ? std::vector<std::string>{}
                       : std::vector<std::string>{kFieldTooLongText});
    // The focus goes to the field that failed, here the list edit.
    EXPECT_EQ(window_.focused, c.passes ? 0 : kIdListEdit);
  }
}

TEST_F(DialogLogic, PickStoresThePathAndReloadsEveryControlFromTheFields) {
  struct Case {
    void (CUpgradeDlg::*browse)();
    const char* title;
    int edit;
  };
  // The previous installation is the source, the new one the destination.
  const Case cases[] = {
      {&CUpgradeDlg::OnBrowseOldInit, "Select Path to Source Init Folder",
       kIdOldInitEdit},
      {&CUpgradeDlg::OnBrowseNewInit, "Select Path to Destination Init Folder",
       kIdNewInitEdit},
      {&CUpgradeDlg::OnBrowseList, "Select Path to progress.upg", kIdListEdit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    dlg_.OnInitDialog();
    window_.titles.clear();
    // The controls as OnInitDialog loaded them, which are also the fields' values.
    std::map<int, std::string> loaded = window_.edits;

    // Cancelled: what the user typed stays.
    for (auto& [id, text] : window_.edits) text += " typed";
    window_.checks[kIdKeepOldIosys] = 1;
    std::map<int, std::string> typed = window_.edits;
    window_.picks.push_back(std::nullopt);
    (dlg_.*c.browse)();
    // A cancelled pick changes nothing: no field is stored and no control is reloaded.
    EXPECT_EQ(window_.edits, typed);
    EXPECT_EQ(window_.checks[kIdKeepOldIosys], 1);

    // Picked: every control shows its field again, the picked one the path.
    window_.picks.push_back("/srv/picked folder");
    (dlg_.*c.browse)();
    loaded[c.edit] = "/srv/picked folder";
    EXPECT_EQ(window_.edits, loaded);
    EXPECT_EQ(window_.checks[kIdKeepOldIosys], 0);
    // Both the cancelled and the successful pick showed this button's title.
    EXPECT_EQ(window_.titles, std::vector<std::string>(2, c.title));
  }
}

TEST_F(DialogLogic, TickingTheBoxStoresItAndTouchesNoFile) {
  window_.checks[kIdKeepOldIosys] = 1;
  OpenRecorder recorder;
  {
    platform::ScopedFileSystem scope(recorder);
    // The recorder is installed, so any file opened by the click would appear in opens.
    dlg_.OnKeepOldIosys();
  }
  EXPECT_EQ(dlg_.m_bKeepOldIosys, 1);
  EXPECT_TRUE(recorder.opens.empty());
  EXPECT_TRUE(window_.ended.empty());
}

TEST_F(DialogLogic, BackupBoxStartsTickedAndClearingItIsStored) {
  EXPECT_EQ(dlg_.m_bBackUpFirst, 1);
  window_.checks[kIdBackUpFirst] = 0;
  OpenRecorder recorder;
  {
    platform::ScopedFileSystem scope(recorder);
    dlg_.OnBackUpFirst();
  }
  EXPECT_EQ(dlg_.m_bBackUpFirst, 0);
  // The click saved every control. The other box is still 0, as init left it.
  EXPECT_EQ(dlg_.m_bKeepOldIosys, 0);
  EXPECT_TRUE(recorder.opens.empty());
  // A dialog opened again starts ticked.
  dlg_.OnInitDialog();
  EXPECT_EQ(window_.checks[kIdBackUpFirst], 1);
}

TEST_F(DialogLogic, CancelEndsWithoutCarryingAnything) {
  InstallProgressFiles();
  dlg_.OnCancel();
  EXPECT_EQ(window_.ended, std::vector<int>{kIdCancel});
  // Cancel does not save or carry, so the files InstallProgressFiles wrote stay as written.
  EXPECT_EQ(NewProgress(), kUntouched);
}

TEST_F(DialogLogic, AboutBoxOnlyFromItsCommand) {
  EXPECT_TRUE(dlg_.OnSysCommand(kIdmAboutBox));
  // Extra low bits on the About command still count as the About item.
  EXPECT_TRUE(dlg_.OnSysCommand(kIdmAboutBox | 0x3));  // low bits are free
  // Other system commands return false, leaving them to the front's own processing.
  EXPECT_FALSE(dlg_.OnSysCommand(0xF060));             // close
  EXPECT_FALSE(dlg_.OnSysCommand(0xF020));             // minimise
  EXPECT_EQ(window_.abouts, 2);
}

TEST_F(DialogLogic, ReportsGoToStandardErrorOnceTheWindowIsGone) {
  dlg_.Detach();
  testing::internal::CaptureStderr();
  GetReporter()->Report("after the dialog");
  // After Detach a report goes to standard error followed by a newline, not to a box.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "after the dialog\n");
  EXPECT_TRUE(window_.warnings.empty());
  // Re-attaching lets the fixture's destructor Detach once more, as it does in every test.
  dlg_.Attach(window_, window_, window_);
}

}  // namespace
