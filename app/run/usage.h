// The program's usage text, and what it says when it has no dialog to show.
#pragma once

#include <string>

extern const char* const kUsage;

// Writes to standard error one line saying that the dialog cannot be shown
// (`why`: no display, a build without it, ...) and how to run unattended,
// then the usage.
void ReportNoDialog(const std::string& why);
