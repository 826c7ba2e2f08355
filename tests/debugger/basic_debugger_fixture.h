// A booted 48K Spectrum with a BasicDebugger installed on its ROM and tape
// traps, and the expression evaluator on the unpatched ROM, as the main
// window wires them.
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
};

class BasicDebuggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rom_ = testing::LoadRom48();
    zx_ = testing_rom::Boot<DebuggedSpectrum>();
    if (!rom_ || !zx_) MISSING_TEST_INPUT() << "ROM images not found (set TALVOC_ROM_DIR)";
    zx_->Zx().SetDebugger(&zx_->Debugger);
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
