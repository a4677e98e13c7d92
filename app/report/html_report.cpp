/*
 * Builds the HTML form of the change report in three parts that are joined in order: HtmlHead
 * opens the page and the div of files, AppendHtmlEntry adds one collapsed details block per file,
 * and HtmlTail closes the div and adds the notes, lists and script. The page is self-contained,
 * with inline style and script. Every string that comes from disk or the host is escaped before it
 * enters the markup. A block's changes travel as escaped JSON in an attribute, and the script
 * draws them only when the block is opened.
 */
#include "app/report/html_report.h"

#include "app/report/change_report.h"

namespace {

// Draws a block's changes when it is first opened, filters the blocks by
// path, and opens every block for a page loaded as REPORT.html#open-all.
// Names and values go in as text, never as markup.
constexpr const char kScript[] = R"JS(
(function () {
  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function draw(block) {
    if (block.dataset.drawn) return;
    block.dataset.drawn = '1';
    if (block.dataset.leftOut) {
      block.appendChild(el('p', 'left-out', 'Its changes (' + block.dataset.leftOut +
          ') are not in this page: see the note at its end.'));
      return;
    }
    if (!block.dataset.changes) return;
    var file = JSON.parse(block.dataset.changes);
    (file.sections || []).forEach(function (s) {
      var head = el('h3', s.change, '[' + s.section + ']');
      if (s.change === 'renamed') head.textContent += ' (was [' + s.old_section + '])';
      else if (s.change !== 'changed') head.textContent += ' ' + s.change;
      block.appendChild(head);
      var table = el('table');
      (s.keys || []).forEach(function (k) {
        var row = el('tr', k.change);
        var name = k.key + (k.entry ? ' (entry ' + k.entry + ')' : '');
        if (k.change === 'renamed') name += ' (was ' + k.old_key + ')';
        row.appendChild(el('td', 'key', name));
        row.appendChild(el('td', 'what', k.change));
        row.appendChild(el('td', 'old', k.old === undefined ? '' : k.old));
        row.appendChild(el('td', 'new', k.new === undefined ? '' : k.new));
        table.appendChild(row);
      });
      (s.lines || []).forEach(function (l) {
        var row = el('tr', l.change);
        row.appendChild(el('td', 'line', l.line));
        row.appendChild(el('td', 'what', 'line ' + l.change));
        table.appendChild(row);
      });
      block.appendChild(table);
    });
  }
  var blocks = document.querySelectorAll('details.file');
  document.addEventListener('toggle', function (e) {
    if (e.target.open && e.target.classList.contains('file')) draw(e.target);
  }, true);
  // Filtered once typing pauses, and only the blocks whose state changes
  // are touched: each pass lays out thousands of blocks anew, which a pass
  // per key would queue up behind the typing.
  var paths = Array.prototype.map.call(blocks, function (b) {
    return b.dataset.path.toLowerCase();
  });
  var pending = 0;
  function filter() {
    var want = document.getElementById('filter').value.toLowerCase();
    var shown = 0;
    for (var i = 0; i < blocks.length; ++i) {
      var hit = paths[i].indexOf(want) >= 0;
      if (blocks[i].hidden === hit) blocks[i].hidden = !hit;
      if (hit) ++shown;
    }
    document.getElementById('shown').textContent = shown + ' of ' + blocks.length + ' files';
  }
  document.getElementById('filter').addEventListener('input', function () {
    clearTimeout(pending);
    pending = setTimeout(filter, blocks.length > 2000 ? 300 : 0);
  });
  document.getElementById('shown').textContent = blocks.length + ' files';
  if (location.hash === '#open-all') {
    blocks.forEach(function (b) { b.open = true; draw(b); });
  }
})();
)JS";

// Inline, so the page fetches nothing. The class names here match those the script puts on its
// rows and headings ('added', 'removed', 'renamed' and so on) and those AppendHtmlEntry puts on
// each summary's span.
constexpr const char kStyle[] = R"CSS(
body { font-family: sans-serif; margin: 1em 2em; }
table.totals td { padding: 0 1em 0 0; }
details.file { border-bottom: 1px solid #ddd; padding: 2px 0; }
details.file > summary { cursor: pointer; font-family: monospace; }
span.change { display: inline-block; width: 7em; font-weight: bold; }
.created, .added { color: #11703a; } .removed { color: #a01010; }
.replaced, .changed, .renamed, .moved { color: #8a5a00; }
.same, .unchanged { color: #777; }
details.file table { margin-left: 2em; font-family: monospace; border-collapse: collapse; }
details.file td { padding: 1px 1em 1px 0; white-space: pre; color: #222; }
details.file h3 { margin: 4px 0 0 1em; font-size: 1em; font-family: monospace; }
td.old { text-decoration: line-through; color: #a01010; }
#filter { width: 30em; margin: 1em 0; }
.left-out { color: #777; font-style: italic; }
)CSS";

// FixedWidthTotal pads the value, so the head's byte length does not depend on the totals. Its
// totals can then be filled in at the end over a head already written into the report's file.
std::string Row(const char* name, long long value) {
  return "<tr><td>" + std::string(name) + "</td><td>" + FixedWidthTotal(value) +
         "</td></tr>\n";
}

// An empty list adds nothing at all, not even its heading.
std::string List(const char* title, const std::vector<std::string>& items) {
  if (items.empty()) return "";
  std::string out = "<h2>" + std::string(title) + "</h2>\n<ul>\n";
  for (const std::string& item : items) {
    out += "<li>" + HtmlEscaped(item) + "</li>\n";
  }
  return out + "</ul>\n";
}

}  // namespace

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  AppendHtmlEscaped(text, &out);
  return out;
}

// Copies runs of plain bytes whole and replaces only the five special characters. For "a&b": at
// i=1 it appends "a" then "&amp;" and sets plain to 2, and the last append adds "b", giving
// "a&amp;b". Quotes are escaped too because the output also goes inside double-quoted attributes.
void AppendHtmlEscaped(std::string_view text, std::string* out) {
  // Room for the unescaped text only; each escape grows the string past it.
  out->reserve(out->size() + text.size());
  std::size_t plain = 0;  // start of the run not yet appended
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* escape = nullptr;
    switch (text[i]) {
      case '&': escape = "&amp;"; break;
      case '<': escape = "&lt;"; break;
      case '>': escape = "&gt;"; break;
      case '"': escape = "&quot;"; break;
      case '\'': escape = "&#39;"; break;
      default: continue;
    }
    out->append(text.substr(plain, i - plain));
    *out += escape;
    plain = i + 1;
  }
  // Appends the plain run after the last escape, or the whole text when nothing needed escaping.
  out->append(text.substr(plain));
}

// Opens the div of files and leaves it open; HtmlTail closes it, and the entries go in between.
std::string HtmlHead(const ChangeReport& report, const ReportTotals& t) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>inilifter: changes in " + HtmlEscaped(report.init_folder) +
      "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  out += "<h1>Changes in " + HtmlEscaped(report.init_folder) + "</h1>\n";
  // Any nonzero result is shown as a failure; the wording names exit code -1.
  out += "<p id=\"verdict\">" +
         std::string(report.preview ? "Preview: the run would have " : "The run ") +
         (report.result == 0 ? "finished successfully" : "failed (exit code -1)") +
         ".</p>\n<p>" + (report.preview ? "Preview" : "Run") + " of " +
         HtmlEscaped(report.old_installation) + " into " +
         HtmlEscaped(report.new_installation) + ", inilifter " +
         HtmlEscaped(report.version) + ", " + HtmlEscaped(report.generated) +
         "</p>\n<table class=\"totals\" id=\"totals\">\n";
  // The run-log rows count the report's lists, while the file and setting rows come from the
  // totals the writer gathered.
  out += Row("files created", t.created) + Row("files replaced", t.replaced) +
         Row("files replaced with the same bytes", t.same) +
         Row("files left alone", t.unchanged) +
         Row("settings changed", t.settings) +
         Row("other lines changed", t.lines) +
         Row("wrong entries", static_cast<long long>(report.wrong_entries.size())) +
         Row("warnings", static_cast<long long>(report.warnings.size())) +
         Row("errors", static_cast<long long>(report.errors.size()));
  // The script fills the empty span with the count of files shown, and reads the search box as the
  // filter.
  out += "</table>\n<input id=\"filter\" type=\"search\" placeholder=\"filter "
         "files by path\" aria-label=\"filter files by path\"> "
         "<span id=\"shown\"></span>\n<div id=\"files\">\n";
  return out;
}

// A block has a summary and no body; the script adds the changes when the block is first opened.
// `json` empty means the entry does not carry its changes.
void AppendHtmlEntry(std::string_view path, FileChangeKind change,
                     std::string_view json, const ReportTotals& counts,
                     std::string* out) {
  const char* name = FileChangeName(change);
  // The changes ride in an attribute: a browser parses 20,000 of those in
  // a moment, where as many script elements of data took it minutes.
  *out += "<details class=\"file\" data-path=\"";
  AppendHtmlEscaped(path, out);
  *out += '"';
  // Left out only when there is no JSON but something did change. A file with no JSON and zero
  // counts gets neither attribute, and the script then draws nothing for it.
  const bool left_out = json.empty() && (counts.settings > 0 || counts.lines > 0);
  if (!json.empty()) {
    *out += " data-changes=\"";
    AppendHtmlEscaped(json, out);
    *out += '"';
  } else if (left_out) {
    *out += " data-left-out=\"" + std::to_string(counts.settings) +
            (counts.settings == 1 ? " setting, " : " settings, ") +
            std::to_string(counts.lines) +
            (counts.lines == 1 ? " other line\"" : " other lines\"");
  }
  *out += "><summary><span class=\"change ";
  *out += name;
  *out += "\">";
  *out += name;
  *out += "</span> ";
  AppendHtmlEscaped(path, out);
  // Marks the closed block too, so the missing changes show without opening it.
  if (left_out) *out += " <span class=\"left-out\">(changes not in this page)</span>";
  *out += "</summary></details>\n";
}

// `left_out` is the number of files whose changes had no room in the page; zero leaves out the
// note.
std::string HtmlTail(const ChangeReport& report, int left_out) {
  std::string out = "</div>\n";
  if (left_out > 0) {
    out += "<p id=\"left-out\">The changes of " + std::to_string(left_out) +
           (left_out == 1 ? " file are" : " files are") +
           " not in this page, so that a browser can still open it: the "
           "totals count them all, and a report written as JSON (--report "
           "FILE.json) lists them all.</p>\n";
  }
  if (!report.wrong_entries.empty()) {
    out += "<h2>Wrong entries</h2>\n<ul>\n";
    for (const WrongEntry& w : report.wrong_entries) {
      // Section and line are escaped apart, so markup in either stays text inside the list item.
      out += "<li>[" + HtmlEscaped(w.section) + "] " + HtmlEscaped(w.line) + "</li>\n";
    }
    out += "</ul>\n";
  }
  out += List("Warnings", report.warnings);
  out += List("Errors", report.errors);
  // Last in the body, so every block, the filter box and the count span already exist when the
  // script looks them up. kScript holds no closing script tag of its own, so this is the page's
  // only one.
  out += std::string("<script>") + kScript + "</script>\n</body>\n</html>\n";
  return out;
}
