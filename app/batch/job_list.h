// The jobs of a batch: one command tail per line of a job list, as the
// unattended mode takes it ("OLD | NEW [| V1]"); blank lines and lines that
// begin with "#" are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct BatchJob {
  int line = 0;                  // in the job list, from 1; 0 for --prepare
  std::string tail;              // the command tail, trimmed
  std::string new_installation;  // its second field, trimmed
  std::string name;              // unique in the batch; names its report
  std::string fresh;  // --prepare: the installation to copy as the new one
};

// Reads a job list. Returns false, with *error naming the line, when a line
// is no valid tail (no "|", an empty folder field, a third field other than
// V1, more than three fields), when two jobs name the same new installation
// (they would write one folder at once), or when there is no job.
bool ReadJobList(std::string_view text, std::vector<BatchJob>* jobs,
                 std::string* error);

// Checks one tail as ReadJobList does; on success fills the job's tail,
// new installation and name (from `name_hint` and the new installation).
bool MakeBatchJob(std::string_view tail, const std::string& name_hint,
                  BatchJob* job, std::string* error);

// `text` turned into a file name: letters, digits, "-", "_" and "." stay,
// anything else becomes "_"; never empty, never only dots.
std::string FileNameOf(std::string_view text);

// The last component of a folder path text ("\" or "/" separate).
std::string LastComponent(std::string_view folder);
