// Stopping the emulated program with a report text of the system's own.
#pragma once

#include <cstdint>
#include <string_view>

namespace talvoc {
class Machine;
}

namespace talvoc::basic {

// Report R's code byte (the byte after the ROM's RST 8).
inline constexpr uint8_t kReportR = 26;

// Makes the ROM stop the program with report code (the report number minus
// one; the callers pass 26, report R) and text as its message: PC goes to
// the ROM's RST 8 at 0806h, with code after it, and text is written over the
// report's message in the live ROM copy. A text that runs past report R's
// message carries the ROM's ", " after it, so the report line prints whole;
// it never runs past the start-up message. Everything written is repaired by
// RestoreReportTexts (core/reports.h).
void RaiseCustomReport(Machine& m, uint8_t code, std::string_view text);

}  // namespace talvoc::basic
