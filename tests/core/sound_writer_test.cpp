// The sound writer: samples into slots, the ring, pacing, settings, errors
// and the click sounds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/sound.h"
#include "sound_fakes.h"

using namespace talvoc;
using namespace talvoc::testing;

namespace {

class SoundWriter : public ::testing::Test {
 protected:
  AYChip ay;
  Sound snd{ay};
  FakeOutput out;
  FakeClock clock;
  RecordingSoundHost host;
  RecordingClicks clicks;

  void Start(SoundSettings s) {
    ay.Init();
    ay.Reset();
    snd.SetOutput(&out);
    snd.SetClock(&clock);
    snd.SetHost(&host);
    snd.SetClickPlayer(&clicks);
    snd.SetSettings(s);
    snd.InitSound();
  }

  static SoundSettings Unpaced(int bits = 16, bool stereo = false) {
    SoundSettings s;
    s.SoundBits = bits;
    s.SoundStereo = stereo;
    s.SoundLatency = 0;  // the writer never waits
    return s;
  }

  // Runs emulated time as the frame loop does, in 4 T-state steps: the AY
  // hook first, then the sampler.
  void RunTStates(uint32_t t) {
    for (uint32_t done = 0; done < t; done += 4) {
      ay.AYTStates += 4;
      if (ay.AYTStates >= AYChip::AYTStatesPerTick) ay.AYTick();
      snd.SampleTStates() += 4;
      if (snd.SampleTStates() >= snd.TStatesPerSample()) snd.SoundSample();
    }
  }

  // One sample with the given beeper level, straight through the hook.
  void OneSample(int beeper) {
    snd.BeeperLevel = static_cast<uint8_t>(beeper);
    snd.SampleTStates() = snd.TStatesPerSample();
    snd.SoundSample();
  }

  std::vector<uint8_t> ReadRing() {
    std::vector<uint8_t> bytes(snd.Ring.Bytes());
    snd.Ring.Read(bytes.data(), bytes.size());
    return bytes;
  }

  static void WriteAY(AYChip& chip, int reg, int value) {
    chip.SelectRegister(static_cast<uint8_t>(reg));
    chip.WriteRegister(static_cast<uint8_t>(value));
  }
};

}  // namespace

TEST_F(SoundWriter, TimingFollowsTheSampleRate) {
  struct Case { int rate, bits; bool stereo; uint32_t tPerSample; size_t slotBytes; };
  const Case cases[] = {{44100, 16, true, 79, 3540}, {22050, 16, true, 159, 1760},
                        {11025, 8, false, 317, 220}, {44100, 8, true, 79, 1770}};
  for (const Case& c : cases) {
    SoundSettings s;
    s.SoundFrequency = c.rate;
    s.SoundBits = c.bits;
    s.SoundStereo = c.stereo;
    Start(s);
    EXPECT_EQ(snd.TStatesPerSample(), c.tPerSample) << c.rate;
    EXPECT_EQ(snd.SlotBytes, c.slotBytes) << c.rate;
    EXPECT_EQ(snd.Ring.Bytes(), c.slotBytes * 8);
    EXPECT_EQ(out.format.SamplesPerSec, c.rate);
  }
}

TEST_F(SoundWriter, AToneAndTheBeeperMakeTheExpectedSlot) {
  Start(Unpaced());
  WriteAY(ay, 0, 0x20);  // channel A: period 32 ticks = 512 T-states
  WriteAY(ay, 1, 0);
  WriteAY(ay, 7, 0x3E);  // tone A only
  WriteAY(ay, 8, 15);
  snd.BeeperLevel = 1;
  RunTStates(Sound::FrameSlotTStates + 40);  // one whole slot: 885 samples

  const auto ring = ReadRing();
  const uint8_t* slot = ring.data() + snd.SlotBytes;  // the slot after the latency
  uint32_t t = 0;
  for (int k = 0; k < 885; ++k) {
    // Sample k is taken at the first 4 T-state boundary at or past 79 (k + 1).
    t = (79 * (k + 1) + 3) / 4 * 4;
    const bool toneHigh = ((t / 16) / 32) % 2 == 1;
    const unsigned expected = 8192 + (toneHigh ? 7999 : 0);
    ASSERT_EQ(slot[2 * k] | (slot[2 * k + 1] << 8), expected) << "sample " << k;
  }
}

TEST_F(SoundWriter, SampleLayoutPerFormat) {
  struct Case { int bits; bool stereo; std::vector<uint8_t> bytes; };
  const Case cases[] = {{16, true, {0x00, 0x20, 0x00, 0x20}}, {16, false, {0x00, 0x20}},
                        {8, true, {0x20, 0x20}},              {8, false, {0x20}}};
  for (const Case& c : cases) {
    Start(Unpaced(c.bits, c.stereo));
    OneSample(1);  // beeper alone: 8192
    EXPECT_EQ(std::vector<uint8_t>(snd.SampleBuffer.begin(), snd.SampleBuffer.begin() + c.bytes.size()), c.bytes);
    EXPECT_EQ(snd.SampleIndex, c.bytes.size());
  }
}

TEST_F(SoundWriter, LevelsScaleWithTheVolumeAndClip) {
  struct Case { int volume, bits; bool allChannels; unsigned level; };
  const Case cases[] = {
      {30000, 16, true, 30000},  // 8192 + 3 x 7999 = 32189, clipped
      {30000, 8, true, 0x75},    // the same at 8 bits
      {15000, 16, false, 4096},  // the beeper at half volume
      {0, 16, true, 0},
  };
  for (const Case& c : cases) {
    SoundSettings s = Unpaced(c.bits);
    s.SoundVolume = c.volume;
    Start(s);
    WriteAY(ay, 7, 0x3F);
    for (int ch = 0; ch < 3; ++ch) WriteAY(ay, 8 + ch, c.allChannels ? 15 : 0);
    OneSample(1);
    const unsigned got = c.bits == 16 ? snd.SampleBuffer[0] | (snd.SampleBuffer[1] << 8) : snd.SampleBuffer[0];
    EXPECT_EQ(got, c.level) << "volume " << c.volume << " bits " << c.bits;
  }
}

TEST_F(SoundWriter, SoundDisabledGivesSilenceAndInactiveSoundTakesNothing) {
  SoundSettings s = Unpaced();
  Start(s);
  s.SoundEnabled = false;
  snd.SetSettings(s);
  OneSample(1);
  EXPECT_EQ(snd.SampleBuffer[0] | (snd.SampleBuffer[1] << 8), 0);

  snd.StopPlaying();
  snd.CloseSound();
  snd.SampleTStates() = 500;
  snd.SoundSample();
  EXPECT_EQ(snd.SampleTStates(), 500u);  // left for the next instruction
}

TEST(SoundPacing, PlayerWindow) {
  struct Case { int player, write, latency, slots; bool go; };
  const Case cases[] = {
      {4, 5, 2, 8, true},  {5, 5, 2, 8, true},  {3, 5, 2, 8, false}, {6, 5, 2, 8, false},
      {7, 0, 2, 8, true},  {0, 0, 2, 8, true},  {1, 0, 2, 8, false}, {6, 0, 2, 8, false},
      {5, 5, 1, 8, true},  {4, 5, 1, 8, false},
      {3, 5, 0, 8, true},  {6, 5, 0, 8, true},  // latency 0: the whole ring
      {1, 0, 8, 8, true},  {1, 0, 50, 8, true}, // a window as large as the ring
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlayerAllowsWriter(c.player, c.write, c.latency, c.slots), c.go)
        << "player " << c.player << " write " << c.write << " latency " << c.latency;
}

TEST(SoundPacing, ClockRule) {
  EXPECT_FALSE(ClockAllowsWriter(1019, 1000, 20));
  EXPECT_TRUE(ClockAllowsWriter(1020, 1000, 20));
  EXPECT_TRUE(ClockAllowsWriter(5000, 0, 20));
}

TEST_F(SoundWriter, ClockPacingWaitsOneSlotPerFlush) {
  SoundSettings s = Unpaced();
  s.DSoundSynch = false;
  Start(s);
  // 1770 bytes of 16-bit mono at 44100 Hz: 20068 microseconds per slot.
  EXPECT_EQ(snd.SlotTicks, 20068u);
  snd.FlushSoundFrame();
  EXPECT_EQ(clock.sleeps, 21);
  EXPECT_EQ(snd.LastFlushCount, clock.now);
  snd.FlushSoundFrame();
  EXPECT_EQ(clock.sleeps, 42);
}

TEST_F(SoundWriter, PlayerPacingWaitsForThePlayerToReachTheWindow) {
  SoundSettings s = Unpaced();
  s.SoundLatency = 2;
  Start(s);
  clock.player = &snd.Ring;
  clock.bytesPerSleep = 88;
  EXPECT_EQ(snd.WriteSlot, 2);
  snd.FlushSoundFrame();  // writes slot 3: goes on once the player is in slot 2
  EXPECT_EQ(snd.WriteSlot, 3);
  EXPECT_EQ(clock.sleeps, 41);  // 41 x 88 bytes reach 2 x 1770
  EXPECT_EQ(snd.Ring.ReadSlot(), 2);
  snd.FlushSoundFrame();  // slot 4: the player must reach slot 3
  EXPECT_EQ(snd.Ring.ReadSlot(), 3);
}

TEST_F(SoundWriter, AStalledPlayerDoesNotHangTheWriter) {
  SoundSettings s = Unpaced();
  s.SoundLatency = 1;
  Start(s);
  snd.FlushSoundFrame();
  EXPECT_EQ(clock.sleeps, (8 + 1) * 25);
}

// A caller that must not block: the flush only hands the slot over and the
// caller asks before it goes on; the same rule decides, no sleeping.
TEST_F(SoundWriter, CallerPacedFlushNeverSleeps) {
  SoundSettings s = Unpaced();
  s.SoundLatency = 2;
  Start(s);
  snd.SetPacedByCaller(true);
  EXPECT_TRUE(snd.WriterMayContinue());  // nothing flushed yet
  snd.FlushSoundFrame();                 // slot 3; the player is in slot 0
  EXPECT_EQ(clock.sleeps, 0);
  EXPECT_FALSE(snd.WriterMayContinue());
  std::vector<uint8_t> sink(2 * 1770);
  snd.Ring.Read(sink.data(), sink.size());  // the player reaches slot 2
  EXPECT_TRUE(snd.WriterMayContinue());
  EXPECT_TRUE(snd.WriterMayContinue());  // asked again: still free

  // By the clock: one slot's time after the last flush.
  s.DSoundSynch = false;
  Start(s);
  snd.SetPacedByCaller(true);
  snd.FlushSoundFrame();
  EXPECT_FALSE(snd.WriterMayContinue());
  clock.now += 20068;
  EXPECT_TRUE(snd.WriterMayContinue());
  EXPECT_EQ(snd.LastFlushCount, clock.now);

  // A stalled player is given up on after the whole ring's time.
  s.DSoundSynch = true;
  s.SoundLatency = 1;
  Start(s);
  snd.SetPacedByCaller(true);
  snd.FlushSoundFrame();
  EXPECT_FALSE(snd.WriterMayContinue());
  clock.now += (8 + 1) * 25 * 1000;
  EXPECT_TRUE(snd.WriterMayContinue());
  EXPECT_EQ(clock.sleeps, 0);
}

TEST(SoundSettingsClamp, UnusableValuesBecomeUsable) {
  struct Case { int freq, bits, volume, buffers, latency; int wantFreq, wantBits, wantVolume, wantBuffers, wantLatency; };
  const Case cases[] = {
      {44100, 16, 30000, 8, 2, 44100, 16, 30000, 8, 2},
      {0, 0, -5, 0, -1, 11025, 16, 0, 2, 0},
      {12345, 8, 65535, 1, 99, 11025, 8, 30000, 2, 50},
      {30000, 24, 100, 50, 50, 22050, 16, 100, 50, 50},
      {96000, 8, 1, 51, 0, 44100, 8, 1, 50, 0},
  };
  for (const Case& c : cases) {
    SoundSettings s;
    s.SoundFrequency = c.freq;
    s.SoundBits = c.bits;
    s.SoundVolume = c.volume;
    s.NumSoundBuffers = c.buffers;
    s.SoundLatency = c.latency;
    const SoundSettings r = ClampSoundSettings(s);
    EXPECT_EQ(r.SoundFrequency, c.wantFreq);
    EXPECT_EQ(r.SoundBits, c.wantBits);
    EXPECT_EQ(r.SoundVolume, c.wantVolume);
    EXPECT_EQ(r.NumSoundBuffers, c.wantBuffers);
    EXPECT_EQ(r.SoundLatency, c.wantLatency);
  }
}

TEST_F(SoundWriter, ZeroBuffersAndAnOddRateStillPlay) {
  SoundSettings s;
  s.NumSoundBuffers = 0;
  s.SoundFrequency = 0;
  s.SoundLatency = 0;
  Start(s);
  ASSERT_TRUE(snd.SoundActive);
  EXPECT_EQ(snd.RingSlots, 2);
  EXPECT_EQ(snd.TStatesPerSample(), 317u);
  RunTStates(3 * Sound::FrameSlotTStates);  // three slots round a two-slot ring
  EXPECT_LE(snd.SampleIndex, snd.SlotBytes);
}

TEST_F(SoundWriter, FailuresLeaveSoundUnavailable) {
  out.createFails = true;
  Start(SoundSettings{});
  EXPECT_FALSE(snd.SoundActive);
  EXPECT_FALSE(snd.Settings().SoundEnabled);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], "Sound could not be initialised.\nSound is unavailable.");

  host.errors.clear();
  out.createFails = false;
  out.openFails = true;
  Start(SoundSettings{});
  EXPECT_FALSE(snd.SoundActive);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_TRUE(host.errors[0].ends_with("\nSound is unavailable."));
  EXPECT_TRUE(snd.Settings().SoundEnabled);  // only a missing audio system turns sound off

  // Later, a working device: StartSound (after the options change) brings it up.
  out.openFails = false;
  out.created = false;
  snd.StartSound();
  EXPECT_TRUE(snd.SoundActive);
  EXPECT_STREQ(SoundErrorCaption, "Sound Error");
}

// A device that rested and does not open again when the machine runs on:
// sound says so once, the writer paces by the clock (one slot's time, not
// the stalled player's bounded wait), and the next start tries the device
// again.
TEST_F(SoundWriter, ADeviceThatWillNotOpenAgainIsShownAndPacingFallsBackToTheClock) {
  SoundSettings s = Unpaced();
  s.SoundLatency = 1;  // paced by the player
  Start(s);
  ASSERT_TRUE(snd.SoundActive);
  snd.StopPlaying();
  out.reopenFails = true;
  snd.StartPlaying();
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], "Sound could not open the output device.\nSound is now unavailable.");
  clock.now += snd.SlotTicks / 2;
  snd.FlushSoundFrame();
  EXPECT_EQ(clock.sleeps, 11) << "the rest of one slot (20.07 ms), not the stalled player's wait";
  // Still failing: said once.
  snd.StopPlaying();
  snd.StartPlaying();
  EXPECT_EQ(host.errors.size(), 1u);

  out.reopenFails = false;
  snd.StopPlaying();
  snd.StartPlaying();
  EXPECT_TRUE(out.playing);
  clock.sleeps = 0;
  snd.FlushSoundFrame();
  EXPECT_EQ(clock.sleeps, (8 + 1) * 25) << "paced by the player again (which takes nothing here)";
  // Failing again later is not said again for the same stream.
  out.reopenFails = true;
  snd.StopPlaying();
  snd.StartPlaying();
  EXPECT_EQ(host.errors.size(), 1u);
}

TEST_F(SoundWriter, WithoutAPlayerSoundIsSilentlyOff) {
  Sound quiet(ay);
  quiet.InitSound();
  EXPECT_FALSE(quiet.SoundActive);
  quiet.SilenceSound();
  quiet.ResetSound();
  quiet.FlushSoundFrame();
}

TEST_F(SoundWriter, SilenceFillsTheRingWithTheCurrentLevel) {
  Start(Unpaced());
  OneSample(1);
  snd.LastFlushCount = 77;
  snd.SilenceSound();
  const auto ring = ReadRing();
  for (size_t i = 0; i < ring.size(); i += 2) {
    ASSERT_EQ(ring[i], 0x00);
    ASSERT_EQ(ring[i + 1], 0x20);
  }
  EXPECT_EQ(snd.LastFlushCount, 0u);
}

TEST_F(SoundWriter, ResetAndRunSwitch) {
  SoundSettings s;
  s.SoundLatency = 3;
  Start(s);
  OneSample(1);
  snd.SampleTStates() = 50;
  ay.AYTStates = 9;
  snd.StopPlaying();
  EXPECT_FALSE(out.playing);
  EXPECT_EQ(snd.WriteSlot, 3);
  EXPECT_EQ(snd.SampleIndex, 0u);
  EXPECT_EQ(snd.SampleTStates(), 0u);
  EXPECT_EQ(ay.AYTStates, 0u);
  clock.now += 5000;
  snd.StartPlaying();
  EXPECT_TRUE(out.playing);
  EXPECT_EQ(snd.LastFlushCount, clock.now);
}

TEST_F(SoundWriter, ClickSoundsAreWholeWaveFiles) {
  SoundSettings s;
  s.SoundVolume = 1000;
  Start(s);
  const size_t dataSizes[] = {600, 600, 16000, 32600};
  for (int i = 0; i < 4; ++i) {
    const auto& w = snd.ClickSounds[i];
    ASSERT_EQ(w.size(), 46 + dataSizes[i]);
    EXPECT_EQ(std::memcmp(w.data(), "RIFF", 4), 0);
    EXPECT_EQ(w[4] | (w[5] << 8) | (w[6] << 16), static_cast<int>(38 + dataSizes[i]));
    EXPECT_EQ(std::memcmp(w.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(w[16], 18);
    EXPECT_EQ(w[22], 2);                           // channels
    EXPECT_EQ(w[24] | (w[25] << 8), 44100);        // rate
    EXPECT_EQ(std::memcmp(w.data() + 38, "data", 4), 0);
  }
  auto value = [&](int sound, int index) {
    const auto& w = snd.ClickSounds[sound];
    return w[46 + 2 * index] | (w[47 + 2 * index] << 8);
  };
  EXPECT_EQ(value(0, 24), 1000);  // 48K click: 25 high, then low
  EXPECT_EQ(value(0, 25), 0);
  EXPECT_EQ(value(1, 299), 1000);  // the other click: all high
  EXPECT_EQ(value(2, 79), 1000);   // short tone: 80 high, 80 low, ...
  EXPECT_EQ(value(2, 80), 0);
  EXPECT_EQ(value(2, 160), 1000);
  EXPECT_EQ(value(3, 325), 1000);  // error tone: 326 high, 326 low, ...
  EXPECT_EQ(value(3, 326), 0);
}

TEST_F(SoundWriter, PlayClickChoosesTheSound) {
  SoundSettings s;
  Start(s);
  snd.PlayClick(ClickKey);
  EXPECT_EQ(clicks.last, snd.ClickSounds[0]);
  s.KeyClick48k = false;
  snd.SetSettings(s);
  snd.PlayClick(ClickKey);
  EXPECT_EQ(clicks.last, snd.ClickSounds[1]);
  snd.PlayClick(ClickError);
  EXPECT_EQ(clicks.last, snd.ClickSounds[3]);
  clicks.calls.clear();
  snd.PlayClick(4);
  EXPECT_EQ(clicks.calls, std::vector<std::string>{"stop"});
  snd.PlayClick(ClickTone);
  EXPECT_EQ(clicks.calls, (std::vector<std::string>{"stop", "stop", "play:16046"}));
}
