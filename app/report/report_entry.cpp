/*
 * Builds one file's entry of the change report as text, JSON or compact JSON for the HTML page. An
 * EntryWriter hears Begin, then per section Section, Key and Line calls and EndSection, then End,
 * which returns the ReportEntry. Every form keeps the counts, even when only counting. Text is
 * written as the calls come. JSON grows in json_ with keys written at once, while other lines wait
 * in lines_ until EndSection, because they form a list after the keys. End closes the object and,
 * for HTML, wraps it with AppendHtmlEntry.
 */
#include "app/report/report_entry.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <cstring>

#include "app/report/html_report.h"

namespace {

using Json = nlohmann::ordered_json;

// Bytes the JSON library writes as they stand: printable ASCII but for the
// two it escapes.
constexpr auto kPlainByte = [] {
  std::array<bool, 256> plain{};
  // Bytes below 0x20 and every byte from 0x80 up stay false and take the library path.
  for (int byte = 0x20; byte <= 0x7F; ++byte) plain[byte] = true;
  plain['"'] = plain['\\'] = false;
  return plain;
}();

// An empty string counts as plain.
bool PlainJson(std::string_view text) {
  for (char c : text) {
    if (!kPlainByte[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// Pieces of text appended to a string in one growth: a report writes
// millions of small pieces, and growing the string for each cost more than
// copying them.
class Pieces {
 public:
  explicit Pieces(std::string* out) : out_(*out) {}
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;

  // `piece` must stay as it is until the next Flush.
  void Add(std::string_view piece) {
    if (count_ == kMost) Flush();
    data_[count_] = piece.data();
    size_[count_++] = piece.size();
    total_ += piece.size();
  }
  // Appends the pieces added so far.
  void Flush() {
    out_.reserve(out_.size() + total_);  // grows by doubling, as appends do
    for (std::size_t i = 0; i < count_; ++i) out_.append(data_[i], size_[i]);
    count_ = 0;
    total_ = 0;
  }

 private:
  static constexpr std::size_t kMost = 24;  // a key takes 18 at most

  std::string& out_;
  // Left uninitialised: clearing them cost more than the copies.
  const char* data_[kMost];
  std::size_t size_[kMost];
  std::size_t count_ = 0;
  std::size_t total_ = 0;
};

// A value as the text report shows it: an empty one must still be seen.
std::string_view Shown(std::string_view value) {
  // The fallback is a literal, so the returned view never dangles.
  return value.empty() ? "(empty)" : value;
}

void AppendKeyShown(const KeyChangeView& key, std::string* out) {
  out->append(key.key);
  // The first entry shows bare; a later one reads e.g. "X (entry 3)".
  if (key.entry == 1) return;
  *out += " (entry ";
  *out += std::to_string(key.entry);
  *out += ')';
}

}  // namespace

const char* FileChangeName(FileChangeKind kind) {
  switch (kind) {
    case FileChangeKind::kCreated: return "created";
    case FileChangeKind::kReplaced: return "replaced";
    case FileChangeKind::kSame: return "same";
    case FileChangeKind::kUnchanged: break;
  }
  // kUnchanged, like any value outside the listed cases, falls through to "unchanged".
  return "unchanged";
}

void ReportTotals::Add(const ReportTotals& other) {
  created += other.created;
  replaced += other.replaced;
  same += other.same;
  unchanged += other.unchanged;
  settings += other.settings;
  lines += other.lines;
}

std::string FixedWidthTotal(long long value) {
  char text[24];
  // The value is right-aligned in ten columns, e.g. 42 becomes eight blanks then "42". A wider
  // value prints whole, since 24 bytes hold any long long.
  std::snprintf(text, sizeof text, "%10lld", value);
  return text;
}

void AppendJsonString(std::string_view text, std::string* out) {
  // No byte needs an escape, so wrapping the text in quotes gives the library's output without
  // building a Json value.
  if (PlainJson(text)) {
    out->reserve(out->size() + text.size() + 2);
    *out += '"';
    out->append(text);
    *out += '"';
    return;
  }
  // Escapes and anything past ASCII: the library's own rules, U+FFFD for
  // what is not UTF-8.
  *out += Json(std::string(text)).dump(-1, ' ', false,
                                       Json::error_handler_t::replace);
}

void EntryWriter::Begin(std::string_view path, FileChangeKind change,
                        bool sections) {
  // Kept for End, which hands the path to AppendHtmlEntry.
  path_ = std::string(path);
  change_ = change;
  sections_ = sections;
  ReportTotals& t = entry_.counts;
  // The totals count in every form, including count-only.
  switch (change) {
    case FileChangeKind::kCreated: ++t.created; break;
    case FileChangeKind::kReplaced: ++t.replaced; break;
    case FileChangeKind::kSame: ++t.same; break;
    case FileChangeKind::kUnchanged: ++t.unchanged; break;
  }
  if (form_ == ReportForm::kText) {
    char head[16];
    // The change name is padded to ten columns, so "created" is followed by four blanks and then
    // the path.
    std::snprintf(head, sizeof head, "%-10s ", FileChangeName(change));
    entry_.text += head;
    entry_.text += path;
    entry_.text += '\n';
    return;
  }
  if (count_only_) return;
  json_ += Compact() ? "{\"path\":" : "{\"path\": ";
  AppendJsonString(path, &json_);
  JsonField("change");
  json_ += '"';
  json_ += FileChangeName(change);
  json_ += '"';
  // The list is opened only when the caller says so; End closes it under the same flag.
  if (sections) {
    JsonField("sections");
    json_ += '[';
  }
}

// The HTML page carries the entry in an attribute, with no room to spare
// for the JSON report's layout: no line breaks, no blanks.
bool EntryWriter::Compact() const { return form_ == ReportForm::kHtml; }

// Every element but the first starts with a comma. The JSON form also puts each element on its own
// line at `indent`.
void EntryWriter::JsonObject(bool first, std::size_t indent, const char* name) {
  if (!first) json_ += ',';
  if (!Compact()) {
    json_ += '\n';
    json_.append(indent, ' ');
  }
  json_ += "{\"";
  json_ += name;
  json_ += Compact() ? "\":" : "\": ";
}

void EntryWriter::JsonField(const char* name) {
  json_ += Compact() ? ",\"" : ", \"";
  json_ += name;
  json_ += Compact() ? "\":" : "\": ";
}

// An empty list stays "[]" on one line.
void EntryWriter::JsonCloseList(bool any, std::size_t indent) {
  if (any && !Compact()) {
    json_ += '\n';
    json_.append(indent, ' ');
  }
  json_ += ']';
}

void EntryWriter::Section(std::string_view name, Change change,
                          std::string_view old_name) {
  // Reset for each section, so that its first key gets no leading comma.
  any_key_ = false;
  if (count_only_) return;
  if (form_ != ReportForm::kText) {
    JsonSection(name, change, old_name);
    return;
  }
  std::string& out = entry_.text;
  out += "    ";
  if (change == Change::kAdded) out += "+ ";
  if (change == Change::kRemoved) out += "- ";
  out += '[';
  out += name;
  out += ']';
  if (change == Change::kRenamed) {
    out += " (was [";
    out += old_name;
    out += "])";
  }
  out += '\n';
}

void EntryWriter::JsonSection(std::string_view name, Change change,
                              std::string_view old_name) {
  JsonObject(!any_section_, 6, "section");
  any_section_ = true;
  AppendJsonString(name, &json_);
  JsonField("change");
  json_ += '"';
  json_ += ChangeName(change);
  json_ += '"';
  if (change == Change::kRenamed) {
    JsonField("old_section");
    AppendJsonString(old_name, &json_);
  }
  JsonField("keys");
  // The keys list stays open; JsonLinesAndClose closes it and the section object at EndSection.
  json_ += '[';
}

void EntryWriter::Key(const KeyChangeView& key) {
  // Counted before the count-only return, so a count-only entry still knows how many settings
  // changed.
  ++entry_.counts.settings;
  if (count_only_) return;
  if (form_ == ReportForm::kText) {
    TextKey(key);
  } else {
    JsonKey(key);
  }
  any_key_ = true;
}

void EntryWriter::JsonKey(const KeyChangeView& key) {
  const bool has_old = key.change != Change::kAdded;
  const bool has_new = key.change != Change::kRemoved;
  const bool renamed = key.change == Change::kRenamed;
  // Only the strings that will be written are checked, so an added key's old value cannot send it
  // the slow way.
  if (!PlainJson(key.key) || (has_old && !PlainJson(key.old_value)) ||
      (has_new && !PlainJson(key.new_value)) ||
      (renamed && !PlainJson(key.old_key))) {
    JsonKeyEscaped(key);
    return;
  }
  // The common case, strings that need no escape: the whole object in one
  // growth of the entry, its quotes inside the pieces around each string.
  const bool compact = Compact();
  char entry[16];
  Pieces out(&json_);
  // The same layout JsonObject gives at indent 8, so both paths read alike.
  if (!any_key_) {
    out.Add(compact ? "{\"key\":\"" : "\n        {\"key\": \"");
  } else {
    out.Add(compact ? ",{\"key\":\"" : ",\n        {\"key\": \"");
  }
  out.Add(key.key);
  out.Add(compact ? "\",\"change\":\"" : "\", \"change\": \"");
  out.Add(ChangeName(key.change));
  out.Add("\"");
  if (key.entry != 1) {
    out.Add(compact ? ",\"entry\":" : ", \"entry\": ");
    // Any int fits in 16 bytes with its sign.
    const int size = std::snprintf(entry, sizeof entry, "%d", key.entry);
    out.Add(std::string_view(entry, static_cast<std::size_t>(size)));
  }
  if (renamed) {
    out.Add(compact ? ",\"old_key\":\"" : ", \"old_key\": \"");
    out.Add(key.old_key);
    out.Add("\"");
  }
  if (has_old) {
    out.Add(compact ? ",\"old\":\"" : ", \"old\": \"");
    out.Add(key.old_value);
    out.Add("\"");
  }
  if (has_new) {
    out.Add(compact ? ",\"new\":\"" : ", \"new\": \"");
    out.Add(key.new_value);
    out.Add("\"");
  }
  out.Add("}");
  // Flushed before returning: the pieces point into `entry` and the caller's views, which last
  // only for this call.
  out.Flush();
}

void EntryWriter::JsonKeyEscaped(const KeyChangeView& key) {
  // Same fields in the same order as the fast path, each string through AppendJsonString.
  JsonObject(!any_key_, 8, "key");
  AppendJsonString(key.key, &json_);
  JsonField("change");
  json_ += '"';
  json_ += ChangeName(key.change);
  json_ += '"';
  if (key.entry != 1) {
    JsonField("entry");
    json_ += std::to_string(key.entry);
  }
  if (key.change == Change::kRenamed) {
    JsonField("old_key");
    AppendJsonString(key.old_key, &json_);
  }
  if (key.change != Change::kAdded) {
    JsonField("old");
    AppendJsonString(key.old_value, &json_);
  }
  if (key.change != Change::kRemoved) {
    JsonField("new");
    AppendJsonString(key.new_value, &json_);
  }
  json_ += '}';
}

void EntryWriter::TextKey(const KeyChangeView& key) {
  std::string& out = entry_.text;
  out += "      ";
  switch (key.change) {
    case Change::kAdded:
      out += "+ ";
      AppendKeyShown(key, &out);
      out += " = ";
      out += Shown(key.new_value);
      break;
    case Change::kRemoved:
      out += "- ";
      AppendKeyShown(key, &out);
      out += " = ";
      out += Shown(key.old_value);
      break;
    case Change::kChanged:
      AppendKeyShown(key, &out);
      out += ": ";
      out += Shown(key.old_value);
      out += " -> ";
      out += Shown(key.new_value);
      break;
    case Change::kRenamed:
      AppendKeyShown(key, &out);
      out += " (was ";
      out += key.old_key;
      out += ')';
      if (key.old_value == key.new_value) {
        out += " = ";
        out += Shown(key.new_value);
      } else {
        out += ": ";
        out += Shown(key.old_value);
        out += " -> ";
        out += Shown(key.new_value);
      }
      break;
    case Change::kMoved:
      out += "~ ";
      AppendKeyShown(key, &out);
      out += " = ";
      out += Shown(key.new_value);
      out += " (moved)";
      break;
  }
  out += '\n';
}

// Lines wait until EndSection, so a section's other lines always come after its keys, in text as
// in JSON.
void EntryWriter::Line(std::string_view line, Change change) {
  ++entry_.counts.lines;
  if (!count_only_) lines_.emplace_back(std::string(line), change);
}

void EntryWriter::EndSection() {
  if (count_only_) return;
  if (form_ != ReportForm::kText) {
    JsonLinesAndClose();
    // Cleared so the next section starts with no lines.
    lines_.clear();
    return;
  }
  std::string& out = entry_.text;
  for (const auto& [line, change] : lines_) {
    out += "      ";
    out += change == Change::kAdded     ? "+ line: "
           : change == Change::kRemoved ? "- line: "
                                        : "~ line: ";
    out += line;
    if (change == Change::kMoved) out += " (moved)";
    out += '\n';
  }
  lines_.clear();
}

void EntryWriter::JsonLinesAndClose() {
  // A "lines" list is written only when the section has any.
  JsonCloseList(any_key_, 6);
  if (!lines_.empty()) {
    JsonField("lines");
    json_ += '[';
    bool first = true;
    for (const auto& [line, change] : lines_) {
      JsonObject(first, 8, "line");
      first = false;
      AppendJsonString(line, &json_);
      JsonField("change");
      json_ += '"';
      json_ += ChangeName(change);
      json_ += "\"}";
    }
    JsonCloseList(true, 6);
  }
  json_ += '}';
}

ReportEntry EntryWriter::End() {
  // The text entry is already complete.
  if (form_ == ReportForm::kText) return std::move(entry_);
  if (count_only_) {
    // A count-only HTML block carries no JSON. It is marked left out only when its counts show
    // changes, which the page reads as changes that did not fit.
    AppendHtmlEntry(path_, change_, {}, entry_.counts, &entry_.text);
    entry_.left_out = entry_.counts.settings > 0 || entry_.counts.lines > 0;
    return std::move(entry_);
  }
  // Closes the sections list that Begin opened.
  if (sections_) JsonCloseList(any_section_, 4);
  json_ += '}';
  if (form_ == ReportForm::kJson) {
    entry_.text = std::move(json_);
  } else {
    // The full block goes in text. When sections were carried, a second block without JSON goes in
    // brief, to stand in when the page has no room for the changes.
    AppendHtmlEntry(path_, change_, any_section_ ? json_ : std::string_view(),
                    entry_.counts, &entry_.text);
    if (any_section_) {
      AppendHtmlEntry(path_, change_, {}, entry_.counts, &entry_.brief);
    }
  }
  return std::move(entry_);
}
