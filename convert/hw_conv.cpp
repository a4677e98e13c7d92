/*
 * Carries [SERIAL] of the old hw_inf.ini into the new one, then sets the 3964R character time-out
 * in the new serial.ini if that file exists. hw_conv joins the paths, checks that the old file is
 * readable and calls hw_copyserial before it touches serial.ini. Each profile write is followed by
 * an all-null flush call, and every failure is logged and returns -1 at once.
 */
#include "convert/hw_conv.h"

#include <optional>
#include <string>
#include <vector>

#include "convert/old_file_check.h"
#include "convert/path_limits.h"
#include "platform/file_system.h"
#include "profile/private_profile.h"

namespace {

// At most 254 characters plus the terminator: a 246-character folder plus "hw_inf.ini" (256
// characters) is refused.
constexpr std::size_t kPathSize = 255;
constexpr std::uint32_t kSectionSize = 32767;
// What a section read returns when the section did not fit.
constexpr std::uint32_t kSectionCut = kSectionSize - 2;

constexpr const char* kSerial = "SERIAL";
constexpr const char* k3964R = "3964R";
constexpr const char* kCharTimeout = "CHAR_TIMEOUT";
constexpr const char* kCharTimeoutValue = "500   ; msec";

}  // namespace

std::int16_t hw_copyserial(const char* old_file, const char* new_file,
                           std::FILE* log, RunEvents& events) {
  std::fprintf(log, "CONVERT HW_INF: copy section [SERIAL] from %s to %s\n",
               old_file, new_file);
  std::vector<char> section(kSectionSize, '\0');
  // The section is written back from this buffer and replaces the new file's whole [SERIAL],
  // dropping keys that only the new file held.
  std::uint32_t count = profile::GetPrivateProfileSectionA(
      kSerial, section.data(), kSectionSize, old_file);
  // Only a warning: the new [SERIAL] stays unchanged and the flush below still decides the result.
  if (count == 0) {
    log_warning(log, events,
                "CONVERT HW_INF: warning: reading section %s failed (in file "
                "%s)",
                kSerial, old_file);
  } else if (count == kSectionCut) {
    // Writing what fitted would lose the rest of the old settings.
    log_error(log, events,
              "CONVERT HW_INF: ERROR: section %s too large (in file %s)",
              kSerial, old_file);
    return -1;
  } else if (profile::WritePrivateProfileSectionA(kSerial, section.data(),
                                                  new_file) == 0) {
    log_error(log, events,
              "CONVERT HW_INF: ERROR: writing section %s failed (in file %s)",
              kSerial, new_file);
    return -1;
  }
  // A fault writing the file may surface only at this flush. A nonzero result means failure, and
  // say_write_cause puts the cause on standard error.
  if (profile::WritePrivateProfileStringA(nullptr, nullptr, nullptr,
                                          new_file) != 0) {
    log_error(log, events,
              "CONVERT HW_INF: ERROR: flushing WritePrivate... failed");
    say_write_cause("CONVERT HW_INF", new_file);
    return -1;
  }
  return 0;
}

std::int16_t hw_conv(const char* source, const char* dest, std::FILE* log,
                     RunEvents& events) {
  std::fputs("\nCONVERT HW_INF: working on hw_inf.ini ...\n", log);
  const char* tag = "CONVERT HW_INF";
  // Joining all three paths first fails a too-long path before any file is touched.
  std::optional<std::string> old_hw =
      join_path_or_log(log, events, tag, source, "hw_inf.ini", kPathSize);
  if (!old_hw) return -1;
  std::optional<std::string> new_hw =
      join_path_or_log(log, events, tag, dest, "hw_inf.ini", kPathSize);
  if (!new_hw) return -1;
  std::optional<std::string> new_serial =
      join_path_or_log(log, events, tag, dest, "serial.ini", kPathSize);
  if (!new_serial) return -1;

  // An old file that exists but cannot be read fails here with its cause, rather than passing as
  // one that lacks [SERIAL].
  if (old_file_unreadable(log, events, tag, *old_hw) ||
      hw_copyserial(old_hw->c_str(), new_hw->c_str(), log, events) != 0) {
    return -1;
  }
  std::fputs("CONVERT HW_INF: finished successfully\n", log);

  // With no serial.ini the step succeeds, and none is created.
  if (platform::Fs().GetAttributes(*new_serial) ==
      platform::kInvalidAttributes) {
    return 0;
  }
  // Replaces CHAR_TIMEOUT in [3964R] and keeps the section's other keys, or appends the section
  // when it is missing.
  if (profile::WritePrivateProfileStringA(k3964R, kCharTimeout,
                                          kCharTimeoutValue,
                                          new_serial->c_str()) == 0) {
    log_error(log, events, "CONVERT SERIAL: ERROR: WritePrivateProfileString");
    say_write_cause("CONVERT SERIAL", *new_serial);
    return -1;
  }
  std::fprintf(log, "CONVERT SERIAL: [%s] %s = %s\n", k3964R, kCharTimeout,
               kCharTimeoutValue);
  if (profile::WritePrivateProfileStringA(nullptr, nullptr, nullptr,
                                          new_serial->c_str()) != 0) {
    log_error(log, events,
              "CONVERT SERIAL: ERROR: flushing WritePrivate... failed");
    say_write_cause("CONVERT SERIAL", *new_serial);
    return -1;
  }
  return 0;
}
