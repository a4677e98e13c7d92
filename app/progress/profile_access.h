// The private-profile calls of the INI model, behind one seam so that a test
// can record them or make one fail.
#pragma once

#include <cstdint>

#include "profile/private_profile.h"

class ProfileAccess {
 public:
  virtual ~ProfileAccess() = default;

  virtual std::uint32_t GetPrivateProfileStringA(
      const char* section, const char* key, const char* default_value,
      char* buffer, std::uint32_t size, const char* file) {
    return profile::GetPrivateProfileStringA(section, key, default_value,
                                             buffer, size, file);
  }
  virtual std::uint32_t GetPrivateProfileSectionA(const char* section,
                                                  char* buffer,
                                                  std::uint32_t size,
                                                  const char* file) {
    return profile::GetPrivateProfileSectionA(section, buffer, size, file);
  }
  virtual std::uint32_t GetPrivateProfileSectionNamesA(char* buffer,
                                                       std::uint32_t size,
                                                       const char* file) {
    return profile::GetPrivateProfileSectionNamesA(buffer, size, file);
  }
  virtual int WritePrivateProfileStringA(const char* section, const char* key,
                                         const char* value, const char* file) {
    return profile::WritePrivateProfileStringA(section, key, value, file);
  }
};

// The calls in use: our INI engine's, unless a test installed others.
ProfileAccess& Profile();

// Makes `access` the calls in use for the lifetime of this object.
class ScopedProfileAccess {
 public:
  explicit ScopedProfileAccess(ProfileAccess& access);
  ~ScopedProfileAccess();
  ScopedProfileAccess(const ScopedProfileAccess&) = delete;
  ScopedProfileAccess& operator=(const ScopedProfileAccess&) = delete;

 private:
  ProfileAccess* previous_;
};
