// What a run changed in the new INIT folder: every file with its change,
// the settings of each INI file that changed, and the wrong entries,
// warnings and errors of the run log. Made from what a WriteRecorder saw
// written; the same for a preview and the real run that follows it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/ini_diff.h"
#include "platform/write_recorder.h"

enum class FileChangeKind { kCreated, kReplaced, kSame, kUnchanged };

// "created", "replaced", "same" (replaced with the same bytes), "unchanged"
// (left alone).
const char* FileChangeName(FileChangeKind kind);

struct FileChange {
  std::string path;  // relative to the INIT folder, "/" between folders
  FileChangeKind change = FileChangeKind::kUnchanged;
  bool ini = false;                    // an INI file: settings compared
  std::vector<SectionChange> sections;  // of a created or replaced INI file
};

struct WrongEntry {
  std::string section;
  std::string line;
};

struct ChangeReport {
  std::string init_folder;  // path text of the new INIT folder
  int result = 0;           // the run's exit code: 0 or -1
  std::vector<FileChange> files;
  std::vector<WrongEntry> wrong_entries;
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
};

// Run-log lines of interest, from the run log's text.
void ReadRunLog(std::string_view run_log, ChangeReport* report);

// Walks `init_folder` through the current file system and compares each
// file with its state before the run (`written` from a WriteRecorder that
// kept every write). Files are listed depth first in folder order.
ChangeReport BuildChangeReport(
    const std::string& init_folder,
    const std::map<std::string, platform::WrittenFile>& written,
    std::string_view run_log, int result);

// Settings the run's whole-file rewrites (the INI engine's writes) changed,
// from each rewritten file's state before its first rewrite.
int SettingsRewritten(
    const std::map<std::string, platform::WrittenFile>& written);

// The report as JSON (schema in README) and as readable text.
std::string ReportJson(const ChangeReport& report);
std::string ReportText(const ChangeReport& report);
