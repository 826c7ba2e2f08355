// Audio output through SDL2: the player of the sound ring, and the small
// device for the editor's click sounds. Where the host has no audio device
// (a headless machine, CI) creating the output fails, and the click player
// stays silent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace talvoc::platform {

// The sound stream: the device pulls its samples through fill, on SDL's
// audio thread (core/sound_device.h plays the machine's sound ring on it).
class SdlSoundOutput {
 public:
  using Fill = std::function<void(uint8_t* stream, size_t bytes)>;
  ~SdlSoundOutput();
  // Brings up the audio system; false (with a reason) when there is none.
  bool Create(std::string* error);
  bool Exists() const { return created_; }
  // Opens the stream (8-bit unsigned or 16-bit signed samples), paused.
  bool OpenStream(int samplesPerSec, int bitsPerSample, int channels, Fill fill,
                  std::string* error);
  bool HasStream() const { return device_ != 0; }
  void SetPlaying(bool playing);
  void CloseStream();
  void Destroy();

 private:
  static void Callback(void* user, uint8_t* stream, int len);
  static void Silence(void* user, uint8_t* stream, int len);
  bool created_ = false;
  uint32_t device_ = 0;
  Fill fill_;
};

// Plays complete in-memory WAV files (the editor's click sounds).
class SdlClickPlayer {
 public:
  ~SdlClickPlayer();
  // Stops what plays and starts wav; the data is copied.
  void Play(std::span<const uint8_t> wav);
  void Stop();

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
