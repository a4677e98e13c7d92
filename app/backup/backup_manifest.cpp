/*
 * Describes a folder tree as a list of entries, writes that list as text and reads it back, and
 * compares a tree against it. TreeDescription is handed to platform::WalkFolder and appends one
 * entry per folder or file in walk order, reading each file whole for its size and FNV-1a digest.
 * It stops the walk at the first listing or reading failure, with a message in *error.
 * ManifestText and ParseManifest share one line layout whose last line counts the entries.
 * TreeMatches describes the tree afresh and steps through both lists together to name the first
 * difference.
 */
#include "app/backup/backup_manifest.h"

#include <charconv>
#include <cstdio>

#include "platform/file_system.h"
#include "platform/fnv1a.h"
#include "platform/folder_walk.h"

namespace {

using platform::Fs;
using platform::WalkEntry;
using platform::WalkStep;

// ParseManifest refuses any text whose first line is not exactly this.
constexpr std::string_view kHeader = "inilifter backup manifest 1";

class TreeDescription : public platform::FolderVisitor {
 public:
  // Neither pointer is owned, so both must outlive the walk; entries are appended, never cleared
  // here.
  TreeDescription(std::vector<ManifestEntry>* entries, std::string* error)
      : entries_(entries), error_(error) {}

  WalkStep ListFailed(const std::string& folder,
                      const platform::Error& error) override {
    *error_ = "cannot list " + folder + " (" + error.Reason() + ")";
    return WalkStep::kStop;
  }
  // Folders keep size, digest and read_only at their defaults, as ParseEntry leaves them for a "D"
  // line, so the defaulted == can compare a walked folder with a parsed one.
  WalkStep Visit(const WalkEntry& visited) override {
    ManifestEntry entry;
    entry.relative = visited.relative;
    entry.is_folder = visited.entry.is_directory;
    if (!entry.is_folder) {
      std::string data;
      if (platform::Error error = Fs().ReadFile(visited.path, &data);
          !error.ok()) {
        *error_ = "cannot read " + visited.path + " (" + error.Reason() + ")";
        return WalkStep::kStop;
      }
      entry.size = data.size();
      entry.digest = platform::Fnv1a(data);
      // Attributes that cannot be read count as writable rather than failing the walk.
      std::uint32_t attributes = Fs().GetAttributes(visited.path);
      entry.read_only = attributes != platform::kInvalidAttributes &&
                        (attributes & platform::kAttrReadOnly) != 0;
    }
    entries_->push_back(std::move(entry));
    return WalkStep::kEnter;
  }

 private:
  std::vector<ManifestEntry>* entries_;
  std::string* error_;
};

// Names keep every byte but the ones that would break a line or a field.
std::string Escaped(std::string_view name) {
  std::string text;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    // Bytes below 0x20, 0x7f and "%" itself become "%" and two upper-case hex digits: a newline
    // becomes "%0A" and "%" becomes "%25". Escaping "%" keeps the text reversible. The four-byte
    // buffer holds the three characters and the terminator.
    if (byte < 0x20 || byte == 0x7f || c == '%') {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", byte);
      text += code;
    } else {
      text += c;
    }
  }
  return text;
}

// Reverses Escaped. Each "%" must be followed by exactly two hex digits, so "a%25b" gives "a%b". A
// trailing "%4" or a "%zz" returns false and leaves *name partly filled.
bool Unescaped(std::string_view text, std::string* name) {
  name->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *name += text[i];
      continue;
    }
    unsigned value = 0;
    if (i + 3 > text.size()) return false;
    auto [end, ec] =
        std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
    if (ec != std::errc() || end != text.data() + i + 3) return false;
    *name += static_cast<char>(value);
    // Skips the two digits; the loop's increment then passes the last one.
    i += 2;
  }
  return true;
}

// Takes one number from the front of *line in the given base, then exactly one space, and consumes
// both. It returns false on a missing number, on a value too big for Number, or when anything
// other than a space follows. From "17 00ff r x" in base 10 it yields 17 and leaves "00ff r x".
template <typename Number>
bool ReadNumber(std::string_view* line, int base, Number* value) {
  auto [end, ec] =
      std::from_chars(line->data(), line->data() + line->size(), *value, base);
  if (ec != std::errc() || end == line->data()) return false;
  line->remove_prefix(end - line->data());
  if (line->empty() || line->front() != ' ') return false;
  line->remove_prefix(1);
  return true;
}

// Reads "D NAME" or "F SIZE DIGEST r|w NAME", the layout ManifestText writes. For example, "F 17
// 00000000000000ff r hw_inf.ini" gives size 17, digest 0xff, read_only true and relative
// "hw_inf.ini". Any other first letter, field or separator returns false.
bool ParseEntry(std::string_view line, ManifestEntry* entry) {
  if (line.starts_with("D ")) {
    entry->is_folder = true;
    return Unescaped(line.substr(2), &entry->relative);
  }
  if (!line.starts_with("F ")) return false;
  line.remove_prefix(2);
  if (!ReadNumber(&line, 10, &entry->size) ||
      !ReadNumber(&line, 16, &entry->digest) || line.size() < 2 ||
      (line[0] != 'r' && line[0] != 'w') || line[1] != ' ') {
    return false;
  }
  entry->read_only = line[0] == 'r';
  return Unescaped(line.substr(2), &entry->relative);
}

std::string Describe(const ManifestEntry& entry) {
  return (entry.is_folder ? "the folder " : "the file ") + entry.relative;
}

}  // namespace

bool DescribeTree(const std::string& folder,
                  std::vector<ManifestEntry>* entries, std::string* error) {
  // The list is cleared first, so after a failed walk it holds only what was read before the walk
  // stopped.
  entries->clear();
  TreeDescription description(entries, error);
  return platform::WalkFolder(Fs(), folder,
                              platform::WalkSpelling::kFolderSeparator,
                              description);
}

// The text is the header line, then "name " with the escaped folder name, then one line per entry,
// then "end " with the entry count. Every line, the last included, ends in a newline.
std::string ManifestText(const BackupManifest& manifest) {
  std::string text(kHeader);
  text += "\nname " + Escaped(manifest.folder_name) + "\n";
  char numbers[64];
  for (const ManifestEntry& entry : manifest.entries) {
    if (entry.is_folder) {
      text += "D ";
    } else {
      // The size is written in decimal and the digest zero-padded to 16 hex digits; even the
      // longest such prefix fits well within the 64-byte buffer.
      std::snprintf(numbers, sizeof numbers, "F %llu %016llx %c ",
                    static_cast<unsigned long long>(entry.size),
                    static_cast<unsigned long long>(entry.digest),
                    entry.read_only ? 'r' : 'w');
      text += numbers;
    }
    text += Escaped(entry.relative);
    text += '\n';
  }
  text += "end " + std::to_string(manifest.entries.size()) + "\n";
  return text;
}

bool ParseManifest(std::string_view text, BackupManifest* manifest,
                   std::string* error) {
  manifest->folder_name.clear();
  manifest->entries.clear();
  std::vector<std::string_view> lines;
  // Text that does not end in a newline leaves a last line without one and counts as cut off.
  // Empty text yields no lines and fails the check below.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      *error = "its manifest is cut off";
      return false;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  // At least three lines are needed: the header, the name line and the end line.
  if (lines.size() < 3 || lines[0] != kHeader ||
      !lines[1].starts_with("name ") ||
      !Unescaped(lines[1].substr(5), &manifest->folder_name) ||
      manifest->folder_name.empty()) {
    *error = "its manifest is not one this program wrote";
    return false;
  }
  const std::string_view last = lines.back();
  std::size_t count = 0;
  // From "end 2" the digits are "2". They must be consumed whole and must equal the number of
  // entry lines, so a five-line manifest holds exactly two entries.
  std::string_view digits = last.substr(last.starts_with("end ") ? 4 : 0);
  auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (!last.starts_with("end ") || ec != std::errc() ||
      end != digits.data() + digits.size() || count != lines.size() - 3) {
    *error = "its manifest is cut off";
    return false;
  }
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    ManifestEntry entry;
    if (!ParseEntry(lines[i], &entry)) {
      *error = "line " + std::to_string(i + 1) + " of its manifest is damaged";
      return false;
    }
    manifest->entries.push_back(std::move(entry));
  }
  return true;
}

bool TreeMatches(const std::string& folder, const BackupManifest& manifest,
                 std::string* error) {
  std::vector<ManifestEntry> found;
  if (!DescribeTree(folder, &found, error)) return false;
  const std::vector<ManifestEntry>& listed = manifest.entries;
  // i stops at the first index where the two lists differ or where either one ends.
  std::size_t i = 0;
  while (i < found.size() && i < listed.size() && found[i] == listed[i]) ++i;
  if (i == found.size() && i == listed.size()) return true;
  // If the found list ran out, the manifest's entry at i is the missing one. Otherwise a different
  // path or kind at i makes the found entry unlisted. Next the read-only bit is compared, and
  // whatever is left is a difference in size or digest.
  if (i == found.size()) {
    *error = Describe(listed[i]) + " is missing";
  } else if (i == listed.size() || found[i].relative != listed[i].relative ||
             found[i].is_folder != listed[i].is_folder) {
    *error = Describe(found[i]) + " is not in its manifest";
    // The manifest's entry at the same position is quoted so the message shows both sides.
    if (i < listed.size()) *error += " (it lists " + Describe(listed[i]) + ")";
  } else if (found[i].read_only != listed[i].read_only) {
    *error = Describe(found[i]) + " has lost or gained its read-only mark";
  } else {
    *error = Describe(found[i]) + " differs from its manifest";
  }
  return false;
}
