// The walkers over program memory: the input is the memory from PROG on, its
// first bytes say where VARS, E_LINE and WORKSP lie (anywhere, as a POKE
// can put them). Listing, saving, printing, the checksum, the variables and
// the edit line must take whatever they find.
#include <algorithm>
#include <memory>

#include "basic/bas_format.h"
#include "basic/edit_line.h"
#include "basic/program_area.h"
#include "core/system_variables.h"
#include "basic/variables_area.h"
#include "core/machine.h"
#include "fuzz_input.h"
#include "ide/listing_editor.h"
#include "ide/print_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  if (size < 7) return 0;
  static auto machine = std::make_unique<Machine>();
  Machine& m = *machine;
  constexpr uint16_t kProg = 23755;
  std::fill(m.Memory.begin() + 0x4000, m.Memory.end(), 0);
  const size_t n = std::min<size_t>(size - 7, 0x10000 - kProg);
  std::copy_n(data + 7, n, m.Memory.begin() + kProg);
  auto word = [&](int i) { return static_cast<uint16_t>(data[i] | (data[i + 1] << 8)); };
  m.PutWord(sysvar::PROG, kProg);
  m.PutWord(sysvar::VARS, static_cast<uint16_t>(kProg + word(0)));
  m.PutWord(sysvar::E_LINE, static_cast<uint16_t>(kProg + word(2)));
  m.PutWord(sysvar::WORKSP, word(4));
  m.PutWord(sysvar::STKBOT, word(4));
  m.Memory[sysvar::FLAGX] = data[6] & 0x20;  // editing a line or INPUT

  basic::BasWriteOptions options;
  basic::BuildBasText(m, options);
  basic::ProgramChecksum(m);
  basic::VariableRecords(basic::VariablesArea(m));
  ide::ProgramListingText(m);
  ide::PrintedProgramLines(m);
  basic::GetEditLineText(m);
  return 0;
}
