// The manifest of a backup: every folder and file of the copy with its
// size, digest and read-only bit, written into the backup once the copy is
// made and checked. A backup is taken for whole only while its copy still
// matches its manifest, so a copy cut short (a killed run, a full disk) or
// changed afterwards is never restored.
//
// The digest is FNV-1a (platform/fnv1a.h): it finds torn and short copies
// and stray changes, not changes someone made to match it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ManifestEntry {
  std::string relative;  // names from the copied folder on, joined by "/"
  bool is_folder = false;
  std::uint64_t size = 0;    // files only
  std::uint64_t digest = 0;  // files only
  bool read_only = false;    // files only
  bool operator==(const ManifestEntry&) const = default;
};

struct BackupManifest {
  std::string folder_name;  // the copied folder's own name, as spelled
  std::vector<ManifestEntry> entries;  // in walk order
};

// The manifest's file name inside a backup folder.
inline constexpr const char* kManifestName = "inilifter-manifest.txt";

// Reads every folder and file below `folder` (through platform::Fs()) into
// `entries`. False with *error when something cannot be listed or read.
bool DescribeTree(const std::string& folder,
                  std::vector<ManifestEntry>* entries, std::string* error);

// The manifest as text, and back. Names are kept byte for byte (control
// characters and "%" escaped); the last line holds the count of entries,
// so a cut manifest is refused.
std::string ManifestText(const BackupManifest& manifest);
bool ParseManifest(std::string_view text, BackupManifest* manifest,
                   std::string* error);

// Checks the tree below `folder` against `manifest`'s entries. False with
// *error naming the first difference.
bool TreeMatches(const std::string& folder, const BackupManifest& manifest,
                 std::string* error);
