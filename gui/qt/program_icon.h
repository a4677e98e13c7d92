// The program icon: two init folders with an arrow from the old to the new.
#pragma once

#include <QIcon>

// The icon in 32 x 32 and 16 x 16 pixels, painted from the drawing in
// gui/program_icon_drawing.h.
QIcon ProgramIcon();
