// The change report checked against the disk: the new INIT folder before and
// after a run, read here with a reader of the test's own, on generated cases
// and on the cases a careless comparison gets wrong.
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <tuple>

#include "app/run/program_fixture.h"
#include "convert/version.h"

namespace {

using namespace program_test;
using Json = nlohmann::json;

const char kTail[] = "C:\\ZTC_OLDINST | C:\\ZTC\\ROBOTER";

// Now in UTC, ISO 8601, told by the C library.
// From the clock the program reads: time() may lag it by a tick.
std::string UtcText() {
  std::time_t now =
      std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// --- A reader of the test's own: sections by name without regard to case
// (the first of a name counts), each a list of trimmed non-blank lines.

std::string Trim(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return "";
  std::size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(begin, end - begin + 1));
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct Line {
  bool key = false;     // a key=value entry with a key
  std::string name;     // the key, or the whole other line
  std::string value;
  int n = 1;            // n-th line of the same key (any case) or text
  // Which line of the other version it is.
  std::string Match() const { return (key ? "k:" + Lower(name) : "l:" + name) + "#" + std::to_string(n); }
  // As the report names it: the n-th entry of a key; another line by its
  // text (the report keeps no count of copies).
  std::string Id() const { return key ? Match() : "l:" + name; }
};

struct Section {
  std::string name;
  std::vector<Line> lines;
};

std::vector<Section> Read(const std::string& bytes) {
  std::vector<Section> sections;
  std::map<std::string, int> names;  // lower-cased -> index, first only
  Section* current = nullptr;
  bool skipping = true;
  std::map<std::string, int> seen;
  std::size_t at = 0;
  while (at <= bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    std::string text = Trim(std::string_view(bytes).substr(at, end - at));
    at = end + ((end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n') ? 2 : 1);
    if (text.empty()) continue;
    if (text[0] == '[' && text.find(']') != std::string::npos) {
      std::string name = Trim(text.substr(1, text.find(']') - 1));
      skipping = name.empty() || names.count(Lower(name)) != 0;
      if (!skipping) {
        names[Lower(name)] = static_cast<int>(sections.size());
        sections.push_back({name, {}});
        current = &sections.back();
        seen.clear();
      }
      continue;
    }
    if (skipping || current == nullptr) continue;
    Line line;
    std::size_t eq = text.find('=');
    if (eq != std::string::npos && !Trim(text.substr(0, eq)).empty()) {
      line.key = true;
      line.name = Trim(text.substr(0, eq));
      line.value = Trim(text.substr(eq + 1));
    } else if (eq != std::string::npos) {
      line.name = "=" + Trim(text.substr(eq + 1));
    } else {
      line.name = text;
    }
    line.n = ++seen[line.key ? "k:" + Lower(line.name) : "l:" + line.name];
    current->lines.push_back(line);
  }
  return sections;
}

const Section* Find(const std::vector<Section>& sections, const std::string& name) {
  for (const Section& s : sections) {
    if (Lower(s.name) == Lower(name)) return &s;
  }
  return nullptr;
}

// One listed change, as "section|id|change|old key|old|new"; moves apart.
using Changes = std::multiset<std::string>;

std::string Entry(const std::string& section, const Line& line, const char* change,
                  const std::string& old_key, const std::string& old_value,
                  const std::string& new_value) {
  return Lower(section) + "|" + line.Id() + "|" + change + "|" + old_key + "|" +
         old_value + "|" + new_value;
}

// What must be listed of a file, moves left out (which lines count as moved
// is one choice of several); `moves_possible` the ids that may be listed as
// moved, `order_changed` the sections whose lines only moved.
struct Expected {
  Changes changes;
  std::set<std::string> moves_possible;
  std::set<std::string> order_changed;
  std::set<std::string> sections;  // lower-cased names listed
};

Expected Expect(const std::string& before, const std::string& after) {
  Expected out;
  auto old_doc = Read(before);
  auto new_doc = Read(after);
  auto whole = [&out](const Section& s, const char* change) {
    out.sections.insert(Lower(s.name));
    for (const Line& line : s.lines) {
      bool added = std::string(change) == "added";
      out.changes.insert(Entry(s.name, line, change, "", added ? "" : line.value,
                               added ? line.value : ""));
    }
  };
  for (const Section& s : new_doc) {
    const Section* old = Find(old_doc, s.name);
    if (old == nullptr) {
      whole(s, "added");
      continue;
    }
    bool same = old->name == s.name && old->lines.size() == s.lines.size();
    for (std::size_t i = 0; same && i < s.lines.size(); ++i) {
      same = s.lines[i].key == old->lines[i].key && s.lines[i].name == old->lines[i].name &&
             s.lines[i].value == old->lines[i].value;
    }
    if (same) continue;
    out.sections.insert(Lower(s.name));
    std::map<std::string, const Line*> old_ids;
    for (const Line& line : old->lines) old_ids[line.Match()] = &line;
    bool other = old->name != s.name;
    for (const Line& line : s.lines) {
      auto it = old_ids.find(line.Match());
      if (it == old_ids.end()) {
        out.changes.insert(Entry(s.name, line, "added", "", "", line.value));
        other = true;
      } else if (it->second->name != line.name) {
        out.changes.insert(Entry(s.name, line, "renamed", it->second->name,
                                 it->second->value, line.value));
        other = true;
      } else if (it->second->value != line.value) {
        out.changes.insert(Entry(s.name, line, "changed", "", it->second->value, line.value));
        other = true;
      } else {
        out.moves_possible.insert(Lower(s.name) + "|" + line.Id());
      }
    }
    std::set<std::string> new_ids;
    for (const Line& line : s.lines) new_ids.insert(line.Match());
    for (const Line& line : old->lines) {
      if (new_ids.count(line.Match()) == 0) {
        out.changes.insert(Entry(s.name, line, "removed", "", line.value, ""));
        other = true;
      }
    }
    if (!other) out.order_changed.insert(Lower(s.name));
  }
  for (const Section& s : old_doc) {
    if (Find(new_doc, s.name) == nullptr) whole(s, "removed");
  }
  return out;
}

// The report's listing of one file in the same form, and its moves.
void Listed(const Json& file, Changes* changes, std::set<std::string>* moves,
            std::set<std::string>* sections, int* keys, int* lines) {
  if (!file.contains("sections")) return;
  for (const Json& section : file["sections"]) {
    const std::string name = section["section"];
    sections->insert(Lower(name));
    for (const Json& key : section["keys"]) {
      Line line{true, key["key"], "", key.value("entry", 1)};
      std::string change = key["change"];
      ++*keys;
      if (change == "moved") {
        EXPECT_EQ(key["old"], key["new"]);
        moves->insert(Lower(name) + "|" + line.Id());
        continue;
      }
      changes->insert(Entry(name, line, change.c_str(), key.value("old_key", ""),
                            key.value("old", ""), key.value("new", "")));
    }
    for (const Json& other : section.value("lines", Json::array())) {
      Line line{false, other["line"], "", 1};
      std::string change = other["change"];
      ++*lines;
      if (change == "moved") {
        moves->insert(Lower(name) + "|" + line.Id());
        continue;
      }
      changes->insert(Entry(name, line, change.c_str(), "", "", ""));
    }
  }
}

// --- Generated cases: an INI file and what a person or a controller might
// have done to it.

struct GenSection {
  std::string name;
  std::vector<std::string> lines;
};

std::string Serialize(const std::vector<GenSection>& sections) {
  std::string out;
  for (const GenSection& s : sections) {
    out += "[" + s.name + "]\r\n";
    for (const std::string& line : s.lines) out += line + "\r\n";
    out += "\r\n";
  }
  return out;
}

std::vector<GenSection> Generate(std::mt19937& random) {
  const char* names[] = {"MAIN", "Tool", "io", "Serial", "CAN"};
  const char* keys[] = {"A", "B", "Cc", "DD", "e"};
  std::vector<GenSection> sections;
  std::vector<int> order = {0, 1, 2, 3, 4};
  std::shuffle(order.begin(), order.end(), random);
  int count = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < count; ++i) {
    GenSection s{names[order[i]], {}};
    int entries = static_cast<int>(random() % 5);
    for (int k = 0; k < entries; ++k) {
      s.lines.push_back(std::string(keys[random() % 5]) + "=" + std::to_string(random() % 4));
    }
    if (random() % 3 == 0) s.lines.insert(s.lines.begin(), "; note " + std::to_string(random() % 3));
    sections.push_back(s);
  }
  return sections;
}

void Mutate(std::mt19937& random, std::vector<GenSection>* sections) {
  auto pick = [&random](std::size_t size) { return static_cast<std::size_t>(random() % size); };
  int mutations = 1 + static_cast<int>(random() % 3);
  for (int m = 0; m < mutations; ++m) {
    if (sections->empty()) {
      sections->push_back({"Added", {}});
      continue;
    }
    GenSection& s = (*sections)[pick(sections->size())];
    switch (random() % 9) {
      case 0:  // a value, or a later entry's value
        if (!s.lines.empty()) {
          std::string& line = s.lines[pick(s.lines.size())];
          if (line.find('=') != std::string::npos) line += "9";
        }
        break;
      case 1:  // a key's case
        if (!s.lines.empty()) {
          std::string& line = s.lines[pick(s.lines.size())];
          for (char& c : line) {
            if (c == '=') break;
            c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                            : static_cast<char>(std::toupper(c));
          }
        }
        break;
      case 2:  // two lines swapped
        if (s.lines.size() >= 2) std::swap(s.lines[0], s.lines[s.lines.size() - 1]);
        break;
      case 3:  // a comment
        s.lines.push_back("; changed " + std::to_string(random() % 3));
        break;
      case 4:  // a section without keys added
        sections->push_back({"Empty" + std::to_string(random() % 2), {}});
        break;
      case 5:  // a section removed
        sections->erase(sections->begin() + static_cast<long>(pick(sections->size())));
        break;
      case 6:  // a line removed
        if (!s.lines.empty()) s.lines.erase(s.lines.begin() + static_cast<long>(pick(s.lines.size())));
        break;
      case 7:  // a duplicate key at the end
        if (!s.lines.empty() && s.lines[0].find('=') != std::string::npos) {
          s.lines.push_back(s.lines[0].substr(0, s.lines[0].find('=') + 1) + "dup");
        }
        break;
      case 8:  // an entry without a key
        s.lines.push_back("=" + std::to_string(random() % 2));
        break;
    }
  }
}

class ProgramReport : public Program {
 protected:
  ProgramReport() {
    InstallExamples();
    dir_.Write("registry.ini", HostFileContents(fs::path(INILIFTER_SOURCE_DIR) /
                                        "examples/registry.ini"));
    fs::create_directories(C("ZTC/ROBOTER/Log"));
  }
  std::string Init() const { return C("ZTC/ROBOTER/INIT"); }
};

// Every file's settings, as the old files copied over the new ones changed
// them, in a preview and in the real run.
TEST_F(ProgramReport, GeneratedCasesAgreeWithAnIndependentReading) {
  std::mt19937 random(20261213);
  std::map<std::string, std::pair<std::string, std::string>> cases;  // before, after
  for (int i = 0; i < 100; ++i) {
    auto before = Generate(random);
    auto after = before;
    Mutate(random, &after);
    char name[32];
    std::snprintf(name, sizeof name, "gen/g%03d.ini", i);
    cases[name] = {Serialize(before), Serialize(after)};
    dir_.Write("c/ZTC/ROBOTER/INIT/" + std::string(name), cases[name].first);
    dir_.Write("c/ZTC_OLDINST/INIT/" + std::string(name), cases[name].second);
  }

  Result preview = Run({"--preview", "--report", dir_ / "preview.json", kTail});
  ASSERT_EQ(preview.status, 0) << preview.err;
  Result real = Run({"--report", dir_ / "real.json", kTail});
  ASSERT_EQ(real.status, 0) << real.err;
  EXPECT_EQ(ReportContent(ValidReport(dir_ / "preview.json")),
            ReportContent(ValidReport(dir_ / "real.json")));

  Json report = Json::parse(ValidReport(dir_ / "real.json"));
  int keys = 0;
  int lines = 0;
  int checked = 0;
  for (const Json& file : report["files"]) {
    const std::string path = file["path"];
    Changes changes;
    std::set<std::string> moves;
    std::set<std::string> sections;
    Listed(file, &changes, &moves, &sections, &keys, &lines);
    auto it = cases.find(path);
    if (it == cases.end()) continue;
    SCOPED_TRACE(path + "\nbefore:\n" + it->second.first + "after:\n" + it->second.second);
    ASSERT_EQ(HostFileContents(Init() + "/" + path), it->second.second);
    ++checked;
    Expected expected = Expect(it->second.first, it->second.second);
    EXPECT_EQ(file["change"], it->second.first == it->second.second ? "same" : "replaced");
    EXPECT_EQ(changes, expected.changes);
    EXPECT_EQ(sections, expected.sections);
    for (const std::string& move : moves) {
      EXPECT_EQ(expected.moves_possible.count(move), 1u) << move << " is no moved line";
    }
    for (const std::string& section : expected.order_changed) {
      bool any = false;
      for (const std::string& move : moves) any |= move.starts_with(section + "|");
      EXPECT_TRUE(any) << "[" << section << "] only moved lines: none is listed";
    }
  }
  EXPECT_EQ(checked, 100);
  EXPECT_EQ(report["totals"]["settings_changed"], keys);
  EXPECT_EQ(report["totals"]["other_lines_changed"], lines);
  EXPECT_NE(real.err.find(" " + std::to_string(keys) + " settings changed"), std::string::npos)
      << "the summary counts what the report lists\n" << real.err;
}

// Two files whose names differ only in case, where the host tells them
// apart, and the old one copied over one of them with the bytes it holds.
TEST_F(ProgramReport, NamesThatDifferOnlyInCaseAgreeWithTheDisk) {
  dir_.Write("c/ZTC/ROBOTER/INIT/Ab.ini", "[X]\r\nK=first\r\n");
  dir_.Write("c/ZTC/ROBOTER/INIT/aB.ini", "[X]\r\nK=second\r\n");
  dir_.Write("c/ZTC_OLDINST/INIT/aB.ini", "[X]\r\nK=second\r\n");
  std::map<std::string, std::string> before;
  for (const char* name : {"Ab.ini", "aB.ini"}) before[name] = HostFileContents(Init() + "/" + name);

  Result preview = Run({"--preview", "--report", dir_ / "preview.json", kTail});
  ASSERT_EQ(preview.status, 0) << preview.err;
  Result real = Run({"--report", dir_ / "real.json", kTail});
  ASSERT_EQ(real.status, 0) << real.err;
  EXPECT_EQ(ReportContent(ValidReport(dir_ / "preview.json")),
            ReportContent(ValidReport(dir_ / "real.json")));
  Json report = Json::parse(ValidReport(dir_ / "real.json"));
  for (const Json& file : report["files"]) {
    auto it = before.find(file["path"]);
    if (it == before.end()) continue;
    SCOPED_TRACE(it->first);
    std::string now = HostFileContents(Init() + "/" + it->first);
    if (now != it->second) {
      EXPECT_EQ(file["change"], "replaced");
    } else {
      EXPECT_TRUE(file["change"] == "same" || file["change"] == "unchanged") << file.dump();
      EXPECT_FALSE(file.contains("sections") && !file["sections"].empty()) << file.dump();
    }
    before.erase(it);
  }
  EXPECT_TRUE(before.empty()) << "a file is missing from the report";
}

// A second run over the same folders changes nothing the report can see;
// the summary says the same number as the report.
TEST_F(ProgramReport, TheSummaryCountsWhatTheReportLists) {
  ASSERT_EQ(Run({kTail}).status, 0);
  Result again = Run({"--report", dir_ / "again.json", kTail});
  ASSERT_EQ(again.status, 0) << again.err;
  Json report = Json::parse(ValidReport(dir_ / "again.json"));
  const int settings = report["totals"]["settings_changed"];
  EXPECT_NE(again.err.find(" " + std::to_string(settings) +
                           (settings == 1 ? " setting changed" : " settings changed")),
            std::string::npos)
      << again.err;
  EXPECT_EQ(settings, 0) << report.dump(1);
}

// Installations named by host paths: the report names the folder as the
// host does, with one kind of separator.
TEST_F(ProgramReport, TheInitFolderIsShownAsTheHostNamesIt) {
  Result run = Run({"--preview", "--report", dir_ / "r.json",
                    C("ZTC_OLDINST") + " | " + C("ZTC/ROBOTER")});
  ASSERT_EQ(run.status, 0) << run.err;
  Json report = Json::parse(ValidReport(dir_ / "r.json"));
  EXPECT_EQ(fs::path(report["init_folder"].get<std::string>()), fs::path(Init()));
  EXPECT_EQ(report["init_folder"].get<std::string>().find('\\'), std::string::npos);
}

// A saved report says what it is: which program, which installations, a
// preview or not, and when.
TEST_F(ProgramReport, TheReportSaysWhatItIs) {
  const std::string start = UtcText();
  ASSERT_EQ(Run({"--preview", "--report", dir_ / "p.json", kTail}).status, 0);
  ASSERT_EQ(Run({"--report", dir_ / "r.json", kTail}).status, 0);
  const std::string end = UtcText();
  Json preview = Json::parse(ValidReport(dir_ / "p.json"));
  Json real = Json::parse(ValidReport(dir_ / "r.json"));
  EXPECT_EQ(preview["preview"], true);
  EXPECT_EQ(real["preview"], false);
  for (const Json& report : {preview, real}) {
    EXPECT_EQ(report["tool"], "inilifter");
    EXPECT_EQ(report["version"], kProgramVersion);
    EXPECT_EQ(fs::path(report["old_installation"].get<std::string>()), fs::path(C("ZTC_OLDINST")));
    EXPECT_EQ(fs::path(report["new_installation"].get<std::string>()), fs::path(C("ZTC/ROBOTER")));
    // ISO 8601 text in UTC sorts as time does.
    EXPECT_LE(start, report["generated"].get<std::string>());
    EXPECT_GE(end, report["generated"].get<std::string>());
    EXPECT_EQ(report["totals"]["warnings"], report["warnings"].size());
    EXPECT_EQ(report["totals"]["errors"], report["errors"].size());
    EXPECT_EQ(report["totals"]["wrong_entries"], report["wrong_entries"].size());
  }
}

// A report that breaks the schema is found: the check can fail.
TEST_F(ProgramReport, TheSchemaCheckRefusesABrokenReport) {
  ASSERT_EQ(Run({"--preview", "--report", dir_ / "p.json", kTail}).status, 0);
  Json report = Json::parse(ValidReport(dir_ / "p.json"));
  const std::vector<std::pair<const char*, std::function<void(Json&)>>> breaks = {
      {"a total missing", [](Json& r) { r["totals"].erase("settings_changed"); }},
      {"a file of no known change", [](Json& r) { r["files"][0]["change"] = "moved"; }},
      {"an added key with an old value",
       [](Json& r) {
         for (Json& file : r["files"]) {
           for (Json& section : file.value("sections", Json::array())) {
             for (Json& key : section["keys"]) {
               if (key["change"] == "added") {
                 file["sections"][0]["keys"][0] = {{"key", "K"}, {"change", "added"}, {"old", "1"}, {"new", "2"}};
                 return;
               }
             }
           }
         }
       }},
      {"a time that is not UTC", [](Json& r) { r["generated"] = "2026-12-13 18:00"; }},
  };
  for (const auto& [what, change] : breaks) {
    SCOPED_TRACE(what);
    Json broken = report;
    change(broken);
    ASSERT_NE(broken, report);
    EXPECT_FALSE(report_testing::ReportMatchesSchema(broken.dump(2)));
  }
}

// The HTML page as a browser shows it: Debian's chromium, headless, loads
// it with every file's block opened and hands back the drawn page.
TEST_F(ProgramReport, TheHtmlPageShowsTotalsAndChangesInABrowser) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it): "
                    "the HTML page was not opened in a browser";
  }
  // A file whose section and key are markup, as a hostile disk could hold.
  dir_.Write("c/ZTC_OLDINST/INIT/evil.ini",
             "[</script><script>document.title='owned'</script>]\r\n"
             "<script>document.title='owned'</script>\r\n");
  ASSERT_EQ(Run({"--preview", "--report", dir_ / "r.json", kTail}).status, 0);
  ASSERT_EQ(Run({"--preview", "--report", dir_ / "r.html", kTail}).status, 0);
  Json report = Json::parse(ValidReport(dir_ / "r.json"));
  const std::string dom_file = dir_ / "dom.html";
  const std::string command =
      "chromium --headless --no-sandbox --disable-gpu --user-data-dir=" +
      Quoted(dir_ / "chromium") + " --dump-dom " +
      Quoted("file://" + (dir_ / "r.html") + "#open-all") + " >" + Quoted(dom_file) +
      " 2>" + Quoted(dir_ / "chromium.err");
  ASSERT_EQ(std::system(command.c_str()), 0) << HostFileContents(dir_ / "chromium.err");
  const std::string dom = HostFileContents(dom_file);
  for (const char* total : {"settings_changed", "created", "replaced"}) {
    SCOPED_TRACE(total);
    const char* shown = std::string(total) == "settings_changed" ? "settings changed"
                        : std::string(total) == "created"        ? "files created"
                                                                 : "files replaced";
    EXPECT_TRUE(std::regex_search(
        dom, std::regex("<tr><td>" + std::string(shown) + "</td><td> *" +
                        std::to_string(report["totals"][total].get<int>()) + "</td></tr>")))
        << dom.substr(0, 3000);
  }
  // Drawn by the page's script from the block's data when opened.
  EXPECT_NE(dom.find("<td class=\"key\">CHAR_TIMEOUT</td><td class=\"what\">changed</td>"
                     "<td class=\"old\">20</td><td class=\"new\">500   ; msec</td>"),
            std::string::npos)
      << dom.substr(0, 3000);
  EXPECT_NE(dom.find("<span id=\"shown\">" + std::to_string(report["files"].size()) +
                     " files</span>"),
            std::string::npos);
  // The hostile names are text on the page; none of their markup ran.
  EXPECT_EQ(dom.find("owned</title>"), std::string::npos);
  EXPECT_NE(dom.find("<h3 class=\"added\">[&lt;/script&gt;&lt;script&gt;document.title="
                     "'owned'&lt;/script&gt;] added</h3>"),
            std::string::npos)
      << dom.substr(dom.find("evil.ini"), 2000);
  EXPECT_NE(dom.find("<td class=\"key\">&lt;script&gt;document.title</td>"
                     "<td class=\"what\">added</td><td class=\"old\"></td>"
                     "<td class=\"new\">'owned'&lt;/script&gt;</td>"),
            std::string::npos)
      << dom.substr(dom.find("evil.ini"), 2000);
}

}  // namespace
