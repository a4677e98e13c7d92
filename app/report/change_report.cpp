#include "app/report/change_report.h"

#include "app/report/html_report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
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

bool SameBytes(const FileState& before, std::string_view kept,
               const std::string& now) {
  if (before.kept) return kept == now;
  // Replaced by a copy of another size, and not read then: the same size
  // now can only be a later write, which is a replacement all the same.
  if (!before.digest_known) return false;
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
  // aB.ini), and the write belongs to the one its path resolved to (a name
  // resolves to its exact spelling where that exists).
  if (platform::kHostHoldsCaseTwins && it->second.host != host) return nullptr;
  auto before = std::make_shared<const FileState>(std::move(it->second.before));
  written->erase(it);
  return before;
}

// The file's entry: its state now against `before`, what the recorder kept
// of it (null: not written).
ReportEntry CompareAndRender(ReportForm form, bool carry_changes,
                             const std::string& path_text,
                             const std::string& relative,
                             const FileState* before) {
  EntryWriter writer(form, carry_changes);
  const bool ini = IsIniName(relative);
  if (before == nullptr || !before->recorded) {
    writer.Begin(relative, FileChangeKind::kUnchanged, false);
    return writer.End();
  }
  // A file that is not INI is read only when its bytes can tell "same"
  // from "replaced".
  const bool tells = before->existed && (before->kept || before->digest_known);
  std::string now;
  if (ini || tells) ReadNow(path_text, &now);
  std::string scratch;
  std::optional<std::string_view> kept = before->Kept(&scratch);
  if (!kept) {
    // What was kept cannot be read back (the temporary file failed): the
    // report cannot say what changed, and is not written.
    ReportEntry entry;
    entry.failed = true;
    return entry;
  }
  FileChangeKind change = FileChangeKind::kReplaced;
  if (!before->existed) {
    change = FileChangeKind::kCreated;
  } else if (SameBytes(*before, *kept, now)) {
    change = FileChangeKind::kSame;
  }
  const bool listed = ini && change != FileChangeKind::kSame;
  writer.Begin(relative, change, listed);
  if (listed) DiffIni(*kept, now, writer);
  return writer.End();
}

// Entries being made on workers, taken in walk order: files go to the
// workers a group at a time (a job per file cost more in handing over than
// a small file's comparison). Groups finished behind an unfinished one wait
// while the bytes of their entries stay within a bound, so memory stays
// bounded however large the folder, and a slow group (one file of a hundred
// thousand settings takes tens of milliseconds) does not leave the other
// workers idle.
class Comparisons {
 public:
  explicit Comparisons(ReportWriter* writer) : writer_(*writer) {}
  ~Comparisons() {
    Submit();
    while (!pending_.empty()) TakeFront();
  }

  void Add(std::string path_text, std::string relative,
           std::shared_ptr<const FileState> before) {
    group_.push_back({std::move(path_text), std::move(relative), std::move(before)});
    if (group_.size() >= kGroup) Submit();
  }

 private:
  static constexpr std::size_t kGroup = 16;
  // Bytes of finished entries that may wait, and groups in all: more of
  // either let the workers run ahead of the file being written, but each
  // group in flight holds its files' comparison, and 256 groups took the
  // report of 20,000 files past 100 MB.
  static constexpr std::size_t kWaitingBytes = 4 << 20;
  static constexpr std::size_t kMostGroups = 64;
  struct File {
    std::string path_text;
    std::string relative;
    std::shared_ptr<const FileState> before;
  };
  struct Group {
    std::vector<ReportEntry> entries;
    std::size_t bytes = 0;  // of the entries' texts, once the job has run
  };
  struct Pending {
    std::shared_ptr<const platform::WorkPool::Job> job;
    std::shared_ptr<Group> group;
  };

  void Submit() {
    if (group_.empty()) return;
    auto files = std::make_shared<std::vector<File>>(std::move(group_));
    group_.clear();
    auto group = std::make_shared<Group>();
    const ReportForm form = writer_.form();
    const ReportWriter* writer = &writer_;
    auto job = workers_.Add([=] {
      group->entries.reserve(files->size());
      for (File& file : *files) {
        ReportEntry& entry = group->entries.emplace_back(
            CompareAndRender(form, writer->carries_changes(), file.path_text,
                             file.relative, file.before.get()));
        group->bytes += entry.text.size() + entry.brief.size();
        file.before.reset();  // what was kept of it goes now
      }
      return platform::Error();
    });
    pending_.push_back({std::move(job), std::move(group)});
    while (!pending_.empty() &&
           (workers_.Done(*pending_.front().job) || TooMuchWaits())) {
      TakeFront();
    }
  }

  bool TooMuchWaits() {
    if (pending_.size() > kMostGroups) return true;
    std::size_t bytes = 0;
    for (const Pending& pending : pending_) {
      if (workers_.Done(*pending.job)) bytes += pending.group->bytes;
    }
    return bytes > kWaitingBytes;
  }

  void TakeFront() {
    workers_.Wait(*pending_.front().job);
    for (ReportEntry& entry : pending_.front().group->entries) {
      writer_.Add(std::move(entry));
    }
    pending_.pop_front();
  }

  ReportWriter& writer_;
  std::vector<File> group_;
  std::deque<Pending> pending_;
  platform::WorkPool workers_;  // last: its threads end before the rest
};

// Compares each file below the folder, in the walk's order.
class ReportWalk : public platform::FolderVisitor {
 public:
  ReportWalk(std::map<std::string, WrittenFile>* written,
             Comparisons* comparisons)
      : written_(written), comparisons_(comparisons) {}

  // A folder's mapping is checked once for all its files, not per file.
  platform::WalkStep FolderListed(
      const std::string& folder,
      const std::vector<platform::DirEntry>& entries) override {
    pins_.Enter(folder);
    return platform::FolderVisitor::FolderListed(folder, entries);
  }
  platform::WalkStep FolderDone(const std::string& folder) override {
    pins_.Leave();
    return platform::FolderVisitor::FolderDone(folder);
  }

  platform::WalkStep Visit(const platform::WalkEntry& visited) override {
    if (visited.entry.is_directory) return platform::WalkStep::kEnter;
    auto before = TakeBefore(visited.path, written_);
    comparisons_->Add(visited.path, visited.relative, std::move(before));
    return platform::WalkStep::kSkip;
  }

 private:
  std::map<std::string, WrittenFile>* written_;
  Comparisons* comparisons_;
  platform::WalkPins pins_;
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

std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string JsonHead(const ChangeReport& report, const ReportTotals& t) {
  const std::pair<const char*, long long> fields[] = {
      {"created", t.created},
      {"replaced", t.replaced},
      {"same", t.same},
      {"unchanged", t.unchanged},
      {"settings_changed", t.settings},
      {"other_lines_changed", t.lines},
      {"wrong_entries", static_cast<long long>(report.wrong_entries.size())},
      {"warnings", static_cast<long long>(report.warnings.size())},
      {"errors", static_cast<long long>(report.errors.size())}};
  std::string totals = "{";
  for (const auto& [name, value] : fields) {
    std::string field = std::string("\n    \"") + name + "\":";
    field.resize(std::max<std::size_t>(field.size(), 28), ' ');
    totals += field + FixedWidthTotal(value) + ',';
  }
  totals.back() = '\n';
  totals += "  }";
  return "{\n  \"tool\": \"inilifter\",\n  \"version\": " +
         Dumped(report.version) + ",\n  \"generated\": " +
         Dumped(report.generated) + ",\n  \"preview\": " +
         (report.preview ? "true" : "false") + ",\n  \"old_installation\": " +
         Dumped(report.old_installation) + ",\n  \"new_installation\": " +
         Dumped(report.new_installation) +
         ",\n  \"init_folder\": " + Dumped(report.init_folder) +
         ",\n  \"result\": " + Dumped(report.result) +
         ",\n  \"totals\": " + totals +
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

ReportWriter::ReportWriter(ReportForm form, std::size_t spill_after,
                           std::size_t page_budget)
    : form_(form), spill_after_(spill_after), page_budget_(page_budget) {}

ReportWriter::~ReportWriter() {
  if (spill_ != nullptr) std::fclose(spill_);
}

ReportEntry ReportWriter::Render(ReportForm form, const FileChange& file) {
  EntryWriter writer(form);
  const bool listed = file.ini && (file.change == FileChangeKind::kCreated ||
                                   file.change == FileChangeKind::kReplaced);
  writer.Begin(file.path, file.change, listed);
  Replay(file.sections, writer);
  return writer.End();
}

void ReportWriter::Add(ReportEntry entry) {
  if (entry.failed) spill_failed_ = out_failed_ = true;
  totals_.Add(entry.counts);
  const std::string_view before_entry =
      form_ != ReportForm::kJson ? "" : files_ == 0 ? "\n    " : ",\n    ";
  ++files_;
  if (entry.left_out) ++left_out_;
  if (!entry.brief.empty()) {
    // Files take the page's room for changes in folder order, while it
    // lasts; one file of changes enough to fill much of it (a file of
    // thousands of settings) is left out alone, so that it does not crowd
    // out the files after it.
    if (entry.text.size() > page_budget_ / 16) {
      entry.text = std::move(entry.brief);
      ++left_out_;
    } else if (page_full_.load() ||
               page_changes_ + entry.text.size() > page_budget_) {
      page_full_ = true;
      entry.text = std::move(entry.brief);
      ++left_out_;
    } else {
      page_changes_ += entry.text.size();
    }
  }
  if (out_ != nullptr) {
    if (std::fwrite(before_entry.data(), 1, before_entry.size(), out_) !=
            before_entry.size() ||
        std::fwrite(entry.text.data(), 1, entry.text.size(), out_) !=
            entry.text.size()) {
      out_failed_ = true;
    }
    return;
  }
  pending_ += before_entry;
  pending_ += entry.text;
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

std::string ReportWriter::Head(const ChangeReport& report) const {
  switch (form_) {
    case ReportForm::kJson: return JsonHead(report, totals_);
    case ReportForm::kHtml: return HtmlHead(report, totals_);
    case ReportForm::kText: break;
  }
  return TextHead(report, totals_);
}

std::string ReportWriter::Tail(const ChangeReport& report) const {
  switch (form_) {
    case ReportForm::kJson: return JsonTail(report, files_ > 0);
    case ReportForm::kHtml: return HtmlTail(report, left_out_);
    case ReportForm::kText: break;
  }
  return TextTail(report);
}

bool ReportWriter::Finish(const ChangeReport& report,
                          const std::function<bool(std::string_view)>& sink) {
  if (spill_failed_) return false;  // an entry is lost or could not be made
  if (!sink(Head(report))) return false;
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
  return sink(Tail(report));
}

bool ReportWriter::WriteInto(std::FILE* out, const ChangeReport& report) {
  if (form_ == ReportForm::kText || files_ > 0) return false;
  out_ = out;
  // Hundreds of megabytes go through it: in large writes, not 4 KB ones.
  out_buffer_.resize(1 << 20);
  std::setvbuf(out, out_buffer_.data(), _IOFBF, out_buffer_.size());
  head_at_ = std::ftell(out);
  const std::string head = Head(report);
  head_size_ = head.size();
  out_failed_ = head_at_ < 0 ||
                std::fwrite(head.data(), 1, head.size(), out) != head.size();
  return !out_failed_;
}

bool ReportWriter::FinishInto(const ChangeReport& report) {
  if (out_ == nullptr) return false;
  const std::string tail = Tail(report);
  if (std::fwrite(tail.data(), 1, tail.size(), out_) != tail.size()) {
    out_failed_ = true;
  }
  // The head again, now with the totals: the same size, as they are
  // written at a fixed width.
  const std::string head = Head(report);
  if (head.size() != head_size_ || std::fseek(out_, head_at_, SEEK_SET) != 0 ||
      std::fwrite(head.data(), 1, head.size(), out_) != head.size() ||
      std::fflush(out_) != 0) {
    out_failed_ = true;
  }
  return !out_failed_;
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
    std::string scratch;
    const std::optional<std::string_view> kept = before.Kept(&scratch);
    if (!kept) continue;
    // The engine's document of a file it has just written is the file as it
    // stands (checked against the file's identity): no second read and
    // parse of what may be megabytes of settings.
    if (const profile::IniDocument* doc = profile::CurrentDocument(file.path)) {
      count += CountChangedSettings(*kept, *doc);
      continue;
    }
    std::string now;
    if (!ReadNow(file.path, &now)) continue;
    count += CountChangedSettings(*kept, now);
  }
  return count;
}
