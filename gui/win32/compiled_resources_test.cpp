// The reader of resource scripts against the resource compiler itself: this
// program has inilifter.rc linked in, and every dialog and string the reader
// finds in the script must be what the compiler made of it, bit for bit.
// The check of the script against the templates rests on that.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "gui/win32/resource_script.h"
#include "platform/ascii_case.h"
#include "platform/testing/temp_dir.h"

namespace {

const std::filesystem::path kWin32Dir =
    std::filesystem::path(INILIFTER_SOURCE_DIR) / "gui" / "win32";

using platform::testing::HostFileContents;

std::string Utf8(const wchar_t* text, int length) {
  if (length == 0) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr,
                                 nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr,
                      nullptr);
  return utf8;
}

// Reads a dialog template's fields in order.
class Template {
 public:
  explicit Template(const std::uint8_t* data) : at_(data) {}

  template <typename T>
  T Take() {
    T value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  // A name or ordinal field: its text, or its number in decimal.
  std::string NameOrOrdinal() {
    if (Peek16() == 0xFFFF) {
      Take<std::uint16_t>();
      return std::to_string(Take<std::uint16_t>());
    }
    const auto* text = reinterpret_cast<const wchar_t*>(at_);
    int length = static_cast<int>(std::wcslen(text));
    at_ += 2 * (length + 1);
    return Utf8(text, length);
  }
  void AlignTo4(const std::uint8_t* base) {
    while ((at_ - base) % 4 != 0) ++at_;
  }
  // The style and extended style of a dialog or an item: an extended
  // template puts a help id and the extended style first.
  void TakeStyles(bool extended, std::uint32_t* style, std::uint32_t* ex_style) {
    if (extended) {
      Take<std::uint32_t>();  // help id
      *ex_style = Take<std::uint32_t>();
      *style = Take<std::uint32_t>();
    } else {
      *style = Take<std::uint32_t>();
      *ex_style = Take<std::uint32_t>();
    }
  }

 private:
  std::uint16_t Peek16() const {
    std::uint16_t value;
    std::memcpy(&value, at_, sizeof value);
    return value;
  }
  const std::uint8_t* at_;
};

// The system's classes by the reader's spelling: as an atom, or by name in
// any case (windres writes "BUTTON"; the system looks classes up without
// regard to case).
std::string ClassName(const std::string& class_field) {
  const std::string upper = platform::UpperCased(class_field);
  if (class_field == "128" || upper == "BUTTON") return "Button";
  if (class_field == "129" || upper == "EDIT") return "Edit";
  if (class_field == "130" || upper == "STATIC") return "Static";
  return class_field;
}

void CheckDialog(const rc::Dialog& dialog) {
  SCOPED_TRACE("dialog " + dialog.key);
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(std::stoi(dialog.key)),
                              RT_DIALOG);
  ASSERT_NE(found, nullptr);
  const auto* base = static_cast<const std::uint8_t*>(
      LockResource(LoadResource(nullptr, found)));
  Template tpl(base);
  std::uint32_t style = 0;
  std::uint32_t ex_style = 0;
  if (dialog.extended) {
    EXPECT_EQ(tpl.Take<std::uint16_t>(), 1);       // version
    EXPECT_EQ(tpl.Take<std::uint16_t>(), 0xFFFF);  // signature
  }
  tpl.TakeStyles(dialog.extended, &style, &ex_style);
  EXPECT_EQ(style, dialog.style);
  EXPECT_EQ(ex_style, dialog.ex_style);
  const std::uint16_t items = tpl.Take<std::uint16_t>();
  EXPECT_EQ(tpl.Take<std::int16_t>(), dialog.x);
  EXPECT_EQ(tpl.Take<std::int16_t>(), dialog.y);
  EXPECT_EQ(tpl.Take<std::int16_t>(), dialog.width);
  EXPECT_EQ(tpl.Take<std::int16_t>(), dialog.height);
  EXPECT_EQ(tpl.NameOrOrdinal(), "");  // menu
  EXPECT_EQ(tpl.NameOrOrdinal(), "");  // class
  EXPECT_EQ(tpl.NameOrOrdinal(), dialog.caption);
  EXPECT_EQ(tpl.Take<std::uint16_t>(), dialog.font_points);
  if (dialog.extended) tpl.Take<std::uint32_t>();  // weight, italic, charset
  EXPECT_EQ(tpl.NameOrOrdinal(), dialog.font_name);
  ASSERT_EQ(items, dialog.controls.size());
  for (const rc::Control& control : dialog.controls) {
    SCOPED_TRACE("line " + std::to_string(control.line));
    tpl.AlignTo4(base);
    std::int64_t id = 0;
    tpl.TakeStyles(dialog.extended, &style, &ex_style);
    EXPECT_EQ(style, control.style);
    EXPECT_EQ(ex_style, control.ex_style);
    EXPECT_EQ(tpl.Take<std::int16_t>(), control.x);
    EXPECT_EQ(tpl.Take<std::int16_t>(), control.y);
    // The compiler sizes an icon by its image: it writes no size.
    const bool icon = control.statement == "ICON";
    EXPECT_EQ(tpl.Take<std::int16_t>(), icon ? 0 : control.width);
    EXPECT_EQ(tpl.Take<std::int16_t>(), icon ? 0 : control.height);
    if (dialog.extended) {
      id = tpl.Take<std::int32_t>();
    } else {
      id = tpl.Take<std::int16_t>();
    }
    EXPECT_EQ(id, control.id);
    EXPECT_EQ(ClassName(tpl.NameOrOrdinal()), control.window_class);
    EXPECT_EQ(tpl.NameOrOrdinal(), control.text);
    std::uint16_t extra = tpl.Take<std::uint16_t>();
    EXPECT_EQ(extra, 0);
  }
}

TEST(CompiledResources, ReaderSeesWhatTheCompilerMade) {
  const rc::Symbols symbols =
      rc::ReadDefines(HostFileContents(kWin32Dir / "resource_ids.h"));
  rc::Script script;
  std::string error;
  ASSERT_TRUE(rc::ReadScript(HostFileContents(kWin32Dir / "inilifter.rc"), symbols,
                             &script, &error))
      << error;
  ASSERT_FALSE(script.dialogs.empty());
  for (const rc::Dialog& dialog : script.dialogs) CheckDialog(dialog);
  for (const auto& [id, text] : script.strings) {
    const wchar_t* loaded = nullptr;
    // Length 0: a pointer to the string inside the resource.
    int length = LoadStringW(nullptr, static_cast<UINT>(id),
                             reinterpret_cast<wchar_t*>(&loaded), 0);
    EXPECT_EQ(Utf8(loaded, length), text) << id;
  }
  for (const auto& [key, file] : script.icons) {
    EXPECT_NE(
        FindResourceA(nullptr, MAKEINTRESOURCEA(std::stoi(key)), RT_GROUP_ICON),
        nullptr)
        << key;
  }
}

}  // namespace
