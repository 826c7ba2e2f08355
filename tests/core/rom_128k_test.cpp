// 128K BASIC through ROM 0 of the +2 pair: PLAY, the RAM disk, its
// reports, paging from BASIC and the way back to the 48K ROM.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "booted_spectrum.h"
#include "core/system_variables.h"
#include "emulation/keyboard.h"
#include "emulation/program_control.h"
#include "emulation/traps.h"
#include "files/test_util.h"
#include "paging_programs.h"
#include "reference_128.h"

namespace talvoc {
namespace {

using testing_rom::Boot;
using testing_rom::PutProgram;

TEST(Rom128k, BootsWithTheRomPairPatched) {
  auto zx = Boot(true);
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  EXPECT_EQ(m.Rom128Loaded, 1);
  EXPECT_EQ(m.Rom128Paged, 0);
  EXPECT_EQ(m.Plus2Rom[0x05CB], 0xED);
  EXPECT_EQ(m.Plus2Rom[0x1B52], 0xED);
  EXPECT_EQ(zx->ScreenRow(23), "\x7F 1982 Sinclair Research Ltd");
}

TEST(Rom128k, PlayWritesTheSoundChip) {
  auto zx = Boot(true);
  REQUIRE_BOOTED(zx);
  AYChip& ay = zx->Zx().Devices->AY;
  ay.AYRegisters.fill(0);
  ASSERT_TRUE(zx->RunDirectCommand("PLAY \"c\": PRINT 1"));
  EXPECT_EQ(zx->ScreenRow(0), "1") << "the statements after PLAY run in the 48K ROM";
  EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:2");
  EXPECT_NE(ay.AYRegisters[0] | ay.AYRegisters[1], 0) << "tone period of channel A";
  EXPECT_EQ(zx->M().Rom128Paged, 0);
}

TEST(Rom128k, RamDiskSaveCatalogueLoadAndErase) {
  auto zx = Boot(true);
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  PutProgram(m, {"10 PRINT \"hello\""});
  ASSERT_TRUE(zx->RunDirectCommand("SAVE !\"prog\""));
  EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:1");
  ASSERT_TRUE(zx->RunDirectCommand("CAT !"));
  EXPECT_NE(zx->ScreenText().find("prog"), std::string::npos) << zx->ScreenText();
  // NEW keeps the RAM disk; the program comes back from it.
  ASSERT_TRUE(zx->RunDirectCommand("NEW"));
  EXPECT_EQ(basic::CountProgramLines(m), 0);
  ASSERT_TRUE(zx->RunDirectCommand("LOAD !\"prog\""));
  EXPECT_EQ(basic::CountProgramLines(m), 1);
  ASSERT_TRUE(zx->RunDirectCommand("RUN"));
  EXPECT_EQ(zx->ScreenRow(0), "hello");
  ASSERT_TRUE(zx->RunDirectCommand("ERASE !\"prog\""));
  EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:1");
}

TEST(Rom128k, RamDiskReportsPrintTheirOwnTextAndTheRomIsRepaired) {
  auto zx = Boot(true);
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  ASSERT_TRUE(zx->RunDirectCommand("LOAD !\"none\""));
  EXPECT_EQ(zx->ScreenRow(23), "h File does not exist, 0:1");
  EXPECT_EQ(zx->Zx().Traps.LastReportCode, 35);
  // The message written for it is gone again: the ROM is its own.
  EXPECT_EQ(0, std::memcmp(m.Memory.data(), m.Rom48Image.data(), 0x4000));
  ASSERT_TRUE(zx->RunDirectCommand("PRINT 1"));
  EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:1");
  // After the failed LOAD the RAM disk still works.
  PutProgram(m, {"10 PRINT 2"});
  ASSERT_TRUE(zx->RunDirectCommand("SAVE !\"two\": CAT !"));
  EXPECT_NE(zx->ScreenText().find("two"), std::string::npos) << zx->ScreenText();
}

TEST(Rom128k, ReportsFromRom0LeaveTheStackAsTheyFoundIt) {
  auto zx = Boot(true);
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  ASSERT_TRUE(zx->RunDirectCommand("PRINT 1"));
  const uint16_t sp = m.CPU.SP, errSp = m.GetWord(sysvar::ERR_SP);
  struct Case {
    const char* command;
    const char* report;
  };
  for (Case c : {Case{"ERASE !\"q\"", "h File does not exist, 0:1"},
                 {"PLAY \"O9c\"", "n Out of range, 0:1"},
                 {"PLAY \"((((((((c))))))))\"", "d Too many brackets, 0:1"},
                 {"PLAY \"c\",\"c\",\"c\",\"c\",\"c\",\"c\",\"c\",\"c\",\"c\"", "? Unknown error, 0:1"},
                 {"SAVE !\"c\" CODE 0,10: LOAD !\"c\" CODE 0,5", "c CODE error, 0:2"},
                 // raised in ROM 1, which ROM 0 has evaluate the string
                 {"PLAY z$", "2 Variable not found, 0:1"},
                 {"SAVE !z$", "2 Variable not found, 0:1"}}) {
    ASSERT_TRUE(zx->RunDirectCommand(c.command)) << c.command;
    EXPECT_EQ(zx->ScreenRow(23), c.report);
    EXPECT_EQ(m.CPU.SP, sp) << c.command;
    EXPECT_EQ(m.GetWord(sysvar::ERR_SP), errSp);
    EXPECT_EQ(m.CPU.RamBank, 0);
  }
}

// Whatever a 48K program leaves in the printer buffer (a printed row of "#",
// whose second pixel row 7Eh falls on BANKM; a POKE there), the RAM-disk
// statements run as on a 128K machine, and the buffer is the program's again
// afterwards: typed as one line, and with the buffer filled first.
TEST(Rom128k, RamDiskStatementsWorkWhateverThePrinterBufferHolds) {
  struct Case {
    const char* fill;
  };
  for (Case c : {Case{"LPRINT \"###############################\";"}, Case{"POKE 23388,32"}}) {
    SCOPED_TRACE(c.fill);
    auto zx = Boot(true);
    REQUIRE_BOOTED(zx);
    Machine& m = zx->M();
    ASSERT_TRUE(zx->RunDirectCommand("SAVE !\"keep\" CODE 16384,10"));
    ASSERT_TRUE(zx->RunDirectCommand(std::string("CLS: ") + c.fill + ": CAT !", 300)) << "CAT ! did not end";
    EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:3");
    EXPECT_NE(zx->ScreenText().find("keep"), std::string::npos) << zx->ScreenText();

    ASSERT_TRUE(zx->RunDirectCommand(c.fill));
    const std::vector<uint8_t> buffer(m.Memory.begin() + 0x5B00, m.Memory.begin() + 0x5C00);
    ASSERT_TRUE(zx->RunDirectCommand("CLS: CAT !: ERASE !\"none\"", 300)) << "CAT ! did not end";
    EXPECT_EQ(zx->ScreenRow(23), "h File does not exist, 0:3");
    EXPECT_NE(zx->ScreenText().find("keep"), std::string::npos) << zx->ScreenText();
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), m.Memory.begin() + 0x5B00)) << "the printer buffer";
    ASSERT_TRUE(zx->RunDirectCommand("LOAD !\"keep\" CODE 40000: SAVE !\"more\""));
    EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:2");
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), m.Memory.begin() + 0x5B00)) << "the printer buffer";
  }
}

// CAT ! with more files than the screen holds stops at "scroll?", which the
// 128K pair's ROM 1 asks, reading the key matrix: a key goes on; n, space
// and BREAK (a BREAK asked for, as Escape does) stop it with report D. The
// files stay, and the machine is back in the 48K ROM.
TEST(Rom128k, CatalogueScrollTakesAKeyAndBreakStopsItKeepingTheFiles) {
  auto zx = Boot(true);
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  ASSERT_TRUE(zx->RunDirectCommand("FOR i=1 TO 25: SAVE !(\"h\"+STR$ i) CODE 16384,10: NEXT i", 20000));
  const std::array<uint8_t, 5> pointers = m.CurrentRamDiskPointers();
  ASSERT_EQ(pointers[0] | pointers[1] << 8, 0xEBEC - 25 * 20);
  struct Case {
    uint16_t key;  // 0: a BREAK asked for
    const char* report;
  };
  for (Case c : {Case{'Y', "0 OK, 0:2"}, {'N', "D BREAK - CONT repeats, 0:2"}, {vk::Space, "D BREAK - CONT repeats, 0:2"},
                 {0, "D BREAK - CONT repeats, 0:2"}}) {
    SCOPED_TRACE(c.key);
    EXPECT_FALSE(zx->RunDirectCommand("CLS: CAT !", 200));
    ASSERT_NE(zx->ScreenText().find("scroll?"), std::string::npos) << zx->ScreenText();
    zx->Frame();
    ASSERT_NE(zx->ScreenText().find("scroll?"), std::string::npos) << "it waits";
    if (c.key) {
      zx->Zx().Keys.MapPCKey(c.key, 0);
      for (int i = 0; i < 3; ++i) zx->Frame();
      zx->Zx().Keys.MapPCKey(c.key, 1);
    } else {
      RequestBreak(m, zx->Zx().Traps.Run);
    }
    ASSERT_TRUE(zx->RunUntilStopped(300));
    EXPECT_EQ(zx->ScreenRow(23), c.report);
    EXPECT_EQ(m.Rom128Paged, 0);
    EXPECT_EQ(m.CurrentRamDiskPointers(), pointers);
    EXPECT_FALSE(zx->Zx().Traps.Run.BreakRequested) << "the BREAK was taken";
  }
  ASSERT_TRUE(zx->RunDirectCommand("LOAD !\"h25\" CODE 40000: PRINT 1"));
  EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:2");
}

TEST(Rom128k, BankPatternsSurviveSwitchingAndOutZeroReturnsTo48kRom) {
  auto zx = Boot(true);
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  // Below C000h for the stack and variables; ROM 1 (48 BASIC) goes on
  // running the statements while banks are switched.
  ASSERT_TRUE(zx->RunDirectCommand("CLEAR 49151"));
  ASSERT_TRUE(zx->RunDirectCommand(
      "FOR b=0 TO 7: OUT 32765,16+b: POKE 49152,b+100: POKE 65535,b+200: NEXT b: "
      "FOR b=7 TO 0 STEP -1: OUT 32765,16+b: PRINT PEEK 49152;\" \";PEEK 65535: NEXT b: OUT 32765,0"));
  for (int b = 7; b >= 0; --b)
    EXPECT_EQ(zx->ScreenRow(7 - b), std::to_string(b + 100) + " " + std::to_string(b + 200));
  EXPECT_EQ(m.Rom128Paged, 0);
  EXPECT_EQ(0, std::memcmp(m.Memory.data(), m.Rom48Image.data(), 0x4000));
  EXPECT_EQ(m.CPU.RamBank, 0);
  EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:10");
}

// A routine kept in the printer buffer, as loaders keep theirs, that pages
// banks itself with interrupts off: bank 3 with ROM 0 selected, a byte
// written there, then bank 1 with ROM 1 (48K BASIC) for the return to BASIC.
constexpr const char* kPagingRoutine = R"(
        ORG 23456
        DI
        LD BC,7FFDH
        LD A,03H
        OUT (C),A
        LD A,99
        LD (0FFFFH),A
        LD A,11H
        OUT (C),A
        EI
        LD BC,1234
        RET
)";

// A program's own paging, from BASIC's OUT and from machine code's OUT (C),A,
// changes no RAM below C000h: what it leaves at 5B00h-5BFFh (a byte, its
// code under the program counter) stays, ROM 1 is 48K BASIC with its
// commands, and PLAY and the RAM disk work before and after it, giving the
// page back as they found it.
TEST(Rom128k, AProgramsOwnPagingKeepsOneRamAt5B00) {
  auto zx = Boot(true);
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  const std::vector<uint8_t> code = test::PasmoBinary(kPagingRoutine);
  ASSERT_FALSE(code.empty()) << "pasmo is not installed (make setup installs it)";
  std::vector<uint8_t> file(32);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(0x30 + i);
  std::copy(file.begin(), file.end(), m.Memory.begin() + 32768);
  ASSERT_TRUE(zx->RunDirectCommand("CLEAR 49151: PLAY \"c\": SAVE !\"s\" CODE 32768,32"));
  ASSERT_EQ(zx->ScreenRow(23), "0 OK, 0:3");
  std::copy(code.begin(), code.end(), m.Memory.begin() + 23456);

  ASSERT_TRUE(zx->RunDirectCommand("CLS: POKE 23400,42: OUT 32765,17: LET p=PEEK 23400: OUT 32765,0: PRINT p"));
  EXPECT_EQ(zx->ScreenRow(0), "42");
  EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:6");
  const std::vector<uint8_t> page(m.Memory.begin() + 0x5B00, m.Memory.begin() + 0x5C00);
  ASSERT_TRUE(zx->RunDirectCommand("CLS: POKE 65535,7: PRINT USR 23456"));
  EXPECT_EQ(zx->ScreenRow(0), "1234");
  EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:3");
  EXPECT_EQ(m.CPU.RamBank, 1);
  EXPECT_EQ(0, std::memcmp(m.Memory.data(), m.Rom48Image.data(), 0x4000)) << "48K BASIC's ROM";
  ASSERT_TRUE(zx->RunDirectCommand("CLS: PRINT PEEK 65535: OUT 32765,19: PRINT PEEK 65535: OUT 32765,16"));
  EXPECT_EQ(zx->ScreenRow(0), "7");
  EXPECT_EQ(zx->ScreenRow(1), "99");
  EXPECT_TRUE(std::equal(page.begin(), page.end(), m.Memory.begin() + 0x5B00)) << "the page at 5B00h";

  ASSERT_TRUE(zx->RunDirectCommand("CLS: PLAY \"ceg\": CAT !: LOAD !\"s\" CODE 40000: PRINT USR 23456"));
  EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:5");
  EXPECT_NE(zx->ScreenText().find("1234"), std::string::npos) << zx->ScreenText();
  EXPECT_TRUE(std::equal(file.begin(), file.end(), m.Memory.begin() + 40000)) << "the RAM disk's file";
  EXPECT_TRUE(std::equal(page.begin(), page.end(), m.Memory.begin() + 0x5B00)) << "the page at 5B00h";
}

// A program that pages ROM 0 in with its interrupts on comes back; what it
// keeps at 5B00h while it pages banks with ROM 1 selected stays, and the
// page is its own again once ROM 1 is back. PLAY and the RAM disk still
// borrow the page and give it back.
TEST(Rom128k, AProgramThatPagesRom0InKeepsItsPage) {
  auto zx = Boot(true);
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  const std::vector<uint8_t> code = test::PasmoBinary(testing_rom::kRom0WithInterrupts);
  ASSERT_FALSE(code.empty()) << "pasmo is not installed (make setup installs it)";
  for (int i = 0; i < 0x100; ++i) m.Memory[0x5B00 + i] = static_cast<uint8_t>(i ^ 0x5A);
  const std::vector<uint8_t> data(m.Memory.begin() + 0x5B00, m.Memory.begin() + 0x5C00);

  ASSERT_TRUE(zx->RunDirectCommand("CLEAR 49151: OUT 32765,19: PAUSE 2: OUT 32765,17: PAUSE 2: OUT 32765,16"));
  EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:6");
  EXPECT_TRUE(std::equal(data.begin(), data.end(), m.Memory.begin() + 0x5B00)) << "the program's data at 5B00h";

  std::copy(code.begin(), code.end(), m.Memory.begin() + 40000);
  ASSERT_TRUE(zx->RunDirectCommand("CLS: PRINT USR 40000", 500)) << "the program came back";
  EXPECT_EQ(zx->ScreenRow(0), "2");
  EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:2");
  std::vector<uint8_t> own = data;
  own[0x5C] = 0x10;  // BANKM as the program left it
  EXPECT_TRUE(std::equal(own.begin(), own.end(), m.Memory.begin() + 0x5B00)) << "the program's own bytes";

  const std::vector<uint8_t> page(m.Memory.begin() + 0x5B00, m.Memory.begin() + 0x5C00);
  ASSERT_TRUE(zx->RunDirectCommand("CLS: PLAY \"c\": SAVE !\"r\" CODE 40000,40: LOAD !\"r\" CODE 50000: PRINT USR 40000"));
  EXPECT_EQ(zx->ScreenRow(0), "2");
  EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:5");
  EXPECT_EQ(0, std::memcmp(m.Memory.data() + 50000, code.data(), code.size())) << "the RAM disk's file";
  EXPECT_TRUE(std::equal(page.begin(), page.end(), m.Memory.begin() + 0x5B00)) << "the page at 5B00h given back";
}

// The 88 bytes of the page at 5B00h where the 128K ROM keeps its paging
// routines, as they stand at an address.
constexpr size_t kRoutinesSize = 88;
std::vector<uint8_t> RoutinesPage(const Machine& m, uint16_t at) {
  return std::vector<uint8_t>(m.Memory.begin() + at, m.Memory.begin() + at + kRoutinesSize);
}

// The ways a program selects ROM 1 again after its spell in ROM 0.
struct Rom1Way {
  const char* name;
  const char* source;
};
constexpr Rom1Way kRom1Ways[] = {{"ROM 1 by the program's OUT", testing_rom::kRom1ByOwnOut},
                                 {"ROM 1 through SWAP", testing_rom::kRom1BySwap}};

// Fills the page at 5B00h with the program's own bytes; returns them.
std::vector<uint8_t> FillPage(Machine& m) {
  for (int i = 0; i < 0x100; ++i) m.Memory[0x5B00 + i] = static_cast<uint8_t>(i ^ 0xA5);
  return std::vector<uint8_t>(m.Memory.begin() + 0x5B00, m.Memory.begin() + 0x5C00);
}

// A spell in ROM 0 on a 128 (the unpatched pair) and here, ROM 1 selected
// again by the program's own OUT or through SWAP: in the spell the paging
// routines are at 5B00h as the 128's start-up leaves them, and once ROM 1
// is back the page holds what it held before. On the 128 that is the
// routines; here the program's own bytes, the printer buffer of 48K BASIC.
TEST(Rom128k, TheProgramsBytesAt5B00ComeBackWithRom1) {
  auto zx = Boot(true);
  REQUIRE_BOOTED(zx);
  testing_rom::Reference128 reference(testing_rom::Images().Plus2);
  ASSERT_TRUE(reference.M());
  const Machine& r = *reference.M();
  Machine& m = zx->M();
  ASSERT_TRUE(zx->RunDirectCommand("CLEAR 39999"));
  for (const Rom1Way& rom1 : kRom1Ways) {
    SCOPED_TRACE(rom1.name);
    const std::vector<uint8_t> code = test::PasmoBinary(testing_rom::Rom0Spell(rom1.source));
    ASSERT_FALSE(code.empty()) << "pasmo is not installed (make setup installs it)";
    ASSERT_TRUE(reference.Call(code, 40000)) << "the code came back on the 128";
    EXPECT_EQ(RoutinesPage(r, 50100), RoutinesPage(r, 50000)) << "the 128's page in the spell";
    EXPECT_EQ(RoutinesPage(r, 50200), RoutinesPage(r, 50000)) << "the 128's page after the spell";

    std::vector<uint8_t> own = FillPage(m);
    std::copy(code.begin(), code.end(), m.Memory.begin() + 40000);
    ASSERT_TRUE(zx->RunDirectCommand("RANDOMIZE USR 40000"));
    EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:1");
    EXPECT_EQ(RoutinesPage(m, 50100), RoutinesPage(r, 50100)) << "the paging routines in the spell";
    EXPECT_EQ(RoutinesPage(m, 50000), std::vector<uint8_t>(own.begin(), own.begin() + kRoutinesSize));
    EXPECT_EQ(RoutinesPage(m, 50200), RoutinesPage(m, 50000)) << "the program's bytes, ROM 1 back";
    own[0x5C] = 0x10;  // BANKM as the program left it
    EXPECT_TRUE(std::equal(own.begin(), own.end(), m.Memory.begin() + 0x5B00)) << "the page as the run left it";
  }
}

// A program's own selection of ROM 1, by its OUT or through SWAP, ends its
// spell in ROM 0 whatever its stack holds: with a word of the page 5B00h-
// 5B57h pushed before the spell (only data, or its own routine's address
// there, returned into once ROM 1 is back) the page is its own again and
// its routine runs, as on a 128 (the unpatched pair), where the routine,
// outside SWAP, never leaves the page. In the spell the page holds the
// paging routines as the 128's start-up leaves them.
TEST(Rom128k, AProgramsOwnSelectionOfRom1EndsTheSpellWhateverItsStackHolds) {
  auto zx = Boot(true);
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  ASSERT_TRUE(zx->RunDirectCommand("CLEAR 39999"));
  for (const Rom1Way& rom1 : kRom1Ways)
    for (bool ownRoutine : {false, true}) {
      SCOPED_TRACE(std::string(rom1.name) + (ownRoutine ? ", its routine at 5B20h returned into" : ", data pushed"));
      const std::vector<uint8_t> code = test::PasmoBinary(testing_rom::Rom0SpellOverPushedWord(rom1.source, ownRoutine));
      ASSERT_FALSE(code.empty()) << "pasmo is not installed (make setup installs it)";
      testing_rom::Reference128 reference(testing_rom::Images().Plus2);
      ASSERT_TRUE(reference.M());
      const std::vector<uint8_t> routines = RoutinesPage(*reference.M(), 0x5B00);
      const std::optional<uint16_t> on128 = reference.Call(code, 40000);
      ASSERT_TRUE(on128) << "the code came back on the 128";
      EXPECT_EQ(*on128, ownRoutine ? 1234 : 0) << "BC on the 128";

      FillPage(m);
      std::copy(code.begin(), code.end(), m.Memory.begin() + 40000);
      ASSERT_TRUE(zx->RunDirectCommand("CLS: PRINT USR 40000", 500)) << "the code came back";
      EXPECT_EQ(zx->ScreenRow(0), std::to_string(*on128));
      EXPECT_EQ(RoutinesPage(m, 50100), routines) << "the paging routines in the spell";
      EXPECT_EQ(RoutinesPage(m, 50200), RoutinesPage(m, 50000)) << "the program's page, ROM 1 back";
    }
}

// A program's own write of the latch that selects ROM 1 ends its spell in
// ROM 0 even over a stack that holds the pair ROM 0's own way to a ROM 1
// routine leaves (RST 28h's, its interrupt handler's): the page is the
// program's again right after, a frame later and back in BASIC, and the
// next INPUT takes the keys typed, as it comes back on a 128 (the unpatched
// pair). In the spell the page holds the paging routines.
TEST(Rom128k, AProgramsOwnOutEndsTheSpellOverRom0sOwnPairOnItsStack) {
  auto zx = Boot(true);
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  ASSERT_TRUE(zx->RunDirectCommand("CLEAR 39999"));
  struct Pair {
    const char* what;
    uint16_t top, under;
  };
  for (const Pair& pair : {Pair{"RST 28h's pair", 0x0000, 0x5B14}, Pair{"the interrupt handler's pair", 0x0038, 0x5B00}}) {
    SCOPED_TRACE(pair.what);
    const std::vector<uint8_t> code = test::PasmoBinary(testing_rom::Rom0SpellOverRom0Pair(pair.top, pair.under));
    ASSERT_FALSE(code.empty()) << "pasmo is not installed (make setup installs it)";
    testing_rom::Reference128 reference(testing_rom::Images().Plus2);
    ASSERT_TRUE(reference.M());
    const std::vector<uint8_t> routines = RoutinesPage(*reference.M(), 0x5B00);
    ASSERT_TRUE(reference.Call(code, 40000)) << "the code came back on the 128";

    ASSERT_TRUE(zx->RunDirectCommand("NEW"));
    PutProgram(m, {"10 CLS: PRINT USR 40000: INPUT a: PRINT a"});
    const std::vector<uint8_t> own = FillPage(m);
    const std::vector<uint8_t> ownRoutinesPage(own.begin(), own.begin() + kRoutinesSize);
    std::copy(code.begin(), code.end(), m.Memory.begin() + 40000);
    ASSERT_FALSE(zx->RunDirectCommand("RUN", 1));
    // The keys are typed once INPUT waits (FLAGX bit 5), each one after
    // the one before was taken.
    for (int i = 0; i < 300 && !(m.Memory[sysvar::FLAGX] & 0x20); ++i) zx->Frame();
    ASSERT_TRUE(m.Memory[sysvar::FLAGX] & 0x20) << "INPUT waits";
    for (char c : std::string("42\r")) {
      zx->Zx().Keys.AddTypedChar(static_cast<uint8_t>(c));
      for (int i = 0; i < 300 && m.CPU.Running && !m.TypedChars.empty(); ++i) zx->Frame();
      EXPECT_TRUE(m.TypedChars.empty()) << "INPUT took the key typed";
      if (c == '4') {
        EXPECT_EQ(RoutinesPage(m, 0x5B00), ownRoutinesPage) << "the program's page back in BASIC";
      }
    }
    EXPECT_TRUE(zx->RunUntilStopped(100)) << "the program ended";
    EXPECT_EQ(zx->ScreenRow(0), "0");
    EXPECT_EQ(zx->ScreenRow(1), "42");
    EXPECT_EQ(zx->ScreenRow(23), "0 OK, 10:4");
    EXPECT_EQ(RoutinesPage(m, 50100), routines) << "the paging routines in the spell";
    EXPECT_EQ(RoutinesPage(m, 50200), ownRoutinesPage) << "the program's page right after its OUT";
    EXPECT_EQ(RoutinesPage(m, 50300), ownRoutinesPage) << "the program's page a frame later";
  }
}

// A program's own JP at 5B00h in its spell, hooking SWAP: ROM 0's
// interrupt handler goes through it twice an interrupt, 4 calls over two
// interrupts, as on a 128 (the unpatched pair), where nothing rewrites the
// routines. The routines as the program changed them stay after the spell;
// put back as they were, the program's bytes from before come back.
TEST(Rom128k, AProgramsHookOfSwapIsCalledAsOnA128) {
  auto zx = Boot(true);
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  ASSERT_TRUE(zx->RunDirectCommand("CLEAR 39999"));
  for (bool unhook : {false, true}) {
    SCOPED_TRACE(unhook ? "the hook taken away before ROM 1" : "the hook left in");
    const std::vector<uint8_t> code = test::PasmoBinary(testing_rom::SwapHook(unhook));
    ASSERT_FALSE(code.empty()) << "pasmo is not installed (make setup installs it)";
    testing_rom::Reference128 reference(testing_rom::Images().Plus2);
    ASSERT_TRUE(reference.M());
    const std::vector<uint8_t> routines = RoutinesPage(*reference.M(), 0x5B00);
    const std::optional<uint16_t> calls = reference.Call(code, 40000);
    ASSERT_TRUE(calls) << "the code came back on the 128";
    EXPECT_EQ(*calls, 4) << "the 128's calls of the hook";
    const std::vector<uint8_t> after = RoutinesPage(*reference.M(), 50200);
    EXPECT_EQ(after == routines, unhook) << "the 128's page after the spell";

    const std::vector<uint8_t> own = FillPage(m);
    std::copy(code.begin(), code.end(), m.Memory.begin() + 40000);
    ASSERT_TRUE(zx->RunDirectCommand("CLS: PRINT USR 40000"));
    EXPECT_EQ(zx->ScreenRow(0), std::to_string(*calls));
    EXPECT_EQ(RoutinesPage(m, 50200),
              unhook ? std::vector<uint8_t>(own.begin(), own.begin() + kRoutinesSize) : after);
  }
}

// Polls for BREAK with check on the 128 (the unpatched pair) with CAPS
// SHIFT and SPACE held or not: the polls that saw it.
uint16_t BreakPollsOnA128(const std::string& polls, bool held) {
  testing_rom::Reference128 reference(testing_rom::Images().Plus2);
  if (!reference.M()) return 0xFFFF;
  Machine& r = *reference.M();
  if (held) {
    r.KeyboardPorts[0] &= 0xFE;  // CAPS SHIFT
    r.KeyboardPorts[7] &= 0xFE;  // SPACE
  }
  return reference.Call(test::PasmoBinary(polls), 42000).value_or(0xFFFF);
}

// Escape in the display window while a program is in its spell in ROM 0
// (as the window takes it while a 128K ROM is in: BREAK asked for, the
// press queued for that ROM's key scan, which nothing runs), or the Stop
// button: the run ends "L BREAK into program" once the program is back
// from ROM 1, and the next program's BREAK-KEY or own scan sees no BREAK:
// the run's end let Escape go, also while it is still held, and its repeats
// press nothing up to its release.
TEST(Rom128k, BreakInASpellLeavesNoKeyForTheNextProgram) {
  auto zx = Boot(true);
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  Keyboard& keys = zx->Zx().Keys;
  ASSERT_TRUE(zx->RunDirectCommand("CLEAR 39999"));
  const std::string polls[] = {testing_rom::BreakPolls(testing_rom::kBreakKeyCall),
                               testing_rom::BreakPolls(testing_rom::kOwnBreakScan)};
  uint16_t free[2], held[2];
  for (int p = 0; p < 2; ++p) {
    free[p] = BreakPollsOnA128(polls[p], false);
    held[p] = BreakPollsOnA128(polls[p], true);
    ASSERT_EQ(free[p], 0) << polls[p];
    ASSERT_EQ(held[p], 8) << polls[p];
  }
  const auto pollsSeeing = [&](int p) {
    const std::vector<uint8_t> code = test::PasmoBinary(polls[p]);
    std::copy(code.begin(), code.end(), m.Memory.begin() + 42000);
    EXPECT_TRUE(zx->RunDirectCommand("CLS: PRINT USR 42000"));
    return zx->ScreenRow(0);
  };
  struct Case {
    const char* what;
    bool escape;  // else the Stop button
    bool letGo;   // Escape let go in the spell
  };
  for (const Case& c : {Case{"Escape pressed and let go", true, true}, Case{"Escape held", true, false},
                        Case{"the Stop button", false, false}}) {
    for (const Rom1Way& rom1 : kRom1Ways) {
      SCOPED_TRACE(std::string(c.what) + ", " + rom1.name);
      const std::vector<uint8_t> code = test::PasmoBinary(testing_rom::Rom0Spell(rom1.source, true));
      ASSERT_FALSE(code.empty()) << "pasmo is not installed (make setup installs it)";
      std::copy(code.begin(), code.end(), m.Memory.begin() + 40000);
      m.Memory[50300] = 0;
      m.Memory[50100] = 0;
      basic::SetEditLineText(m, "RANDOMIZE USR 40000");
      basic::EnterEditLine(m);
      const int returns = zx->EditorReturns;
      zx->SetRunning(m, true);
      // In the spell the program keeps the page, SWAP's PUSH AF first.
      for (int i = 0; i < 100 && m.Memory[50100] != 0xF5; ++i) zx->Frame();
      ASSERT_EQ(m.Memory[50100], 0xF5) << "the program is in its spell";
      RequestBreak(m, zx->Zx().Traps.Run);
      constexpr uint32_t kEscapeKey = 9;  // its scan code
      if (c.escape) keys.PressKey(kEscapeKey, vk::Escape, false, false);
      for (int i = 0; i < 3; ++i) zx->Frame();
      if (c.letGo) keys.ReleaseKey(kEscapeKey);
      for (int i = 0; i < 3; ++i) zx->Frame();
      m.Memory[50300] = 1;  // the spell ends
      for (int i = 0; i < 100 && zx->EditorReturns == returns; ++i) zx->Frame();
      ASSERT_GT(zx->EditorReturns, returns);
      EXPECT_EQ(zx->ScreenRow(23).rfind("L BREAK into program", 0), 0u) << zx->ScreenRow(23);
      if (c.escape && !c.letGo) keys.PressKey(kEscapeKey, vk::Escape, false, false, true);  // the key repeats
      for (int p = 0; p < 2; ++p) EXPECT_EQ(pollsSeeing(p), std::to_string(free[p])) << polls[p];
      if (c.escape && !c.letGo) keys.ReleaseKey(kEscapeKey);
    }
  }
}

// A key held or typed in the display window while a program is in its
// spell in ROM 0 (the window queues it for the key scan of the ROM that is
// in): ROM 0's interrupt calls ROM 1's KEYBOARD through SWAP, which finds
// the key, decodes it in the program's mode and puts it in LAST_K with
// FLAGS bit 5 set, as on a 128 (the unpatched pair, the key held down).
TEST(Rom128k, AKeyInASpellReachesLastKAsOnA128) {
  auto zx = Boot(true);
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  Keyboard& keys = zx->Zx().Keys;
  ASSERT_TRUE(zx->RunDirectCommand("CLEAR 39999"));
  struct Case {
    const char* what;
    uint16_t key;
    bool typed;  // pressed and let go, else held through the spell
    bool lMode, capsLock;
    uint8_t lastK;
  };
  const Case cases[] = {
      {"5 held", '5', false, true, false, '5'},
      {"C typed", 'C', true, true, false, 'c'},
      {"V held, CAPS LOCK on", 'V', false, true, true, 'V'},
      {"Q typed, CAPS LOCK on", 'Q', true, true, true, 'Q'},
      {"R held in K mode", 'R', false, false, false, 0xF7},  // RUN
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> code = test::PasmoBinary(testing_rom::KeyInSpell(c.lMode, c.capsLock));
    ASSERT_FALSE(code.empty()) << "pasmo is not installed (make setup installs it)";
    testing_rom::Reference128 reference(testing_rom::Images().Plus2);
    ASSERT_TRUE(reference.M());
    Machine& r = *reference.M();
    Keyboard(r).SetMatrixKey(c.key, true);
    ASSERT_TRUE(reference.Call(code, 40000)) << "the code came back on the 128";
    EXPECT_EQ(r.Memory[50400], c.lastK) << "the 128's LAST_K";
    EXPECT_EQ(r.Memory[50401] & 0x20, 0x20) << "the 128's FLAGS: a new key";

    std::copy(code.begin(), code.end(), m.Memory.begin() + 40000);
    m.Memory[50400] = m.Memory[50401] = 0;
    basic::SetEditLineText(m, "RANDOMIZE USR 40000");
    basic::EnterEditLine(m);
    const int returns = zx->EditorReturns;
    zx->SetRunning(m, true);
    for (int i = 0; i < 100 && m.Rom0Spell == Machine::kNoRom0Spell; ++i) zx->Frame();
    ASSERT_NE(m.Rom0Spell, Machine::kNoRom0Spell) << "the program is in its spell";
    ASSERT_TRUE(m.Rom128Paged);
    keys.QueueKeyEvent(0, static_cast<uint8_t>(c.key));
    if (c.typed) keys.QueueKeyEvent(1, static_cast<uint8_t>(c.key));
    for (int i = 0; i < 200 && zx->EditorReturns == returns; ++i) zx->Frame();
    ASSERT_GT(zx->EditorReturns, returns) << "the program came back";
    EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:1");
    EXPECT_EQ(m.Memory[50400], r.Memory[50400]) << "LAST_K";
    EXPECT_EQ(m.Memory[50401] & 0x20, r.Memory[50401] & 0x20) << "FLAGS bit 5";
    if (!c.typed) keys.MapPCKey(c.key, 1);
  }
}

TEST(Rom128k, SpectrumIsNeverRunAndWithout128kRomNeitherIsPlay) {
  auto zx = Boot(true);
  REQUIRE_BOOTED(zx);
  ASSERT_TRUE(zx->RunDirectCommand("PRINT 1: SPECTRUM: PRINT 2"));
  EXPECT_EQ(zx->ScreenRow(0), "1");
  EXPECT_EQ(zx->ScreenRow(1), "2");
  EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:3");

  auto plain = Boot(false);
  REQUIRE_BOOTED(plain);
  plain->M().Rom128Loaded = 0;
  ASSERT_TRUE(plain->RunDirectCommand("PLAY \"c\": PRINT 3"));
  EXPECT_EQ(plain->ScreenRow(0), "3");
  ASSERT_TRUE(plain->RunDirectCommand("SAVE !\"x\": PRINT 4"));
  EXPECT_EQ(plain->ScreenRow(1), "4");
}

}  // namespace
}  // namespace talvoc
