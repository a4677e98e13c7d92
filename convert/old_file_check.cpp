/*
 * Turns errors from the profile layer into run-log errors and standard-error messages for steps
 * that read an old file or write a new one. old_file_unreadable probes the file once.
 * say_write_cause reads the profile layer's last write error, so it must be called right after the
 * failed write.
 */
#include "convert/old_file_check.h"

#include "platform/say.h"
#include "profile/profile_cache.h"

bool old_file_unreadable(std::FILE* log, RunEvents& events, const char* tag,
                         const std::string& file) {
  const platform::Error error = profile::ReadableFile(file);
  // An absent file is not an error here: the step goes on as if there were nothing to read.
  if (error.ok() || error.IsNotFound()) return false;
  // An error of kind kOther with code 0 carries no system reason, so it is reported as the INI
  // size limit.
  const std::string cause = error.cause() == platform::Error::kOther &&
                                    error.code() == 0
                                ? "over the size limit of INI files"
                                : error.Reason();
  log_error(log, events, "%s: ERROR: cannot read %s: %s", tag, file.c_str(),
            cause.c_str());
  platform::Say(std::string(tag) + ": cannot read " + file + ": " + cause);
  return true;
}

void say_write_cause(const char* tag, const std::string& file) {
  const platform::Error& error = profile::LastWriteError();
  platform::Say(std::string(tag) + ": cannot write " + file + ": " +
                (error.ok() ? std::string("the system gave no cause")
                            : error.Reason()));
}
