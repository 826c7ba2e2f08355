/*
 * Collects log lines stamped with the time, and turns the outcome of evaluating an expression into
 * text. The log is a queue that loses its oldest lines beyond kMaxLines, and version_ rises with
 * each change to it. LogExpressionText checks the syntax first and only then evaluates through
 * EvaluateToText; it returns the text and leaves adding it to the log to the caller.
 */
#include "debugger/debug_log.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "basic/evaluator.h"
#include "basic/parser.h"
#include "ide/window_helpers.h"
#include "platform/file_io.h"

namespace talvoc::debugger {

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  // The returned length is used, so a time that did not fit would give an empty string.
  const size_t n = std::strftime(buf, sizeof buf, "%X", &local);
  return std::string(buf, n);
}

DebugLog::DebugLog(Clock clock) : clock_(clock ? std::move(clock) : Clock(LocalTimeText)) {}

void DebugLog::AddLogLine(std::string_view text) {
  std::string line = clock_();
  line += ' ';
  line += text;
  lines_.push_back(std::move(line));
  while (lines_.size() > kMaxLines) {
    lines_.pop_front();
    // Until the next Clear, dropped_ plus a line's index is a number that stays with that line as
    // older ones go.
    ++dropped_;
  }
  ++version_;
}

void DebugLog::Clear() {
  lines_.clear();
  dropped_ = 0;
  ++version_;
}

bool DebugLog::SaveAs(const std::filesystem::path& file, std::string* error) const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += '\n';
  }
  return platform::WriteFileAtomic(file, text, error);
}

EvaluatedText EvaluateToText(basic::ExpressionEvaluator* evaluator, Machine& m, std::string_view text) {
  EvaluatedText out;
  if (!evaluator) {
    out.text = "Evaluations unavailable.";
    out.isError = true;
    return out;
  }
  basic::TExpression e(text);
  evaluator->EvaluateExpression(m, e);
  if (e.ResultKind == basic::rkNumber) {
    out.isNumber = true;
    out.value = e.Value;
    out.text = FloatToStrDot(static_cast<double>(e.Value));
  } else if (e.ResultKind == basic::rkError) {
    out.isError = true;
    // The first two characters of an error text are left out; a shorter text gives an empty
    // string.
    out.text = e.ResultText.size() >= 2 ? e.ResultText.substr(2) : std::string();
  } else {
    out.text = e.ResultText;
  }
  return out;
}

void AddToEvaluateHistory(std::vector<std::string>& history, std::string_view text) {
  const auto same = [&](const std::string& e) {
    return e.size() == text.size() && std::equal(e.begin(), e.end(), text.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  // The newest spelling wins: "a+1" after "A+1" leaves one entry, "a+1", at the front.
  std::erase_if(history, same);
  history.insert(history.begin(), std::string(text));
}

std::string LogExpressionText(basic::ExpressionEvaluator* evaluator, Machine& m,
                              basic::SyntaxChecker& checker, int line, int statement,
                              std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const basic::TParseError check =
      checker.ParseLine(std::to_string(line) + " PRINT " + std::string(text));
  if (check.Code == basic::kCodeError && !check.Message.empty()) {
    std::string message = check.Message;
    // Without its full stop the message can run on into the statement number.
    if (!message.empty() && message.back() == '.') message.pop_back();
    return message + " in Statement " + std::to_string(check.Statement);
  }
  return "[" + std::to_string(line) + ":" + std::to_string(statement) + "] " +
         EvaluateToText(evaluator, m, text).text;
}

}  // namespace talvoc::debugger
