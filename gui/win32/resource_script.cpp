#include "gui/win32/resource_script.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace rc {
namespace {

// Win32 names a script may use, with the values the platform documents.
constexpr std::pair<std::string_view, std::int64_t> kWin32Names[] = {
    {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4},
    {"IDIGNORE", 5}, {"IDYES", 6}, {"IDNO", 7}, {"IDC_STATIC", -1},
    {"LANG_NEUTRAL", 0x00}, {"LANG_ENGLISH", 0x09}, {"LANG_GERMAN", 0x07},
    {"SUBLANG_NEUTRAL", 0x00}, {"SUBLANG_DEFAULT", 0x01},
    {"SUBLANG_ENGLISH_US", 0x01}, {"SUBLANG_GERMAN", 0x01},
    // Window styles.
    {"WS_OVERLAPPED", 0x00000000}, {"WS_POPUP", 0x80000000},
    {"WS_CHILD", 0x40000000}, {"WS_MINIMIZE", 0x20000000},
    {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000},
    {"WS_MAXIMIZE", 0x01000000}, {"WS_CAPTION", 0x00C00000},
    {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000},
    {"WS_SYSMENU", 0x00080000}, {"WS_THICKFRAME", 0x00040000},
    {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000},
    {"WS_MINIMIZEBOX", 0x00020000}, {"WS_MAXIMIZEBOX", 0x00010000},
    // Extended window styles.
    {"WS_EX_DLGMODALFRAME", 0x00000001}, {"WS_EX_NOPARENTNOTIFY", 0x00000004},
    {"WS_EX_TOPMOST", 0x00000008}, {"WS_EX_ACCEPTFILES", 0x00000010},
    {"WS_EX_TRANSPARENT", 0x00000020}, {"WS_EX_TOOLWINDOW", 0x00000080},
    {"WS_EX_WINDOWEDGE", 0x00000100}, {"WS_EX_CLIENTEDGE", 0x00000200},
    {"WS_EX_CONTEXTHELP", 0x00000400}, {"WS_EX_STATICEDGE", 0x00020000},
    {"WS_EX_APPWINDOW", 0x00040000},
    // Dialog styles.
    {"DS_ABSALIGN", 0x0001}, {"DS_SYSMODAL", 0x0002}, {"DS_3DLOOK", 0x0004},
    {"DS_FIXEDSYS", 0x0008}, {"DS_NOFAILCREATE", 0x0010},
    {"DS_LOCALEDIT", 0x0020}, {"DS_SETFONT", 0x0040},
    {"DS_MODALFRAME", 0x0080}, {"DS_NOIDLEMSG", 0x0100},
    {"DS_SETFOREGROUND", 0x0200}, {"DS_CONTROL", 0x0400},
    {"DS_CENTER", 0x0800}, {"DS_CENTERMOUSE", 0x1000},
    {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x0048},
    // Buttons: the low four bits are the button's type.
    {"BS_PUSHBUTTON", 0x0}, {"BS_DEFPUSHBUTTON", 0x1}, {"BS_CHECKBOX", 0x2},
    {"BS_AUTOCHECKBOX", 0x3}, {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5},
    {"BS_AUTO3STATE", 0x6}, {"BS_GROUPBOX", 0x7}, {"BS_USERBUTTON", 0x8},
    {"BS_AUTORADIOBUTTON", 0x9}, {"BS_OWNERDRAW", 0xB},
    {"BS_LEFTTEXT", 0x20}, {"BS_TEXT", 0x0}, {"BS_ICON", 0x40},
    {"BS_BITMAP", 0x80}, {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200},
    {"BS_CENTER", 0x300}, {"BS_TOP", 0x400}, {"BS_BOTTOM", 0x800},
    {"BS_VCENTER", 0xC00}, {"BS_PUSHLIKE", 0x1000}, {"BS_MULTILINE", 0x2000},
    {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
    // Edits.
    {"ES_LEFT", 0x0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2},
    {"ES_MULTILINE", 0x4}, {"ES_UPPERCASE", 0x8}, {"ES_LOWERCASE", 0x10},
    {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
    {"ES_NOHIDESEL", 0x100}, {"ES_OEMCONVERT", 0x400}, {"ES_READONLY", 0x800},
    {"ES_WANTRETURN", 0x1000}, {"ES_NUMBER", 0x2000},
    // Statics: the low five bits are the static's type.
    {"SS_LEFT", 0x0}, {"SS_CENTER", 0x1}, {"SS_RIGHT", 0x2}, {"SS_ICON", 0x3},
    {"SS_BLACKRECT", 0x4}, {"SS_GRAYRECT", 0x5}, {"SS_WHITERECT", 0x6},
    {"SS_BLACKFRAME", 0x7}, {"SS_GRAYFRAME", 0x8}, {"SS_WHITEFRAME", 0x9},
    {"SS_SIMPLE", 0xB}, {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_OWNERDRAW", 0xD},
    {"SS_BITMAP", 0xE}, {"SS_ETCHEDHORZ", 0x10}, {"SS_ETCHEDVERT", 0x11},
    {"SS_ETCHEDFRAME", 0x12}, {"SS_NOPREFIX", 0x80}, {"SS_NOTIFY", 0x100},
    {"SS_CENTERIMAGE", 0x200}, {"SS_RIGHTJUST", 0x400},
    {"SS_REALSIZEIMAGE", 0x800}, {"SS_SUNKEN", 0x1000},
    {"SS_ENDELLIPSIS", 0x4000}, {"SS_PATHELLIPSIS", 0x8000},
    {"SS_WORDELLIPSIS", 0xC000},
};

constexpr std::uint32_t kWsChild = 0x40000000;
constexpr std::uint32_t kWsVisible = 0x10000000;
constexpr std::uint32_t kWsCaption = 0x00C00000;
constexpr std::uint32_t kWsGroup = 0x00020000;
constexpr std::uint32_t kWsTabStop = 0x00010000;
constexpr std::uint32_t kWsBorder = 0x00800000;
constexpr std::uint32_t kDsSetFont = 0x0040;

// A control statement with a text or name first, as windres makes it: the
// style without a style argument, and the one a style argument adds to.
struct StatementForm {
  std::string_view name;
  std::string_view window_class;
  std::uint32_t default_style;
  std::uint32_t base_style;
};

constexpr StatementForm kStatements[] = {
    {"LTEXT", "Static", 0x0 | kWsGroup, 0x0},
    {"CTEXT", "Static", 0x1 | kWsGroup, 0x1},
    {"RTEXT", "Static", 0x2 | kWsGroup, 0x2},
    {"ICON", "Static", 0x3, 0x3},
    {"PUSHBUTTON", "Button", 0x0 | kWsTabStop, 0x0 | kWsTabStop},
    {"DEFPUSHBUTTON", "Button", 0x1 | kWsTabStop, 0x1 | kWsTabStop},
    {"CHECKBOX", "Button", 0x2 | kWsTabStop, 0x2 | kWsTabStop},
    {"AUTOCHECKBOX", "Button", 0x3 | kWsTabStop, 0x3},
    {"RADIOBUTTON", "Button", 0x4 | kWsTabStop, 0x4 | kWsTabStop},
    {"AUTORADIOBUTTON", "Button", 0x9, 0x9},
    {"GROUPBOX", "Button", 0x7, 0x7},
    {"EDITTEXT", "Edit", 0x0 | kWsBorder | kWsTabStop,
     0x0 | kWsBorder | kWsTabStop},
};

// Memory options of old scripts, which change nothing a dialog shows.
constexpr std::string_view kMemoryOptions[] = {
    "DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD",
    "LOADONCALL"};

// Windows-1252 from 0x80 to 0x9F; 0 where it has no character.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

class Failure : public std::runtime_error {
 public:
  Failure(int line, const std::string& what)
      : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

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
  if (code_page == 65001) return bytes;
  std::string out;
  for (unsigned char byte : bytes) {
    char32_t c = byte;
    if (byte >= 0x80 && byte < 0xA0) {
      c = kCp1252High[byte - 0x80];
      if (c == 0) throw Failure(line, "a byte code page 1252 has no character for");
    }
    AppendUtf8(c, &out);
  }
  return out;
}

enum class TokenKind { kName, kNumber, kString, kPunct, kEnd };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;  // a name, a punctuation mark, a string's UTF-8
  std::int64_t number = 0;
  int line = 0;
};

// Splits a script into tokens, taking its preprocessor lines on the way:
// #define adds a symbol, #pragma code_page sets how later strings are
// decoded (windres's default is 1252), #include is left to the caller.
class Lexer {
 public:
  Lexer(std::string_view text, Symbols* symbols)
      : text_(text), symbols_(symbols) {}

  std::vector<Token> Tokens() {
    std::vector<Token> tokens;
    for (;;) {
      SkipBlanks();
      if (at_ >= text_.size()) break;
      if (text_[at_] == '#' && line_start_) {
        Directive();
        continue;
      }
      line_start_ = false;
      tokens.push_back(Next());
    }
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
        if (end == std::string_view::npos) throw Failure(line_, "unended comment");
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
    at_ = end;
    std::string words;
    for (char c : line.substr(1)) {
      if (!std::isspace(static_cast<unsigned char>(c)) || !words.empty()) words += c;
    }
    if (words.starts_with("include")) return;
    if (words.starts_with("pragma")) {
      std::size_t open = words.find("code_page(");
      if (open == std::string::npos) throw Failure(line_, "unknown #pragma");
      code_page_ = std::atoi(words.c_str() + open + 10);
      if (code_page_ != 1252 && code_page_ != 65001) {
        throw Failure(line_, "code page " + std::to_string(code_page_) + " is not read");
      }
      return;
    }
    if (words.starts_with("define")) {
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
      if (c == 'L' && text_.substr(at_, 2) == "L\"") {
        throw Failure(line_, "wide strings are not read");
      }
      std::size_t start = at_;
      while (at_ < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) {
        ++at_;
      }
      token.kind = TokenKind::kName;
      token.text = std::string(text_.substr(start, at_ - start));
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t start = at_;
      while (at_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[at_]))) ++at_;
      std::string digits(text_.substr(start, at_ - start));
      while (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l' ||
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
    } else if (std::string_view(",|()+-~{}").find(c) != std::string_view::npos) {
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
      if (at_ >= text_.size() || text_[at_] == '\n') {
        throw Failure(line_, "unended string");
      }
      char c = text_[at_++];
      if (c == '"') {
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
        case 'n': bytes += '\n'; break;
        case 't': bytes += '\t'; break;
        case 'r': bytes += '\r'; break;
        case 'a': bytes += '\a'; break;
        case '\\': bytes += '\\'; break;
        case '"': bytes += '"'; break;
        case 'x':
          while (digits < 2 && at_ < text_.size() &&
                 std::isxdigit(static_cast<unsigned char>(text_[at_]))) {
            char h = text_[at_++];
            value = value * 16 + (std::isdigit(static_cast<unsigned char>(h))
                                      ? h - '0'
                                      : std::tolower(h) - 'a' + 10);
            ++digits;
          }
          if (digits == 0) throw Failure(line_, "\\x without digits");
          bytes += static_cast<char>(value);
          break;
        default:
          if (e < '0' || e > '7') {
            throw Failure(line_, std::string("escape not read: \\") + e);
          }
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

// A style argument: bits to set and bits NOT takes away.
struct StyleBits {
  std::uint32_t set = 0;
  std::uint32_t cleared = 0;
};

class Parser {
 public:
  Parser(std::vector<Token> tokens, const Symbols& symbols)
      : tokens_(std::move(tokens)), symbols_(symbols) {}

  void Read(Script* script) {
    while (Peek().kind != TokenKind::kEnd) {
      if (IsName(Peek(), "LANGUAGE")) {
        Language();
      } else if (IsName(Peek(), "STRINGTABLE")) {
        StringTable(script);
      } else {
        Resource(script);
      }
    }
  }

 private:
  const Token& Peek() const { return tokens_[at_]; }
  const Token& Take() {
    const Token& token = tokens_[at_];
    if (token.kind != TokenKind::kEnd) ++at_;
    return token;
  }
  static bool IsName(const Token& token, std::string_view name) {
    return token.kind == TokenKind::kName && Upper(token.text) == name;
  }
  static bool IsPunct(const Token& token, char c) {
    return token.kind == TokenKind::kPunct && token.text[0] == c;
  }
  [[noreturn]] void Fail(const std::string& what) const {
    throw Failure(Peek().line, what);
  }
  void Expect(char c) {
    if (!IsPunct(Peek(), c)) Fail(std::string("expected '") + c + "'");
    Take();
  }
  bool TakeComma() {
    if (!IsPunct(Peek(), ',')) return false;
    Take();
    return true;
  }
  bool TakeBegin() {
    if (IsName(Peek(), "BEGIN") || IsPunct(Peek(), '{')) {
      Take();
      return true;
    }
    return false;
  }
  bool TakeEnd() {
    if (IsName(Peek(), "END") || IsPunct(Peek(), '}')) {
      Take();
      return true;
    }
    return false;
  }
  void SkipMemoryOptions() {
    for (bool more = true; more;) {
      more = false;
      for (std::string_view option : kMemoryOptions) {
        if (IsName(Peek(), option)) {
          Take();
          more = true;
        }
      }
    }
  }

  std::optional<std::int64_t> Lookup(const std::string& name) const {
    if (auto found = symbols_.find(name); found != symbols_.end()) {
      return found->second;
    }
    return Win32Value(name);
  }

  std::int64_t Primary() {
    const Token& token = Take();
    if (IsPunct(token, '-')) return -Primary();
    if (IsPunct(token, '~')) return ~Primary();
    if (IsPunct(token, '(')) {
      std::int64_t value = Number();
      Expect(')');
      return value;
    }
    if (token.kind == TokenKind::kNumber) return token.number;
    if (token.kind == TokenKind::kName) {
      if (std::optional<std::int64_t> value = Lookup(token.text)) return *value;
      throw Failure(token.line, "unknown name " + token.text);
    }
    throw Failure(token.line, "expected a number");
  }

  std::int64_t Number() {
    std::int64_t value = Primary();
    for (;;) {
      if (IsPunct(Peek(), '|')) {
        Take();
        value |= Primary();
      } else if (IsPunct(Peek(), '+')) {
        Take();
        value += Primary();
      } else if (IsPunct(Peek(), '-')) {
        Take();
        value -= Primary();
      } else {
        return value;
      }
    }
  }

  int Coordinate() { return static_cast<int>(Number()); }

  StyleBits Style() {
    StyleBits bits;
    for (;;) {
      bool negated = IsName(Peek(), "NOT");
      if (negated) Take();
      auto value = static_cast<std::uint32_t>(Primary());
      (negated ? bits.cleared : bits.set) |= value;
      if (!IsPunct(Peek(), '|')) return bits;
      Take();
    }
  }

  std::string String() {
    if (Peek().kind != TokenKind::kString) Fail("expected a string");
    return Take().text;
  }

  // A resource's name: its number where it has one, else the name.
  std::string Key() {
    const Token& token = Take();
    if (token.kind == TokenKind::kNumber) return std::to_string(token.number);
    if (token.kind == TokenKind::kName) {
      if (std::optional<std::int64_t> value = Lookup(token.text)) {
        return std::to_string(*value);
      }
      return token.text;
    }
    if (token.kind == TokenKind::kString) return token.text;
    throw Failure(token.line, "expected a resource name");
  }

  void Language() {
    Take();
    Number();
    Expect(',');
    Number();
  }

  void StringTable(Script* script) {
    Take();
    SkipMemoryOptions();
    if (!TakeBegin()) Fail("expected BEGIN");
    while (!TakeEnd()) {
      if (Peek().kind == TokenKind::kEnd) Fail("STRINGTABLE without END");
      std::int64_t id = Number();
      TakeComma();
      script->strings[id] = String();
    }
  }

  void Resource(Script* script) {
    const int line = Peek().line;
    std::string key = Key();
    if (Peek().kind != TokenKind::kName) Fail("expected a resource type");
    std::string type = Upper(Take().text);
    SkipMemoryOptions();
    if (type == "ICON") {
      script->icons[key] = String();
    } else if (type == "DIALOG" || type == "DIALOGEX") {
      Dialog dialog;
      dialog.key = key;
      dialog.line = line;
      dialog.extended = type == "DIALOGEX";
      DialogBody(&dialog);
      script->dialogs.push_back(std::move(dialog));
    } else {
      throw Failure(line, "resource type " + type + " is not read");
    }
  }

  void DialogBody(Dialog* dialog) {
    dialog->x = Coordinate();
    Expect(',');
    dialog->y = Coordinate();
    Expect(',');
    dialog->width = Coordinate();
    Expect(',');
    dialog->height = Coordinate();
    if (dialog->extended && TakeComma()) Number();  // help id
    bool styled = false;
    while (!TakeBegin()) {
      const Token& option = Take();
      if (IsName(option, "STYLE")) {
        StyleBits bits = Style();
        dialog->style = bits.set & ~bits.cleared;
        styled = true;
      } else if (IsName(option, "EXSTYLE")) {
        dialog->ex_style = static_cast<std::uint32_t>(Number());
      } else if (IsName(option, "CAPTION")) {
        dialog->caption = String();
        dialog->style |= kWsCaption;
      } else if (IsName(option, "FONT")) {
        dialog->font_points = Coordinate();
        Expect(',');
        dialog->font_name = String();
        dialog->style |= kDsSetFont;
        // DIALOGEX: weight, italic, character set.
        while (dialog->extended && TakeComma()) Number();
      } else if (IsName(option, "LANGUAGE")) {
        Number();
        Expect(',');
        Number();
      } else {
        throw Failure(option.line, "dialog option " + option.text + " is not read");
      }
    }
    // Without STYLE the compilers differ in what they give a dialog.
    if (!styled) throw Failure(dialog->line, "a dialog without STYLE is not read");
    while (!TakeEnd()) {
      if (Peek().kind == TokenKind::kEnd) Fail("dialog without END");
      dialog->controls.push_back(ReadControl());
    }
  }

  // The optional style and extended style after a control's place.
  void StyleArguments(Control* control, std::uint32_t default_style,
                      std::uint32_t base_style) {
    control->style = kWsChild | kWsVisible | default_style;
    if (TakeComma()) {
      StyleBits bits = Style();
      control->style = (kWsChild | kWsVisible | base_style | bits.set) & ~bits.cleared;
      if (TakeComma()) control->ex_style = static_cast<std::uint32_t>(Number());
    }
  }

  void Place(Control* control, bool size_optional) {
    control->x = Coordinate();
    Expect(',');
    control->y = Coordinate();
    if (size_optional && !IsPunct(Peek(), ',')) return;
    Expect(',');
    control->width = Coordinate();
    Expect(',');
    control->height = Coordinate();
  }

  Control ReadControl() {
    Control control;
    control.line = Peek().line;
    if (Peek().kind != TokenKind::kName) Fail("expected a control statement");
    control.statement = Upper(Take().text);
    if (control.statement == "CONTROL") {
      control.text = Peek().kind == TokenKind::kString ? String() : Key();
      Expect(',');
      control.id = Number();
      Expect(',');
      control.window_class = ClassName();
      Expect(',');
      StyleBits bits = Style();
      control.style = (kWsChild | kWsVisible | bits.set) & ~bits.cleared;
      Expect(',');
      Place(&control, false);
      if (TakeComma()) control.ex_style = static_cast<std::uint32_t>(Number());
      return control;
    }
    const StatementForm* form = nullptr;
    for (const StatementForm& known : kStatements) {
      if (known.name == control.statement) form = &known;
    }
    if (form == nullptr) {
      throw Failure(control.line, "control statement " + control.statement + " is not read");
    }
    control.window_class = std::string(form->window_class);
    if (control.statement == "ICON") {
      control.text = Key();
      Expect(',');
    } else if (control.statement != "EDITTEXT") {
      control.text = String();
      Expect(',');
    }
    control.id = Number();
    Expect(',');
    bool is_icon = control.statement == "ICON";
    Place(&control, is_icon);
    StyleArguments(&control, form->default_style, form->base_style);
    return control;
  }

  // A CONTROL's class: the system's classes by their usual spelling.
  std::string ClassName() {
    const Token& token = Take();
    if (token.kind != TokenKind::kString && token.kind != TokenKind::kName) {
      throw Failure(token.line, "expected a window class");
    }
    std::string upper = Upper(token.text);
    for (std::string_view known : {"Button", "Edit", "Static"}) {
      if (upper == Upper(known)) return std::string(known);
    }
    return token.text;
  }

  std::vector<Token> tokens_;
  const Symbols& symbols_;
  std::size_t at_ = 0;
};

}  // namespace

Symbols ReadDefines(std::string_view header) {
  Symbols symbols;
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find('\n', at);
    if (end == std::string_view::npos) end = header.size();
    std::string line(header.substr(at, end - at));
    at = end + 1;
    std::size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#') continue;
    std::size_t word = line.find_first_not_of(" \t", hash + 1);
    if (word == std::string::npos || line.compare(word, 6, "define") != 0) continue;
    std::size_t name_at = line.find_first_not_of(" \t", word + 6);
    if (name_at == std::string::npos) continue;
    std::size_t name_end = line.find_first_of(" \t", name_at);
    if (name_end == std::string::npos) continue;
    std::size_t value_at = line.find_first_not_of(" \t", name_end);
    if (value_at == std::string::npos) continue;
    std::string value = line.substr(value_at);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) {
      value.pop_back();
    }
    char* rest = nullptr;
    std::int64_t number = std::strtoll(value.c_str(), &rest, 0);
    if (rest == value.c_str() || *rest != '\0') continue;
    symbols[line.substr(name_at, name_end - name_at)] = number;
  }
  return symbols;
}

std::optional<std::int64_t> Win32Value(std::string_view name) {
  for (const auto& [known, value] : kWin32Names) {
    if (known == name) return value;
  }
  return std::nullopt;
}

bool ReadScript(std::string_view text, const Symbols& symbols, Script* script,
                std::string* error) {
  try {
    Symbols all = symbols;
    std::vector<Token> tokens = Lexer(text, &all).Tokens();
    Parser(std::move(tokens), all).Read(script);
    return true;
  } catch (const Failure& failure) {
    *error = failure.what();
    return false;
  }
}

}  // namespace rc
