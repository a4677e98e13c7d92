// What a batch leaves beside each job's output so that it can be started
// again: the job's outcome once it has finished, and while it runs a copy
// of its INIT folder as it was before, put back when the batch finds the
// job started but not finished (the batch was interrupted).
//
// Beside the new installation's INIT folder:
//   inilifter-batch.done      the finished job's digest and outcome
//   inilifter-batch.started   the digest, while the job runs
//   INIT.inilifter-batch-saved    INIT as it was before the job began
//   INIT.inilifter-batch-saving   the same while being copied
//
// A job whose new installation the batch itself makes as a copy of a fresh
// one (--prepare) keeps no copy of INIT: before it began there was no
// installation, so going back is removing the copy. Its started mark is
// written into the copy before the copy takes its place, so the copy is
// never in place without it.
#pragma once

#include <optional>
#include <string>

// What the batch keeps of a finished job.
struct JobRecord {
  std::string digest;
  int exit_code = 0;
  int settings_changed = -1;  // -1: not known
  int wrong_entries = -1;
  int warnings = -1;
  int errors = -1;

  std::string Text() const;
  static std::optional<JobRecord> Parse(const std::string& text);
};

// The digest of a job: its command tail with the blanks around its fields
// left out, so that a respaced line is the same job.
std::string JobDigest(const std::string& tail);

class JobState {
 public:
  // `new_installation`: the job's new installation field.
  explicit JobState(const std::string& new_installation);

  // The record of a finished job with this digest, if there is one.
  std::optional<JobRecord> Finished(const std::string& digest) const;

  // Makes the INIT folder what it was before an interrupted run of this job
  // began, if one was interrupted, and takes away a copy left half made.
  // False, with *error, when that fails (the job must not run then).
  bool Recover(std::string* error);

  // Before the job runs: forgets an earlier outcome, copies INIT aside and
  // marks the job started. False, with *error, when it cannot (nothing
  // changed in INIT).
  bool Begin(const std::string& digest, std::string* error);

  // Before a job whose new installation does not exist yet: makes it as a
  // copy of `fresh`, marked started (made at PartialCopyOf, renamed into
  // place once complete). False, with *error, when it cannot (nothing is
  // left). Only where the marks lie inside the installation (its INIT
  // folder is a subfolder of it): see MarksInside.
  bool BeginOnCopy(const std::string& fresh, const std::string& digest,
                   std::string* error);
  bool MarksInside() const { return marks_inside_; }

  // The job has ended whole: its record replaces the marks, then the copy
  // goes, which may come later (removing a large copy waits on the disk).
  // Once recorded, a copy still there is taken away by Recover, never put
  // back.
  bool Record(const JobRecord& record, std::string* error);
  bool RemoveSavedCopy(std::string* error) const;

  // The job was cut short (killed): INIT goes back to the copy, and the job
  // stays unfinished.
  bool Abandon(std::string* error);

  const std::string& init_folder() const { return init_; }

 private:
  bool PutBack(std::string* error);
  // Whether the started mark says the batch made the installation.
  bool MadeByBatch() const;
  bool RemoveMadeCopy(std::string* error);

  std::string installation_;
  std::string partial_;
  bool marks_inside_ = false;
  std::string init_;
  std::string done_;
  std::string started_;
  std::string saved_;
  std::string saving_;
  std::string discard_;
};
