// Where the run log lies: the log folder of the installation named in the
// registry, else the root of drive c:.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// From now on the log folder is `folder` (a path text), whatever the
// registry names: a batch puts each job's run log into the job's own
// installation. Empty: the usual place again.
void SetLogFolder(std::string folder);

// Bytes the registry value of the installation folder may take with its
// terminator; a longer value is not found.
inline constexpr std::size_t kInstallationDirValueSize = 260;
// Characters a folder path may have and still be tested.
inline constexpr std::size_t kMaxFolderPathLength = 260;

// Turns a bare file name into a full path.
class CPathResolver {
 public:
  virtual ~CPathResolver() = default;
  // Replaces `name` by its full path and returns it.
  virtual std::string Resolve(std::string& name) = 0;
};

// Places names in the log folder, which it looks up on every call.
class CLogPathResolver : public CPathResolver {
 public:
  std::string Resolve(std::string& name) override;

  // The folder SetLogFolder set, else the installation's "Log" folder, else
  // its "Roboter\Log" folder, else "c:", always followed by "\".
  void GetLogFolder(std::string& folder);
  // True when the registry names the installation folder; `dir` then holds
  // it, trimmed and ending in "\".
  bool ReadInstallationDir(std::string& dir);
  // True when `path` (at most 260 characters) names an existing folder.
  bool IsExistingFolder(const std::string& path);
};

// The installation folder made from the registry's raw value: trimmed, and
// followed by "\" unless it ends with one. Nothing for a missing or blank
// value.
std::optional<std::string> InstallationDirFromValue(
    const std::optional<std::string>& value);
