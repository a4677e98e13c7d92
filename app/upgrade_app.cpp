/*
 * Drives one unattended upgrade run from the command tail that follows the program name. First the
 * progress settings listed in the list file are carried from the old installation's progress INI
 * into the new one. Then the same tail goes to init_convert as a two-element argv, together with
 * the resolved run log path. An empty tail goes to RunDialog, which only prints a notice.
 * InitInstance does all the work; ExitInstance then drops the reporter and returns the
 * conversion's result.
 */
#include "app/upgrade_app.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "app/command_tail.h"
#include "app/file_errors.h"
#include "app/ini_transfer.h"
#include "app/log_path_resolver.h"
#include "app/named_paths.h"
#include "app/reporter.h"
#include "convert/init_convert.h"
#include "platform/file_system.h"

namespace {

// A bare name that RunLogPath turns into a full path through CLogPathResolver.
constexpr const char* kRunLogName = "inilifter.log";
constexpr const char* kNoSeparator =
    "No | separator found in commandline argument.";
constexpr const char* kNoDialog =
    "inilifter: the upgrade dialog is not available in this build; run it "
    "unattended: inilifter \"OLD-INSTALLATION | NEW-INSTALLATION [| V1]\" "
    "(see inilifter --help)\n";
// The framework's own exit value, which would take precedence when non-zero.
constexpr int kFrameworkExitCode = 0;

// Deleter for HeldFile; unique_ptr calls it only for a non-null pointer, so fclose never sees
// null.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using HeldFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` without sharing; on failure reports the file-error text.
HeldFile OpenOrReport(const std::string& path, platform::OpenMode mode) {
  // The error number OpenExclusive leaves here goes through FileErrorCause and FileErrorText into
  // the report, together with the path.
  int error = 0;
  HeldFile file(platform::Fs().OpenExclusive(path, mode, &error));
  if (!file) {
    GetReporter()->Report(FileErrorText(platform::FileErrorCause(error), path));
  }
  return file;
}

// Builds an argv shaped like main's, so init_convert sees the whole tail as its single argument.
// The strings are copied because argv needs mutable char pointers, and the copies outlive the
// call.
int RunWithCommandText(const std::string& app_name,
                       const std::string& command_text) {
  std::string name = app_name;
  std::string text = command_text;
  char* argv[] = {name.data(), text.data(), nullptr};
  return RunConversion(2, argv);
}

}  // namespace

// Resolve rewrites the string in place, so the bare log name becomes the path the resolver picks.
std::string RunLogPath() {
  std::string log_path = kRunLogName;
  CLogPathResolver().Resolve(log_path);
  return log_path;
}

int RunConversion(int argc, char* argv[]) {
  std::string log_path = RunLogPath();
  return init_convert(argc, argv, log_path.c_str());
}

// m_nConvertResult starts at 0, so a run that only shows the dialog notice exits with 0.
CUpgradeApp::CUpgradeApp(std::string app_name, std::string command_tail,
                         std::string help_file_path)
    : m_nConvertResult(0),
      m_strAppName(std::move(app_name)),
      m_strCmdLine(std::move(command_tail)),
      m_strHelpFilePath(std::move(help_file_path)) {
  // A failure here keeps the bare name: the run log then lies in the
  // working folder.
  try {
    // Works on a copy so that if Resolve throws, the global keeps its bare name and is never left
    // half-changed.
    std::string resolved = g_strLogFile;
    CLogPathResolver().Resolve(resolved);
    g_strLogFile = std::move(resolved);
  } catch (const std::exception&) {
  }
}

bool CUpgradeApp::InitInstance() {
  if (m_strCmdLine.empty()) {
    RunDialog();
    return false;
  }
  // The progress transfer runs before the conversion. It returns nothing, so a failed transfer is
  // only reported and the conversion still runs.
  UpdateProgressFile();
  m_nConvertResult =
      RunWithCommandText(m_strAppName, MakeCommandText(m_strCmdLine));
  return false;
}

int CUpgradeApp::ExitInstance() {
  DeleteReporter();
  // The constant is 0, so this always falls through to the conversion's result.
  if (kFrameworkExitCode != 0) return kFrameworkExitCode;
  return m_nConvertResult;
}

void CUpgradeApp::RunDialog() {
  // Until the dialog exists nothing is run: the result stays 0.
  std::fputs(kNoDialog, stderr);
}

void CUpgradeApp::UpdateProgressFile() {
  const std::string& tail = m_strCmdLine;
  // Set first so that every report below, including the missing separator, lands in the run log.
  SetReporterFile(g_strLogFile);
  // Worked case: for the tail "C:\OLD | C:\NEW | V1", first is 7, so the old part is "C:\OLD ".
  // Second is 16, so new_length is 16-7-1 = 8 and the new part is " C:\NEW ". With no second '|',
  // npos takes the rest of the tail.
  std::size_t first = tail.find('|');
  if (first == std::string::npos) {
    GetReporter()->Report(kNoSeparator);
    return;
  }
  std::string old_progress = PathInInstallation(
      std::string_view(tail).substr(0, first), g_strProgressIni);
  std::size_t second = tail.find('|', first + 1);
  std::size_t new_length =
      second == std::string::npos ? std::string::npos : second - first - 1;
  std::string new_progress = PathInInstallation(
      std::string_view(tail).substr(first + 1, new_length), g_strProgressIni);

  // The list is tried beside the program first; only when that cannot be opened is the default
  // folder used, joined with a backslash.
  std::string list_file = ProgramFolder(m_strHelpFilePath) + g_strProgressList;
  if (!CanOpenForReading(list_file)) {
    list_file = g_strDefaultListDir + "\\" + g_strProgressList;
  }
  // The CIniTransfer is built only once all three files could be opened and closed again. It lives
  // only for this block.
  if (CanOpenFiles(old_progress, new_progress, list_file)) {
    CIniTransfer transfer(list_file, old_progress, new_progress);
  }
}

// Opens in order: old file for reading, new file for read-write, then the list. It stops at the
// first failure, so only that file is reported.
bool CUpgradeApp::CanOpenFiles(const std::string& old_progress,
                               const std::string& new_progress,
                               const std::string& list_file) {
  // All three are held together and closed on return.
  HeldFile old_file = OpenOrReport(old_progress, platform::OpenMode::kRead);
  if (!old_file) return false;
  HeldFile new_file =
      OpenOrReport(new_progress, platform::OpenMode::kReadWrite);
  if (!new_file) return false;
  HeldFile list = OpenOrReport(list_file, platform::OpenMode::kRead);
  return list != nullptr;
}

// Unlike OpenOrReport this reports nothing, so a list missing beside the program stays silent
// before the fallback is tried.
bool CUpgradeApp::CanOpenForReading(const std::string& path) {
  int error = 0;
  HeldFile file(
      platform::Fs().OpenExclusive(path, platform::OpenMode::kRead, &error));
  return file != nullptr;
}
