// Assembler sources: the input's lines assembled into a zeroed 48K, with a
// second file for INCLUDE made of the same lines.
#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  if (size > 4096) return 0;  // longer sources only take longer
  AsmText lines;
  std::string line;
  for (char c : fuzz::Text(data, size)) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  lines.push_back(line);
  static std::vector<uint8_t> memory(0xC000);
  std::fill(memory.begin(), memory.end(), 0);
  TZ80Assembler a;
  a.SetOutputMemory(memory.data());
  a.AddSourceFile(lines, "TAB1");
  a.Assemble(lines, -1, "");
  return 0;
}
