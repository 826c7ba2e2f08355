#include "basic/custom_report.h"

#include <algorithm>

#include "core/machine.h"
#include "core/reports.h"

namespace talvoc::basic {
namespace {

// The ROM's RST 8 that reports R, followed by its code byte.
constexpr uint16_t kReportRst = 0x0806;
constexpr uint16_t kReportCodeByte = 0x0807;
// Report R's message ends here, before the ", " that follows every report
// message; the start-up message after it ends at 1554h, where code begins.
constexpr uint16_t kLastReportByte = 0x1536;
constexpr uint16_t kCodeAfterMessages = 0x1555;

}  // namespace

void RaiseCustomReport(Machine& m, uint8_t code, std::string_view text) {
  code = std::min(code, kReportR);
  m.CPU.PC = kReportRst;
  if (m.Memory[kReportCodeByte] != code) {
    m.Memory[kReportCodeByte] = code;
    m.RomTextLo = std::min(m.RomTextLo, kReportCodeByte);
    m.RomTextHi = std::max(m.RomTextHi, kReportCodeByte);
  }
  const uint16_t address = SpectrumErrors[code + 1].RomAddress;
  const size_t room = kCodeAfterMessages - address - 2;  // the ", " must fit too
  const size_t n = std::min(text.size(), room);
  WriteRomMessage(m, address, text, n);
  if (n > 0 && address + n - 1 > kLastReportByte)
    WriteRomMessage(m, static_cast<uint16_t>(address + n), ", ", 2);
}

}  // namespace talvoc::basic
