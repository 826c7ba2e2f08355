// Fakes for the sound writer's outside world: a player whose ring is the
// sink, a clock whose sleeps move time (and, optionally, the player), a
// host that records the error boxes, and a click player that records calls.
#pragma once

#include <string>
#include <vector>

#include "core/sound.h"

namespace talvoc::testing {

class FakeOutput : public SoundOutput {
 public:
  bool createFails = false;
  bool openFails = false;
  bool created = false;
  bool playing = false;
  SoundRing* ring = nullptr;
  WaveFormat format;
  int opens = 0;

  bool Create(std::string*) override { return created = !createFails; }
  bool Exists() const override { return created; }
  bool OpenStream(const WaveFormat& f, SoundRing& r, std::string*) override {
    if (openFails) return false;
    format = f;
    ring = &r;
    ++opens;
    return true;
  }
  bool HasStream() const override { return ring != nullptr; }
  bool reopenFails = false;  // a rested device does not open again
  bool SetPlaying(bool p) override {
    playing = p && !reopenFails;
    return playing == p;
  }
  void CloseStream() override { ring = nullptr; playing = false; }
  void Destroy() override { CloseStream(); created = false; }
};

// Time in microseconds; every sleep advances it by 1 ms and lets the player
// (when attached) take bytesPerSleep bytes from the ring.
class FakeClock : public PacingClock {
 public:
  uint64_t now = 1000000;
  int sleeps = 0;
  SoundRing* player = nullptr;
  size_t bytesPerSleep = 0;

  uint64_t Frequency() const override { return 1000000; }
  uint64_t Counter() const override { return now; }
  void Sleep1ms() override {
    now += 1000;
    ++sleeps;
    if (player && bytesPerSleep) {
      std::vector<uint8_t> sink(bytesPerSleep);
      player->Read(sink.data(), sink.size());
    }
  }
};

class RecordingSoundHost : public SoundHost {
 public:
  std::vector<std::string> errors;
  void ShowSoundError(const std::string& text) override { errors.push_back(text); }
};

class RecordingClicks : public ClickPlayer {
 public:
  std::vector<std::string> calls;  // "stop" or "play:<data bytes>"
  std::vector<uint8_t> last;
  void Play(std::span<const uint8_t> wav) override {
    last.assign(wav.begin(), wav.end());
    calls.push_back("play:" + std::to_string(wav.size()));
  }
  void Stop() override { calls.push_back("stop"); }
};

}  // namespace talvoc::testing
