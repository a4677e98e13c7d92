#include "platform/read_recorder.h"

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
namespace {

thread_local ReadRecorder* t_recording = nullptr;

std::uint64_t Digest(std::string_view bytes) {
  return std::hash<std::string_view>{}(bytes);
}

}  // namespace

ReadRecorder::Recording::Recording(ReadRecorder& recorder)
    : previous_(t_recording) {
  t_recording = &recorder;
}

ReadRecorder::Recording::~Recording() { t_recording = previous_; }

bool ReadRecorder::Recorded() const { return t_recording == this; }

void ReadRecorder::Note(Answer answer) {
  std::string key(1, static_cast<char>(answer.call));
  key += answer.path;
  std::lock_guard lock(mutex_);
  auto [it, inserted] = answers_.try_emplace(std::move(key), answer);
  // An answer that changed while the work ran may have changed back by the
  // time it is checked: the work then read something it cannot vouch for.
  if (!inserted && !(it->second == answer)) spoiled_ = true;
}

bool ReadRecorder::Spoil(int* error) {
  if (error != nullptr) *error = AccessDeniedError();
  std::lock_guard lock(mutex_);
  spoiled_ = true;
  return false;
}

void ReadRecorder::TakeRead(bool ok, const std::string& bytes, int error,
                            Answer* answer) {
  // A failed read keeps its error, so that a file that appears since (or
  // becomes readable) tells.
  if (ok) {
    answer->number = bytes.size();
    answer->digest = Digest(bytes);
  } else {
    answer->text = "failed";
    answer->number = static_cast<std::uint64_t>(error);
  }
}

ReadRecorder::Answer ReadRecorder::Ask(Call call, const std::string& path) {
  Answer answer{call, path, {}, 0, 0, {}};
  switch (call) {
    case Call::kFileKey:
      answer.text = target_.FileKey(path);
      break;
    case Call::kReadFile: {
      std::string bytes;
      int error = 0;
      const bool ok = target_.ReadFile(path, &bytes, &error);
      TakeRead(ok, bytes, error, &answer);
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
    if (spoiled_) return false;
    answers.reserve(answers_.size());
    for (const auto& [key, answer] : answers_) answers.push_back(answer);
  }
  for (const Answer& answer : answers) {
    if (!(Ask(answer.call, answer.path) == answer)) return false;
  }
  return true;
}

std::string ReadRecorder::FileKey(const std::string& path) {
  if (!Recorded()) return target_.FileKey(path);
  Answer answer = Ask(Call::kFileKey, path);
  std::string key = answer.text;
  Note(std::move(answer));
  return key;
}

std::unique_ptr<FolderHold> ReadRecorder::HoldFolder(const std::string& path) {
  return target_.HoldFolder(path);  // changes no file and answers nothing
}

bool ReadRecorder::ListFolder(const std::string& dir,
                              std::vector<DirEntry>* entries) {
  if (Recorded()) Spoil();
  return target_.ListFolder(dir, entries);
}

bool ReadRecorder::GetFolderId(const std::string& dir, NodeId* id) {
  if (Recorded()) Spoil();
  return target_.GetFolderId(dir, id);
}

bool ReadRecorder::RealPath(const std::string& path, std::string* real) {
  if (Recorded()) Spoil();
  return target_.RealPath(path, real);
}

std::uint32_t ReadRecorder::GetAttributes(const std::string& path) {
  if (!Recorded()) return target_.GetAttributes(path);
  Answer answer = Ask(Call::kAttributes, path);
  const auto attributes = static_cast<std::uint32_t>(answer.number);
  Note(std::move(answer));
  return attributes;
}

bool ReadRecorder::SetAttributes(const std::string& path,
                                 std::uint32_t attributes) {
  if (Recorded()) return Spoil();
  return target_.SetAttributes(path, attributes);
}

bool ReadRecorder::CreateFolder(const std::string& path) {
  if (Recorded()) return Spoil();
  return target_.CreateFolder(path);
}

bool ReadRecorder::CopyFile(const std::string& from, const std::string& to,
                            int* error) {
  if (Recorded()) return Spoil(error);
  return target_.CopyFile(from, to, error);
}

bool ReadRecorder::ClearReadOnlyAndCopy(const std::string& from,
                                        const std::string& to, int* error) {
  if (Recorded()) return Spoil(error);
  return target_.ClearReadOnlyAndCopy(from, to, error);
}

bool ReadRecorder::ReadFile(const std::string& path, std::string* data,
                            int* error) {
  if (!Recorded()) return target_.ReadFile(path, data, error);
  Answer answer{Call::kReadFile, path, {}, 0, 0, {}};
  const bool ok = target_.ReadFile(path, data, error);
  TakeRead(ok, *data, *error, &answer);
  Note(std::move(answer));
  return ok;
}

bool ReadRecorder::WriteFileAtomic(const std::string& path,
                                   std::string_view data) {
  if (Recorded()) return Spoil();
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

std::FILE* ReadRecorder::OpenExclusive(const std::string& path, OpenMode mode,
                                       int* error) {
  if (Recorded()) {
    // Even a read through a stream is not one the record can check again.
    Spoil(error);
    return nullptr;
  }
  return target_.OpenExclusive(path, mode, error);
}

bool ReadRecorder::RenameFolder(const std::string& from,
                                const std::string& to) {
  if (Recorded()) return Spoil();
  return target_.RenameFolder(from, to);
}

bool ReadRecorder::RemoveFile(const std::string& path) {
  if (Recorded()) return Spoil();
  return target_.RemoveFile(path);
}

bool ReadRecorder::RemoveFolder(const std::string& path) {
  if (Recorded()) return Spoil();
  return target_.RemoveFolder(path);
}

}  // namespace platform
