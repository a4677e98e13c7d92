/*
 * Decides, before a run changes anything, whether it must be refused. It refuses when the old and
 * new init folders resolve to the same folder or one inside the other, or when a path field
 * holding "init" looks like a whole installation instead of an init folder. init_path_of applies
 * the driver's normalisation. init_folders_overlap resolves both normalised paths with the file
 * system's RealPath and compares them as prefixes that end on a separator boundary. Each refuse_
 * function wraps one check and passes its message to platform::Say.
 */
#include "convert/init_overlap.h"

#include <string_view>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/say.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Whether host path `inner` is `outer` or lies inside it.
bool same_or_inside(std::string_view outer, std::string_view inner) {
  while (outer.size() > 1 && is_separator(outer.back())) outer.remove_suffix(1);
  while (inner.size() > 1 && is_separator(inner.back())) inner.remove_suffix(1);
  // The comparison is byte for byte, so case must already agree. It lets "c:\old" match the start
  // of "c:\old_new", which the next line then rejects.
  if (inner.substr(0, outer.size()) != outer) return false;
  // A prefix counts only where it ends on a separator: for "/x/old" against "/x/old_new" the next
  // character is '_', so the result is false. The trimming above keeps a lone "/", so a root outer
  // path is caught by the outer.back() test.
  return inner.size() == outer.size() || is_separator(outer.back()) ||
         is_separator(inner[outer.size()]);
}

}  // namespace

std::string init_path_of(std::string field) {
  // An empty field becomes "\" and then "\init\", which is what the driver logs for a missing
  // source.
  if (field.empty() || !is_separator(field.back())) field += '\\';
  for (char& c : field) c = platform::AsciiLower(c);
  // Any "init" in the text counts, so "initial" or "INIT" already in the path stops the append.
  if (field.find("init") == std::string::npos) field += "init\\";
  return field;
}

bool init_folders_overlap(const std::string& source, const std::string& dest,
                          std::string* message) {
  const std::string source_init = init_path_of(source);
  const std::string dest_init = init_path_of(dest);
  platform::FileSystem& fs = platform::Fs();
  std::string source_real;
  std::string dest_real;
  // If either path cannot be resolved, the folders count as apart and the steps report on them.
  if (!fs.RealPath(source_init, &source_real).ok() ||
      !fs.RealPath(dest_init, &dest_real).ok()) {
    return false;
  }
  if (!same_or_inside(source_real, dest_real) &&
      !same_or_inside(dest_real, source_real)) {
    return false;
  }
  // If same_or_inside(source_real, dest_real) holds, the new folder lies within the old one;
  // otherwise the old lies within the new.
  const char* how = source_real == dest_real ? "are the same folder"
                    : same_or_inside(source_real, dest_real)
                        ? "overlap: the new one lies inside the old one"
                        : "overlap: the old one lies inside the new one";
  *message = "the old init folder '" + source_init + "' and the new init "
             "folder '" + dest_init + "' " + how + " ('" + source_real +
             "', '" + dest_real + "'); nothing was changed";
  return true;
}

bool refuse_overlapping_init_folders(const std::string& source,
                                     const std::string& dest) {
  std::string message;
  if (!init_folders_overlap(source, dest, &message)) return false;
  platform::Say(message);
  return true;
}

bool init_folder_looks_like_installation(const std::string& field,
                                         std::string* message) {
  std::string lowered = field;
  for (char& c : lowered) c = platform::AsciiLower(c);
  // A field without "init" gets "init\" appended by the driver, so it can never be mistaken for
  // the init folder itself.
  if (lowered.find("init") == std::string::npos) return false;
  const std::string init = init_path_of(field);
  std::vector<platform::DirEntry> entries;
  if (!platform::Fs().ListFolder(init, &entries).ok()) return false;
  bool has_init_folder = false;
  for (const platform::DirEntry& entry : entries) {
    // Any file whose name ends in ".ini" in any case clears the field. A name of exactly ".ini"
    // does not count.
    if (!entry.is_directory) {
      const std::string& name = entry.name;
      if (name.size() > 4 &&
          platform::SameNameIgnoringCase(name.substr(name.size() - 4), ".ini")) {
        return false;
      }
    } else if (platform::SameNameIgnoringCase(entry.name, "init")) {
      has_init_folder = true;
    }
  }
  // A folder with neither an INI file nor a subfolder named INIT is left to the steps.
  if (!has_init_folder) return false;
  *message = "'" + field + "' is taken as an init folder because its path "
             "holds \"init\", but it holds an INIT folder of its own and no "
             "INI file: give the path of the INIT folder itself, or one "
             "without \"init\" in its name; nothing was changed";
  return true;
}

bool refuse_installation_as_init_folder(const std::string& source,
                                        const std::string& dest) {
  // The source is checked first, and only the first refusal's message is said.
  for (const std::string* field : {&source, &dest}) {
    std::string message;
    if (init_folder_looks_like_installation(*field, &message)) {
      platform::Say(message);
      return true;
    }
  }
  return false;
}
