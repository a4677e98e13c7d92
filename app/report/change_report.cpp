#include "app/report/change_report.h"

#include "app/report/html_report.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/folder_walk.h"
#include "platform/path_key.h"
#include "platform/path_map.h"
#include "platform/temp_stream.h"
#include "platform/work_pool.h"
#include "profile/profile_cache.h"

namespace {

using Json = nlohmann::ordered_json;
using platform::FileState;
using platform::WrittenFile;

bool IsIniName(std::string_view name) {
  if (name.size() < 4) return false;
  std::string tail(name.substr(name.size() - 4));
  for (char& c : tail) c = platform::AsciiLower(c);
  return tail == ".ini";
}

// The file as it is now; false when it cannot be read.
bool ReadNow(const std::string& path, std::string* bytes) {
  return platform::Fs().ReadFile(path, bytes).ok();
}

bool SameBytes(const FileState& before, const std::string& now) {
  if (before.kept) return before.bytes == now;
  FileState after = platform::StateOf(now, false);
  return before.size == after.size && before.digest == after.digest;
}

// What the recorder kept of the file at `path_text`, taken out of
// `written`; null when the run did not write it.
std::shared_ptr<const FileState> TakeBefore(
    const std::string& path_text, std::map<std::string, WrittenFile>* written) {
  const std::string host = platform::HostPath(path_text);
  auto it = written->find(platform::PathKey(host));
  if (it == written->end()) return nullptr;
  // Keys do not tell case apart, as the target system does not; a host that
  // does may hold two files whose names differ only in case (Ab.ini and
  // aB.ini), and the write belongs to the one its path resolves to.
  if (platform::kHostHoldsCaseTwins && it->second.path != path_text &&
      platform::Fs().FileKey(it->second.path) != platform::Fs().FileKey(path_text)) {
    return nullptr;
  }
  auto before = std::make_shared<const FileState>(std::move(it->second.before));
  written->erase(it);
  return before;
}

FileChange Compare(const std::string& path_text, std::string relative,
                   const FileState* before) {
  FileChange file;
  file.path = std::move(relative);
  file.ini = IsIniName(file.path);
  if (before == nullptr || !before->recorded) return file;
  std::string now;
  ReadNow(path_text, &now);
  if (!before->existed) {
    file.change = FileChangeKind::kCreated;
  } else if (SameBytes(*before, now)) {
    file.change = FileChangeKind::kSame;
    return file;
  } else {
    file.change = FileChangeKind::kReplaced;
  }
  if (file.ini) file.sections = DiffIni(before->bytes, now);
  return file;
}

// Entries being made on workers, taken in walk order. At most `kWindow`
// wait at a time, so memory stays bounded however large the folder.
class Comparisons {
 public:
  explicit Comparisons(ReportWriter* writer) : writer_(*writer) {}
  ~Comparisons() {
    while (!pending_.empty()) TakeFront();
  }

  void Add(std::string path_text, std::string relative,
           std::shared_ptr<const FileState> before) {
    auto entry = std::make_shared<ReportEntry>();
    ReportForm form = writer_.form();
    auto job = workers_.Add([=] {
      *entry = ReportWriter::Render(
          form, Compare(path_text, relative, before.get()));
      return platform::Error();
    });
    pending_.push_back({std::move(job), std::move(entry)});
    while (!pending_.empty() &&
           (pending_.size() > kWindow || workers_.Done(*pending_.front().job))) {
      TakeFront();
    }
  }

 private:
  static constexpr std::size_t kWindow = 256;
  struct Pending {
    std::shared_ptr<const platform::WorkPool::Job> job;
    std::shared_ptr<ReportEntry> entry;
  };

  void TakeFront() {
    workers_.Wait(*pending_.front().job);
    writer_.Add(std::move(*pending_.front().entry));
    pending_.pop_front();
  }

  ReportWriter& writer_;
  std::deque<Pending> pending_;
  platform::WorkPool workers_;  // last: its threads end before the rest
};

// Compares each file below the folder, in the walk's order.
class ReportWalk : public platform::FolderVisitor {
 public:
  ReportWalk(std::map<std::string, WrittenFile>* written,
             Comparisons* comparisons)
      : written_(written), comparisons_(comparisons) {}

  platform::WalkStep Visit(const platform::WalkEntry& visited) override {
    if (visited.entry.is_directory) return platform::WalkStep::kEnter;
    auto before = TakeBefore(visited.path, written_);
    comparisons_->Add(visited.path, visited.relative, std::move(before));
    return platform::WalkStep::kSkip;
  }

 private:
  std::map<std::string, WrittenFile>* written_;
  Comparisons* comparisons_;
};

// Appends JSON text of strings to one string, as the JSON library escapes
// them: bytes that are not UTF-8 (old INI files are often Latin-1) become
// U+FFFD rather than failing the report. A report is written as it is made,
// a piece at a time (a whole one can run to hundreds of megabytes), so the
// library writes each value and this file only the punctuation around them;
// the library's serializer is kept from value to value, as its dump() would
// make one for each.
class JsonStrings {
 public:
  explicit JsonStrings(std::string* out)
      : serializer_(nlohmann::detail::output_adapter<char>(*out), ' ',
                    Json::error_handler_t::replace) {}
  void Append(std::string_view text) {
    value_.get_ref<std::string&>().assign(text);
    serializer_.dump(value_, false, false, 0);
  }

 private:
  Json value_ = "";
  nlohmann::detail::serializer<Json> serializer_;
};

// A whole value (a small one) as the JSON library writes it.
std::string Dumped(const Json& value, int indent = -1) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// `text` with `indent` spaces after each line break.
std::string Indented(const std::string& text, std::size_t indent) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\n') out.append(indent, ' ');
  }
  return out;
}

void AppendJsonEntry(const FileChange& file, std::string* out) {
  JsonStrings strings(out);
  *out += "{\"path\": ";
  strings.Append(file.path);
  *out += ", \"change\": \"";
  *out += FileChangeName(file.change);
  *out += '"';
  if (file.ini && (file.change == FileChangeKind::kCreated ||
                   file.change == FileChangeKind::kReplaced)) {
    *out += ", \"sections\": [";
    bool first_section = true;
    for (const SectionChange& section : file.sections) {
      *out += first_section ? "\n      {\"section\": " : ",\n      {\"section\": ";
      first_section = false;
      strings.Append(section.name);
      *out += ", \"change\": \"";
      *out += ChangeName(section.change);
      *out += '"';
      if (section.change == Change::kRenamed) {
        *out += ", \"old_section\": ";
        strings.Append(section.old_name);
      }
      *out += ", \"keys\": [";
      bool first_key = true;
      for (const KeyChange& key : section.keys) {
        *out += first_key ? "\n        {\"key\": " : ",\n        {\"key\": ";
        first_key = false;
        strings.Append(key.key);
        *out += ", \"change\": \"";
        *out += ChangeName(key.change);
        *out += '"';
        if (key.entry != 1) *out += ", \"entry\": " + std::to_string(key.entry);
        if (key.change == Change::kRenamed) {
          *out += ", \"old_key\": ";
          strings.Append(key.old_key);
        }
        if (key.change != Change::kAdded) {
          *out += ", \"old\": ";
          strings.Append(key.old_value);
        }
        if (key.change != Change::kRemoved) {
          *out += ", \"new\": ";
          strings.Append(key.new_value);
        }
        *out += '}';
      }
      *out += section.keys.empty() ? "]" : "\n      ]";
      if (!section.lines.empty()) {
        *out += ", \"lines\": [";
        bool first_line = true;
        for (const LineChange& line : section.lines) {
          *out += first_line ? "\n        {\"line\": " : ",\n        {\"line\": ";
          first_line = false;
          strings.Append(line.line);
          *out += ", \"change\": \"";
          *out += ChangeName(line.change);
          *out += "\"}";
        }
        *out += "\n      ]";
      }
      *out += '}';
    }
    *out += file.sections.empty() ? "]" : "\n    ]";
  }
  *out += '}';
}

// A value as the text report shows it: an empty one must still be seen.
std::string Shown(const std::string& value) {
  return value.empty() ? "(empty)" : value;
}

std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "KEY" or, for a later entry of the same key, "KEY (entry 2)".
std::string KeyShown(const KeyChange& key) {
  if (key.entry == 1) return key.key;
  return key.key + " (entry " + std::to_string(key.entry) + ")";
}

void AppendTextEntry(const FileChange& file, std::string* out) {
  char head[16];
  std::snprintf(head, sizeof head, "%-10s ", FileChangeName(file.change));
  *out += head + file.path + "\n";
  for (const SectionChange& section : file.sections) {
    const char* mark = section.change == Change::kAdded     ? "+ "
                       : section.change == Change::kRemoved ? "- "
                                                            : "";
    *out += std::string("    ") + mark + "[" + section.name + "]";
    if (section.change == Change::kRenamed) {
      *out += " (was [" + section.old_name + "])";
    }
    *out += "\n";
    for (const KeyChange& key : section.keys) {
      *out += "      ";
      switch (key.change) {
        case Change::kAdded:
          *out += "+ " + KeyShown(key) + " = " + Shown(key.new_value);
          break;
        case Change::kRemoved:
          *out += "- " + KeyShown(key) + " = " + Shown(key.old_value);
          break;
        case Change::kChanged:
          *out += KeyShown(key) + ": " + Shown(key.old_value) + " -> " +
                  Shown(key.new_value);
          break;
        case Change::kRenamed:
          *out += KeyShown(key) + " (was " + key.old_key + ")";
          *out += key.old_value == key.new_value
                      ? " = " + Shown(key.new_value)
                      : ": " + Shown(key.old_value) + " -> " +
                            Shown(key.new_value);
          break;
        case Change::kMoved:
          *out += "~ " + KeyShown(key) + " = " + Shown(key.new_value) +
                  " (moved)";
          break;
      }
      *out += "\n";
    }
    for (const LineChange& line : section.lines) {
      *out += "      ";
      *out += line.change == Change::kAdded     ? "+ line: "
              : line.change == Change::kRemoved ? "- line: "
                                                : "~ line: ";
      *out += line.line;
      if (line.change == Change::kMoved) *out += " (moved)";
      *out += "\n";
    }
  }
}

std::string JsonHead(const ChangeReport& report, const ReportTotals& t) {
  Json totals = {{"created", t.created},
                 {"replaced", t.replaced},
                 {"same", t.same},
                 {"unchanged", t.unchanged},
                 {"settings_changed", t.settings},
                 {"other_lines_changed", t.lines},
                 {"wrong_entries", report.wrong_entries.size()},
                 {"warnings", report.warnings.size()},
                 {"errors", report.errors.size()}};
  return "{\n  \"tool\": \"inilifter\",\n  \"version\": " +
         Dumped(report.version) + ",\n  \"generated\": " +
         Dumped(report.generated) + ",\n  \"preview\": " +
         (report.preview ? "true" : "false") + ",\n  \"old_installation\": " +
         Dumped(report.old_installation) + ",\n  \"new_installation\": " +
         Dumped(report.new_installation) +
         ",\n  \"init_folder\": " + Dumped(report.init_folder) +
         ",\n  \"result\": " + Dumped(report.result) +
         ",\n  \"totals\": " + Indented(Dumped(totals, 2), 2) +
         ",\n  \"files\": [";
}

std::string JsonTail(const ChangeReport& report, bool any_file) {
  Json wrong = Json::array();
  for (const WrongEntry& w : report.wrong_entries) {
    wrong.push_back({{"section", w.section}, {"line", w.line}});
  }
  std::string out = any_file ? "\n  ],\n" : "],\n";
  out += "  \"wrong_entries\": " + Indented(Dumped(wrong, 2), 2) + ",\n";
  out += "  \"warnings\": " + Indented(Dumped(report.warnings, 2), 2) + ",\n";
  out += "  \"errors\": " + Indented(Dumped(report.errors, 2), 2) + "\n}\n";
  return out;
}

std::string TextHead(const ChangeReport& report, const ReportTotals& t) {
  std::string out;
  out += "Changes in " + report.init_folder + " (" +
         (report.result == 0 ? "finished successfully" : "convert failed") +
         ")\n";
  out += std::string(report.preview ? "preview" : "run") + " of " +
         report.old_installation + " into " + report.new_installation +
         ", inilifter " + report.version + ", " + report.generated + "\n";
  out += "files:    " + std::to_string(t.created) + " created, " +
         std::to_string(t.replaced) + " replaced, " + std::to_string(t.same) +
         " replaced with the same bytes, " + std::to_string(t.unchanged) +
         " left alone\n";
  out += "settings: " + Plural(t.settings, "changed", "changed") + ", " +
         Plural(t.lines, "other line", "other lines") + " changed\n";
  out += "run log:  " + Plural(static_cast<int>(report.wrong_entries.size()),
                               "wrong entry", "wrong entries") +
         ", " + Plural(static_cast<int>(report.warnings.size()), "warning",
                       "warnings") +
         ", " + Plural(static_cast<int>(report.errors.size()), "error", "errors") +
         "\n\n";
  return out;
}

std::string TextTail(const ChangeReport& report) {
  std::string out;
  if (!report.wrong_entries.empty()) {
    out += "\nwrong entries:\n";
    for (const WrongEntry& w : report.wrong_entries) {
      out += "  [" + w.section + "] " + w.line + "\n";
    }
  }
  if (!report.warnings.empty()) {
    out += "\nwarnings:\n";
    for (const std::string& w : report.warnings) out += "  " + w + "\n";
  }
  if (!report.errors.empty()) {
    out += "\nerrors:\n";
    for (const std::string& e : report.errors) out += "  " + e + "\n";
  }
  return out;
}

}  // namespace

const char* FileChangeName(FileChangeKind kind) {
  switch (kind) {
    case FileChangeKind::kCreated: return "created";
    case FileChangeKind::kReplaced: return "replaced";
    case FileChangeKind::kSame: return "same";
    case FileChangeKind::kUnchanged: break;
  }
  return "unchanged";
}

std::string UtcNow() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

void AddRunEvents(const RunEventRecord& events, ChangeReport* report) {
  for (const RunEventRecord::Heard& heard : events.heard()) {
    switch (heard.kind) {
      case RunEventRecord::Kind::kWarning:
        report->warnings.push_back(heard.text);
        break;
      case RunEventRecord::Kind::kWrongEntry:
        report->wrong_entries.push_back({heard.section, heard.text});
        break;
      case RunEventRecord::Kind::kError:
        report->errors.push_back(heard.text);
        break;
    }
  }
}

ReportWriter::ReportWriter(ReportForm form, std::size_t spill_after)
    : form_(form), spill_after_(spill_after) {}

ReportWriter::~ReportWriter() {
  if (spill_ != nullptr) std::fclose(spill_);
}

ReportEntry ReportWriter::Render(ReportForm form, const FileChange& file) {
  ReportEntry entry;
  ReportTotals& t = entry.counts;
  switch (file.change) {
    case FileChangeKind::kCreated: ++t.created; break;
    case FileChangeKind::kReplaced: ++t.replaced; break;
    case FileChangeKind::kSame: ++t.same; break;
    case FileChangeKind::kUnchanged: ++t.unchanged; break;
  }
  t.settings = CountSettings(file.sections);
  t.lines = CountOtherLines(file.sections);
  if (form == ReportForm::kJson) {
    AppendJsonEntry(file, &entry.text);
  } else if (form == ReportForm::kHtml) {
    std::string json;
    if (!file.sections.empty()) AppendJsonEntry(file, &json);
    AppendHtmlEntry(file, json, &entry.text);
  } else {
    AppendTextEntry(file, &entry.text);
  }
  return entry;
}

void ReportWriter::Add(ReportEntry entry) {
  const ReportTotals& c = entry.counts;
  totals_.created += c.created;
  totals_.replaced += c.replaced;
  totals_.same += c.same;
  totals_.unchanged += c.unchanged;
  totals_.settings += c.settings;
  totals_.lines += c.lines;
  if (form_ == ReportForm::kJson) pending_ += files_ == 0 ? "\n    " : ",\n    ";
  pending_ += entry.text;
  ++files_;
  if (pending_.size() > spill_after_) Spill();
}

void ReportWriter::Spill() {
  if (spill_ == nullptr && !spill_tried_) {
    spill_tried_ = true;
    spill_ = platform::OpenTemporaryStream();
  }
  if (spill_ == nullptr) return;  // none to be had: the entries stay here
  if (std::fwrite(pending_.data(), 1, pending_.size(), spill_) !=
      pending_.size()) {
    spill_failed_ = true;
  }
  pending_.clear();
}

bool ReportWriter::Finish(const ChangeReport& report,
                          const std::function<bool(std::string_view)>& sink) {
  bool json = form_ == ReportForm::kJson;
  const bool html = form_ == ReportForm::kHtml;
  if (!sink(json   ? JsonHead(report, totals_)
            : html ? HtmlHead(report, totals_)
                   : TextHead(report, totals_))) {
    return false;
  }
  if (spill_ != nullptr) {
    Spill();
    if (spill_failed_ || std::fflush(spill_) != 0) return false;
    std::rewind(spill_);
    std::string chunk(1 << 20, '\0');
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), spill_)) {
      if (!sink(std::string_view(chunk.data(), n))) return false;
    }
    if (std::ferror(spill_)) return false;
  }
  if (!pending_.empty() && !sink(pending_)) return false;
  return sink(json   ? JsonTail(report, files_ > 0)
              : html ? HtmlTail(report)
                     : TextTail(report));
}

void CompareInitFolder(const std::string& init_folder,
                       std::map<std::string, WrittenFile>* written,
                       ReportWriter* writer) {
  Comparisons comparisons(writer);
  ReportWalk walk(written, &comparisons);
  platform::WalkFolder(platform::Fs(), init_folder,
                       platform::WalkSpelling::kBackslash, walk);
}

int SettingsRewritten(const std::map<std::string, WrittenFile>& written) {
  int count = 0;
  for (const auto& [key, file] : written) {
    const FileState& before = file.before_rewrite;
    if (!before.recorded || (before.existed && !before.kept)) continue;
    // The engine's document of a file it has just written is the file as it
    // stands (checked against the file's identity): no second read and
    // parse of what may be megabytes of settings.
    if (const profile::IniDocument* doc = profile::CurrentDocument(file.path)) {
      count += CountChangedSettings(before.bytes, *doc);
      continue;
    }
    std::string now;
    if (!ReadNow(file.path, &now)) continue;
    count += CountChangedSettings(before.bytes, now);
  }
  return count;
}
