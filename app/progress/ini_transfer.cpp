/*
 * Copies the values of listed keys from a source INI file to a target through the profile calls
 * behind Profile(). CIniTransfer reads the key-list file's section names and makes a CIniSection
 * for each. Each section at once reads its own lines and makes a CIniEntry per line. Only then are
 * all values read from the source, and after that all are written to the target. Every read uses a
 * zeroed kIniBufferSize buffer, and a return equal to a cut mark drops that list or value rather
 * than using a cut one.
 */
#include "app/progress/ini_transfer.h"

#include <algorithm>
#include <utility>

#include "app/progress/profile_access.h"
#include "platform/say.h"
#include "profile/profile_cache.h"

// For "ab\0c\0\0d" it yields "ab" and "c": an empty string ends the list, and a last string with
// no NUL is taken up to the buffer end.
void SplitMultiString(const std::vector<char>& buffer,
                      std::vector<std::string>& list) {
  std::size_t cursor = 0;
  while (cursor < buffer.size() && buffer[cursor] != '\0') {
    std::size_t end = cursor;
    while (end < buffer.size() && buffer[end] != '\0') ++end;
    list.emplace_back(buffer.data() + cursor, end - cursor);
    cursor = end + 1;
  }
}

CIniEntry::CIniEntry(std::string key) : m_strKey(std::move(key)) {}

void CIniEntry::Read(const std::string& file, const std::string& section) {
  std::vector<char> buffer(kIniBufferSize, '\0');
  std::uint32_t length = Profile().GetPrivateProfileStringA(
      section.c_str(), m_strKey.c_str(), "", buffer.data(), kIniBufferSize,
      file.c_str());
  // Only the exact mark counts: a 9998-byte value returns 9998 and is kept, while a longer one
  // returns 9999 and leaves m_strValue as it was.
  if (length == kIniValueCut) return;
  m_strValue = buffer.data();
}

void CIniEntry::Write(const std::string& file, const std::string& section) {
  // A key that is missing or empty in the source therefore never clears or adds the target's key.
  if (m_strValue.empty()) return;
  // The transfer goes on past a setting it cannot write, as it always has;
  // standard error says which and why, lest it pass unseen.
  if (Profile().WritePrivateProfileStringA(section.c_str(), m_strKey.c_str(),
                                           m_strValue.c_str(),
                                           file.c_str()) == 0 ||
      Profile().WritePrivateProfileStringA(nullptr, nullptr, nullptr,
                                           file.c_str()) != 0) {
    const platform::Error& error = profile::LastWriteError();
    platform::Say("the progress setting [" + section + "] " + m_strKey +
                  " could not be written to " + file + ": " +
                  (error.ok() ? std::string("the system gave no cause")
                              : error.Reason()));
  }
}

CIniSection::CIniSection(std::string list_file, std::string name)
    : m_strName(std::move(name)), m_strListFile(std::move(list_file)) {
  std::vector<std::string> list;
  if (ReadKeyList(list)) AddEntries(list);
}

bool CIniSection::ReadKeyList(std::vector<std::string>& list) {
  std::vector<char> buffer(kIniBufferSize, '\0');
  // The section-names call comes first, its result unused, as the system
  // always made it.
  Profile().GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer.data(),
                                     kIniBufferSize, m_strListFile.c_str());
  // Cleared so that nothing left over from the names answer is read as part of the key list.
  std::fill(buffer.begin(), buffer.end(), '\0');
  std::uint32_t length = Profile().GetPrivateProfileSectionA(
      m_strName.c_str(), buffer.data(), kIniBufferSize, m_strListFile.c_str());
  // Only 9998 marks a cut list; the section then gets no entries.
  if (length == kIniListCut) return false;
  SplitMultiString(buffer, list);
  return true;
}

void CIniSection::AddEntries(const std::vector<std::string>& list) {
  for (const std::string& key : list) {
    m_entries.push_back(std::make_unique<CIniEntry>(key));
  }
}

CIniSection::~CIniSection() {
  for (auto& entry : m_entries) entry.reset();
}

void CIniSection::ReadValues(const std::string& file) {
  for (auto& entry : m_entries) entry->Read(file, m_strName);
}

void CIniSection::WriteValues(const std::string& file) {
  for (auto& entry : m_entries) entry->Write(file, m_strName);
}

CIniTransfer::CIniTransfer(std::string list_file, std::string source_file,
                           std::string target_file)
    : m_strListFile(std::move(list_file)),
      m_strSourceFile(std::move(source_file)),
      m_strTargetFile(std::move(target_file)) {
  std::vector<std::string> list;
  // A cut names list leaves no sections, so nothing is read or written.
  if (!ReadSectionNames(list)) return;
  AddSections(list);
  // All reads finish before the first write, so a target that is also the source is read whole
  // before it changes.
  ReadValues();
  WriteValues();
}

CIniTransfer::~CIniTransfer() {
  for (auto& section : m_sections) section.reset();
}

bool CIniTransfer::ReadSectionNames(std::vector<std::string>& list) {
  std::vector<char> buffer(kIniBufferSize, '\0');
  std::uint32_t length = Profile().GetPrivateProfileSectionNamesA(
      buffer.data(), kIniBufferSize, m_strListFile.c_str());
  if (length == kIniListCut) return false;
  SplitMultiString(buffer, list);
  return true;
}

void CIniTransfer::AddSections(const std::vector<std::string>& list) {
  for (const std::string& name : list) {
    m_sections.push_back(std::make_unique<CIniSection>(m_strListFile, name));
  }
}

void CIniTransfer::ReadValues() {
  for (auto& section : m_sections) section->ReadValues(m_strSourceFile);
}

void CIniTransfer::WriteValues() {
  for (auto& section : m_sections) section->WriteValues(m_strTargetFile);
}
