/*
 * Mixes the beeper and AY levels into PCM samples in emulated time and holds the emulation to real
 * time by waiting after each full slot. InitSound brings up the output, and StartSound works out
 * the slot size, shapes the ring and opens the stream. From then on AppendSample fills
 * SampleBuffer until SlotBytes is reached, and FlushSoundFrame copies it into the next ring slot.
 * The flush then sleeps until the pacing rule passes or, when the caller paces, leaves
 * flushPending_ for WriterMayContinue to settle. SoundActive gates sampling and flushing
 * throughout.
 */
#include "core/sound.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace talvoc {

namespace {

constexpr uint32_t kCpuClock = 3500000;
constexpr int kOfferedRates[] = {11025, 22050, 44100};

const char* const kTextInitFailed = "Sound could not be initialised.\nSound is unavailable.";
const char* const kTextOpenFailed = "Sound could not open the output device.\nSound is unavailable.";
const char* const kTextReopenFailed = "Sound could not open the output device.\nSound is now unavailable.";

void PutLE16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
  PutLE16(out, v & 0xFFFF);
  PutLE16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// A RIFF/WAVE file of 16-bit stereo PCM at 44100 Hz whose data is the given
// run of (value, count) pairs, each count being 16-bit values.
std::vector<uint8_t> MakeClickWave(std::initializer_list<std::pair<uint16_t, int>> runs, int repeat) {
  uint32_t dataBytes = 0;
  for (const auto& r : runs) dataBytes += 2u * r.second;
  dataBytes *= repeat;
  std::vector<uint8_t> w;
  // The header takes 46 bytes: 12 for RIFF and WAVE, 26 for the fmt chunk with its 18-byte body, 8
  // for the data tag and size. The RIFF size leaves out its own first 8 bytes, hence 38.
  w.reserve(46 + dataBytes);
  PutTag(w, "RIFF");
  PutLE32(w, 38 + dataBytes);
  PutTag(w, "WAVE");
  PutTag(w, "fmt ");
  PutLE32(w, 18);
  PutLE16(w, 1);       // PCM
  PutLE16(w, 2);       // channels
  PutLE32(w, 44100);   // samples per second
  PutLE32(w, 176400);  // bytes per second
  PutLE16(w, 4);       // block align
  PutLE16(w, 16);      // bits per sample
  PutLE16(w, 0);       // extra size
  PutTag(w, "data");
  PutLE32(w, dataBytes);
  for (int i = 0; i < repeat; ++i)
    for (const auto& r : runs)
      for (int k = 0; k < r.second; ++k) PutLE16(w, r.first);
  return w;
}

}  // namespace

SoundSettings ClampSoundSettings(const SoundSettings& in) {
  SoundSettings s = in;
  // The strict comparison below keeps the lower rate on a tie: 33075 lies 11025 from both 22050
  // and 44100 and becomes 22050.
  int best = kOfferedRates[0];
  for (int rate : kOfferedRates)
    if (std::abs(static_cast<long>(rate) - s.SoundFrequency) < std::abs(static_cast<long>(best) - s.SoundFrequency))
      best = rate;
  s.SoundFrequency = best;
  s.SoundBits = s.SoundBits == 8 ? 8 : 16;
  s.SoundVolume = std::clamp(s.SoundVolume, 0, 30000);
  s.NumSoundBuffers = std::clamp(s.NumSoundBuffers, 2, 50);
  s.SoundLatency = std::clamp(s.SoundLatency, 0, 50);
  return s;
}

uint64_t SteadyPacingClock::Frequency() const { return 1000000000ull; }

uint64_t SteadyPacingClock::Counter() const {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void SteadyPacingClock::Sleep1ms() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

bool PlayerAllowsWriter(int playerSlot, int writeSlot, int latency, int ringSlots) {
  if (latency <= 0 || ringSlots <= 0 || latency >= ringSlots) return true;
  // The second modulo lifts a negative remainder back into the ring: player in slot 7, writer in
  // slot 1 of 8 gives -6, then 2. With latency 2 the limit is 1, so the writer waits until the
  // player enters slot 0.
  const int ahead = ((writeSlot - playerSlot) % ringSlots + ringSlots) % ringSlots;
  return ahead <= latency - 1;
}

bool ClockAllowsWriter(uint64_t now, uint64_t lastFlush, uint64_t slotTicks) {
  return now - lastFlush >= slotTicks;
}

// PerfFrequency is still 0 here, so SlotTicks comes out 0; InitSound reads the clock's frequency
// and StartSound computes the timing again.
Sound::Sound(AYChip& ay)
    : SampleBuffer(SampleBufferBytes), ay_(ay) {
  ayTStates_ = &ay.AYTStates;
  ComputeTiming();
  BuildClickSounds();
}

void Sound::Fail(const char* text) { host_->ShowSoundError(text); }

// A null pointer falls back to the field owned here or by the chip. The step and the active flag
// are written through at once so that a newly bound field agrees; the two running counts are left
// as they stand.
void Sound::BindCounters(uint32_t* sampleTStates, uint32_t* tStatesPerSample, uint32_t* ayTStates,
                         uint8_t* soundActiveFlag) {
  sampleTStates_ = sampleTStates ? sampleTStates : &ownSampleTStates_;
  tStatesPerSample_ = tStatesPerSample ? tStatesPerSample : &ownTStatesPerSample_;
  ayTStates_ = ayTStates ? ayTStates : &ay_.AYTStates;
  activeFlag_ = soundActiveFlag ? soundActiveFlag : &ownActiveFlag_;
  *tStatesPerSample_ = ownTStatesPerSample_;
  *activeFlag_ = SoundActive;
}

void Sound::SetActive(bool active) {
  SoundActive = active;
  *activeFlag_ = active;
}

void Sound::ComputeTiming() {
  const SoundSettings& s = settings_;
  Format.Channels = s.SoundStereo ? 2 : 1;
  Format.SamplesPerSec = s.SoundFrequency;
  Format.BitsPerSample = s.SoundBits;
  const uint32_t perSample = (kCpuClock + s.SoundFrequency / 2) / s.SoundFrequency;
  ownTStatesPerSample_ = perSample;
  *tStatesPerSample_ = perSample;
  // At 44100 Hz a sample takes 79 T-states (79.37 rounded), so a slot holds 885 samples, or 3540
  // bytes in 16-bit stereo. With a nanosecond clock SlotTicks is then about 20 million, or 20 ms.
  const size_t samples = (FrameSlotTStates + perSample / 2) / perSample;
  SlotBytes = samples * static_cast<size_t>(Format.BlockAlign());
  RingSlots = s.NumSoundBuffers;
  const double bytesPerTick = static_cast<double>(Format.AvgBytesPerSec());
  SlotTicks = static_cast<uint64_t>(static_cast<double>(PerfFrequency) / bytesPerTick * SlotBytes + 0.5);
}

void Sound::InitSound() {
  PerfFrequency = clock_->Frequency();
  // Without a counting clock only the player can set the pace.
  if (PerfFrequency == 0) settings_.DSoundSynch = true;
  ay_.AYSelect = 0;
  ay_.AYState.ChipRegs = {};
  SetActive(false);
  if (!settings_.SoundEnabled || !output_) return;
  std::string error;
  if (!output_->Create(&error)) {
    Fail(kTextInitFailed);
    settings_.SoundEnabled = false;
    return;
  }
  // StartSound opens a stream only when SoundActive is already set.
  SetActive(true);
  StartSound();
}

void Sound::StartSound() {
  if (!SoundActive) {
    if (output_ && !output_->Exists() && settings_.SoundEnabled) InitSound();
    return;
  }
  // Inactive while the stream and ring are rebuilt, so a failed open leaves sampling off. The old
  // stream closes before the ring its player reads changes shape.
  SetActive(false);
  output_->CloseStream();
  ComputeTiming();
  Ring.Configure(SlotBytes, RingSlots);
  std::string error;
  if (clickPlayer_) clickPlayer_->Release();
  if (!output_->OpenStream(Format, Ring, &error)) {
    Fail(kTextOpenFailed);
    return;
  }
  output_->SetPlaying(true);
  deviceLost_ = deviceLostShown_ = false;
  // Must precede ResetSound, which leaves the ring and counters alone while inactive.
  SetActive(true);
  ResetSound();
}

void Sound::CloseSound() {
  SetActive(false);
  if (!output_) return;
  output_->CloseStream();
  output_->Destroy();
}

void Sound::SilenceSound() {
  if (!SoundActive || !output_ || !output_->HasStream()) return;
  // The word is one 16-bit sample or two 8-bit ones, taken from the start of SampleBuffer.
  Ring.FillWord(static_cast<uint16_t>(SampleBuffer[0] | (SampleBuffer[1] << 8)));
  // Zero makes the last flush look long past, so the clock rule does not hold up the next one.
  LastFlushCount = 0;
}

void Sound::ResetSound() {
  if (SoundActive && output_ && output_->HasStream()) {
    SilenceSound();
    // FlushSoundFrame steps WriteSlot before writing, so with latency 2 in a ring of 8 the first
    // slot filled is 3.
    WriteSlot = RingSlots > 0 ? settings_.SoundLatency % RingSlots : 0;
    SampleIndex = 0;
    *sampleTStates_ = 0;
    *ayTStates_ = 0;
  }
  BuildClickSounds();
  flushPending_ = false;
  LastFlushCount = clock_->Counter();
}

void Sound::StartPlaying() {
  if (output_ && output_->HasStream()) {
    ResetSound();
    if (clickPlayer_) clickPlayer_->Release();
    deviceLost_ = !output_->SetPlaying(true);
    if (deviceLost_ && !deviceLostShown_) {
      deviceLostShown_ = true;
      Fail(kTextReopenFailed);
    }
  }
  LastFlushCount = clock_->Counter();
}

void Sound::StopPlaying() {
  if (output_ && output_->HasStream()) {
    output_->SetPlaying(false);
    ResetSound();
  }
}

void Sound::AppendSample() {
  uint32_t level = 0;
  if (settings_.SoundEnabled) {
    ay_.AYMix();
    const auto& ch = ay_.AYState.ChannelLevel;
    // Volume both scales the sum and caps it: a sum of 8192 at volume 15000 gives 4096, and sums
    // above 30000 clip to the volume. 8-bit output keeps the high byte, here 16. The product is
    // formed in 64 bits because it can pass 32.
    const uint64_t sum = BeeperLevel * 8192u + ch[0] + ch[1] + ch[2];
    const uint32_t volume = static_cast<uint32_t>(settings_.SoundVolume);
    level = std::min<uint32_t>(volume, static_cast<uint32_t>((sum * volume + 15000) / 30000));
    if (Format.BitsPerSample == 8) level = (level & 0xFFFF) >> 8;
  }
  if (SampleIndex + 4 > SampleBuffer.size()) SampleIndex = 0;
  uint8_t* p = SampleBuffer.data() + SampleIndex;
  if (Format.BitsPerSample == 16) {
    p[0] = level & 0xFF;
    p[1] = (level >> 8) & 0xFF;
    if (Format.Channels == 2) {
      p[2] = p[0];
      p[3] = p[1];
    }
  } else {
    p[0] = level & 0xFF;
    if (Format.Channels == 2) p[1] = p[0];
  }
  SampleIndex += static_cast<size_t>(Format.BlockAlign());
  if (SampleIndex >= SlotBytes) FlushSoundFrame();
}

void Sound::FlushSoundFrame() {
  if (!SoundActive || RingSlots <= 0) return;
  WriteSlot = (WriteSlot + 1) % RingSlots;
  Ring.WriteSlot(WriteSlot, std::span(SampleBuffer.data(), std::min(SlotBytes, SampleBuffer.size())));
  SampleIndex = 0;
  if (pacedByCaller_) {
    flushPending_ = true;
    flushCount_ = clock_->Counter();
    return;
  }

  // Wait for the player or the clock. The wait is bounded (about the time
  // of the whole ring), so a player that stalls cannot hang the emulation.
  const int maxSleeps = (RingSlots + 1) * 25;
  for (int sleeps = 0;; ++sleeps) {
    if (PlayerPaces()) {
      if (PlayerAllowsWriter(Ring.ReadSlot(), WriteSlot, settings_.SoundLatency, RingSlots)) break;
    } else {
      const uint64_t now = clock_->Counter();
      if (ClockAllowsWriter(now, LastFlushCount, SlotTicks) || sleeps >= maxSleeps) {
        // Set to the present time, not one slot further on, so a late flush is not followed by
        // hurried ones.
        LastFlushCount = now;
        break;
      }
    }
    if (sleeps >= maxSleeps) break;
    clock_->Sleep1ms();
  }
}

bool Sound::WriterMayContinue() {
  if (!SoundActive || !flushPending_ || RingSlots <= 0) return true;
  const uint64_t now = clock_->Counter();
  bool go;
  if (PlayerPaces()) {
    go = PlayerAllowsWriter(Ring.ReadSlot(), WriteSlot, settings_.SoundLatency, RingSlots);
  } else {
    go = ClockAllowsWriter(now, LastFlushCount, SlotTicks);
    if (go) LastFlushCount = now;
  }
  // The longest wait the blocking writer allows: (slots + 1) x 25 ms.
  const uint64_t limit = PerfFrequency / 1000 * static_cast<uint64_t>((RingSlots + 1) * 25);
  // With 8 slots and a nanosecond clock the limit is 225 million ticks, or 225 ms, counted from
  // the flush itself and not from LastFlushCount.
  if (!go && PerfFrequency && now - flushCount_ >= limit) {
    go = true;
    LastFlushCount = now;
  }
  if (go) flushPending_ = false;
  return go;
}

void Sound::BuildClickSounds() {
  const uint16_t high = static_cast<uint16_t>(settings_.SoundVolume);
  // Counts are 16-bit values, two to a stereo frame. The short tone below thus has a period of 80
  // frames, about 551 Hz, and lasts 91 ms; the error tone has 326 frames, about 135 Hz, and lasts
  // 185 ms.
  ClickSounds[0] = MakeClickWave({{high, 25}, {0, 275}}, 1);
  ClickSounds[1] = MakeClickWave({{high, 300}}, 1);
  ClickSounds[2] = MakeClickWave({{high, 80}, {0, 80}}, 50);
  ClickSounds[3] = MakeClickWave({{high, 326}, {0, 326}}, 25);
}

void Sound::PlayClick(int kind) {
  if (!clickPlayer_) return;
  // Comes before the switch, so even an unknown kind silences the click that is playing.
  clickPlayer_->Stop();
  switch (kind) {
    case ClickKey: clickPlayer_->Play(ClickSounds[settings_.KeyClick48k ? 0 : 1]); break;
    case ClickTone: clickPlayer_->Play(ClickSounds[2]); break;
    case ClickError: clickPlayer_->Play(ClickSounds[3]); break;
    default: break;
  }
}

}  // namespace talvoc
