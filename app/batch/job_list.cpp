/*
 * Parses a job list into BatchJobs, one per non-blank, non-comment line. MakeBatchJob splits each
 * tail with next_command_field and checks the field count and contents. ReadJobList numbers every
 * line, including the ones it skips, and stops at the first bad line. It also refuses a second job
 * whose new installation folds to the same text key. That key only joins spellings that differ in
 * case, separator or trailing separators; nothing is resolved on disk.
 */
#include "app/batch/job_list.h"

#include <set>

#include "convert/command_fields.h"
#include "platform/ascii_case.h"

namespace {

// Includes "\r", so lines of a CRLF file lose their carriage return when trimmed.
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

std::string_view Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(kWhiteSpace);
  return text.substr(first, last - first + 1);
}

// Accepts exactly "V1" or "v1".
bool IsV1(std::string_view word) {
  return word.size() == 2 && (word[0] == 'V' || word[0] == 'v') && word[1] == '1';
}

// The key under which two spellings of one folder meet: separators and case
// folded, trailing separators dropped.
std::string FolderKey(std::string_view folder) {
  std::string key;
  // For example, "c:/new/" becomes "c:\new\", then "c:\new", then "C:\NEW", the same key as
  // "C:\New". The size check keeps a lone "\".
  for (char c : folder) key += c == '/' ? '\\' : c;
  while (key.size() > 1 && key.back() == '\\') key.pop_back();
  return platform::UpperCased(key);
}

}  // namespace

std::string LastComponent(std::string_view folder) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) {
    folder.remove_suffix(1);
  }
  // ":" counts as a separator too, so "C:" gives an empty component.
  std::size_t at = folder.find_last_of("\\/:");
  return std::string(at == std::string_view::npos ? folder
                                                   : folder.substr(at + 1));
}

std::string FileNameOf(std::string_view text) {
  std::string name;
  for (char c : text) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    name += keep ? c : '_';
  }
  // A name that is empty or only dots gets a leading "_". For example, "" gives "_" and ".." gives
  // "_..".
  if (name.find_first_not_of('.') == std::string::npos) name = "_" + name;
  return name;
}

bool MakeBatchJob(std::string_view tail, const std::string& name_hint,
                  BatchJob* job, std::string* error) {
  tail = Trimmed(tail);
  std::vector<std::string_view> fields;
  std::size_t cursor = 0;
  // The `<=` lets a field that starts at the very end be taken. So "a | b |" has an empty third
  // field, which is refused below as not V1.
  while (cursor <= tail.size()) {
    fields.push_back(Trimmed(next_command_field(tail, &cursor)));
  }
  if (fields.size() < 2) {
    *error = "no \"|\" between the old and the new installation";
    return false;
  }
  if (fields[0].empty() || fields[1].empty()) {
    *error = fields[0].empty() ? "the old installation is missing"
                               : "the new installation is missing";
    return false;
  }
  if (fields.size() > 3 || (fields.size() == 3 && !IsV1(fields[2]))) {
    *error = "after the new installation only \"| V1\" may follow";
    return false;
  }
  job->tail = std::string(tail);
  job->new_installation = std::string(fields[1]);
  job->name = FileNameOf(name_hint.empty() ? LastComponent(fields[1])
                                           : name_hint + "-" +
                                                 LastComponent(fields[1]));
  return true;
}

bool ReadJobList(std::string_view text, std::vector<BatchJob>* jobs,
                 std::string* error) {
  jobs->clear();
  std::set<std::string> targets;
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line with no "\n" consumes the rest of the text.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before the skip below, so the numbers match the list's own lines.
    ++number;
    std::string_view content = Trimmed(line);
    if (content.empty() || content[0] == '#') continue;
    BatchJob job;
    std::string why;
    if (!MakeBatchJob(content, std::to_string(number), &job, &why)) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    job.line = number;
    // Compared after FolderKey, so "c:/new/" after "C:\New" is refused as the same target.
    if (!targets.insert(FolderKey(job.new_installation)).second) {
      *error = "line " + std::to_string(number) + ": the new installation " +
               job.new_installation + " is named by an earlier line too";
      return false;
    }
    jobs->push_back(std::move(job));
  }
  if (jobs->empty()) {
    *error = "the job list names no job";
    return false;
  }
  return true;
}
