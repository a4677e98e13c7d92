// What a run changed in the new INIT folder: every file with its change,
// the settings of each INI file that changed, and the wrong entries,
// warnings and errors the run told of. Made from what a WriteRecorder saw
// written; the same for a preview and the real run that follows it.
//
// A large folder's report runs to hundreds of megabytes, so it is never
// held whole: each file's entry is written out as soon as the file has been
// compared, and what was kept of the file before the run is dropped then.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/report/html_report.h"
#include "app/report/ini_diff.h"
#include "app/report/report_entry.h"
#include "convert/run_events.h"
#include "platform/write_recorder.h"

struct FileChange {
  std::string path;  // relative to the INIT folder, "/" between folders
  FileChangeKind change = FileChangeKind::kUnchanged;
  bool ini = false;                    // an INI file: settings compared
  std::vector<SectionChange> sections;  // of a created or replaced INI file
};

struct WrongEntry {
  std::string section;
  std::string line;
};

// The report's parts other than the files.
struct ChangeReport {
  // What the report is of, so that saved reports can be told apart.
  std::string version;            // of the program
  std::string generated;          // UTC, ISO 8601: "2026-12-13T17:20:05Z"
  bool preview = false;
  std::string old_installation;   // as the host names them
  std::string new_installation;
  std::string init_folder;  // the new INIT folder, as the host names it
  int result = 0;           // the run's exit code: 0 or -1
  std::vector<WrongEntry> wrong_entries;
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
};

// Now, UTC, as ChangeReport::generated gives it.
std::string UtcNow();

// Adds the wrong entries, warnings and errors `events` heard, in the order
// heard.
void AddRunEvents(const RunEventRecord& events, ChangeReport* report);

// Takes the files' entries one at a time and writes the whole report at the
// end, when the totals that head it are known. Entries wait in a buffer
// that moves to a temporary file once it holds more than `spill_after`
// bytes; or, given a file with WriteInto, go straight into it behind a head
// whose totals (written at a fixed width) are filled in at the end.
class ReportWriter {
 public:
  // `page_budget`: HTML, the bytes of changes the page carries at most.
  explicit ReportWriter(ReportForm form, std::size_t spill_after = 4 << 20,
                        std::size_t page_budget = kHtmlChangesBudget);
  ~ReportWriter();
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  // An entry made apart (on another thread) with Render, in file order.
  static ReportEntry Render(ReportForm form, const FileChange& file);
  void Add(ReportEntry entry);
  void Add(const FileChange& file) { Add(Render(form_, file)); }
  ReportForm form() const { return form_; }
  // HTML: whether entries still carry their changes; once one had no room
  // in the page, none after it has. Read on any thread.
  bool carries_changes() const { return !page_full_.load(); }
  const ReportTotals& totals() const { return totals_; }

  // Hands the whole report to `sink` piece by piece. False when the sink
  // refused a piece or the temporary file failed.
  bool Finish(const ChangeReport& report,
              const std::function<bool(std::string_view)>& sink);

  // Before the first entry: the report goes into `out` (empty, open for
  // writing, seekable) as it is made. A JSON or HTML report only; the text
  // report's head has no fixed width. False when `out` failed.
  bool WriteInto(std::FILE* out, const ChangeReport& report);
  bool writes_into() const { return out_ != nullptr; }
  // Ends a report written into its file: the tail, then the totals in the
  // head. False when a write failed; the file is then no whole report.
  bool FinishInto(const ChangeReport& report);

 private:
  void Spill();
  std::string Head(const ChangeReport& report) const;
  std::string Tail(const ChangeReport& report) const;

  const ReportForm form_;
  const std::size_t spill_after_;
  const std::size_t page_budget_;
  ReportTotals totals_;
  std::size_t files_ = 0;
  std::string pending_;            // entries not yet spilled
  std::FILE* spill_ = nullptr;     // entries spilled, in order
  bool spill_tried_ = false;
  // A write to it failed, or an entry could not be made: entries are lost.
  bool spill_failed_ = false;
  std::FILE* out_ = nullptr;       // the report's file, with WriteInto
  std::vector<char> out_buffer_;   // its buffer, which must outlive it
  long head_at_ = 0;               // where its head starts
  std::size_t head_size_ = 0;
  bool out_failed_ = false;
  std::size_t page_changes_ = 0;  // HTML: bytes of changes the page carries
  std::atomic<bool> page_full_{false};
  int left_out_ = 0;              // HTML: files whose changes it has no room for
};

// Walks `init_folder` through the current file system, compares each file
// with its state before the run (`written` from a WriteRecorder that kept
// every write) and adds it to `writer`, depth first in folder order. Each
// file's state is taken out of `written` when its comparison starts and
// dropped when it ends; files are compared on worker threads, a bounded
// number at a time.
void CompareInitFolder(const std::string& init_folder,
                       std::map<std::string, platform::WrittenFile>* written,
                       ReportWriter* writer);

// Settings the run's whole-file rewrites (the INI engine's writes) changed,
// from each rewritten file's state before its first rewrite.
int SettingsRewritten(
    const std::map<std::string, platform::WrittenFile>& written);
