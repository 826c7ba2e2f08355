/*
 * Draws screen frames on a thread of its own, so the submitter does not wait for the drawing.
 * SubmitFrame leaves the newest frame in pending_, Run copies it out and renders it, and TakeImage
 * swaps the result out of finished_. mutex_ guards these hand-overs and is free while drawing, so
 * frames arriving meanwhile replace one another. Start leaves the worker paused: until Resume it
 * draws only forced frames, or the last one again after a layout change.
 */
#include "ide/display_worker.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace talvoc {

DisplayWorker::~DisplayWorker() { Stop(); }

void DisplayWorker::Start(ImageReady onImageReady) {
  if (thread_.joinable()) return;
  onImageReady_ = std::move(onImageReady);
  {
    std::lock_guard lock(mutex_);
    stop_ = false;
  }
  paused_.store(true);
  thread_ = std::thread([this] { Run(); });
}

void DisplayWorker::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // Joined without the lock, which the thread needs to see stop_. onImageReady_ must not call
  // Stop, as the thread would then join itself.
  thread_.join();
}

void DisplayWorker::Pause() {
  std::lock_guard lock(mutex_);
  paused_.store(true);
}

void DisplayWorker::Resume() {
  {
    // The lock keeps this change from slipping between the worker's check and its sleep, where the
    // notification would be lost.
    std::lock_guard lock(mutex_);
    paused_.store(false);
  }
  wake_.notify_all();
}

void DisplayWorker::SetLayout(const DisplayLayout& layout) {
  {
    std::lock_guard lock(mutex_);
    layout_ = layout;
    layoutChanged_ = true;
  }
  wake_.notify_all();
}

DisplayLayout DisplayWorker::Layout() const {
  std::lock_guard lock(mutex_);
  return layout_;
}

void DisplayWorker::SubmitFrame(const ScreenFrame& frame, bool force) {
  {
    std::lock_guard lock(mutex_);
    pending_ = frame;
    // A forced request survives replacement: a plain frame submitted before the worker looks is
    // then drawn as forced.
    pendingForced_ = pendingForced_ || force;
    frameReady_.store(true);
  }
  wake_.notify_all();
}

bool DisplayWorker::TakeImage(platform::TFastDIB& image) {
  std::lock_guard lock(mutex_);
  if (!hasFinished_) return false;
  // The caller's old bitmap becomes finished_ and later the worker's drawing surface; DrawNow
  // resizes it if it does not fit.
  std::swap(image, finished_);
  hasFinished_ = false;
  return true;
}

void DisplayWorker::DrawNow(const ScreenFrame& frame, const DisplayLayout& layout, DisplayPresenter& presenter,
                            platform::TFastDIB& picture, platform::TFastDIB& image) {
  DrawScreenFrame(frame, picture);
  if (image.Width() != layout.Width || image.Height() != layout.Height || image.Bpp() != 32)
    image.SetSize(layout.Width, layout.Height, 32);
  const uint8_t border = static_cast<uint8_t>((frame.Border & 7) + (frame.SixtyFour ? 8 : 0));
  presenter.Present(picture, border, image, layout.Options);
}

void DisplayWorker::Run() {
  // Drawing gives way to the emulation when both want the processor.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);

  DisplayPresenter presenter;
  platform::TFastDIB picture, image;
  ScreenFrame frame;
  bool haveFrame = false;
  for (;;) {
    bool draw = false;
    DisplayLayout layout;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] {
        return stop_ || (layoutChanged_ && haveFrame) ||
               (frameReady_.load() && (!paused_.load() || pendingForced_));
      });
      if (stop_) break;
      if (frameReady_.load() && (!paused_.load() || pendingForced_)) {
        frame = pending_;
        haveFrame = true;
        const bool forced = pendingForced_;
        pendingForced_ = false;
        drawing_.store(true);  // before the frame is seen as taken
        frameReady_.store(false);
        // With frameSkip_ = 3 the counter goes 2, 1, 0, so two frames are skipped and the third is
        // drawn. A forced frame does not count down but restarts the counter.
        if (forced || frameSkipCounter_.fetch_sub(1) - 1 <= 0) {
          draw = true;
          frameSkipCounter_.store(frameSkip_.load());
        } else {
          skipped_.fetch_add(1);
        }
      }
      if (layoutChanged_) {
        layoutChanged_ = false;
        draw = draw || haveFrame;
        if (draw) drawing_.store(true);
      }
      layout = layout_;
    }
    if (!draw) {
      drawing_.store(false);
      continue;
    }
    DrawNow(frame, layout, presenter, picture, image);
    {
      std::lock_guard lock(mutex_);
      std::swap(image, finished_);
      hasFinished_ = true;
    }
    drawn_.fetch_add(1);
    // Called on this thread with mutex_ released, so it can call TakeImage.
    if (onImageReady_) onImageReady_();
    drawing_.store(false);
  }
}

}  // namespace talvoc
