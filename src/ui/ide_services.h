// What the command windows (Find, Replace, Renumber, the token table...)
// need of the main window: the machine, the listing editor, the expression
// evaluator, the message boxes and a few refreshes. The main window installs
// its implementation; windows reach it through Services().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ide/editor_font.h"

namespace talvoc {
class Machine;
class FileUi;
namespace basic {
class ExpressionEvaluator;
}
namespace ide {
class ListingEditor;
}
}  // namespace talvoc

namespace talvoc::ui {

class IdeServices {
 public:
  virtual ~IdeServices() = default;
  virtual Machine& M() = 0;
  // Null while the listing editor is not there.
  virtual ide::ListingEditor* Editor() = 0;
  // Null when the 48K ROM could not be read.
  virtual basic::ExpressionEvaluator* Evaluator() = 0;
  virtual FileUi& Ui() = 0;
  virtual void UpdateMenu() = 0;
  virtual std::string& LastFindText() = 0;
  virtual void ShowHelp(std::string_view page) = 0;
  // A line of the log window, and the log window shown.
  virtual void AddLogLine(std::string_view text) = 0;
  virtual void ShowLogWindow() = 0;
  // Gives the main window the keyboard focus.
  virtual void FocusMainWindow() = 0;
  // Types a character code into the running machine.
  virtual void TypeIntoMachine(uint8_t code) = 0;
  // The editor's font and the Spectrum colours to draw Spectrum text with.
  virtual const TEditorFont& EditorFont() = 0;
  virtual const TSpectrumColours& Colours() = 0;
  // Queues an object (name, bytes, import type 0 DATA decimal, 1 DATA hex,
  // 2 REM, 3 BASIC, 4 memory, address) in the binary import window and shows that window modally, the machine running, under
  // caption while it shows (empty: its own). False without that window.
  virtual bool ExportToBinaryWindow(const std::string& /*name*/, const std::vector<uint8_t>& /*data*/,
                                    int /*importType*/, int /*address*/, const std::string& /*caption*/) {
    return false;
  }
  // Draws the emulated screen into the display window now and clears the frame-ready flag.
  virtual void PresentScreen() {}
};

IdeServices* Services();
void SetServices(IdeServices* services);

}  // namespace talvoc::ui
