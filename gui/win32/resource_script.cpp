/*
 * Turns a resource script into a Script. ReadScript copies the caller's symbols, lets the lexer
 * add the script's own #defines to the copy, and hands the tokens to Parser. Parser walks the
 * tokens once from the front, reading LANGUAGE lines, string tables and resources in script order.
 * It resolves names through the symbols and then Win32Value, and fills in each control's whole
 * style from the statement forms below. Every step either consumes what it knows or throws Failure
 * with a line, which ReadScript turns into its false return and error text.
 */
#include "gui/win32/resource_script.h"

#include <cctype>
#include <cstdlib>
#include <utility>

#include "gui/win32/resource_script_lexer.h"
#include "platform/ascii_case.h"

namespace rc {
namespace {

using platform::UpperCased;

constexpr std::uint32_t kWsChild = 0x40000000;
constexpr std::uint32_t kWsVisible = 0x10000000;
constexpr std::uint32_t kWsCaption = 0x00C00000;
constexpr std::uint32_t kWsGroup = 0x00020000;
constexpr std::uint32_t kWsTabStop = 0x00010000;
constexpr std::uint32_t kWsBorder = 0x00800000;
constexpr std::uint32_t kDsSetFont = 0x0040;

// A control statement with a text or name first, as windres makes it: the
// style without a style argument, and the one a style argument adds to
// (checked against windres's output, statement by statement).
struct StatementForm {
  std::string_view name;
  std::string_view window_class;
  std::uint32_t default_style;
  std::uint32_t base_style;
};

// Looked up by the upper-cased statement; a statement not listed here fails. Example: LTEXT with
// no style argument gets WS_CHILD | WS_VISIBLE | WS_GROUP = 0x50020000. LTEXT with any style
// argument starts from base 0x0 instead, so WS_GROUP is gone unless it is written.
constexpr StatementForm kStatements[] = {
    {"LTEXT", "Static", 0x0 | kWsGroup, 0x0},
    {"CTEXT", "Static", 0x1 | kWsGroup, 0x1},
    {"RTEXT", "Static", 0x2 | kWsGroup, 0x2},
    {"ICON", "Static", 0x3, 0x3},
    {"PUSHBUTTON", "Button", 0x0 | kWsTabStop, 0x0 | kWsTabStop},
    {"DEFPUSHBUTTON", "Button", 0x1 | kWsTabStop, 0x1 | kWsTabStop},
    {"CHECKBOX", "Button", 0x2 | kWsTabStop, 0x2 | kWsTabStop},
    {"AUTOCHECKBOX", "Button", 0x3 | kWsTabStop, 0x3 | kWsTabStop},
    {"RADIOBUTTON", "Button", 0x4 | kWsTabStop, 0x4},
    {"AUTORADIOBUTTON", "Button", 0x9 | kWsTabStop, 0x9},
    {"GROUPBOX", "Button", 0x7, 0x7},
    {"EDITTEXT", "Edit", 0x0 | kWsBorder | kWsTabStop,
     0x0 | kWsBorder | kWsTabStop},
};

// Memory options of old scripts, which change nothing a dialog shows.
constexpr std::string_view kMemoryOptions[] = {
    "DISCARDABLE", "MOVEABLE", "FIXED",     "PURE",
    "IMPURE",      "PRELOAD",  "LOADONCALL"};

// A style argument: bits to set and bits NOT takes away.
struct StyleBits {
  std::uint32_t set = 0;
  std::uint32_t cleared = 0;
};

// Holds the token vector and an index into it. Every read goes through Peek and Take, and each
// grammar method consumes exactly its own construct, leaving at_ on the token after it.
class Parser {
 public:
  Parser(std::vector<Token> tokens, const Symbols& symbols)
      : tokens_(std::move(tokens)), symbols_(symbols) {}

  // Each pass reads one top-level statement; anything that is neither LANGUAGE nor STRINGTABLE
  // must be a resource header.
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
  // Never moves past the final kEnd token, so Peek stays in range however far a method reads after
  // the end; further Takes there keep returning kEnd.
  const Token& Take() {
    const Token& token = tokens_[at_];
    if (token.kind != TokenKind::kEnd) ++at_;
    return token;
  }
  static bool IsName(const Token& token, std::string_view name) {
    return token.kind == TokenKind::kName && UpperCased(token.text) == name;
  }
  static bool IsPunct(const Token& token, char c) {
    return token.kind == TokenKind::kPunct && token.text[0] == c;
  }
  // Reports the line of the token not yet consumed. So when a line is missing its last comma, the
  // error names the line of the token that follows.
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
  // Repeats until a whole pass takes nothing, so the options may come in any order and any number
  // of times.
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

  // Script and header names are looked up first, so a #define shadows a Win32 name of the same
  // spelling.
  std::optional<std::int64_t> Lookup(const std::string& name) const {
    if (auto found = symbols_.find(name); found != symbols_.end()) {
      return found->second;
    }
    return Win32Value(name);
  }

  // Unary minus and tilde recurse, so "-~0" reads. A parenthesis holds a whole Number, which is
  // the only way to group terms.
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

  // Applies |, + and - strictly left to right with no precedence: "1 | 2 + 3" is (1 | 2) + 3 = 6,
  // and "260 + 1" is 261.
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

  // Truncates the 64-bit value to int.
  int Coordinate() { return static_cast<int>(Number()); }

  // Terms are joined only by '|', and each is a Primary with an optional NOT; a '+' ends the
  // argument. Example: "WS_GROUP | NOT WS_TABSTOP" gives set 0x20000 and cleared 0x10000. Callers
  // apply cleared last, so a NOT removes a bit even when a default holds it.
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
    // A name that resolves becomes decimal text, so IDD_BOX defined as 102 and a literal 102 both
    // give the key "102". An unresolved name stays as written, and a string stays as its UTF-8.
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

  // LANGUAGE and its two values are read and dropped, but the names must still resolve or Primary
  // fails.
  void Language() {
    Take();
    Number();
    Expect(',');
    Number();
  }

  // The comma between id and string is optional, and a repeated id keeps the last string. Checking
  // for kEnd before Number gives the STRINGTABLE message rather than "expected a number".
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
    // Taken before the key, so a dialog's line is the line of its header.
    const int line = Peek().line;
    std::string key = Key();
    if (Peek().kind != TokenKind::kName) Fail("expected a resource type");
    // Upper-cased, so the type matches in any case.
    std::string type = UpperCased(Take().text);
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

  // After the four numbers come options, in any order, up to BEGIN. STYLE assigns the whole style,
  // so a CAPTION or FONT written before STYLE loses the bit it added, while one written after
  // keeps it. Example: DS_MODALFRAME | WS_POPUP | WS_SYSMENU = 0x80080080; a CAPTION and FONT
  // after it make 0x80C800C0.
  void DialogBody(Dialog* dialog) {
    dialog->x = Coordinate();
    Expect(',');
    dialog->y = Coordinate();
    Expect(',');
    dialog->width = Coordinate();
    Expect(',');
    dialog->height = Coordinate();
    // Only DIALOGEX takes a help id after the height.
    if (dialog->extended && TakeComma()) Number();  // help id
    bool styled = false;
    while (!TakeBegin()) {
      // The option word is consumed before it is checked, so the failure below names the option's
      // own line.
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
        throw Failure(option.line,
                      "dialog option " + option.text + " is not read");
      }
    }
    // Without STYLE the compilers differ in what they give a dialog.
    if (!styled)
      throw Failure(dialog->line, "a dialog without STYLE is not read");
    // The kEnd check keeps a missing END from being reported as "expected a control statement".
    while (!TakeEnd()) {
      if (Peek().kind == TokenKind::kEnd) Fail("dialog without END");
      dialog->controls.push_back(ReadControl());
    }
  }

  // The optional style and extended style after a control's place.
  void StyleArguments(Control* control, std::uint32_t default_style,
                      std::uint32_t base_style) {
    // default_style applies only when no style argument follows. With one, base_style replaces it,
    // the argument's bits are set and its NOT bits cleared. Example: PUSHBUTTON with "NOT
    // WS_TABSTOP" gives (0x50000000 | 0x10000) & ~0x10000 = 0x50000000.
    control->style = kWsChild | kWsVisible | default_style;
    if (TakeComma()) {
      StyleBits bits = Style();
      control->style =
          (kWsChild | kWsVisible | base_style | bits.set) & ~bits.cleared;
      // An extended style is read only after a style argument.
      if (TakeComma()) control->ex_style = static_cast<std::uint32_t>(Number());
    }
  }

  void Place(Control* control, bool size_optional) {
    control->x = Coordinate();
    Expect(',');
    control->y = Coordinate();
    // Only ICON may stop after y, and its width and height then stay 0.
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
    control.statement = UpperCased(Take().text);
    if (control.statement == "CONTROL") {
      // CONTROL has no statement default: its style is WS_CHILD | WS_VISIBLE plus its argument
      // alone. Its text may be a string or a resource key.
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
      throw Failure(control.line,
                    "control statement " + control.statement + " is not read");
    }
    // ICON's text is a resource key, and EDITTEXT has none, so its text stays empty; every other
    // form starts with a string.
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

  // A CONTROL's class, a string (windres takes no other): the system's
  // classes by their usual spelling, as the system looks them up without
  // regard to case.
  std::string ClassName() {
    // Button, Edit and Static are matched without regard to case and given their usual spelling,
    // so "button" reads as "Button". Any other class keeps its text.
    const Token& token = Take();
    if (token.kind != TokenKind::kString) {
      throw Failure(token.line, "expected a window class as a string");
    }
    std::string upper = UpperCased(token.text);
    for (std::string_view known : {"Button", "Edit", "Static"}) {
      if (upper == UpperCased(known)) return std::string(known);
    }
    return token.text;
  }

  std::vector<Token> tokens_;
  const Symbols& symbols_;
  std::size_t at_ = 0;
};

}  // namespace

// Scans line by line for "#", optional blanks, "define", a name, blanks and a value. A line
// without a value, such as "#define FLAG", is skipped, and so is one whose value strtoll does not
// use whole, such as a quoted string. Base 0 reads 0x80 as 128 and a leading 0 as octal. A
// repeated name keeps its last value.
Symbols ReadDefines(std::string_view header) {
  Symbols symbols;
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find('\n', at);
    if (end == std::string_view::npos) end = header.size();
    std::string line(header.substr(at, end - at));
    // Steps past the newline. On a last line without one, this goes beyond the size and ends the
    // loop.
    at = end + 1;
    std::size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#') continue;
    std::size_t word = line.find_first_not_of(" \t", hash + 1);
    if (word == std::string::npos || line.compare(word, 6, "define") != 0)
      continue;
    std::size_t name_at = line.find_first_not_of(" \t", word + 6);
    if (name_at == std::string::npos) continue;
    std::size_t name_end = line.find_first_of(" \t", name_at);
    if (name_end == std::string::npos) continue;
    std::size_t value_at = line.find_first_not_of(" \t", name_end);
    if (value_at == std::string::npos) continue;
    std::string value = line.substr(value_at);
    while (!value.empty() &&
           std::isspace(static_cast<unsigned char>(value.back()))) {
      value.pop_back();
    }
    char* rest = nullptr;
    std::int64_t number = std::strtoll(value.c_str(), &rest, 0);
    if (rest == value.c_str() || *rest != '\0') continue;
    symbols[line.substr(name_at, name_end - name_at)] = number;
  }
  return symbols;
}

bool ReadScript(std::string_view text, const Symbols& symbols, Script* script,
                std::string* error) {
  try {
    // Works on a copy, so the script's own #defines do not reach the caller's map. Parser keeps a
    // reference to this copy, which lives through Read.
    Symbols all = symbols;
    std::vector<Token> tokens = Tokens(text, &all);
    Parser(std::move(tokens), all).Read(script);
    return true;
  } catch (const Failure& failure) {
    *error = failure.what();
    return false;
  }
}

}  // namespace rc
