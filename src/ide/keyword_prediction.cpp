/*
 * Completes a half-typed BASIC keyword: the word is upper-cased and respaced to the table's
 * spelling, then the keyword table is scanned from its first letter on, and mode picks between the
 * first statement match and the first other match.
 */
#include "ide/keyword_prediction.h"

#include "basic/keywords.h"

namespace talvoc::ide {

std::string PredictKeyword(std::string_view typed, int mode) {
  std::string word;
  for (char c : typed) word.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  if (word.empty()) return {};
  if (word.size() > 2 && word.compare(0, 2, "GO") == 0 && (word[2] == 'S' || word[2] == 'T'))
    word.insert(2, " ");
  if (word.size() > 3 && word.compare(0, 3, "DEF") == 0 && word[3] == 'F') word.insert(3, " ");
  if (word[0] < 'A' || word[0] > 'Z') return {};
  // Zero means no match yet, so the first match in table order is kept.
  int statementHit = 0, restHit = 0;
  for (int i = basic::KeywordLetterIndex[static_cast<size_t>(word[0] - 'A')];
       i <= basic::kParserKeywordCount; ++i) {
    const std::string_view name = basic::KeywordNames[static_cast<size_t>(i)];
    if (name.size() < word.size() || name.compare(0, word.size(), word) != 0) continue;
    const bool statement = basic::KeywordCodes[static_cast<size_t>(i)] < basic::kFirstNonStatementCode;
    if (statement && !statementHit) statementHit = i;
    if (!statement && !restHit) restHit = i;
  }
  int hit = 0;
  if (mode == 0) hit = statementHit;
  else if (mode == 1) hit = restHit;
  else if (mode == 2) hit = statementHit ? statementHit : restHit;
  if (!hit) return {};
  const std::string_view keyword = basic::KeywordNames[static_cast<size_t>(hit)];
  if (keyword.size() == word.size()) return {};
  // The length is that of the respaced word: GOS became GO S, so GO SUB yields SUB.
  return std::string(keyword.substr(word.size() - 1));
}

}  // namespace talvoc::ide
