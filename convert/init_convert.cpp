#include "convert/init_convert.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "convert/command_fields.h"
#include "convert/init_overlap.h"
#include "convert/path_limits.h"
#include "convert/steps_ahead.h"
#include "convert/version.h"
#include "platform/file_system.h"
#include "platform/path_map.h"
#include "profile/profile_cache.h"

namespace {

constexpr const char* kUsage = "\n\nusage: SOURCE-PATH | DEST-PATH [| OPTION]\n\n";

// The fixed paths of a run without parameters.
constexpr const char* kDefaultSource = "h:\\convert\\initold\\";
constexpr const char* kDefaultDest = "h:\\convert\\initnew\\";

struct RunParameters {
  std::string source;
  std::string dest;
  std::string option = "keine";
  unsigned char v1 = 0;
  int fields = 0;
};

// Appends the folder separator that a path field lacks.
void end_with_separator(std::string& path) {
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) {
    path += '\\';
  }
}

bool equals_v1(const std::string& option) {
  return option.size() == 2 && (option[0] == 'V' || option[0] == 'v') &&
         option[1] == '1';
}

// Joins argv[1..argc-1] into the command string. Returns false, after
// logging why, when it would not fit its buffer.
bool build_command_string(int argc, char* argv[], std::FILE* log,
                          RunEvents& events, std::string& command) {
  std::fputs("CONVERT: and now we build one string of all the", log);
  std::fputs(" parameters ...\n", log);
  if (argc > kMaxArguments) {
    log_error(log, events, "CONVERT: ERROR: too many arguments (%d, at most %d)",
              argc - 1, kMaxArguments - 1);
    return false;
  }
  char previous_first = '\0';
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i] ? argv[i] : "";
    std::size_t added = std::strlen(argument);
    bool space = i > 1 && argument[0] != kFieldSeparator &&
                 previous_first != kFieldSeparator;
    if (command.size() + (space ? 1 : 0) + added + 1 > kCommandStringSize) {
      log_error(log, events,
                "CONVERT: ERROR: parameters too long (more than %zu "
                "characters from parameter %d on)",
                kCommandStringSize - 1, i);
      return false;
    }
    if (space) command += ' ';
    previous_first = argument[0];
    command += argument;
    std::fprintf(log, "CONVERT: Para %d: %s\n", i, command.c_str());
  }
  return true;
}

// Cuts the command string into at most three fields. Returns false, after
// logging why, when a field would not fit its buffer.
bool cut_fields(const std::string& command, std::FILE* log, RunEvents& events,
                RunParameters& run) {
  std::size_t cursor = 0;
  auto next_field = [&]() {
    return std::string(next_command_field(command, &cursor));
  };

  // A path field ends in a separator and must fit its buffer.
  auto take_path = [&](std::string& path, const char* label, const char* what) {
    path = next_field();
    end_with_separator(path);
    if (path.size() + 1 > kInitPathSize) {
      log_error(log, events,
                "CONVERT: ERROR: %s too long (at most %zu characters)", what,
                kInitPathSize - 1);
      return false;
    }
    std::fprintf(log, "CONVERT: %s: %s\n", label, path.c_str());
    ++run.fields;
    return true;
  };

  if (!take_path(run.source, "Sourcepath", "source path")) return false;
  if (cursor >= command.size()) return true;
  if (!take_path(run.dest, "Destpath", "destination path")) return false;
  if (cursor >= command.size()) return true;

  std::string option = next_field();
  if (option.size() + 1 > kOptionWordSize) {
    log_error(log, events,
              "CONVERT: ERROR: option too long (at most %zu characters)",
              kOptionWordSize - 1);
    return false;
  }
  run.option = option;
  std::fprintf(log, "CONVERT: Option: %s\n", run.option.c_str());
  if (equals_v1(run.option)) run.v1 = 1;
  run.fields = 3;
  return true;
}

// Makes `path`, which ends in a separator, name its init folder as
// init_path_of does: lower case, "init\" appended when it holds no "init".
// Returns false, after logging why, when the result would not fit its buffer.
bool normalise_init_path(std::string& path, const char* label,
                         const char* what, std::FILE* log, RunEvents& events) {
  const std::size_t given = path.size();
  path = init_path_of(std::move(path));
  if (path.size() == given) return true;  // it held "init" already
  if (path.size() + 1 > kInitPathSize) {
    log_error(log, events,
              "CONVERT: ERROR: %s too long with \"init\\\" appended (at "
              "most %zu characters)",
              what, kInitPathSize - 1);
    return false;
  }
  std::fprintf(log, "CONVERT: %s: %s\n", label, path.c_str());
  return true;
}

int usage_error(std::FILE* log) {
  std::fputs(kUsage, log);
  std::fputs(kUsage, stdout);
  platform::Fs().CloseExclusive(log);
  return -1;
}

bool g_io_steps_ahead = true;

// io_conv and iosys_conv, each with its verdict in `log`. True when either
// failed.
bool run_io_steps(const char* source, const char* dest, std::FILE* log,
                  RunEvents& events) {
  bool failed = false;
  if ((io_conv(source, dest, 0, log, events) & 0xFFFF) != 0) {
    failed = true;
    log_error(log, events, "CONVERT: ERROR: io_conv failed");
  }
  if ((iosys_conv(source, dest, log, events) & 0xFFFF) != 0) {
    failed = true;
    log_error(log, events, "CONVERT: ERROR: iosys_co failed");
  }
  return failed;
}

}  // namespace

int init_convert(int argc, char* argv[], const char* log_path,
                 RunEvents& events) {
  std::printf("\n\nZIRA-VEDODIRED %s\n\n", kProgramVersion);

  std::FILE* log = nullptr;
  if (!platform::Fs()
           .OpenExclusive(log_path ? log_path : "",
                          platform::OpenMode::kCreateOrEmpty, &log)
           .ok()) {
    std::printf("CONVERT: ERROR: opening logfile \"%s\" failed\n",
                log_path ? log_path : "");
    return -1;
  }
  std::fprintf(log, "ZIRA-VEDODIRED %s\n\n", kProgramVersion);
  std::fputs("CONVERT: converting ...\n\n", log);

  RunParameters run;
  if (argc == 1) {
    run.source = kDefaultSource;
    run.dest = kDefaultDest;
  } else {
    std::string command;
    if (!build_command_string(argc, argv, log, events, command) ||
        !cut_fields(command, log, events, run)) {
      return usage_error(log);
    }
    if (run.fields < 2) return usage_error(log);
  }
  if (!normalise_init_path(run.source, "Sourcepath", "source path", log,
                           events) ||
      !normalise_init_path(run.dest, "Destpath", "destination path", log,
                           events)) {
    return usage_error(log);
  }
  // A run whose new folder is its old one, or lies inside it (or around it),
  // would overwrite what it reads or copy into itself without end.
  if (refuse_overlapping_init_folders(run.source, run.dest)) {
    std::fputs(kInitOverlapLogLine, log);
    events.Error(kInitOverlapError);
    platform::Fs().CloseExclusive(log);
    return -1;
  }
  // A path holding "init" is taken as the init folder itself; when it is
  // an installation, its files would land one level too deep.
  if (refuse_installation_as_init_folder(run.source, run.dest)) {
    std::fputs(kInitMisreadLogLine, log);
    events.Error(kInitMisreadError);
    platform::Fs().CloseExclusive(log);
    return -1;
  }
  std::fputs("\n", log);

  bool failed = false;
  const char* source = run.source.c_str();
  const char* dest = run.dest.c_str();
  // The I/O system steps take as long as copying thousands of files: they
  // start alongside the copy, and their results stand only where the copy
  // changed nothing they read.
  auto io_steps = [source, dest](std::FILE* steps_log, RunEvents& told) {
    return run_io_steps(source, dest, steps_log, told);
  };
  std::optional<StepsAhead> ahead;
  if (!run.v1 && g_io_steps_ahead) ahead.emplace(io_steps);
  if (copyoldfiles(source, dest, log, run.v1, events) <= 0) {
    failed = true;
    log_error(log, events, "CONVERT: ERROR: copyoldfiles failed");
  }
  if (ahead) ahead->Wait();
  if ((hw_conv(source, dest, log, events) & 0xFFFF) != 0) {
    failed = true;
    log_error(log, events, "CONVERT: ERROR: hw_conv failed");
  }
  if (!run.v1) {
    bool io_failed = false;
    if (!ahead || !ahead->Commit(log, events, &io_failed)) {
      io_failed = io_steps(log, events);
    }
    if (io_failed) failed = true;
  }

  // A step that stopped early may leave writes unflushed; they belong to the
  // run's result, so they reach the disk before the verdict.
  profile::FlushAll();

  if (!failed) {
    std::fputs("\nCONVERT: finished successfully\n", log);
    platform::Fs().CloseExclusive(log);
    return 0;
  }
  // Name the log that really holds the details, wherever it lies.
  std::printf("ERROR: --> %s\n", platform::HostPath(log_path).c_str());
  std::fputs("\n", log);
  log_error(log, events, "CONVERT: ERROR: convert failed!!!!");
  platform::Fs().CloseExclusive(log);
  return -1;
}

void set_io_steps_ahead(bool allowed) { g_io_steps_ahead = allowed; }
