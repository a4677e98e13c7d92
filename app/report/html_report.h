// The change report as one self-contained HTML page (no network, no other
// file): the totals, then each file in a collapsible block, with a filter
// box. A file's sections and keys ride along as JSON in its block and
// are drawn only when the block is opened, so a page of 20,000 files opens
// and scrolls without drawing millions of rows. Every name and value is
// escaped: they come from disk and may hold markup.
#pragma once

#include <string>
#include <string_view>

#include "app/report/report_entry.h"

struct ChangeReport;

// Text safe between tags and in quoted attributes.
std::string HtmlEscaped(std::string_view text);
void AppendHtmlEscaped(std::string_view text, std::string* out);

std::string HtmlHead(const ChangeReport& report, const ReportTotals& totals);
// One file's block; `json` is its JSON entry (empty: no sections listed).
void AppendHtmlEntry(std::string_view path, FileChangeKind change,
                     std::string_view json, std::string* out);
std::string HtmlTail(const ChangeReport& report);
