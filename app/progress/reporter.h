// Delivers the shell's error texts: into the run-log file in command-line
// mode, in message boxes otherwise.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class MessageBoxes;

class CReporter {
 public:
  virtual ~CReporter() = default;
  // Delivers one text.
  virtual void Report(std::string text) = 0;
};

// Writes each text, with no line end added, into a file it holds without
// sharing until it is destroyed.
class CFileReporter : public CReporter {
 public:
  // Creates or empties `file`; when that fails the texts are dropped.
  explicit CFileReporter(const std::string& file);
  ~CFileReporter() override;
  CFileReporter(const CFileReporter&) = delete;
  CFileReporter& operator=(const CFileReporter&) = delete;

  void Report(std::string text) override;

 private:
  std::FILE* m_pFile = nullptr;
};

// Shows each text in a message box with an OK button, in the message boxes
// that SetMessageBoxes installed; without any, on the standard error stream.
class CMessageBoxReporter : public CReporter {
 public:
  void Report(std::string text) override;
};

// Makes `boxes` where message-box reporters show their texts; nullptr
// returns them to the standard error stream. The dialog installs its
// window's boxes while it stands.
void SetMessageBoxes(MessageBoxes* boxes);

// The process's reporter, or none.
extern CReporter* g_pReporter;

// The reporter, created on first use: a file reporter when a reporter file
// is set (SetReporterFile), else a message-box reporter.
CReporter* GetReporter();
// Sets the file a reporter created from now on writes to.
void SetReporterFile(const std::string& file);
// Destroys the reporter, if any; a file reporter closes its file here.
void DeleteReporter();
// Every text a reporter was given, in order: the run's summary repeats them.
const std::vector<std::string>& ReportedTexts();
