// The SDL audio output: it plays the ring (on SDL's dummy driver, which
// consumes audio in real time without hardware), and without any audio
// device sound reports itself unavailable.
#include "platform/sdl_audio.h"

#include "core/sound_device.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

using namespace talvoc;
using namespace talvoc::platform;

namespace {

class RecordingSoundHost : public SoundHost {
 public:
  std::vector<std::string> errors;
  void ShowSoundError(const std::string& text) override { errors.push_back(text); }
};

// Sound brought up on the SDL audio driver named.
class SdlSound : public ::testing::Test {
 protected:
  AYChip ay;
  Sound snd{ay};
  DeviceSoundOutput output;
  RecordingSoundHost host;

  void Init(const char* driver) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    snd.SetOutput(&output);
    snd.SetHost(&host);
    snd.InitSound();
  }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

}  // namespace

TEST_F(SdlSound, PlaysTheRingOnTheDummyDriver) {
  Init("dummy");
  ASSERT_TRUE(snd.SoundActive) << "SDL brought up no sound on its dummy driver";
  EXPECT_TRUE(host.errors.empty());
  const size_t start = snd.Ring.ReadPosition();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (snd.Ring.ReadPosition() == start && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_NE(snd.Ring.ReadPosition(), start) << "the player took nothing from the ring";

  // A flush paced by the player returns (the player moves on).
  snd.FlushSoundFrame();
  snd.StopPlaying();
  snd.CloseSound();
  EXPECT_FALSE(output.Exists());
}

TEST_F(SdlSound, NoAudioDeviceMeansSoundIsUnavailable) {
  Init("no-such-driver");
  EXPECT_FALSE(snd.SoundActive);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_TRUE(host.errors[0].ends_with("\nSound is unavailable."));

  // The click player stays silent without failing.
  DeviceClickPlayer clicks;
  snd.SetClickPlayer(&clicks);
  snd.PlayClick(ClickKey);
}

// A driver that comes up with no device behind it (ALSA without a sound
// card): the output cannot be created, so sound says so once and switches
// itself off.
TEST_F(SdlSound, ADriverWithoutADeviceCannotBeCreated) {
  Init("alsa");
  if (snd.SoundActive) GTEST_SKIP() << "this machine has an ALSA sound device";
  if (host.errors.empty()) GTEST_SKIP() << "SDL has no ALSA driver here";
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], "Sound could not be initialised.\nSound is unavailable.");
  EXPECT_FALSE(snd.Settings().SoundEnabled);
  EXPECT_FALSE(output.Exists());
}

TEST(SdlAudio, WaveDataFindsTheDataChunk) {
  AYChip ay;
  Sound snd(ay);
  const auto& wav = snd.ClickSounds[2];
  const auto data = WaveData(wav);
  EXPECT_EQ(data.size(), 16000u);
  EXPECT_EQ(data.data(), wav.data() + 46);

  // A cut file gives what is there; rubbish gives nothing.
  const std::vector<uint8_t> cut(wav.begin(), wav.begin() + 100);
  EXPECT_EQ(WaveData(cut).size(), 54u);
  const std::vector<uint8_t> rubbish = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                        'x', 'y', 'z', 'w', 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(WaveData(rubbish).empty());
  EXPECT_TRUE(WaveData(std::span<const uint8_t>()).empty());
}

// Bringing up audio leaves the process's signals alone: SIGTERM still ends it.
TEST(SdlAudio, TheProgramCanStillBeEnded) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlSoundOutput output;
    std::string error;
    output.Create(&error);
    SdlClickPlayer clicks;
    clicks.Stop();
    raise(SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}
