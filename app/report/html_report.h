// The change report as one self-contained HTML page (no network, no other
// file): the totals, then each file in a collapsible block, with a filter
// box. A file's sections and keys ride along as JSON in its block and
// are drawn only when the block is opened, so a page of 20,000 files opens
// and scrolls without drawing millions of rows. Every name and value is
// escaped: they come from disk and may hold markup.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/report/report_entry.h"

struct ChangeReport;

// Text safe between tags and in quoted attributes.
std::string HtmlEscaped(std::string_view text);
void AppendHtmlEscaped(std::string_view text, std::string* out);

std::string HtmlHead(const ChangeReport& report, const ReportTotals& totals);
// One file's block; `json` is its JSON entry (empty: no changes carried).
// A block whose `counts` list settings or lines but that carries no `json`
// says that its changes did not fit into the page.
void AppendHtmlEntry(std::string_view path, FileChangeKind change,
                     std::string_view json, const ReportTotals& counts,
                     std::string* out);

// What a page carries of the files' changes at most, in bytes: a browser
// opens a page of 20,000 files and this much data in seconds, where one of
// hundreds of megabytes does not open at all. The JSON report lists them
// all.
inline constexpr std::size_t kHtmlChangesBudget = 24 << 20;
// `left_out`: files whose changes the page had no room for.
std::string HtmlTail(const ChangeReport& report, int left_out);
