#include "convert/copy_old_files.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/folder_walk.h"
#include "platform/path_map.h"
#include "platform/work_pool.h"

namespace {

// Files whose new versions stay as the new installation brought them; an
// empty entry ends the list.
constexpr char kExcludedFiles[19][30] = {
    "iosys.ini",        "io_inf.ini",      "hw_inf.ini",
    "progress.ini",     "cexcept",         "ESCDiag.ini",
    "softkeyvw.ini",    "menuekeyvw.ini",  "vw_ascii.ini",
    "motiondrv.ini",    "BrakeTestDrv.ini", "softkeytark.ini",
    "menuekeytark.ini", "language.ini",    "ConfExtAxis.ini",
    "bios.ini",         ".",               "..",
    "",
};

// Characters a path may have on Windows without the long-path prefix,
// terminator included.
constexpr std::size_t kWindowsMaxPath = 260;

std::FILE* g_log = nullptr;
RunEvents* g_events = &NoRunEvents();

// Copies queued and not yet logged beyond this many make the walk wait for
// the oldest: the queue's memory stays small however large the folder.
constexpr std::size_t kMaxPendingLines = 1024;

// What the run's events hear of a line when it is written.
enum class Told { kNothing, kFileCopied, kWarning, kError };

// A run-log line in walk order: ready text, or the outcome of a copy that a
// worker may still be running.
struct PendingLine {
  static PendingLine Text(std::string text, Told told = Told::kNothing) {
    PendingLine line;
    line.text = std::move(text);
    line.told = told;
    return line;
  }

  std::string text;
  // A warning also goes to standard error: the user must see it at once.
  Told told = Told::kNothing;
  std::shared_ptr<const platform::WorkPool::Job> copy;
  std::string copied_path;  // of the copy, as the log names it
  std::string cause;        // for standard error after the line
};

// What one walk knows across its folders: the folders entered so far, by
// id, so that a link back to one of them (or a second way to it) is not
// walked again; and the lines not yet written, so that copies can run on
// workers while the log keeps the walk's order.
struct Walk {
  std::set<std::pair<std::uint64_t, std::uint64_t>> entered;
  platform::WorkPool workers;
  std::deque<PendingLine> pending;
  bool copy_failed = false;

  // Notes folder `id` as entered; false when it was entered before.
  bool enter(const platform::NodeId& id) {
    return entered.emplace(id.volume, id.index).second;
  }

  void add(PendingLine line) {
    pending.push_back(std::move(line));
    if (pending.size() > kMaxPendingLines) {
      // Wait until half the lines can go, not for each one in turn: the
      // walk then sleeps once per many copies.
      for (std::size_t i = kMaxPendingLines / 2; i-- > 0;) {
        if (pending[i].copy != nullptr) {
          workers.Wait(*pending[i].copy);
          break;
        }
      }
    }
    write_ready(false);
  }

  // Writes the lines at the front whose copies have run; with `wait`, waits
  // for the first one at least.
  void write_ready(bool wait) {
    while (!pending.empty()) {
      PendingLine& line = pending.front();
      if (line.copy != nullptr) {
        if (wait) {
          workers.Wait(*line.copy);
        } else if (!workers.Done(*line.copy)) {
          return;
        }
        wait = false;
        write_copy_outcome(line);
      }
      std::fputs(line.text.c_str(), g_log);
      tell(line);
      if (line.told == Told::kWarning) std::fputs(line.text.c_str(), stderr);
      if (!line.cause.empty()) std::fputs(line.cause.c_str(), stderr);
      pending.pop_front();
    }
  }

  void write_all() {
    while (!pending.empty()) write_ready(true);
  }

  void write_copy_outcome(PendingLine& line);

  // Tells the run's events of a line just written.
  static void tell(const PendingLine& line) {
    // The line as the log shows it, without its line end.
    std::string_view shown(line.text);
    if (!shown.empty() && shown.back() == '\n') shown.remove_suffix(1);
    switch (line.told) {
      case Told::kNothing: break;
      case Told::kFileCopied: g_events->FileCopied(); break;
      case Told::kWarning: g_events->Warning(shown); break;
      case Told::kError: g_events->Error(shown); break;
    }
  }
};

bool is_excluded(const std::string& name) {
  for (const auto& entry : kExcludedFiles) {
    if (entry[0] == '\0') break;
    if (platform::SameNameIgnoringCase(name, entry)) return true;
  }
  return false;
}

std::string with_one_trailing_backslash(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  path += '\\';
  return path;
}

// Appends `text` as the run log shows it: control characters written as
// \xHH, so that a name holding a line break cannot make a line of its own.
void append_printable(const std::string& text, std::string* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      *out += "\\x";
      *out += kHex[u >> 4];
      *out += kHex[u & 0xF];
    } else {
      *out += c;
    }
  }
}

std::string printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  append_printable(text, &out);
  return out;
}

// `text` made printable, in single quotes. Appended piece by piece: GCC 12
// warns falsely on "'" + text in a Release build for Windows.
std::string quoted(const std::string& text) {
  std::string out = "'";
  out += printable(text);
  out += '\'';
  return out;
}

// `format` with its one "%s" replaced by `text` made printable. Built by
// appending, not by snprintf: the walk makes a line per file.
std::string format_line(const char* format, const std::string& text) {
  const std::string_view pattern(format);
  const std::size_t at = pattern.find("%s");
  if (at == std::string_view::npos) return std::string(pattern);
  std::string line;
  line.reserve(pattern.size() + text.size());
  line.append(pattern.substr(0, at));
  append_printable(text, &line);
  line.append(pattern.substr(at + 2));
  return line;
}

// Queues one line of this step for the run log.
void log_line(Walk& walk, const char* format, const std::string& text,
              Told told = Told::kNothing) {
  walk.add(PendingLine::Text(format_line(format, text), told));
}

// Queues a warning for the run log and standard error.
void warn(Walk& walk, const std::string& message) {
  walk.add(PendingLine::Text("COPY_OLD_FILES: warning: " + message + "\n",
                             Told::kWarning));
}

void Walk::write_copy_outcome(PendingLine& line) {
  if (line.copy->ok()) {
    line.text = format_line("COPY_OLD_FILES: File copied '%s'\n",
                            line.copied_path);
    line.told = Told::kFileCopied;
  } else {
    line.text = format_line("COPY_OLD_FILES: Error copying '%s'!\n",
                            line.copied_path);
    // The run log keeps its line as it always was; the user learns why.
    line.cause = "COPY_OLD_FILES: Error copying " + quoted(line.copied_path) +
                 ": " + line.copy->error().Reason() + "\n";
    line.told = Told::kError;
    copy_failed = true;
  }
}

// The two folders of one walk step, each mapped once for all its files.
struct StepPins {
  StepPins(const std::string& source, const std::string& dest)
      : source_pin(source), dest_pin(dest) {}
  platform::FolderMappingPin source_pin;
  platform::FolderMappingPin dest_pin;
};

// Copies one file over its destination, clearing the read-only bit of both
// first so that an old read-only file can be replaced.
platform::Error copy_over(const std::string& from, const std::string& to) {
  return platform::Fs().ClearReadOnlyAndCopy(from, to);
}

// The copy's say in the walk: what to do with each entry of the old
// folder, in the walk's order. The walk lists and recurses; this creates
// the new folders and queues the copies and lines.
class CopyVisitor : public platform::FolderVisitor {
 public:
  CopyVisitor(const std::string& dest, unsigned char v1, Walk& walk)
      : fs_(platform::Fs()), v1_(v1), walk_(walk), next_dest_(dest) {}

  // 0 when a folder could not be made, else 1.
  int result() const { return result_; }

  platform::WalkStep FolderListed(
      const std::string& source_dir,
      const std::vector<platform::DirEntry>&) override {
    std::string dest_dir = with_one_trailing_backslash(std::move(next_dest_));
    // Every file of this step lies in these two folders: map each once. The
    // pins last until the step's last copy has run.
    auto pins = std::make_shared<const StepPins>(source_dir, dest_dir);
    steps_.push_back({std::move(dest_dir), std::move(pins), nullptr});
    return platform::WalkStep::kEnter;
  }

  platform::WalkStep FolderDone(const std::string&) override {
    steps_.pop_back();
    return platform::WalkStep::kEnter;
  }

  platform::WalkStep Visit(const platform::WalkEntry& visited) override;

  // A folder that exists but cannot be listed is not an empty one: its
  // files would be left behind unseen. A missing one has nothing to copy.
  platform::WalkStep ListFailed(const std::string& folder,
                                const platform::Error& error) override {
    if (error.IsNotFound()) return platform::WalkStep::kSkip;
    PendingLine line = PendingLine::Text(
        "COPY_OLD_FILES: Error: cannot list " + quoted(folder) + ": " +
            error.Reason() + "\n",
        Told::kError);
    line.cause = line.text;
    walk_.add(std::move(line));
    result_ = 0;
    return platform::WalkStep::kSkip;
  }

  // A name joined to the new folder would lead out of it or onto another
  // file: the entry is left where it is and the step fails.
  platform::WalkStep NameRefused(const platform::WalkEntry& visited,
                                 const char* reason) override {
    PendingLine line = PendingLine::Text(
        "COPY_OLD_FILES: Error: '" + platform::ShownName(visited.path) +
            "' not copied: " + reason + "\n",
        Told::kError);
    line.cause = line.text;  // the user must learn of it at once
    walk_.add(std::move(line));
    result_ = 0;
    return platform::WalkStep::kSkip;
  }

 private:
  // The folder being walked on each level.
  struct Step {
    std::string dest_dir;
    std::shared_ptr<const StepPins> pins;
    // The last entry kept, for the next one's name to be compared with.
    const platform::DirEntry* previous;
  };

  platform::FileSystem& fs_;
  const unsigned char v1_;
  Walk& walk_;
  std::string next_dest_;  // of the folder the walk enters next
  std::vector<Step> steps_;
  int result_ = 1;
};

platform::WalkStep CopyVisitor::Visit(const platform::WalkEntry& visited) {
  constexpr platform::WalkStep kGoOn = platform::WalkStep::kSkip;
  const platform::DirEntry& entry = visited.entry;
  const std::string& source_dir = visited.folder;
  Step& step = steps_.back();
  if (entry.name == "." || entry.name == "..") return kGoOn;
  std::string path = visited.path;

  // Entries come sorted by upper-cased name, so names that differ only in
  // case (possible on Linux) follow each other. Their copies would be one
  // file or folder of the new init folder: the first is kept whole.
  if (step.previous != nullptr &&
      platform::SameNameIgnoringCase(step.previous->name, entry.name)) {
    warn(walk_, quoted(path) + " not copied: its name differs only in case from " +
                    quoted(source_dir + step.previous->name));
    return kGoOn;
  }
  step.previous = &entry;

  if (entry.is_directory) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    std::size_t last = path.rfind('\\');
    if (last == std::string::npos) {
      log_line(walk_, "COPY_OLD_FILES: Error creating '%s' (1)!\n", path,
               Told::kError);
      result_ = 0;
      return kGoOn;
    }
    // A link (or mount) that leads back to a folder of this walk would
    // copy it again inside itself, without end.
    platform::NodeId id;
    if (fs_.GetFolderId(path, &id).ok() && !walk_.enter(id)) {
      warn(walk_, quoted(path) +
                      " leads back into the folders being copied, not followed");
      return kGoOn;
    }
    std::string dest_sub = step.dest_dir + path.substr(last + 1);
    if (fs_.GetAttributes(dest_sub) == platform::kInvalidAttributes) {
      if (platform::Error error = fs_.CreateFolder(dest_sub); !error.ok()) {
        PendingLine line = PendingLine::Text(
            format_line("COPY_OLD_FILES: Error creating '%s' (2)!\n",
                        dest_sub),
            Told::kError);
        // The run log keeps its line as it always was; the user learns why.
        line.cause = "COPY_OLD_FILES: Error creating " + quoted(dest_sub) +
                     ": " + error.Reason();
        if (dest_sub.size() >= kWindowsMaxPath) {
          line.cause += " (the path has " + std::to_string(dest_sub.size()) +
                        " characters; Windows takes fewer than " +
                        std::to_string(kWindowsMaxPath) + ")";
        }
        line.cause += "\n";
        walk_.add(std::move(line));
        result_ = 0;
        return kGoOn;
      }
      log_line(walk_, "COPY_OLD_FILES: Directory created '%s'\n", dest_sub);
    }
    // The walk lists it as path + "\\".
    next_dest_ = std::move(dest_sub) + '\\';
    return platform::WalkStep::kEnter;
  }

  if (is_excluded(entry.name)) {
    if (v1_ == 1 && platform::SameNameIgnoringCase(entry.name, "iosys.ini")) {
      log_line(walk_, "COPY_OLD_FILES: copy %s because of VOZAD-OPTION\n",
               entry.name);
    } else {
      log_line(walk_, "COPY_OLD_FILES: %s not copied!\n", entry.name);
      return kGoOn;
    }
  }
  PendingLine line;
  line.copy = walk_.workers.Add(
      [from = path, to = step.dest_dir + entry.name, pins = step.pins] {
        return copy_over(from, to);
      });
  line.copied_path = std::move(path);
  walk_.add(std::move(line));
  return kGoOn;
}

// A walk that starts at `source` and never enters `source` again, nor the
// destination `dest` (a link in the old folder may lead into the new one).
int walk_from(const std::string& source, const std::string& dest,
              unsigned char v1) {
  platform::FileSystem& fs = platform::Fs();
  Walk walk;
  for (const std::string* root : {&source, &dest}) {
    platform::NodeId id;
    if (fs.GetFolderId(*root, &id).ok()) walk.enter(id);
  }
  CopyVisitor visitor(dest, v1, walk);
  platform::WalkFolder(fs, source, platform::WalkSpelling::kTrailingBackslash,
                       visitor);
  int result = visitor.result();
  walk.write_all();
  return walk.copy_failed ? 0 : result;
}

}  // namespace

int copyoldfiles(const char* source, const char* dest, std::FILE* log,
                 unsigned char v1, RunEvents& events) {
  g_log = log;
  g_events = &events;
  int result = walk_from(source, dest, v1);
  g_log = nullptr;
  g_events = &NoRunEvents();
  return result;
}

int copyolddir(const std::string& source, const std::string& dest,
               unsigned char v1) {
  return walk_from(source, dest, v1);
}
