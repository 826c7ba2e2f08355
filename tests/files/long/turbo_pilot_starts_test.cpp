// The turbo speed data blocks at the edges of the pilot's windows load on
// the unpatched ROM from every start. After LD-START's LD-EDGE-1 has seen
// the pilot's first edge, what the ROM does depends only on when LD-WAIT's
// second ends: the edge's lag plus 13 T-states for each turn of DJNZ from
// the B that LD-EDGE-1 left, 0-3360 T-states over every place of LD-START's
// loop the edge may fall at. Each block is played from each of those
// waits; the normal suite plays the edges of every window at 59 of them.
//
// The waits meet again. Where LD-LEADER starts (0580h: LD-WAIT over, the
// pilot's next two edges seen) and where LD-SYNC starts (058Fh: the leader
// read) every register is alike whatever the start but B, which is set anew
// there, and C, the level (and the border sent from it); the machine keeps
// no time of its own. So from the same place at the same time after the
// first edge, with the same C, on the same signal, the ROM does the same.
// Each start is played up to its first meeting with LD-LEADER, on to
// LD-SYNC only when no start before met LD-LEADER at that time with that
// C, and whole only when none met LD-SYNC so; the others take the verdict
// of the start played on. A start that never gets there fails: LD-BYTES
// reads no byte before LD-SYNC. The 3361 waits meet LD-LEADER at 59 to 527
// times and LD-SYNC at 59 to 177, so the rows of 8000 pulses, most of them
// spent in LD-SYNC's loop, are played whole that often and not 3361 times.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <tuple>
#include <vector>

#include "files/rom_signal.h"
#include "files/tape_image.h"

namespace talvoc {
namespace {

struct PilotEdge {
  const char* name;
  test::PulseTimings timings;
};
void PrintTo(const PilotEdge& edge, std::ostream* os) { *os << edge.name; }

// The pilot's first edge for a wait: the sample of LD-START's pass that
// leaves B at pass, the edge's lag before it.
uint64_t FirstEdgeAfter(const std::vector<uint64_t>& samples, int wait) {
  const int pass = std::min(255, 1 + wait / 13), lag = wait - 13 * (pass - 1);
  return samples[pass] - lag;
}

// The waits (T-states, 0-3360) after which the ROM fails the block played
// with timings, the starts that meet as above sharing one verdict.
std::vector<int> FailingWaits(test::RomSignalReader& rom, const test::PulseTimings& timings,
                              const std::vector<uint8_t>& block, const std::vector<uint64_t>& samples) {
  // LD-LEADER's and LD-SYNC's first instructions, where the waits meet.
  constexpr uint16_t kMeetings[] = {0x0580, 0x058F};
  // The verdicts by where the ROM was met, when (from the first edge) and C.
  std::map<std::tuple<uint16_t, uint64_t, uint8_t>, bool> verdicts;
  std::vector<int> failed;
  for (int wait = 0; wait <= 58 + 13 * 254; ++wait) {
    std::vector<bool*> met;  // the meetings no start reached before, that this one's verdict is for
    std::optional<bool> loads;
    const uint64_t firstEdge = FirstEdgeAfter(samples, wait);
    for (uint16_t at : kMeetings) {
      const std::optional<uint64_t> time = rom.Reaches(timings, block, firstEdge, at);
      if (!time) {
        loads = false;
        break;
      }
      const auto [verdict, first] = verdicts.try_emplace({at, *time, rom.M().CPU.C}, false);
      if (!first) {
        loads = verdict->second;
        break;
      }
      met.push_back(&verdict->second);
    }
    if (!loads.has_value()) loads = rom.Loads(timings, block, firstEdge);
    for (bool* verdict : met) *verdict = *loads;
    if (!*loads) failed.push_back(wait);
  }
  return failed;
}

class TurboPilotStarts : public ::testing::TestWithParam<PilotEdge> {};

TEST_P(TurboPilotStarts, LoadsAfterEveryWait) {
  const std::vector<uint8_t> block = test::WindowBlock();
  test::RomSignalReader rom(static_cast<uint16_t>(block.size() - 2));
  if (!rom.Ready()) MISSING_TEST_INPUT() << "ROM images or pasmo not found";
  const test::PulseTimings& timings = GetParam().timings;
  const std::vector<TTapeEntry> entries = ReadTzxImage(test::TurboTzx(timings, block)).Entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(EntryKind(entries[0]), TapeEntryKind::Unreadable);
  const std::vector<int> failed = FailingWaits(rom, timings, block, rom.SamplesOfATurn());
  EXPECT_TRUE(failed.empty()) << "the ROM fails it after " << failed.size() << " waits, the first of "
                              << failed.front() << " T-states";
}

// The control: a pilot a T-state shorter than the shortest that loads
// after every wait fails after some waits and loads after others, and each
// verdict the shared ones gave for the first and the last failing wait and
// for a wait next to them that loads is the ROM's own, the block played
// whole from that start.
TEST(TurboPilotStartsControl, APilotPastTheEdgeFailsAfterSomeWaits) {
  const std::vector<uint8_t> block = test::WindowBlock();
  test::RomSignalReader rom(static_cast<uint16_t>(block.size() - 2));
  if (!rom.Ready()) MISSING_TEST_INPUT() << "ROM images or pasmo not found";
  const test::PulseTimings timings{1903};
  const std::vector<uint64_t> samples = rom.SamplesOfATurn();
  const std::vector<int> failed = FailingWaits(rom, timings, block, samples);
  ASSERT_FALSE(failed.empty()) << "a pilot past the edge loads after every wait";
  ASSERT_LT(failed.size(), 3361u) << "a pilot past the edge fails after every wait";
  for (const int wait : {failed.front(), failed.back()}) {
    SCOPED_TRACE(wait);
    EXPECT_FALSE(rom.Loads(timings, block, FirstEdgeAfter(samples, wait)));
  }
  int loading = failed.front() > 0 ? failed.front() - 1 : failed.back() + 1;
  while (std::find(failed.begin(), failed.end(), loading) != failed.end()) ++loading;
  SCOPED_TRACE(loading);
  EXPECT_TRUE(rom.Loads(timings, block, FirstEdgeAfter(samples, loading)));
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
