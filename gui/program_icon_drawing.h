// The program icon's drawing on a 32 x 32 grid, the one both fronts show:
// gui/qt/program_icon.cpp paints it, and gui/win32/make_icon.py reads this
// file and writes gui/win32/inilifter.ico from it (a test checks that the
// .ico is what the script makes of it). The script reads the values below
// by their names and layout: keep one item to a pair of braces.
//
// The old init folder at the top left, the new one at the bottom right, and
// an arrow from the old into the new, in colours of the 16-colour palette.
#pragma once

namespace program_icon {

struct Colour {
  int red, green, blue;
};

// A folder with its tab, outlined: `left`, `top` is the tab's corner.
struct Folder {
  int left, top, width, height;
  Colour fill;
};

struct Bar {
  int x, y, width, height;
};

struct Point {
  int x, y;
};

inline constexpr Colour kOutline = {0x00, 0x00, 0x00};
inline constexpr Colour kOldFolder = {0x80, 0x80, 0x00};
inline constexpr Colour kNewFolder = {0xFF, 0xFF, 0x00};
inline constexpr Colour kArrow = {0x00, 0x00, 0xFF};

inline constexpr Folder kFolders[] = {
    {1, 2, 16, 13, kOldFolder},
    {14, 15, 17, 15, kNewFolder},
};

// The arrow: down from the old folder, then right, filled without outline.
inline constexpr Bar kArrowBars[] = {
    {5, 15, 3, 8},
    {5, 20, 5, 3},
};

// Its head, pointing right into the new folder: the base's top, the tip,
// the base's bottom.
inline constexpr Point kArrowHead[] = {
    {9, 17},
    {13, 21},
    {9, 25},
};

}  // namespace program_icon
