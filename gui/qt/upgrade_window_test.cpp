// The real Qt window of the upgrade dialog, driven as a user drives it
// (offscreen: no display needed). The folder picker and the message boxes
// are fakes, so that nothing waits for a hand; the About box and the context
// menu are the real ones.
#include "gui/qt/upgrade_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/dialog/dialog_template.h"
#include "app/progress/profile_access.h"
#include "app/progress/reporter.h"
#include "app/dialog/upgrade_dlg.h"
#include "gui/qt/about_box.h"
#include "gui/qt/dialog_units.h"
#include "gui/qt/qt_seams.h"
#include "platform/testing/temp_dir.h"

namespace {

using platform::testing::HostFileContents;
using platform::testing::TempDir;

// Returns `pick` when it is set, as if the user had chosen that folder. Without it, the picker
// reports a cancel and leaves `path` alone.
class FakePicker : public FolderPicker {
 public:
  bool PickFolder(const std::string&, std::string* path) override {
    if (!pick) return false;
    *path = *pick;
    return true;
  }
  std::optional<std::string> pick;
};

// Records warnings instead of showing boxes, so tests can compare their texts and nothing waits
// for a click.
class FakeBoxes : public MessageBoxes {
 public:
  void ShowWarning(const std::string& text) override {
    warnings.push_back(text);
  }
  std::vector<std::string> warnings;
};

// Counts the value writes of progress-settings transfers.
class WriteCounter : public ProfileAccess {
 public:
  int WritePrivateProfileStringA(const char* section, const char* key,
                                 const char* value, const char* file) override {
    // Only calls with a key are counted; calls with a null key are not value writes.
    if (key != nullptr) ++writes;
    // Forwards the call, so the file really changes.
    return ProfileAccess::WritePrivateProfileStringA(section, key, value, file);
  }
  int writes = 0;
};

// Runs `action` from the event loop once a popup or modal window of type T
// is up (a modal loop or menu is waiting for it then).
template <typename T>
void WhenShown(std::function<void(T*)> action) {
  // The caller blocks in exec or a menu right after this, so the timer fires from inside that
  // nested event loop. It polls every 5 ms until the window is up.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    // Popups such as QMenu are checked first, then modal windows. A window of another type casts
    // to null, and polling goes on.
    T* shown = dynamic_cast<T*>(QApplication::activePopupWidget());
    if (shown == nullptr) {
      shown = dynamic_cast<T*>(QApplication::activeModalWidget());
    }
    if (shown == nullptr) return;
    // The timer stops before the action runs, so a modal loop that the action starts cannot fire
    // it again. deleteLater frees the timer once control is back in an event loop.
    timer->stop();
    timer->deleteLater();
    action(shown);
  });
  timer->start();
}

// Collects direct children only, in creation order, which for template windows is template order.
// Line edits and other widgets are skipped.
QStringList Texts(const QWidget& parent) {
  QStringList texts;
  for (QObject* child : parent.children()) {
    if (auto* label = qobject_cast<QLabel*>(child)) {
      texts << label->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
      texts << button->text();
    }
  }
  return texts;
}

class QtDialog : public ::testing::Test {
 protected:
  // Sets INILIFTER_DRIVE_C to a folder under the temp dir before the window is shown.
  QtDialog() {
    setenv("INILIFTER_DRIVE_C", (dir_ / "c").c_str(), 1);
    window_.show();
  }
  ~QtDialog() override { DeleteReporter(); }

  QLineEdit* Edit(int id) { return static_cast<QLineEdit*>(window_.Control(id)); }
  void Click(int id) { QTest::mouseClick(window_.Control(id), Qt::LeftButton); }
  // Replaces the text of edit `id` by typing.
  void TypeInto(int id, const std::string& text) {
    // Select all then Delete clears the edit with keystrokes, so textEdited fires and the limit
    // check sees every change.
    Edit(id)->selectAll();
    QTest::keyClick(Edit(id), Qt::Key_Delete);
    QTest::keyClicks(Edit(id), QString::fromStdString(text));
  }

  // Both INIT folders get a PROGRESS.INI with keys A and B, and the list names only A. A run
  // therefore carries A=old a into the new file and keeps B=new b, which is kCarried.
  void InstallProgressFiles() {
    dir_.Write("old/INIT/PROGRESS.INI", "[P]\r\nA=old a\r\nB=old b\r\n");
    dir_.Write("new/INIT/PROGRESS.INI", "[P]\r\nA=new a\r\nB=new b\r\n");
    dir_.Write("list/PROGRESS.UPG", "[P]\r\nA\r\n");
    TypeInto(kIdOldInitEdit, dir_ / "old");
    TypeInto(kIdNewInitEdit, dir_ / "new");
    TypeInto(kIdListEdit, dir_ / "list");
  }

  // Members are built in this order, and window_ comes last, attaching dlg_ with the fakes.
  // window_ is destroyed first, so it detaches dlg_ while dlg_ still exists.
  TempDir dir_;
  CUpgradeDlg dlg_;
  FakePicker picker_;
  FakeBoxes boxes_;
  UpgradeWindow window_{dlg_, picker_, boxes_};
};

// The new PROGRESS.INI after a run: A taken from the old file, B left as it was.
const char kCarried[] = "[P]\r\nA=old a\r\nB=new b\r\n";

TEST_F(QtDialog, TemplateTextsPlacesAndTabOrder) {
  EXPECT_EQ(window_.windowTitle(), QString("Dure  Zaredera"));
  QStringList expected;
  // The expected texts are each non-edit item's text in template order, matching Texts, which
  // skips QLineEdit.
  for (const DialogItem& item : kUpgradeDialogTemplate.items) {
    if (item.kind != ControlKind::kEdit) expected << QString::fromUtf8(item.text);
  }
  EXPECT_EQ(Texts(window_), expected);

  DialogUnits units(window_.font());
  // The template's 320 by 200 dialog units go through the same DialogUnits, so the check holds for
  // whatever font the desktop resolves.
  EXPECT_EQ(window_.size(), QSize(units.X(320), units.Y(200)));
  for (const DialogItem& item : kUpgradeDialogTemplate.items) {
    if (item.id != kIdStatic) {
      EXPECT_EQ(window_.Control(item.id)->geometry(), units.Rect(item))
          << item.id;
    }
  }
  EXPECT_TRUE(static_cast<QPushButton*>(window_.Control(kIdOk))->isDefault());
  // These starting texts are set by the logic during OnInitDialog.
  EXPECT_EQ(Edit(kIdOldInitEdit)->text(), QString("C:\\ZTC_OLDINST"));
  EXPECT_EQ(Edit(kIdNewInitEdit)->text(), QString("C:\\ZTC\\ROBOTER"));
  EXPECT_EQ(Edit(kIdListEdit)->text(), QString("C:\\ZTC\\CONVERT"));

  std::vector<int> order;
  QWidget* widget = window_.Control(kIdOk);
  // Eleven steps visit each focusable control once. The inner loop records which id the current
  // widget is, and the do-while skips widgets without tab focus. After the eleventh step the chain
  // is back at OK.
  for (int i = 0; i < 11; ++i) {
    for (int id : {kIdOk, kIdCancel, kIdOldInitEdit, kIdNewInitEdit,
                   kIdListEdit, kIdBrowseOldInit, kIdBrowseNewInit,
                   kIdBrowseList, kIdKeepOldIosys, kIdBackUpFirst,
                   kIdPreview}) {
      if (window_.Control(id) == widget) order.push_back(id);
    }
    do {
      widget = widget->nextInFocusChain();
    } while (!(widget->focusPolicy() & Qt::TabFocus));
  }
  EXPECT_EQ(order, (std::vector<int>{kIdOk, kIdCancel, kIdOldInitEdit,
                                     kIdNewInitEdit, kIdListEdit,
                                     kIdBrowseOldInit, kIdBrowseNewInit,
                                     kIdBrowseList, kIdKeepOldIosys,
                                     kIdBackUpFirst, kIdPreview}));
  EXPECT_EQ(widget, window_.Control(kIdOk));  // and round again
}

TEST_F(QtDialog, ContextMenuOpensTheAboutBox) {
  QStringList menu_items;
  QString about_title;
  QStringList about_texts;
  bool about_has_icon = false;
  // The menu's action queues the About watcher before pressing the access key. That watcher then
  // polls inside the About box's modal loop, which starts from the menu choice.
  WhenShown<QMenu>([&](QMenu* menu) {
    for (QAction* action : menu->actions()) menu_items << action->text();
    WhenShown<AboutBox>([&](AboutBox* about) {
      about_title = about->windowTitle();
      about_texts = Texts(*about);
      for (QLabel* label : about->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) about_has_icon = true;
      }
      QTest::keyClick(about, Qt::Key_Return);
    });
    // O is the letter marked with the ampersand in the item's text.
    QTest::keyClick(menu, Qt::Key_O);  // the item's access key
  });
  QPoint inside(5, 5);
  // A mouse context event is sent directly, so contextMenuEvent runs and blocks in menu.exec until
  // the timers act.
  QContextMenuEvent right_click(QContextMenuEvent::Mouse, inside,
                                window_.mapToGlobal(inside));
  QApplication::sendEvent(&window_, &right_click);

  EXPECT_EQ(menu_items, QStringList{QString::fromUtf8("Inf&o über inilifter...")});
  EXPECT_EQ(about_title, QString::fromUtf8("Info über inilifter"));
  // The icon label has empty text and comes first, then the version label and the OK button.
  EXPECT_EQ(about_texts,
            (QStringList{"", "inilifter Version 1.0", "OK"}));
  EXPECT_TRUE(about_has_icon);
  // The About box leaves the upgrade window open.
  EXPECT_TRUE(window_.isVisible());
}

TEST_F(QtDialog, PickedFolderOverTheLimitWarnsTwiceAndStaysOpen) {
  InstallProgressFiles();
  // A folder name of 130 characters makes the whole path longer than the 128-character limit.
  std::string long_old = dir_ / std::string(130, 'o');
  std::filesystem::create_directories(long_old + "/INIT");
  std::filesystem::copy_file(dir_ / "old/INIT/PROGRESS.INI",
                             long_old + "/INIT/PROGRESS.INI");
  dlg_.DoDataExchange(true);
  picker_.pick = long_old;
  // The picked path reaches the edit through SetEditText, which accepts it although it is over the
  // limit.
  Click(kIdBrowseOldInit);
  EXPECT_EQ(Edit(kIdOldInitEdit)->text().toStdString(), long_old);

  Click(kIdOk);
  EXPECT_EQ(boxes_.warnings, std::vector<std::string>(
                                 2, "Geben Sie bitte nicht mehr als 128 "
                                    "Zeichen ein."));
  EXPECT_TRUE(window_.isVisible());
  EXPECT_EQ(window_.focusWidget(), Edit(kIdOldInitEdit));
  EXPECT_EQ(HostFileContents(dir_ / "new/INIT/PROGRESS.INI"), kCarried);

  // Typing cannot make it longer; it can make it shorter.
  QTest::keyClick(Edit(kIdOldInitEdit), Qt::Key_End);
  // An added x makes the text longer than both the limit and the accepted text, so KeepWithinLimit
  // restores it.
  QTest::keyClicks(Edit(kIdOldInitEdit), "x");
  EXPECT_EQ(Edit(kIdOldInitEdit)->text().toStdString(), long_old);
  // Backspace shortens the text, which passes although it is still over 128 and becomes the new
  // baseline. The o typed next is one longer than that baseline and is undone, leaving the path
  // one character short.
  QTest::keyClick(Edit(kIdOldInitEdit), Qt::Key_Backspace);
  QTest::keyClicks(Edit(kIdOldInitEdit), "o");
  EXPECT_EQ(Edit(kIdOldInitEdit)->text().toStdString(),
            long_old.substr(0, long_old.size() - 1));

  // Escape goes through reject to OnCancel, which ends the window with kIdCancel.
  QTest::keyClick(&window_, Qt::Key_Escape);
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(window_.result(), kIdCancel);
}

TEST_F(QtDialog, TypingStopsAt128Characters) {
  // Each key past the 128th is undone as it is typed, so 130 keystrokes leave 128 characters.
  TypeInto(kIdListEdit, std::string(130, 'x'));
  EXPECT_EQ(Edit(kIdListEdit)->text(), QString(128, 'x'));
}

TEST_F(QtDialog, MissingNewProgressFileIsReportedAndTheDialogStaysOpen) {
  InstallProgressFiles();
  std::filesystem::remove(dir_ / "new/INIT/PROGRESS.INI");
  Click(kIdOk);
  // The expected text names the file with backslashes after the temp folder's own path.
  EXPECT_EQ(boxes_.warnings,
            std::vector<std::string>{dir_ / "new\\INIT\\PROGRESS.INI" +
                                     std::string(" wurde nicht gefunden.")});
  EXPECT_TRUE(window_.isVisible());
}

TEST_F(QtDialog, EnterWithGoodFoldersCarriesOnceAndCloses) {
  InstallProgressFiles();
  // Toggling the check box is what makes m_bKeepOldIosys 1 at the end.
  Click(kIdKeepOldIosys);
  WriteCounter counter;
  // The count of 1 below relies on the run's profile writes reaching `counter` while `scope`
  // lives.
  ScopedProfileAccess scope(counter);
  // Return in an edit triggers the default button, OK.
  QTest::keyClick(Edit(kIdListEdit), Qt::Key_Return);

  EXPECT_TRUE(boxes_.warnings.empty());
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(window_.result(), kIdOk);
  EXPECT_EQ(counter.writes, 1);  // one listed key, carried once
  EXPECT_EQ(HostFileContents(dir_ / "new/INIT/PROGRESS.INI"), kCarried);
  EXPECT_EQ(dlg_.m_strNewInitPath, dir_ / "new");
  EXPECT_EQ(dlg_.m_bKeepOldIosys, 1);
}

TEST_F(QtDialog, ClosingTheWindowCancels) {
  // close goes through QDialog's close handling to reject and then OnCancel, which ends the window
  // with kIdCancel.
  window_.close();
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(window_.result(), kIdCancel);
}

TEST(QtDialogMessageBox, WarningIconOkButtonAndTheText) {
  // Real boxes with no owner. WhenShown reads the box and clicks OK from inside its exec, so
  // ShowWarning returns.
  QtMessageBoxes boxes;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    box->button(QMessageBox::Ok)->click();
  });
  boxes.ShowWarning("Zugriff auf C:\\NEW\\INIT\\PROGRESS.INI wurde verwehrt.");
  EXPECT_EQ(text, QString("Zugriff auf C:\\NEW\\INIT\\PROGRESS.INI wurde verwehrt."));
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

}  // namespace
