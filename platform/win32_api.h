// Internal to the Windows host layer (and the Windows dialog front): the
// system's headers, without the macros that would rename our own calls.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// <windows.h> maps CopyFile to CopyFileA or CopyFileW; FileSystem has a
// CopyFile of its own. The system's function is called as CopyFileA.
#undef CopyFile
