// The program's options, which stand before the command tail:
//   inilifter [--preview] [--backup] [--report FILE] OLD | NEW [| V1]
//   inilifter --undo NEW-INSTALLATION
//   inilifter --batch JOBS [--jobs N] [--time-limit SECONDS] [--force] ...
//   inilifter --prepare NEW-SOFTWARE --out OUT [...] BACKUP...
// "--" ends the options; the tail after them is joined as JoinCommandTail
// joins it.
#pragma once

#include <string>
#include <vector>

struct ProgramOptions {
  bool help = false;
  bool version = false;
  bool preview = false;
  bool backup = false;
  std::string report;  // report file, "-" for standard output; empty: none
  bool undo = false;
  std::string undo_installation;
  std::string tail;  // the command tail, as the system sees it
  std::string log_folder;  // the run log's folder instead of the usual one
  std::string take_turns;  // a batch's job: the lock file of the jobs' turns
  std::string batch;       // job list file
  std::string prepare;     // the new software's fresh installation folder
  std::string out;         // --prepare: the folder the copies go in
  std::vector<std::string> backups;  // --prepare: the old installations
  unsigned jobs = 0;       // side by side; 0: one per processor
  unsigned time_limit = 600;  // seconds a batch job may take
  bool force = false;
};

// Parses argv. Returns false, with *error one line saying what is wrong,
// for an unknown option, an option after the tail, an option without its
// value, or options that do not go together.
bool ParseProgramOptions(int argc, const char* const argv[],
                         ProgramOptions* options, std::string* error);
