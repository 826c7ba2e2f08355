// Port decoding: ULA, ULAplus, AY, printer, console, paging, inert ports.
#include <gtest/gtest.h>

#include <memory>

#include "core/devices.h"
#include "core/machine.h"
#include "core/ports.h"
#include "core/render.h"
#include "files/settings.h"

namespace talvoc {
namespace {

// Drives the machine's port reads and writes through a real bus and checks which device answers,
// from the address bits and the option switches. The fixture wires machine, devices, display and
// settings together, and the tests then look at device state directly. Members are built in the
// order declared, so settings must stay above display, and both of them and dev above bus, which
// takes their addresses. The bus reads the options at each access, so a test can switch one off
// halfway.
struct PortsFixture : ::testing::Test {
  std::unique_ptr<Machine> m = std::make_unique<Machine>();
  std::unique_ptr<SpectrumDevices> dev = std::make_unique<SpectrumDevices>();
  Settings settings;
  Display display{settings};
  SpectrumBus bus{dev.get(), nullptr, &display, &settings};
  PortsFixture() {
    dev->Attach(*m);
    m->SetIoBus(&bus);
  }
};

TEST_F(PortsFixture, UlaKeyboardRead) {
  m->KeyboardPorts[0] = 0xFE;  // CAPS SHIFT held
  // A low bit in the high address byte selects a half-row: FEh selects row 0, and bit 6 reads 0
  // here, so FEh becomes BEh.
  EXPECT_EQ(m->PortIn(0xFEFE), 0xBE);
  EXPECT_EQ(m->PortIn(0xFDFE), 0xBF);
  m->KeyboardPorts[7] = 0xEF;  // B held
  EXPECT_EQ(m->PortIn(0x00FE), 0xAE);  // all eight half-rows ANDed
}

TEST_F(PortsFixture, UlaWriteSetsBorderBeeperAndLastFE) {
  m->CPU.BorderChanged = 0;
  m->PortOut(0x00FE, 0x17);
  // 17h is border 7 with bit 4, the beeper, set; the colour is repeated in all four bytes of the
  // fill.
  EXPECT_EQ(m->CPU.BorderFill, 0x07070707u);
  EXPECT_TRUE(m->CPU.BorderChanged);
  EXPECT_EQ(dev->Snd.BeeperLevel, 1);
  EXPECT_EQ(m->CPU.LastFE, 0x17);
  m->CPU.BorderChanged = 0;
  m->PortOut(0x12FE, 0x07);  // same colour: no repaint; beeper off
  EXPECT_FALSE(m->CPU.BorderChanged);
  EXPECT_EQ(dev->Snd.BeeperLevel, 0);
}

TEST_F(PortsFixture, UlaPlusPorts) {
  m->PortOut(0xBF3B, 0x00);
  m->PortOut(0xFF3B, 0x1C);
  // Palette entries are GGGRRRBB, so 1Ch (000 111 00) is full red.
  EXPECT_EQ(display.UlaPlusPalette[0], platform::Rgb(255, 0, 0));
  EXPECT_EQ(m->PortIn(0xFF3B), 0x1C);
  // 40h selects the mode register instead of a palette entry.
  m->PortOut(0xBF3B, 0x40);
  m->PortOut(0xFF3B, 0x01);
  EXPECT_EQ(display.UlaPlusMode, 1);
  EXPECT_EQ(m->PortIn(0xFF3B), 1);
  EXPECT_FALSE(dev->Printer.MotorOn) << "ULAplus writes do not reach the printer";
  // A reset switches the 64-colour mode off; the entries stay.
  m->ResetMachine();
  EXPECT_EQ(display.UlaPlusMode, 0);
  EXPECT_EQ(display.UlaPlusColours[0], 0x1C);
}

TEST_F(PortsFixture, UlaPlusOptionOffFallsThroughToPrinter) {
  settings.Opt_64Colours = false;
  m->PortOut(0xFF3B, 0x00);  // bit 2 clear: motor on
  EXPECT_TRUE(dev->Printer.MotorOn);
  EXPECT_EQ(display.UlaPlusColours[0], 0);
  // Address bit 2 is clear in 3Bh, which is what the printer answers to.
  EXPECT_EQ(m->PortIn(0xFF3B), dev->Printer.PrinterStatus());
}

TEST_F(PortsFixture, ConsolePortsAlsoReachThePrinter) {
  m->PortOut(0x05EB, 'H');
  EXPECT_EQ(dev->Console.InputText, "H");
  EXPECT_EQ(m->PortIn(0x05EB), dev->Console.DataRead());
  EXPECT_TRUE(dev->Printer.MotorOn);  // 'H' has bit 2 clear
  settings.Opt_ConsoleAddon = false;
  m->PortOut(0x05EB, 'I');
  EXPECT_EQ(dev->Console.InputText, "H");
}

TEST_F(PortsFixture, AyPorts) {
  m->PortOut(0xFFFD, 0x17);  // register 7 (low nibble), the whole value remembered
  EXPECT_EQ(dev->AY.LastFFFD, 0x17);
  m->PortOut(0xBFFD, 0x38);
  EXPECT_EQ(dev->AY.AYRegisters[7], 0x38);
  EXPECT_EQ(m->PortIn(0xFFFD), 0x38);
  m->PortOut(0xFFFD, 15);
  // 38h in register 7 leaves bit 7 clear, making port B an input, so this read depends on the
  // write above.
  EXPECT_EQ(m->PortIn(0xFFFD), 0xFF) << "port B set to input";
}

TEST_F(PortsFixture, PagingPortAndUnusedPorts) {
  m->Rom128Loaded = 1;
  m->Plus2Rom.fill(0x77);
  m->PortOut(0x7FFD, 0x03);
  EXPECT_EQ(m->CPU.RamBank, 3);
  EXPECT_EQ(m->Memory[0], 0x77);
  // Were this decoded as paging, bank 4 would replace bank 3.
  m->PortOut(0x7FFF, 0x04);  // A1 set: not the paging port
  EXPECT_EQ(m->CPU.RamBank, 3);
  EXPECT_EQ(m->PortIn(0x00FF), 0xFF);
}

TEST_F(PortsFixture, InertWhileTheEvaluatorRuns) {
  m->EvaluatorRunning = 1;
  // Every key reads as held, so a read that reached the ULA could not give FFh.
  m->KeyboardPorts.fill(0x00);
  EXPECT_EQ(m->PortIn(0xFEFE), 0xFF);
  EXPECT_EQ(m->PortIn(0xFF3B), 0xFF);
  m->PortOut(0x00FE, 0x05);
  m->PortOut(0xFFFD, 0x07);
  m->PortOut(0xBFFD, 0x00);
  EXPECT_EQ(m->CPU.BorderFill, 0u);
  EXPECT_EQ(dev->AY.AYSelect, 0);
}

}  // namespace
}  // namespace talvoc
