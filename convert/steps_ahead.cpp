#include "convert/steps_ahead.h"

#include <system_error>
#include <utility>

#include "platform/temp_stream.h"
#include "profile/private_profile.h"
#include "profile/profile_cache.h"

StepsAhead::StepsAhead(Steps steps) : recorder_(platform::Fs()) {
  // Where the steps' reads could make a copy fail (a link in the new folder
  // leading to their file, copied while they read it), the run would not end
  // as one in turn does: there they keep their turn.
  if (platform::OpenFilesBlockWrites()) return;
  // Bytes, not text: the lines are translated once, when they reach the log.
  scratch_ = platform::OpenTemporaryStream();
  if (scratch_ == nullptr) return;
  installed_ = std::make_unique<platform::ScopedFileSystem>(recorder_);
  try {
    thread_ = std::thread([this, steps = std::move(steps)] {
      const platform::ReadRecorder::Recording recording(recorder_);
      const profile::HeldWrites held;
      steps_failed_ = steps(scratch_, told_);
    });
  } catch (const std::system_error&) {
    installed_.reset();
    std::fclose(scratch_);
    scratch_ = nullptr;
  }
}

StepsAhead::~StepsAhead() {
  Wait();
  Drop();
}

void StepsAhead::Wait() {
  if (!thread_.joinable()) return;
  thread_.join();
  waited_ = true;
  // Nothing else used the INI engine meanwhile: every pending edit is the
  // steps' own.
  pending_ = profile::FilesWithPendingEdits();
}

void StepsAhead::Drop() {
  for (const std::string& file : pending_) profile::DropFile(file);
  pending_.clear();
  if (scratch_ != nullptr) {
    std::fclose(scratch_);
    scratch_ = nullptr;
  }
}

bool StepsAhead::Commit(std::FILE* log, RunEvents& events, bool* failed) {
  if (!started() || scratch_ == nullptr) return false;
  Wait();
  std::string lines;
  bool ok = recorder_.StillReadsAlike() &&
            platform::ReadTemporaryFile(scratch_, &lines);
  // A failed write of one file leaves it as it was; with a second file
  // written the steps could not run again from where they started.
  ok = ok && pending_.size() <= 1;
  for (const std::string& file : pending_) {
    if (!ok) break;
    // The flush answers 0 when it wrote.
    ok = profile::WritePrivateProfileStringA(nullptr, nullptr, nullptr,
                                             file.c_str()) == 0;
  }
  if (!ok) {
    Drop();
    return false;
  }
  pending_.clear();
  std::fwrite(lines.data(), 1, lines.size(), log);
  told_.ReplayInto(events);
  *failed = steps_failed_;
  Drop();
  return true;
}
