/*
 * Implements the recording file-system wrapper. A thread-local pointer marks which recorder the
 * current thread records into, and each call checks it first. While a thread records, FileKey,
 * ReadFile, CanWrite, Identify and GetAttributes are answered by the target and reduced to an
 * Answer, which is kept once per call and path under a mutex. The other recorded calls spoil the
 * record, and those that change something are refused. StillReadsAlike replays the kept questions
 * through Ask and compares the answers.
 */
#include "platform/read_recorder.h"

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Per thread, so calls from other threads on the same recorder go unrecorded; nested Recordings
// stack through previous_.
thread_local ReadRecorder* t_recording = nullptr;

// Only a hash of the bytes read is kept, so an Answer stays small however large the file is.
std::uint64_t Digest(std::string_view bytes) {
  return std::hash<std::string_view>{}(bytes);
}

}  // namespace

// Saves the recorder the thread was recording into before, so the destructor can restore it and
// Recordings can nest.
ReadRecorder::Recording::Recording(ReadRecorder& recorder)
    : previous_(t_recording) {
  t_recording = &recorder;
}

ReadRecorder::Recording::~Recording() { t_recording = previous_; }

// True only on a thread whose innermost Recording names this recorder.
bool ReadRecorder::Recorded() const { return t_recording == this; }

void ReadRecorder::Note(Answer answer) {
  // The key is the call's enum value as one char, followed by the path. A ReadFile and a FileKey
  // of "/a/f.ini" therefore keep separate answers.
  std::string key(1, static_cast<char>(answer.call));
  key += answer.path;
  std::lock_guard lock(mutex_);
  // try_emplace keeps the first answer for a key; a later answer that differs is not stored, but
  // it spoils the record.
  auto [it, inserted] = answers_.try_emplace(std::move(key), answer);
  // An answer that changed while the work ran may have changed back by the
  // time it is checked: the work then read something it cannot vouch for.
  if (!inserted && !(it->second == answer)) spoiled_ = true;
}

Error ReadRecorder::Spoil(const std::string& path) {
  // Under the mutex, since several recording threads may spoil the record at once.
  std::lock_guard lock(mutex_);
  spoiled_ = true;
  return Error(Error::kAccessDenied, path);
}

void ReadRecorder::TakeRead(const Error& error, const std::string& bytes,
                            Answer* answer) {
  // A failed read keeps its cause and code, so that a file that appears
  // since (or becomes readable) tells.
  if (error.ok()) {
    // On success only the byte count and its hash are kept, and text stays empty.
    answer->number = bytes.size();
    answer->digest = Digest(bytes);
  } else {
    // The text marker keeps a failed read from ever equalling a successful one that happens to
    // have the same numbers.
    answer->text = "failed";
    answer->number = static_cast<std::uint64_t>(error.cause());
    answer->digest = static_cast<std::uint64_t>(error.code());
  }
}

ReadRecorder::Answer ReadRecorder::Ask(Call call, const std::string& path) {
  // Asks the target afresh. Recording and replay both build their Answers here, so the same
  // question gives comparable Answers in both.
  Answer answer{call, path, {}, 0, 0, {}};
  switch (call) {
    case Call::kFileKey:
      answer.text = target_.FileKey(path);
      break;
    case Call::kReadFile: {
      // A local buffer, since only the size, digest or failure is kept.
      std::string bytes;
      TakeRead(target_.ReadFile(path, &bytes), bytes, &answer);
      break;
    }
    case Call::kCanWrite:
      answer.number = target_.CanWrite(path) ? 1 : 0;
      break;
    case Call::kIdentify:
      answer.identity = target_.Identify(path);
      break;
    case Call::kAttributes:
      answer.number = target_.GetAttributes(path);
      break;
  }
  return answer;
}

bool ReadRecorder::StillReadsAlike() {
  std::vector<Answer> answers;
  {
    std::lock_guard lock(mutex_);
    // A spoiled record fails at once, without any replay.
    if (spoiled_) return false;
    answers.reserve(answers_.size());
    for (const auto& [key, answer] : answers_) answers.push_back(answer);
  }
  for (const Answer& answer : answers) {
    // Replay stops at the first answer that differs.
    if (!(Ask(answer.call, answer.path) == answer)) return false;
  }
  return true;
}

std::string ReadRecorder::FileKey(const std::string& path) {
  // A thread that is not recording goes straight to the target and leaves no record.
  if (!Recorded()) return target_.FileKey(path);
  Answer answer = Ask(Call::kFileKey, path);
  std::string key = answer.text;
  Note(std::move(answer));
  return key;
}

std::unique_ptr<FolderHold> ReadRecorder::HoldFolder(const std::string& path) {
  return target_.HoldFolder(path);  // changes no file and answers nothing
}

Error ReadRecorder::ListFolder(const std::string& dir,
                               std::vector<DirEntry>* entries) {
  // Listings, folder ids and real paths are not kept as answers. A recorded call to any of them
  // spoils the record, yet it is still forwarded and answered.
  if (Recorded()) Spoil(dir);
  return target_.ListFolder(dir, entries);
}

Error ReadRecorder::GetFolderId(const std::string& dir, NodeId* id) {
  if (Recorded()) Spoil(dir);
  return target_.GetFolderId(dir, id);
}

Error ReadRecorder::RealPath(const std::string& path, std::string* real) {
  if (Recorded()) Spoil(path);
  return target_.RealPath(path, real);
}

std::uint32_t ReadRecorder::GetAttributes(const std::string& path) {
  if (!Recorded()) return target_.GetAttributes(path);
  Answer answer = Ask(Call::kAttributes, path);
  const auto attributes = static_cast<std::uint32_t>(answer.number);
  Note(std::move(answer));
  return attributes;
}

Error ReadRecorder::SetAttributes(const std::string& path,
                                  std::uint32_t attributes) {
  // A changing call returns Spoil's access-denied error without reaching the target.
  if (Recorded()) return Spoil(path);
  return target_.SetAttributes(path, attributes);
}

Error ReadRecorder::CreateFolder(const std::string& path) {
  if (Recorded()) return Spoil(path);
  return target_.CreateFolder(path);
}

Error ReadRecorder::CopyFile(const std::string& from, const std::string& to) {
  // The refusal names the destination, since that is the path the copy would change.
  if (Recorded()) return Spoil(to);
  return target_.CopyFile(from, to);
}

Error ReadRecorder::ClearReadOnlyAndCopy(const std::string& from,
                                         const std::string& to) {
  if (Recorded()) return Spoil(to);
  return target_.ClearReadOnlyAndCopy(from, to);
}

Error ReadRecorder::ReadFile(const std::string& path, std::string* data) {
  if (!Recorded()) return target_.ReadFile(path, data);
  // The target is called directly rather than through Ask, because the caller needs the bytes in
  // *data, not just their digest.
  Answer answer{Call::kReadFile, path, {}, 0, 0, {}};
  Error error = target_.ReadFile(path, data);
  TakeRead(error, *data, &answer);
  Note(std::move(answer));
  return error;
}

Error ReadRecorder::WriteFileAtomic(const std::string& path,
                                    std::string_view data) {
  if (Recorded()) return Spoil(path);
  return target_.WriteFileAtomic(path, data);
}

bool ReadRecorder::CanWrite(const std::string& path) {
  if (!Recorded()) return target_.CanWrite(path);
  Answer answer = Ask(Call::kCanWrite, path);
  const bool can = answer.number != 0;
  Note(std::move(answer));
  return can;
}

FileIdentity ReadRecorder::Identify(const std::string& path) {
  if (!Recorded()) return target_.Identify(path);
  Answer answer = Ask(Call::kIdentify, path);
  const FileIdentity identity = answer.identity;
  Note(std::move(answer));
  return identity;
}

Error ReadRecorder::OpenExclusive(const std::string& path, OpenMode mode,
                                  std::FILE** stream) {
  if (Recorded()) {
    // Even a read through a stream is not one the record can check again.
    *stream = nullptr;
    return Spoil(path);
  }
  return target_.OpenExclusive(path, mode, stream);
}

Error ReadRecorder::RenameFolder(const std::string& from,
                                 const std::string& to) {
  if (Recorded()) return Spoil(from);
  return target_.RenameFolder(from, to);
}

Error ReadRecorder::RemoveFile(const std::string& path) {
  if (Recorded()) return Spoil(path);
  return target_.RemoveFile(path);
}

Error ReadRecorder::RemoveFolder(const std::string& path) {
  if (Recorded()) return Spoil(path);
  return target_.RemoveFolder(path);
}

Error ReadRecorder::CopyFolderTime(const std::string& from,
                                   const std::string& to) {
  if (Recorded()) return Spoil(to);
  return target_.CopyFolderTime(from, to);
}

}  // namespace platform
