// The debugger's log: timed lines from REM log statements, breakpoint log
// texts, failing watches and the file and editor services. Only the newest
// lines are kept, so a watch that fails at every statement of a long run
// cannot grow memory without bound.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc {
class Machine;
}
namespace talvoc::basic {
class ExpressionEvaluator;
class SyntaxChecker;
}  // namespace talvoc::basic

namespace talvoc::debugger {

class DebugLog {
 public:
  static constexpr size_t kMaxLines = 100000;

  // The time text in front of every line (the locale's time by default).
  using Clock = std::function<std::string()>;
  explicit DebugLog(Clock clock = {});

  // Appends the time, a blank and text as one line.
  void AddLogLine(std::string_view text);
  void Clear();
  const std::deque<std::string>& Lines() const { return lines_; }
  // Lines dropped from the front since the last Clear (a view keeps its
  // rows in step with this count).
  uint64_t Dropped() const { return dropped_; }
  // Changes since the log was created (a view repaints when it moved).
  uint64_t Version() const { return version_; }

  // Writes the lines ended by LF through a temporary file; false with the
  // reason in *error.
  bool SaveAs(const std::filesystem::path& file, std::string* error = nullptr) const;

 private:
  Clock clock_;
  std::deque<std::string> lines_;
  uint64_t dropped_ = 0;
  uint64_t version_ = 0;
};

// The locale's time text of now.
std::string LocalTimeText();

// The REM log statement at line:statement with the text after "log": the
// line to log ("[10:1] 10", or the checker's message when text is not an
// expression).
std::string LogExpressionText(basic::ExpressionEvaluator* evaluator, Machine& m,
                              basic::SyntaxChecker& checker, int line, int statement,
                              std::string_view text);

// An evaluated expression as a log or watch shows it: a string without
// quotes, a number as FloatToStrDot gives it, an error without its two
// leading blanks.
struct EvaluatedText {
  std::string text;
  bool isError = false;
  bool isNumber = false;
  long double value = 0;
};
EvaluatedText EvaluateToText(basic::ExpressionEvaluator* evaluator, Machine& m, std::string_view text);

// The Evaluate window's history: text goes to the top, an equal entry
// (letter case ignored) leaves its old place.
void AddToEvaluateHistory(std::vector<std::string>& history, std::string_view text);


}  // namespace talvoc::debugger
