// The ROM's BEEPER routine through the beeper sampler: the samples in the
// sound ring form a square wave of the note's frequency.
#include <gtest/gtest.h>

#include <cmath>

#include "rom_machine.h"
#include "sound_fakes.h"

using namespace talvoc;
using namespace talvoc::testing;

namespace {

class RomSound : public RomMachine {
 protected:
  FakeOutput out;
  FakeClock clock;

  void SetUp() override {
    Boot();
    SoundSettings s;
    s.SoundStereo = false;
    s.SoundLatency = 0;  // the writer never waits
    s.NumSoundBuffers = 16;
    dev.Snd.SetOutput(&out);
    dev.Snd.SetClock(&clock);
    dev.Snd.SetSettings(s);
    dev.Snd.InitSound();
    ASSERT_TRUE(dev.Snd.SoundActive);
  }
};

}  // namespace

TEST_F(RomSound, BeeperNotesHaveTheirFrequency) {
  for (double f : {440.0, 1000.0, 131.0}) {
    dev.Snd.ResetSound();
    // BEEPER: DE = cycles (f x 0.2 s), HL = tone period 437500 / f - 30.125.
    m.CPU.DE = static_cast<uint16_t>(f * 0.2);
    m.CPU.HL = static_cast<uint16_t>(std::lround(437500 / f - 30.125));
    CallRom(0x03B5, 100);
    // Slots 1 onwards hold the note (16-bit mono); count its level changes.
    std::vector<uint8_t> ring(dev.Snd.Ring.Bytes());
    dev.Snd.Ring.Read(ring.data(), ring.size());
    int changes = 0, first = -1, last = -1;
    uint16_t prev = 0;
    for (size_t i = dev.Snd.SlotBytes; i + 1 < ring.size(); i += 2) {
      const uint16_t v = static_cast<uint16_t>(ring[i] | (ring[i + 1] << 8));
      ASSERT_TRUE(v == 0 || v == 8192) << "sample " << i / 2;
      if (i > dev.Snd.SlotBytes && v != prev) {
        ++changes;
        if (first < 0) first = static_cast<int>(i / 2);
        last = static_cast<int>(i / 2);
      }
      prev = v;
    }
    ASSERT_GT(changes, 10) << f;
    const double measured = (changes - 1) / 2.0 * 44100.0 / (last - first);
    EXPECT_NEAR(measured, f, f * 0.02) << "note " << f;
  }
}
