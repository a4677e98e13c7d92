/*
 * Looks for signs that the old and new installation folders were given the wrong way round. Three
 * independent checks read, before the run, the registry's installation folder, the last command
 * line in the run log, and which listed progress settings are set in each installation's progress
 * INI. Each check returns a sentence or nothing. SwappedFolderSigns gathers them in a fixed order,
 * and SwappedFoldersText builds one message from them. Folders are compared by file key, so
 * different spellings of the same folder match.
 */
#include "app/run/direction_check.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "app/backup/init_backup.h"
#include "app/progress/named_paths.h"
#include "app/run/command_tail.h"
#include "app/run/log_path_resolver.h"
#include "convert/command_fields.h"
#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "profile/profile_cache.h"

namespace {

constexpr const char* kRunLine = "CONVERT: Para 1: ";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// An empty path or an empty file key never matches, so an unreadable folder is never taken for the
// same one.
bool SameFolder(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::string key_a = platform::Fs().FileKey(a);
  return !key_a.empty() && key_a == platform::Fs().FileKey(b);
}

// True when `folder` is `outer` or lies inside it.
bool LiesIn(const std::string& folder, const std::string& outer) {
  // Tests the whole path, then each prefix ending before a separator. For "C:\A\B", that is
  // "C:\A\B", then "C:\A", then "C:".
  for (std::size_t end = folder.size(); end > 0; --end) {
    if (end == folder.size() || IsSeparator(folder[end])) {
      if (SameFolder(folder.substr(0, end), outer)) return true;
    }
  }
  return false;
}

// The registry names the controller's installation, which is the new one.
std::optional<std::string> RegistrySign(const RunFolders& folders) {
  std::string installation;
  if (!CLogPathResolver().ReadInstallationDir(installation)) {
    return std::nullopt;
  }
  // Trailing separators are stripped, but at least three characters stay, so "C:\" keeps its
  // backslash.
  while (installation.size() > 3 && IsSeparator(installation.back())) {
    installation.pop_back();
  }
  // A sign only when the old folder lies in the registry's installation and the new one does not.
  if (!LiesIn(TrimWhiteSpace(folders.old_installation), installation) ||
      LiesIn(TrimWhiteSpace(folders.new_installation), installation)) {
    return std::nullopt;
  }
  return "the registry names " + installation +
         " as the controller's installation, and the folder given as old "
         "lies in it";
}

// The last run logged wrote into the folder now given as old.
std::optional<std::string> RunLogSign(const RunFolders& folders) {
  std::string log;
  if (!platform::Fs().ReadFile(folders.run_log, &log).ok()) {
    return std::nullopt;
  }
  // rfind takes the last logged run.
  std::size_t at = log.rfind(kRunLine);
  if (at == std::string::npos) return std::nullopt;
  std::size_t start = at + std::string_view(kRunLine).size();
  // With no line end after it, find_first_of gives npos and substr takes the rest of the log.
  std::string command = log.substr(start, log.find_first_of("\r\n", start) - start);
  const std::optional<FolderFields> fields = folder_fields(command);
  if (!fields) return std::nullopt;
  const std::string written =
      InitFolderOf(TrimWhiteSpace(std::string(fields->new_folder)));
  // A sign only when the logged run's INIT folder matches the old one's and not the new one's.
  if (!SameFolder(written,
                  InitFolderOf(TrimWhiteSpace(folders.old_installation))) ||
      SameFolder(written,
                 InitFolderOf(TrimWhiteSpace(folders.new_installation)))) {
    return std::nullopt;
  }
  return "the run log " + folders.run_log +
         " shows an earlier run that wrote into the folder given as old";
}

bool IsSet(std::optional<std::string_view> value) {
  // A missing value, an empty one or "0" counts as not set.
  return value && !value->empty() && *value != "0";
}

// The site's settings are in the new PROGRESS.INI, not in the old one.
std::optional<std::string> ProgressSign(const RunFolders& folders) {
  std::vector<std::pair<std::string, std::string>> keys;
  // Every line of every section gives a key: an entry's key, or the line's whole text otherwise.
  // Empty lines and lines starting with ';' are skipped. Without a list document there are no
  // keys, so no sign.
  if (const profile::IniDocument* list = profile::CurrentDocument(folders.list_file)) {
    for (std::string_view section : list->SectionNames()) {
      for (const profile::SectionLine& line : list->SectionLines(section)) {
        std::string_view key = line.entry ? line.key : line.text;
        if (!key.empty() && key.front() != ';') {
          keys.emplace_back(std::string(section), std::string(key));
        }
      }
    }
  }
  auto set_in = [&keys](const std::string& file) {
    // A file without a document leaves every key unset.
    std::vector<bool> set(keys.size(), false);
    if (const profile::IniDocument* doc = profile::CurrentDocument(file)) {
      for (std::size_t i = 0; i < keys.size(); ++i) {
        set[i] = IsSet(doc->Value(keys[i].first, keys[i].second));
      }
    }
    return set;
  };
  const std::vector<bool> in_old = set_in(
      PathInInstallation(folders.old_installation, g_strProgressIni));
  const std::vector<bool> in_new = set_in(
      PathInInstallation(folders.new_installation, g_strProgressIni));
  std::size_t only_new = 0;
  std::size_t only_old = 0;
  std::string names;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (in_new[i] && !in_old[i]) {
      ++only_new;
      names += (names.empty() ? "" : ", ") + keys[i].second;
    }
    if (in_old[i] && !in_new[i]) ++only_old;
  }
  // A fresh installation starts with these blank or 0; a few set in both
  // or in the new one alone are no sign.
  if (only_old > 0 || only_new < 2) return std::nullopt;
  return "the new PROGRESS.INI holds " + std::to_string(only_new) +
         " progress settings that the old one lacks (" + names + ")";
}

}  // namespace

std::vector<std::string> SwappedFolderSigns(const RunFolders& folders) {
  std::vector<std::string> signs;
  // Each check runs whatever the earlier ones found.
  for (auto sign : {RegistrySign, RunLogSign, ProgressSign}) {
    if (std::optional<std::string> found = sign(folders)) {
      signs.push_back(std::move(*found));
    }
  }
  return signs;
}

std::string SwappedFoldersText(const RunFolders& folders,
                               const std::vector<std::string>& signs) {
  std::string text = "The folders may be the wrong way round: old '" +
                     folders.old_installation + "', new '" +
                     folders.new_installation + "'.";
  for (const std::string& sign : signs) {
    std::string sentence = sign;
    // Each sign starts in lower case, so its first letter is raised to begin a sentence.
    sentence[0] = platform::AsciiUpper(sentence[0]);
    text += " " + sentence + ".";
  }
  return text + " A run this way would overwrite the old installation's "
                "settings with the new one's.";
}
