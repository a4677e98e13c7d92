#include <io.h>

#include <algorithm>

#include <thread>

#include "platform/child_process.h"
#include "platform/win32_api.h"

namespace platform {

struct ChildProcess::Handle {
  HANDLE process = nullptr;
};

namespace {

// One argument quoted so that the child's C runtime reads it back as it is:
// backslashes count only before a double quote.
std::wstring QuotedArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return arg;
  }
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// Program texts are in the ANSI code page, as the rest of the host layer
// takes them.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(),
                              static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                      wide.data(), n);
  return wide;
}

HANDLE InheritableHandle(std::FILE* stream) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (running_) {
    Kill();
    Reap(true);
  }
  if (handle_ != nullptr && handle_->process != nullptr) {
    CloseHandle(handle_->process);
  }
  delete handle_;
}

Error ChildProcess::Start(const std::string& program,
                          const std::vector<std::string>& args,
                          std::FILE* out, std::FILE* err) {
  if (running_) return Error(Error::kSharingViolation, program);
  std::fflush(out);
  std::fflush(err);
  std::wstring command_line = QuotedArgument(Wide(program));
  for (const std::string& arg : args) {
    command_line += L' ';
    command_line += QuotedArgument(Wide(arg));
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = InheritableHandle(out);
  startup.hStdError = InheritableHandle(err);
  PROCESS_INFORMATION info{};
  // No console at all: the jobs print into their streams. A console of its
  // own (CREATE_NO_WINDOW) is a hidden console host beside each child,
  // which under Wine now and then outlived a killed child and kept the
  // caller's own output open.
  BOOL started = CreateProcessW(Wide(program).c_str(), command_line.data(),
                                nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                nullptr, nullptr, &startup, &info);
  DWORD code = GetLastError();
  if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
  if (!started) return WindowsError(program, code);
  CloseHandle(info.hThread);
  if (handle_ == nullptr) handle_ = new Handle;
  if (handle_->process != nullptr) CloseHandle(handle_->process);
  handle_->process = info.hProcess;
  running_ = true;
  killed_ = exited_ = false;
  exit_code_ = signal_ = 0;
  return Error();
}

void ChildProcess::Kill() {
  if (!running_) return;
  killed_ = true;
  TerminateProcess(handle_->process, 1);
}

bool ChildProcess::Reap(bool block) {
  if (!running_) return false;
  if (WaitForSingleObject(handle_->process, block ? INFINITE : 0) !=
      WAIT_OBJECT_0) {
    return false;
  }
  running_ = false;
  DWORD code = 0;
  GetExitCodeProcess(handle_->process, &code);
  if (!killed_) {
    exited_ = true;
    exit_code_ = static_cast<int>(code);
  }
  return true;
}

std::string ChildProcess::HowItEnded() const {
  if (running_) return "running";
  if (exited_) return "exit code " + std::to_string(exit_code_);
  return "killed";
}

std::optional<std::size_t> WaitForAny(std::span<ChildProcess* const> children,
                                      std::chrono::milliseconds timeout) {
  std::vector<HANDLE> handles;
  std::vector<std::size_t> index;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i] == nullptr || !children[i]->running()) continue;
    handles.push_back(children[i]->handle_->process);
    index.push_back(i);
  }
  if (handles.empty()) return std::nullopt;
  // One wait takes at most MAXIMUM_WAIT_OBJECTS handles: beyond that, the
  // first ones are asked first.
  DWORD count = static_cast<DWORD>(
      std::min<std::size_t>(handles.size(), MAXIMUM_WAIT_OBJECTS));
  DWORD waited = WaitForMultipleObjects(count, handles.data(), FALSE,
                                        static_cast<DWORD>(timeout.count()));
  if (waited >= WAIT_OBJECT_0 + count) return std::nullopt;
  std::size_t i = index[waited - WAIT_OBJECT_0];
  children[i]->Reap(true);
  return i;
}

unsigned ProcessorCount() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace platform
