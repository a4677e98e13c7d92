// Backup of the new INIT folder before a run changes it, and the undo that
// puts the newest backup back. Everything goes through platform::Fs(); the
// caller holds the installation's lock (installation_lock.h), so no other
// run of this program writes beside the folder meanwhile.
//
// A backup lies beside the folder as <NAME>.before-inilifter-<STAMP>-<SEQ>,
// where NAME is the name the folder is given by ("INIT"), STAMP the local
// time YYYYMMDD-HHMMSS and SEQ one more than the highest sequence beside it:
// the sequence, not the clock, says which backup is the newest. It holds the
// copy under the folder's own name as spelled on disk ("init" stays "init")
// and its manifest (backup_manifest.h). It is written as
// <NAME>.inilifter-partial-<STAMP>-<SEQ> and renamed only once the copy
// matches the manifest, so a backup cut short never carries a backup's name.
#pragma once

#include <string>
#include <vector>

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
// the copy against the manifest made from the folder. On success sets
// *backup (its path text). On failure sets *error, removes what it copied
// and returns false; the folder itself is only read. Partial backups left
// by an interrupted run are removed first, each told in `notes`.
bool BackUpInitFolder(const std::string& init_folder, const std::string& stamp,
                      std::string* backup, std::string* error,
                      std::vector<std::string>* notes = nullptr);

// Whether any backup of `init_folder` lies beside it, whole or not: a look
// that writes nothing, for refusing an undo before its lock is taken.
bool HasBackups(const std::string& init_folder);

// Puts the newest backup of `init_folder` in its place, under the name the
// folder had when it was backed up. The backup is first checked against its
// manifest: one that does not match (or has none) is refused, and nothing
// changes. The current folder is then renamed aside
// (<NAME>.undone-inilifter-<STAMP>) and removed (links in it removed, never
// followed) only once the backup has taken its place; when that rename
// fails the current folder is put back. On success sets *restored (the
// backup's name) and *note (what became of the folder it replaced). On
// failure sets *error and returns false, having lost nothing. Partial
// backups found beside are told in `notes`, never restored.
bool UndoFromBackup(const std::string& init_folder, const std::string& stamp,
                    std::string* restored, std::string* note,
                    std::string* error,
                    std::vector<std::string>* notes = nullptr);

// Copies the folder `from` whole into the folder `to`, which it creates (it
// must not exist), and checks the copy against a manifest made from `from`.
// On failure sets *error and removes what it copied; `from` is only read.
bool CopyFolderChecked(const std::string& from, const std::string& to,
                       std::string* error);

// As CopyFolderChecked, but each file of the copy is another name of the
// original's (FileSystem::LinkFile), so there is nothing to check: a copy
// that costs no file's bytes, for as long as nothing changes the files in
// place (the host gives a file with other names a copy of its own before
// it does). Fails where the host or volume has no such links; nothing is
// left.
bool LinkFolderTree(const std::string& from, const std::string& to,
                    std::string* error);

// Removes `folder` and everything in it; a link is removed, never followed.
// Returns false when anything stays.
bool RemoveFolderTree(const std::string& folder);
