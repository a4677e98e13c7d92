#include "gui/win32/resource_script_lexer.h"

#include <cctype>
#include <cstdlib>

#include "platform/ascii_case.h"

namespace rc {
namespace {

// Windows-1252 from 0x80 to 0x9F; 0 where it has no character.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one to three bytes; the code points here come from a byte or the table, so none needs
// four. Example: 0xFC gives 0xC0 | 3 = 0xC3, then 0x80 | 0x3C = 0xBC.
void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The bytes of a narrow string in the script's code page, as UTF-8.
std::string ToUtf8(const std::string& bytes, int code_page, int line) {
  // Under code page 65001 the bytes pass through unchanged.
  if (code_page == 65001) return bytes;
  std::string out;
  for (unsigned char byte : bytes) {
    char32_t c = byte;
    // Bytes below 0x80 and from 0xA0 up map to the same code point. Only 0x80 to 0x9F go through
    // the table, and its zero entries fail.
    if (byte >= 0x80 && byte < 0xA0) {
      c = kCp1252High[byte - 0x80];
      if (c == 0)
        throw Failure(line, "a byte code page 1252 has no character for");
    }
    AppendUtf8(c, &out);
  }
  return out;
}

// at_ is the byte index and line_ the current line, counted from 1. line_start_ is true while only
// blanks have come since the last newline, and code_page_ is the page for the next string.
class Lexer {
 public:
  Lexer(std::string_view text, Symbols* symbols)
      : text_(text), symbols_(symbols) {}

  std::vector<Token> Tokens() {
    std::vector<Token> tokens;
    for (;;) {
      SkipBlanks();
      if (at_ >= text_.size()) break;
      // A '#' counts as a directive only as the first non-blank on its line; anywhere else Next
      // rejects it as an unexpected character.
      if (text_[at_] == '#' && line_start_) {
        Directive();
        continue;
      }
      line_start_ = false;
      tokens.push_back(Next());
    }
    // The closing kEnd carries the last line, so a "without END" failure names the line after the
    // final newline.
    Token end;
    end.line = line_;
    tokens.push_back(end);
    return tokens;
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == '\n') {
        ++line_;
        ++at_;
        line_start_ = true;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++at_;
      } else if (text_.substr(at_, 2) == "//") {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else if (text_.substr(at_, 2) == "/*") {
        std::size_t end = text_.find("*/", at_ + 2);
        if (end == std::string_view::npos)
          throw Failure(line_, "unended comment");
        // Counts the newlines inside the comment so that later tokens keep their lines.
        for (std::size_t i = at_; i < end; ++i) line_ += text_[i] == '\n';
        at_ = end + 2;
      } else {
        return;
      }
    }
  }

  void Directive() {
    std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) end = text_.size();
    std::string_view line = text_.substr(at_, end - at_);
    // Leaves the newline for SkipBlanks, which counts it and sets line_start_ again.
    at_ = end;
    std::string words;
    // Drops the blanks after '#', so "#  define" and "#define" read alike.
    for (char c : line.substr(1)) {
      if (!std::isspace(static_cast<unsigned char>(c)) || !words.empty())
        words += c;
    }
    if (words.starts_with("include")) return;
    if (words.starts_with("pragma")) {
      std::size_t open = words.find("code_page(");
      if (open == std::string::npos) throw Failure(line_, "unknown #pragma");
      // atoi reads the digits after "code_page(" and stops at the closing parenthesis. Only 1252
      // and 65001 pass the check below.
      code_page_ = std::atoi(words.c_str() + open + 10);
      if (code_page_ != 1252 && code_page_ != 65001) {
        throw Failure(
            line_, "code page " + std::to_string(code_page_) + " is not read");
      }
      return;
    }
    if (words.starts_with("define")) {
      // The whole line goes through ReadDefines, which must find exactly one numeric define here;
      // a string value or a missing value fails.
      Symbols defined = ReadDefines(line);
      if (defined.size() != 1) throw Failure(line_, "#define of no number");
      symbols_->insert(defined.begin(), defined.end());
      return;
    }
    throw Failure(line_, "preprocessor line not read: " + std::string(line));
  }

  Token Next() {
    Token token;
    token.line = line_;
    char c = text_[at_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      // L" is refused before the name loop, which would otherwise read the L as a name.
      if (c == 'L' && text_.substr(at_, 2) == "L\"") {
        throw Failure(line_, "wide strings are not read");
      }
      std::size_t start = at_;
      while (at_ < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[at_])) ||
              text_[at_] == '_')) {
        ++at_;
      }
      token.kind = TokenKind::kName;
      token.text = std::string(text_.substr(start, at_ - start));
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t start = at_;
      // Letters are taken along with the digits, so 0x80 and suffixed numbers such as 10L stay one
      // token. The suffixes are then stripped, and strtoll with base 0 must use what is left
      // whole.
      while (at_ < text_.size() &&
             std::isalnum(static_cast<unsigned char>(text_[at_])))
        ++at_;
      std::string digits(text_.substr(start, at_ - start));
      while (!digits.empty() &&
             (digits.back() == 'L' || digits.back() == 'l' ||
              digits.back() == 'U' || digits.back() == 'u')) {
        digits.pop_back();
      }
      char* rest = nullptr;
      token.number = std::strtoll(digits.c_str(), &rest, 0);
      if (*rest != '\0') throw Failure(line_, "not a number: " + digits);
      token.kind = TokenKind::kNumber;
    } else if (c == '"') {
      token.kind = TokenKind::kString;
      token.text = ToUtf8(StringBytes(), code_page_, line_);
    } else if (std::string_view(",|()+-~{}").find(c) !=
               std::string_view::npos) {
      // '-' and '~' are marks, not part of a number; the parser applies them.
      token.kind = TokenKind::kPunct;
      token.text = std::string(1, c);
      ++at_;
    } else {
      throw Failure(line_, std::string("unexpected character '") + c + "'");
    }
    return token;
  }

  // The bytes of the string at at_, escapes resolved; "" is a quote.
  std::string StringBytes() {
    std::string bytes;
    ++at_;
    for (;;) {
      // A string may not run past the end of its line.
      if (at_ >= text_.size() || text_[at_] == '\n') {
        throw Failure(line_, "unended string");
      }
      char c = text_[at_++];
      if (c == '"') {
        // A doubled quote inside a string stands for one quote.
        if (at_ < text_.size() && text_[at_] == '"') {
          bytes += '"';
          ++at_;
          continue;
        }
        return bytes;
      }
      if (c != '\\') {
        bytes += c;
        continue;
      }
      if (at_ >= text_.size()) throw Failure(line_, "unended string");
      char e = text_[at_++];
      int value = 0;
      int digits = 0;
      switch (e) {
        case 'n':
          bytes += '\n';
          break;
        case 't':
          bytes += '\t';
          break;
        case 'r':
          bytes += '\r';
          break;
        case 'a':
          bytes += '\a';
          break;
        case '\\':
          bytes += '\\';
          break;
        case '"':
          bytes += '"';
          break;
        case 'x':
          // Takes up to two hex digits, so the value fits a byte: \xFC is 252.
          while (digits < 2 && at_ < text_.size() &&
                 std::isxdigit(static_cast<unsigned char>(text_[at_]))) {
            char h = text_[at_++];
            value = value * 16 + (std::isdigit(static_cast<unsigned char>(h))
                                      ? h - '0'
                                      : platform::AsciiLower(h) - 'a' + 10);
            ++digits;
          }
          if (digits == 0) throw Failure(line_, "\\x without digits");
          bytes += static_cast<char>(value);
          break;
        default:
          if (e < '0' || e > '7') {
            throw Failure(line_, std::string("escape not read: \\") + e);
          }
          // Steps back so the first digit is read with the rest, up to three octal digits: \374 is
          // 3*64 + 7*8 + 4 = 252.
          --at_;
          while (digits < 3 && at_ < text_.size() && text_[at_] >= '0' &&
                 text_[at_] <= '7') {
            value = value * 8 + (text_[at_++] - '0');
            ++digits;
          }
          bytes += static_cast<char>(value);
      }
    }
  }

  std::string_view text_;
  Symbols* symbols_;
  std::size_t at_ = 0;
  int line_ = 1;
  bool line_start_ = true;
  int code_page_ = 1252;
};

}  // namespace

Failure::Failure(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what) {}

std::vector<Token> Tokens(std::string_view text, Symbols* symbols) {
  return Lexer(text, symbols).Tokens();
}

}  // namespace rc
