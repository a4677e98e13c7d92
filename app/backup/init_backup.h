// Backup of the new INIT folder before a run changes it, and the undo that
// puts the newest backup back. Everything goes through platform::Fs().
//
// A backup lies beside the folder as <NAME>.before-inilifter-<STAMP>, where
// NAME is the folder's own name ("INIT") and STAMP the local time
// YYYYMMDD-HHMMSS, with "-2", "-3", ... added when that name is taken.
#pragma once

#include <string>

// The new INIT folder the conversion writes, for the installation field of
// a command text (the driver's rule: the field itself when it names an init
// folder, else its INIT subfolder). Without a trailing separator; empty
// when the field is empty.
std::string InitFolderOf(const std::string& installation);

// The new installation's field of a command text ("OLD|NEW[|OPTION]"), or
// empty when it has none.
std::string NewInstallationOf(const std::string& command_text);

// The local time as YYYYMMDD-HHMMSS.
std::string TimeStamp();

// Copies `init_folder` whole into a new backup folder beside it and checks
// the copy file by file. On success sets *backup (its path text). On
// failure sets *error, removes what it copied and returns false; the
// folder itself is only read.
bool BackUpInitFolder(const std::string& init_folder, const std::string& stamp,
                      std::string* backup, std::string* error);

// Puts the newest backup of `init_folder` in its place. The current folder
// is first renamed aside (<NAME>.undone-inilifter-<STAMP>) and removed only
// once the backup has taken its place; when that rename fails the current
// folder is put back. On success sets *restored (the backup's name) and
// *note (what became of the folder it replaced). On failure sets *error and
// returns false, having lost nothing.
bool UndoFromBackup(const std::string& init_folder, const std::string& stamp,
                    std::string* restored, std::string* note,
                    std::string* error);

// Copies the folder `from` whole into the folder `to`, which it creates (it
// must not exist), and checks the copy file by file. On failure sets *error
// and removes what it copied; `from` is only read.
bool CopyFolderChecked(const std::string& from, const std::string& to,
                       std::string* error);

// Removes `folder` and everything in it. Returns false when anything stays.
bool RemoveFolderTree(const std::string& folder);
