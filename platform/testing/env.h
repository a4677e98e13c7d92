// Setting and removing environment variables in tests, on either host.
#pragma once

#include <cstdlib>
#include <string>

namespace platform::testing {

inline void SetEnv(const std::string& name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value.c_str());
#else
  setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void UnsetEnv(const std::string& name) {
#ifdef _WIN32
  _putenv_s(name.c_str(), "");  // an empty value removes it
#else
  unsetenv(name.c_str());
#endif
}

}  // namespace platform::testing
