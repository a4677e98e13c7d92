#include "platform/run_stack.h"

namespace platform {

// Every module reaches the top of this stack through Fs(), from every
// thread. From the top down:
//
//   ReadRecorder       only while steps run ahead (RunStack::ReadsAhead):
//                      records the calls of the steps' own thread and
//                      refuses its writes; the calls of every other thread
//                      (the copy's walk and its WorkPool workers, the steps
//                      taken in turn) pass through unrecorded.
//   WriteRecorder      every call of the run: notes the first writes of the
//                      files below the watched folder (the new init folder),
//                      for the summary and the change report.
//   OverlayFileSystem  a preview only: keeps every write in memory and
//                      answers reads from it, so nothing below changes.
//   installed          what was installed when the run began: the host's
//                      file system, or a test's.
//
// WorkPool workers hold no layer of their own: a job calls Fs() as the
// thread that queued it does, and sees the same stack.
RunStack::RunStack(const Layers& layers)
    : overlay_(layers.preview
                   ? std::optional<OverlayFileSystem>(std::in_place, Fs())
                   : std::nullopt),
      writes_(overlay_ ? *overlay_ : Fs(), layers.watched_folder,
              layers.every_write),
      installed_(writes_) {}

RunStack::ReadsAhead::ReadsAhead() : recorder_(Fs()), installed_(recorder_) {}

}  // namespace platform
