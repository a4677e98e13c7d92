#include "app/command_tail.h"

#include <algorithm>

namespace {

constexpr char kSeparator = '|';
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// Rebuilds `text` with white space removed on both sides of the separator at
// `at`, unless there is none or it is the last character.
std::string trim_around(const std::string& text, std::size_t at) {
  if (at == std::string::npos || at + 1 == text.size()) return text;
  std::string out = trim_white_space(std::string_view(text).substr(0, at));
  out += kSeparator;
  out += trim_white_space(std::string_view(text).substr(at + 1));
  return out;
}

}  // namespace

std::string join_command_tail(int argc, const char* const argv[]) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    if (argv[i] != nullptr) tail += argv[i];
  }
  // Blanks that follow the program's name are no part of the tail.
  return tail.substr(std::min(tail.size(), tail.find_first_not_of(" \t")));
}

std::string trim_white_space(std::string_view text) {
  std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(kWhiteSpace);
  return std::string(text.substr(first, last - first + 1));
}

std::string make_command_text(const std::string& tail) {
  std::size_t first = tail.find(kSeparator);
  if (first == std::string::npos || first + 1 == tail.size()) return tail;
  std::string text = trim_around(tail, first);
  // The first separator now sits right after the trimmed first field.
  first = text.find(kSeparator);
  return trim_around(text, text.find(kSeparator, first + 1));
}

std::string path_in_installation(std::string_view field,
                                 const std::string& relative) {
  std::string path = trim_white_space(field);
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + relative;
}

std::string program_folder(const std::string& program_path) {
  std::size_t last = program_path.find_last_of("\\/");
  if (last == std::string::npos) return {};
  return program_path.substr(0, last + 1);
}
