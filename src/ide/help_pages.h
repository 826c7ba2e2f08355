// Help pages: the page names of the help commands and where a page is found.
//
// The help is a folder of HTML pages installed beside the program ("help");
// a page is opened with the desktop's default handler. Page names are
// reduced to the characters a-z, 0-9 and "_" plus ".html", so a name can
// never lead out of the help folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace talvoc::ide {

inline constexpr std::string_view kHelpContentsPage = "index.html";
inline constexpr std::string_view kHelpManualPage = "manual_contents.html";
inline constexpr std::string_view kHelpCaption = "Help";

// The page of a keyword: "VAL$" gives "kwd_val_.html", "GO TO" "kwd_goto.html".
std::string KeywordHelpPage(std::string_view keyword);

// A page name reduced to [a-z0-9_] (letters lowered) plus ".html"; a final
// ".html" of the name is dropped first. Empty when nothing is left.
std::string SafeHelpPageName(std::string_view page);

// The folder of the help pages (beside the program).
std::filesystem::path HelpFolder();

struct HelpLookup {
  std::optional<std::filesystem::path> Page;  // the file to open
  std::string Message;                        // why there is none
};
// Finds a page in a help folder: the file must exist there as a regular
// file inside the folder.
HelpLookup FindHelpPage(const std::filesystem::path& folder, std::string_view page);

}  // namespace talvoc::ide
