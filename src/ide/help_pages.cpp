/*
 * Builds help page names from keywords and report indexes. Keyword names are finished by
 * SafeHelpPageName, which drops signs such as # that the loop lets through; report names are put
 * together directly.
 */
#include "ide/help_pages.h"

#include "core/reports.h"
#include "files/ascii.h"

namespace talvoc::ide {

std::string KeywordHelpPage(std::string_view keyword) {
  std::string word(keyword);
  // Without this, the next line would cut VAL$ to VAL and both would share kwd_val.html.
  if (word == "VAL$") word = "VAL_";
  if (!word.empty() && word.back() == '$') word.pop_back();
  std::string page = "kwd_";
  bool named = false;
  for (char c : word) {
    const char l = LowerAscii(c);
    if (l >= 'a' && l <= 'z') named = true;
    if (c != ' ') page += l;
  }
  // A word of symbols alone (<=, >=, <>) would give no name of its own.
  if (!named) page = "kwd_comparison";
  return SafeHelpPageName(page + ".html");
}

std::string ReportHelpPage(int reportIndex) {
  if (reportIndex < 0 || reportIndex >= kUnknownReport) return std::string(kHelpReportsPage);
  const char code = SpectrumErrors[static_cast<size_t>(reportIndex)].Title[0];
  // Lowering the code makes A of a 48K report and a of a 128K one alike, so the prefix keeps their
  // pages apart.
  const std::string prefix = reportIndex < kFirst128kReport ? "report_" : "report_128_";
  return prefix + LowerAscii(code) + ".html";
}

std::string SafeHelpPageName(std::string_view page) {
  constexpr std::string_view kHtml = ".html";
  // Dropped before the filter, which removes only the dot and would turn a.html into ahtml.html.
  if (page.size() >= kHtml.size() &&
      ToLowerAscii(page.substr(page.size() - kHtml.size())) == kHtml)
    page.remove_suffix(kHtml.size());
  std::string name;
  for (char c : page) {
    const char l = LowerAscii(c);
    if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '_') name += l;
  }
  return name.empty() ? name : name + std::string(kHtml);
}

}  // namespace talvoc::ide
