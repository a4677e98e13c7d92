/*
 * Turns the program's arguments, or a whole Windows command line, into the command tail, then
 * shapes that tail into the conversion's command text and into paths built from its fields.
 * JoinCommandTail and TailOfCommandLine both return a tail whose leading blanks and tabs are
 * skipped. MakeCommandText relies on next_command_field to find each separator and trims white
 * space around the first two. PathInInstallation joins with a backslash, while ProgramFolder
 * splits at either slash.
 */
#include "app/run/command_tail.h"

#include <algorithm>
#include <utility>

#include "convert/command_fields.h"

namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

}  // namespace

std::string JoinCommandTail(int argc, const char* const argv[]) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    // A blank goes before every argument but the first, even an empty or null one, so {"",
    // "C:\\Old|C:\\New"} first gives " C:\Old|C:\New".
    if (i > 1) tail += ' ';
    if (argv[i] != nullptr) tail += argv[i];
  }
  // Blanks that follow the program's name are no part of the tail.
  return tail.substr(std::min(tail.size(), tail.find_first_not_of(" \t")));
}

std::string TrimWhiteSpace(std::string_view text) {
  std::size_t first = text.find_first_not_of(kWhiteSpace);
  // Empty or all-white input returns here, so last - first + 1 is never computed from npos.
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(kWhiteSpace);
  return std::string(text.substr(first, last - first + 1));
}

std::string MakeCommandText(const std::string& tail) {
  std::string text = tail;
  std::size_t cursor = 0;
  // After each pass, cursor points just past the separator in the rebuilt text, so the next search
  // starts after it. For "A | B | V1", the first pass gives "A|B | V1" with cursor 2, and the
  // second gives "A|B|V1".
  for (int cut = 0; cut < 2; ++cut) {
    next_command_field(text, &cursor);
    // No such separator, or it is the last character: the rest stays.
    if (cursor >= text.size()) break;
    const std::string_view view = text;
    // The code takes cursor - 1 as the separator's index, so only the text before it is trimmed
    // here, leading white space included.
    std::string out = TrimWhiteSpace(view.substr(0, cursor - 1));
    out += kFieldSeparator;
    const std::size_t next = out.size();
    out += TrimWhiteSpace(view.substr(cursor));
    text = std::move(out);
    cursor = next;
  }
  return text;
}

std::string PathInInstallation(std::string_view field,
                               const std::string& relative) {
  std::string path = TrimWhiteSpace(field);
  // An empty field still gets the backslash, giving "\" followed by relative.
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + relative;
}

std::string ProgramFolder(const std::string& program_path) {
  // Either slash counts here, unlike in PathInInstallation.
  std::size_t last = program_path.find_last_of("\\/");
  if (last == std::string::npos) return {};
  return program_path.substr(0, last + 1);
}

std::string TailOfCommandLine(std::string_view command_line) {
  std::size_t at = 0;
  if (!command_line.empty() && command_line[0] == '"') {
    std::size_t close = command_line.find('"', 1);
    // An unclosed quote swallows the whole line, leaving an empty tail.
    at = close == std::string_view::npos ? command_line.size() : close + 1;
  } else {
    at = std::min(command_line.size(), command_line.find_first_of(" \t"));
  }
  std::string tail;
  for (char c : command_line.substr(at)) {
    // Every double quote in the tail is dropped, wherever it stands.
    if (c != '"') tail += c;
  }
  return tail.substr(std::min(tail.size(), tail.find_first_not_of(" \t")));
}
