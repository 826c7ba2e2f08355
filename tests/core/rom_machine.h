// A 48K machine booted on the real ROM (unpatched: no traps), with the
// sound, printer and console devices on the machine's own port bus. For
// tests that let the ROM drive the devices.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "core/devices.h"
#include "core/machine.h"
#include "core/ports.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "core/testdata.h"

namespace talvoc::testing {

class RomMachine : public ::testing::Test {
 protected:
  Machine m;
  SpectrumDevices dev;
  SpectrumBus bus{&dev, nullptr, nullptr, nullptr};

  // Loads the ROM and boots to the editor; false (test skipped) without it.
  void Boot() {
    const auto rom = platform::FindDataFile({"48.rom", "48.Rom"});
    if (!rom) MISSING_TEST_INPUT() << "48K ROM not found (TALVOC_ROM_DIR)";
    const auto bytes = platform::ReadWholeFile(*rom);
    ASSERT_TRUE(bytes && bytes->size() == 0x4000);
    std::copy(bytes->begin(), bytes->end(), m.Rom48Image.begin());
    dev.Attach(m);
    m.SetIoBus(&bus);
    m.ResetMachine();
    m.CPU.Running = 1;
    for (int frame = 0; frame < 200; ++frame) RunOneFrame();
  }

  // As the idle pump does: a frame that stopped on a breakpoint is not ended.
  void RunOneFrame() {
    m.RunFrame();
    if (!m.CPUBreakHit) m.EndFrame();
  }

  // Calls a ROM routine and runs frames until it returns (to a JR $ at
  // 8000h, where a breakpoint stops the machine).
  void CallRom(uint16_t address, int maxFrames) {
    m.Memory[0x8000] = 0x18;  // JR $
    m.Memory[0x8001] = 0xFE;
    m.PushWord(0x8000);
    m.CPU.PC = address;
    m.CPUBreakpoints[0x8000] = 1;
    for (int frame = 0; frame < maxFrames && !m.CPUBreakHit; ++frame) RunOneFrame();
    EXPECT_EQ(m.CPU.PC, 0x8000) << "the ROM routine did not return";
    m.CPUBreakpoints[0x8000] = 0;
    m.CPUBreakHit = 0;
  }
};

}  // namespace talvoc::testing
