/*
 * Holds the event listeners and the two log helpers. log_warning and log_error format one line,
 * write it to the log with a line end, then tell the same text without the end to the listener.
 * RunEventRecord keeps warnings, wrong entries and errors in one list under a mutex, and counts
 * copies apart in an atomic.
 */
#include "convert/run_events.h"

#include <cstdarg>
#include <utility>

namespace {

// `format` and its arguments as printf writes them.
std::string formatted(const char* format, std::va_list args) {
  char small[256];
  std::va_list again;
  // The first vsnprintf uses up `args`, so a line too long for `small` needs this fresh copy for
  // its second pass.
  va_copy(again, args);
  const int length = std::vsnprintf(small, sizeof small, format, args);
  std::string text;
  // If formatting fails, the result is an empty line rather than an error.
  if (length < 0) {
    va_end(again);
    return text;
  }
  // `length` leaves out the terminator: a 255-character line fits the 256-byte buffer, and a
  // 256-character one takes the second pass.
  if (static_cast<std::size_t>(length) < sizeof small) {
    text.assign(small, static_cast<std::size_t>(length));
  } else {
    text.resize(static_cast<std::size_t>(length));
    // size()+1 lets vsnprintf write its terminator into the string's own terminating slot, so no
    // character is cut off.
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  return text;
}

void write_line(std::FILE* log, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), log);
  std::fputc('\n', log);
}

}  // namespace

RunEvents& NoRunEvents() {
  // One shared listener whose calls are all the base class's do-nothing ones.
  static RunEvents none;
  return none;
}

void RunEventRecord::FileCopied() { ++files_copied_; }

void RunEventRecord::Warning(std::string_view line) {
  Add({Kind::kWarning, std::string(line), {}});
}

void RunEventRecord::WrongEntry(std::string_view section,
                                std::string_view entry) {
  Add({Kind::kWrongEntry, std::string(entry), std::string(section)});
}

void RunEventRecord::Error(std::string_view line) {
  Add({Kind::kError, std::string(line), {}});
}

void RunEventRecord::Add(Heard heard) {
  std::lock_guard lock(mutex_);
  heard_.push_back(std::move(heard));
}

std::vector<RunEventRecord::Heard> RunEventRecord::heard() const {
  std::lock_guard lock(mutex_);
  return heard_;
}

void RunEventRecord::ReplayInto(RunEvents& to) const {
  // Copies are kept only as a count, so they are replayed first, ahead of every other event.
  for (std::size_t i = files_copied(); i > 0; --i) to.FileCopied();
  for (const Heard& h : heard()) {
    switch (h.kind) {
      case Kind::kWarning: to.Warning(h.text); break;
      case Kind::kWrongEntry: to.WrongEntry(h.section, h.text); break;
      case Kind::kError: to.Error(h.text); break;
    }
  }
}

void log_warning(std::FILE* log, RunEvents& events, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string line = formatted(format, args);
  va_end(args);
  // The log line is written before it is told, and both carry the same text.
  write_line(log, line);
  events.Warning(line);
}

void log_error(std::FILE* log, RunEvents& events, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string line = formatted(format, args);
  va_end(args);
  write_line(log, line);
  events.Error(line);
}
