#include "platform/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace talvoc::platform {

namespace {

uint32_t Read32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// SDL and the thirty-odd libraries it brings (the sound servers, codecs,
// Wayland) are loaded when sound is first brought up, not at every start of
// the program before its window shows.
struct SdlLibrary {
  decltype(&::SDL_SetHint) SetHint = nullptr;
  decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&::SDL_GetError) GetError = nullptr;
  decltype(&::SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&::SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
  decltype(&::SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
  decltype(&::SDL_QueueAudio) QueueAudio = nullptr;
  decltype(&::SDL_ClearQueuedAudio) ClearQueuedAudio = nullptr;
  decltype(&::SDL_GetQueuedAudioSize) GetQueuedAudioSize = nullptr;
  bool loaded = false;
};

template <typename F>
bool Bind(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

const SdlLibrary& Sdl() {
  static const SdlLibrary sdl = [] {
    SdlLibrary s;
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return s;
    s.loaded = Bind(lib, "SDL_SetHint", s.SetHint) && Bind(lib, "SDL_InitSubSystem", s.InitSubSystem) &&
               Bind(lib, "SDL_QuitSubSystem", s.QuitSubSystem) && Bind(lib, "SDL_GetError", s.GetError) &&
               Bind(lib, "SDL_OpenAudioDevice", s.OpenAudioDevice) &&
               Bind(lib, "SDL_CloseAudioDevice", s.CloseAudioDevice) &&
               Bind(lib, "SDL_PauseAudioDevice", s.PauseAudioDevice) && Bind(lib, "SDL_QueueAudio", s.QueueAudio) &&
               Bind(lib, "SDL_ClearQueuedAudio", s.ClearQueuedAudio) &&
               Bind(lib, "SDL_GetQueuedAudioSize", s.GetQueuedAudioSize);
    return s;
  }();
  return sdl;
}

std::string SdlError() {
  return Sdl().loaded ? std::string(Sdl().GetError()) : std::string("The SDL2 library could not be loaded.");
}

// SDL would otherwise take SIGINT and SIGTERM for its own event queue, which
// nobody reads here: the program could no longer be interrupted or ended.
int InitAudio() {
  if (!Sdl().loaded) return -1;
  Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return Sdl().InitSubSystem(SDL_INIT_AUDIO);
}

// About 12 ms of audio per callback: the player's position moves in steps
// well below one slot (20 ms), which keeps the pacing smooth.

uint16_t CallbackSamples(int rate) {
  if (rate >= 44100) return 512;
  if (rate >= 22050) return 256;
  return 128;
}

}  // namespace

std::span<const uint8_t> WaveData(std::span<const uint8_t> wav) {
  if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
    return {};
  size_t pos = 12;
  while (pos + 8 <= wav.size()) {
    const uint32_t size = Read32(wav.data() + pos + 4);
    if (std::memcmp(wav.data() + pos, "data", 4) == 0) {
      const size_t start = pos + 8;
      const size_t n = std::min<size_t>(size, wav.size() - start);
      return wav.subspan(start, n);
    }
    const size_t next = pos + 8 + size + (size & 1);
    if (next <= pos) break;
    pos = next;
  }
  return {};
}

// ---- Resting a quiet device ----------------------------------------------

QuietDeviceRest::~QuietDeviceRest() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    ending_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void QuietDeviceRest::After(std::chrono::milliseconds delay) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    due_ = std::chrono::steady_clock::now() + delay;
    if (!thread_.joinable()) {
      thread_ = std::thread([this] {
        std::unique_lock<std::mutex> hold(lock_);
        while (!ending_) {
          if (!due_) {
            wake_.wait(hold);
          } else if (wake_.wait_until(hold, *due_) == std::cv_status::timeout &&
                     std::chrono::steady_clock::now() >= *due_) {
            due_.reset();
            // The device's owner takes its own lock: this one is not held.
            hold.unlock();
            rest_();
            hold.lock();
          }
        }
      });
    }
  }
  wake_.notify_all();
}

// ---- The ring player ----------------------------------------------------

SdlSoundOutput::~SdlSoundOutput() { Destroy(); }

bool SdlSoundOutput::Create(std::string* error) {
  if (created_) return true;
  if (InitAudio() != 0) {
    if (error) error->assign(SdlError());
    return false;
  }
  // A driver can come up without any device behind it (ALSA on a machine
  // without a sound card): the default device must open, or there is no
  // sound output at all.
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 512;
  want.callback = &SdlSoundOutput::Silence;
  const SDL_AudioDeviceID probe = Sdl().OpenAudioDevice(nullptr, 0, &want, nullptr, SDL_AUDIO_ALLOW_ANY_CHANGE);
  if (probe == 0) {
    if (error) error->assign(SdlError());
    Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Sdl().CloseAudioDevice(probe);
  created_ = true;
  return true;
}

void SdlSoundOutput::Silence(void*, uint8_t* stream, int len) { std::memset(stream, 0, static_cast<size_t>(len)); }

void SdlSoundOutput::Callback(void* user, uint8_t* stream, int len) {
  auto* self = static_cast<SdlSoundOutput*>(user);
  self->fill_(stream, static_cast<size_t>(len));
}

bool SdlSoundOutput::OpenDevice(std::string* error) {
  SDL_AudioSpec want{};
  want.freq = rate_;
  want.format = bits_ == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(channels_);
  want.samples = CallbackSamples(rate_);
  want.callback = &SdlSoundOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No format changes allowed: SDL converts, so the ring holds exactly the
  // samples the writer produced.
  device_ = Sdl().OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0 && error) error->assign(SdlError());
  return device_ != 0;
}

bool SdlSoundOutput::OpenStream(int samplesPerSec, int bitsPerSample, int channels, Fill fill,
                                std::string* error) {
  CloseStream();
  if (!created_ && !Create(error)) return false;
  std::lock_guard<std::mutex> hold(lock_);
  rate_ = samplesPerSec, bits_ = bitsPerSample, channels_ = channels;
  fill_ = std::move(fill);
  if (!OpenDevice(error)) {
    fill_ = nullptr;
    return false;
  }
  streamOpen_ = true;
  playing_ = false;
  // Opened paused: quiet until it plays.
  rest_.After(quiet_);
  return true;
}

bool SdlSoundOutput::SetPlaying(bool playing) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!streamOpen_) return !playing;
  if (playing) {
    // A rested device comes back in the stream's format.
    if (device_ == 0 && !OpenDevice(nullptr)) {
      playing_ = false;
      return false;
    }
    playing_ = true;
    Sdl().PauseAudioDevice(device_, 0);
  } else {
    playing_ = false;
    if (device_) Sdl().PauseAudioDevice(device_, 1);
    rest_.After(quiet_);
  }
  return true;
}

void SdlSoundOutput::Rest() {
  std::lock_guard<std::mutex> hold(lock_);
  if (playing_ || device_ == 0) return;
  Sdl().CloseAudioDevice(device_);  // its audio thread ends with it
  device_ = 0;
}

bool SdlSoundOutput::DeviceOpen() const {
  std::lock_guard<std::mutex> hold(lock_);
  return device_ != 0;
}

void SdlSoundOutput::CloseStream() {
  std::lock_guard<std::mutex> hold(lock_);
  if (device_) {
    Sdl().CloseAudioDevice(device_);  // waits for a running callback to end
    device_ = 0;
  }
  streamOpen_ = false;
  playing_ = false;
  fill_ = nullptr;
}

void SdlSoundOutput::Destroy() {
  CloseStream();
  if (created_) {
    Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    created_ = false;
  }
}

// ---- The click player ---------------------------------------------------

SdlClickPlayer::~SdlClickPlayer() {
  std::lock_guard<std::mutex> hold(lock_);
  if (device_) Sdl().CloseAudioDevice(device_);
  device_ = 0;
  if (initialised_) Sdl().QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlClickPlayer::Open() {
  if (device_) return true;
  if (noAudio_) return false;
  if (!initialised_) {
    if (InitAudio() != 0) {
      noAudio_ = true;
      return false;
    }
    initialised_ = true;
  }
  // The click sounds are 16-bit stereo at 44100 Hz.
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 512;
  // A device that will not open now is tried again at the next click.
  device_ = Sdl().OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ == 0) return false;
  Sdl().PauseAudioDevice(device_, 0);
  return true;
}

void SdlClickPlayer::Play(std::span<const uint8_t> wav) {
  const auto data = WaveData(wav);
  std::lock_guard<std::mutex> hold(lock_);
  if (data.empty() || !Open()) return;
  Sdl().ClearQueuedAudio(device_);
  Sdl().QueueAudio(device_, data.data(), static_cast<Uint32>(data.size() & ~size_t{3}));
  // 16-bit stereo at 44100 Hz: 176.4 bytes a millisecond.
  rest_.After(quiet_ + std::chrono::milliseconds(data.size() * 10 / 1764));
}

void SdlClickPlayer::Stop() {
  std::lock_guard<std::mutex> hold(lock_);
  if (device_) Sdl().ClearQueuedAudio(device_);
}

void SdlClickPlayer::Rest() {
  std::lock_guard<std::mutex> hold(lock_);
  if (device_ == 0) return;
  // Still playing (a late sound's time not yet up): another moment.
  if (Sdl().GetQueuedAudioSize(device_) > 0) {
    rest_.After(quiet_);
    return;
  }
  Sdl().CloseAudioDevice(device_);
  device_ = 0;
}

void SdlClickPlayer::Release() {
  std::lock_guard<std::mutex> hold(lock_);
  if (device_ == 0) return;
  Sdl().CloseAudioDevice(device_);
  device_ = 0;
}

bool SdlClickPlayer::DeviceOpen() const {
  std::lock_guard<std::mutex> hold(lock_);
  return device_ != 0;
}

}  // namespace talvoc::platform
