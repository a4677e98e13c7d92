// Which jobs of a batch may run at the same moment. A run holds its files
// without sharing while it tries them (the trial open before the progress
// transfer), as the target system does, so two jobs that read one old
// installation, or where one reads what another writes, must take turns;
// jobs on folders of their own run side by side. Folders are compared
// where they really lie (links followed, case not told apart), so two
// spellings of one folder are one folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/batch/job_list.h"

// The init folders a job's tail reads and writes, as keys of where they
// really lie (empty when a folder cannot be resolved: such a job claims
// nothing and its run reports the folder).
struct JobFolders {
  std::string old_init;
  std::string new_init;

  // Whether the two jobs touch one init folder.
  bool Shares(const JobFolders& other) const;
};

JobFolders FoldersOfTail(const std::string& tail);

// Refuses a batch in which two jobs name one new installation as it really
// lies (one folder spelled twice, or reached through a link): both would
// write it at once. False, with *error naming both jobs.
bool RefuseSharedNewInstallations(const std::vector<BatchJob>& jobs,
                                  std::string* error);

// The first of `waiting` (indexes into `folders`) that shares no folder
// with any of `running`, or waiting.size() when each must wait.
std::size_t FirstFree(const std::vector<JobFolders>& folders,
                      const std::vector<std::size_t>& waiting,
                      const std::vector<std::size_t>& running);
