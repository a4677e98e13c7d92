#include "convert/copy_old_files.h"

#include <vector>

#include "platform/file_system.h"
#include "platform/path_map.h"
#include "profile/ascii_case.h"

namespace {

// Files whose new versions stay as the new installation brought them; an
// empty entry ends the list.
constexpr char kExcludedFiles[19][30] = {
    "iosys.ini",        "io_inf.ini",      "hw_inf.ini",
    "progress.ini",     "cexcept",         "ESCDiag.ini",
    "softkeyvw.ini",    "menuekeyvw.ini",  "vw_ascii.ini",
    "motiondrv.ini",    "BrakeTestDrv.ini", "softkeytark.ini",
    "menuekeytark.ini", "language.ini",    "ConfExtAxis.ini",
    "bios.ini",         ".",               "..",
    "",
};

std::FILE* g_log = nullptr;

bool is_excluded(const std::string& name) {
  for (const auto& entry : kExcludedFiles) {
    if (entry[0] == '\0') break;
    if (profile::SameNameIgnoringCase(name, entry)) return true;
  }
  return false;
}

std::string with_one_trailing_backslash(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  path += '\\';
  return path;
}

// Copies one file over its destination, clearing the read-only bit of both
// first so that an old read-only file can be replaced.
bool copy_over(const std::string& from, const std::string& to) {
  return platform::Fs().ClearReadOnlyAndCopy(from, to);
}

}  // namespace

int copyoldfiles(const char* source, const char* dest, std::FILE* log,
                 unsigned char v1) {
  g_log = log;
  int result = copyolddir(source, dest, v1);
  g_log = nullptr;
  return result;
}

int copyolddir(const std::string& source, const std::string& dest,
               unsigned char v1) {
  platform::FileSystem& fs = platform::Fs();
  const std::string source_dir = with_one_trailing_backslash(source);
  const std::string dest_dir = with_one_trailing_backslash(dest);

  int result = 1;
  std::vector<platform::DirEntry> entries;
  if (!fs.ListFolder(source_dir, &entries)) return result;
  // Every file of this step lies in these two folders: map each once.
  const platform::FolderMappingPin source_pin(source_dir);
  const platform::FolderMappingPin dest_pin(dest_dir);

  for (const platform::DirEntry& entry : entries) {
    if (entry.name == "." || entry.name == "..") continue;
    std::string path = source_dir + entry.name;

    if (entry.is_directory) {
      while (!path.empty() && path.back() == '\\') path.pop_back();
      std::size_t last = path.rfind('\\');
      if (last == std::string::npos) {
        std::fprintf(g_log, "COPY_OLD_FILES: Error creating '%s' (1)!\n",
                     path.c_str());
        result = 0;
        continue;
      }
      std::string dest_sub = dest_dir + path.substr(last + 1);
      if (fs.GetAttributes(dest_sub) == platform::kInvalidAttributes) {
        if (!fs.CreateFolder(dest_sub)) {
          std::fprintf(g_log, "COPY_OLD_FILES: Error creating '%s' (2)!\n",
                       dest_sub.c_str());
          result = 0;
          continue;
        }
        std::fprintf(g_log, "COPY_OLD_FILES: Directory created '%s'\n",
                     dest_sub.c_str());
      }
      if (copyolddir(path + '\\', dest_sub + '\\', v1) == 0) result = 0;
      continue;
    }

    if (is_excluded(entry.name)) {
      if (v1 == 1 && profile::SameNameIgnoringCase(entry.name, "iosys.ini")) {
        std::fprintf(g_log, "COPY_OLD_FILES: copy %s because of VOZAD-OPTION\n",
                     entry.name.c_str());
      } else {
        std::fprintf(g_log, "COPY_OLD_FILES: %s not copied!\n",
                     entry.name.c_str());
        continue;
      }
    }
    if (copy_over(path, dest_dir + entry.name)) {
      std::fprintf(g_log, "COPY_OLD_FILES: File copied '%s'\n", path.c_str());
    } else {
      std::fprintf(g_log, "COPY_OLD_FILES: Error copying '%s'!\n",
                   path.c_str());
      result = 0;
    }
  }
  return result;
}
