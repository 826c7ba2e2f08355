// A program's own call of the ROM's key scan: USR code that calls KEY-SCAN
// or BREAK-KEY reads the key matrix as on the machine, held against the
// ROM's own routine put back over its trap; a program's call of KEYBOARD
// takes the typed characters, as the ROM's frame interrupt does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "booted_spectrum.h"
#include "emulation/keyboard.h"
#include "emulation/rom.h"
#include "files/test_util.h"

namespace talvoc {
namespace {

using testing_rom::Boot;

constexpr uint16_t kKeyLine = 0x0296;
constexpr uint16_t kCode = 40000;

// CALL KEY-SCAN; LD B,0; LD C,E; RET: USR gives the key's number KEY-SCAN
// leaves in E (255: no key).
const std::vector<uint8_t> kKeyScan = {0xCD, 0x8E, 0x02, 0x06, 0x00, 0x4B, 0xC9};

// CALL BREAK-KEY; LD B,0; LD C,A; RET NC; INC B; RET: USR gives A as the
// routine leaves it, plus 256 when carry is set (no BREAK).
const std::vector<uint8_t> kBreakKey = {0xCD, 0x54, 0x1F, 0x06, 0x00, 0x4F, 0xD0, 0x04, 0xC9};
constexpr uint16_t kBreakKeyAt = 0x1F54;
// WAIT-KEY1's JR Z, where the input channel is asked again.
constexpr uint16_t kWaitKeyLoop = 0x15E2;

// A booted machine with the code at 40000 above CLEAR 39999; with
// romRoutine the ROM's own bytes are back over the trap at routine, so
// every use of that routine, the ROM's own too, reads the matrix.
std::unique_ptr<HeadlessSpectrum> CodeMachine(bool with128k, const std::vector<uint8_t>& code, uint16_t routine,
                                              bool romRoutine) {
  auto zx = Boot(with128k);
  if (!zx) return zx;
  Machine& m = zx->M();
  if (romRoutine)
    for (const RomPatch& p : Rom48Patches())
      if (p.Address == routine) {
        std::copy_n(p.Original.begin(), p.Length, m.Memory.begin() + p.Address);
        std::copy_n(p.Original.begin(), p.Length, m.Rom48Image.begin() + p.Address);
      }
  EXPECT_TRUE(zx->RunDirectCommand("CLEAR 39999"));
  std::copy(code.begin(), code.end(), m.Memory.begin() + kCode);
  return zx;
}

// What PRINT USR 40000 prints with the keys held in the matrix, the screen
// cleared before they are pressed (the ROM's own BREAK test after a CLS
// would see CAPS SHIFT and SPACE).
std::string Read(HeadlessSpectrum& zx, const std::vector<uint16_t>& keys) {
  EXPECT_TRUE(zx.RunDirectCommand("CLS"));
  for (uint16_t k : keys) zx.Zx().Keys.SetMatrixKey(k, true);
  EXPECT_TRUE(zx.RunDirectCommand("PRINT USR 40000"));
  for (uint16_t k : keys) zx.Zx().Keys.SetMatrixKey(k, false);
  return zx.ScreenRow(0);
}

TEST(ProgramKeyScan, KeyScanCalledByAProgramReadsTheMatrixAsTheRomDoes) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    const char* printed;
  };
  const Case cases[] = {
      {"no key", {}, "255"},
      {"G", {'G'}, "6"},
      {"CAPS SHIFT and G", {vk::Shift, 'G'}, "6"},
      {"SYMBOL SHIFT and G", {vk::SymbolShift, 'G'}, "6"},
      {"G and H", {'G', 'H'}, "6"},
  };
  for (bool with128k : {false, true}) {
    SCOPED_TRACE(with128k ? "with the 128K ROMs" : "48K");
    auto patched = CodeMachine(with128k, kKeyScan, kKeyLine, false);
    REQUIRE_BOOTED(patched);
    auto reference = CodeMachine(with128k, kKeyScan, kKeyLine, true);
    ASSERT_TRUE(reference);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string expected = Read(*reference, c.keys);
      EXPECT_EQ(expected, c.printed) << "the ROM's own key scan";
      EXPECT_EQ(Read(*patched, c.keys), expected);
    }
  }
}

// A program's call of BREAK-KEY reads CAPS SHIFT and SPACE in the matrix as
// the ROM's own routine does; the IDE's BREAK (Escape) is not the
// program's to take, and stops the command at its statement's end.
TEST(ProgramKeyScan, BreakKeyCalledByAProgramReadsTheMatrixAsTheRomDoes) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    const char* printed;
  };
  const Case cases[] = {
      {"no key", {}, "351"},
      {"SPACE", {vk::Space}, "351"},
      {"CAPS SHIFT", {vk::Shift}, "351"},
      {"CAPS SHIFT and SPACE", {vk::Shift, vk::Space}, "95"},
      {"CAPS SHIFT, SPACE and B", {vk::Shift, vk::Space, 'B'}, "95"},
  };
  for (bool with128k : {false, true}) {
    SCOPED_TRACE(with128k ? "with the 128K ROMs" : "48K");
    auto patched = CodeMachine(with128k, kBreakKey, kBreakKeyAt, false);
    REQUIRE_BOOTED(patched);
    auto reference = CodeMachine(with128k, kBreakKey, kBreakKeyAt, true);
    ASSERT_TRUE(reference);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string expected = Read(*reference, c.keys);
      EXPECT_EQ(expected, c.printed) << "the ROM's own BREAK-KEY";
      EXPECT_EQ(Read(*patched, c.keys), expected);
    }
    ASSERT_TRUE(patched->RunDirectCommand("CLS"));
    patched->Zx().Traps.Run.BreakRequested = true;
    ASSERT_TRUE(patched->RunDirectCommand("PRINT USR 40000"));
    EXPECT_EQ(patched->ScreenRow(0), "351");
    EXPECT_EQ(patched->ScreenRow(23).rfind("L BREAK into program", 0), 0u) << patched->ScreenRow(23);
  }
}

// A program's own call of K-DECODE, for every key code K-TEST gives (ENTER,
// SPACE, digits, letters) with no shift, CAPS SHIFT and SYMBOL SHIFT, in
// each MODE, with FLAGS in K and L mode and caps lock off and on: AF, BC,
// DE and HL as the ROM's own K-DECODE, put back over any patch there, leaves
// them. The code runs every case in one call with the interrupts off and
// writes the four registers after each one from 50000 on.
TEST(ProgramKeyScan, KeyDecodeCalledByAProgramDecodesAsTheRomDoes) {
  std::vector<uint8_t> cases;  // E, B, C, D, FLAGS2
  std::vector<uint8_t> keys = {0x0D, 0x20};
  for (uint8_t k = '0'; k <= '9'; ++k) keys.push_back(k);
  for (uint8_t k = 'A'; k <= 'Z'; ++k) keys.push_back(k);
  for (uint8_t e : keys)
    for (uint8_t b : {0xFF, 0x27, 0x18})
      for (uint8_t mode : {0, 1, 2})
        for (uint8_t flags : {0x00, 0x08})
          for (uint8_t flags2 : {0x00, 0x08}) cases.insert(cases.end(), {e, b, mode, flags, flags2});
  const size_t count = cases.size() / 5;
  constexpr uint16_t kResults = 50000;
  const std::vector<uint8_t> code = test::PasmoBinary(
      "        ORG 40000\n"
      "        DI\n"
      "        LD IX,CASES\n"
      "        LD HL,50000\n"
      "        LD (OUTP),HL\n"
      "        LD BC," + std::to_string(count) + "\n"
      "NEXT:   PUSH BC\n"
      "        LD A,(IX+4)\n"
      "        LD (5C6AH),A\n"  // FLAGS2
      "        LD E,(IX+0)\n"
      "        LD B,(IX+1)\n"
      "        LD C,(IX+2)\n"
      "        LD D,(IX+3)\n"
      "        CALL 0333H\n"     // K-DECODE
      "        PUSH HL\n"
      "        PUSH DE\n"
      "        PUSH BC\n"
      "        PUSH AF\n"
      "        LD HL,(OUTP)\n"
      "        LD B,4\n"
      "STORE:  POP DE\n"
      "        LD (HL),E\n"
      "        INC HL\n"
      "        LD (HL),D\n"
      "        INC HL\n"
      "        DJNZ STORE\n"
      "        LD (OUTP),HL\n"
      "        LD DE,5\n"
      "        ADD IX,DE\n"
      "        POP BC\n"
      "        DEC BC\n"
      "        LD A,B\n"
      "        OR C\n"
      "        JR NZ,NEXT\n"
      "        XOR A\n"
      "        LD (5C6AH),A\n"
      "        EI\n"
      "        RET\n"
      "OUTP:   DEFW 0\n"
      "CASES:\n");
  ASSERT_FALSE(code.empty()) << "pasmo is not installed";
  std::vector<uint8_t> program = code;
  program.insert(program.end(), cases.begin(), cases.end());
  ASSERT_LT(kCode + program.size(), kResults);
  std::vector<uint8_t> results[2];
  for (bool rom : {false, true}) {
    auto zx = CodeMachine(false, program, 0, false);
    REQUIRE_BOOTED(zx);
    Machine& m = zx->M();
    if (rom)
      for (const RomPatch& p : Rom48Patches())
        if (p.Address >= 0x0333 && p.Address < 0x0367) {
          std::copy_n(p.Original.begin(), p.Length, m.Memory.begin() + p.Address);
          std::copy_n(p.Original.begin(), p.Length, m.Rom48Image.begin() + p.Address);
        }
    ASSERT_TRUE(zx->RunDirectCommand("RANDOMIZE USR 40000"));
    results[rom].assign(m.Memory.begin() + kResults, m.Memory.begin() + kResults + count * 8);
  }
  static const char* const kRegisters[] = {"AF", "BC", "DE", "HL"};
  int shown = 0;
  for (size_t i = 0; i < count && shown < 10; ++i)
    for (size_t r = 0; r < 4; ++r) {
      const size_t at = i * 8 + r * 2;
      const int patched = results[0][at] | results[0][at + 1] << 8, rom = results[1][at] | results[1][at + 1] << 8;
      if (patched == rom) continue;
      ADD_FAILURE() << "key " << int(cases[i * 5]) << ", B " << int(cases[i * 5 + 1]) << ", MODE "
                    << int(cases[i * 5 + 2]) << ", FLAGS " << int(cases[i * 5 + 3]) << ", FLAGS2 "
                    << int(cases[i * 5 + 4]) << ": " << kRegisters[r] << " " << patched << ", the ROM's " << rom;
      ++shown;
    }
}

// A program that scans the matrix with its own CALL KEY-SCAN and hands the
// key to the rest of KEYBOARD (past its CALL KEY-SCAN) gets the code the
// ROM's K-DECODE gives for each mode: SYMBOL SHIFT's symbols, K mode's
// keywords, E mode's extended characters, G mode's graphics.
TEST(ProgramKeyScan, KeyboardPastItsScanDecodesAKeyOfTheProgramsOwnScanAsTheRomDoes) {
  const std::vector<uint8_t> code = test::PasmoBinary(
      "        ORG 40000\n"
      "        DI\n"
      "        LD A,(5C41H)\n"  // MODE and FLAGS, kept
      "        LD (KEPT),A\n"
      "        LD A,(5C3BH)\n"
      "        LD (KEPT+1),A\n"
      "        LD A,255\n"
      "        LD (5C00H),A\n"  // KSTATE: both sets free
      "        LD (5C04H),A\n"
      "        LD A,(WANT)\n"
      "        LD (5C41H),A\n"
      "        LD A,(KEPT+1)\n"
      "        AND 0F7H\n"
      "        LD HL,WANT+1\n"
      "        OR (HL)\n"
      "        LD (5C3BH),A\n"  // FLAGS bit 3: L mode (clear: K mode)
      "        CALL 028EH\n"    // KEY-SCAN
      "        CALL 02C2H\n"    // KEYBOARD after its CALL KEY-SCAN
      "        LD A,(KEPT)\n"
      "        LD (5C41H),A\n"
      "        LD A,(KEPT+1)\n"
      "        LD (5C3BH),A\n"
      "        EI\n"
      "        LD A,(5C08H)\n"  // LAST_K
      "        LD B,0\n"
      "        LD C,A\n"
      "        RET\n"
      "KEPT:   DEFW 0\n"
      "WANT:   DEFB 0,8\n");  // MODE, FLAGS bit 3
  ASSERT_FALSE(code.empty()) << "pasmo is not installed";
  const uint16_t want = static_cast<uint16_t>(kCode + code.size() - 2);
  struct Case {
    const char* what;
    uint8_t mode, flags;
    std::vector<uint16_t> keys;
    const char* printed;
  };
  const Case cases[] = {
      {"L mode, P", 0, 8, {'P'}, "112"},
      {"L mode, CAPS SHIFT and P", 0, 8, {vk::Shift, 'P'}, "80"},
      {"L mode, SYMBOL SHIFT and P", 0, 8, {vk::SymbolShift, 'P'}, "34"},
      {"K mode, P", 0, 0, {'P'}, "245"},
      {"E mode, P", 1, 8, {'P'}, "173"},
      {"E mode, SYMBOL SHIFT and P", 1, 8, {vk::SymbolShift, 'P'}, "127"},
      {"G mode, P", 2, 8, {'P'}, "159"},
  };
  auto patched = CodeMachine(false, code, 0, false);
  REQUIRE_BOOTED(patched);
  // The reference: the ROM's own bytes back over any patch in K-DECODE.
  auto reference = CodeMachine(false, code, 0, false);
  ASSERT_TRUE(reference);
  for (const RomPatch& p : Rom48Patches())
    if (p.Address >= 0x0333 && p.Address < 0x0367) {
      std::copy_n(p.Original.begin(), p.Length, reference->M().Memory.begin() + p.Address);
      std::copy_n(p.Original.begin(), p.Length, reference->M().Rom48Image.begin() + p.Address);
    }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (HeadlessSpectrum* zx : {patched.get(), reference.get()}) {
      zx->M().Memory[want] = c.mode;
      zx->M().Memory[want + 1] = c.flags;
    }
    const std::string expected = Read(*reference, c.keys);
    EXPECT_EQ(expected, c.printed) << "the ROM's own K-DECODE";
    EXPECT_EQ(Read(*patched, c.keys), expected);
  }
}

// INPUT from a program's own channel: its input routine gives "hi" and
// ENTER, then no character and no wait (carry and zero clear), the end of
// its file. The ROM's editor takes the line through WAIT-KEY, then stops
// with report 8, as the ROM's own WAIT-KEY put back over its trap does.
TEST(ProgramKeyScan, InputFromAProgramsOwnChannelEndsAtItsEndOfFile) {
  // Channel "X" made at the end of the channel area (MAKE-ROOM), stream 4
  // opened to it.
  const std::vector<uint8_t> code = test::PasmoBinary(
      "        ORG 40000\n"
      "        LD HL,(5C53H)\n"  // PROG: the channel area's end marker is before it
      "        DEC HL\n"
      "        DEC HL\n"
      "        LD BC,5\n"
      "        CALL 1655H\n"     // MAKE-ROOM
      "        INC HL\n"
      "        PUSH HL\n"
      "        EX DE,HL\n"
      "        LD HL,REC\n"
      "        LD BC,5\n"
      "        LDIR\n"
      "        POP HL\n"
      "        LD DE,(5C4FH)\n"  // CHANS
      "        AND A\n"
      "        SBC HL,DE\n"
      "        INC HL\n"
      "        LD (5C1EH),HL\n"  // stream 4
      "        RET\n"
      "REC:    DEFW OUTR,INR\n"
      "        DEFB 'X'\n"
      "OUTR:   RET\n"
      "INR:    LD HL,(PTR)\n"
      "        LD A,(HL)\n"
      "        AND A\n"
      "        JR Z,EOF\n"
      "        INC HL\n"
      "        LD (PTR),HL\n"
      "        SCF\n"
      "        RET\n"
      "EOF:    OR 1\n"
      "        RET\n"
      "PTR:    DEFW TEXT\n"
      "TEXT:   DEFB 'h','i',13,0\n");
  ASSERT_FALSE(code.empty()) << "pasmo is not installed";
  std::vector<std::string> rows[2];
  for (bool rom : {false, true}) {
    SCOPED_TRACE(rom ? "the ROM's own WAIT-KEY" : "patched");
    auto zx = CodeMachine(false, code, kWaitKeyLoop, rom);
    REQUIRE_BOOTED(zx);
    ASSERT_TRUE(zx->RunDirectCommand("RANDOMIZE USR 40000"));
    ASSERT_TRUE(zx->RunDirectCommand("CLS: INPUT #4;a$: PRINT a$: INPUT #4;b$", 300)) << "INPUT waits for ever";
    rows[rom] = {zx->ScreenRow(0), zx->ScreenRow(23)};
  }
  EXPECT_EQ(rows[1], (std::vector<std::string>{"hi", "8 End of file, 0:4"}));
  EXPECT_EQ(rows[0], rows[1]);
}

// A program that calls KEYBOARD itself, with the interrupts off, waits for
// a key as the ROM's WAIT-KEY does: the typed character reaches LAST_K.
TEST(ProgramKeyScan, KeyboardCalledByAProgramTakesTheTypedCharacter) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  ASSERT_TRUE(zx->RunDirectCommand("CLEAR 39999"));
  const std::vector<uint8_t> code = {
      0xF3,                    // DI
      0xFD, 0xCB, 0x01, 0xAE,  // RES 5,(IY+1): FLAGS, no new key
      0xCD, 0xBF, 0x02,        // wait: CALL KEYBOARD
      0xFD, 0xCB, 0x01, 0x6E,  // BIT 5,(IY+1)
      0x28, 0xF7,              // JR Z,wait
      0xFB,                    // EI
      0x3A, 0x08, 0x5C,        // LD A,(LAST_K)
      0x06, 0x00, 0x4F, 0xC9,  // LD B,0; LD C,A; RET
  };
  std::copy(code.begin(), code.end(), m.Memory.begin() + kCode);
  ASSERT_FALSE(zx->RunDirectCommand("CLS: PRINT USR 40000", 10)) << "the program waits for a key";
  zx->Zx().Keys.AddTypedChar('q');
  ASSERT_TRUE(zx->RunUntilStopped(100));
  EXPECT_EQ(zx->ScreenRow(0), "113");
}

}  // namespace
}  // namespace talvoc
