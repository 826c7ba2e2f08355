// The process that bench_assembler times against pasmo: a source file read
// and assembled as the z80 Assembler window's File > Assemble > To Binary
// File does (the source read as Open reads it, assembled in a zero-filled
// buffer), its bytes written to the file named second, and nothing else.
// Exits 0 when the source assembled and its bytes were written.
#include <cstdio>

#include "assembler/asm_editor.h"
#include "assembler/asm_output.h"
#include "platform/file_io.h"

using namespace talvoc;

int main(int argc, char** argv) {
  if (argc != 3) return 3;
  auto source = asmedit::LoadAsmSource(argv[1]);
  if (!source) return 2;
  const asmedit::AssemblyResult r = asmedit::AssembleTab({{argv[1], std::move(source->Lines)}}, 0, {});
  if (!r.Ok) {
    std::fprintf(stderr, "%s\n", asmedit::FailedText(r.ErrorLine, r.ErrorMessage).c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = r.WrittenRange();
  return platform::WriteFileAtomic(argv[2], std::span<const uint8_t>(bytes)) ? 0 : 4;
}
