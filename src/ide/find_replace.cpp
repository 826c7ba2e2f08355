/*
 * Keeps the list of used terms, turns a typed expression into search text, builds the result
 * messages and drives replacement. RunReplace touches the text only through SearchTarget: Find
 * decides what matches, while the loop here moves the start point between calls.
 */
#include "ide/find_replace.h"

#include <algorithm>

#include "basic/evaluator.h"

namespace talvoc::ide {

void RememberTerm(std::vector<std::string>& terms, const std::string& term) {
  terms.erase(std::remove(terms.begin(), terms.end(), term), terms.end());
  terms.insert(terms.begin(), term);
}

std::string EvaluationErrorText(std::string_view text) {
  if (text.starts_with("  ")) text.remove_prefix(2);
  return std::string(text);
}

EvaluatedTerm EvaluateSearchTerm(basic::ExpressionEvaluator& evaluator, Machine& m,
                                 std::string_view term) {
  EvaluatedTerm out;
  basic::TExpression e(term);
  if (!evaluator.EvaluateExpression(m, e)) return out;
  // A number such as 2+3 is evaluated again as STR$(2+3), which gives the text 5; an error from
  // either pass ends in the rkError test below.
  if (e.ResultKind == basic::rkNumber) {
    basic::TExpression printed("STR$(" + std::string(term) + ")");
    if (!evaluator.EvaluateExpression(m, printed)) return out;
    e = std::move(printed);
  }
  if (e.ResultKind == basic::rkError) {
    out.Error = EvaluationErrorText(e.ResultText);
    return out;
  }
  out.Ok = true;
  out.Term = e.ResultText;
  return out;
}

std::string NotFoundText(std::string_view term) {
  std::string text = "'";
  text.append(term);
  text.append("' Not found.");
  return text;
}

std::string ReplacedText(int count, std::string_view term) {
  std::string text = "Replaced " + std::to_string(count) + " Instances of \r'";
  text.append(term);
  text.push_back('\'');
  return text;
}

int RunReplace(SearchTarget& target, const ReplaceRequest& request) {
  if (request.Term.empty()) return 0;
  const int inserted = static_cast<int>(request.Replacement.size());
  TextPoint from = request.From;
  int count = 0;
  while (auto at = target.Find(request.Term, from, request.Forward, request.CaseSensitive)) {
    target.Replace(*at, request.Term.size(), request.Replacement);
    ++count;
    if (!request.All) break;
    from = *at;
    if (request.Forward) {
      // Replacing at column 3 with 4 characters resumes at column 7.
      from.Column += inserted;
    } else {
      from.Column -= 1;
      if (from.Line <= 1 && from.Column < 1) break;
    }
  }
  return count;
}

}  // namespace talvoc::ide
