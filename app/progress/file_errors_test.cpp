/*
 * Checks FileErrorText against the expected wording for a sample path, including out-of-range
 * causes, then FileErrorCause for every platform cause, the wording for an empty path and the cut
 * to kFileErrorTextSize.
 */
#include "app/progress/file_errors.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host_text.h"

namespace {

TEST(FileErrors, TextsNameTheFile) {
  struct Case {
    int cause;
    const char* text;
  };
  // Cause 0 has no "%1", so its text names no file; 99 and -1 lie outside the table and both get
  // the generic text of cause 1.
  const Case cases[] = {
      {0, "Kein Fehler aufgetreten."},
      {2, "C:\\A.INI wurde nicht gefunden."},
      {3, "C:\\A.INI enthält eine ungültige Pfadangabe."},
      {4,
       "C:\\A.INI konnte nicht geöffnet werden, da zu viele Dateien "
       "geöffnet sind."},
      {5, "Zugriff auf C:\\A.INI wurde verwehrt."},
      {7,
       "Das Verzeichnis C:\\A.INI konnte nicht entfernt werden, da es das "
       "aktuelle Verzeichnis ist. "},
      {11,
       "Eine Zugriffsverletzung ist während des Zugriffs auf C:\\A.INI "
       "aufgetreten."},
      {13, "Beim Zugriff auf C:\\A.INI wurde ein voller Datenträger gemeldet."},
      {14,
       "Es wurde versucht, auf eine Stelle hinter dem Ende von C:\\A.INI "
       "zuzugreifen."},
      {99,
       "Ein unbekannter Fehler ist beim Zugriff auf C:\\A.INI aufgetreten."},
      {-1,
       "Ein unbekannter Fehler ist beim Zugriff auf C:\\A.INI aufgetreten."},
  };
  // The expected texts go through HostText just as the patterns do, so the comparison holds in any
  // host encoding; a failure prints the cause.
  for (const Case& c : cases) {
    // In the host's encoding: Windows-1252 on Windows.
    EXPECT_EQ(FileErrorText(c.cause, "C:\\A.INI"), platform::HostText(c.text))
        << c.cause;
  }
}

TEST(FileErrors, CauseNumberOfEachCause) {
  using platform::Error;
  struct Case {
    Error::Cause cause;
    int number;
  } cases[] = {
      {Error::kNone, file_cause::kNone},
      {Error::kNotFound, file_cause::kFileNotFound},
      {Error::kPathNotFound, file_cause::kBadPath},
      {Error::kBadPath, file_cause::kBadPath},
      {Error::kTooManyOpenFiles, file_cause::kTooManyOpenFiles},
      {Error::kAccessDenied, file_cause::kAccessDenied},
      {Error::kInvalidHandle, file_cause::kInvalidFile},
      {Error::kCurrentFolder, file_cause::kRemoveCurrentDir},
      {Error::kFolderFull, file_cause::kDirectoryFull},
      {Error::kBadSeek, file_cause::kBadSeek},
      {Error::kHardIo, file_cause::kHardIo},
      {Error::kSharingViolation, file_cause::kSharingViolation},
      {Error::kLockViolation, file_cause::kLockViolation},
      {Error::kDiskFull, file_cause::kDiskFull},
      {Error::kEndOfFile, file_cause::kEndOfFile},
      {Error::kNotRegularFile, file_cause::kGeneric},
      {Error::kSameFile, file_cause::kGeneric},
      {Error::kAlreadyExists, file_cause::kGeneric},
      {Error::kOther, file_cause::kGeneric},
  };
  for (const Case& c : cases) {
    // Error() stands for no error; each other cause is built with a sample path, which
    // FileErrorCause ignores.
    const Error error =
        c.cause == Error::kNone ? Error() : Error(c.cause, "C:\\A.INI");
    EXPECT_EQ(FileErrorCause(error), c.number) << int{c.cause};
  }
}

// The expected text is all ASCII, so it is compared without HostText.
TEST(FileErrors, EmptyNameIsAnUnnamedFile) {
  EXPECT_EQ(FileErrorText(5, ""),
            "Zugriff auf eine unbenannte Datei wurde verwehrt.");
}

TEST(FileErrors, TextCutToItsBuffer) {
  // "%1 wurde nicht gefunden." adds 23 bytes to the name.
  const std::string suffix = " wurde nicht gefunden.";
  // 4096 - 1 - 22 = 4073 bytes of name plus the 22-byte suffix make 4095, the longest text kept
  // whole.
  std::string fits(kFileErrorTextSize - 1 - suffix.size(), 'p');
  EXPECT_EQ(FileErrorText(2, fits), fits + suffix);
  // Two bytes more make 4097, cut back to 4095, so the suffix loses its last two bytes, "n.".
  std::string longer = fits + "pp";
  std::string cut = FileErrorText(2, longer);
  EXPECT_EQ(cut.size(), kFileErrorTextSize - 1);
  EXPECT_EQ(cut, (longer + suffix).substr(0, kFileErrorTextSize - 1));
}

}  // namespace
