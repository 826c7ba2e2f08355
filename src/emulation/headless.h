// A Spectrum without windows, for tests and tools: the real ROM patched and
// booted, driven frame by frame, with direct commands entered the way the
// IDE enters them and the screen read back as text.
//
//   auto zx = HeadlessSpectrum::Create(roms);    // nullptr: not the standard ROM
//   zx->BootToEditor();                          // the ROM waits in its editor
//   zx->RunDirectCommand("PRINT 1+1");
//   zx->ScreenRow(0);                            // "2"
//
// It is its own MachineHost (renders through the Spectrum's Display, records
// posted messages), TrapHost (records what the traps ask of the IDE) and
// TrapDebugger (no breakpoints, no watches). Tests may override the methods
// of both roles in a subclass, or install a real debugger on the traps
// (Zx().SetDebugger).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "emulation/spectrum.h"
#include "emulation/trap_host.h"
#include "files/log.h"
#include "files/settings.h"

namespace talvoc {

// The text of row (0-23) of the screen m shows, as HeadlessSpectrum::ScreenRow
// reads it.
std::string ScreenRowText(const Machine& m, int row);

class HeadlessSpectrum : public MachineHost, public TrapHost, public TrapDebugger {
 public:
  // Brings a machine up on the ROM images given (their owner reads them:
  // emulation/rom_files.h). When the 48K ROM is not the standard image (or, with
  // with128k, the machine has no standard 128K pair), returns null and says
  // why in *why.
  static std::unique_ptr<HeadlessSpectrum> Create(const RomImages& roms, bool with128k = false,
                                                  std::string* why = nullptr);
  // The same into an object of a subclass (so it can override hooks).
  bool Init(const RomImages& roms, bool with128k, std::string* why);

  HeadlessSpectrum();
  ~HeadlessSpectrum() override;

  Spectrum& Zx() { return *zx_; }
  Machine& M() { return zx_->M(); }
  Settings Options;  // the options this machine follows; change freely
  // Where the machine's log lines go (none: not logged).
  LogSink Log;

  // One frame as the idle pump runs it: a frame (or a fast-mode slice), its
  // end and, unless the machine stopped inside it, the interrupt.
  void Frame();
  // Runs frames while the machine runs, at most maxFrames; true when it
  // stopped (the editor took over, a breakpoint, a step).
  bool RunUntilStopped(int maxFrames = 3000);
  // Resets the machine and runs until the ROM waits in its editor (the
  // editor-loop trap handed control to the editor).
  bool BootToEditor(int maxFrames = 3000);
  // Enters a direct command as the IDE does: the text into the edit line,
  // entered as if typed (basic::EnterEditLine), and the machine started. Runs until the
  // editor takes over again (true) or maxFrames pass.
  bool RunDirectCommand(std::string_view text, int maxFrames = 3000);
  // Resumes a stopped machine.
  void Continue();

  // Screen text: each character cell of the displayed screen compared with
  // the character set the ROM prints with (at CHARS + 256, normally the
  // ROM's own at 3D00h), also in inverse. Spectrum codes (7Fh is the
  // copyright sign); a cell matching no character reads "?" and a blank
  // cell " ". Trailing blanks are dropped.
  std::string ScreenRow(int row);
  // The same read from the rendered picture (RenderScreen first): a cell
  // matches a character when its pixels take one palette index where the
  // glyph is set and another where it is not.
  std::string PictureRow(int row);
  // All 24 rows, each ended by "\n", trailing empty rows dropped.
  std::string ScreenText();

  // What happened, as the IDE would have heard it.
  std::vector<MainMessage> Posted;
  int EditorReturns = 0;
  int ErrorWindows = 0;

  // MachineHost
  void PostMainMessage(MainMessage msg, uintptr_t wParam, intptr_t lParam) override;
  void RenderScreen(Machine& m) override;
  uint8_t IsEditMode(Machine& m) override;
  void WriteLog(std::string_view text) override {
    if (Log) Log(text);
  }
  // The clock that ends a fast-mode slice after 20 ms (a reset's memory
  // test, REM fast): the machine's own T-states, as a host that emulates
  // at 500 MHz would see them. A run then goes the same way however busy
  // the host is: the data archive's machine, made by the build, is the
  // same on every build.
  uint64_t TickCountMs() override { return M().TStatesRun / kTStatesPerMs; }
  static constexpr uint64_t kTStatesPerMs = 500'000;

  // TrapHost (defaults: the editor stops the machine; a report for the
  // error window is counted).
  void ReturnToEditor(Machine& m) override;
  void ReportNotified(Machine& m) override;

 private:
  std::unique_ptr<Spectrum> zx_;
};

}  // namespace talvoc
