// The tokens of a resource script, for its reader (resource_script.cpp).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gui/win32/resource_script.h"

namespace rc {

enum class TokenKind { kName, kNumber, kString, kPunct, kEnd };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;  // a name, a punctuation mark, a string's UTF-8
  std::int64_t number = 0;
  int line = 0;
};

// What the reader does not know, with the line it stands on.
class Failure : public std::runtime_error {
 public:
  Failure(int line, const std::string& what);
};

// Splits `text` into tokens, ending with one of kind kEnd, and takes its
// preprocessor lines on the way: #define adds to *symbols, #pragma
// code_page sets how later strings are decoded (windres's default is 1252),
// #include is left to the caller. Throws Failure.
std::vector<Token> Tokens(std::string_view text, Symbols* symbols);

}  // namespace rc
