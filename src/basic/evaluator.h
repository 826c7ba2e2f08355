// The expression evaluator: a BASIC expression is computed by the Spectrum
// ROM's own expression scanner (SCANNING), run on a private machine that
// holds a copy of the live machine's RAM and registers. The expression sees
// the program's variables; nothing the evaluation does reaches the live
// machine except the random-number seed (SEED), so RND moves the live
// machine's sequence on.
//
// The first evaluation of an expression runs the scanner twice: in the ROM's
// syntax-checking mode, which also inserts the hidden 5-byte numbers, then in
// run mode. The record keeps the line as the ROM completed it, so later
// evaluations run only the second pass, on the same bytes every time.
//
// Watches, breakpoint conditions, the evaluate box and the numeric fields of
// the dialogs all evaluate through here, on the caller's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace talvoc {
class Machine;
}

namespace talvoc::basic {

enum TResultKind : uint8_t { rkString = 0, rkNumber = 1, rkError = 2 };

// One expression, owned by its user (a watch, a breakpoint, a dialog).
struct TExpression {
  // False: the next evaluation starts with the syntax pass; true: it goes
  // straight to the run pass with Tokens as they stand.
  bool SyntaxChecked = false;
  // As the user wrote it: plain text with "\" escapes and "$" hexadecimal
  // literals ("$FF"). The evaluation writes the hexadecimal literals back
  // into it as decimal numbers.
  std::string Text;
  // The token form of Text, filled by the first evaluation when empty; after
  // a clean syntax pass, the line as the ROM completed it (its own hidden
  // numbers included).
  std::string Tokens;
  // A string result (escaped, without quotes) or the error text; empty after
  // a numeric result.
  std::string ResultText;
  // The numeric result; 0 after a string; 1 after a system error; after a
  // ROM report, where in the line the ROM stopped (offset from its start).
  long double Value = 0;
  uint8_t ResultKind = rkString;
  // After a ROM report its code byte (report number minus one, so "2
  // Variable not found" is 1); 0 for the system's own errors.
  uint8_t ReportCode = 0;

  TExpression() = default;
  explicit TExpression(std::string_view text) : Text(text) {}
  // A new text: the next evaluation tokenises and checks it afresh.
  void SetText(std::string_view text) {
    Text = text;
    Tokens.clear();
    SyntaxChecked = false;
  }
};

// The system's own evaluation errors (ResultKind rkError, Value 1,
// ReportCode 0).
inline constexpr std::string_view kEvalUnavailable128k = "  Evaluations unavailable in 128k mode.";
inline constexpr std::string_view kEvalTimedOut = "  The evaluation timed out.";
inline constexpr std::string_view kEvalIllegal = "  Illegal Evaluation.";

class ExpressionEvaluator {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeLimit{5000};

  // rom: the unpatched 16 KB 48K ROM image.
  explicit ExpressionEvaluator(std::span<const uint8_t> rom,
                               std::chrono::milliseconds timeLimit = kDefaultTimeLimit);
  ~ExpressionEvaluator();
  ExpressionEvaluator(const ExpressionEvaluator&) = delete;
  ExpressionEvaluator& operator=(const ExpressionEvaluator&) = delete;

  // Evaluates e in place against the present state of live. Returns false
  // when the evaluation was stopped by RequestStop (no result is set) or when
  // it was asked for while one already runs (from the poll callback; e is
  // left alone); true otherwise, a result or an error having been set.
  bool EvaluateExpression(Machine& live, TExpression& e);

  // Evaluates text as a fresh expression: its value when the result is a
  // number, else def (the dialogs pass -1 to spot bad input).
  long double EvaluateNumber(Machine& live, std::string_view text, int def);

  // True while the private machine runs.
  bool Running() const { return running_; }
  // Ends the running evaluation early (safe from any thread, and from the
  // poll callback). Each evaluation starts with the request cleared.
  void RequestStop() { stopRequested_.store(true, std::memory_order_relaxed); }

  // Wall-clock time an evaluation may take before it ends with
  // kEvalTimedOut.
  void SetTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }
  std::chrono::milliseconds TimeLimit() const { return timeLimit_; }
  // Called every few milliseconds while an evaluation runs, so that a window
  // can let its events (a Stop button) through meanwhile.
  void SetPollCallback(std::function<void()> poll) { poll_ = std::move(poll); }

  // The private machine (its memory and registers as the last run left them).
  const Machine& PrivateMachine() const { return *machine_; }

 private:
  enum class RunEnd { Returned, Stopped, Finished };
  bool Prepare(const Machine& live, const TExpression& e, bool syntaxPass);
  RunEnd Run(TExpression& e);
  void ReadResult(TExpression& e);

  std::unique_ptr<Machine> machine_;
  std::chrono::milliseconds timeLimit_;
  std::chrono::steady_clock::time_point started_;
  std::function<void()> poll_;
  std::atomic<bool> stopRequested_{false};
  bool running_ = false;
};

}  // namespace talvoc::basic
