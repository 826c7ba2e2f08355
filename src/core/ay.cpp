/*
 * Keeps the sound chip's registers and advances its generators. A write is stored twice:
 * AYRegisters holds the byte as written for reading back, ChipRegs the masked value that Step and
 * AYMix use. Step moves the counters and flips the outputs; AYMix only reads them to set the
 * channel levels, so it can run at a different rate from Step.
 */
#include "core/ay.h"

namespace talvoc {

void AYChip::Init() {
  AYSelect = 0;
  AYRegisters = {};
  LastFFFD = 0;
  AYState = TAYState{};
  AYTStates = 0;
}

// Register 7 is set in both copies so that reading back and mixing agree. NoiseHigh must be 1:
// with both noise words zero the feedback would stay 0 and the noise would never start.
void AYChip::Reset() {
  AYRegisters[7] = 0xFF;
  AYState.ChipRegs[7] = 0xFF;
  AYState.NoiseLow = 0;
  AYState.NoiseHigh = 1;
}

void AYChip::SelectRegister(uint8_t value) {
  AYSelect = value & 0x0F;
  LastFFFD = value;
}

void AYChip::WriteRegister(uint8_t value) {
  const int r = AYSelect & 0x0F;
  AYRegisters[r] = value;
  // FFh written to register 1 sounds as 0Fh but still reads back as FFh.
  uint8_t masked = value;
  switch (r) {
    case 1: case 3: case 5: case 13: masked = value & 0x0F; break;
    case 6: case 8: case 9: case 10: masked = value & 0x1F; break;
    default: break;
  }
  TAYState& s = AYState;
  s.ChipRegs[r] = masked;
  if (r == 13) {
    // Writing the shape restarts the envelope: shapes with bit 2 (attack)
    // clear fall from 15, the others rise from 0.
    s.EnvCounter = 0;
    if (masked & 0x04) {
      s.EnvState = 1;
      s.EnvVolume = 0;
    } else {
      s.EnvState = 0;
      s.EnvVolume = 15;
    }
  }
}

uint8_t AYChip::ReadSelected() const {
  const int r = AYSelect & 0x0F;
  if (r == 15 && !(AYRegisters[7] & 0x80)) return 0xFF;
  return AYRegisters[r];
}

void AYChip::EnvelopeStep() {
  TAYState& s = AYState;
  uint8_t& v = s.EnvVolume;
  uint8_t& st = s.EnvState;
  // States 2 and 3 mark a finished envelope, which then stays put until register 13 is written
  // again.
  switch (s.ChipRegs[13] & 0x0F) {
    case 0: case 1: case 2: case 3: case 9:  // fall once, hold at 0
      if (st == 2) break;
      if (v == 0) st = 2; else --v;
      break;
    case 4: case 5: case 6: case 7: case 15:  // rise once, drop to 0 and hold
      if (st == 2) break;
      if (v == 15) { st = 2; v = 0; } else ++v;
      break;
    case 8:  // falling saw
      if (v == 0) { v = 15; st = 0; } else --v;
      break;
    case 10:  // triangle starting downwards
    case 14:  // triangle starting upwards
      if (st == 0) {
        // The turn takes a step of its own, so a triangle stays two steps at 0 and at 15 (1, 0, 0,
        // 1), while the saws jump at once.
        if (v == 0) st = 1; else --v;
      } else {
        if (v == 15) st = 0; else ++v;
      }
      break;
    case 11:  // fall once, jump to 15 and hold
      if (st == 3) break;
      if (v == 0) { st = 3; v = 15; } else --v;
      break;
    case 12:  // rising saw
      if (v == 15) { v = 0; st = 1; } else ++v;
      break;
    case 13:  // rise once, hold at 15
      if (st == 3) break;
      if (v == 15) st = 3; else ++v;
      break;
  }
}

void AYChip::Step() {
  TAYState& s = AYState;
  const auto& regs = s.ChipRegs;

  s.EnvPhase ^= 1;
  if (s.EnvPhase) {
    ++s.EnvCounter;
    const bool followed = ((regs[8] | regs[9] | regs[10]) & 0x10) != 0;
    const unsigned period = regs[11] | (regs[12] << 8);
    // The counter runs on while no channel follows the envelope, so it may already be past the
    // period; hence >= and not ==. A period of 0 acts as 1.
    if (followed && s.EnvCounter >= period) {
      s.EnvCounter = 0;
      EnvelopeStep();
    }
  }

  for (int c = 0; c < 3; ++c) {
    const unsigned period = regs[2 * c] | (regs[2 * c + 1] << 8);
    // The output flips once per period, so a full wave takes two: period 100 gives 218750 / 200,
    // about 1094 Hz.
    if (++s.ToneCounter[c] >= period) {
      s.ToneCounter[c] = 0;
      s.ToneOut[c] ^= 1;
    }
  }

  if (++s.NoiseCounter >= s.NoisePeriod) {
    s.NoiseCounter = 0;
    // A new noise period takes effect only when the running count ends.
    s.NoisePeriod = regs[6] ? regs[6] : 1;
    const uint32_t feedback =
        (s.NoiseHigh & 1) ^ ((s.NoiseLow >> 15) & 1) ^ ((s.NoiseLow >> 13) & 1);
    s.NoiseOut = s.NoiseLow & 1;
    s.NoiseLow = (s.NoiseLow >> 1) | (feedback << 31);
    s.NoiseHigh >>= 1;
  }
}

void AYChip::AYMix() {
  TAYState& s = AYState;
  const uint8_t mixer = s.ChipRegs[7];
  for (int c = 0; c < 3; ++c) {
    // A source switched off in the mixer counts as always high.
    const bool on = ((s.ToneOut[c] | (mixer >> c)) & 1) && ((s.NoiseOut | (mixer >> (c + 3))) & 1);
    if (!on) {
      s.ChannelLevel[c] = 0;
      continue;
    }
    // With tone and noise both switched off in the mixer a channel gets here on every call and
    // gives a steady level set by its amplitude.
    const uint8_t amp = s.ChipRegs[8 + c];
    s.ChannelLevel[c] = AYVolumes[(amp & 0x10) ? (s.EnvVolume & 0x0F) : (amp & 0x0F)];
  }
}

}  // namespace talvoc
