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
