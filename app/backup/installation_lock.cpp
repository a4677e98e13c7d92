/*
 * Keeps one run per installation with a lock file beside INIT, shared by every holder in this
 * process. LockInstallation first looks up a process-wide map of weak pointers under one mutex.
 * Only when no holder there is alive does it take the file, refuse when another process has it,
 * and otherwise write who now holds it. Field and WhoRan read such a record back to name a holder.
 * The file is removed when the last holder drops its InstallationLock.
 */
#include "app/backup/installation_lock.h"

#include <ctime>
#include <map>
#include <mutex>

#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/run_lock.h"

namespace {

constexpr const char* kLockName = "inilifter.lock";
constexpr std::string_view kRunning = "running";

std::string Now() {
  return platform::LocalTimeText("%Y-%m-%d %H:%M:%S");
}

// A line break in a command would start a line of its own.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// The value of line "key value" of a lock file's text.
std::string Field(const std::string& text, const std::string& key) {
  // Only line starts are tried, since `at` always moves past a '\n'. For "running\npid 12\nhost
  // h\n" and key "pid" this gives "12"; an absent key gives an empty string.
  const std::string start = key + " ";
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, start.size(), start) == 0) {
      return text.substr(at + start.size(), end - at - start.size());
    }
    at = end + 1;
  }
  return std::string();
}

// "pid 12 on host, started 2026-12-13 10:00:00: inilifter ..."
std::string WhoRan(const std::string& text) {
  // Text not starting with "running" names no holder, such as the empty file of another run that
  // has taken it but not yet written it.
  if (!text.starts_with(kRunning)) return "it is just starting";
  std::string who = "pid " + Field(text, "pid");
  if (std::string host = Field(text, "host"); !host.empty()) {
    who += " on " + host;
  }
  who += ", started " + Field(text, "started");
  if (std::string command = Field(text, "command"); !command.empty()) {
    who += ": " + command;
  }
  return who;
}

std::mutex& HeldMutex() {
  static std::mutex mutex;
  return mutex;
}

// The locks this process holds, by lock file key.
std::map<std::string, std::weak_ptr<InstallationLock>>& Held() {
  static auto* held = new std::map<std::string, std::weak_ptr<InstallationLock>>;
  return *held;
}

}  // namespace

class InstallationLock {
 public:
  explicit InstallationLock(std::unique_ptr<platform::LockFile> file)
      : file_(std::move(file)) {}
  // A clean end leaves no file: one found at the next start was left by a
  // run cut off.
  ~InstallationLock() { file_->Remove(); }

 private:
  std::unique_ptr<platform::LockFile> file_;
};

std::string InstallationLockPath(const std::string& init_folder) {
  // "C:\game\INIT" gives "C:\game\inilifter.lock"; a text with no separator gives the bare name.
  std::size_t at = init_folder.find_last_of("\\/");
  if (at == std::string::npos) return kLockName;
  return init_folder.substr(0, at + 1) + kLockName;
}

InstallationLockResult LockInstallation(const std::string& init_folder,
                                        const std::string& command) {
  InstallationLockResult result;
  const std::string path = InstallationLockPath(init_folder);
  const std::string key = platform::HostFileSystem().FileKey(path);
  std::lock_guard<std::mutex> guard(HeldMutex());
  // operator[] adds an empty entry for a new key, and an expired entry yields null, so a lock
  // whose holders have all gone is taken afresh.
  if (std::shared_ptr<InstallationLock> held = Held()[key].lock()) {
    result.lock = std::move(held);
    return result;
  }
  std::unique_ptr<platform::LockFile> file;
  std::string previous;
  platform::Error error = platform::TakeLockFile(path, &file, &previous);
  if (error.cause() == platform::Error::kSharingViolation) {
    result.refusal = "another run of inilifter is working on this installation (" +
                     WhoRan(previous) + "; lock " + path +
                     "): nothing was changed; run again once it has ended";
    return result;
  }
  // Other failures leave `lock` null and let the run go on; a place that is not found is not even
  // noted.
  if (!error.ok()) {
    if (!error.IsNotFound()) {
      result.notes.push_back("cannot take the lock " + path + " (" +
                             error.Reason() +
                             "): a second run at the same time is not stopped");
    }
    return result;
  }
  // A text left in the file was left by a run that never ended cleanly.
  if (!previous.empty()) {
    result.notes.push_back(
        "the run on this installation before this one (" + WhoRan(previous) +
        ") was cut off before it ended: its INIT folder may be half "
        "converted; run the conversion again (or --undo to its backup)");
  }
  // One field per line, as Field reads up to '\n', so the host name and command are flattened
  // first.
  std::string text = std::string(kRunning) + "\npid " +
                     std::to_string(platform::CurrentProcessId()) + "\nhost " +
                     OneLine(platform::HostName()) + "\nstarted " + Now() +
                     "\ncommand " + OneLine(command) + "\n";
  // The lock is kept even so; only the record is lost, and the next start may find nothing to
  // report.
  if (platform::Error write_error = file->Write(text); !write_error.ok()) {
    result.notes.push_back("cannot write the lock " + path + " (" +
                           write_error.Reason() +
                           "): a cut-off run will not be noticed");
  }
  result.lock = std::make_shared<InstallationLock>(std::move(file));
  Held()[key] = result.lock;
  return result;
}
