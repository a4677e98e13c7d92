// The file systems a run goes through, stacked over the installed one and
// taken away again here only: no step installs a layer of its own. See
// run_stack.cpp for which calls reach which layer.
#pragma once

#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/overlay_file_system.h"
#include "platform/read_recorder.h"
#include "platform/write_recorder.h"

namespace platform {

class RunStack {
 public:
  struct Layers {
    bool preview = false;        // writes are kept in memory, none lands
    std::string watched_folder;  // the folder whose writes are recorded
    bool every_write = false;    // see WriteRecorder
  };

  // Stacks the layers over the file system installed now and installs the
  // top one for every thread; the destructor reinstalls what was before.
  explicit RunStack(const Layers& layers);
  ~RunStack() = default;
  RunStack(const RunStack&) = delete;
  RunStack& operator=(const RunStack&) = delete;

  WriteRecorder& writes() { return writes_; }

  // The layer on top while work runs ahead of its turn (convert's
  // StepsAhead asks for it): a ReadRecorder over whatever is installed when
  // it is made, installed for every thread while it lives.
  class ReadsAhead {
   public:
    ReadsAhead();
    ReadsAhead(const ReadsAhead&) = delete;
    ReadsAhead& operator=(const ReadsAhead&) = delete;

    ReadRecorder& recorder() { return recorder_; }

   private:
    ReadRecorder recorder_;
    ScopedFileSystem installed_;
  };

 private:
  std::optional<OverlayFileSystem> overlay_;
  WriteRecorder writes_;
  ScopedFileSystem installed_;
};

}  // namespace platform
