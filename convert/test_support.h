// Small helpers for the conversion tests: a run log read back as text.
#pragma once

#include <cstdio>
#include <string>

#include "platform/testing/scratch_stream.h"

namespace convert_test {

// A run log in memory: what the steps wrote, read back as text.
class MemoryLog {
 public:
  MemoryLog() : file_(platform::testing::ScratchStream()) {}
  ~MemoryLog() {
    if (file_) std::fclose(file_);
  }
  MemoryLog(const MemoryLog&) = delete;
  MemoryLog& operator=(const MemoryLog&) = delete;

  std::FILE* get() const { return file_; }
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
};

}  // namespace convert_test
