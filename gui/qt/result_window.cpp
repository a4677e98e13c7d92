/*
 * Builds the Qt windows shown around a run from dialog templates. The busy window stands until the
 * run's thread is done, the text window shows read-only text, and the preview and question windows
 * end with kIdOk or kIdCancel. The result window forwards its four buttons to CResultDlg. It
 * attaches that logic in its constructor, detaches it in its destructor, and receives texts and
 * states through the ResultControls calls. Escape and closing are routed to the logic or to
 * kIdCancel, never to QDialog's own reject.
 */
#include "gui/qt/result_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <thread>

#include "app/dialog/dialog_template.h"
#include "app/dialog/result_dlg.h"
#include "gui/qt/program_icon.h"
#include "gui/qt/template_widgets.h"

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The frame shared by the text, preview, question and result windows: a caption, a system menu and
// a close button.
constexpr Qt::WindowFlags kFrame = Qt::Dialog | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint |
                                   Qt::WindowCloseButtonHint;

// Stands while the run works: neither Escape nor the close button takes it
// away.
class BusyWindow : public QDialog {
 public:
  BusyWindow() {
    // CustomizeWindowHint without WindowCloseButtonHint asks for a caption with no close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint |
                   Qt::CustomizeWindowHint);
    setWindowIcon(ProgramIcon());
    // Nothing else takes input while the run works (a preview runs with the
    // dialog open).
    setWindowModality(Qt::ApplicationModal);
    BuildFromTemplate(*this, kBusyWindowTemplate);
  }
  // An empty reject swallows Escape, so only the end of the work removes the window.
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

// The work runs on a worker thread while this thread turns a local event loop, which keeps the
// busy window painted. When the work returns, the worker posts a queued quit, and the loop handles
// it on this thread. join then waits for the thread itself to end. The cursor is restored next,
// and the busy window goes when the function returns.
void RunWithBusyWindow(const std::function<void()>& work) {
  BusyWindow busy;
  busy.show();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  QEventLoop loop;
  // `work` and `loop` are captured by reference; both outlive the thread because join comes before
  // the function returns.
  std::thread worker([&work, &loop] {
    work();
    // Queued, so quit runs on the loop's own thread. A quit posted before exec starts waits in the
    // queue, so the loop cannot miss it.
    QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); },
                              Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  QApplication::restoreOverrideCursor();
}

TextWindow::TextWindow(const std::string& caption, const std::string& text,
                       QWidget* parent)
    : QDialog(parent) {
  setWindowFlags(kFrame);
  setWindowIcon(ProgramIcon());
  std::map<int, QWidget*> controls =
      BuildFromTemplate(*this, kTextWindowTemplate);
  setWindowTitle(FromUtf8(caption));
  // controls.at throws if the template lacks the id. The cast relies on the template's kind for
  // that item, since a kTextView item is built as a QPlainTextEdit.
  static_cast<QPlainTextEdit*>(controls.at(kIdTextView))
      ->setPlainText(FromUtf8(text));
  auto* close = static_cast<QPushButton*>(controls.at(kIdOk));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  close->setFocus();
}

PreviewWindow::PreviewWindow(const std::string& text, QWidget* parent)
    : QDialog(parent) {
  setWindowFlags(kFrame);
  setWindowIcon(ProgramIcon());
  std::map<int, QWidget*> controls =
      BuildFromTemplate(*this, kPreviewWindowTemplate);
  static_cast<QPlainTextEdit*>(controls.at(kIdTextView))
      ->setPlainText(FromUtf8(text));
  connect(static_cast<QPushButton*>(controls.at(kIdOk)), &QPushButton::clicked,
          this, [this] { done(kIdOk); });
  connect(static_cast<QPushButton*>(controls.at(kIdCancel)),
          &QPushButton::clicked, this, [this] { done(kIdCancel); });
  // The focus starts on the Back button, matching its role as the default.
  controls.at(kIdCancel)->setFocus();
}

// Escape and the close button end the preview with kIdCancel, just as Back does.
void PreviewWindow::reject() { done(kIdCancel); }

QuestionWindow::QuestionWindow(const std::string& text, QWidget* parent)
    : QDialog(parent) {
  setWindowFlags(kFrame);
  setWindowIcon(ProgramIcon());
  std::map<int, QWidget*> controls =
      BuildFromTemplate(*this, kQuestionWindowTemplate);
  auto* label = static_cast<QLabel*>(controls.at(kIdQuestionText));
  // Plain text format, so the question's text is never read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(FromUtf8(text));
  connect(static_cast<QPushButton*>(controls.at(kIdOk)), &QPushButton::clicked,
          this, [this] { done(kIdOk); });
  connect(static_cast<QPushButton*>(controls.at(kIdCancel)),
          &QPushButton::clicked, this, [this] { done(kIdCancel); });
  controls.at(kIdCancel)->setFocus();
}

void QuestionWindow::reject() { done(kIdCancel); }

ResultWindow::ResultWindow(CResultDlg& dlg, MessageBoxes& boxes)
    : QDialog(nullptr), dlg_(dlg) {
  // No parent: the window has its own taskbar entry, as the dialog had.
  setWindowFlags(kFrame);
  setWindowIcon(ProgramIcon());
  controls_ = BuildFromTemplate(*this, kResultWindowTemplate);
  // Turns a template control into the button whose clicked signal is connected below.
  auto button = [this](int id) {
    return static_cast<QAbstractButton*>(Control(id));
  };
  connect(button(kIdOk), &QAbstractButton::clicked, this,
          [this] { dlg_.OnClose(); });
  connect(button(kIdOpenRunLog), &QAbstractButton::clicked, this,
          [this] { dlg_.OnOpenRunLog(); });
  connect(button(kIdShowChanges), &QAbstractButton::clicked, this,
          [this] { dlg_.OnShowChanges(); });
  connect(button(kIdUndo), &QAbstractButton::clicked, this,
          [this] { dlg_.OnUndo(); });
  // Attach comes before OnInitDialog so that the logic's init can set captions and texts through
  // this window.
  dlg_.Attach(*this, boxes);
  dlg_.OnInitDialog();
  Control(kIdOk)->setFocus();
}

// Detaching keeps `dlg_` from reaching a window that no longer exists.
ResultWindow::~ResultWindow() { dlg_.Detach(); }

void ResultWindow::SetCaption(const std::string& caption) {
  setWindowTitle(FromUtf8(caption));
}

void ResultWindow::SetText(int id, const std::string& text) {
  QWidget* control = Control(id);
  // Only text views and labels take text; a control of any other kind ignores it.
  if (auto* view = qobject_cast<QPlainTextEdit*>(control)) {
    view->setPlainText(FromUtf8(text));
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    // Paths are shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(FromUtf8(text));
  }
}

void ResultWindow::EnableControl(int id, bool enabled) {
  Control(id)->setEnabled(enabled);
}

void ResultWindow::ShowText(const std::string& caption,
                            const std::string& text) {
  TextWindow window(caption, text, this);
  // The text window is modal to the result window until its Close button ends it.
  window.exec();
}

bool ResultWindow::OpenFile(const std::string& path) {
  // Returns whether the desktop could open the file's URL.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(FromUtf8(path)));
}

void ResultWindow::EndDialog(int result) { done(result); }

// Escape and the close button call dlg.OnClose, as Close does. The logic decides, through
// EndDialog, what exec returns; the test expects kIdOk after Escape.
void ResultWindow::reject() { dlg_.OnClose(); }
