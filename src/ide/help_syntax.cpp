/*
 * Produces the syntax section of a keyword's help page. KeywordSyntaxHtml finds the keywords whose
 * page name matches, and KeywordSyntax gets the lines for each, from a fixed table or by giving
 * the word to the syntax checker and splitting the template it returns into text and kind.
 */
#include "ide/help_syntax.h"

#include <algorithm>
#include <utility>

#include "basic/keywords.h"
#include "basic/parser.h"
#include "ide/help_pages.h"

namespace talvoc::ide {

namespace {

// Words that take their hint from a statement that uses them.
constexpr std::pair<std::string_view, std::string_view> kContexts[] = {
    {"TO", "FOR a=1 TO "},         {"STEP", "FOR a=1 TO 2 STEP "}, {"THEN", "IF a THEN "},
    {"LINE", "SAVE \"a\" LINE "},  {"LINE", "INPUT LINE "},
};

// Words the checker gives no hint of their own: their plain forms.
constexpr std::pair<std::string_view, std::string_view> kPlainForms[] = {
    {"PI", "PI"},
    {"RND", "RND"},
    {"INKEY$", "INKEY$"},
    {"INKEY$", "INKEY$ #Stream"},
    {"BIN", "BIN Binary Number"},
    {"AND", "Value AND Value"},
    {"OR", "Value OR Value"},
    {"<=", "Value <= Value"},
    {">=", "Value >= Value"},
    {"<>", "Value <> Value"},
};

std::string EscapeHtml(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// A checker template without its colour markup, split at the green part
// that names what the whole makes ("[Statement]").
SyntaxLine FromTemplate(const std::string& t) {
  SyntaxLine line;
  std::string* into = &line.Text;
  for (size_t i = 0; i < t.size(); ++i) {
    // Byte 10h and the one after it are markup, and both are skipped. A following 4 sends the rest
    // of the template to Kind, and nothing switches back to Text. A 10h at the very end has no
    // partner and is copied.
    if (t[i] == '\x10' && i + 1 < t.size()) {
      if (t[i + 1] == 4) into = &line.Kind;
      ++i;
      continue;
    }
    *into += t[i];
  }
  const auto trim = [](std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  };
  trim(line.Text);
  trim(line.Kind);
  if (line.Kind.size() >= 2 && line.Kind.front() == '[' && line.Kind.back() == ']')
    line.Kind = line.Kind.substr(1, line.Kind.size() - 2);
  return line;
}

bool IsStatementKeyword(std::string_view keyword) {
  const int code = basic::KeywordCode(keyword);
  return code > 0 && code + 1000 < basic::kFirstNonStatementCode;
}

}  // namespace

std::vector<std::string> HelpKeywords() {
  std::vector<std::string> words;
  const auto add = [&words](std::string_view w) {
    if (std::find(words.begin(), words.end(), w) == words.end()) words.emplace_back(w);
  };
  for (int code = basic::kFirstToken; code <= basic::kLastToken; ++code) add(basic::TokenKeyword(code));
  // Entries are cut at their last hyphen; one without a hyphen is taken whole, as rfind then gives
  // npos.
  for (std::string_view entry : basic::ParserKeywords) add(entry.substr(0, entry.rfind('-')));
  return words;
}

std::vector<SyntaxLine> KeywordSyntax(std::string_view keyword) {
  std::string word(keyword);
  // OPEN # becomes OPEN, so the blank added below follows the bare word.
  if (word == "OPEN #" || word == "CLOSE #") word.resize(word.size() - 2);
  std::vector<SyntaxLine> lines;
  for (const auto& [w, form] : kPlainForms)
    if (w == word) lines.push_back({std::string(form), IsStatementKeyword(word) ? "Statement" : "Expression"});
  if (!lines.empty()) return lines;
  std::vector<std::string> typed;
  for (const auto& [w, context] : kContexts)
    if (w == word) typed.emplace_back(context);
  // A word that is no statement needs one in front of it: SIN is typed as PRINT SIN, while a
  // statement word starts the line itself.
  if (typed.empty()) typed.push_back((IsStatementKeyword(word) ? "" : "PRINT ") + word + " ");
  for (const std::string& text : typed) {
    basic::SyntaxChecker checker;
    lines.push_back(FromTemplate(checker.ParseLine(text).Template));
  }
  return lines;
}

std::string KeywordSyntaxHtml(std::string_view page) {
  std::string html;
  for (const std::string& keyword : HelpKeywords()) {
    // The search goes on after a match, since keywords can share a page, as the comparison
    // operators do.
    if (KeywordHelpPage(keyword) != page) continue;
    for (const SyntaxLine& line : KeywordSyntax(keyword)) {
      html += "<p class=\"syntax\"><code>" + EscapeHtml(line.Text) + "</code>";
      if (!line.Kind.empty()) html += " &nbsp;<small>(" + EscapeHtml(line.Kind) + ")</small>";
      html += "</p>\n";
    }
  }
  // With no matching keyword the result stays empty, so the heading never stands alone.
  return html.empty() ? html : "<h2>Syntax</h2>\n" + html;
}

}  // namespace talvoc::ide
