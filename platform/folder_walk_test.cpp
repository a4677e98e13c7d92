// The walk on the host's disk: order, path texts and the visitor's say.
#include "platform/folder_walk.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

// The host's file system, refusing to list the folders whose text ends in
// one of `refused` and noting each text it is asked to list.
class ListingFaults : public FileSystemWrapper {
 public:
  ListingFaults() : FileSystemWrapper(HostFileSystem()) {}
  std::vector<std::string> refused;
  std::vector<std::string> listed;

  Error ListFolder(const std::string& dir,
                   std::vector<DirEntry>* entries) override {
    listed.push_back(dir);
    for (const std::string& end : refused) {
      if (dir.ends_with(end)) {
        entries->clear();
        return Error(Error::kAccessDenied, dir);
      }
    }
    return target_.ListFolder(dir, entries);
  }
};

// Notes every call as a line, the test folder's text shown as "T"; answers
// as `steps` says for the texts in it (kEnter elsewhere).
class Recorder : public FolderVisitor {
 public:
  explicit Recorder(std::string root) : root_(std::move(root)) {}
  std::map<std::string, WalkStep> steps;
  std::vector<std::string> calls;

  WalkStep FolderListed(const std::string& folder,
                        const std::vector<DirEntry>& entries) override {
    return Note("listed " + Shown(folder) + " " +
                std::to_string(entries.size()));
  }
  WalkStep Visit(const WalkEntry& entry) override {
    return Note((entry.entry.is_directory ? "folder " : "file ") +
                Shown(entry.path) + " " + entry.relative);
  }
  WalkStep FolderDone(const std::string& folder) override {
    return Note("done " + Shown(folder));
  }
  WalkStep ListFailed(const std::string& folder, const Error& error) override {
    EXPECT_EQ(error.cause(), Error::kAccessDenied);
    return Note("failed " + Shown(folder));
  }

 private:
  std::string Shown(const std::string& text) const {
    if (!text.starts_with(root_)) return text;
    // Appended, not "T" + substr: GCC 12 warns wrongly (-Wrestrict) about
    // that on 32-bit targets.
    std::string shown = "T";
    shown.append(text, root_.size());
    return shown;
  }
  WalkStep Note(std::string call) {
    calls.push_back(call);
    auto it = steps.find(call);
    return it == steps.end() ? WalkStep::kEnter : it->second;
  }
  std::string root_;
};

class FolderWalkTest : public ::testing::Test {
 protected:
  FolderWalkTest() {
    // NTFS order compares upper-cased names: "A" < "b.ini" < "c".
    tmp_.Write("init/b.ini", "b");
    tmp_.Write("init/A/x.ini", "x");
    tmp_.Write("init/A/deep/y.ini", "y");
    std::filesystem::create_directories(tmp_ / "init/c");
  }
  // Walks from `root` (after the test folder's text) and returns the calls.
  std::vector<std::string> Walk(const std::string& root, WalkSpelling spelling,
                                bool expect_whole = true) {
    Recorder recorder(tmp_.path());
    recorder.steps = steps_;
    EXPECT_EQ(WalkFolder(faults_, tmp_.path() + root, spelling, recorder),
              expect_whole);
    return recorder.calls;
  }

  testing::TempDir tmp_;
  ListingFaults faults_;
  std::map<std::string, WalkStep> steps_;
};

// Each caller's texts as it always spelled them, depth first in NTFS order.
TEST_F(FolderWalkTest, SpellsEachCallersTexts) {
  struct Case {
    const char* root;
    WalkSpelling spelling;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"/init", WalkSpelling::kFolderSeparator,
       {"listed T/init 3", "folder T/init/A A", "listed T/init/A 2",
        "folder T/init/A/deep A/deep", "listed T/init/A/deep 1",
        "file T/init/A/deep/y.ini A/deep/y.ini", "done T/init/A/deep",
        "file T/init/A/x.ini A/x.ini", "done T/init/A",
        "file T/init/b.ini b.ini", "folder T/init/c c", "listed T/init/c 0",
        "done T/init/c", "done T/init"}},
      // A folder text's own separator is used, none added after one.
      {"\\init\\", WalkSpelling::kFolderSeparator,
       {"listed T\\init\\ 3", "folder T\\init\\A A", "listed T\\init\\A 2",
        "folder T\\init\\A\\deep A/deep", "listed T\\init\\A\\deep 1",
        "file T\\init\\A\\deep\\y.ini A/deep/y.ini", "done T\\init\\A\\deep",
        "file T\\init\\A\\x.ini A/x.ini", "done T\\init\\A",
        "file T\\init\\b.ini b.ini", "folder T\\init\\c c",
        "listed T\\init\\c 0", "done T\\init\\c", "done T\\init\\"}},
      // Always one more backslash, even after one.
      {"/init/", WalkSpelling::kBackslash,
       {"listed T/init/ 3", "folder T/init/\\A A", "listed T/init/\\A 2",
        "folder T/init/\\A\\deep A/deep", "listed T/init/\\A\\deep 1",
        "file T/init/\\A\\deep\\y.ini A/deep/y.ini",
        "done T/init/\\A\\deep", "file T/init/\\A\\x.ini A/x.ini",
        "done T/init/\\A", "file T/init/\\b.ini b.ini",
        "folder T/init/\\c c", "listed T/init/\\c 0", "done T/init/\\c",
        "done T/init/"}},
      // Folders listed with exactly one trailing backslash.
      {"/init\\\\", WalkSpelling::kTrailingBackslash,
       {"listed T/init\\ 3", "folder T/init\\A A", "listed T/init\\A\\ 2",
        "folder T/init\\A\\deep A/deep", "listed T/init\\A\\deep\\ 1",
        "file T/init\\A\\deep\\y.ini A/deep/y.ini", "done T/init\\A\\deep\\",
        "file T/init\\A\\x.ini A/x.ini", "done T/init\\A\\",
        "file T/init\\b.ini b.ini", "folder T/init\\c c",
        "listed T/init\\c\\ 0", "done T/init\\c\\", "done T/init\\"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Walk(c.root, c.spelling), c.calls) << c.root;
  }
}

// A skipped folder is not listed; a stop anywhere ends the whole walk.
TEST_F(FolderWalkTest, VisitorSaysWhereTheWalkGoes) {
  struct Case {
    const char* call;
    WalkStep step;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> head = {"listed T/init 3", "folder T/init/A A"};
  const Case cases[] = {
      {"folder T/init/A A", WalkStep::kSkip,
       {"listed T/init 3", "folder T/init/A A", "file T/init/b.ini b.ini",
        "folder T/init/c c", "listed T/init/c 0", "done T/init/c",
        "done T/init"}},
      {"folder T/init/A A", WalkStep::kStop, head},
      {"file T/init/A/x.ini A/x.ini", WalkStep::kStop,
       {"listed T/init 3", "folder T/init/A A", "listed T/init/A 2",
        "folder T/init/A/deep A/deep", "listed T/init/A/deep 1",
        "file T/init/A/deep/y.ini A/deep/y.ini", "done T/init/A/deep",
        "file T/init/A/x.ini A/x.ini"}},
      {"listed T/init/A 2", WalkStep::kStop,
       {"listed T/init 3", "folder T/init/A A", "listed T/init/A 2"}},
      {"done T/init/A/deep", WalkStep::kStop,
       {"listed T/init 3", "folder T/init/A A", "listed T/init/A 2",
        "folder T/init/A/deep A/deep", "listed T/init/A/deep 1",
        "file T/init/A/deep/y.ini A/deep/y.ini", "done T/init/A/deep"}},
      // A file's kSkip is no stop.
      {"file T/init/b.ini b.ini", WalkStep::kSkip,
       {"listed T/init 3", "folder T/init/A A", "listed T/init/A 2",
        "folder T/init/A/deep A/deep", "listed T/init/A/deep 1",
        "file T/init/A/deep/y.ini A/deep/y.ini", "done T/init/A/deep",
        "file T/init/A/x.ini A/x.ini", "done T/init/A",
        "file T/init/b.ini b.ini", "folder T/init/c c", "listed T/init/c 0",
        "done T/init/c", "done T/init"}},
  };
  for (const Case& c : cases) {
    steps_ = {{c.call, c.step}};
    EXPECT_EQ(Walk("/init", WalkSpelling::kFolderSeparator,
                   c.step != WalkStep::kStop),
              c.calls)
        << c.call;
  }
  // The skipped folder was never listed.
  steps_ = {{"folder T/init/A A", WalkStep::kSkip}};
  faults_.listed.clear();
  Walk("/init", WalkSpelling::kFolderSeparator);
  EXPECT_EQ(faults_.listed,
            (std::vector<std::string>{tmp_ / "init", tmp_ / "init/c"}));
}

// A folder that cannot be listed is told with its error, neither visited nor
// done; the walk goes on unless the visitor stops it.
TEST_F(FolderWalkTest, TellsOfFolderItCannotList) {
  faults_.refused = {"/A"};
  EXPECT_EQ(Walk("/init", WalkSpelling::kFolderSeparator),
            (std::vector<std::string>{
                "listed T/init 3", "folder T/init/A A", "failed T/init/A",
                "file T/init/b.ini b.ini", "folder T/init/c c",
                "listed T/init/c 0", "done T/init/c", "done T/init"}));

  steps_ = {{"failed T/init/A", WalkStep::kStop}};
  EXPECT_EQ(Walk("/init", WalkSpelling::kFolderSeparator, false),
            (std::vector<std::string>{"listed T/init 3", "folder T/init/A A",
                                      "failed T/init/A"}));

  faults_.refused = {"/init"};
  steps_.clear();
  EXPECT_EQ(Walk("/init", WalkSpelling::kFolderSeparator),
            (std::vector<std::string>{"failed T/init"}));
}

}  // namespace
}  // namespace platform
