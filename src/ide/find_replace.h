// Find and Replace over a text: the terms remembered by the dialogs, a
// search term taken as a BASIC expression, and the replace loop that works
// on the listing and on assembler sources alike through SearchTarget.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc {
class Machine;
namespace basic {
class ExpressionEvaluator;
}
}  // namespace talvoc

namespace talvoc::ide {

// Puts term at the top of a dialog's list of used terms (moving it there
// when it is already listed).
void RememberTerm(std::vector<std::string>& terms, const std::string& term);

// An evaluation error as the boxes show it: the system's own messages lose
// their two leading blanks; a ROM report keeps its code ("6 Number too big").
std::string EvaluationErrorText(std::string_view text);

// A term evaluated as a BASIC expression: a string gives its value, a number
// the text STR$ makes of it. On an evaluation error Error holds the message
// to show and Term is empty.
struct EvaluatedTerm {
  bool Ok = false;
  std::string Term;
  std::string Error;
};
EvaluatedTerm EvaluateSearchTerm(basic::ExpressionEvaluator& evaluator, Machine& m,
                                 std::string_view term);

// Captions of the boxes an evaluation error shows.
inline constexpr std::string_view kFindErrorCaption = "Find error";
inline constexpr std::string_view kSearchTermErrorCaption = "Search Term error";
inline constexpr std::string_view kReplaceTermErrorCaption = "Replace Term error";
inline constexpr std::string_view kFindFinishedCaption = "Find Finished.";
inline constexpr std::string_view kReplaceFinishedCaption = "Replace Finished.";

// "'term' Not found."
std::string NotFoundText(std::string_view term);
// "Replaced n Instances of \r'term'"
std::string ReplacedText(int count, std::string_view term);

// A place in a text: the listing uses line 1 and the 1-based character
// position as the column; an assembler source its 1-based line and column.
struct TextPoint {
  int Line = 1;
  int Column = 1;
  bool operator==(const TextPoint&) const = default;
};

// A text that Replace searches and changes.
class SearchTarget {
 public:
  virtual ~SearchTarget() = default;
  // The first match at or after from (forward) or at or before it
  // (backward); a column of 0 stands for the end of the line before.
  virtual std::optional<TextPoint> Find(std::string_view term, TextPoint from, bool forward,
                                        bool caseSensitive) = 0;
  // Replaces length characters at a match by the replacement.
  virtual void Replace(TextPoint at, size_t length, std::string_view replacement) = 0;
};

struct ReplaceRequest {
  std::string Term;
  std::string Replacement;
  bool Forward = true;
  bool CaseSensitive = false;
  bool All = false;
  TextPoint From;
};

// Replaces the next match from request.From, or with All every match: each
// search goes on after the text just inserted (before the match when going
// backward), so a replacement that holds the term is not found again.
// Returns the number of replacements.
int RunReplace(SearchTarget& target, const ReplaceRequest& request);

}  // namespace talvoc::ide
