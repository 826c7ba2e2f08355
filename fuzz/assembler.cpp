// Assembler sources: the input's lines assembled into a zeroed 48K as the
// tab "TAB1", with a second tab "TAB2" for INCLUDE made of the same lines.
#include <vector>

#include "assembler/assembler.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  if (size > 4096) return 0;  // longer sources only take longer
  const AsmText lines = fuzz::Lines(fuzz::Text(data, size));
  static std::vector<uint8_t> memory(0xC000);
  std::fill(memory.begin(), memory.end(), 0);
  TZ80Assembler a;
  a.SetOutputMemory(memory.data());
  a.MainSourceName = "TAB1";
  a.AddSourceFile(lines, "TAB2");
  a.Assemble(lines, -1, "");
  return 0;
}
