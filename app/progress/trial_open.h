// The trial opens that come before a progress-settings transfer.
#pragma once

#include <string>

// Opens, each without sharing, the old progress file for reading, the new
// one for reading and writing (never created) and the key-list file for
// reading, in this order, and closes them again. Returns true when all three
// opened; otherwise reports the first failure's file-error text through the
// reporter and tries none after it.
bool CanOpenFiles(const std::string& old_progress,
                  const std::string& new_progress,
                  const std::string& list_file);

// True when `path` opens for reading; a failure is not reported.
bool CanOpenForReading(const std::string& path);
