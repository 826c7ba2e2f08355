// Help pages: the page names of the help commands. The pages themselves are
// compiled into the program and shown by its help window; page names are
// reduced to the characters a-z, 0-9 and "_" plus ".html".
#pragma once

#include <string>
#include <string_view>

namespace talvoc::ide {

inline constexpr std::string_view kHelpContentsPage = "index.html";
inline constexpr std::string_view kHelpManualPage = "manual_contents.html";
inline constexpr std::string_view kHelpReportsPage = "reports.html";
inline constexpr std::string_view kHelpCaption = "Help";

// The page of a keyword: "VAL$" gives "kwd_val_.html", "GO TO" "kwd_goto.html".
// The comparison operators (<=, >=, <>) share "kwd_comparison.html".
std::string KeywordHelpPage(std::string_view keyword);

// The page of a report (an index into SpectrumErrors): "report_0.html" to
// "report_r.html" for the 48K reports, "report_128_a.html" to
// "report_128_o.html" for the 128K ones, and the list of reports for any
// other index.
std::string ReportHelpPage(int reportIndex);

// A page name reduced to [a-z0-9_] (letters lowered) plus ".html"; a final
// ".html" of the name is dropped first. Empty when nothing is left.
std::string SafeHelpPageName(std::string_view page);

}  // namespace talvoc::ide
