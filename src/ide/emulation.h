// The live emulated Spectrum as the IDE runs it: the machine with its
// devices, the run switch, the display thread, the sound output, and the
// idle-time pump that runs one frame per call, paced to the Spectrum's
// frame rate.
//
// The pump never sleeps: a call that finds the next frame not yet due says
// how long to wait, and the window layer calls again after that time. With
// sound playing, the sound player paces the frames; without it a frame is
// due 19 ms after the previous one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/machine.h"
#include "core/render.h"
#include "core/sound.h"
#include "emulation/spectrum.h"
#include "ide/display_worker.h"
#include "platform/observers.h"

namespace talvoc {

class FileUi;
struct Settings;

inline constexpr int kMinFrameMs = 19;

// The pacing rule by the clock: milliseconds still to wait before the next
// frame may run (0: now).
int FrameWaitMs(uint64_t nowMs, uint64_t lastFrameMs, int minFrameMs = kMinFrameMs);

// Milliseconds of a monotonic clock.
class PumpClock {
 public:
  virtual ~PumpClock() = default;
  virtual uint64_t NowMs() = 0;
};
// The host's steady clock.
class SteadyPumpClock : public PumpClock {
 public:
  uint64_t NowMs() override;
};

// What one idle call asks of its caller.
struct PumpStep {
  enum Kind {
    Idle,   // nothing to run: call again when something changes
    Again,  // call again at once
    Wait,   // call again after Ms milliseconds
  } Which = Idle;
  int Ms = 0;
  bool operator==(const PumpStep&) const = default;
};

// The window side of the emulation. Calls come on the window thread, except
// DisplayImageReady, which comes on the display thread and may only post.
class EmulationHost {
 public:
  virtual ~EmulationHost() = default;
  virtual void PostMainMessage(MainMessage msg, uintptr_t wParam, intptr_t lParam) {}
  virtual void DisplayImageReady() {}
  // An address breakpoint, a finished step-out or a HALT with interrupts off
  // stopped the machine inside a frame: the CPU monitor comes up.
  // wasRunning: the machine's running state before the stop.
  virtual void CPUBreak(bool wasRunning) {}
  // After every run-switch change (the run buttons, the pump).
  virtual void RunningChanged(bool running) {}
  // The display window should come to the front (true) or not (false).
  virtual void SetRaiseRequest(bool raise) {}
  // The display window is showing (frames are drawn only then).
  virtual bool DisplayShowing() { return true; }
  // A frame ended.
  virtual void FrameEnded() {}
  virtual void ShowSoundError(const std::string& text) {}
  // The program's log, which the host's owner keeps (default: none): a line
  // of the machine's, and the lines held handed to the file (the machine
  // stopped or closed).
  virtual void WriteLog(std::string_view text) {}
  virtual void FlushLog() {}
};

class Emulation : public MachineHost, public SoundHost {
 public:
  // settings: the program's options (read at every use; must outlive this).
  Emulation(Settings& settings, EmulationHost& host, PumpClock* clock = nullptr);
  ~Emulation() override;
  Emulation(const Emulation&) = delete;
  Emulation& operator=(const Emulation&) = delete;

  Spectrum& Zx() { return *zx_; }
  Machine& M() { return zx_->M(); }
  Sound& Snd() { return zx_->Devices->Snd; }
  DisplayWorker& Worker() { return worker_; }

  // Creates the display thread (paused).
  void StartWorkerThread();
  // Checks and patches the ROM images (emulation/rom_files.h reads them), resets
  // and starts the machine. False when the 48K ROM is not the standard image.
  bool InitEmulation(const RomImages& roms);
  // Brings up sound with the given player (none: silent); failures are
  // shown through the host with the sound error caption.
  void InitSound(SoundOutput* output, ClickPlayer* clicks);
  // Stops and joins the display thread, then closes sound. Idempotent.
  void CloseEmulation();
  // The options changed (the Options dialog): the devices take them and the
  // sound output restarts with them.
  void ApplyOptions();

  // One idle call: runs a frame when one is due.
  PumpStep IdleProc();
  // The clock that paces frames without sound from now on (null: the host's
  // steady clock).
  void SetPumpClock(PumpClock* clock) { clock_ = clock ? clock : &steadyClock_; }
  uint64_t LastFrameTicks = 0;  // when the last paced frame started (ms)
  // The least time between two pictures of fast mode.
  static constexpr uint64_t kFastModePictureMs = 40;
  // Frames left before the next drawn frame when frames are drawn here
  // (Opt_AutoFrameSkip off).
  int32_t FrameSkipCounter = 1;

  // Draws the machine's screen as it is now, whatever the run state.
  void PresentNow();

  // What the windows that show the machine follow (after the host heard it):
  // every change of the run switch, and the end of every frame.
  Observers<bool> RunningChanged;
  Observers<> FrameEnded;

  // MachineHost
  void PostMainMessage(MainMessage msg, uintptr_t wParam, intptr_t lParam) override;
  void RenderScreen(Machine& m) override;
  void PresentDisplay(Machine& m) override;
  void SetRunning(Machine& m, bool running) override;
  void WriteLog(std::string_view text) override;
  void RaiseDisplayWindow(Machine& m) override { host_.SetRaiseRequest(true); }
  // Fast mode's slices are real time whatever clock paces the frames.
  uint64_t TickCountMs() override { return steadyClock_.NowMs(); }

  // SoundHost
  void ShowSoundError(const std::string& text) override { host_.ShowSoundError(text); }

 private:
  void SubmitFrame(bool force);
  void KeepSoundOptions();

  Settings& settings_;
  EmulationHost& host_;
  SteadyPumpClock steadyClock_;  // the pacing clock when none was given
  PumpClock* clock_;
  uint64_t lastFastPicture_ = 0;  // when fast mode last sent a picture (ms)
  std::unique_ptr<Spectrum> zx_;
  DisplayWorker worker_;
  ScreenFrame frame_;
  bool closed_ = false;
};

}  // namespace talvoc
