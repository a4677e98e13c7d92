/*
 * Plans and carries out the --prepare jobs. PlanPrepare checks every backup and turns it into a
 * job whose tail pairs the backup with a same-named folder under the output folder. MakeFreshCopy
 * fills that folder from the fresh installation through a partial copy that is renamed into place
 * at the end. DropPartialCopy clears a partial copy that an interrupted batch left behind.
 * PreviewTail points a preview at the fresh installation for as long as the job's folder is
 * absent. The job's folder existing under its final name is what marks its copy as complete.
 */
#include "app/batch/prepare.h"

#include <set>

#include "app/backup/init_backup.h"
#include "app/batch/batch_paths.h"
#include "platform/ascii_case.h"
#include "platform/file_system.h"

namespace {

using platform::Fs;

std::string PartialOf(const BatchJob& job) {
  return PartialCopyOf(job.new_installation);
}

bool Exists(const std::string& path) {
  // Any attributes other than kInvalidAttributes count as present, whether the path is a file or a
  // folder.
  return Fs().GetAttributes(path) != platform::kInvalidAttributes;
}

}  // namespace

bool PlanPrepare(const std::string& fresh, const std::string& out,
                 const std::vector<std::string>& backups,
                 std::vector<BatchJob>* jobs, std::string* error) {
  jobs->clear();
  // A tail uses " | " to separate the backup from its target, so a "|" inside either folder would
  // make the tail ambiguous.
  if (fresh.find('|') != std::string::npos || out.find('|') != std::string::npos) {
    *error = "a folder with \"|\" in its name cannot be a job's";
    return false;
  }
  std::set<std::string> names;
  for (const std::string& backup : backups) {
    // Trailing separators are ignored: "/srv/bk/Robot 2/" gives "Robot 2", while "C:\" gives an
    // empty name.
    std::string name = LastComponent(backup);
    if (name.empty() || name == "." || name == "..") {
      *error = "the backup " + backup + " has no name of its own";
      return false;
    }
    if (backup.find('|') != std::string::npos) {
      *error = "the backup " + backup + " has a \"|\" in its name";
      return false;
    }
    // Names are compared upper-cased, so "R1" and "r1" collide. The error names the second one.
    if (!names.insert(platform::UpperCased(name)).second) {
      *error = "two backups are named " + name +
               ": each needs a folder of its own in " + out;
      return false;
    }
    BatchJob job;
    // Below joins with a backslash: out "C:\LINE4" and name "R1" give "C:\BK\R1 | C:\LINE4\R1".
    job.tail = backup + " | " + Below(out, name);
    job.new_installation = Below(out, name);
    // FileNameOf turns "Robot 2" into "Robot_2".
    job.name = FileNameOf(name);
    job.fresh = fresh;
    jobs->push_back(std::move(job));
  }
  if (jobs->empty()) {
    *error = "no backup given";
    return false;
  }
  return true;
}

bool MakeFreshCopy(const BatchJob& job, std::string* error) {
  // Only a finished copy is ever renamed to this name, so an existing folder is taken as complete
  // and is never overwritten, even after it has been converted.
  if (Exists(job.new_installation)) return true;
  const std::string partial = PartialOf(job);
  if (!CopyFolderChecked(job.fresh, partial, error)) return false;
  if (!Fs().RenameFolder(partial, job.new_installation).ok()) {
    // The rename failure is what gets reported. The result of removing the partial copy is not
    // checked.
    RemoveFolderTree(partial);
    *error = "cannot rename " + partial + " to " + job.new_installation;
    return false;
  }
  return true;
}

bool DropPartialCopy(const BatchJob& job, std::string* error) {
  const std::string partial = PartialOf(job);
  // A partial copy that is absent counts as success.
  if (Exists(partial) && !RemoveFolderTree(partial)) {
    *error = "cannot remove the half-made copy " + partial;
    return false;
  }
  return true;
}

std::string PreviewTail(const BatchJob& job) {
  if (Exists(job.new_installation)) return job.tail;
  // Everything after the last " | " is swapped for the fresh installation: "C:\BK\R1 |
  // C:\LINE4\R1" becomes "C:\BK\R1 | C:\FRESH".
  return job.tail.substr(0, job.tail.rfind(" | ")) + " | " + job.fresh;
}
