// One run per installation at a time. A run, a backup or an undo takes the
// installation's lock before it writes anything and holds it to its end:
// the file inilifter.lock in the new installation's folder, beside INIT
// (never inside it, so backups and undo never carry it). It says who holds
// it, so a second run is refused with the first one named. The system
// drops the lock when its process ends, however it ends; the file is
// removed only at a clean end, so one found at the next start tells that a
// run was cut off.
#pragma once

#include <memory>
#include <string>
#include <vector>

class InstallationLock;

struct InstallationLockResult {
  // Held while it lives; several holders in one process share one lock.
  // Null when refused, or when no lock file can be made there (then
  // `notes` says why; the run goes on, as the folder it would lie in is
  // missing or takes no files).
  std::shared_ptr<InstallationLock> lock;
  // Set when another run holds the installation: one line naming it.
  std::string refusal;
  // What the caller should tell: a run found cut off, a lock not taken.
  std::vector<std::string> notes;
};

// The lock file's path text for the new installation whose INIT folder is
// `init_folder` (InitFolderOf).
std::string InstallationLockPath(const std::string& init_folder);

// Takes the lock of the installation whose INIT folder is `init_folder`
// for `command` (the command as the user gave it, recorded for whoever is
// held off).
InstallationLockResult LockInstallation(const std::string& init_folder,
                                        const std::string& command);
