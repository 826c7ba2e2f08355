// The display thread: draws the emulated screen and scales it into the
// display window's image, away from the thread that runs the emulation.
//
// The emulation thread hands over a copy of each ended frame (SubmitFrame);
// the display thread draws and scales the newest copy it finds, every
// FrameSkip-th one, and announces a finished image through the callback.
// The window thread then takes the image (TakeImage) and paints it. The
// display thread never reads the machine and never touches a window; the
// layout (image size, method) is handed over the same way.
//
// Frames arriving while the thread is busy replace the waiting copy: frames
// are skipped automatically when drawing is slower than the emulation.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "emulation/present.h"
#include "core/render.h"
#include "platform/fast_dib.h"

namespace talvoc {

struct DisplayLayout {
  int Width = 320, Height = 240;  // the image
  PresentOptions Options;
};

class DisplayWorker {
 public:
  // Called on the display thread when an image is ready; it may only post
  // (queue) work for the window thread.
  using ImageReady = std::function<void()>;

  DisplayWorker() = default;
  ~DisplayWorker();  // stops and joins the thread
  DisplayWorker(const DisplayWorker&) = delete;
  DisplayWorker& operator=(const DisplayWorker&) = delete;

  // Creates the thread, paused.
  void Start(ImageReady onImageReady);
  // Asks the thread to end and waits for it (nothing is drawn afterwards).
  void Stop();
  bool Started() const { return thread_.joinable(); }

  // Paused: ordinary frames wait; forced frames are still drawn.
  void Pause();
  void Resume();
  bool Paused() const { return paused_.load(); }

  // The window thread's layout; the next image is drawn with it. A layout
  // change redraws the last frame.
  void SetLayout(const DisplayLayout& layout);
  DisplayLayout Layout() const;

  // A frame ended: its copy waits for the thread. force: draw it even when
  // paused and whatever the frame-skip count says (a stop, a restore, a
  // page switch).
  void SubmitFrame(const ScreenFrame& frame, bool force = false);
  // A frame waits to be drawn.
  bool FrameReady() const { return frameReady_.load(); }
  // A frame is being drawn (its image not yet announced).
  bool Drawing() const { return drawing_.load(); }

  // Window thread: the newest finished image replaces image (swapped); false
  // when there is none since the last call.
  bool TakeImage(platform::TFastDIB& image);

  // Draw every Nth frame (Opt_FrameSkip; 0 acts as 1).
  void SetFrameSkip(int n) { frameSkip_.store(n < 1 ? 1 : n); }
  int32_t FrameSkipCounter() const { return frameSkipCounter_.load(); }

  // Frames drawn and frames skipped so far (for tests and measurements).
  uint64_t FramesDrawn() const { return drawn_.load(); }
  uint64_t FramesSkipped() const { return skipped_.load(); }

  // Draws frame with layout on the calling thread into image, as the thread
  // does (benchmarks, tests).
  static void DrawNow(const ScreenFrame& frame, const DisplayLayout& layout, DisplayPresenter& presenter,
                      platform::TFastDIB& picture, platform::TFastDIB& image);

 private:
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  ImageReady onImageReady_;

  // Guarded by mutex_.
  ScreenFrame pending_;
  bool pendingForced_ = false;
  bool stop_ = false;
  DisplayLayout layout_;
  bool layoutChanged_ = false;
  platform::TFastDIB finished_;
  bool hasFinished_ = false;

  std::atomic<bool> paused_{true};
  std::atomic<bool> frameReady_{false};
  std::atomic<bool> drawing_{false};
  std::atomic<int32_t> frameSkip_{1};
  std::atomic<int32_t> frameSkipCounter_{1};
  std::atomic<uint64_t> drawn_{0}, skipped_{0};
};

}  // namespace talvoc
