/*
 * Profile() returns the access installed by the newest live ScopedProfileAccess, else the default;
 * each scope restores its predecessor, so scopes must nest.
 */
#include "app/progress/profile_access.h"

namespace {

ProfileAccess g_engine_access;
ProfileAccess* g_access = &g_engine_access;

}  // namespace

ProfileAccess& Profile() { return *g_access; }

ScopedProfileAccess::ScopedProfileAccess(ProfileAccess& access)
    : previous_(g_access) {
  g_access = &access;
}

ScopedProfileAccess::~ScopedProfileAccess() { g_access = previous_; }
