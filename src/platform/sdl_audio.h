// Audio output through SDL2: the player of the sound ring, and the small
// device for the editor's click sounds. Where the host has no audio device
// (a headless machine, CI) creating the output fails, and the click player
// stays silent. Neither keeps its device open while it is quiet.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

namespace talvoc::platform {

// Closes an audio device once it has been quiet for a moment: SDL's audio
// thread runs as long as its device is open, paused or not, and wakes many
// times a second. A thread of its own sleeps until the moment has passed
// and then calls rest, which looks whether the device is still quiet.
class QuietDeviceRest {
 public:
  explicit QuietDeviceRest(std::function<void()> rest) : rest_(std::move(rest)) {}
  ~QuietDeviceRest();
  // rest runs after delay from now (a later call moves it on).
  void After(std::chrono::milliseconds delay);

 private:
  std::function<void()> rest_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::optional<std::chrono::steady_clock::time_point> due_;
  bool ending_ = false;
  std::thread thread_;
};

// How long a device stays open after its sound stopped.
inline constexpr std::chrono::milliseconds kQuietBeforeRest{2000};

// The sound stream: the device pulls its samples through fill, on SDL's
// audio thread (core/sound_device.h plays the machine's sound ring on it).
// Paused a moment, the device is closed, and opened again in the same
// format when the stream plays again.
class SdlSoundOutput {
 public:
  using Fill = std::function<void(uint8_t* stream, size_t bytes)>;
  explicit SdlSoundOutput(std::chrono::milliseconds quietBeforeRest = kQuietBeforeRest)
      : quiet_(quietBeforeRest) {}
  ~SdlSoundOutput();
  // Brings up the audio system; false (with a reason) when there is none.
  bool Create(std::string* error);
  bool Exists() const { return created_; }
  // Opens the stream (8-bit unsigned or 16-bit signed samples), paused.
  bool OpenStream(int samplesPerSec, int bitsPerSample, int channels, Fill fill,
                  std::string* error);
  bool HasStream() const { return streamOpen_; }
  // Playing opens a rested device again: false when it would not open (the
  // next call tries again).
  bool SetPlaying(bool playing);
  void CloseStream();
  void Destroy();
  // The device is open (not resting).
  bool DeviceOpen() const;

 private:
  static void Callback(void* user, uint8_t* stream, int len);
  static void Silence(void* user, uint8_t* stream, int len);
  bool OpenDevice(std::string* error);
  void Rest();

  std::chrono::milliseconds quiet_;
  bool created_ = false;
  bool streamOpen_ = false;
  int rate_ = 0, bits_ = 0, channels_ = 0;
  Fill fill_;
  mutable std::mutex lock_;  // the device and whether it plays
  uint32_t device_ = 0;
  bool playing_ = false;
  QuietDeviceRest rest_{[this] { Rest(); }};
};

// Plays complete in-memory WAV files (the editor's click sounds). Its
// device opens at the first sound and closes a moment after the last.
class SdlClickPlayer {
 public:
  explicit SdlClickPlayer(std::chrono::milliseconds quietBeforeRest = kQuietBeforeRest)
      : quiet_(quietBeforeRest) {}
  ~SdlClickPlayer();
  // Stops what plays and starts wav; the data is copied.
  void Play(std::span<const uint8_t> wav);
  void Stop();
  // Closes the device now, whatever plays (the next click opens it again).
  void Release();
  // The device is open (not resting).
  bool DeviceOpen() const;

 private:
  bool Open();
  void Rest();

  std::chrono::milliseconds quiet_;
  mutable std::mutex lock_;
  bool initialised_ = false;
  bool noAudio_ = false;  // the audio system could not be brought up at all
  uint32_t device_ = 0;
  QuietDeviceRest rest_{[this] { Rest(); }};
};

// The PCM bytes of a RIFF/WAVE file's "data" chunk (empty when there is none);
// the chunk is cut at the end of the file.
std::span<const uint8_t> WaveData(std::span<const uint8_t> wav);

}  // namespace talvoc::platform
