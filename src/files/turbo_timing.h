// Whether the ROM's LD-BYTES reads a turbo speed data block from its
// timings, worked out from the T-states of the ROM's own code: its sample
// loop, its one-second wait and its leader, sync and bit loops.
#pragma once

#include <cstdint>

namespace talvoc {

// The timings of a TZX turbo speed data block (ID 11h): pulse lengths in
// T-states, the pilot's pulse count, and the bits played of the last byte.
struct TurboTimings {
  int Pilot = 2168, Sync1 = 667, Sync2 = 735, Zero = 855, One = 1710, PilotPulses = 3223;
  int UsedBits = 8;
};

// True when LD-BYTES loads a block of these timings whatever its bytes, and
// wherever its first edge falls in the loop where LD-START waits for the
// tape (every phase of its sample loop and every count in B): a block that
// would load at some starts and fail at others is refused, so that a load
// never fails half-way.
bool LdBytesReadsTurboTimings(const TurboTimings& timings);

}  // namespace talvoc
