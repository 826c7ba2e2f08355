// A booted 48K Spectrum whose ROM traps reach a BasicDebugger, with the
// expression evaluator on the unpatched ROM, as the main window wires them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basic/evaluator.h"
#include "basic/spectrum48.h"
#include "core/booted_spectrum.h"
#include "debugger/basic_debugger.h"

namespace talvoc::test {

class DebuggedSpectrum : public HeadlessSpectrum {
 public:
  debugger::BasicDebugger Debugger{[] { return std::string("12:00:00"); }};

  uint8_t BreakpointAt(uint16_t line, uint8_t statement) override { return Debugger.BreakpointAt(line, statement); }
  bool CheckBreakpoint(Machine& m, uint8_t slot) override { return Debugger.CheckBreakpoint(m, slot); }
  bool UpdateWatches(Machine& m) override { return Debugger.UpdateWatches(m); }
  void LogExpression(Machine& m, uint16_t line, uint8_t statement, std::string_view text) override {
    Debugger.LogExpression(m, line, statement, text);
  }
  void ResetDebugState() override { Debugger.ResetDebugState(); }
  void AddCommandToHistory(Machine& m) override { Debugger.History.AddFromEditLine(m); }
  void GosubPush(uint16_t line, uint8_t statement) override { Debugger.GosubPush(line, statement); }
  void GosubPop() override { Debugger.GosubPop(); }
  void GosubClear() override { Debugger.GosubClear(); }
};

class BasicDebuggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rom_ = testing::LoadRom48();
    zx_ = testing_rom::Boot<DebuggedSpectrum>();
    if (!rom_ || !zx_) MISSING_TEST_INPUT() << "ROM images not found (set TALVOC_ROM_DIR)";
    evaluator_ = std::make_unique<basic::ExpressionEvaluator>(*rom_, std::chrono::milliseconds(3000));
    zx_->Debugger.SetEvaluator(evaluator_.get());
  }

  Machine& m() { return zx_->M(); }
  debugger::BasicDebugger& dbg() { return zx_->Debugger; }
  basic::ExpressionEvaluator* eval() { return evaluator_.get(); }

  void Program(const std::vector<std::string>& lines) { testing_rom::PutProgram(m(), lines); }
  // Runs a direct command to its end or to a stop; true when it reached the
  // editor again.
  bool Run(const std::string& command, int frames = 3000) { return zx_->RunDirectCommand(command, frames); }
  // Resumes after a stop, until the next stop or the editor.
  void Continue(int frames = 3000) {
    zx_->Continue();
    zx_->RunUntilStopped(frames);
  }
  // The lines of the screen that a direct command printed at the top.
  std::string PrintAtTop(const std::string& expression) {
    EXPECT_TRUE(Run("CLS: PRINT " + expression)) << expression;
    return zx_->ScreenRow(0);
  }
  uint16_t Ppc() { return m().GetWord(23621); }
  uint8_t Subppc() { return m().Memory[23623]; }

  std::optional<std::vector<uint8_t>> rom_;
  std::unique_ptr<DebuggedSpectrum> zx_;
  std::unique_ptr<basic::ExpressionEvaluator> evaluator_;
};

}  // namespace talvoc::test
