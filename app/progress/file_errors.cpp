/*
 * Words the reason a file open failed, in German, as the framework's file exception does.
 * FileErrorCause folds a platform::Error into one of the file_cause numbers. FileErrorText uses
 * such a number as an index into kTexts, so the order of kTexts must follow the file_cause
 * constants. The chosen text is converted to the host encoding, the path takes the place of its
 * "%1", and the result is cut to fit the caller's fixed buffer.
 */
#include "app/progress/file_errors.h"

#include <array>
#include <string_view>

#include "platform/host_text.h"

namespace {

// By cause number; "%1" stands for the file. UTF-8 here, in the host's
// encoding once picked (Windows-1252 on Windows).
constexpr std::array<std::string_view, 15> kTexts = {
    "Kein Fehler aufgetreten.",
    "Ein unbekannter Fehler ist beim Zugriff auf %1 aufgetreten.",
    "%1 wurde nicht gefunden.",
    "%1 enth\xC3\xA4lt eine ung\xC3\xBCltige Pfadangabe.",
    "%1 konnte nicht ge\xC3\xB6"
    "ffnet werden, da zu viele Dateien "
    "ge\xC3\xB6"
    "ffnet sind.",
    "Zugriff auf %1 wurde verwehrt.",
    "Eine ung\xC3\xBCltige Dateikennung war mit %1 verbunden.",
    "Das Verzeichnis %1 konnte nicht entfernt werden, da es das aktuelle "
    "Verzeichnis ist. ",
    "%1 konnte nicht erstellt werden, da das Verzeichnis voll ist.",
    "Positionierungsfehler auf %1.",
    "Ein Hardware-E/A-Fehler wurde w\xC3\xA4hrend des Zugriffs auf %1 "
    "gemeldet.",
    "Eine Zugriffsverletzung ist w\xC3\xA4hrend des Zugriffs auf %1 "
    "aufgetreten.",
    "Eine Sperrverletzung ist w\xC3\xA4hrend des Zugriffs auf %1 aufgetreten.",
    "Beim Zugriff auf %1 wurde ein voller Datentr\xC3\xA4ger gemeldet.",
    "Es wurde versucht, auf eine Stelle hinter dem Ende von %1 "
    "zuzugreifen.",
};

// Used in place of an empty path; it is plain ASCII and, like a path, is appended without
// HostText.
constexpr std::string_view kUnnamedFile = "eine unbenannte Datei";

}  // namespace

// Only error.cause() is read, never the path the error carries; two causes share kBadPath.
int FileErrorCause(const platform::Error& error) {
  using platform::Error;
  switch (error.cause()) {
    case Error::kNone:
      return file_cause::kNone;
    case Error::kNotFound:
      return file_cause::kFileNotFound;
    case Error::kPathNotFound:  // a folder on the way: the path is bad
    case Error::kBadPath:
      return file_cause::kBadPath;
    case Error::kTooManyOpenFiles:
      return file_cause::kTooManyOpenFiles;
    case Error::kAccessDenied:
      return file_cause::kAccessDenied;
    case Error::kInvalidHandle:
      return file_cause::kInvalidFile;
    case Error::kCurrentFolder:
      return file_cause::kRemoveCurrentDir;
    case Error::kFolderFull:
      return file_cause::kDirectoryFull;
    case Error::kBadSeek:
      return file_cause::kBadSeek;
    case Error::kHardIo:
      return file_cause::kHardIo;
    case Error::kSharingViolation:
      return file_cause::kSharingViolation;
    case Error::kLockViolation:
      return file_cause::kLockViolation;
    case Error::kDiskFull:
      return file_cause::kDiskFull;
    case Error::kEndOfFile:
      return file_cause::kEndOfFile;
    case Error::kNotRegularFile:
    case Error::kSameFile:
    case Error::kAlreadyExists:
    case Error::kOther:
      break;
  }
  // Reached by the four causes that break, and by any cause value the switch does not name.
  return file_cause::kGeneric;
}

std::string FileErrorText(int cause, const std::string& path) {
  // A cause outside 0..14, such as 99 or -1, becomes 1, so kTexts is never indexed out of range.
  if (cause < 0 || cause >= static_cast<int>(kTexts.size())) {
    cause = file_cause::kGeneric;
  }
  const std::string pattern =
      platform::HostText(kTexts[static_cast<std::size_t>(cause)]);
  std::string_view name = path.empty() ? kUnnamedFile : std::string_view(path);
  std::string text;
  // Only the first "%1" is replaced, and cause 0 has none. For "%1 wurde nicht gefunden." the
  // placeholder is at 0, so nothing precedes the name and the pattern from index 2 follows it.
  std::size_t placeholder = pattern.find("%1");
  if (placeholder == std::string::npos) {
    text = pattern;
  } else {
    text.append(pattern, 0, placeholder)
        .append(name)
        .append(pattern, placeholder + 2);
  }
  // Keeps at most 4095 bytes so the terminator fits: a 4096-byte text loses its last byte, a
  // 4095-byte one stays whole.
  if (text.size() + 1 > kFileErrorTextSize) text.resize(kFileErrorTextSize - 1);
  return text;
}
