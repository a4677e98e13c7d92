/*
 * Finds the folder for log files and reads the installation folder from the registry. A folder
 * given to SetLogFolder comes first. Otherwise GetLogFolder starts from a default drive and takes
 * the first existing subfolder from kLogSubfolders under the registry's installation folder. Both
 * folders are returned with a trailing backslash.
 */
#include "app/run/log_path_resolver.h"

#include <array>
#include <cstdint>

#include "app/run/command_tail.h"
#include "platform/file_system.h"
#include "platform/registry.h"

namespace {

constexpr const char* kInstallationKey = "SOFTWARE\\Tarkwerk\\Version";
constexpr const char* kInstallationValue = "InstallationDir";
// Used when the registry names no installation or no listed subfolder exists; it becomes "c:\"
// once the backslash is added.
constexpr const char* kDefaultLogDrive = "c:";
// Tried in this order below the installation folder.
constexpr std::array<const char*, 2> kLogSubfolders = {"Log", "Roboter\\Log"};

// Shared by SetLogFolder and GetLogFolder; empty means no folder was set.
std::string& LogFolderSet() {
  static std::string folder;
  return folder;
}

}  // namespace

void SetLogFolder(std::string folder) {
  // Trailing separators are stripped because GetLogFolder adds one backslash, so "D:\Logs\" is
  // kept as "D:\Logs".
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) {
    folder.pop_back();
  }
  LogFolderSet() = std::move(folder);
}

std::optional<std::string> InstallationDirFromValue(
    const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string dir = TrimWhiteSpace(*value);
  if (dir.empty()) return std::nullopt;
  // The installation folder always ends in a backslash, so a subfolder name can be appended
  // directly.
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

// The log folder is put before name in place, and the result is also returned.
std::string CLogPathResolver::Resolve(std::string& name) {
  std::string folder;
  GetLogFolder(folder);
  name = folder + name;
  return name;
}

void CLogPathResolver::GetLogFolder(std::string& folder) {
  if (!LogFolderSet().empty()) {
    folder = LogFolderSet() + '\\';
    return;
  }
  folder = kDefaultLogDrive;
  std::string installation;
  if (ReadInstallationDir(installation)) {
    for (const char* subfolder : kLogSubfolders) {
      std::string candidate = installation + subfolder;
      if (IsExistingFolder(candidate)) {
        folder = candidate;
        break;
      }
    }
  }
  folder += '\\';
}

bool CLogPathResolver::ReadInstallationDir(std::string& dir) {
  std::optional<std::string> found =
      InstallationDirFromValue(platform::ReadLocalMachineString(
          kInstallationKey, kInstallationValue, kInstallationDirValueSize));
  if (!found) return false;
  dir = *found;
  return true;
}

bool CLogPathResolver::IsExistingFolder(const std::string& path) {
  // A path over kMaxFolderPathLength is taken as no folder, without asking the file system.
  if (path.size() > kMaxFolderPathLength) return false;
  std::uint32_t attributes = platform::Fs().GetAttributes(path);
  if (attributes == platform::kInvalidAttributes) return false;
  return (attributes & platform::kAttrDirectory) != 0;
}
