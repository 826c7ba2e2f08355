#include "basic/evaluator.h"

#include <cstring>

#include "basic/char_codes.h"
#include "basic/edit_line.h"
#include "basic/program_area.h"
#include "basic/rom_machine.h"
#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "core/system_variables.h"
#include "basic/tokeniser.h"
#include "core/machine.h"
#include "core/reports.h"

namespace talvoc::basic {
namespace {

// ROM addresses.
constexpr uint16_t kScanning = 0x24FB;  // SCANNING, the expression scanner
constexpr uint16_t kErrorExit = 0x0055;  // ERROR-3: report code in L
// The reset path and the main loop: the expression tried to leave the scanner.
constexpr uint16_t kStartNew = 0x11CB, kRamSet = 0x1219, kMain1 = 0x12A9;
// SCANNING's return address, put on the private stack.
constexpr uint16_t kReturnMark = 0xFFFF;
constexpr uint16_t kErrNrAddress = 0x5C3A;  // IY while the ROM runs BASIC

constexpr uint8_t kFlagsRunMode = 0x80;   // FLAGS bit 7: executing, not checking
constexpr uint8_t kFlagsNumeric = 0x40;   // FLAGS bit 6: the last value is a number
constexpr uint8_t kFlagxInput = 0x20;     // FLAGX bit 5: INPUT mode

// Report codes (report number minus one).
constexpr uint8_t kReportOutOfMemory = 3;  // "4 Out of memory"
constexpr uint8_t kReportNonsense = 11;    // "C Nonsense in BASIC"

// How often the loop looks at the clock, in instructions.
constexpr uint32_t kClockInterval = 1024;
constexpr auto kPollInterval = std::chrono::milliseconds(10);

bool IsAsciiLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Hexadecimal literals "$1F" outside string literals become decimal numbers,
// read as signed 32-bit values ("$FFFFFFFF" is -1). A "$" right after a
// letter or digit ends a name (CHR$, a$) and stays, and so does a "$" with no
// hexadecimal digit after it, or with more than eight. Escape groups are
// passed over.
std::string ReplaceHexLiterals(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inQuotes = false;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\\') {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (c == '"') inQuotes = !inQuotes;
    if (c == '$' && !inQuotes && (i == 0 || !IsAsciiLetterOrDigit(text[i - 1]))) {
      size_t end = i + 1;
      uint32_t value = 0;
      while (end < text.size() && HexDigit(text[end]) >= 0)
        value = (value << 4) | static_cast<uint32_t>(HexDigit(text[end++]));
      const size_t digits = end - i - 1;
      if (digits > 0 && digits <= 8) {
        out += std::to_string(static_cast<int32_t>(value));
        i = end;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

void SetSystemError(TExpression& e, std::string_view message) {
  e.ResultKind = rkError;
  e.Value = 1.0L;
  e.ReportCode = 0;
  e.ResultText = message;
}

void SetReport(TExpression& e, uint8_t code, long double position) {
  e.ResultKind = rkError;
  e.Value = position;
  e.ReportCode = code;
  e.ResultText = SpectrumErrors[ReportIndexFromErrNr(code)].Title;
}

// Where CH_ADD stands in the edit line.
long double LinePosition(const Machine& m) {
  return static_cast<int>(m.GetWord(sysvar::CH_ADD)) - static_cast<int>(m.GetWord(sysvar::E_LINE));
}

}  // namespace

ExpressionEvaluator::ExpressionEvaluator(std::span<const uint8_t> rom,
                                         std::chrono::milliseconds timeLimit)
    : machine_(MakeRomMachine(rom)), timeLimit_(timeLimit) {}

ExpressionEvaluator::~ExpressionEvaluator() = default;

// A fresh copy of the live RAM and registers with the expression in the edit
// line, set to enter SCANNING. False when the line does not fit in memory.
bool ExpressionEvaluator::Prepare(const Machine& live, const TExpression& e, bool syntaxPass) {
  Machine& m = *machine_;
  m.PageROM(false);  // the ROM as loaded, whatever the last run left
  std::memcpy(m.Memory.data() + 0x4000, live.Memory.data() + 0x4000, 0xC000);
  m.CPU = live.CPU;
  TCPUState& c = m.CPU;
  // A halted copy would only turn on its HALT; no interrupt is ever given.
  c.Halted = 0;
  c.IntPending = 0;
  c.EIDelay = 0;
  // The ROM's BASIC reaches its system variables through IY; a program's
  // machine code stopped in the monitor may have it elsewhere.
  c.IY = kErrNrAddress;
  // SCANNING returns to FFFF through the word at the top of the stack; a
  // stack pointer outside RAM is moved so that the ROM is never written.
  if (c.SP < 0x4000 || c.SP > 0xFFFE) c.SP = 0xFFFE;
  m.CPUBreakHit = 0;
  m.ExitFuncActive = 0;
  m.ExitFuncDepth = 0;
  m.TypedChars.clear();
  m.PasteLines.clear();

  // The expression goes into the edit line at E_LINE even when the live
  // machine stands in INPUT.
  m.Memory[sysvar::FLAGX] &= static_cast<uint8_t>(~kFlagxInput);
  if (!SetEditLineText(m, e.Tokens)) return false;
  if (syntaxPass)
    m.Memory[sysvar::FLAGS] &= static_cast<uint8_t>(~kFlagsRunMode);
  else
    m.Memory[sysvar::FLAGS] |= kFlagsRunMode;
  m.PutWord(sysvar::CH_ADD, m.GetWord(sysvar::E_LINE));

  m.PutWord(c.SP, kReturnMark);
  c.PC = kScanning;
  return true;
}

ExpressionEvaluator::RunEnd ExpressionEvaluator::Run(TExpression& e) {
  Machine& m = *machine_;
  TCPUState& c = m.CPU;
  const uint16_t returnSP = static_cast<uint16_t>(c.SP + 2);
  auto lastPoll = std::chrono::steady_clock::now();
  for (uint32_t count = 1;; ++count) {
    m.ExecuteInstruction();
    if (stopRequested_.load(std::memory_order_relaxed)) return RunEnd::Stopped;
    if (count % kClockInterval == 0) {
      const auto now = std::chrono::steady_clock::now();
      if (now - started_ >= timeLimit_) {
        SetSystemError(e, kEvalTimedOut);
        return RunEnd::Finished;
      }
      if (poll_ && now - lastPoll >= kPollInterval) {
        lastPoll = now;
        poll_();
        if (stopRequested_.load(std::memory_order_relaxed)) return RunEnd::Stopped;
      }
    }
    const uint16_t pc = c.PC;
    if (c.Halted || pc == kStartNew || pc == kRamSet || pc == kMain1) {
      SetSystemError(e, kEvalIllegal);
      return RunEnd::Finished;
    }
    if (pc == kErrorExit) {
      SetReport(e, c.L, LinePosition(m));
      return RunEnd::Finished;
    }
    if (pc == kReturnMark && c.SP == returnSP) return RunEnd::Returned;
  }
}

void ExpressionEvaluator::ReadResult(TExpression& e) {
  const Machine& m = *machine_;
  const uint16_t top = static_cast<uint16_t>(m.GetWord(sysvar::STKEND) - 5);
  e.ReportCode = 0;
  if (m.Memory[sysvar::FLAGS] & kFlagsNumeric) {
    e.ResultKind = rkNumber;
    e.Value = SpectrumToFloat(MemoryToString(m, top, 5));
    e.ResultText.clear();
  } else {
    // A string entry: its start (bytes 1-2) and length (bytes 3-4).
    const uint16_t start = m.GetWord(static_cast<uint16_t>(top + 1));
    const uint16_t length = m.GetWord(static_cast<uint16_t>(top + 3));
    e.ResultKind = rkString;
    e.Value = 0;
    e.ResultText = EscapeSpectrumText(MemoryToString(m, start, length));
  }
}

bool ExpressionEvaluator::EvaluateExpression(Machine& live, TExpression& e) {
  if (running_) return false;
  if (live.Rom128Paged) {
    SetSystemError(e, kEvalUnavailable128k);
    return true;
  }
  Machine& m = *machine_;
  running_ = true;
  m.EvaluatorRunning = 1;
  stopRequested_.store(false, std::memory_order_relaxed);
  started_ = std::chrono::steady_clock::now();

  if (e.Tokens.empty()) e.SyntaxChecked = false;  // nothing checked to run
  bool completed = true;
  bool prepared = false;
  bool runPass = e.SyntaxChecked;
  if (!e.SyntaxChecked) {
    if (e.Tokens.empty()) {
      e.Text = ReplaceHexLiterals(e.Text);
      e.Tokens = TokeniseLine(UnescapeSpectrumText(e.Text), false);
    }
    if (e.Tokens.empty()) {
      SetReport(e, kReportNonsense, 0);  // nothing to scan
    } else if (!(prepared = Prepare(live, e, true))) {
      SetReport(e, kReportOutOfMemory, 0);
    } else {
      switch (Run(e)) {
        case RunEnd::Returned:
          if (m.GetByte(m.GetWord(sysvar::CH_ADD)) != kEndOfLine) {
            // More text after the expression.
            SetReport(e, kReportNonsense, LinePosition(m));
          } else {
            // The line as the ROM completed it, with its own hidden numbers.
            e.Tokens = GetEditLineText(m);
            e.SyntaxChecked = true;
            runPass = true;
          }
          break;
        case RunEnd::Stopped: completed = false; break;
        case RunEnd::Finished: break;
      }
    }
  }
  if (runPass) {
    if (!Prepare(live, e, false)) {
      SetReport(e, kReportOutOfMemory, 0);
    } else {
      prepared = true;
      switch (Run(e)) {
        case RunEnd::Returned: ReadResult(e); break;
        case RunEnd::Stopped: completed = false; break;
        case RunEnd::Finished: break;
      }
    }
  }
  // RND in the expression moves the live machine's random sequence on.
  if (prepared) live.PutWord(sysvar::SEED, m.GetWord(sysvar::SEED));
  m.EvaluatorRunning = 0;
  running_ = false;
  return completed;
}

long double ExpressionEvaluator::EvaluateNumber(Machine& live, std::string_view text, int def) {
  TExpression e(text);
  if (!EvaluateExpression(live, e) || e.ResultKind != rkNumber) return def;
  return e.Value;
}

}  // namespace talvoc::basic
