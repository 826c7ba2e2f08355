// A program's page at 5B00h taken away for a while, by its spell in ROM 0
// (the paging routines put there) or by a 128K statement (PLAY, which
// borrows the page for the 128K ROM's): for tests of what keeps the
// machine meanwhile.
#pragma once

#include <string>
#include <vector>

#include "emulation/headless.h"
#include "emulation/program_control.h"
#include "files/test_util.h"
#include "paging_programs.h"

namespace talvoc::testing_rom {

struct PageAway {
  const char* command;
  bool spell;  // else a 128K statement
};
inline constexpr PageAway kPageAways[] = {{"RANDOMIZE USR 40000", true},
                                          {"PLAY \"cdefgabcdefgabcdefgabcdefgabcdefgab\"", false}};

// Enters the command, with the code of a spell that lasts until the byte at
// 50300 is set at 40000 (a CLEAR below it typed before keeps it), and runs
// frames until the page is away; false when it never is.
inline bool TakePageAway(HeadlessSpectrum& zx, const PageAway& away) {
  Machine& m = zx.M();
  const std::vector<uint8_t> code = test::PasmoBinary(Rom0Spell(kRom1ByOwnOut, true));
  if (code.empty()) {
    ADD_FAILURE() << "pasmo is not installed (make setup installs it)";
    return false;
  }
  std::copy(code.begin(), code.end(), m.Memory.begin() + 40000);
  m.Memory[50100] = 0;
  m.Memory[50300] = 0;
  basic::SetEditLineText(m, away.command);
  basic::EnterEditLine(m);
  zx.SetRunning(m, true);
  // In the spell the program keeps the page, SWAP's PUSH AF first.
  const auto gone = [&] { return away.spell ? m.Memory[50100] == 0xF5 : m.Rom128PageIn != 0; };
  for (int i = 0; i < 200 && !gone(); ++i) zx.Frame();
  return gone();
}

}  // namespace talvoc::testing_rom
