// The Windows front of the upgrade dialog: the templates of inilifter.rc run
// by the system's dialog manager, the seams of app/dialog/dialog_seams.h over
// them, and every user action forwarded to CUpgradeDlg.
//
// Texts cross the seams in the system's ANSI code page, as they stand: a
// typed or picked path goes to the file system unchanged, as one from the
// command line does.
#include <shlobj.h>

#include <memory>
#include <string>
#include <thread>

#include "app/dialog/dialog_front.h"
#include "app/dialog/dialog_template.h"
#include "app/dialog/result_dlg.h"
#include "app/dialog/upgrade_dlg.h"
#include "gui/win32/resource_ids.h"
#include "platform/win32_api.h"

namespace {

// Buffers of the folder picker, as the shell's calls take them.
constexpr int kPathBufferSize = MAX_PATH;
constexpr const char* kMessageBoxCaption = "inilifter";

// The module handle of the running executable, where every dialog template, icon and string below
// is looked up by id.
HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

// Serves the about box, which closes with whichever of OK or Cancel was pressed; its controls need
// no setup.
INT_PTR CALLBACK AboutProc(HWND window, UINT message, WPARAM w_param,
                           LPARAM /*l_param*/) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(w_param) == IDOK || LOWORD(w_param) == IDCANCEL) {
        EndDialog(window, LOWORD(w_param));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// Declared ahead because Win32Window names these procedures before their definitions further down.
INT_PTR CALLBACK PreviewProc(HWND window, UINT message, WPARAM w_param,
                             LPARAM l_param);
INT_PTR CALLBACK QuestionProc(HWND window, UINT message, WPARAM w_param,
                              LPARAM l_param);

// The running dialog's window, behind the three seams.
class Win32Window : public DialogControls,
                    public FolderPicker,
                    public MessageBoxes {
 public:
  explicit Win32Window(HWND window) : window_(window) {}

  // Reads the length first and sizes the buffer one larger for the terminating NUL. The count
  // actually copied then trims the string: for "abc", the length is 3, the buffer holds 4, 3 come
  // back and the result is "abc". An empty or missing control gives "".
  std::string GetEditText(int id) override {
    HWND edit = GetDlgItem(window_, id);
    int length = GetWindowTextLengthA(edit);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    int got = GetWindowTextA(edit, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
  }
  void SetEditText(int id, const std::string& text) override {
    SetDlgItemTextA(window_, id, text.c_str());
  }
  // EM_LIMITTEXT caps how many characters the user can type. It does not cut text that is already
  // there or that is set from code.
  void LimitEditText(int id, int max_chars) override {
    SendDlgItemMessageA(window_, id, EM_LIMITTEXT,
                        static_cast<WPARAM>(max_chars), 0);
  }
  // Only a full check counts as 1; an indeterminate or unchecked box reads 0.
  int GetCheck(int id) override {
    return IsDlgButtonChecked(window_, id) == BST_CHECKED ? 1 : 0;
  }
  // Any state other than 1 unchecks the box.
  void SetCheck(int id, int state) override {
    CheckDlgButton(window_, id, state == 1 ? BST_CHECKED : BST_UNCHECKED);
  }
  // WM_NEXTDLGCTL with TRUE in lParam takes wParam as the control's handle and moves the focus the
  // way the dialog manager does, updating the default button. EM_SETSEL 0,-1 then selects all of
  // the control's text.
  void FocusControl(int id) override {
    HWND control = GetDlgItem(window_, id);
    SendMessageA(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control),
                 TRUE);
    SendMessageA(control, EM_SETSEL, 0, -1);
  }
  void EndDialog(int result) override { ::EndDialog(window_, result); }
  void ShowAbout() override {
    DialogBoxParamA(Instance(), MAKEINTRESOURCEA(IDD_ABOUTBOX), window_,
                    AboutProc, 0);
  }
  // The text is passed by address, which holds because DialogBoxParamA returns only once the
  // window has closed. Anything but IDOK, including -1 on failure, counts as Cancel.
  int ShowPreview(const std::string& text) override {
    INT_PTR chosen = DialogBoxParamA(
        Instance(), MAKEINTRESOURCEA(IDD_PREVIEW_WINDOW), window_, PreviewProc,
        reinterpret_cast<LPARAM>(&text));
    return chosen == IDOK ? kIdOk : kIdCancel;
  }
  // Same modal pattern as ShowPreview, with the question window: OK only when IDOK comes back.
  int AskWrongDirection(const std::string& text) override {
    INT_PTR chosen = DialogBoxParamA(
        Instance(), MAKEINTRESOURCEA(IDD_QUESTION_WINDOW), window_,
        QuestionProc, reinterpret_cast<LPARAM>(&text));
    return chosen == IDOK ? kIdOk : kIdCancel;
  }

  // A negative HRESULT from CoInitialize means failure, so nothing is shown. S_FALSE (already
  // initialised) goes on and is balanced by the CoUninitialize below. A null item means the user
  // cancelled. The shell-allocated item list is freed through the shell's allocator. If that
  // allocator cannot be had, the pick counts as failed. `path` is written only on success.
  bool PickFolder(const std::string& title, std::string* path) override {
    if (CoInitialize(nullptr) < 0) return false;
    char display_name[kPathBufferSize] = {};  // filled in, not used
    BROWSEINFOA info = {};
    info.hwndOwner = window_;
    info.pidlRoot = nullptr;  // the desktop
    info.pszDisplayName = display_name;
    info.lpszTitle = title.c_str();
    // Only folders that exist in the file system can be confirmed.
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&info);
    char picked[kPathBufferSize] = {};
    bool ok = item != nullptr && SHGetPathFromIDListA(item, picked) == TRUE;
    IMalloc* allocator = nullptr;
    if (SHGetMalloc(&allocator) >= 0 && allocator != nullptr) {
      if (item != nullptr) allocator->Free(item);
      allocator->Release();
    } else {
      ok = false;
    }
    CoUninitialize();
    if (ok) *path = picked;
    return ok;
  }

  void ShowWarning(const std::string& text) override {
    MessageBoxA(window_, text.c_str(), kMessageBoxCaption,
                MB_OK | MB_ICONWARNING);
  }

 private:
  // Not owned: the dialog manager creates and destroys this window.
  HWND window_;
};

// What one modal run keeps beside the window.
struct Session {
  // Not owned; it outlives the modal run in DoModal.
  CUpgradeDlg* dlg = nullptr;
  // Made on WM_INITDIALOG and kept until DoModal returns, so the seams handed to dlg stay valid
  // for the whole run.
  std::unique_ptr<Win32Window> window;
  // Loaded once by DoModal and used for the title bar, the minimised paint and the drag icon.
  HICON icon = nullptr;
};

// Null until OnInitDialog has stored the session, so messages that arrive earlier find nothing.
Session* SessionOf(HWND window) {
  return reinterpret_cast<Session*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// The order matters. The pointer is stored first so later messages reach the session. The window
// object exists before Attach, and Attach comes before dlg's own OnInitDialog, which may already
// use the seams.
void OnInitDialog(HWND window, Session* session) {
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(session));
  session->window = std::make_unique<Win32Window>(window);
  session->dlg->Attach(*session->window, *session->window, *session->window);
  char about[256] = {};
  // The About entry and its separator go on the system menu only when the string resource loads.
  if (LoadStringA(Instance(), IDS_ABOUTBOX, about, sizeof about) > 0) {
    HMENU menu = GetSystemMenu(window, FALSE);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kIdmAboutBox, about);
  }
  SendMessageA(window, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(session->icon));
  SendMessageA(window, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(session->icon));
  session->dlg->OnInitDialog();
}

// Minimised, the window shows the program icon in the middle of its client
// area.
bool PaintIcon(HWND window, HICON icon) {
  if (!IsIconic(window)) return false;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  SendMessageA(window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(window, &client);
  int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, icon);
  EndPaint(window, &paint);
  return true;
}

// Ids not listed here are ignored.
void OnCommand(CUpgradeDlg& dlg, WORD id) {
  switch (id) {
    case kIdOk:
      dlg.OnOK();
      break;
    case kIdCancel:  // also Escape and the window's close box
      dlg.OnCancel();
      break;
    case kIdBrowseOldInit:
      dlg.OnBrowseOldInit();
      break;
    case kIdBrowseNewInit:
      dlg.OnBrowseNewInit();
      break;
    case kIdBrowseList:
      dlg.OnBrowseList();
      break;
    case kIdKeepOldIosys:
      dlg.OnKeepOldIosys();
      break;
    case kIdBackUpFirst:
      dlg.OnBackUpFirst();
      break;
    case kIdPreview:
      dlg.OnPreview();
      break;
  }
}

// Messages before WM_INITDIALOG, and any not handled here, return FALSE so the dialog manager's
// default handling applies.
INT_PTR CALLBACK UpgradeProc(HWND window, UINT message, WPARAM w_param,
                             LPARAM l_param) {
  if (message == WM_INITDIALOG) {
    OnInitDialog(window, reinterpret_cast<Session*>(l_param));
    return TRUE;  // the dialog manager sets the focus
  }
  Session* session = SessionOf(window);
  if (session == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      // Escape and the close box arrive as kIdCancel with notification code 0, the same value as
      // BN_CLICKED, so they pass this test too.
      if (HIWORD(w_param) == BN_CLICKED) {
        OnCommand(*session->dlg, LOWORD(w_param));
        return TRUE;
      }
      break;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are used by the system, so they are masked off
      // before comparing. A false result from dlg leaves the command to the system.
      if (session->dlg->OnSysCommand(static_cast<unsigned>(w_param & 0xFFF0))) {
        return TRUE;
      }
      break;  // the system's own commands
    case WM_PAINT:
      if (PaintIcon(window, session->icon)) return TRUE;
      break;
    case WM_QUERYDRAGICON:
      // The icon shown while a minimised window is dragged.
      return reinterpret_cast<INT_PTR>(session->icon);
  }
  return FALSE;
}

// "\n" line ends as an edit control shows them.
std::string WithCrLf(const std::string& text) {
  // Every "\n" gets a "\r" in front, for example "a\nb" becomes "a\r\nb". The reserve allows about
  // one extra byte per 16 characters.
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void SetIcons(HWND window) {
  HICON icon = LoadIconA(Instance(), MAKEINTRESOURCEA(IDR_MAINFRAME));
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

// Points to strings owned by the caller of the modal call; they must outlive it.
struct TextWindowArgs {
  const std::string* caption;
  const std::string* text;
};

INT_PTR CALLBACK TextWindowProc(HWND window, UINT message, WPARAM w_param,
                                LPARAM l_param) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* args = reinterpret_cast<const TextWindowArgs*>(l_param);
      SetWindowTextA(window, args->caption->c_str());
      HWND view = GetDlgItem(window, kIdTextView);
      // An edit takes 32K characters unless told more.
      SendMessageA(view, EM_LIMITTEXT, 0, 0);
      // The edit control wraps lines only at "\r\n", so the text goes through WithCrLf first.
      SetWindowTextA(view, WithCrLf(*args->text).c_str());
      SetIcons(window);
      SetFocus(GetDlgItem(window, kIdOk));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(w_param) == IDOK || LOWORD(w_param) == IDCANCEL) {
        EndDialog(window, LOWORD(w_param));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

INT_PTR CALLBACK PreviewProc(HWND window, UINT message, WPARAM w_param,
                             LPARAM l_param) {
  switch (message) {
    case WM_INITDIALOG: {
      HWND view = GetDlgItem(window, kIdTextView);
      SendMessageA(view, EM_LIMITTEXT, 0, 0);
      SetWindowTextA(
          view, WithCrLf(*reinterpret_cast<const std::string*>(l_param)).c_str());
      SetIcons(window);
      // The first focus is on Cancel, so pressing Enter straight away does not confirm.
      SetFocus(GetDlgItem(window, kIdCancel));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(w_param) == IDOK || LOWORD(w_param) == IDCANCEL) {
        EndDialog(window, LOWORD(w_param));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

INT_PTR CALLBACK QuestionProc(HWND window, UINT message, WPARAM w_param,
                              LPARAM l_param) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextA(window, kIdQuestionText,
                      reinterpret_cast<const std::string*>(l_param)->c_str());
      SetIcons(window);
      // As in the preview, Cancel takes the first focus.
      SetFocus(GetDlgItem(window, kIdCancel));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      if (LOWORD(w_param) == IDOK || LOWORD(w_param) == IDCANCEL) {
        EndDialog(window, LOWORD(w_param));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// The result window behind its seams.
class Win32ResultWindow : public ResultControls, public MessageBoxes {
 public:
  explicit Win32ResultWindow(HWND window) : window_(window) {}

  void SetCaption(const std::string& caption) override {
    SetWindowTextA(window_, caption.c_str());
  }
  void SetText(int id, const std::string& text) override {
    // Line ends go through WithCrLf, so multi-line results show as lines in an edit control.
    SetDlgItemTextA(window_, id, WithCrLf(text).c_str());
  }
  void EnableControl(int id, bool enabled) override {
    HWND control = GetDlgItem(window_, id);
    // A button that loses the focus as it goes grey would leave the
    // keyboard nowhere.
    if (!enabled && GetFocus() == control) {
      SendMessageA(window_, WM_NEXTDLGCTL,
                   reinterpret_cast<WPARAM>(GetDlgItem(window_, kIdOk)), TRUE);
    }
    EnableWindow(control, enabled ? TRUE : FALSE);
  }
  // `args` lives on the stack, which is enough because DialogBoxParamA returns only when the text
  // window has closed.
  void ShowText(const std::string& caption, const std::string& text) override {
    TextWindowArgs args{&caption, &text};
    DialogBoxParamA(Instance(), MAKEINTRESOURCEA(IDD_TEXT_WINDOW), window_,
                    TextWindowProc, reinterpret_cast<LPARAM>(&args));
  }
  bool OpenFile(const std::string& path) override {
    // The program the file's type is opened with; where none is set up,
    // Notepad, which every installation has.
    auto opened = [](HINSTANCE result) {
      // ShellExecuteA reports success as a value greater than 32; smaller values are error codes.
      return reinterpret_cast<INT_PTR>(result) > 32;
    };
    if (opened(ShellExecuteA(window_, "open", path.c_str(), nullptr, nullptr,
                             SW_SHOWNORMAL))) {
      return true;
    }
    // The quotes keep a path with spaces as one argument to Notepad.
    std::string quoted = "\"" + path + "\"";
    return opened(ShellExecuteA(window_, "open", "notepad.exe", quoted.c_str(),
                                nullptr, SW_SHOWNORMAL));
  }
  void EndDialog(int result) override { ::EndDialog(window_, result); }
  void ShowWarning(const std::string& text) override {
    MessageBoxA(window_, text.c_str(), kMessageBoxCaption,
                MB_OK | MB_ICONWARNING);
  }

 private:
  HWND window_;
};

struct ResultSession {
  // Not owned; ShowResult's caller keeps it alive for the run.
  CResultDlg* dlg = nullptr;
  std::unique_ptr<Win32ResultWindow> window;
};

INT_PTR CALLBACK ResultProc(HWND window, UINT message, WPARAM w_param,
                            LPARAM l_param) {
  // Follows the same order as OnInitDialog: store the session, build the seams, attach them, then
  // let dlg initialise itself.
  if (message == WM_INITDIALOG) {
    auto* session = reinterpret_cast<ResultSession*>(l_param);
    SetWindowLongPtrA(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(session));
    session->window = std::make_unique<Win32ResultWindow>(window);
    session->dlg->Attach(*session->window, *session->window);
    SetIcons(window);
    session->dlg->OnInitDialog();
    return TRUE;
  }
  auto* session =
      reinterpret_cast<ResultSession*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // Only button clicks (including Escape and the close box, which come as kIdCancel) are handled;
  // everything else gets default handling.
  if (session == nullptr || message != WM_COMMAND ||
      HIWORD(w_param) != BN_CLICKED) {
    return FALSE;
  }
  switch (LOWORD(w_param)) {
    case kIdOk:
    // OK and Cancel both go to OnClose, so dlg alone decides when to end the window.
    case kIdCancel:  // Escape and the close box
      session->dlg->OnClose();
      return TRUE;
    case kIdOpenRunLog:
      session->dlg->OnOpenRunLog();
      return TRUE;
    case kIdShowChanges:
      session->dlg->OnShowChanges();
      return TRUE;
    case kIdUndo:
      session->dlg->OnUndo();
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK BusyProc(HWND window, UINT message, WPARAM /*w_param*/,
                          LPARAM /*l_param*/) {
  switch (message) {
    case WM_INITDIALOG:
      SetIcons(window);
      return TRUE;
    // Shows the "working in background" cursor over the busy window. DWLP_MSGRESULT TRUE tells the
    // system the cursor is set, so it is not reset to the class cursor.
    case WM_SETCURSOR:
      SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));
      SetWindowLongPtrA(window, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_COMMAND:  // Escape: the window stays until the run is done
      return TRUE;
  }
  return FALSE;
}

// Posted to the busy window when the run's thread is done.
constexpr UINT kRunDone = WM_APP + 1;

class Win32DialogFront : public DialogFront {
 public:
  // The busy window is modeless and has no owner. If it cannot be created, the work runs on this
  // thread and the owner is enabled again. Otherwise a worker thread runs `work` while this thread
  // pumps messages, so windows keep painting, until the worker posts kRunDone or GetMessageA ends
  // the loop. Either way join waits for the work, which also keeps the captured `work` reference
  // valid. The owner is enabled before the busy window is destroyed so activation can return to
  // it.
  void RunWhileBusy(const std::function<void()>& work) override {
    // A preview runs with the dialog open: it takes no input meanwhile.
    HWND owner = GetActiveWindow();
    if (owner != nullptr) EnableWindow(owner, FALSE);
    HWND busy = CreateDialogParamA(Instance(),
                                   MAKEINTRESOURCEA(IDD_BUSY_WINDOW), nullptr,
                                   BusyProc, 0);
    if (busy == nullptr) {
      work();
      if (owner != nullptr) EnableWindow(owner, TRUE);
      return;
    }
    std::thread worker([&work, busy] {
      work();
      PostMessageA(busy, kRunDone, 0, 0);
    });
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      if (message.hwnd == busy && message.message == kRunDone) break;
      // Lets the busy window handle its own keyboard input, such as Escape, before normal
      // dispatch.
      if (!IsDialogMessageA(busy, &message)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
    worker.join();
    if (owner != nullptr) EnableWindow(owner, TRUE);
    DestroyWindow(busy);
    if (owner != nullptr) SetForegroundWindow(owner);
  }

  // The session lives on this stack for the modal run. Detach follows once the window, and with it
  // the seams, is gone.
  void ShowResult(CResultDlg& dlg) override {
    ResultSession session;
    session.dlg = &dlg;
    DialogBoxParamA(Instance(), MAKEINTRESOURCEA(IDD_RESULT_WINDOW), nullptr,
                    ResultProc, reinterpret_cast<LPARAM>(&session));
    dlg.Detach();
  }

  // The icon is loaded before the dialog starts because OnInitDialog sets it. Any result but
  // kIdOk, including -1 when the dialog cannot be created, becomes kIdCancel.
  int DoModal(CUpgradeDlg& dlg) override {
    Session session;
    session.dlg = &dlg;
    session.icon = LoadIconA(Instance(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    INT_PTR result = DialogBoxParamA(
        Instance(), MAKEINTRESOURCEA(IDD_UPGRADE_DIALOG), nullptr, UpgradeProc,
        reinterpret_cast<LPARAM>(&session));
    dlg.Detach();
    return result == kIdOk ? kIdOk : kIdCancel;
  }
};

}  // namespace

// The arguments and `why` go unused; this front is always made and never reports a reason.
std::unique_ptr<DialogFront> OpenDialogFront(int& /*argc*/, char** /*argv*/,
                                             std::string* /*why*/) {
  return std::make_unique<Win32DialogFront>();
}
