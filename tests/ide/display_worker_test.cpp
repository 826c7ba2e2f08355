// The display thread: draws copies of ended frames, skips frames, follows the
// layout, and stops for good when asked.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/luts.h"
#include "ide/wait_until.h"
#include "ide/display_worker.h"

using namespace talvoc;

namespace {

// Each palette entry gets its own red level, index * 16, so a drawn pixel reveals which colour it
// came from: border 3 gives 48, and the default attribute 0x38 (ink 0, paper 7) gives 112.
ScreenFrame Frame(uint8_t border, uint8_t attr = 0x38) {
  ScreenFrame f;
  f.Border = border;
  std::fill(f.Screen.begin() + 6144, f.Screen.end(), attr);
  for (int i = 0; i < 16; ++i) f.Colours[i] = platform::Rgb(static_cast<uint8_t>(i * 16), 0, 0);
  return f;
}

using test::WaitUntil;

class Worker : public ::testing::Test {
 protected:
  DisplayWorker worker;
  // Atomic because the callback that raises it can run on the display thread while the test polls
  // it.
  std::atomic<int> ready{0};
  void SetUp() override { worker.Start([this] { ready.fetch_add(1); }); }
};

}  // namespace

TEST_F(Worker, PausedThreadDrawsOnlyForcedFrames) {
  EXPECT_TRUE(worker.Paused());
  worker.SubmitFrame(Frame(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(worker.FramesDrawn(), 0u);
  // The unforced frame stays pending while the thread is paused; it is neither drawn nor dropped.
  EXPECT_TRUE(worker.FrameReady());
  worker.SubmitFrame(Frame(3), true);
  ASSERT_TRUE(WaitUntil([&] { return ready.load() == 1; }));
  platform::TFastDIB image;
  ASSERT_TRUE(worker.TakeImage(image));
  // An image is handed out once; a second take fails until another is drawn.
  EXPECT_FALSE(worker.TakeImage(image));
  ASSERT_EQ(image.Width(), 320);
  EXPECT_EQ(image.Pixel(0, 0), platform::Rgb(48, 0, 0));  // border 3
  EXPECT_EQ(image.Pixel(40, 30), platform::Rgb(112, 0, 0));  // paper 7
}

TEST_F(Worker, RunningThreadDrawsEveryNthFrame) {
  worker.SetFrameSkip(3);
  worker.Resume();
  for (int i = 0; i < 9; ++i) {
    worker.SubmitFrame(Frame(static_cast<uint8_t>(i & 7)));
    // Waiting for each frame to be taken keeps the next one from overtaking it, so the skip count
    // alone decides: 3 drawn, 6 skipped.
    ASSERT_TRUE(WaitUntil([&] { return !worker.FrameReady(); }));
  }
  ASSERT_TRUE(WaitUntil([&] { return worker.FramesDrawn() + worker.FramesSkipped() == 9; }));
  EXPECT_EQ(worker.FramesDrawn(), 3u);
  EXPECT_EQ(worker.FramesSkipped(), 6u);
  platform::TFastDIB image;
  ASSERT_TRUE(WaitUntil([&] { return worker.TakeImage(image); }));
  EXPECT_EQ(image.Pixel(0, 0), platform::Rgb(96, 0, 0));  // frames 0, 3 and 6 drawn: border 6 last
}

TEST_F(Worker, ALayoutChangeRedrawsTheLastFrame) {
  worker.SubmitFrame(Frame(1), true);
  ASSERT_TRUE(WaitUntil([&] { return ready.load() == 1; }));
  // No frame is submitted after this, so the second callback can only come from redrawing the kept
  // one.
  worker.SetLayout({960, 720, {rmScale2x, true, true}});
  ASSERT_TRUE(WaitUntil([&] { return ready.load() == 2; }));
  platform::TFastDIB image;
  ASSERT_TRUE(worker.TakeImage(image));
  EXPECT_EQ(image.Width(), 960);
  EXPECT_EQ(image.Height(), 720);
  EXPECT_EQ(worker.Layout().Width, 960);
}

TEST_F(Worker, FramesArrivingFasterThanDrawingAreSkipped) {
  worker.SetLayout({1920, 1440, {rmBilinear, true, false}});  // slow on purpose
  worker.Resume();
  for (int i = 0; i < 200; ++i) worker.SubmitFrame(Frame(static_cast<uint8_t>(i & 7)));
  ASSERT_TRUE(WaitUntil([&] { return !worker.FrameReady(); }));
  // Stopping first ends the thread, so both checks below read a final count.
  worker.Stop();
  EXPECT_LT(worker.FramesDrawn(), 200u);
  EXPECT_GE(worker.FramesDrawn(), 1u);
}

TEST_F(Worker, StopJoinsAndNothingIsDrawnAfterwards) {
  worker.Resume();
  worker.SubmitFrame(Frame(1));
  worker.Stop();
  EXPECT_FALSE(worker.Started());
  // Read after the join, so a draw that finished during Stop is already counted.
  const int before = ready.load();
  // Forced, because such a frame is drawn even by a paused thread; only a stopped one ignores it.
  worker.SubmitFrame(Frame(2), true);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ready.load(), before);
  worker.Stop();  // again: nothing happens
}
