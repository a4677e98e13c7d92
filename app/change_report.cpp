/*
 * Builds the report of what a run changed in the new INIT folder and renders it as JSON or as
 * text. BuildChangeReport walks the folder recursively and compares each file with the
 * before-state a WriteRecorder captured, looked up by the PathKey of its host path. It diffs the
 * INI files section by section, then adds the wrong entries, warnings and errors picked from the
 * run log. Count tallies files by change kind, plus changed settings, for both renderers.
 * SettingsRewritten stands apart: it counts the settings changed by the engine's whole-file
 * rewrites and uses the INI cache's document instead of a reread where it can.
 */
#include "app/change_report.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "platform/file_system.h"
#include "platform/path_key.h"
#include "platform/path_map.h"
#include "profile/ini_cache.h"

namespace {

using platform::FileState;
using platform::WrittenFile;

constexpr std::string_view kWrongEntry = "warning: wrong entry in";
constexpr std::string_view kWrongEntrySection = "Section: ";

bool IsIniName(std::string_view name) {
  // The ".ini" suffix is matched without regard to case, so "A.INI" matches. Names shorter than 4
  // characters never match.
  if (name.size() < 4) return false;
  std::string tail(name.substr(name.size() - 4));
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tail == ".ini";
}

std::string Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // Only spaces and tabs are trimmed. An all-blank line gives an empty string.
  std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// The file as it is now; `existed` false when it cannot be read.
bool ReadNow(const std::string& path, std::string* bytes) {
  int error = 0;
  // The error code is dropped, and callers see only whether the read succeeded.
  return platform::Fs().ReadFile(path, bytes, &error);
}

bool SameBytes(const FileState& before, const std::string& now) {
  // Kept bytes are compared exactly. Otherwise the size and digest are recomputed from the current
  // bytes and compared with the recorded ones.
  if (before.kept) return before.bytes == now;
  FileState after = platform::StateOf(now, false);
  return before.size == after.size && before.digest == after.digest;
}

FileChange Compare(const std::string& path_text, std::string relative,
                   const std::map<std::string, WrittenFile>& written) {
  FileChange file;
  file.path = std::move(relative);
  file.ini = IsIniName(file.path);
  // The key must be built the way the recorder builds its keys, or written files would not be
  // found.
  auto it = written.find(platform::PathKey(platform::HostPath(path_text)));
  // A file that was never written, or has no recorded before-state, stays kUnchanged with no
  // sections.
  if (it == written.end() || !it->second.before.recorded) return file;
  const FileState& before = it->second.before;
  std::string now;
  ReadNow(path_text, &now);
  if (!before.existed) {
    file.change = FileChangeKind::kCreated;
  } else if (SameBytes(before, now)) {
    file.change = FileChangeKind::kSame;
    // Same bytes means nothing to diff, so no sections are filled.
    return file;
  } else {
    file.change = FileChangeKind::kReplaced;
  }
  if (file.ini) file.sections = DiffIni(before.bytes, now);
  return file;
}

void Walk(const std::string& folder, const std::string& relative,
          const std::map<std::string, WrittenFile>& written,
          std::vector<FileChange>* files) {
  std::vector<platform::DirEntry> entries;
  // A folder that cannot be listed adds nothing.
  if (!platform::Fs().ListFolder(folder, &entries)) return;
  for (const platform::DirEntry& entry : entries) {
    // Backslashes are used for the file-system path and "/" for the reported path. For example,
    // folder "C:\INIT", subfolder "sub" and file "b.ini" give "C:\INIT\sub\b.ini" and "sub/b.ini".
    std::string path = folder + "\\" + entry.name;
    std::string rel = relative.empty() ? entry.name : relative + "/" + entry.name;
    if (entry.is_directory) {
      Walk(path, rel, written, files);
    } else {
      files->push_back(Compare(path, rel, written));
    }
  }
}

struct Totals {
  // `settings` sums CountSettings over every file's sections, whatever the file's change.
  int created = 0, replaced = 0, same = 0, unchanged = 0, settings = 0;
};

Totals Count(const ChangeReport& report) {
  Totals t;
  for (const FileChange& file : report.files) {
    switch (file.change) {
      case FileChangeKind::kCreated: ++t.created; break;
      case FileChangeKind::kReplaced: ++t.replaced; break;
      case FileChangeKind::kSame: ++t.same; break;
      case FileChangeKind::kUnchanged: ++t.unchanged; break;
    }
    t.settings += CountSettings(file.sections);
  }
  return t;
}

// A value as the text report shows it: an empty one must still be seen.
std::string Shown(const std::string& value) {
  return value.empty() ? "(empty)" : value;
}

std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

const char* FileChangeName(FileChangeKind kind) {
  switch (kind) {
    case FileChangeKind::kCreated: return "created";
    case FileChangeKind::kReplaced: return "replaced";
    case FileChangeKind::kSame: return "same";
    // kUnchanged falls through to the shared return, so any other value also reads "unchanged".
    case FileChangeKind::kUnchanged: break;
  }
  return "unchanged";
}

void ReadRunLog(std::string_view run_log, ChangeReport* report) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Empty lines are kept so that the lines after a wrong entry are found at their true positions.
  // A trailing newline adds no empty last line.
  while (start < run_log.size()) {
    std::size_t end = run_log.find('\n', start);
    if (end == std::string_view::npos) end = run_log.size();
    std::string_view line = run_log.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // This is tested first because a wrong-entry line also contains "warning:" and would otherwise
    // be filed as a plain warning.
    if (line.find(kWrongEntry) != std::string::npos) {
      // Two lines follow: the section, then the entry itself.
      WrongEntry wrong;
      // For "warning: wrong entry in X", "  Section: AXIS", "  FOO=1", the section is "AXIS", the
      // line is "FOO=1", and i skips both lines. Without a "Section: " line nothing is skipped,
      // and the entry is recorded with an empty section and line.
      if (i + 1 < lines.size()) {
        std::string section = Trimmed(lines[i + 1]);
        if (section.starts_with(kWrongEntrySection)) {
          wrong.section = section.substr(kWrongEntrySection.size());
          ++i;
          if (i + 1 < lines.size()) wrong.line = Trimmed(lines[++i]);
        }
      }
      report->wrong_entries.push_back(std::move(wrong));
    } else if (line.find("warning:") != std::string::npos) {
      report->warnings.push_back(line);
    } else if (line.find("ERROR") != std::string::npos ||
               line.find("Error") != std::string::npos ||
               line.find(" failed") != std::string::npos) {
      report->errors.push_back(line);
    }
  }
}

ChangeReport BuildChangeReport(
    const std::string& init_folder,
    const std::map<std::string, WrittenFile>& written, std::string_view run_log,
    int result) {
  ChangeReport report;
  report.init_folder = init_folder;
  report.result = result;
  Walk(init_folder, "", written, &report.files);
  ReadRunLog(run_log, &report);
  return report;
}

int SettingsRewritten(const std::map<std::string, WrittenFile>& written) {
  int count = 0;
  for (const auto& [key, file] : written) {
    const FileState& before = file.before_rewrite;
    // Counting needs the old bytes. A file without a recorded state, or one that existed but whose
    // bytes were not kept, is skipped.
    if (!before.recorded || (before.existed && !before.kept)) continue;
    // The engine's document of a file it has just written is the file as it
    // stands (checked against the file's identity): no second read and
    // parse of what may be megabytes of settings.
    const profile::CachedFile* cached = profile::LookUpFile(file.path);
    // The cache is used only while it shows the file as existing with no unsaved edits. Otherwise
    // the file is reread, and a file that cannot be read adds nothing.
    if (cached != nullptr && cached->exists && !cached->dirty) {
      count += CountChangedSettings(before.bytes, cached->doc);
      continue;
    }
    std::string now;
    if (!ReadNow(file.path, &now)) continue;
    count += CountChangedSettings(before.bytes, now);
  }
  return count;
}

std::string ReportJson(const ChangeReport& report) {
  using Json = nlohmann::ordered_json;
  Totals t = Count(report);
  Json files = Json::array();
  for (const FileChange& file : report.files) {
    Json entry = {{"path", file.path}, {"change", FileChangeName(file.change)}};
    // Only created or replaced INI files carry sections. Same and unchanged files have only a path
    // and a change.
    if (file.ini && (file.change == FileChangeKind::kCreated ||
                     file.change == FileChangeKind::kReplaced)) {
      Json sections = Json::array();
      for (const SectionChange& section : file.sections) {
        Json keys = Json::array();
        for (const KeyChange& key : section.keys) {
          Json k = {{"key", key.key}, {"change", ChangeName(key.change)}};
          // An added key has no old value and a removed key has no new value, so those fields are
          // omitted rather than written empty.
          if (key.change != Change::kAdded) k["old"] = key.old_value;
          if (key.change != Change::kRemoved) k["new"] = key.new_value;
          keys.push_back(std::move(k));
        }
        sections.push_back({{"section", section.name},
                            {"change", ChangeName(section.change)},
                            {"keys", std::move(keys)}});
      }
      entry["sections"] = std::move(sections);
    }
    files.push_back(std::move(entry));
  }
  Json wrong = Json::array();
  for (const WrongEntry& w : report.wrong_entries) {
    wrong.push_back({{"section", w.section}, {"line", w.line}});
  }
  Json out = {
      {"init_folder", report.init_folder},
      {"result", report.result},
      {"totals",
       {{"created", t.created},
        {"replaced", t.replaced},
        {"same", t.same},
        {"unchanged", t.unchanged},
        {"settings_changed", t.settings}}},
      {"files", std::move(files)},
      {"wrong_entries", std::move(wrong)},
      {"warnings", report.warnings},
      {"errors", report.errors},
  };
  // Bytes that are not UTF-8 (old INI files are often Latin-1) are replaced
  // rather than failing the report.
  return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string ReportText(const ChangeReport& report) {
  Totals t = Count(report);
  std::string out;
  out += "Changes in " + report.init_folder + " (" +
         (report.result == 0 ? "finished successfully" : "convert failed") +
         ")\n";
  out += "files:    " + std::to_string(t.created) + " created, " +
         std::to_string(t.replaced) + " replaced, " + std::to_string(t.same) +
         " replaced with the same bytes, " + std::to_string(t.unchanged) +
         " left alone\n";
  out += "settings: " + Plural(t.settings, "changed", "changed") + "\n";
  out += "run log:  " + Plural(static_cast<int>(report.wrong_entries.size()),
                               "wrong entry", "wrong entries") +
         ", " + Plural(static_cast<int>(report.warnings.size()), "warning",
                       "warnings") +
         ", " + Plural(static_cast<int>(report.errors.size()), "error", "errors") +
         "\n\n";
  for (const FileChange& file : report.files) {
    char head[16];
    // The kind is padded to 10 columns and followed by a space, so "replaced" becomes "replaced
    // ". The longest name, "unchanged", fits easily in 16 bytes.
    std::snprintf(head, sizeof head, "%-10s ", FileChangeName(file.change));
    out += head + file.path + "\n";
    for (const SectionChange& section : file.sections) {
      // Added sections are marked "+ " and removed ones "- ". Changed sections have no mark.
      const char* mark = section.change == Change::kAdded     ? "+ "
                         : section.change == Change::kRemoved ? "- "
                                                              : "";
      out += std::string("    ") + mark + "[" + section.name + "]" +
             (section.change == Change::kChanged && section.keys.empty()
                  ? " lines other than key=value changed"
                  : "") +
             "\n";
      for (const KeyChange& key : section.keys) {
        out += "      ";
        switch (key.change) {
          case Change::kAdded:
            out += "+ " + key.key + " = " + Shown(key.new_value);
            break;
          case Change::kRemoved:
            out += "- " + key.key + " = " + Shown(key.old_value);
            break;
          case Change::kChanged:
            out += key.key + ": " + Shown(key.old_value) + " -> " +
                   Shown(key.new_value);
            break;
        }
        out += "\n";
      }
    }
  }
  // Each trailing list is printed only when it has entries.
  if (!report.wrong_entries.empty()) {
    out += "\nwrong entries:\n";
    for (const WrongEntry& w : report.wrong_entries) {
      out += "  [" + w.section + "] " + w.line + "\n";
    }
  }
  if (!report.warnings.empty()) {
    out += "\nwarnings:\n";
    for (const std::string& w : report.warnings) out += "  " + w + "\n";
  }
  if (!report.errors.empty()) {
    out += "\nerrors:\n";
    for (const std::string& e : report.errors) out += "  " + e + "\n";
  }
  return out;
}
