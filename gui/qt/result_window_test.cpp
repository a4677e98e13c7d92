// The real Qt windows around a run (offscreen): the result window shows
// what the logic gives it and forwards its buttons, Show changes opens the
// text window with the report, and the busy window stands while the run's
// thread works and the event loop turns.
#include "gui/qt/result_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/dialog/dialog_template.h"
#include "app/dialog/result_dlg.h"

namespace {

class FakeBoxes : public MessageBoxes {
 public:
  void ShowWarning(const std::string& text) override {
    warnings.push_back(text);
  }
  std::vector<std::string> warnings;
};

RunSummary Summary() {
  RunSummary summary;
  summary.files_copied = 3;
  summary.settings_changed = 4;
  summary.warnings = 1;
  summary.first_problems = {"IO_CONV: Warning: <b>not bold</b>"};
  summary.run_log = "/nowhere/inilifter.log";
  summary.backup = "/new/INIT.before-inilifter-1";
  summary.report_text = "inilifter change report\nsettings: 4 changed\n";
  return summary;
}

QString LabelText(ResultWindow& window, int id) {
  return static_cast<QLabel*>(window.Control(id))->text();
}

TEST(QtResultWindow, ShowsTheSummaryAndForwardsItsButtons) {
  int undos = 0;
  CResultDlg dlg(Summary(), [&undos](std::string* message) {
    ++undos;
    *message = "restored /new/INIT from INIT.before-inilifter-1; gone";
    return true;
  });
  FakeBoxes boxes;
  ResultWindow window(dlg, boxes);
  window.show();
  EXPECT_EQ(window.windowTitle(),
            QString("inilifter: the run finished successfully"));
  EXPECT_EQ(LabelText(window, kIdResultVerdict),
            QString("The run finished successfully."));
  EXPECT_EQ(LabelText(window, kIdResultRunLog),
            QString("Run log: /nowhere/inilifter.log"));
  // A run-log line is shown as text, never as markup.
  EXPECT_EQ(static_cast<QPlainTextEdit*>(window.Control(kIdResultProblems))
                ->toPlainText(),
            QString("IO_CONV: Warning: <b>not bold</b>\n"));
  EXPECT_EQ(static_cast<QLabel*>(window.Control(kIdResultCounts))->textFormat(),
            Qt::PlainText);

  QTest::mouseClick(window.Control(kIdUndo), Qt::LeftButton);
  EXPECT_EQ(undos, 1);
  EXPECT_FALSE(window.Control(kIdUndo)->isEnabled());
  EXPECT_TRUE(LabelText(window, kIdResultBackup).startsWith("Undone: restored"));

  // Show changes: the report in the text window, closed with its button.
  QString shown;
  QTimer::singleShot(0, [&shown] {
    auto* text = dynamic_cast<TextWindow*>(QApplication::activeModalWidget());
    if (text == nullptr) return;
    shown = text->windowTitle() + "|" +
            text->findChild<QPlainTextEdit*>()->toPlainText();
    text->findChild<QAbstractButton*>()->click();
  });
  QTest::mouseClick(window.Control(kIdShowChanges), Qt::LeftButton);
  EXPECT_EQ(shown, QString("inilifter: changes|inilifter change report\n"
                           "settings: 4 changed\n"));

  // Escape closes through the logic, as Close does.
  QTimer::singleShot(0, [&window] { QTest::keyClick(&window, Qt::Key_Escape); });
  EXPECT_EQ(window.exec(), kIdOk);
}

TEST(QtResultWindow, BusyWindowStandsWhileTheRunWorks) {
  std::atomic<bool> release{false};
  std::atomic<bool> seen_busy{false};
  std::thread::id worker;
  // The event loop turns while the work waits: the timer sees the busy
  // window, then lets the work end.
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->isVisible() && top->windowTitle() == "inilifter: working") {
        seen_busy = true;
      }
    }
    if (seen_busy) release = true;
  });
  timer.start(5);
  RunWithBusyWindow([&] {
    worker = std::this_thread::get_id();
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_TRUE(seen_busy);
  EXPECT_NE(worker, std::this_thread::get_id());
  for (QWidget* top : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(top->isVisible() && top->windowTitle() == "inilifter: working");
  }
}

}  // namespace

namespace {

TEST(QtPreviewWindow, BackIsTheDefaultRunGoesOn) {
  struct Case {
    const char* name;
    std::function<void(PreviewWindow*)> act;
    int result;
  };
  const Case cases[] = {
      {"Enter", [](PreviewWindow* w) { QTest::keyClick(w, Qt::Key_Return); },
       kIdCancel},
      {"Escape", [](PreviewWindow* w) { QTest::keyClick(w, Qt::Key_Escape); },
       kIdCancel},
      {"Run",
       [](PreviewWindow* w) {
         for (auto* button : w->findChildren<QAbstractButton*>()) {
           if (button->text() == "Run") button->click();
         }
       },
       kIdOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewWindow window("Preview: the run would have finished successfully\n",
                         nullptr);
    EXPECT_EQ(window.windowTitle(), QString("inilifter: preview"));
    EXPECT_EQ(window.findChild<QPlainTextEdit*>()->toPlainText(),
              QString("Preview: the run would have finished successfully\n"));
    QTimer::singleShot(0, [&window, &c] { c.act(&window); });
    EXPECT_EQ(window.exec(), c.result);
  }
}

}  // namespace
