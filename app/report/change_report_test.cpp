#include "app/report/change_report.h"

#include <gtest/gtest.h>

#include <regex>

#include <cstdio>
#include <map>
#include <regex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app/report/report_schema_check.h"
#include "platform/file_system.h"
#include "platform/testing/temp_dir.h"
#include "platform/work_pool.h"
#include "platform/write_recorder.h"

namespace {

using platform::testing::TempDir;

// One write the run makes: a copy from the old folder ('c'), a whole-file
// rewrite as the INI engine writes ('w'), or an exclusive open that creates
// or empties the file and writes through the stream ('o').
struct Write {
  char how;
  const char* bytes;
};

struct Case {
  const char* what;
  const char* name;
  const char* before;  // nullptr: not there before the run
  std::vector<Write> writes;
  const char* change;
  const char* keys;  // "SECTION KEY old->new;", "SECTION + KEY=new;" ...
};

std::string Keys(const nlohmann::json& file) {
  std::string out;
  if (!file.contains("sections")) return out;
  for (const auto& section : file["sections"]) {
    for (const auto& key : section["keys"]) {
      out += section["section"].get<std::string>() + " ";
      std::string change = key["change"];
      if (change == "added") out += "+ ";
      if (change == "removed") out += "- ";
      out += key["key"].get<std::string>();
      if (change == "changed") {
        out += ' ';  // appended piece by piece: GCC 12 falsely warns of
        out += key["old"].get<std::string>();  // overlap in "a" + b
        out += "->";
        out += key["new"].get<std::string>();
      } else {
        out += '=';
        out += key[change == "added" ? "new" : "old"].get<std::string>();
      }
      out += ";";
    }
  }
  return out;
}

// A report's head as a run fills it.
ChangeReport Head(std::string init_folder) {
  ChangeReport head;
  head.version = "9.8.7";
  head.generated = UtcNow();
  head.old_installation = "C:\\OLD";
  head.new_installation = "C:\\NEW";
  head.init_folder = std::move(init_folder);
  return head;
}

// The whole report; a JSON one checked against the schema.
std::string Report(ReportWriter& writer, const ChangeReport& report) {
  std::string out;
  EXPECT_TRUE(writer.Finish(report, [&out](std::string_view piece) {
    out += piece;
    return true;
  }));
#ifndef _WIN32  // the validator runs on the build host only
  if (writer.form() == ReportForm::kJson) {
    EXPECT_TRUE(report_testing::ReportMatchesSchema(out));
  }
#endif
  return out;
}

TEST(ChangeReport, EachFileAgainstItsStateBeforeItsFirstWrite) {
  const std::vector<Case> cases = {
      {"left alone", "alone.ini", "[A]\r\nX=1\r\n", {}, "unchanged", ""},
      {"created by a copy", "new.ini", nullptr, {{'c', "[A]\r\nX=1\r\n"}}, "created",
       "A + X=1;"},
      {"replaced by a copy", "other.ini", "[A]\r\nX=1\r\n", {{'c', "[A]\r\nX=2\r\n"}},
       "replaced", "A X 1->2;"},
      {"copied over with the same bytes", "same.ini", "[A]\r\nX=1\r\n",
       {{'c', "[A]\r\nX=1\r\n"}}, "same", ""},
      {"copied, then rewritten twice: against the state before the copy",
       "twice.ini", "[A]\r\nX=1\r\n",
       {{'c', "[A]\r\nX=2\r\n"}, {'w', "[A]\r\nX=3\r\n"}, {'w', "[A]\r\nX=3\r\nY=4\r\n"}},
       "replaced", "A X 1->3;A + Y=4;"},
      {"rewritten and rewritten back", "back.ini", "[A]\r\nX=1\r\n",
       {{'w', "[A]\r\nX=2\r\n"}, {'w', "[A]\r\nX=1\r\n"}}, "same", ""},
      {"other bytes of the same size in a file that is not INI", "data.bin", "abcd",
       {{'c', "abce"}}, "replaced", ""},
      {"a file that is not INI, replaced by a copy of another size", "grown.bin", "abcd",
       {{'c', "abcdef"}}, "replaced", ""},
      {"created by an exclusive open", "run.log", nullptr, {{'o', "text"}}, "created", ""},
      {"emptied by an exclusive open and written back", "held.log", "text",
       {{'o', "text"}}, "same", ""},
  };
  std::map<std::string, std::string> outputs;  // how it was made -> report
  // What the recorder keeps stays in memory, or goes to disk from the
  // first byte on, as it does past a bound in a large run.
  for (std::uint64_t in_memory : {std::uint64_t{8} << 20, std::uint64_t{0}}) {
  const std::string kept = in_memory == 0 ? " kept on disk" : "";
  TempDir tmp;
  for (const Case& c : cases) {
    if (c.before != nullptr) tmp.Write(std::string("INIT/") + c.name, c.before);
  }
  tmp.Write("INIT/sub/deep.ini", "[D]\r\nK=v\r\n");
  const std::string init = tmp / "INIT";
  platform::WriteRecorder recorder(platform::HostFileSystem(), init, true, in_memory);
  int step = 0;
  for (const Case& c : cases) {
    std::string target = init + "/" + c.name;
    for (const Write& w : c.writes) {
      SCOPED_TRACE(c.what);
      if (w.how == 'c') {
        std::string source = tmp / ("old/" + std::to_string(++step));
        tmp.Write("old/" + std::to_string(step), w.bytes);
        ASSERT_TRUE(recorder.ClearReadOnlyAndCopy(source, target).ok());
      } else if (w.how == 'w') {
        ASSERT_TRUE(recorder.WriteFileAtomic(target, w.bytes).ok());
      } else {
        std::FILE* stream = nullptr;
        ASSERT_TRUE(recorder
                        .OpenExclusive(target,
                                       platform::OpenMode::kCreateOrEmpty,
                                       &stream)
                        .ok());
        std::fputs(w.bytes, stream);
        ASSERT_TRUE(recorder.CloseExclusive(stream).ok());
      }
    }
  }

  ChangeReport head = Head("C:\\ZTC\\ROBOTER\\INIT");
  head.generated = "2026-12-13T08:00:00Z";  // one time for every report compared
  for (ReportForm form : {ReportForm::kJson, ReportForm::kText, ReportForm::kHtml}) {
    const std::string name = form == ReportForm::kJson   ? "json"
                             : form == ReportForm::kText ? "text"
                                                         : "html";
    // Held in memory, spilled to a temporary file, or written into the
    // report's own file as it is made (not the text form).
    for (const char* how : {"", " spilled", " into its file"}) {
      if (form == ReportForm::kText && std::string(how) == " into its file") continue;
      SCOPED_TRACE(name + how + kept);
      // Compared afresh each time from what the recorder kept.
      platform::ScopedFileSystem scope(platform::HostFileSystem());
      auto written = recorder.Written();
      ReportWriter writer(form, std::string(how) == " spilled" ? 0 : std::size_t{1} << 20);
      std::FILE* file = nullptr;
      if (std::string(how) == " into its file") {
        file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(writer.WriteInto(file, head));
      }
      CompareInitFolder(init, &written, &writer);
      EXPECT_TRUE(written.empty()) << "each file's state is dropped once compared";
      const ReportTotals& t = writer.totals();
      EXPECT_EQ(std::vector<int>({t.created, t.replaced, t.same, t.unchanged, t.settings}),
                std::vector<int>({2, 4, 3, 2, 4}));
      if (file == nullptr) {
        outputs[name + how + kept] = Report(writer, head);
        continue;
      }
      ASSERT_TRUE(writer.FinishInto(head));
      std::rewind(file);
      std::string text;
      char chunk[4096];
      while (std::size_t n = std::fread(chunk, 1, sizeof chunk, file)) text.append(chunk, n);
      std::fclose(file);
      outputs[name + how + kept] = text;
    }
  }
  }
  // However it was kept and written, the report is the same.
  for (const auto& [how, text] : outputs) {
    const std::string form = how.substr(0, 4);
    EXPECT_EQ(text, outputs[form]) << how;
  }
  EXPECT_EQ(outputs.size(), 16u);
  EXPECT_NE(outputs["text"].find("files:    2 created, 4 replaced, 3 replaced with the "
                                 "same bytes, 2 left alone\nsettings: 4 changed, 0 other lines changed\n"),
            std::string::npos)
      << outputs["text"];

  auto report = nlohmann::json::parse(outputs["json"]);
  std::map<std::string, nlohmann::json> files;
  for (const auto& file : report["files"]) files[file["path"]] = file;
  EXPECT_EQ(files.size(), cases.size() + 1);
  EXPECT_EQ(files["sub/deep.ini"]["change"], "unchanged");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(files.count(c.name), 1u);
    EXPECT_EQ(files[c.name]["change"], c.change);
    EXPECT_EQ(Keys(files[c.name]), c.keys);
  }
  EXPECT_EQ(report["totals"]["settings_changed"], 4);
}

// Files are compared on workers a group at a time and finish out of order
// (a slow file first holds back everything behind it, past the bytes that
// may wait): the report still lists every file in folder order, the same
// as one thread makes it.
TEST(ChangeReport, ManyFilesOnManyWorkersComeOutInFolderOrder) {
  TempDir tmp;
  auto settings = [](int file, int keys, const char* value) {
    std::string text = "[S" + std::to_string(file) + "]\r\n";
    for (int k = 0; k < keys; ++k) {
      text += "KEY_" + std::to_string(k) + "=" + value + std::to_string(k) + "\r\n";
    }
    return text;
  };
  // Enough files for well over the groups that may wait, and entries
  // enough for over the bytes that may.
  const int kFiles = 1400;
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%02d/%05d.ini", i / 100, i);
    names.push_back(name);
    const int keys = i == 0 ? 6000 : 40;
    tmp.Write(std::string("INIT/") + name, settings(i, keys, "old"));
    tmp.Write(std::string("old/") + name, settings(i, keys, "new"));
  }
  const std::string init = tmp / "INIT";
  platform::WriteRecorder recorder(platform::HostFileSystem(), init, true);
  for (const std::string& name : names) {
    ASSERT_TRUE(recorder.ClearReadOnlyAndCopy(tmp / ("old/" + name), init + "/" + name).ok());
  }
  ChangeReport head = Head("C:\\ZTC\\ROBOTER\\INIT");
  std::map<unsigned, std::string> reports;
  for (unsigned threads : {1u, 4u}) {
    platform::ScopedWorkThreads scoped_threads(threads);
    platform::ScopedFileSystem scope(platform::HostFileSystem());
    auto written = recorder.Written();
    ReportWriter writer(ReportForm::kJson);
    CompareInitFolder(init, &written, &writer);
    // Not through the schema check of Report: its validator takes many
    // seconds over a report this long, and checks nothing of the order.
    ASSERT_TRUE(writer.Finish(head, [&](std::string_view piece) {
      reports[threads] += piece;
      return true;
    }));
  }
  EXPECT_TRUE(reports[1] == reports[4]) << "the reports differ";
  const auto report = nlohmann::json::parse(reports[4]);
  ASSERT_EQ(report["files"].size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(report["files"][i]["path"], names[i]) << i;
  }
  EXPECT_EQ(report["totals"]["settings_changed"], 6000 + 40 * (kFiles - 1));
}

TEST(ChangeReport, ValuesThatAreNotUtf8AndAnEmptyFolderStillMakeValidJson) {
  ChangeReport head = Head("C:\\\"quoted\"\\INIT");
  head.warnings = {"warning: \xE4 Latin-1"};
  head.wrong_entries = {{"MFC", "PORTIN 9 \x01"}};
  FileChange file{"k\xF6ln.ini", FileChangeKind::kReplaced, true, {}};
  file.sections.push_back({"S\"", Change::kChanged,
                           {{"K\\", Change::kChanged, "\xFF", "line\tend", {}, 1}}, {}, {}});
  for (bool any : {false, true}) {
    ReportWriter writer(ReportForm::kJson, 0);
    if (any) writer.Add(file);
    auto report = nlohmann::json::parse(Report(writer, head));
    EXPECT_EQ(report["init_folder"], head.init_folder);
    EXPECT_EQ(report["files"].size(), any ? 1u : 0u);
    EXPECT_EQ(report["wrong_entries"][0]["line"], "PORTIN 9 \x01");
    if (any) {
      EXPECT_EQ(report["files"][0]["sections"][0]["keys"][0]["new"], "line\tend");
      EXPECT_EQ(report["files"][0]["sections"][0]["keys"][0]["old"], "\xEF\xBF\xBD");
    }
  }
}

// The run's events fill the report's lists, each of its own kind, in the
// order told, and both forms show them.
TEST(ChangeReport, RunEventsFillTheirListsInTheOrderTold) {
  RunEventRecord events;
  events.Warning("CONVERT IO_INF: warning: Section [SBIP] not found");
  events.Error("COPY_OLD_FILES: Error copying 'a.ini'!");
  events.FileCopied();
  events.WrongEntry("MFC", "PORTIN1=X ;c");
  events.Warning("COPY_OLD_FILES: warning: 'b' not copied");
  events.WrongEntry("CAN", "PORTOUT2=D");
  events.Error("CONVERT: ERROR: convert failed!!!!");
  ChangeReport head = Head("C:\\NEW\\INIT");
  head.result = -1;
  AddRunEvents(events, &head);

  ReportWriter json(ReportForm::kJson);
  auto report = nlohmann::json::parse(Report(json, head));
  EXPECT_EQ(report["warnings"],
            nlohmann::json({"CONVERT IO_INF: warning: Section [SBIP] not found",
                            "COPY_OLD_FILES: warning: 'b' not copied"}));
  EXPECT_EQ(report["errors"],
            nlohmann::json({"COPY_OLD_FILES: Error copying 'a.ini'!",
                            "CONVERT: ERROR: convert failed!!!!"}));
  EXPECT_EQ(report["wrong_entries"],
            nlohmann::json::parse(R"([{"section": "MFC", "line": "PORTIN1=X ;c"},
                                      {"section": "CAN", "line": "PORTOUT2=D"}])"));

  ReportWriter text(ReportForm::kText);
  const std::string shown = Report(text, head);
  EXPECT_NE(shown.find("run log:  2 wrong entries, 2 warnings, 2 errors\n"),
            std::string::npos)
      << shown;
  EXPECT_TRUE(shown.ends_with(
      "\nwrong entries:\n  [MFC] PORTIN1=X ;c\n  [CAN] PORTOUT2=D\n"
      "\nwarnings:\n  CONVERT IO_INF: warning: Section [SBIP] not found\n"
      "  COPY_OLD_FILES: warning: 'b' not copied\n"
      "\nerrors:\n  COPY_OLD_FILES: Error copying 'a.ini'!\n"
      "  CONVERT: ERROR: convert failed!!!!\n"))
      << shown;
}

// Names from disk may hold markup: in the HTML page they stay text, and
// only the page's own script elements end where they should.
TEST(ChangeReport, HtmlPageKeepsMarkupFromDiskAsText) {
  ChangeReport head = Head("C:\\<b>INIT</b>");
  head.warnings = {"<img src=x onerror=alert(1)>"};
  FileChange file{"<i>evil</i>.ini", FileChangeKind::kReplaced, true, {}};
  file.sections.push_back({"</script><script>alert(1)</script>", Change::kChanged,
                           {{"K<!--", Change::kChanged, "a&b", "\"q\"'", {}, 1}}, {}, {}});
  ReportWriter writer(ReportForm::kHtml, 0);
  writer.Add(file);
  writer.Add(FileChange{"plain.ini", FileChangeKind::kUnchanged, true, {}});
  const std::string page = Report(writer, head);
  auto count = [&page](std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = page.find(what); at != std::string::npos;
         at = page.find(what, at + 1)) {
      ++n;
    }
    return n;
  };
  // The page's own script alone; the file's data is an attribute.
  EXPECT_EQ(count("</script>"), 1u) << page;
  EXPECT_EQ(count("<script"), 1u) << page;
  EXPECT_NE(page.find("data-changes=\"{&quot;path&quot;:&quot;&lt;i&gt;evil"), std::string::npos)
      << page;
  EXPECT_EQ(count("<i>"), 0u);
  EXPECT_EQ(count("<b>"), 0u);
  EXPECT_EQ(count("<img"), 0u);
  EXPECT_EQ(count("<!--"), 0u);
  EXPECT_NE(page.find("data-path=\"&lt;i&gt;evil&lt;/i&gt;.ini\""), std::string::npos) << page;
  EXPECT_NE(page.find("<li>&lt;img src=x onerror=alert(1)&gt;</li>"), std::string::npos);
  // Totals are written at a fixed width; the page shows them without it.
  EXPECT_TRUE(std::regex_search(page, std::regex("<tr><td>files replaced</td><td> *1</td></tr>")));
  EXPECT_TRUE(std::regex_search(page, std::regex("<tr><td>files left alone</td><td> *1</td></tr>")));
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  EXPECT_TRUE(page.ends_with("</html>\n"));
  // Nothing is fetched from elsewhere.
  EXPECT_EQ(count("src="), 1u) << "only the warning's text";
  EXPECT_EQ(count("href="), 0u);
}

// A page has room for so many changes: files past it show their block and
// counts but not their changes, the page says so, and the totals still
// count every file. A block made for a full page is that same block.
TEST(ChangeReport, HtmlPageCarriesChangesWhileItsRoomLasts) {
  auto file = [](const std::string& name, int keys) {
    FileChange f{name, FileChangeKind::kReplaced, true, {}};
    SectionChange section{"S", Change::kChanged, {}, {}, {}};
    for (int k = 0; k < keys; ++k) {
      section.keys.push_back({"K" + std::to_string(k), Change::kChanged, "1", "2", {}, 1});
    }
    f.sections.push_back(section);
    return f;
  };
  // Room for sixteen blocks like a01.ini's and a little more. A file of
  // changes to fill more than a sixteenth of the room is left out alone.
  auto name = [](char letter, int i) {
    return std::string(1, letter) + (i < 10 ? "0" : "") + std::to_string(i) + ".ini";
  };
  const std::size_t block = ReportWriter::Render(ReportForm::kHtml, file(name('a', 1), 3)).text.size();
  ReportWriter writer(ReportForm::kHtml, 1 << 20, 16 * block + 16);
  writer.Add(file("huge.ini", 100));
  for (int i = 1; i <= 16; ++i) writer.Add(file(name('a', i), 3));
  EXPECT_TRUE(writer.carries_changes());
  writer.Add(file(name('b', 1), 3));  // no room left
  writer.Add(file("c.ini", 1));       // small enough, but comes after one that did not fit
  EXPECT_FALSE(writer.carries_changes());
  EXPECT_EQ(writer.totals().settings, 100 + 16 * 3 + 3 + 1);
  const std::string page = Report(writer, Head("C:\\NEW\\INIT"));
  EXPECT_NE(page.find("data-path=\"huge.ini\" data-left-out=\"100 settings, 0 other lines\""),
            std::string::npos);
  EXPECT_NE(page.find("data-path=\"a01.ini\" data-changes="), std::string::npos);
  EXPECT_NE(page.find("data-path=\"a16.ini\" data-changes="), std::string::npos);
  EXPECT_NE(page.find("data-path=\"b01.ini\" data-left-out=\"3 settings, 0 other lines\""),
            std::string::npos);
  EXPECT_NE(page.find("data-path=\"c.ini\" data-left-out=\"1 setting, 0 other lines\""),
            std::string::npos);
  EXPECT_NE(page.find("The changes of 3 files are not in this page"), std::string::npos);

  EntryWriter counted(ReportForm::kHtml, /*carry_changes=*/false);
  counted.Begin("b.ini", FileChangeKind::kReplaced, true);
  Replay(file("b.ini", 5).sections, counted);
  const ReportEntry made_for_a_full_page = counted.End();
  EXPECT_TRUE(made_for_a_full_page.left_out);
  EXPECT_EQ(made_for_a_full_page.counts.settings, 5);
  EXPECT_EQ(made_for_a_full_page.text,
            ReportWriter::Render(ReportForm::kHtml, file("b.ini", 5)).brief);
}

// A file whose state before the run could not be read back cannot be
// reported: the report fails rather than call the file unchanged.
TEST(ChangeReport, AnEntryThatCouldNotBeMadeFailsTheReport) {
  ReportEntry lost;
  lost.failed = true;
  ReportWriter held(ReportForm::kJson);
  held.Add(lost);
  EXPECT_FALSE(held.Finish(Head("C:\\NEW\\INIT"), [](std::string_view) { return true; }));

  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ReportWriter into(ReportForm::kHtml);
  ASSERT_TRUE(into.WriteInto(file, Head("C:\\NEW\\INIT")));
  into.Add(lost);
  EXPECT_FALSE(into.FinishInto(Head("C:\\NEW\\INIT")));
  std::fclose(file);
}

}  // namespace
