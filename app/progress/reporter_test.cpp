/*
 * The reporter is tested through its globals. The fixture's destructor deletes the reporter and
 * clears the reporter file, so each test chooses a kind before its first GetReporter. The cases
 * check that a file reporter empties, locks and writes its file, that a file held elsewhere keeps
 * its bytes, and that the reporter's kind stays fixed once created.
 */
#include "app/progress/reporter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/progress/file_errors.h"
#include "app/progress/named_paths.h"
#include "platform/file_system.h"
#include "platform/testing/temp_dir.h"

namespace {

using platform::testing::HostFileContents;
using platform::testing::TempDir;

class Reporter : public ::testing::Test {
 protected:
  // The body runs before dir_ is destroyed, so the reporter's held file is closed before its
  // folder goes.
  ~Reporter() override {
    DeleteReporter();
    SetReporterFile("");
  }
  TempDir dir_;
};

TEST_F(Reporter, FileReporterEmptiesHoldsAndWritesTextsAsTheyAre) {
  dir_.Write("LOG/RUN.LOG", "last run's text\n");
  SetReporterFile(dir_ / "LOG/RUN.LOG");
  CReporter* reporter = GetReporter();
  ASSERT_NE(dynamic_cast<CFileReporter*>(reporter), nullptr);
  // The second call must return the same object rather than build another.
  EXPECT_EQ(GetReporter(), reporter);  // one reporter per process
  reporter->Report("first.");
  reporter->Report("second.");

  // Held without sharing, also under the other spelling of its name.
  std::FILE* other = nullptr;
  const platform::Error error = platform::Fs().OpenExclusive(
      dir_ / "log/run.log", platform::OpenMode::kCreateOrEmpty, &other);
  EXPECT_EQ(other, nullptr);
  if (other != nullptr) std::fclose(other);
  // The open must fail for sharing, not because the file is missing.
  EXPECT_EQ(FileErrorCause(error), file_cause::kSharingViolation);

  DeleteReporter();
  EXPECT_EQ(g_pReporter, nullptr);
  // Texts are joined with no line end between them, and last run's text is gone.
  EXPECT_EQ(HostFileContents(dir_ / "LOG/RUN.LOG"), "first.second.");
  EXPECT_TRUE(platform::Fs()
                  .OpenExclusive(dir_ / "log/run.log",
                                 platform::OpenMode::kRead, &other)
                  .ok());
  EXPECT_NE(other, nullptr);  // released
  if (other != nullptr) std::fclose(other);
}

TEST_F(Reporter, FileHeldElsewhereIsNeitherWipedNorWritten) {
  dir_.Write("run.log", "held by another run");
  std::FILE* held = nullptr;
  ASSERT_TRUE(platform::Fs()
                  .OpenExclusive(dir_ / "run.log", platform::OpenMode::kRead,
                                 &held)
                  .ok());
  ASSERT_NE(held, nullptr);
  SetReporterFile(dir_ / "run.log");
  // The reporter could not open the locked file, so this text never reaches the disk.
  GetReporter()->Report("dropped");
  DeleteReporter();
  std::fclose(held);
  EXPECT_EQ(HostFileContents(dir_ / "run.log"), "held by another run");
}

TEST_F(Reporter, WithoutAReporterFileTextsGoToMessageBoxes) {
  SetReporterFile("");
  EXPECT_NE(dynamic_cast<CMessageBoxReporter*>(GetReporter()), nullptr);
  // The kind is fixed once the reporter is created.
  SetReporterFile(dir_ / "run.log");  // the kind is fixed once created
  EXPECT_NE(dynamic_cast<CMessageBoxReporter*>(GetReporter()), nullptr);
}

}  // namespace
