// The AY chip: level table, register masks, tones, noise, envelopes, mixer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ay.h"

using namespace talvoc;

namespace {

// A chip after power-on and a machine reset.
AYChip ResetChip() {
  AYChip ay;
  ay.Init();
  ay.Reset();
  return ay;
}

void Write(AYChip& ay, int reg, int value) {
  ay.SelectRegister(static_cast<uint8_t>(reg));
  ay.WriteRegister(static_cast<uint8_t>(value));
}

// Envelope levels seen after each envelope step, period 1, channel A
// following the envelope. The first step comes at the first or second tick
// after the restart, depending on the envelope's phase.
std::vector<int> EnvelopeSteps(int shape, int steps) {
  AYChip ay = ResetChip();
  Write(ay, 8, 0x10);
  Write(ay, 11, 1);
  Write(ay, 12, 0);
  ay.AYState.EnvPhase = 0;  // next tick is an envelope tick
  Write(ay, 13, shape);
  std::vector<int> seen;
  for (int i = 0; i < steps; ++i) {
    ay.Step();
    ay.Step();
    seen.push_back(ay.AYState.EnvVolume);
  }
  return seen;
}

std::vector<int> Span(int from, int to) {  // inclusive, either direction
  std::vector<int> v;
  for (int x = from;; x += (to >= from ? 1 : -1)) {
    v.push_back(x);
    if (x == to) break;
  }
  return v;
}
std::vector<int> Cat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}
std::vector<int> Repeat(int value, int n) { return std::vector<int>(n, value); }

}  // namespace

TEST(SoundAY, LevelTablesRiseWithTheAmplitude) {
  EXPECT_EQ(AYLevels[12], 4672);
  for (int i = 1; i < 16; ++i) {
    EXPECT_LT(AYLevels[i - 1], AYLevels[i]) << "level " << i;
    EXPECT_LT(AYVolumes[i - 1], AYVolumes[i]) << "volume " << i;
  }
  const std::vector<int> expected = {0,    109,  164,  232,  338,  494,  678,  1095,
                                     1353, 2117, 2821, 3599, 4563, 5498, 6785, 7999};
  EXPECT_EQ(std::vector<int>(AYVolumes.begin(), AYVolumes.end()), expected);
}

TEST(SoundAY, RegisterWritesAreMaskedForTheChipAndKeptWholeForReading) {
  struct Case { int reg, value, chip; };
  const Case cases[] = {{0, 0xFF, 0xFF}, {1, 0xFF, 0x0F}, {3, 0xAB, 0x0B}, {5, 0xF1, 0x01},
                        {6, 0xFF, 0x1F}, {7, 0xFF, 0xFF}, {8, 0xFF, 0x1F}, {10, 0x35, 0x15},
                        {12, 0xFF, 0xFF}, {13, 0xFE, 0x0E}, {14, 0x5A, 0x5A}};
  for (const Case& c : cases) {
    AYChip ay = ResetChip();
    Write(ay, c.reg, c.value);
    EXPECT_EQ(ay.AYState.ChipRegs[c.reg], c.chip) << "register " << c.reg;
    EXPECT_EQ(ay.ReadSelected(), c.value) << "register " << c.reg;
  }
  AYChip ay = ResetChip();
  ay.SelectRegister(0x1F);  // only the low four bits select
  EXPECT_EQ(ay.AYSelect, 15);
  EXPECT_EQ(ay.LastFFFD, 0x1F);
}

TEST(SoundAY, Register15ReadsFFWhilePortBIsInput) {
  AYChip ay = ResetChip();
  Write(ay, 7, 0x3F);  // bit 7 clear: port B input
  Write(ay, 15, 0x12);
  EXPECT_EQ(ay.ReadSelected(), 0xFF);
  Write(ay, 7, 0xBF);
  ay.SelectRegister(15);
  EXPECT_EQ(ay.ReadSelected(), 0x12);
}

TEST(SoundAY, TonePeriodsToggleTheChannels) {
  // Period 0 and 1 toggle at every tick; period 3 every third tick.
  struct Case { int period; std::string wave; };
  const Case cases[] = {{0, "10101010"}, {1, "10101010"}, {3, "00111000"}, {0x100, std::string(8, '0')}};
  for (const Case& c : cases) {
    AYChip ay = ResetChip();
    Write(ay, 2, c.period & 0xFF);  // channel B
    Write(ay, 3, c.period >> 8);
    std::string wave;
    for (int i = 0; i < 8; ++i) {
      ay.Step();
      wave += static_cast<char>('0' + ay.AYState.ToneOut[1]);
    }
    EXPECT_EQ(wave, c.wave) << "period " << c.period;
  }
}

TEST(SoundAY, NoiseAfterResetIsLowFor32StepsThenHigh) {
  AYChip ay = ResetChip();  // noise period register 0 acts as 1: a step per tick
  for (int i = 1; i <= 32; ++i) {
    ay.Step();
    ASSERT_EQ(ay.AYState.NoiseOut, 0) << "step " << i;
  }
  ay.Step();
  EXPECT_EQ(ay.AYState.NoiseOut, 1);

  // The register never locks: both outputs keep coming, roughly balanced.
  int ones = 0;
  for (int i = 0; i < 100000; ++i) {
    ay.Step();
    ones += ay.AYState.NoiseOut;
  }
  EXPECT_GT(ones, 40000);
  EXPECT_LT(ones, 60000);
}

TEST(SoundAY, NoisePeriodSpacesTheSteps) {
  AYChip ay = ResetChip();
  Write(ay, 6, 5);
  ay.Step();  // first step takes the period from register 6
  uint32_t last = ay.AYState.NoiseLow;
  int changes = 0;
  for (int i = 0; i < 50; ++i) {
    ay.Step();
    if (ay.AYState.NoiseLow != last) ++changes;
    last = ay.AYState.NoiseLow;
  }
  EXPECT_EQ(changes, 10);
}

TEST(SoundAY, EnvelopeShapes) {
  const auto fallHold0 = Cat({Span(14, 0), Repeat(0, 9)});
  const auto riseDrop0 = Cat({Span(1, 15), Repeat(0, 9)});
  const auto fallingSaw = Cat({Span(14, 0), Span(15, 0), Span(15, 15)});
  const auto risingSaw = Cat({Span(1, 15), Span(0, 15), Span(0, 0)});
  const auto triangleDown = Cat({Span(14, 0), Span(0, 15), Span(15, 15)});
  const auto triangleUp = Cat({Span(1, 15), Span(15, 0), Span(0, 0)});
  const auto fallHold15 = Cat({Span(14, 0), Repeat(15, 9)});
  const auto riseHold15 = Cat({Span(1, 15), Repeat(15, 9)});
  struct Case { std::vector<int> shapes; std::vector<int> steps; };
  const Case cases[] = {{{0, 1, 2, 3, 9}, fallHold0}, {{4, 5, 6, 7, 15}, riseDrop0},
                        {{8}, fallingSaw},              {{10}, triangleDown},
                        {{11}, fallHold15},             {{12}, risingSaw},
                        {{13}, riseHold15},             {{14}, triangleUp}};
  for (const Case& c : cases)
    for (int shape : c.shapes)
      EXPECT_EQ(EnvelopeSteps(shape, static_cast<int>(c.steps.size())), c.steps) << "shape " << shape;
}

TEST(SoundAY, EnvelopePeriodCountsEveryOtherTick) {
  AYChip ay = ResetChip();
  Write(ay, 8, 0x10);
  Write(ay, 11, 3);
  ay.AYState.EnvPhase = 0;
  Write(ay, 13, 0x0D);  // rise and hold
  std::string moves;
  int last = ay.AYState.EnvVolume;
  for (int i = 0; i < 18; ++i) {
    ay.Step();
    moves += ay.AYState.EnvVolume != last ? 'x' : '.';
    last = ay.AYState.EnvVolume;
  }
  EXPECT_EQ(moves, "....x.....x.....x.");
}

TEST(SoundAY, EnvelopeStandsStillWhileNoChannelFollowsIt) {
  AYChip ay = ResetChip();
  Write(ay, 8, 0x0F);
  Write(ay, 11, 1);
  Write(ay, 13, 0x0B);
  for (int i = 0; i < 100; ++i) ay.Step();
  EXPECT_EQ(ay.AYState.EnvVolume, 15);
  Write(ay, 9, 0x10);  // channel B follows from now on
  ay.Step();
  ay.Step();
  EXPECT_EQ(ay.AYState.EnvVolume, 14);
}

TEST(SoundAY, MixerGatesToneAndNoise) {
  struct Case { int mixer, tone, noise; bool on; };
  const Case cases[] = {
      {0x3F, 0, 0, true},  // both sources off: the channel is always on
      {0x3E, 0, 0, false}, {0x3E, 1, 0, true},   // tone only
      {0x36, 1, 0, false}, {0x36, 0, 1, false}, {0x36, 1, 1, true},  // tone and noise
      {0x07, 0, 1, true},  {0x07, 0, 0, false},  // noise only
  };
  for (const Case& c : cases) {
    AYChip ay = ResetChip();
    Write(ay, 7, c.mixer);
    Write(ay, 8, 12);
    ay.AYState.ToneOut[0] = static_cast<uint8_t>(c.tone);
    ay.AYState.NoiseOut = static_cast<uint8_t>(c.noise);
    ay.AYMix();
    EXPECT_EQ(ay.AYState.ChannelLevel[0], c.on ? AYVolumes[12] : 0u)
        << "mixer " << c.mixer << " tone " << c.tone << " noise " << c.noise;
  }
}

TEST(SoundAY, EnvelopeAmplitudeReplacesTheFixedOne) {
  AYChip ay = ResetChip();
  Write(ay, 7, 0x3F);
  Write(ay, 10, 0x13);  // follow the envelope; the low bits are ignored
  Write(ay, 13, 0x00);  // starts at 15
  ay.AYMix();
  EXPECT_EQ(ay.AYState.ChannelLevel[2], AYVolumes[15]);
}

TEST(SoundAY, ResetDisablesTheMixerAndReseedsNoise) {
  AYChip ay;
  ay.Init();
  Write(ay, 7, 0);
  for (int i = 0; i < 100; ++i) ay.Step();
  ay.Reset();
  EXPECT_EQ(ay.AYState.ChipRegs[7], 0xFF);
  EXPECT_EQ(ay.AYState.NoiseLow, 0u);
  EXPECT_EQ(ay.AYState.NoiseHigh, 1u);
}

TEST(SoundAY, TickHookTakesOneStepOffItsCount) {
  AYChip ay = ResetChip();
  ay.AYTStates = 40;
  ay.AYTick();
  EXPECT_EQ(ay.AYTStates, 24u);
}
