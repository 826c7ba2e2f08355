#include "ide/emulation.h"

#include <chrono>

#include "emulation/device_settings.h"
#include "files/settings.h"

namespace talvoc {

uint64_t SteadyPumpClock::NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

int FrameWaitMs(uint64_t nowMs, uint64_t lastFrameMs, int minFrameMs) {
  if (nowMs < lastFrameMs) return 0;  // a clock that went back never blocks the pump
  const uint64_t passed = nowMs - lastFrameMs;
  return passed >= static_cast<uint64_t>(minFrameMs) ? 0 : static_cast<int>(minFrameMs - passed);
}

Emulation::Emulation(Settings& settings, EmulationHost& host, PumpClock* clock)
    : settings_(settings), host_(host), clock_(clock ? clock : &steadyClock_),
      zx_(std::make_unique<Spectrum>(settings)) {
  M().SetHost(this);
  Snd().SetHost(this);
  Snd().SetPacedByCaller(true);
  ApplyDeviceSettings(*zx_->Devices, settings_);
}

Emulation::~Emulation() {
  CloseEmulation();
  M().SetHost(nullptr);
}

void Emulation::StartWorkerThread() {
  worker_.SetFrameSkip(settings_.Opt_FrameSkip);
  worker_.Start([this] { host_.DisplayImageReady(); });
}

bool Emulation::InitEmulation(const RomImages& roms) { return zx_->InitEmulation(roms); }

void Emulation::InitSound(SoundOutput* output, ClickPlayer* clicks) {
  Sound& snd = Snd();
  snd.SetOutput(output);
  snd.SetClickPlayer(clicks);
  ApplyDeviceSettings(*zx_->Devices, settings_);
  snd.InitSound();
  KeepSoundOptions();
  // The stream plays only while the machine runs.
  if (snd.SoundActive && output && output->HasStream() && !M().CPU.Running) snd.StopPlaying();
}

// Sound switches itself off when there is no output device, and forces the
// player's pacing without a clock: the options say so too (and are saved).
void Emulation::KeepSoundOptions() {
  const SoundSettings& s = Snd().Settings();
  if (!s.SoundEnabled) settings_.Opt_SoundEnabled = false;
  if (s.DSoundSynch) settings_.Opt_DSoundSynch = true;
}

void Emulation::ApplyOptions() {
  ApplyDeviceSettings(*zx_->Devices, settings_);
  Snd().StartSound();
  Snd().ResetSound();
  KeepSoundOptions();
}

void Emulation::CloseEmulation() {
  if (closed_) return;
  closed_ = true;
  WriteLog("Close Emulation");
  worker_.Stop();
  Snd().CloseSound();
  host_.FlushLog();
}

void Emulation::SubmitFrame(bool force) {
  zx_->Screen.CaptureFrame(M(), frame_);
  worker_.SubmitFrame(frame_, force);
}

void Emulation::PresentNow() {
  if (closed_) return;
  SubmitFrame(true);
  M().CPU.FrameReady = 0;
}

PumpStep Emulation::IdleProc() {
  Machine& m = M();
  if (closed_ || m.TrapActive || !m.CPU.Running) return {PumpStep::Idle, 0};
  if (m.FastMode) {
    m.RunFast();
  } else {
    if (Snd().SoundActive) {
      if (!Snd().WriterMayContinue()) return {PumpStep::Wait, 1};
    } else {
      const uint64_t now = clock_->NowMs();
      if (const int wait = FrameWaitMs(now, LastFrameTicks); wait > 0) return {PumpStep::Wait, wait};
      LastFrameTicks = now;
    }
    m.RunFrame();
  }
  if (m.CPUBreakHit) {
    const bool wasRunning = m.CPU.Running != 0;
    // Stopped as any stop is: sound and display pause, and the run buttons
    // and the status line of every window follow.
    SetRunning(m, false);
    host_.CPUBreak(wasRunning);
    return {PumpStep::Idle, 0};
  }
  // A trap inside the frame may have stopped the machine or opened a window;
  // the frame still ends.
  m.EndFrame();
  PumpStep next{PumpStep::Again, 0};
  if (settings_.Opt_AutoFrameSkip) {
    worker_.SetFrameSkip(settings_.Opt_FrameSkip);
    // Fast mode ends a slice every 20 ms: its pictures go to the display at
    // most every kFastModePictureMs, leaving the time to the emulation.
    bool show = host_.DisplayShowing();
    if (show && m.FastMode) {
      const uint64_t now = clock_->NowMs();
      show = now - lastFastPicture_ >= kFastModePictureMs;
      if (show) lastFastPicture_ = now;
    }
    if (show) SubmitFrame(false);
    m.CPU.FrameReady = 0;
    // While the ROM's editor is busy the window thread breathes between
    // frames. Fast mode goes straight on: the display thread has a thread
    // of its own, and the window's events are handled between two slices.
    if (m.RomEditorBusy && !m.FastMode) next = {PumpStep::Wait, 1};
  } else {
    if (--FrameSkipCounter <= 0) {
      if (host_.DisplayShowing()) SubmitFrame(true);
      FrameSkipCounter = settings_.Opt_FrameSkip < 1 ? 1 : settings_.Opt_FrameSkip;
    }
    m.CPU.FrameReady = 0;
  }
  host_.FrameEnded();
  FrameEnded.Notify();
  if (!m.CPU.Running) return {PumpStep::Idle, 0};
  return next;
}

void Emulation::PostMainMessage(MainMessage msg, uintptr_t wParam, intptr_t lParam) {
  host_.PostMainMessage(msg, wParam, lParam);
}

void Emulation::RenderScreen(Machine& m) {
  if (!closed_) SubmitFrame(true);
}

void Emulation::PresentDisplay(Machine& m) {
  if (!closed_) SubmitFrame(true);
}

void Emulation::SetRunning(Machine& m, bool running) {
  Sound& snd = Snd();
  if (running) {
    if (!m.CPU.Running) host_.SetRaiseRequest(true);
    m.CPU.Running = 1;
    snd.StartPlaying();
    if (worker_.Started()) worker_.Resume();
  } else {
    snd.StopPlaying();
    // What the run logged is in the file once it stops (by a report too).
    host_.FlushLog();
    m.CPU.Running = 0;
    host_.SetRaiseRequest(false);
    if (worker_.Started()) {
      worker_.Pause();
      // The display shows the machine's final state.
      PresentNow();
    }
  }
  host_.RunningChanged(running);
  RunningChanged.Notify(running);
}

void Emulation::WriteLog(std::string_view text) { host_.WriteLog(text); }

}  // namespace talvoc
