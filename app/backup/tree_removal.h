// Removal of a folder tree that never follows a link: a link (POSIX
// symbolic link, Windows junction or other reparse point) is removed
// itself, and what it points at is left as it is.
#pragma once

#include <string>

// Removes `folder` and everything in it through platform::Fs(). When
// `folder` is itself a link, only the link goes. False when anything stays.
bool RemoveTree(const std::string& folder);
