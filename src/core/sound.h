// The emulated machine's sound: the beeper and the AY chip mixed into PCM
// samples in emulated time, collected one frame (one slot) at a time and
// handed to the audio player through a ring of slots. While sound plays, the
// writer paces the whole emulation: after each slot it waits for the player
// (or, when pacing by the player is off, for the clock).
//
// The editor's click sounds (key clicks and two tones) live here too: short
// WAV files built in memory and played on their own small device.
//
// Nothing here knows the audio library: the player, the click player, the
// clock and the error boxes are interfaces, so all of it runs headless.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/ay.h"
#include "core/sound_ring.h"
#include "platform/zeroed_allocator.h"

namespace talvoc {

// The sound options (kept by the settings file).
struct SoundSettings {
  bool SoundEnabled = true;
  int SoundVolume = 30000;     // full-mix scale and clipping level, 0-30000
  int SoundFrequency = 44100;  // 11025, 22050 or 44100
  int SoundBits = 16;          // 8 or 16
  bool SoundStereo = true;
  int NumSoundBuffers = 8;     // slots in the ring
  int SoundLatency = 2;        // slots the writer may run ahead of the player
  bool DSoundSynch = true;     // pace by the player rather than the clock
  bool KeyClick48k = true;
};

// Settings made safe to use: the frequency becomes the nearest of the three
// offered rates, bits 8 or 16, the volume 0-30000, the ring 2-50 slots and
// the latency 0-50.
SoundSettings ClampSoundSettings(const SoundSettings& s);

struct WaveFormat {
  int Channels = 2;
  int SamplesPerSec = 44100;
  int BitsPerSample = 16;
  int BlockAlign() const { return BitsPerSample * Channels / 8; }
  int AvgBytesPerSec() const { return BlockAlign() * SamplesPerSec; }
};

// The audio player that plays the ring.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Brings up the audio system; false (with a reason) when there is none.
  virtual bool Create(std::string* error) = 0;
  virtual bool Exists() const = 0;
  // Opens the stream in the given format, reading from ring, paused.
  virtual bool OpenStream(const WaveFormat& format, SoundRing& ring, std::string* error) = 0;
  virtual bool HasStream() const = 0;
  // Starts or pauses the stream; false when it should play and its device
  // could not be opened again after a rest.
  virtual bool SetPlaying(bool playing) = 0;
  virtual void CloseStream() = 0;
  virtual void Destroy() = 0;
};

// Plays the editor's click sounds (complete in-memory WAV files).
class ClickPlayer {
 public:
  virtual ~ClickPlayer() = default;
  // Stops what plays and starts wav; the data is copied.
  virtual void Play(std::span<const uint8_t> wav) = 0;
  virtual void Stop() = 0;
  // Lets go of the output device at once: some drivers open one output
  // device at a time, and the machine's sound must have it. The next click
  // takes it again when it is free.
  virtual void Release() {}
};

// The time source for pacing: a counter with its frequency, and a short sleep.
class PacingClock {
 public:
  virtual ~PacingClock() = default;
  virtual uint64_t Frequency() const = 0;
  virtual uint64_t Counter() const = 0;
  virtual void Sleep1ms() = 0;
};

// The steady clock of the host in nanoseconds.
class SteadyPacingClock : public PacingClock {
 public:
  uint64_t Frequency() const override;
  uint64_t Counter() const override;
  void Sleep1ms() override;
};

// Where sound failures are shown (a box with the caption SoundErrorCaption
// and an exclamation icon). The default shows nothing.
class SoundHost {
 public:
  virtual ~SoundHost() = default;
  virtual void ShowSoundError(const std::string& text) {}
};
inline constexpr const char* SoundErrorCaption = "Sound Error";

// The pacing rule when pacing by the player: after writing writeSlot, the
// writer may go on when the player's slot lies in the cyclic window from
// writeSlot - (latency - 1) to writeSlot; latency 0 (or a window as large as
// the ring) never waits.
bool PlayerAllowsWriter(int playerSlot, int writeSlot, int latency, int ringSlots);
// The pacing rule when pacing by the clock: one slot's time has passed
// since the last flush.
bool ClockAllowsWriter(uint64_t now, uint64_t lastFlush, uint64_t slotTicks);

// The kinds of PlayClick.
enum ClickKind { ClickKey = 1, ClickTone = 2, ClickError = 3 };

class Sound {
 public:
  static constexpr size_t SampleBufferBytes = 262144;
  static constexpr uint32_t FrameSlotTStates = 69888;

  explicit Sound(AYChip& ay);

  void SetOutput(SoundOutput* output) { output_ = output; }
  void SetClickPlayer(ClickPlayer* player) { clickPlayer_ = player; }
  // The pacing clock (none: the host's steady clock, which this owns).
  void SetClock(PacingClock* clock) { clock_ = clock ? clock : &steadyClock_; }
  void SetHost(SoundHost* host) { host_ = host ? host : &nullHost_; }

  // The options in force (clamped when set).
  void SetSettings(const SoundSettings& settings) { settings_ = ClampSoundSettings(settings); }
  const SoundSettings& Settings() const { return settings_; }

  // Start-up: clears the chip's registers and brings sound up.
  void InitSound();
  // (Re)creates the stream from the current options and starts it.
  void StartSound();
  // Releases the stream and the audio system.
  void CloseSound();
  // Fills the ring with the current level so that a pause replays nothing.
  void SilenceSound();
  // Silence, restart the ring and the counters, rebuild the click sounds.
  void ResetSound();
  // The machine starts or stops running. Starting opens a rested device
  // again; when that fails, sound says so (once for the stream) and the
  // writer paces by the clock until a later start opens it.
  void StartPlaying();
  void StopPlaying();

  // The emulated-time counters that the frame loop advances: the sampler's
  // count and step, the AY chip's count, and the flag telling the frame loop
  // that sound plays. Sound's own until bound to the machine's fields; the
  // AY count starts as the chip's own.
  void BindCounters(uint32_t* sampleTStates, uint32_t* tStatesPerSample, uint32_t* ayTStates,
                    uint8_t* soundActiveFlag);
  uint32_t& SampleTStates() { return *sampleTStates_; }
  uint32_t TStatesPerSample() const { return *tStatesPerSample_; }

  // The frame loop's sampler hook, called when the sample count has reached
  // TStatesPerSample: takes one step off the count and appends one sample.
  void SoundSample() {
    if (!SoundActive) return;
    *sampleTStates_ -= *tStatesPerSample_;
    AppendSample();
  }
  // Hands the collected slot to the ring and waits as the pacing rule says
  // (unless the caller paces, see below).
  void FlushSoundFrame();

  // Pacing by the caller: a flush only hands the slot over, and the caller
  // asks WriterMayContinue before producing more samples, instead of the
  // writer sleeping. For callers that must not block (a window thread).
  void SetPacedByCaller(bool on) { pacedByCaller_ = on; }
  // True when the pacing rule lets the writer go on after the last flush
  // (always, when nothing was flushed since the last true answer). A wait
  // longer than the whole ring's time gives up, as the blocking wait does.
  bool WriterMayContinue();

  // Editor sounds.
  void BuildClickSounds();
  void PlayClick(int kind);

  // The beeper: bit 4 of the last value written to the ULA port.
  uint8_t BeeperLevel = 0;

  // Sound is set up and playing (read-only outside; see BindCounters).
  bool SoundActive = false;
  WaveFormat Format;
  // Zero from the start without being written: a frame's samples use a few
  // KB of it.
  std::vector<uint8_t, platform::ZeroedAllocator<uint8_t>> SampleBuffer;
  size_t SampleIndex = 0;
  size_t SlotBytes = 0;
  int RingSlots = 0;
  int WriteSlot = 0;
  SoundRing Ring;

  uint64_t PerfFrequency = 0;
  uint64_t SlotTicks = 0;
  uint64_t LastFlushCount = 0;

  // The four WAV files: 48K key click, key click, short tone, error tone.
  std::array<std::vector<uint8_t>, 4> ClickSounds;

 private:
  void AppendSample();
  void ComputeTiming();
  void SetActive(bool active);
  void Fail(const char* text);

  bool PlayerPaces() const { return settings_.DSoundSynch && !deviceLost_; }

  bool pacedByCaller_ = false;
  bool deviceLost_ = false;      // the stream's device did not open again
  bool deviceLostShown_ = false;  // and that was said (once for a stream)
  bool flushPending_ = false;  // a slot was flushed and the caller has not gone on yet
  uint64_t flushCount_ = 0;    // clock counter at that flush

  uint32_t ownSampleTStates_ = 0;
  uint32_t ownTStatesPerSample_ = 79;
  uint8_t ownActiveFlag_ = 0;
  uint32_t* sampleTStates_ = &ownSampleTStates_;
  uint32_t* tStatesPerSample_ = &ownTStatesPerSample_;
  uint32_t* ayTStates_;
  uint8_t* activeFlag_ = &ownActiveFlag_;

  AYChip& ay_;
  SoundSettings settings_;
  SoundOutput* output_ = nullptr;
  ClickPlayer* clickPlayer_ = nullptr;
  SteadyPacingClock steadyClock_;
  PacingClock* clock_ = &steadyClock_;
  SoundHost nullHost_;
  SoundHost* host_ = &nullHost_;
};

}  // namespace talvoc
