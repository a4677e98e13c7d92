// Arbitrary bytes as an old io_inf.ini: normalised, searched for sections
// named by its own headers, read line by line at several buffer sizes, and
// every line converted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "convert/io_line.h"
#include "convert/io_text.h"

namespace {

constexpr std::size_t kLineSizes[] = {2, 3, 8, kIoLineSize, 4096};

// Reads the section `name` of `text` to its end at every line size and
// converts each line. Buffers have exactly the size passed, so a write past
// one is a sanitizer finding.
void read_section(const std::string& text, const std::string& name) {
  std::string out;
  for (std::size_t size : kLineSizes) {
    const char* cursor = nullptr;
    if (io_find_section(text.c_str(), name.c_str(), &cursor) != 0) return;
    std::vector<char> line(size);
    for (;;) {
      const char* before = cursor;
      std::int16_t count = io_next_line(line.data(), size, &cursor);
      if (count <= 0) break;
      if (cursor <= before) __builtin_trap();  // must make progress
      io_conv_line(line.data(), name.c_str(), &out);
    }
  }
}

// "[" at a line start up to the next "]" or line end: the names a reader
// would look for, matching or not.
std::vector<std::string> header_names(const std::string& text) {
  std::vector<std::string> names = {"MFC", "CAN", "SENSOR", ""};
  for (std::size_t i = 0; i < text.size() && names.size() < 16; ++i) {
    if (text[i] != '[' || (i > 0 && text[i - 1] != '\n')) continue;
    std::size_t end = text.find_first_of("]\n", i + 1);
    if (end == std::string::npos) end = text.size();
    names.push_back(text.substr(i + 1, end - i - 1));
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static std::FILE* log = std::fopen("/dev/null", "w");
  io_set_log(log);
  const std::string raw(reinterpret_cast<const char*>(data), size);

  std::string text;
  if (io_normalise_text(raw, &text) == 0) {
    if (text.size() > raw.size()) __builtin_trap();
    for (const std::string& name : header_names(text)) read_section(text, name);
  }
  // The readers also take text that never went through the normaliser.
  for (const std::string& name : header_names(raw)) read_section(raw, name);
  return 0;
}
