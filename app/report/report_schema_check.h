// For tests: checks a JSON report against docs/report.schema.json with
// scripts/check-report-schema.py (python3-jsonschema). Every test that
// writes a JSON report checks it here. Header-only, test code only.
#pragma once
#ifndef _WIN32  // the validator runs on the build host

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "platform/testing/temp_dir.h"

namespace report_testing {

// Whether the report in the file at `host_path` matches the schema; the
// validator's findings when not.
inline ::testing::AssertionResult ReportFileMatchesSchema(
    const std::string& host_path) {
  platform::testing::TempDir tmp;
  const std::string findings = tmp / "findings";
  const std::string command = std::string("python3 '") + INILIFTER_SOURCE_DIR +
                              "/scripts/check-report-schema.py' '" + host_path +
                              "' 2>'" + findings + "'";
  const int status = std::system(command.c_str());
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << (code == 2 ? "no validator: " : "the report does not match docs/report.schema.json: ")
         << platform::testing::HostFileContents(findings);
}

// The same for a report held as text.
inline ::testing::AssertionResult ReportMatchesSchema(const std::string& json) {
  platform::testing::TempDir tmp;
  tmp.Write("report.json", json);
  return ReportFileMatchesSchema(tmp / "report.json");
}

}  // namespace report_testing
#endif
