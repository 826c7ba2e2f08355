// The syntax part of the keyword help pages, made from the syntax checker's
// own templates, so the pages and the syntax helper cannot disagree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvoc::ide {

// Every keyword of the token table and of the syntax checker's table, once
// each, in token table order followed by the checker's own spellings.
std::vector<std::string> HelpKeywords();

// One syntax line: the template as the syntax helper shows it (colour
// markup removed) and what the keyword makes ("Statement", "Print Item", ...).
struct SyntaxLine {
  std::string Text;
  std::string Kind;
};
// The syntax lines of a keyword: the checker's hint when the keyword has
// just been typed, where the keyword starts a statement or a function, or
// the statement that uses it (TO in FOR, THEN in IF, LINE in SAVE and
// INPUT). Operators and functions without operands have no hint of their
// own: their line is their plain form.
std::vector<SyntaxLine> KeywordSyntax(std::string_view keyword);

// The syntax section of a keyword page ("kwd_goto.html"), as HTML; empty for
// a page of no keyword.
std::string KeywordSyntaxHtml(std::string_view page);

}  // namespace talvoc::ide
