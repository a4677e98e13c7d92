// The profile tests' folder, and the list form as a string.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/testing/temp_dir.h"
#include "profile/profile_cache.h"

namespace profile_test {

// The one test folder, for the profile tests: the profile cache is dropped
// on entry and exit so no test sees another's documents.
class ProfileTempDir : public platform::testing::TempDir {
 public:
  ProfileTempDir() { profile::DropCacheForTesting(); }
  ~ProfileTempDir() { profile::DropCacheForTesting(); }
};

// Strings in list form: each NUL-ended, one more NUL at the end.
inline std::string List(std::initializer_list<std::string> items) {
  std::string out;
  for (const std::string& item : items) {
    out += item;
    out.push_back('\0');
  }
  out.push_back('\0');
  return out;
}

}  // namespace profile_test
