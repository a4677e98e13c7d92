/*
 * Reads argv into ProgramOptions with CLI11, then checks which options may go together. CLI11
 * handles the flags, the options with values and the tail words. A first set of checks rejects
 * blank values and options written after the tail; the tail words are then joined into one tail
 * text. Help and version accept anything. Otherwise the options select batch or prepare mode,
 * undo, or a plain run, each with its own allowed companions. Every refusal returns false with a
 * one-line message in `error`.
 */
#include "app/run/program_options.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <vector>

#include "app/run/command_tail.h"

namespace {

// These nine names must match the options added below that take a separate value, so that
// OptionsEndedExplicitly skips their values.
bool TakesValue(const char* option) {
  for (const char* name : {"--report", "--undo", "--log-folder", "--take-turns", "--batch",
                           "--jobs", "--time-limit", "--prepare", "--out"}) {
    if (std::strcmp(option, name) == 0) return true;
  }
  return false;
}

// Whether argv holds a "--" before the first word of the tail: all after it
// is tail, however it looks.
bool OptionsEndedExplicitly(int argc, const char* const argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    if (std::strcmp(argv[i], "--") == 0) return true;
    // Example: in "--report r.json C:\OLD -- x", "r.json" follows --report and is skipped;
    // "C:\OLD" ends the scan with false because the tail began before any "--".
    if (argv[i][0] != '-') {
      // A value of --report or --undo is no tail word.
      bool value = i > 1 && TakesValue(argv[i - 1]);
      if (!value) return false;
    }
  }
  return false;
}

bool LooksLikeOption(const std::string& word) {
  // A lone "-" counts as no option.
  return word.size() > 1 && word[0] == '-';
}

}  // namespace

bool ParseProgramOptions(int argc, const char* const argv[],
                         ProgramOptions* options, std::string* error) {
  *options = ProgramOptions();
  CLI::App app;
  // The command tail is taken as it stands: on Windows too, where a folder
  // may well begin with "/", only the "--" options are options.
  app.allow_windows_style_options(false);
  // Called with no arguments, this drops CLI11's own help handling, so -h/--help is a plain flag
  // and parsing raises no help exception; main prints the usage itself.
  app.set_help_flag();
  app.add_flag("-h,--help", options->help);
  app.add_flag("--version", options->version);
  app.add_flag("--preview", options->preview);
  app.add_flag("--backup", options->backup);
  CLI::Option* report =
      app.add_option("--report", options->report)->type_name("FILE");
  CLI::Option* undo = app.add_option("--undo", options->undo_installation)
                          ->type_name("NEW-INSTALLATION");
  CLI::Option* log_folder =
      app.add_option("--log-folder", options->log_folder)->type_name("FOLDER");
  CLI::Option* take_turns =
      app.add_option("--take-turns", options->take_turns)->type_name("FILE");
  CLI::Option* batch = app.add_option("--batch", options->batch)->type_name("JOBS");
  CLI::Option* prepare =
      app.add_option("--prepare", options->prepare)->type_name("NEW-SOFTWARE");
  CLI::Option* out = app.add_option("--out", options->out)->type_name("OUT");
  // A value outside 1..64 (or 1..86400 for the time limit) raises a validation error, which is
  // reported below by its message.
  CLI::Option* jobs = app.add_option("--jobs", options->jobs)
                          ->type_name("N")
                          ->check(CLI::Range(1u, 64u));
  CLI::Option* time_limit = app.add_option("--time-limit", options->time_limit)
                                ->type_name("SECONDS")
                                ->check(CLI::Range(1u, 86400u));
  app.add_flag("--force", options->force);
  std::vector<std::string> words;
  // Collects the tail words, which are joined further down.
  app.add_option("tail", words);
  // Once the tail begins, every word belongs to it.
  app.positionals_at_end(true);
  try {
    std::vector<std::string> args;
    // CLI11's vector form of parse expects the words last to first; a null entry becomes an empty
    // word.
    for (int i = argc - 1; i >= 1; --i) args.push_back(argv[i] ? argv[i] : "");
    app.parse(args);
  } catch (const CLI::ExtrasError&) {
    // The first word that starts with "-", is not "--", and names no known option is reported;
    // otherwise the first leftover word is.
    for (int i = 1; i < argc; ++i) {
      if (argv[i] != nullptr && argv[i][0] == '-' && std::strcmp(argv[i], "--") != 0 &&
          !app.get_option_no_throw(argv[i])) {
        *error = std::string("unknown option ") + argv[i];
        return false;
      }
    }
    std::vector<std::string> extras = app.remaining();
    *error = "unknown option" + (extras.empty() ? "" : " " + extras.front());
    return false;
  } catch (const CLI::ParseError& e) {
    *error = e.what();
    return false;
  }
  // The count, not the value, marks --undo, so an "--undo" given with a blank folder still reaches
  // the check at the --undo branch.
  options->undo = undo->count() > 0;
  // Blank means empty or only spaces and tabs; for example, "--log-folder ' '" is refused.
  // --report is checked apart from these, because "-" is a valid value for it.
  for (CLI::Option* given : {log_folder, take_turns, batch, prepare, out}) {
    if (given->count() > 0 &&
        given->as<std::string>().find_first_not_of(" \t") == std::string::npos) {
      *error = given->get_name() + " needs a value";
      return false;
    }
  }
  if (report->count() > 0 && options->report.empty()) {
    *error = "--report needs a file name (or - for standard output)";
    return false;
  }

  // After an explicit "--", a word such as "-x" is a tail word.
  if (!OptionsEndedExplicitly(argc, argv)) {
    for (const std::string& word : words) {
      if (LooksLikeOption(word) && word != "--") {
        *error = "option " + word + " after the command tail: options go first";
        return false;
      }
    }
  }
  // JoinCommandTail takes the argc/argv shape, so a program name comes first; the pointers remain
  // valid as long as `words` lives.
  std::vector<const char*> tail_argv{"inilifter"};
  for (const std::string& word : words) tail_argv.push_back(word.c_str());
  options->tail =
      JoinCommandTail(static_cast<int>(tail_argv.size()), tail_argv.data());

  bool run_option = options->preview || options->backup || !options->report.empty();
  // These return before any check of combinations, so help or version succeeds whatever else is
  // given.
  if (options->help || options->version) return true;
  bool batch_mode = batch->count() > 0 || prepare->count() > 0;
  if (batch_mode) {
    // In batch mode, --undo, --log-folder, --take-turns, and --batch together with --prepare are
    // each refused.
    if (options->undo || log_folder->count() > 0 || take_turns->count() > 0 ||
        (batch->count() > 0 && prepare->count() > 0)) {
      *error = "--batch and --prepare go with --preview, --backup, --report, "
               "--jobs, --time-limit and --force only";
      return false;
    }
    if (batch->count() > 0 && (!words.empty() || out->count() > 0)) {
      *error = "--batch takes the job list and no command tail";
      return false;
    }
    if (prepare->count() > 0) {
      if (out->count() == 0 || words.empty()) {
        *error = "--prepare needs --out OUT and at least one backup folder";
        return false;
      }
      // For --prepare, the words are backup folders rather than a tail.
      options->backups = words;
      options->tail.clear();
    }
    return true;
  }
  // Outside batch mode, these four options are refused.
  if (jobs->count() > 0 || time_limit->count() > 0 || options->force ||
      out->count() > 0) {
    *error = "--jobs, --time-limit, --force and --out go with --batch or --prepare";
    return false;
  }
  // --log-folder and --take-turns apply only to a run with a tail.
  for (CLI::Option* given : {log_folder, take_turns}) {
    if (given->count() > 0 && options->tail.empty()) {
      *error = given->get_name() + " needs the tail "
               "\"OLD-INSTALLATION | NEW-INSTALLATION [| V1]\"";
      return false;
    }
  }
  if (options->undo) {
    if (run_option || !words.empty()) {
      *error = "--undo takes the new installation folder and nothing else";
      return false;
    }
    // A folder made only of spaces or tabs counts as missing.
    if (options->undo_installation.find_first_not_of(" \t") == std::string::npos) {
      *error = "--undo needs the new installation folder";
      return false;
    }
    return true;
  }
  // A run option with no tail is refused; with neither, the dialog path in main takes over.
  if (run_option && options->tail.empty()) {
    *error = "--preview, --backup and --report need the tail "
             "\"OLD-INSTALLATION | NEW-INSTALLATION [| V1]\"";
    return false;
  }
  return true;
}
