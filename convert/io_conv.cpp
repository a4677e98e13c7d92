/*
 * Converts the driver sections of the old io_inf.ini into sections of iosys.ini. io_conv builds
 * both paths, keeps the log and events in file-level globals, and calls io_conv_file. io_conv_file
 * reads the whole old text, has io_select_drivers pick the drivers listed under [DRIVERS] in the
 * new file and delete its END SECTION, has io_conv_sections rewrite each picked old section line
 * by line under its new name, then writes an empty END SECTION and flushes. The helpers rely on
 * g_log, g_events and g_sections being set by that chain, and io_conv resets them when it returns.
 */
#include "convert/io_conv.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/io_line.h"
#include "convert/old_file_check.h"
#include "convert/io_text.h"
#include "convert/path_limits.h"
#include "platform/file_system.h"
#include "profile/private_profile.h"

namespace {

// Path buffers of the step: 255 characters and the terminator.
constexpr std::size_t kPathSize = 256;
// This is the size of the value buffer; only whether a value was found matters, not its text.
constexpr std::uint32_t kValueSize = 255;

constexpr const char* kDrivers = "DRIVERS";
constexpr const char* kEndSection = "END SECTION";
constexpr const char* kRouting = "ROUTING";
// A section text without lines: the empty string and the list's closing
// terminator.
constexpr char kEmptySection[2] = {'\0', '\0'};

struct Driver {
  const char* new_name;  // key in [DRIVERS] and section in iosys.ini
  const char* old_name;  // section in io_inf.ini
};

// The table order fixes the order in which drivers are picked, their numbers in the log and the
// order of their sections. DEVNET and LIBO read old sections under other names.
constexpr Driver kDriverTable[] = {
    {"MFC", "MFC"},       {"INTERBUS", "INTERBUS"}, {"DEVNET", "CAN"},
    {"LIBO", "SENSOR"},   {"FIPIO", "FIPIO"},       {"SBIP", "SBIP"},
};

// State of one io_conv call.
std::FILE* g_log = nullptr;
// It falls back to NoRunEvents between calls, so it is never null.
RunEvents* g_events = &NoRunEvents();
std::string g_old_file;
std::string g_new_file;
// These pointers point into kDriverTable, so they need no freeing.
std::vector<const char*> g_sections;  // old names of the listed drivers
// Set only when the old file could not be opened because it was not found; io_conv then counts the
// step as done.
bool g_old_file_missing = false;

// Calls the profile writer with null section, key and value so that its cached writes to the new
// file are flushed.
std::int16_t flush_new_file() {
  if (profile::WritePrivateProfileStringA(nullptr, nullptr, nullptr,
                                          g_new_file.c_str()) != 0) {
    log_error(g_log, *g_events,
              "CONVERT IO_INF: ERROR: flushing WritePrivate... failed");
    say_write_cause("CONVERT IO_INF", g_new_file);
    return -1;
  }
  return 0;
}

const char* new_section_name(const char* old_name) {
  for (const Driver& driver : kDriverTable) {
    if (std::string_view(driver.old_name) == old_name) return driver.new_name;
  }
  return old_name;
}

// Bytes from `cursor` to the next header or the end of the normalised text.
std::size_t section_size(const char* cursor, const char* end) {
  // A header is a '[' at the start of the rest or right after a newline. For "a[b]\n[C]" the '['
  // at 1 is skipped and 5 is returned.
  const std::string_view rest(cursor, static_cast<std::size_t>(end - cursor));
  for (std::size_t at = rest.find('['); at != std::string_view::npos;
       at = rest.find('[', at + 1)) {
    if (at == 0 || rest[at - 1] == '\n') return at;
  }
  return rest.size();
}

}  // namespace

std::int16_t io_conv(const char* source, const char* dest, int /*option*/,
                     std::FILE* log, RunEvents& events) {
  g_log = log;
  g_events = &events;
  io_set_log(log, events);
  // The result stays -1 unless the conversion succeeds or the old file is only missing, so an
  // exception also returns failure.
  std::int16_t result = -1;
  try {
    std::optional<std::string> old_file =
        join_path_or_log(log, events, "CONVERT IO_INF", source, "io_inf.ini",
                         kPathSize);
    // The new path is built only after the old one succeeded, so only one path error is ever
    // logged.
    std::optional<std::string> new_file =
        old_file ? join_path_or_log(log, events, "CONVERT IO_INF", dest,
                                    "iosys.ini", kPathSize)
                 : std::nullopt;
    if (!old_file || !new_file) {
      // Logged by join_path_or_log; the step fails.
    } else if (io_conv_file(old_file->c_str(), new_file->c_str()) == 0) {
      std::fputs("CONVERT IO_INF: finished successfully\n", log);
      result = 0;
    } else if (g_old_file_missing) {
      // Old installations without io_inf.ini are normal: nothing to convert.
      result = 0;
    }
  } catch (const std::bad_alloc&) {
    log_error(log, events, "CONVERT IO_INF: ERROR: out of memory");
  }
  // The globals are cleared so that a later call cannot write to a log that the caller may have
  // closed.
  io_set_log(nullptr);
  g_log = nullptr;
  g_events = &NoRunEvents();
  g_sections.clear();
  return result;
}

std::int16_t io_conv_file(const char* old_file, const char* new_file) {
  g_old_file = old_file;
  g_new_file = new_file;
  g_old_file_missing = false;

  std::string text;
  platform::Error error;
  std::int16_t status = io_read_text(old_file, &text, &error);
  if (status == kIoTextCannotOpen) {
    // Only a not-found error marks the file as missing; any other open failure fails the step.
    g_old_file_missing = error.IsNotFound();
    log_error(g_log, *g_events, "CONVERT IO_INF: ERROR: opening %s failed%s",
              old_file, g_old_file_missing ? ", file not found" : "");
    return -1;
  }
  if (status != 0) {
    log_error(g_log, *g_events, "CONVERT IO_INF: ERROR: reading %s failed %d",
              old_file, status);
    return -1;
  }

  std::fprintf(g_log, "\nCONVERT IO_INF: convert file \"%s\" to", old_file);
  std::fprintf(g_log, "\"%s\"\n\n", new_file);
  // The drivers come from the new file's [DRIVERS], so g_sections must be filled before
  // io_conv_sections runs.
  if (io_select_drivers() != 0) {
    log_error(g_log, *g_events,
              "CONVERT IO_INF: ERROR: analysing section [%s] failed", kDrivers);
    return -1;
  }
  if (io_conv_sections(text.c_str()) != 0) {
    log_error(g_log, *g_events,
              "CONVERT IO_INF: ERROR: creating section [%s] failed (fprintf "
              "failed)",
              kRouting);
    return -1;
  }
  // The old text is no longer needed once every section is built.
  text.clear();

  // END SECTION, deleted by io_select_drivers, is written again here, after every converted
  // section.
  if (profile::WritePrivateProfileSectionA(kEndSection, kEmptySection,
                                           new_file) == 0) {
    log_error(g_log, *g_events,
              "CONVERT IO_INF: ERROR: writing section %s failed", kEndSection);
    return -1;
  }
  std::fprintf(g_log, "CONVERT IO_INF: section %s created\n", kEndSection);
  return flush_new_file();
}

std::int16_t io_select_drivers() {
  g_sections.clear();
  for (const Driver& driver : kDriverTable) {
    char value[kValueSize];
    // With an empty default, a count of 0 means the key is absent or has an empty value.
    std::uint32_t found = profile::GetPrivateProfileStringA(
        kDrivers, driver.new_name, "", value, kValueSize, g_new_file.c_str());
    if (found != 0) {
      std::fprintf(g_log, "CONVERT IO_INF: new entry %d: %s found %d\n",
                   static_cast<int>(g_sections.size()), driver.new_name,
                   static_cast<int>(found));
      g_sections.push_back(driver.old_name);
    } else {
      std::fprintf(g_log, "CONVERT IO_INF: new entry %s not found\n",
                   driver.new_name);
    }
  }

  // A null section text deletes the section.
  if (profile::WritePrivateProfileSectionA(kEndSection, nullptr,
                                           g_new_file.c_str()) == 0) {
    log_error(g_log, *g_events,
              "CONVERT IO_INF: ERROR: deleting new section %s failed",
              kEndSection);
    return -1;
  }
  std::fprintf(g_log, "CONVERT IO_INF: new section %s deleted\n", kEndSection);
  return flush_new_file();
}

std::int16_t io_conv_sections(const char* text) {
  std::fprintf(g_log, "CONVERT IO_INF: Sections to Convert: %d\n",
               static_cast<int>(g_sections.size()));
  // Built whole however many port lines a section has: a large installation
  // outgrows the system's 32,768-byte section text, and a cut section would
  // lose assignments.
  const std::string_view all(text);
  // The section string is reused for every driver so its capacity carries over.
  std::string section;
  char line[kIoLineSize + 1];
  for (const char* old_name : g_sections) {
    std::fprintf(g_log, "CONVERT IO_INF: Section to Convert: %s\n", old_name);
    section.clear();
    const char* new_name = new_section_name(old_name);
    const char* cursor = nullptr;
    // A missing old section is only a warning: that driver is skipped and the others still
    // convert.
    if (io_find_section(all, old_name, &cursor) != 0) {
      log_warning(g_log, *g_events,
                  "CONVERT IO_INF: warning: Section [%s] not found in %s",
                  old_name, g_old_file.c_str());
      continue;
    }
    // The converted lines are about as long as the old ones.
    section.reserve(section_size(cursor, all.data() + all.size()));
    // Lines of at most kIoLineSize characters are read from the cursor until io_next_line returns
    // 0 or less.
    while (io_next_line(line, kIoLineSize, &cursor) > 0) {
      // One line that cannot be converted fails the whole step, and sections already written stay
      // in the new file.
      if (io_conv_line_append(line, old_name, &section) == -1) {
        log_error(g_log, *g_events,
                  "CONVERT IO_INF: ERROR could not convert entries of section "
                  "%s",
                  old_name);
        return -1;
      }
    }
    section += '\0';  // with the terminator of c_str(), the list end
    // Section names come from new_section_name, so CAN is written as DEVNET and SENSOR as LIBO.
    if (profile::WritePrivateProfileSectionA(new_name, section.c_str(),
                                             g_new_file.c_str()) == 0) {
      log_error(g_log, *g_events, "CONVERT IO_INF: writing section %s failed",
                new_name);
      return -1;
    }
  }
  return 0;
}
