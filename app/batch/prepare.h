// The jobs of --prepare: for each backup of an old installation, a copy of
// the new software's fresh installation named like the backup, converted
// from it.
#pragma once

#include <string>
#include <vector>

#include "app/batch/job_list.h"

// One job per backup: "BACKUP | OUT\<name of BACKUP>", its copy to be made
// from `fresh` (the batch makes it when the job starts, under a temporary
// name renamed into place once complete). Returns false, with *error,
// before anything is made: a backup without a name of its own, a "|" in a
// folder, or a name used twice (without regard to case).
bool PlanPrepare(const std::string& fresh, const std::string& out,
                 const std::vector<std::string>& backups,
                 std::vector<BatchJob>* jobs, std::string* error);

// Makes `job`'s copy of the fresh installation unless it is there already.
// The copy is made as <name>.inilifter-partial beside it and renamed into
// place once complete and checked, so an interrupted copy never looks
// made. False, with *error, when it cannot be made (nothing is left).
bool MakeFreshCopy(const BatchJob& job, std::string* error);

// Removes a copy an interrupted batch left half made.
bool DropPartialCopy(const BatchJob& job, std::string* error);

// The tail a preview runs for `job` while its copy is not made yet: the
// backup into the fresh installation itself, which a preview leaves as it
// is.
std::string PreviewTail(const BatchJob& job);
