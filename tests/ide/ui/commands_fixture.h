// The command windows over a booted Spectrum with its listing editor, with
// the main window's side played by a small fake: message boxes are
// recorded, help and the log are noted.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "basic/evaluator.h"
#include "files/file_ui.h"
#include "core/booted_spectrum.h"
#include "ide/editor_fixture.h"
#include "ide/ui/desktop_fixture.h"
#include "ui/ide_services.h"
#include "core/testdata.h"

namespace talvoc::test {

class FakeServices : public ui::IdeServices {
 public:
  explicit FakeServices(testing::EditorSpectrum& zx) : zx_(zx) {
    if (auto rom = testing::LoadRom48()) evaluator_ = std::make_unique<basic::ExpressionEvaluator>(*rom);
    font_ = BuildDefaultEditorFont(std::span(zx.M().Rom48Image.data() + 0x3D00, 768));
    for (int i = 0; i < 16; ++i) colours_[i] = zx.Zx().Screen.Palette[i];
  }
  Machine& M() override { return zx_.M(); }
  ide::ListingEditor* Editor() override { return zx_.Ed.get(); }
  basic::ExpressionEvaluator* Evaluator() override { return evaluator_.get(); }
  FileUi& Ui() override { return ui; }
  void UpdateMenu() override { ++menuUpdates; }
  std::string& LastFindText() override { return lastFind; }
  void ShowHelp(std::string_view page) override { help.emplace_back(page); }
  void AddLogLine(std::string_view text) override { log.emplace_back(text); }
  void ShowLogWindow() override { ++logShown; }
  void FocusMainWindow() override { ++focused; }
  void TypeIntoMachine(uint8_t code) override { typed.push_back(code); }
  const TEditorFont& EditorFont() override { return font_; }
  const TSpectrumColours& Colours() override { return colours_; }

  RecordingUi ui;
  int menuUpdates = 0, logShown = 0, focused = 0;
  std::string lastFind;
  std::vector<std::string> help, log;
  std::vector<uint8_t> typed;

 private:
  testing::EditorSpectrum& zx_;
  std::unique_ptr<basic::ExpressionEvaluator> evaluator_;
  TEditorFont font_{};
  TSpectrumColours colours_{};
};

// A booted editor Spectrum with the fake services installed.
class CommandWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    zx = std::make_unique<testing::EditorSpectrum>();
    std::string why;
    if (!zx->Start(&why)) MISSING_TEST_INPUT() << "no ROM: " << why;
    services = std::make_unique<FakeServices>(*zx);
    ui::SetServices(services.get());
  }
  void TearDown() override { ui::SetServices(nullptr); }

  // Puts program lines into memory and the listing.
  void Load(const std::vector<std::string>& lines) {
    testing_rom::PutProgram(zx->M(), lines);
    zx->Ed->RebuildListing();
    zx->Ed->UpdateCursorPos(1, false);
  }
  std::string Listing() { return ide::ProgramListingText(zx->M()); }

  // Runs action once the next modal loop is running.
  static void WhenModal(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }

  std::unique_ptr<testing::EditorSpectrum> zx;
  std::unique_ptr<FakeServices> services;
};

}  // namespace talvoc::test
