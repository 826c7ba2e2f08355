// The idle-time pump and the run switch on the real ROM, with a fake clock:
// pacing, frame skipping, the CPU break stop, the display thread following
// the run switch, and the end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "emulation/rom_files.h"
#include "core/sound_fakes.h"
#include "files/settings.h"
#include "files/test_util.h"
#include "ide/wait_until.h"
#include "ide/emulation.h"
#include "core/testdata.h"

using namespace talvoc;

TEST(Pacing, FramesAreDueNineteenMillisecondsApart) {
  const struct {
    uint64_t now, last;
    int wait;
  } cases[] = {{1000, 1000, 19}, {1010, 1000, 9}, {1018, 1000, 1}, {1019, 1000, 0}, {5000, 1000, 0}, {900, 1000, 0}};
  for (const auto& c : cases) EXPECT_EQ(FrameWaitMs(c.now, c.last), c.wait) << c.now << " " << c.last;
  EXPECT_EQ(FrameWaitMs(1000, 1000, 20), 20);
}

namespace {

class FakePumpClock : public PumpClock {
 public:
  uint64_t now = 100000;
  uint64_t NowMs() override { return now; }
};

class RecordingHost : public EmulationHost {
 public:
  std::atomic<int> images{0};
  int breaks = 0, runningChanges = 0;
  bool wasRunning = false, raise = false;
  void DisplayImageReady() override { images.fetch_add(1); }
  void CPUBreak(bool running) override {
    ++breaks;
    wasRunning = running;
  }
  void RunningChanged(bool) override { ++runningChanges; }
  void SetRaiseRequest(bool r) override { raise = r; }
  void WriteLog(std::string_view) override {}
};

// The ROM's editor keeps the machine running (no listing editor here).
class KeepRunning : public TrapHost {
 public:
  int editorReturns = 0;
  void ReturnToEditor(Machine&) override { ++editorReturns; }
};

using test::WaitUntil;

class Pump : public ::testing::Test {
 protected:
  Settings settings;
  RecordingHost host;
  FakePumpClock clock;
  std::unique_ptr<Emulation> emu;
  test::RecordingUi ui;
  KeepRunning traps;

  void SetUp() override {
    const auto roms = LoadRomImages(ui);
    if (!roms) MISSING_TEST_INPUT() << "the 48K ROM image was not found (TALVOC_ROM_DIR)";
    emu = std::make_unique<Emulation>(settings, host, &clock);
    emu->Zx().Traps.SetHost(&traps);
    emu->StartWorkerThread();
    ASSERT_TRUE(emu->InitEmulation(*roms));
    emu->InitSound(nullptr, nullptr);
    // Boot: the memory test runs in fast mode, then the editor waits for keys.
    for (int i = 0; i < 2000 && (traps.editorReturns == 0 || M().FastMode); ++i) {
      clock.now += 19;
      emu->IdleProc();
    }
    ASSERT_GT(traps.editorReturns, 0);
    clock.now += 100;
  }
  Machine& M() { return emu->M(); }
  uint16_t Frames() { return M().GetWord(23672); }
};

}  // namespace

TEST_F(Pump, OneFrameWhenDueAndAWaitOtherwise) {
  ASSERT_TRUE(M().CPU.Running);
  const uint16_t f0 = Frames();
  EXPECT_EQ(emu->IdleProc(), (PumpStep{PumpStep::Again, 0}));
  EXPECT_EQ(emu->LastFrameTicks, clock.now);
  EXPECT_EQ(emu->IdleProc(), (PumpStep{PumpStep::Wait, 19}));
  clock.now += 10;
  EXPECT_EQ(emu->IdleProc(), (PumpStep{PumpStep::Wait, 9}));
  clock.now += 9;
  EXPECT_EQ(emu->IdleProc().Which, PumpStep::Again);
  // Two frames ran (the interrupt counts FRAMES once each, once the ROM has
  // set up its system variables).
  for (int i = 0; i < 300; ++i) {
    clock.now += 19;
    emu->IdleProc();
  }
  EXPECT_GT(static_cast<uint16_t>(Frames() - f0), 200);

  // A stopped machine or a trap being served runs nothing.
  emu->SetRunning(M(), false);
  clock.now += 100;
  EXPECT_EQ(emu->IdleProc().Which, PumpStep::Idle);
  emu->SetRunning(M(), true);
  M().TrapActive = 1;
  EXPECT_EQ(emu->IdleProc().Which, PumpStep::Idle);
  M().TrapActive = 0;
  EXPECT_EQ(emu->IdleProc().Which, PumpStep::Again);
}

TEST_F(Pump, ACPUBreakStopsTheMachineInsideTheFrame) {
  emu->IdleProc();
  clock.now += 19;
  M().CPUBreakpoints[0x02BF] = 1;  // KEYBOARD, called by every interrupt
  const uint16_t frames = Frames();
  for (int i = 0; i < 3 && host.breaks == 0; ++i) {
    clock.now += 19;
    emu->IdleProc();
  }
  ASSERT_EQ(host.breaks, 1);
  EXPECT_TRUE(host.wasRunning);
  EXPECT_FALSE(M().CPU.Running);
  EXPECT_EQ(M().CPU.PC, 0x02BF);
  EXPECT_LE(static_cast<uint16_t>(Frames() - frames), 1);
}

TEST_F(Pump, DrawingFollowsTheFrameSkipAndTheRunSwitch) {
  settings.Opt_AutoFrameSkip = false;
  settings.Opt_FrameSkip = 3;
  emu->FrameSkipCounter = 3;
  // The boot's last image: taken, drawn and announced.
  const auto settled = [&] { return !emu->Worker().FrameReady() && !emu->Worker().Drawing(); };
  ASSERT_TRUE(WaitUntil(settled));
  const int before = host.images.load();
  for (int i = 0; i < 9; ++i) {
    clock.now += 19;
    emu->IdleProc();
    ASSERT_TRUE(WaitUntil(settled));
  }
  ASSERT_EQ(host.images.load() - before, 3);

  // Stopping pauses the thread and shows the final state once, also when
  // the machine was stopped already.
  emu->SetRunning(M(), false);
  EXPECT_TRUE(emu->Worker().Paused());
  EXPECT_FALSE(host.raise);
  ASSERT_TRUE(WaitUntil([&] { return host.images.load() - before == 4; }));
  emu->SetRunning(M(), false);
  ASSERT_TRUE(WaitUntil([&] { return host.images.load() - before == 5; }));
  emu->SetRunning(M(), true);
  EXPECT_FALSE(emu->Worker().Paused());
  EXPECT_TRUE(host.raise);
}

TEST_F(Pump, TheDisplayThreadDrawsCopiesWhileTheMachineRuns) {
  settings.Opt_AutoFrameSkip = true;
  for (int i = 0; i < 50; ++i) {
    clock.now += 19;
    emu->IdleProc();
  }
  ASSERT_TRUE(WaitUntil([&] { return host.images.load() > 0; }));
  platform::TFastDIB image;
  ASSERT_TRUE(WaitUntil([&] { return emu->Worker().TakeImage(image); }));
  EXPECT_EQ(image.Width(), 320);
}

TEST_F(Pump, FastModeSendsAPictureEveryOtherSlice) {
  settings.Opt_AutoFrameSkip = true;
  const auto settled = [&] { return !emu->Worker().FrameReady() && !emu->Worker().Drawing(); };
  ASSERT_TRUE(WaitUntil(settled));
  M().FastMode = 1;
  const int before = host.images.load();
  // Each slice takes 20 ms: a picture every 40 ms, the first at once.
  for (int i = 0; i < 10; ++i) {
    emu->IdleProc();
    clock.now += 20;
    ASSERT_TRUE(WaitUntil(settled));
  }
  EXPECT_EQ(host.images.load() - before, 5);
  // At its own pace the machine sends every frame again.
  M().FastMode = 0;
  for (int i = 0; i < 4; ++i) {
    clock.now += 19;
    emu->IdleProc();
    ASSERT_TRUE(WaitUntil(settled));
  }
  EXPECT_EQ(host.images.load() - before, 9);
}

TEST_F(Pump, WithSoundThePlayerPacesAndNothingSleeps) {
  talvoc::testing::FakeOutput output;
  emu->InitSound(&output, nullptr);
  ASSERT_TRUE(emu->Snd().SoundActive);
  ASSERT_TRUE(output.playing);
  int frames = 0, waits = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 40; ++i) {
    const PumpStep step = emu->IdleProc();
    if (step.Which == PumpStep::Wait) ++waits;
    if (step.Which == PumpStep::Again) ++frames;
  }
  // Nobody plays the ring: after the latency's worth of slots the writer
  // must wait, and the pump says so instead of sleeping.
  EXPECT_LE(frames, 3);
  EXPECT_GE(waits, 37);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  std::vector<uint8_t> sink(2 * emu->Snd().SlotBytes);
  emu->Snd().Ring.Read(sink.data(), sink.size());  // the player reaches the window
  EXPECT_EQ(emu->IdleProc().Which, PumpStep::Again);
  emu->CloseEmulation();
}

TEST_F(Pump, CloseJoinsTheDisplayThreadOnce) {
  emu->IdleProc();
  emu->CloseEmulation();
  EXPECT_FALSE(emu->Worker().Started());
  EXPECT_EQ(emu->IdleProc().Which, PumpStep::Idle);
  const int images = host.images.load();
  emu->PresentNow();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(host.images.load(), images);
  emu->CloseEmulation();
}
