// Signs, read before anything is written, that the folders of a run were
// given the wrong way round: the new installation as old and the old as
// new. Such a run would carry the fresh installation's values over the
// site's own. Each sign is a sentence naming what was found; none is proof,
// so the dialog asks and the unattended run warns and goes on.
#pragma once

#include <string>
#include <vector>

struct RunFolders {
  std::string old_installation;  // fields of the command text, as given
  std::string new_installation;
  std::string list_file;  // the key list of the progress settings
  std::string run_log;    // the run log the run would empty
};

// The signs found, strongest first; empty when none.
std::vector<std::string> SwappedFolderSigns(const RunFolders& folders);

// The question or warning text: both folders, then the signs.
std::string SwappedFoldersText(const RunFolders& folders,
                               const std::vector<std::string>& signs);
