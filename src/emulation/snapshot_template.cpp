#include "emulation/snapshot_template.h"

#include <algorithm>
#include <memory>

#include "core/machine.h"
#include "files/snapshot.h"

namespace talvoc {
namespace {

constexpr size_t kBankSize = 0x4000;
// Frames enough for the 128K ROM to test its memory and draw its menu.
constexpr int kMenuBootFrames = 250;

// Only the paging latch and the border matter while the 128K ROM boots to
// its menu: no keys are pressed and the sound chip is not heard.
class MenuBootBus : public IoBus {
 public:
  uint8_t PortIn(Machine& m, uint16_t port) override {
    if (!(port & 1)) return 0xBF;  // no key held, no EAR signal
    return 0xFF;
  }
  void PortOut(Machine& m, uint16_t port, uint8_t value) override {
    if (!(port & 0x8002)) m.Write7FFD(value);
    else if (!(port & 1)) m.SetBorder(value & 7);
  }
};

}  // namespace

std::vector<uint8_t> BootSnapshot128Template(std::span<const uint8_t> pair) {
  if (pair.size() < 2 * kBankSize) return FallbackSnapshot128Template();
  auto m = std::make_unique<Machine>();
  MenuBootBus bus;
  m->SetIoBus(&bus);
  std::copy(pair.begin(), pair.begin() + 2 * kBankSize, m->Plus2Rom.begin());
  m->Rom128Loaded = 1;
  m->Rom128Paged = 1;   // the ROM copies its paging routines itself
  m->Rom128PageIn = 1;  // and runs the machine: bit 4 pages its own ROM 1
  std::copy(pair.begin(), pair.begin() + kBankSize, m->Memory.begin());
  m->CPU.Running = 1;
  for (int frame = 0; frame < kMenuBootFrames && m->CPU.Running; ++frame) {
    m->RunFrame();
    m->EndFrame();
  }
  std::vector<uint8_t> t = Snapshot128TemplateOf(*m);
  m->SetIoBus(nullptr);
  return t;
}

}  // namespace talvoc
