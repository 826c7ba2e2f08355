#include "ide/help_pages.h"

#include <system_error>

#include "files/ascii.h"
#include "platform/paths.h"

namespace talvoc::ide {
namespace fs = std::filesystem;

std::string KeywordHelpPage(std::string_view keyword) {
  std::string word(keyword);
  if (word == "VAL$") word = "VAL_";
  if (!word.empty() && word.back() == '$') word.pop_back();
  std::string page = "kwd_";
  for (char c : word)
    if (c != ' ') page += LowerAscii(c);
  return SafeHelpPageName(page + ".html");
}

std::string SafeHelpPageName(std::string_view page) {
  constexpr std::string_view kHtml = ".html";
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

fs::path HelpFolder() { return platform::ExecutableFolder() / "help"; }

HelpLookup FindHelpPage(const fs::path& folder, std::string_view page) {
  HelpLookup out;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    out.Message = "The help pages are not installed.\rThey are looked for in the folder\r" +
                  folder.string();
    return out;
  }
  const std::string name = SafeHelpPageName(page);
  const fs::path base = fs::canonical(folder, ec);
  const fs::path file = name.empty() ? fs::path() : fs::weakly_canonical(base / name, ec);
  if (name.empty() || ec || file.parent_path() != base || !fs::is_regular_file(file, ec)) {
    out.Message = "The help page '" + (name.empty() ? std::string(page) : name) +
                  "' is not installed.";
    return out;
  }
  out.Page = file;
  return out;
}

}  // namespace talvoc::ide
