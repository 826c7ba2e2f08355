// The Z80 and the frame loop (placeholder: full instruction set follows).
#include "core/machine.h"

namespace talvoc {

uint32_t Machine::ExecuteInstruction() {
  AccessMap[CPU.PC] |= AccessExecuted;
  CPU.R++;
  CPU.PC++;
  return 4;
}

void Machine::RunFrame() {}
void Machine::RunFast() {}
void Machine::EndFrame() {}
uint32_t Machine::DoInterrupt() { return 0; }

}  // namespace talvoc
