// What a conversion run did, told as it happens: each file copied, and each
// warning, wrong entry and error. The steps tell it where they write the
// run-log line and under the same condition, so the program's summary and
// change report are made from what happened, not from the log's text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Hears what a run did. Each call does nothing unless overridden: a step
// run without a listener of its own tells NoRunEvents(). A listener is told
// from the thread that writes the line: the copy's lines are all written by
// its walk, and steps started ahead of their turn tell a record of their
// own, replayed at their turn; a listener shared between threads must be
// safe for it, as RunEventRecord is.
class RunEvents {
 public:
  virtual ~RunEvents() = default;
  // A file copied into the new init folder.
  virtual void FileCopied() {}
  // A warning; `line` is its run-log line without the line end.
  virtual void Warning(std::string_view /*line*/) {}
  // An entry of the old io_inf.ini that was not converted: its section and
  // the entry as the run log shows it, without the blanks around it.
  virtual void WrongEntry(std::string_view /*section*/,
                          std::string_view /*entry*/) {}
  // An error; `line` is its run-log line without the line end.
  virtual void Error(std::string_view /*line*/) {}
};

// The listener that hears nothing.
RunEvents& NoRunEvents();

// Keeps what it hears, in order. Safe to tell from several threads at once;
// read it once they are done.
class RunEventRecord : public RunEvents {
 public:
  enum class Kind { kWarning, kWrongEntry, kError };
  struct Heard {
    Kind kind;
    std::string text;     // the line, or the wrong entry
    std::string section;  // of a wrong entry
  };

  void FileCopied() override;
  void Warning(std::string_view line) override;
  void WrongEntry(std::string_view section, std::string_view entry) override;
  void Error(std::string_view line) override;

  std::size_t files_copied() const { return files_copied_.load(); }
  // Warnings, wrong entries and errors in the order heard.
  std::vector<Heard> heard() const;
  // Tells `to` everything heard, in the same order (the copies first: only
  // the copy step tells of them, and it runs first).
  void ReplayInto(RunEvents& to) const;

 private:
  void Add(Heard heard);

  std::atomic<std::size_t> files_copied_{0};
  mutable std::mutex mutex_;
  std::vector<Heard> heard_;
};

// A warning or error line of a step: written to `log` with its line end and
// told to `events` (the format as printf takes it, without "\n").
#if defined(__MINGW32__)
#define INILIFTER_LOG_FORMAT __attribute__((format(gnu_printf, 3, 4)))
#else
#define INILIFTER_LOG_FORMAT __attribute__((format(printf, 3, 4)))
#endif
void log_warning(std::FILE* log, RunEvents& events, const char* format, ...)
    INILIFTER_LOG_FORMAT;
void log_error(std::FILE* log, RunEvents& events, const char* format, ...)
    INILIFTER_LOG_FORMAT;
#undef INILIFTER_LOG_FORMAT
