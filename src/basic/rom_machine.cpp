#include "basic/rom_machine.h"

#include <algorithm>

#include "core/machine.h"

namespace talvoc::basic {
namespace {

// Ports with nothing behind them.
class InertBus final : public IoBus {
 public:
  uint8_t PortIn(Machine&, uint16_t) override { return 0xFF; }
  void PortOut(Machine&, uint16_t, uint8_t) override {}
};

InertBus inertBus;  // stateless: one serves every private machine

}  // namespace

std::unique_ptr<Machine> MakeRomMachine(std::span<const uint8_t> rom) {
  auto m = std::make_unique<Machine>();
  std::copy_n(rom.begin(), std::min<size_t>(rom.size(), m->Rom48Image.size()), m->Rom48Image.begin());
  m->SetIoBus(&inertBus);
  m->PageROM(false);
  m->BuildEmulationLUTs();
  return m;
}

}  // namespace talvoc::basic
