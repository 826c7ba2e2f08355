// The SDL audio output: it plays the ring (on SDL's dummy driver, which
// consumes audio in real time without hardware), and without any audio
// device sound reports itself unavailable.
#include "platform/sdl_audio.h"

#include "core/sound_device.h"
#include "ide/wait_until.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace talvoc;
using namespace talvoc::platform;
using talvoc::test::WaitUntil;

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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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

namespace {

// The audio threads SDL runs for this process's open devices.
int SdlAudioThreads() {
  int threads = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream in(task.path() / "comm");
    std::string name;
    if (std::getline(in, name) && name.rfind("SDLAudio", 0) == 0) ++threads;
  }
  return threads;
}

class DummyDriver : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

}  // namespace

// Paused a moment, the stream's device closes and SDL's audio thread ends
// with it, so an idle program wakes nobody; playing again opens it in the
// same format and the player pulls samples again.
TEST_F(DummyDriver, AQuietStreamRestsItsDeviceAndPlaysAgain) {
  SdlSoundOutput output(std::chrono::milliseconds(50));
  std::atomic<size_t> pulled{0};
  std::string error;
  ASSERT_TRUE(output.OpenStream(
      44100, 16, 2,
      [&](uint8_t* stream, size_t bytes) {
        std::memset(stream, 0, bytes);
        pulled += bytes;
      },
      &error))
      << error;
  output.SetPlaying(true);
  ASSERT_TRUE(WaitUntil([&] { return pulled > 0; })) << "the player took nothing";
  EXPECT_TRUE(WaitUntil([] { return SdlAudioThreads() >= 1; }));

  output.SetPlaying(false);
  EXPECT_TRUE(WaitUntil([] { return SdlAudioThreads() == 0; })) << "SDL's audio thread still runs while nothing plays";
  EXPECT_FALSE(output.DeviceOpen());
  EXPECT_TRUE(output.HasStream());

  pulled = 0;
  output.SetPlaying(true);
  EXPECT_TRUE(output.DeviceOpen());
  EXPECT_TRUE(WaitUntil([&] { return pulled > 0; })) << "the stream did not play again";
  // Playing, it stays open past the moment.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(output.DeviceOpen());
  output.CloseStream();
  EXPECT_EQ(SdlAudioThreads(), 0);
}

// The click device opens for a click and closes a moment after it played.
TEST_F(DummyDriver, TheClickDeviceRestsAfterTheClick) {
  AYChip ay;
  Sound snd(ay);
  SdlClickPlayer clicks(std::chrono::milliseconds(300));
  clicks.Play(snd.ClickSounds[0]);
  ASSERT_TRUE(clicks.DeviceOpen()) << "no click device on the dummy driver";
  EXPECT_TRUE(WaitUntil([] { return SdlAudioThreads() >= 1; }));
  EXPECT_TRUE(WaitUntil([] { return SdlAudioThreads() == 0; })) << "SDL's audio thread still runs after the click";
  EXPECT_FALSE(clicks.DeviceOpen());
  // The next click opens it again.
  clicks.Play(snd.ClickSounds[2]);
  EXPECT_TRUE(clicks.DeviceOpen());
}

// The dummy driver opens one output device at a time, as some real ones do.
// Typed keys click through their own device while the machine's stream
// rests; when a program runs, the stream gets the device back and plays,
// and sound is not declared lost.
TEST_F(DummyDriver, TheMachinesSoundTakesTheDeviceFromTheClicks) {
  struct Stream : SoundOutput {
    SdlSoundOutput device{std::chrono::milliseconds(50)};
    bool Create(std::string* error) override { return device.Create(error); }
    bool Exists() const override { return device.Exists(); }
    bool OpenStream(const WaveFormat& format, SoundRing& ring, std::string* error) override {
      return device.OpenStream(format.SamplesPerSec, format.BitsPerSample, format.Channels,
                               [&ring](uint8_t* stream, size_t bytes) { ring.Read(stream, bytes); }, error);
    }
    bool HasStream() const override { return device.HasStream(); }
    bool SetPlaying(bool playing) override { return device.SetPlaying(playing); }
    void CloseStream() override { device.CloseStream(); }
    void Destroy() override { device.Destroy(); }
  } stream;
  struct Clicks : ClickPlayer {
    SdlClickPlayer device{std::chrono::seconds(30)};
    void Play(std::span<const uint8_t> wav) override { device.Play(wav); }
    void Stop() override { device.Stop(); }
    void Release() override { device.Release(); }
  } clicks;
  AYChip ay;
  Sound snd(ay);
  RecordingSoundHost host;
  snd.SetOutput(&stream);
  snd.SetHost(&host);
  snd.SetClickPlayer(&clicks);
  snd.InitSound();
  ASSERT_TRUE(snd.SoundActive) << "SDL brought up no sound on its dummy driver";
  // The machine stops; its stream rests; a key clicks.
  snd.StopPlaying();
  ASSERT_TRUE(WaitUntil([&] { return !stream.device.DeviceOpen(); })) << "the stream did not rest";
  clicks.Play(snd.ClickSounds[0]);
  ASSERT_TRUE(clicks.device.DeviceOpen()) << "no click device on the dummy driver";
  // A program runs.
  snd.StartPlaying();
  EXPECT_TRUE(host.errors.empty()) << host.errors.front();
  EXPECT_TRUE(stream.device.DeviceOpen());
  const size_t start = snd.Ring.ReadPosition();
  EXPECT_TRUE(WaitUntil([&] { return snd.Ring.ReadPosition() != start; })) << "the stream did not play";
  snd.StopPlaying();
  snd.CloseSound();
}

// SDL's disk driver writes a device's sound to a file, and cannot open the
// device while the file's folder is missing: a driver that fails when a
// rested device opens again, and works once the folder is back.
class ReopenFailingDriver : public ::testing::Test {
 protected:
  std::filesystem::path folder;
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("talvoc-disk-audio-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (folder / "out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  void FolderGone() { std::filesystem::remove_all(folder); }
  void FolderBack() { std::filesystem::create_directories(folder); }
};

TEST_F(ReopenFailingDriver, TheStreamSaysItDidNotPlayAndOpensAgainLater) {
  SdlSoundOutput output(std::chrono::milliseconds(50));
  std::string error;
  ASSERT_TRUE(output.OpenStream(44100, 16, 2, [](uint8_t* stream, size_t bytes) { std::memset(stream, 0, bytes); },
                                &error))
      << error << " (SDL without its disk driver?)";
  EXPECT_TRUE(output.SetPlaying(true));
  output.SetPlaying(false);
  ASSERT_TRUE(WaitUntil([&] { return !output.DeviceOpen(); })) << "the device did not rest";
  FolderGone();
  EXPECT_FALSE(output.SetPlaying(true));
  EXPECT_FALSE(output.DeviceOpen());
  FolderBack();
  EXPECT_TRUE(output.SetPlaying(true)) << "tried again";
  EXPECT_TRUE(output.DeviceOpen());
  output.CloseStream();
}

TEST_F(ReopenFailingDriver, ClicksComeBackWhenTheDeviceOpensAgain) {
  AYChip ay;
  Sound snd(ay);
  SdlClickPlayer clicks(std::chrono::milliseconds(50));
  clicks.Play(snd.ClickSounds[0]);
  ASSERT_TRUE(clicks.DeviceOpen()) << "no click device on the disk driver";
  ASSERT_TRUE(WaitUntil([&] { return !clicks.DeviceOpen(); })) << "the device did not rest";
  FolderGone();
  clicks.Play(snd.ClickSounds[0]);
  EXPECT_FALSE(clicks.DeviceOpen());
  FolderBack();
  clicks.Play(snd.ClickSounds[0]);
  EXPECT_TRUE(clicks.DeviceOpen()) << "clicks stayed off";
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
