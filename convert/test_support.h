// Small helpers for the conversion tests: a run log read back as text, and
// what a run told of set beside what its log shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "convert/run_events.h"
#include "platform/testing/scratch_stream.h"

namespace convert_test {

// What a run told of: the files copied, then its warnings, wrong entries
// and errors one a line, in the order told.
inline std::string describe_events(const RunEventRecord& events) {
  std::string out =
      "copied: " + std::to_string(events.files_copied()) + "\n";
  for (const RunEventRecord::Heard& h : events.heard()) {
    switch (h.kind) {
      case RunEventRecord::Kind::kWarning:
        out += "warning: ";
        break;
      case RunEventRecord::Kind::kWrongEntry:
        out += "wrong entry: [" + h.section + "] ";
        break;
      case RunEventRecord::Kind::kError:
        out += "error: ";
        break;
    }
    out += h.text + "\n";
  }
  return out;
}

// The same as a reader of the run log's text finds them: each "File
// copied"; a line holding "warning: wrong entry in", with the section and
// the entry from the two lines after it; any other line holding "warning:";
// a line holding "ERROR", "Error" or " failed". The steps' events must tell
// exactly this.
inline std::string describe_log(std::string_view log) {
  auto trimmed = [](std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::string();
    std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
  };
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < log.size();) {
    std::size_t end = log.find('\n', start);
    if (end == std::string_view::npos) end = log.size();
    std::string_view line = log.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  std::size_t copied = 0;
  const std::string_view kCopied = "COPY_OLD_FILES: File copied";
  for (std::size_t at = log.find(kCopied); at != std::string_view::npos;
       at = log.find(kCopied, at + kCopied.size())) {
    ++copied;
  }
  std::string out = "copied: " + std::to_string(copied) + "\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.find("warning: wrong entry in") != std::string::npos) {
      std::string section, entry;
      if (i + 1 < lines.size() &&
          trimmed(lines[i + 1]).starts_with("Section: ")) {
        section = trimmed(lines[++i]).substr(9);
        if (i + 1 < lines.size()) entry = trimmed(lines[++i]);
      }
      out += "wrong entry: [" + section + "] " + entry + "\n";
    } else if (line.find("warning:") != std::string::npos) {
      out += "warning: " + line + "\n";
    } else if (line.find("ERROR") != std::string::npos ||
               line.find("Error") != std::string::npos ||
               line.find(" failed") != std::string::npos) {
      out += "error: " + line + "\n";
    }
  }
  return out;
}

// A run log in memory: what the steps wrote, read back as text. A step
// given its events() as well must tell of exactly what the log shows: that
// is checked when the log goes.
class MemoryLog {
 public:
  MemoryLog() : file_(platform::testing::ScratchStream()) {}
  ~MemoryLog() {
    if (file_ && told_to_) {
      EXPECT_EQ(describe_log(text()), describe_events(told_))
          << "what the steps told differs from what they logged";
    }
    if (file_) std::fclose(file_);
  }
  MemoryLog(const MemoryLog&) = delete;
  MemoryLog& operator=(const MemoryLog&) = delete;

  std::FILE* get() const { return file_; }
  RunEventRecord& events() {
    told_to_ = true;
    return told_;
  }
  std::string text() const {
    std::fflush(file_);
    long end = std::ftell(file_);
    std::string data(static_cast<std::size_t>(end), '\0');
    std::rewind(file_);
    std::size_t got = std::fread(data.data(), 1, data.size(), file_);
    data.resize(got);
    std::fseek(file_, 0, SEEK_END);
    return data;
  }

 private:
  std::FILE* file_;
  RunEventRecord told_;
  bool told_to_ = false;
};

}  // namespace convert_test
