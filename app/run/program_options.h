// The program's options, which stand before the command tail:
//   inilifter [--preview] [--backup] [--report FILE] OLD | NEW [| V1]
//   inilifter --undo NEW-INSTALLATION
// "--" ends the options; the tail after them is joined as JoinCommandTail
// joins it.
#pragma once

#include <string>

struct ProgramOptions {
  bool help = false;
  bool version = false;
  bool preview = false;
  bool backup = false;
  std::string report;  // report file, "-" for standard output; empty: none
  bool undo = false;
  std::string undo_installation;
  std::string tail;  // the command tail, as the system sees it
};

// Parses argv. Returns false, with *error one line saying what is wrong,
// for an unknown option, an option after the tail, an option without its
// value, or options that do not go together.
bool ParseProgramOptions(int argc, const char* const argv[],
                         ProgramOptions* options, std::string* error);
