// Reads the dialogs, icons and string table of a resource script as the
// resource compiler (windres) turns them into resources: each control's
// class and whole style with the defaults its statement adds, its text in
// UTF-8. The test that holds gui/win32/inilifter.rc against
// app/dialog/dialog_template.h reads the script with it.
//
// It knows the statements, options and Win32 names that script uses and a
// few more; anything else fails with the line, so that a script using
// something new cannot pass the check unread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

// Values of names: "#define NAME number" lines of the headers a script
// includes.
using Symbols = std::map<std::string, std::int64_t, std::less<>>;

struct Control {
  std::string statement;  // upper case: LTEXT, EDITTEXT, CONTROL, ...
  std::string text;       // UTF-8; for ICON the icon's resource key
  std::int64_t id = 0;
  std::string window_class;  // Button, Edit, Static, or as written
  std::uint32_t style = 0;   // WS_CHILD and WS_VISIBLE included
  std::uint32_t ex_style = 0;
  int x = 0, y = 0, width = 0, height = 0;  // as written
  int line = 0;
};

struct Dialog {
  std::string key;        // the resource's number, or its name when it has none
  bool extended = false;  // DIALOGEX
  int x = 0, y = 0, width = 0, height = 0;
  std::uint32_t style =
      0;  // WS_CAPTION and DS_SETFONT as CAPTION and FONT add them
  std::uint32_t ex_style = 0;
  std::string caption;  // UTF-8
  int font_points = 0;
  std::string font_name;
  std::vector<Control> controls;  // in script order: the tab order
  int line = 0;
};

struct Script {
  std::vector<Dialog> dialogs;
  std::map<std::string, std::string> icons;     // key -> file as written
  std::map<std::int64_t, std::string> strings;  // STRINGTABLE, UTF-8
};

// The numeric "#define NAME value" lines of a header.
Symbols ReadDefines(std::string_view header);

// A Win32 name the reader knows (styles, IDOK, LANG_NEUTRAL ...), with its
// documented value.
std::optional<std::int64_t> Win32Value(std::string_view name);

// Reads `text`. Names not defined in the script itself come from `symbols`
// (its own headers), else from Win32Value. False, with *error as
// "line N: ...", on anything it does not know.
bool ReadScript(std::string_view text, const Symbols& symbols, Script* script,
                std::string* error);

}  // namespace rc
