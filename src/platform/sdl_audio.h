// Audio output through SDL2: the player of the sound ring, and the small
// device for the editor's click sounds. Where the host has no audio device
// (a headless machine, CI) creating the output fails, and the click player
// stays silent.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/sound.h"

namespace talvoc::platform {

class SdlSoundOutput : public SoundOutput {
 public:
  ~SdlSoundOutput() override;
  bool Create(std::string* error) override;
  bool Exists() const override { return created_; }
  bool OpenStream(const WaveFormat& format, SoundRing& ring, std::string* error) override;
  bool HasStream() const override { return device_ != 0; }
  void SetPlaying(bool playing) override;
  void CloseStream() override;
  void Destroy() override;

 private:
  static void Callback(void* user, uint8_t* stream, int len);
  static void Silence(void* user, uint8_t* stream, int len);
  bool created_ = false;
  uint32_t device_ = 0;
  SoundRing* ring_ = nullptr;
};

class SdlClickPlayer : public ClickPlayer {
 public:
  ~SdlClickPlayer() override;
  void Play(std::span<const uint8_t> wav) override;
  void Stop() override;

 private:
  bool Open();
  bool initialised_ = false;
  bool failed_ = false;
  uint32_t device_ = 0;
};

// The PCM bytes of a RIFF/WAVE file's "data" chunk (empty when there is none);
// the chunk is cut at the end of the file.
std::span<const uint8_t> WaveData(std::span<const uint8_t> wav);

}  // namespace talvoc::platform
