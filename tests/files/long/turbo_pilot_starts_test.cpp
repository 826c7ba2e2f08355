// The turbo speed data blocks at the edges of the pilot's windows load on
// the unpatched ROM from every start. After LD-START's LD-EDGE-1 has seen
// the pilot's first edge, what the ROM does depends only on when LD-WAIT's
// second ends: the edge's lag plus 13 T-states for each turn of DJNZ from
// the B that LD-EDGE-1 left, 0-3360 T-states over every place of LD-START's
// loop the edge may fall at. Each block is played once for each of those
// waits; the normal suite plays the edges of every window at 59 of them.
#include <gtest/gtest.h>

#include <ostream>

#include "files/rom_signal.h"
#include "files/tape_image.h"

namespace talvoc {
namespace {

struct PilotEdge {
  const char* name;
  test::PulseTimings timings;
};
void PrintTo(const PilotEdge& edge, std::ostream* os) { *os << edge.name; }

class TurboPilotStarts : public ::testing::TestWithParam<PilotEdge> {};

TEST_P(TurboPilotStarts, LoadsAfterEveryWait) {
  const std::vector<uint8_t> block = test::WindowBlock();
  test::RomSignalReader rom(static_cast<uint16_t>(block.size() - 2));
  if (!rom.Ready()) MISSING_TEST_INPUT() << "ROM images or pasmo not found";
  const test::PulseTimings& timings = GetParam().timings;
  const std::vector<TTapeEntry> entries = ReadTzxImage(test::TurboTzx(timings, block)).Entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(EntryKind(entries[0]), TapeEntryKind::Unreadable);
  const std::vector<uint64_t> samples = rom.SamplesOfATurn();
  std::vector<int> failed;
  for (int wait = 0; wait <= 58 + 13 * 254; ++wait) {
    // The sample of the pass that leaves B at pass, the edge lag before it.
    const int pass = std::min(255, 1 + wait / 13), lag = wait - 13 * (pass - 1);
    if (!rom.Loads(timings, block, samples[pass] - lag)) failed.push_back(wait);
  }
  EXPECT_TRUE(failed.empty()) << "the ROM fails it after " << failed.size() << " waits, the first of "
                              << failed.front() << " T-states";
}

INSTANTIATE_TEST_SUITE_P(Edges, TurboPilotStarts,
                         ::testing::Values(PilotEdge{"ShortestPilot", {1904}}, PilotEdge{"LongestPilot", {3355}},
                                           PilotEdge{"ShortestPilotOfPulsesEnough", {1716, 667, 735, 855, 1710, 8000}},
                                           PilotEdge{"LongestPilotOfPulsesEnough", {3368, 667, 735, 855, 1710, 8000}},
                                         PilotEdge{"FewestPilotPulses", {2168, 667, 735, 855, 1710, 2129}},
                                         PilotEdge{"FewestPulsesOfAPilotReadAtASecondTry",
                                                   {1850, 667, 735, 855, 1710, 4300}}),
                         [](const ::testing::TestParamInfo<PilotEdge>& info) { return info.param.name; });

}  // namespace
}  // namespace talvoc
