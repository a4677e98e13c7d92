/*
 * Turns each job's command tail into keys of the init folders it reads and writes, and uses those
 * keys to decide which jobs may run together. FoldersOfTail splits the tail with folder_fields and
 * keys each folder through InitKey. Shares compares two jobs' keys, and FirstFree scans the
 * waiting jobs in order for the first that shares nothing with any running job.
 * RefuseSharedNewInstallations runs over the whole batch, keying each new installation and
 * stopping at the first repeat.
 */
#include "app/batch/job_folders.h"

#include <map>

#include "convert/command_fields.h"
#include "convert/init_overlap.h"
#include "platform/path_key.h"

namespace {

// The key of the init folder a tail's field names; the blanks around the
// field are the tail's, not the folder's.
std::string InitKey(std::string_view field) {
  // Only blanks and tabs are trimmed. An all-blank field gives an empty key, which claims no
  // folder.
  const std::size_t first = field.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  // find_last_not_of cannot be npos here, because `first` already found a non-blank character.
  field = field.substr(first, field.find_last_not_of(" \t") - first + 1);
  return platform::RealPathKey(init_path_of(std::string(field)));
}

std::string JobText(const BatchJob& job) {
  return job.line > 0 ? "line " + std::to_string(job.line) : "job " + job.name;
}

}  // namespace

bool JobFolders::Shares(const JobFolders& other) const {
  // Only keys on this side are checked for emptiness. A non-empty key never equals an empty one,
  // so two unresolved folders are never shared.
  for (const std::string* mine : {&old_init, &new_init}) {
    if (mine->empty()) continue;
    if (*mine == other.old_init || *mine == other.new_init) return true;
  }
  return false;
}

JobFolders FoldersOfTail(const std::string& tail) {
  JobFolders folders;
  // When folder_fields cannot split the tail, both keys stay empty and the job waits on nobody.
  if (const auto fields = folder_fields(tail)) {
    folders.old_init = InitKey(fields->old_folder);
    folders.new_init = InitKey(fields->new_folder);
  }
  return folders;
}

bool RefuseSharedNewInstallations(const std::vector<BatchJob>& jobs,
                                  std::string* error) {
  std::map<std::string, const BatchJob*> seen;
  for (const BatchJob& job : jobs) {
    const std::string key = InitKey(job.new_installation);
    if (key.empty()) continue;
    // The map keeps the first job for each key. The later job is the one reported, and it names
    // the first as where the folder really lies.
    auto [it, added] = seen.emplace(key, &job);
    if (!added) {
      *error = JobText(job) + ": the new installation " + job.new_installation +
               " is the one of " + JobText(*it->second) + " (" +
               it->second->new_installation + "), where it really lies";
      return false;
    }
  }
  return true;
}

std::size_t FirstFree(const std::vector<JobFolders>& folders,
                      const std::vector<std::size_t>& waiting,
                      const std::vector<std::size_t>& running) {
  // Returns a position in `waiting`, not a job index. For example, with waiting {1, 3} and running
  // {0, 2}, job 1 shares with job 0, so the result is 1, which means job 3.
  for (std::size_t w = 0; w < waiting.size(); ++w) {
    bool free = true;
    for (std::size_t r : running) {
      if (folders[waiting[w]].Shares(folders[r])) {
        free = false;
        break;
      }
    }
    if (free) return w;
  }
  return waiting.size();
}
