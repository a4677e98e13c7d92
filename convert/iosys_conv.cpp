#include "convert/iosys_conv.h"

#include <optional>
#include <string>
#include <vector>

#include "convert/old_file_check.h"
#include "convert/path_limits.h"
#include "platform/ascii_case.h"
#include "platform/path_map.h"
#include "profile/private_profile.h"

namespace {

constexpr std::size_t kPathSize = 255;
constexpr std::uint32_t kSectionSize = 32767;
constexpr std::uint32_t kSectionCut = kSectionSize - 2;
// The name list starts at this size and doubles while the read says it was
// cut, so an old file with any number of sections is carried whole.
constexpr std::uint32_t kNameListStartSize = 4000;
constexpr std::uint32_t kNameListMaxSize = 1u << 30;

constexpr const char* kEndSection = "END SECTION";

// Sections the new file keeps as it brought them; an empty entry ends the
// list.
constexpr char kKeptSections[6][20] = {
    "DRIVERS", "CONFIG", "END SECTION", "BOSCH", "PERCEPTRON", "",
};

std::FILE* g_log = nullptr;
RunEvents* g_events = &NoRunEvents();

// Who hears of this step's errors while iosys_conv runs; no one after.
class EventsOfThisRun {
 public:
  explicit EventsOfThisRun(RunEvents& events) { g_events = &events; }
  ~EventsOfThisRun() { g_events = &NoRunEvents(); }
  EventsOfThisRun(const EventsOfThisRun&) = delete;
  EventsOfThisRun& operator=(const EventsOfThisRun&) = delete;
};
std::vector<char> g_section_names;
int g_failed_writes = 0;

// The kept-list entry that `name` matches without regard to case, or null.
const char* kept_section(const char* name) {
  for (const auto& entry : kKeptSections) {
    if (entry[0] == '\0') break;
    if (platform::SameNameIgnoringCase(name, entry)) return entry;
  }
  return nullptr;
}

std::int16_t flush(const char* file) {
  if (profile::WritePrivateProfileStringA(nullptr, nullptr, nullptr, file) !=
      0) {
    log_error(g_log, *g_events,
              "CONVERT IO_SYS: ERROR: flushing WritePrivate... failed");
    say_write_cause("CONVERT IO_SYS", file);
    return -1;
  }
  return 0;
}

// Reads section `name` of `file` into `buffer` (an empty list when it has no
// entries). Returns -1 when the section did not fit.
std::int16_t read_section(const char* name, std::vector<char>& buffer,
                          const char* file) {
  std::uint32_t count = profile::GetPrivateProfileSectionA(
      name, buffer.data(), kSectionSize, file);
  if (count == 0) {
    std::fprintf(g_log, "CONVERT IO_SYS: no entry in section [%s] found\n",
                 name);
    buffer[0] = buffer[1] = '\0';
    return 0;
  }
  std::fprintf(g_log, "CONVERT IO_SYS: section [%s] read\n", name);
  if (count == kSectionCut) {
    std::fprintf(g_log, "CONVERT IO_SYS: buffer too small for section [%s]\n",
                 name);
    return -1;
  }
  return 0;
}

}  // namespace

std::int16_t iosys_readnames(const char* old_file) {
  std::uint32_t size = kNameListStartSize;
  std::uint32_t count = 0;
  for (;;) {
    g_section_names.assign(size, '\0');
    count = profile::GetPrivateProfileSectionNamesA(g_section_names.data(),
                                                    size, old_file);
    if (count != size - 2) break;
    if (size >= kNameListMaxSize) {
      std::fputs("CONVERT IO_SYS: buffer for sectionnames is too small\n",
                 g_log);
      return -1;
    }
    size *= 2;
  }
  if (count == 0) {
    std::fprintf(g_log, "CONVERT IO_SYS: no file %s or no sections found in %s\n",
                 old_file, old_file);
    return -1;
  }
  std::fputs("CONVERT IO_SYS: sections found and stored\n", g_log);
  return 0;
}

std::int16_t iosys_copysections(const char* old_file, const char* new_file) {
  if (profile::WritePrivateProfileSectionA(kEndSection, nullptr, new_file) ==
      0) {
    log_error(g_log, *g_events,
              "CONVERT IO_SYS: ERROR: deleting section [%s] failed",
              kEndSection);
    return -1;
  }
  std::fprintf(g_log, "CONVERT IO_SYS: section [%s] deleted\n", kEndSection);
  if (flush(new_file) != 0) return -1;

  std::vector<char> section(kSectionSize, '\0');
  for (const char* name = g_section_names.data(); *name != '\0';
       name += std::char_traits<char>::length(name) + 1) {
    if (const char* kept = kept_section(name)) {
      std::fprintf(g_log, "CONVERT IO_SYS: section [%s] NOT copied\n", kept);
      continue;
    }
    if (read_section(name, section, old_file) != 0) return -1;
    if (profile::WritePrivateProfileSectionA(name, section.data(), new_file) !=
        0) {
      std::fprintf(g_log, "CONVERT IO_SYS: section [%s] written\n", name);
    } else {
      log_error(g_log, *g_events, "CONVERT IO_SYS: writing section [%s] failed",
                name);
      ++g_failed_writes;
    }
  }
  return 0;
}

std::int16_t iosys_conv(const char* source, const char* dest, std::FILE* log,
                        RunEvents& events) {
  g_log = log;
  const EventsOfThisRun told(events);
  g_failed_writes = 0;
  std::optional<std::string> old_file =
      join_path_or_log(log, events, "CONVERT IO_SYS", source, "iosys.ini",
                       kPathSize);
  if (!old_file) return -1;
  std::optional<std::string> new_file =
      join_path_or_log(log, events, "CONVERT IO_SYS", dest, "iosys.ini",
                       kPathSize);
  if (!new_file) return -1;

  // Thousands of profile calls on these two files: their folders are mapped
  // once for the whole transfer, not once per call.
  const platform::FolderMappingPin old_pin(*old_file);
  const platform::FolderMappingPin new_pin(*new_file);
  if (old_file_unreadable(log, events, "CONVERT IO_SYS", *old_file)) return -1;
  if (iosys_readnames(old_file->c_str()) != 0) return 0;

  std::vector<char> end_section(kSectionSize, '\0');
  if (read_section(kEndSection, end_section, new_file->c_str()) != 0) return -1;

  if (iosys_copysections(old_file->c_str(), new_file->c_str()) != 0) return -1;

  if (profile::WritePrivateProfileSectionA(kEndSection, end_section.data(),
                                           new_file->c_str()) == 0) {
    log_error(log, events, "CONVERT IO_SYS: ERROR: writing section [%s] failed",
              kEndSection);
    return -1;
  }
  std::fprintf(log, "CONVERT IO_SYS: section [%s] created\n", kEndSection);
  if (flush(new_file->c_str()) != 0) return -1;
  if (g_failed_writes > 0) {
    // The walk went on past them, but settings were left behind.
    log_error(log, events, "CONVERT IO_SYS: ERROR: %d section(s) not written",
              g_failed_writes);
    std::fputs("\n", log);
    return -1;
  }
  std::fputs("CONVERT IO_SYS: finished successfully\n\n", log);
  return 0;
}
