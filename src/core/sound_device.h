// The sound ring's player and the click player on the platform's audio
// device (SDL).
#pragma once

#include "core/sound.h"
#include "platform/sdl_audio.h"

namespace talvoc {

// Forwards each call to the SDL device, turning the WaveFormat into plain numbers and the ring
// into a callback, so the platform class needs to know neither type.
class DeviceSoundOutput : public SoundOutput {
 public:
  bool Create(std::string* error) override { return device_.Create(error); }
  bool Exists() const override { return device_.Exists(); }
  bool OpenStream(const WaveFormat& format, SoundRing& ring, std::string* error) override {
    // The callback keeps a reference to the ring, not a copy: the ring must stay alive until the
    // stream is closed. Each request for bytes moves the read position that paces the writer.
    return device_.OpenStream(format.SamplesPerSec, format.BitsPerSample, format.Channels,
                              [&ring](uint8_t* stream, size_t bytes) { ring.Read(stream, bytes); },
                              error);
  }
  bool HasStream() const override { return device_.HasStream(); }
  bool SetPlaying(bool playing) override { return device_.SetPlaying(playing); }
  void CloseStream() override { device_.CloseStream(); }
  void Destroy() override { device_.Destroy(); }

 private:
  platform::SdlSoundOutput device_;
};

class DeviceClickPlayer : public ClickPlayer {
 public:
  void Play(std::span<const uint8_t> wav) override { device_.Play(wav); }
  void Stop() override { device_.Stop(); }
  void Release() override { device_.Release(); }

 private:
  platform::SdlClickPlayer device_;
};

}  // namespace talvoc
