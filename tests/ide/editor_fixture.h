// A booted Spectrum with the listing editor wired to its traps as the main
// window wires them (through the workbench), for tests of line entry,
// running and stepping.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "basic/program_area.h"
#include "basic/rom_number.h"
#include "core/booted_spectrum.h"
#include "emulation/headless.h"
#include "files/file_ui.h"
#include "ide/listing_editor.h"
#include "ide/workbench.h"
#include "../basic/spectrum48.h"
#include "core/testdata.h"

namespace talvoc::testing {

// What the editor asked of the windows.
struct RecordingHost : ide::ListingEditorHost {
  std::vector<std::string> Log;
  std::vector<int> Clicks;
  int BreakLine = -1, BreakStatement = 0;
  void PlayClick(int kind) override { Clicks.push_back(kind); }
  void AddLogLine(std::string_view text) override { Log.emplace_back(text); }
  int BreakpointState(int line, int statement) override {
    return line == BreakLine && statement == BreakStatement ? 1 : 0;
  }
};

class EditorSpectrum : public HeadlessSpectrum {
 public:
  std::unique_ptr<ide::ListingEditor> Ed;
  RecordingHost Host;
  // The traps' editor role, as the main window installs it.
  TProject Project;
  FileUi Files;
  std::unique_ptr<ide::Workbench> Bench;
  std::vector<Subscription> Heard;
  std::unique_ptr<basic::RomLiteralConverter> Numbers;
  // What the error window does when a report is shown (default: nothing).
  std::function<void(Machine&)> OnError;

  // Boots the ROM to its editor with the editor taking over; false without
  // the ROM images. A ROM that does not reach its editor fails the test.
  bool Start(std::string* why, const RomImages& roms = testing_rom::Images(), bool with128k = false) {
    if (!Init(roms, with128k, why)) return false;
    Ed = std::make_unique<ide::ListingEditor>(M(), Options, &Host);
    Ed->SetRunControl(&Zx().Traps.Run);
    Bench = std::make_unique<ide::Workbench>(Zx(), *Ed, Project, Files);
    Zx().Traps.SetHost(Bench.get());
    Heard.push_back(Bench->EditorTookOver.Subscribe([this] { ++EditorReturns; }));
    Heard.push_back(Bench->ReportToShow.Subscribe([this] {
      ++ErrorWindows;
      if (OnError) OnError(M());
    }));
    if (auto rom = LoadRom48()) {
      Numbers = std::make_unique<basic::RomLiteralConverter>(*rom);
      Ed->SetLiteralConverter(Numbers.get());
    }
    Options.Opt_Predictive = false;
    Options.Opt_EditorSounds = true;
    if (BootToEditor()) return true;
    ADD_FAILURE() << "the ROM did not reach its editor";
    if (why) *why = "the ROM did not reach its editor";
    return false;
  }

  // Types text as keys (capitals with Shift), then the given key.
  void Type(std::string_view text) {
    for (char c : text) {
      ide::KeyModifiers mods;
      // Letters and digits are their own keys; other characters come with
      // no key code of their own.
      int key = 0;
      if (c >= '0' && c <= '9') key = c;
      if (c >= 'A' && c <= 'Z') key = c;
      if (c >= 'a' && c <= 'z') key = c - 32;
      if (c >= 'A' && c <= 'Z') mods.Shift = true;
      Ed->EditorKeyDown(key, mods, static_cast<uint8_t>(c));
    }
  }
  void Key(int key, bool shift = false) {
    ide::KeyModifiers mods;
    mods.Shift = shift;
    Ed->EditorKeyDown(key, mods, 0);
  }
  // Types a line and ENTER; runs the machine while a command executes.
  void Enter(std::string_view text) {
    Type(text);
    Key(ide::VkReturn);
    RunUntilStopped();
  }

  // The program area as (number, body without 13) pairs.
  std::vector<std::pair<int, std::string>> Lines() {
    std::vector<std::pair<int, std::string>> out;
    for (const basic::LineRecord& r : basic::ProgramLines(M()))
      out.emplace_back(r.number, std::string(M().Memory.begin() + r.body(), M().Memory.begin() + r.bodyEnd));
    return out;
  }

  uint8_t BreakpointAt(uint16_t line, uint8_t statement) override {
    return line == Host.BreakLine && statement == Host.BreakStatement ? 1 : 0;
  }
};

#define START_EDITOR_SPECTRUM(zx)                               \
  auto zx = std::make_unique<::talvoc::testing::EditorSpectrum>(); \
  {                                                             \
    std::string why;                                            \
    if (!zx->Start(&why)) MISSING_TEST_INPUT() << "no ROM: " << why;    \
  }

}  // namespace talvoc::testing
