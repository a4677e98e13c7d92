#include "app/run/usage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/run/program_options.h"

namespace {

// Each option the parser takes, with a command line that uses it: the
// usage describes it on a line of its own on every host.
TEST(Usage, DescribesEveryOptionTheParserTakes) {
  struct Case {
    const char* line;  // how the usage's option list begins its entry
    std::vector<const char*> args;
  };
  const Case cases[] = {
      {"\n  --preview ", {"--preview", "a|b"}},
      {"\n  --backup ", {"--backup", "a|b"}},
      {"\n  --report FILE ", {"--report", "r.json", "a|b"}},
      {"\n  --undo NEW-INSTALLATION\n", {"--undo", "C:\\NEW"}},
      {"\n  --log-folder FOLDER\n", {"--log-folder", "L", "a|b"}},
      {"\n  --batch JOBS ", {"--batch", "jobs"}},
      {"\n  --prepare NEW-SOFTWARE --out OUT BACKUP...\n",
       {"--prepare", "F", "--out", "O", "B"}},
      {"\n  --jobs N ", {"--batch", "j", "--jobs", "2"}},
      {"\n  --time-limit SECONDS\n", {"--batch", "j", "--time-limit", "9"}},
      {"\n  --force ", {"--batch", "j", "--force"}},
  };
  const std::string usage = kUsage;
  for (const Case& c : cases) {
    std::vector<const char*> argv{"inilifter"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProgramOptions options;
    std::string error;
    EXPECT_TRUE(ParseProgramOptions(static_cast<int>(argv.size()), argv.data(),
                                    &options, &error))
        << c.args[0] << ": " << error;
    EXPECT_NE(usage.find(c.line), std::string::npos) << c.args[0];
  }
  EXPECT_NE(usage.find("inilifter --help | --version"), std::string::npos);
  EXPECT_NE(usage.find("-- ends them"), std::string::npos);
}

// It is read in a console of 80 columns.
TEST(Usage, EveryLineFitsAConsole) {
  std::istringstream lines(kUsage);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_LE(line.size(), 79u) << line;
  }
  EXPECT_GT(count, 20);
}

// Only the POSIX program stands in for drives and the registry; only the
// Windows program has a registry and an exit code of -1 as such.
TEST(Usage, TellsWhatTheHostHas) {
  const std::string usage = kUsage;
#ifdef _WIN32
  EXPECT_EQ(usage.find("INILIFTER_"), std::string::npos);
  EXPECT_NE(usage.find("Exit code 0 on success, -1 on\nfailure."),
            std::string::npos);
#else
  EXPECT_NE(usage.find("INILIFTER_DRIVE_<L>"), std::string::npos);
  EXPECT_NE(usage.find("INILIFTER_REGISTRY"), std::string::npos);
  EXPECT_NE(usage.find("255 (-1) on failure"), std::string::npos);
#endif
}

}  // namespace
