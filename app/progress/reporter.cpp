/*
 * One reporter per process is made lazily by GetReporter, its kind chosen from g_strReporterFile
 * at that moment and fixed until DeleteReporter. Both kinds append every text to a shared
 * in-process list before delivering it, so ReportedTexts keeps even the texts a failed file open
 * drops.
 */
#include "app/progress/reporter.h"

#include "app/progress/message_boxes.h"
#include "app/progress/named_paths.h"
#include "platform/file_system.h"

CReporter* g_pReporter = nullptr;

namespace {
MessageBoxes* g_message_boxes = nullptr;

std::vector<std::string>& Reported() {
  // A function-local static is built on its first call, whatever order other globals are
  // constructed in.
  static std::vector<std::string> texts;
  return texts;
}

}  // namespace

void SetMessageBoxes(MessageBoxes* boxes) { g_message_boxes = boxes; }

const std::vector<std::string>& ReportedTexts() { return Reported(); }

CFileReporter::CFileReporter(const std::string& file) {
  // Locked before it is emptied: a run log held by another run is never
  // wiped, and while this one is held the conversion cannot open it.
  platform::Fs().OpenExclusive(file, platform::OpenMode::kCreateOrEmpty,
                               &m_pFile);
}

CFileReporter::~CFileReporter() {
  if (m_pFile != nullptr) platform::Fs().CloseExclusive(m_pFile);
}

void CFileReporter::Report(std::string text) {
  Reported().push_back(text);
  // The text is already recorded above even when the file could not be opened.
  if (m_pFile == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), m_pFile);
}

void CMessageBoxReporter::Report(std::string text) {
  Reported().push_back(text);
  if (g_message_boxes != nullptr) {
    g_message_boxes->ShowWarning(text);
    return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}

CReporter* GetReporter() {
  if (g_pReporter == nullptr) {
    if (!g_strReporterFile.empty()) {
      g_pReporter = new CFileReporter(g_strReporterFile);
    } else {
      g_pReporter = new CMessageBoxReporter;
    }
  }
  return g_pReporter;
}

void SetReporterFile(const std::string& file) { g_strReporterFile = file; }

void DeleteReporter() {
  delete g_pReporter;
  // Clearing the pointer lets the next GetReporter build a new reporter from whatever file name is
  // set by then.
  g_pReporter = nullptr;
}
