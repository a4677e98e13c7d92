// One file's entry of a change report, written as the file's differences
// are heard: a report of millions of settings is never held as a list of
// them, only as the text it becomes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/report/ini_diff.h"

enum class FileChangeKind { kCreated, kReplaced, kSame, kUnchanged };

// "created", "replaced", "same" (replaced with the same bytes), "unchanged"
// (left alone).
const char* FileChangeName(FileChangeKind kind);

enum class ReportForm {
  kJson,  // docs/report.schema.json
  kText,  // readable: totals first, then file by file
  kHtml,  // one page to look at: app/report/html_report.h
};

// Each total is the sum of what the files' entries list: `settings` the key
// entries of their sections, `lines` their other lines.
struct ReportTotals {
  int created = 0, replaced = 0, same = 0, unchanged = 0, settings = 0,
      lines = 0;
  void Add(const ReportTotals& other);
};

// A total as the JSON and HTML heads write it: at a fixed width, so that a
// head written before the totals are known takes the same room once they
// are.
std::string FixedWidthTotal(long long value);

// One file's entry, written out, and what it adds to the totals.
struct ReportEntry {
  std::string text;
  ReportTotals counts;
  // HTML: the file's block without its changes, for a page that has no room
  // left for them; empty when the block carries none.
  std::string brief;
  bool left_out = false;  // HTML: `text` is such a block already
  // The file's state before the run could not be read back: no report can
  // say what changed in it.
  bool failed = false;
};

// Appends `text` as a JSON string, as the JSON library writes it: bytes
// that are not UTF-8 (old INI files are often Latin-1) become U+FFFD
// rather than failing the report.
void AppendJsonString(std::string_view text, std::string* out);

// Writes one entry: Begin, then (for a file whose settings are listed) the
// differences as a DiffSink, then End.
class EntryWriter : public DiffSink {
 public:
  // `carry_changes` false: an HTML block made for a page that has no room
  // left for its changes; they are only counted.
  explicit EntryWriter(ReportForm form, bool carry_changes = true)
      : form_(form), count_only_(form == ReportForm::kHtml && !carry_changes) {}

  // `sections`: the file's settings are listed (a created or replaced INI
  // file), even when none changed.
  void Begin(std::string_view path, FileChangeKind change, bool sections);
  void Section(std::string_view name, Change change,
               std::string_view old_name) override;
  void Key(const KeyChangeView& key) override;
  void Line(std::string_view line, Change change) override;
  void EndSection() override;
  ReportEntry End();

 private:
  bool Compact() const;
  // `{"name": ` of a list's object, after a comma unless `first`; the JSON
  // report puts it on a line of its own, `indent` blanks in.
  void JsonObject(bool first, std::size_t indent, const char* name);
  // `, "name": ` of a field after the first.
  void JsonField(const char* name);
  // A list's `]`, on a line of its own when it holds anything.
  void JsonCloseList(bool any, std::size_t indent);
  void JsonSection(std::string_view name, Change change,
                   std::string_view old_name);
  void JsonKey(const KeyChangeView& key);
  // The same, through the JSON library's escapes.
  void JsonKeyEscaped(const KeyChangeView& key);
  void JsonLinesAndClose();
  void TextKey(const KeyChangeView& key);

  const ReportForm form_;
  const bool count_only_;
  ReportEntry entry_;
  std::string json_;  // the JSON entry; the HTML block carries it
  std::string path_;
  FileChangeKind change_ = FileChangeKind::kUnchanged;
  bool sections_ = false;
  bool any_section_ = false;
  bool any_key_ = false;
  // A section's other lines come after its keys: held until its end.
  std::vector<std::pair<std::string, Change>> lines_;
};
