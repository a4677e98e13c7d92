// The Qt front is a module of its own (a run without the
// dialog never loads Qt); the program reaches it through this one entry.
#pragma once

class DialogFront;

// File name of the module, in the folder the build names relative to the
// program's (INILIFTER_QT_FRONT_DIR in gui/qt/CMakeLists.txt).
inline constexpr const char* kQtFrontModuleFile = "inilifter-qt-front.so";
inline constexpr const char* kQtFrontEntry = "InilifterOpenQtFront";

// Starts the toolkit (it may take its options from argc and argv, which must
// outlive the front) and returns the front; ends the program with our own
// line when the toolkit cannot start.
using OpenQtFrontFunction = DialogFront* (int& argc, char** argv);
extern "C" OpenQtFrontFunction InilifterOpenQtFront;
