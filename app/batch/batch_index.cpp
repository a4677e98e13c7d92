/*
 * Builds a batch's HTML index page: one table row per job, pairing each BatchJob with its
 * JobOutcome, styled by verdict, with links to the job's report and run log. All text from jobs
 * and outcomes goes through HtmlEscaped, and FileUrl turns a host path into a file URL.
 */
#include "app/batch/batch_index.h"

#include <cstdio>

namespace {

// A negative count shows as "-"; for example, -1 gives "-".
std::string Number(int n) { return n < 0 ? "-" : std::to_string(n); }

// The last component of a path text: reports lie beside index.html.
std::string FileName(const std::string& path) {
  // Report links are relative, so "C:\out\job1.html" becomes "job1.html".
  std::size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string Link(const std::string& href, const std::string& text) {
  return "<a href=\"" + HtmlEscaped(href) + "\">" + HtmlEscaped(text) + "</a>";
}

constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:1.5em}"
    "table{border-collapse:collapse}"
    "th,td{border:1px solid #bbb;padding:.3em .6em;text-align:left}"
    "td.n{text-align:right}"
    "tr.failed{background:#fde2e2}tr.notrun{background:#fff3cd}"
    "code{font-size:90%}";

}  // namespace

std::string FileUrl(std::string_view host_path) {
  std::string url = "file://";
  if (host_path.empty() || (host_path[0] != '/' && host_path[0] != '\\')) {
    url += '/';  // a drive letter: file:///C:/...
  }
  for (char c : host_path) {
    unsigned char u = static_cast<unsigned char>(c);
    bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                (u >= '0' && u <= '9') || c == '-' || c == '.' || c == '_' ||
                c == '~' || c == '/' || c == ':';
    if (c == '\\') {
      url += '/';
    } else if (keep) {
      url += c;
    } else {
      // Four bytes hold "%", two hex digits and the terminator; each byte of a multi-byte
      // character is encoded on its own.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", u);
      url += hex;
    }
  }
  return url;
}

std::string BatchIndexHtml(const std::string& title, const std::string& when,
                           const std::vector<BatchJob>& jobs,
                           const std::vector<JobOutcome>& outcomes) {
  // Every verdict other than succeeded counts, including not run.
  std::size_t failed = 0;
  for (const JobOutcome& o : outcomes) {
    if (o.verdict != JobOutcome::Verdict::kSucceeded) ++failed;
  }
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>inilifter batch: " + HtmlEscaped(title) + "</title>\n<style>" +
      kStyle + "</style>\n</head>\n<body>\n<h1>inilifter batch: " +
      HtmlEscaped(title) + "</h1>\n<p>" + HtmlEscaped(when) + ": " +
      std::to_string(jobs.size()) + " jobs, " + std::to_string(failed) +
      " not succeeded.</p>\n<table>\n<tr><th>job</th><th>command tail</th>"
      "<th>verdict</th><th>settings changed</th><th>wrong entries</th>"
      "<th>warnings</th><th>errors</th><th>report</th><th>run log</th></tr>\n";
  // Rows stop at the shorter of the two lists.
  for (std::size_t i = 0; i < jobs.size() && i < outcomes.size(); ++i) {
    const JobOutcome& o = outcomes[i];
    // The class matches a row style in kStyle; "ok" has none.
    const char* row = o.verdict == JobOutcome::Verdict::kSucceeded ? "ok"
                      : o.verdict == JobOutcome::Verdict::kFailed  ? "failed"
                                                                   : "notrun";
    // The report is linked by its file name only, while the run log is linked by its full file URL
    // with the path as the link text.
    html += std::string("<tr class=\"") + row + "\"><td>" +
            HtmlEscaped(jobs[i].name) + "</td><td><code>" +
            HtmlEscaped(jobs[i].tail) + "</code></td><td>" +
            HtmlEscaped(VerdictText(o)) + "</td><td class=\"n\">" +
            Number(o.settings_changed) + "</td><td class=\"n\">" +
            Number(o.wrong_entries) + "</td><td class=\"n\">" +
            Number(o.warnings) + "</td><td class=\"n\">" + Number(o.errors) +
            "</td><td>" +
            (o.report.empty() ? "-" : Link(FileName(o.report), FileName(o.report))) +
            "</td><td>" +
            (o.run_log.empty() ? "-" : Link(FileUrl(o.run_log), o.run_log)) +
            "</td></tr>\n";
  }
  html += "</table>\n</body>\n</html>\n";
  return html;
}
