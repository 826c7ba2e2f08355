// The AY-3-8912 sound chip of the 128K machine: sixteen registers, three
// square-wave tone channels, one noise generator, one envelope generator and
// a mixer. The chip is stepped in emulated time (one tick per 16 T-states of
// the 3.5 MHz CPU clock, so the chip runs at 1.75 MHz / 8) and mixed into
// channel levels on demand by the sampler.
#pragma once

#include <array>
#include <cstdint>

namespace talvoc {

// The chip model's working state.
struct TAYState {
  // The registers as the chip uses them (masked on write). 0-5: tone periods
  // of A, B, C (low byte, high nibble); 6 noise period; 7 mixer; 8-10
  // amplitudes (bit 4 = follow the envelope); 11-12 envelope period; 13
  // envelope shape; 14-15 the I/O ports.
  std::array<uint8_t, 16> ChipRegs{};
  uint8_t NoiseOut = 0;
  uint8_t EnvVolume = 0;
  uint8_t NoiseCounter = 0;
  uint8_t NoisePeriod = 0;
  uint8_t EnvState = 0;  // 0 falling, 1 rising, 2 held at 0, 3 held at 15
  uint8_t EnvPhase = 0;  // the envelope runs on every second tick
  std::array<uint8_t, 3> ToneOut{};
  std::array<uint16_t, 3> ToneCounter{};
  uint16_t EnvCounter = 0;
  std::array<uint32_t, 3> ChannelLevel{};
  uint32_t NoiseLow = 0;   // the noise shift register
  uint32_t NoiseHigh = 1;  // seed word shifted into the feedback once
};

// Amplitude levels of the 16 volume steps, 8191 = full scale. The curve is
// roughly logarithmic and rises strictly with the step.
inline constexpr std::array<uint16_t, 16> AYLevels = {
    0, 112, 168, 238, 346, 506, 694, 1121, 1385, 2168, 2889, 3685, 4672, 5630, 6948, 8191};

// The levels in use: AYLevels scaled by 0.9765625 (8000/8192), rounded.
inline constexpr std::array<uint16_t, 16> AYVolumes = [] {
  std::array<uint16_t, 16> v{};
  for (int i = 0; i < 16; ++i) v[i] = static_cast<uint16_t>((AYLevels[i] * 1000 + 512) / 1024);
  return v;
}();

class AYChip {
 public:
  static constexpr uint32_t AYTStatesPerTick = 16;

  // Start-up state: every register 0, register 0 selected.
  void Init();
  // Machine reset: mixer disables every source and the noise register is
  // re-seeded. The other registers keep their values.
  void Reset();

  // Port FFFDh write: selects a register.
  void SelectRegister(uint8_t value);
  // Port BFFDh write: writes the selected register.
  void WriteRegister(uint8_t value);
  // Port FFFDh read: the selected register as written; register 15 reads FFh
  // while port B is set to input (bit 7 of register 7 clear).
  uint8_t ReadSelected() const;

  // The frame loop's hook, called when AYTStates has reached
  // AYTStatesPerTick: takes one tick off the count and steps the chip once.
  void AYTick() {
    AYTStates -= AYTStatesPerTick;
    Step();
  }
  // One chip tick (envelope every second tick, tones, noise).
  void Step();
  // Computes ChannelLevel for the current outputs.
  void AYMix();

  uint8_t AYSelect = 0;
  std::array<uint8_t, 16> AYRegisters{};
  uint8_t LastFFFD = 0;
  TAYState AYState;
  uint32_t AYTStates = 0;  // emulated T-states counted towards the next tick

 private:
  void EnvelopeStep();
};

}  // namespace talvoc
