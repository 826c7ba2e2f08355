// A Z80 program talks to the console device through the machine's ports:
// it writes a line, closes it into the log and reads typed text back.
#include <gtest/gtest.h>

#include "core/devices.h"
#include "core/machine.h"
#include "core/ports.h"

using namespace talvoc;

TEST(ConsolePorts, ProgramWritesALineAndReadsInputBack) {
  Machine m;
  SpectrumDevices dev;
  SpectrumBus bus(&dev, nullptr, nullptr, nullptr);
  dev.Attach(m);
  m.SetIoBus(&bus);
  const uint8_t program[] = {
      0x01, 0xEB, 0x04,        // LD BC,04EBh
      0xAF,                    // XOR A
      0xED, 0x79,              // OUT (C),A        start a line
      0x21, 0x00, 0x90,        // LD HL,9000h      the text
      0x06, 0x05,              // LD B,05h         BC = 05EBh
      0x7E,                    // loop: LD A,(HL)
      0xB7,                    // OR A
      0x28, 0x05,              // JR Z,done
      0xED, 0x79,              // OUT (C),A
      0x23,                    // INC HL
      0x18, 0xF7,              // JR loop
      0x06, 0x04,              // done: LD B,04h
      0x3E, 0xFF,              // LD A,FFh
      0xED, 0x79,              // OUT (C),A        close the line into the log
      0x3E, 0x02,              // LD A,2
      0xED, 0x79,              // OUT (C),A        index 2
      0x06, 0x05,              // LD B,05h
      0xED, 0x78,              // IN A,(C)         the character at 3
      0x32, 0x00, 0xA0,        // LD (A000h),A
      0x76,                    // HALT
  };
  std::copy(std::begin(program), std::end(program), m.Memory.begin() + 0x8000);
  const char text[] = " Hi there ";
  std::copy(std::begin(text), std::end(text), m.Memory.begin() + 0x9000);
  m.CPU.PC = 0x8000;
  m.CPU.SP = 0xFF00;
  m.CPU.Running = 1;
  m.RunFrame();
  ASSERT_EQ(dev.Console.Log.size(), 1u);
  EXPECT_EQ(dev.Console.Log[0], "Hi there");
  EXPECT_EQ(dev.Console.InputText, " Hi there ");
  EXPECT_EQ(m.Memory[0xA000], 'i');
}
