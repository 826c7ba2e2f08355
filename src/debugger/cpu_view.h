// The CPU monitor's engine: the disassembly view's rows, its cursor,
// navigation and links, address breakpoints, the register edits, and the
// run commands as they set the machine's debugger state.
//
// The rows are decoded from about 128 bytes before the top so that
// instruction boundaries settle; a line always starts at PC, at the address
// the view was sent to, at a breakpoint and at a named address, and the
// lines above such an address end exactly there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/address_symbols.h"
#include "debugger/disassembler.h"
#include "ide/editor_font.h"
#include "platform/fast_dib.h"

namespace talvoc {
class Machine;
struct TCPUState;
}

namespace talvoc::debugger {

inline constexpr int kRowHeight = 8;
inline constexpr int kGutterWidth = 48;

// Reading a value typed into an edit box: a register name, a symbol, a
// decimal number or $hex. Value -1 when rejected, with the message to show
// (caption "Value Error") and the text the edit then shows.
struct TEditValue {
  int32_t Value = -1;
  std::string EditText;
  std::string Message;
};
TEditValue GetEditValue(const Machine& m, const TAddressSymbols& symbols, std::string_view text, int32_t maximum,
                        std::string_view what);

// The register edits in their order (PC, AF, BC, DE, HL, IX, IY, SP, AF',
// BC', DE', HL', IR, IM) and their names in messages.
inline constexpr int kRegisterEdits = 14;
const char* RegisterEditName(int index);   // "Register PC" ... "Interrupt Mode"
const char* RegisterLabel(int index);      // "PC" ... "IM"
int32_t RegisterValue(const Machine& m, int index);
int32_t RegisterValue(const TCPUState& c, int index);
void SetRegisterValue(Machine& m, int index, int32_t value);

enum class ViewKey { PageUp, PageDown, Up, Down };

class TCPUView {
 public:
  TCPUView(Machine& m, const TAddressSymbols& symbols);

  TDisassembler Dis;
  uint16_t TopAddress = 0;
  int32_t CursorAddress = 0;
  int32_t ViewAddress = 0;
  int32_t CursorRow = 0;
  int32_t LastRow = 0;
  std::vector<int32_t> LineAddrs;
  std::vector<TOperandInfo> LineRecs;
  std::vector<std::string> History;  // decimal addresses
  int32_t HoverTarget = -1;

  // The view's bitmap: the control's size plus 8 rows of pixels.
  void SetSize(int width, int height);
  platform::TFastDIB& Bitmap() { return dib_; }
  int Rows() const { return dib_.Height() / kRowHeight; }
  // Decodes and draws the view; font and colours may be null (rows only).
  void PaintView(const TEditorFont* font, const TSpectrumColours* colours);

  // Centres the view on address and makes it the cursor (no history).
  void CentreOn(int32_t address);
  void CentreOnPC();
  // A jump the user asked for: the view address goes on the history.
  void JumpTo(int32_t address);
  // "<-": the last address of the history, if any.
  void Back();
  void Key(ViewKey key);
  void Wheel(bool down);
  // A click at pixel row y: a link under x jumps, else the cursor moves.
  void Click(int x, int y);
  // The link target under the mouse, -1 for none (also kept in HoverTarget).
  int32_t LinkAt(int x, int y);
  // Double click: a zero breakpoint byte becomes 1, any other 0.
  void ToggleBreakpoint();

  // Step Over's target: the address on the first row below the cursor row
  // that holds one, or the address after the cursor's instruction.
  int32_t StepOverTarget() const;

 private:
  int32_t NextAddressRow(int from) const;
  // An address a line must start at: PC, the view's address, a
  // breakpoint, a symbol.
  bool IsAnchor(uint32_t address) const;
  // How many bytes from start to the next such address (at most limit).
  int BytesToAnchor(uint32_t start, int limit) const;
  // Where decoding starts for a view whose top is top: about 128 bytes
  // above it, backed off until the decode lands on the first such address.
  uint32_t FirstLineStart(uint16_t top) const;
  Machine& m_;
  const TAddressSymbols& symbols_;
  platform::TFastDIB dib_;
};

}  // namespace talvoc::debugger
