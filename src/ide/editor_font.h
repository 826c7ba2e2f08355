// The editor's 8 x 8 character set, drawing Spectrum text with colour
// control codes into a bitmap, and the coded texts of the colour labels.
//
// The font has 119 glyphs: codes 32-143 (the character set, then the block
// graphics) and seven marker glyphs for codes 165-171. Its letters come from
// the 48K ROM's own character set, taken from the loaded ROM at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fast_dib.h"

namespace talvoc {

class FileUi;
class Machine;

inline constexpr size_t kEditorFontBytes = 952;
using TEditorFont = std::array<uint8_t, kEditorFontBytes>;

// The built-in font: glyphs 0-95 from romCharset (the 768 bytes of a
// character set for codes 32-127; blank when empty), the block graphics
// 128-143 and the markers 165-171.
TEditorFont BuildDefaultEditorFont(std::span<const uint8_t> romCharset);

// The 8 bytes of code's glyph, or nullptr for a code without one.
const uint8_t* EditorGlyph(const TEditorFont& font, uint8_t code);

// Reads a 768-byte font (or a 785-byte ".tvc" CODE file with its header)
// into the first 768 bytes of font after resetting it to defaults. True when
// a font was read. A file of the wrong length gets the "Invalid Font File"
// box; a missing file, or useCustom false, quietly keeps the defaults.
bool LoadEditorFont(TEditorFont& font, const TEditorFont& defaults, const std::filesystem::path& file,
                    bool useCustom, FileUi& ui);

// The colours DrawSpectrumText paints with (Spectrum palette entries 0-15).
using TSpectrumColours = std::array<uint32_t, 16>;

// Draws Spectrum text into a 32-bit bitmap in 8 x 8 glyphs, Y being the
// bitmap row just below the glyphs' top row (the glyph's rows land on rows
// Y-1 to Y+6). Bytes 16, 17 and 19 take the next byte as ink, paper or
// bright; other codes below 32 are skipped. Ink or paper 16 means "the one
// that contrasts with the other"; paper -1 leaves the paper pixels alone.
// While machineCharset is on, codes 32-143 come from the character set the
// machine prints with (CHARS); the first code above 127 switches it off.
// Codes 144-164 are the machine's user-defined graphics. Codes that have no
// glyph (172 and above) are skipped like control codes.
void DrawSpectrumText(platform::TFastDIB& dib, int x, int y, std::string_view text, int ink, int paper,
                      int bright, bool italic, bool machineCharset, const TEditorFont& font,
                      const TSpectrumColours& colours, const Machine* machine);

// --- Colour labels -------------------------------------------------------------------------

// The label colours of codes 0-7 (0xAARRGGBB).
inline constexpr std::array<uint32_t, 8> LabelColours = {
    0xFF000000, 0xFF000080, 0xFF800000, 0xFF800080, 0xFF008000, 0xFF008080, 0xFF808000, 0xFFC0C0C0};

// One piece of a coded label text drawn in one style.
struct ColourRun {
  std::string Text;
  uint32_t Colour = LabelColours[0];
  bool Bold = false;
  bool Italic = false;
};

// Splits a coded text: 16 or 17 followed by a value sets the colour (values
// above 7 take the value's low three bits), 25 toggles bold, "{" and "}"
// switch italic on and off; other codes below 31 are dropped. italic: the
// state the previous text left.
std::vector<ColourRun> ColourTextRuns(std::string_view coded, bool italic = false);

}  // namespace talvoc
