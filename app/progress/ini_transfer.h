// Carries the values of the keys that a key-list file names from one INI
// file into another (the progress settings of an upgrade).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Bytes of each read buffer, and the returns that mark a cut read: a value
// that did not fit (size - 1), a list that did not fit (size - 2).
inline constexpr std::uint32_t kIniBufferSize = 10000;
inline constexpr std::uint32_t kIniValueCut = kIniBufferSize - 1;
inline constexpr std::uint32_t kIniListCut = kIniBufferSize - 2;

// Appends each NUL-ended string of the list in `buffer` to `list`, up to the
// first empty one.
void SplitMultiString(const std::vector<char>& buffer,
                      std::vector<std::string>& list);

// One key of one section.
class CIniEntry {
 public:
  explicit CIniEntry(std::string key);

  // Reads the key's value from `file`; a value that was cut leaves
  // m_strValue as it was, a missing one makes it empty.
  void Read(const std::string& file, const std::string& section);
  // Writes a non-empty value into `file` and flushes the file after a
  // successful write. Failures are dropped.
  void Write(const std::string& file, const std::string& section);

  std::string m_strKey;
  std::string m_strValue;
};

// One section of the key-list file with its listed keys.
class CIniSection {
 public:
  // Reads the section's key list from `list_file` at once.
  CIniSection(std::string list_file, std::string name);
  // Deletes the entries in list order.
  ~CIniSection();

  void ReadValues(const std::string& file);
  void WriteValues(const std::string& file);

  std::string m_strName;
  std::string m_strListFile;
  std::vector<std::unique_ptr<CIniEntry>> m_entries;

 private:
  // False, with `list` empty, when the section did not fit the buffer.
  bool ReadKeyList(std::vector<std::string>& list);
  void AddEntries(const std::vector<std::string>& list);
};

// One complete transfer, done by the constructor: every key the key-list
// file lists is read from the source, then each non-empty value is written
// into the target. Silent: nothing is reported or returned.
class CIniTransfer {
 public:
  CIniTransfer(std::string list_file, std::string source_file,
               std::string target_file);
  // Deletes the sections, and so their entries, in list order.
  ~CIniTransfer();

  std::string m_strListFile;
  std::string m_strSourceFile;
  std::string m_strTargetFile;
  std::vector<std::unique_ptr<CIniSection>> m_sections;

 private:
  // False, with `list` empty, when the names did not fit the buffer.
  bool ReadSectionNames(std::vector<std::string>& list);
  void AddSections(const std::vector<std::string>& list);
  void ReadValues();
  void WriteValues();
};
