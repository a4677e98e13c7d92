// index.html of a batch's report folder: the summary table, each job's row
// linking its report and its run log. One self-contained page: no script,
// no file of its own beside it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/batch/batch_progress.h"
#include "app/batch/job_list.h"
#include "app/report/html_report.h"  // HtmlEscaped

// A file: URL for a host path (POSIX "/a/b" or Windows "C:\a\b"), every
// byte but letters, digits and "-._~/:" percent-encoded.
std::string FileUrl(std::string_view host_path);

// The page. `title` heads it (the job list, or the output folder);
// `when` says when the batch ran.
std::string BatchIndexHtml(const std::string& title, const std::string& when,
                           const std::vector<BatchJob>& jobs,
                           const std::vector<JobOutcome>& outcomes);
