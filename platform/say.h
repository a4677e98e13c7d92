// What the program tells its user beside the run log: a line on standard
// error after the program's name, the same from every layer.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

inline void Say(const std::string& line) {
  std::fprintf(stderr, "inilifter: %s\n", line.c_str());
}

}  // namespace platform
