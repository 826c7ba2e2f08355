/*
 * Builds and loads the editor's font, paints Spectrum text with it, and splits coded label texts
 * into styled runs. The font is one flat array of 8-byte glyphs, and EditorGlyph maps a character
 * code to its place there, so the builder and EditorGlyph must agree on the layout. A custom font
 * replaces just the first 96 glyphs. DrawSpectrumText mixes glyphs from that array with ones read
 * from the machine's memory.
 */
#include "ide/editor_font.h"

#include <algorithm>
#include <cstring>

#include "core/machine.h"
#include "files/ascii.h"
#include "files/file_ui.h"
#include "platform/file_io.h"

namespace talvoc {

namespace {

// The order is that of codes 165 to 171, because the builder copies entry i to glyph 112 + i.
constexpr std::array<std::array<uint8_t, 8>, 7> kMarkers = {{
    {0x18, 0x14, 0xF2, 0x81, 0xF2, 0x14, 0x18, 0x00},  // 165 arrow right
    {0x18, 0x28, 0x4F, 0x81, 0x4F, 0x28, 0x18, 0x00},  // 166 arrow left
    {0x08, 0x14, 0x22, 0x41, 0x77, 0x14, 0x14, 0x1C},  // 167 arrow up
    {0x1C, 0x14, 0x14, 0x77, 0x41, 0x22, 0x14, 0x08},  // 168 arrow down
    {0x00, 0x60, 0x78, 0x7E, 0x7E, 0x78, 0x60, 0x00},  // 169 triangle right
    {0x00, 0x3C, 0x7E, 0x7E, 0x7E, 0x7E, 0x3C, 0x00},  // 170 disc
    {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF},  // 171 lower-right wedge
}};

constexpr uint16_t kChars = 23606;  // CHARS
constexpr uint16_t kUdgBase = 0xFF58;

}  // namespace

TEditorFont BuildDefaultEditorFont(std::span<const uint8_t> romCharset) {
  TEditorFont font{};
  std::copy_n(romCharset.begin(), std::min<size_t>(romCharset.size(), 768), font.begin());
  // Block graphics 128-143: bit 0 top-right, 1 top-left, 2 bottom-right, 3 bottom-left.
  for (int g = 0; g < 16; ++g) {
    // Each bit fills a half row of four pixels. For g = 6, bit 1 makes the top F0h and bit 2 makes
    // the bottom 0Fh, so code 134 is a diagonal pair.
    const uint8_t top = static_cast<uint8_t>(((g & 2) ? 0xF0 : 0) | ((g & 1) ? 0x0F : 0));
    const uint8_t bottom = static_cast<uint8_t>(((g & 8) ? 0xF0 : 0) | ((g & 4) ? 0x0F : 0));
    for (int r = 0; r < 8; ++r) font[(96 + g) * 8 + r] = r < 4 ? top : bottom;
  }
  for (size_t i = 0; i < kMarkers.size(); ++i) std::copy(kMarkers[i].begin(), kMarkers[i].end(), font.begin() + (112 + i) * 8);
  return font;
}

const uint8_t* EditorGlyph(const TEditorFont& font, uint8_t code) {
  if (code >= 32 && code <= 143) return font.data() + (code - 32) * 8;
  // The markers follow the 112 glyphs of codes 32-143, so code 165 is glyph 112.
  if (code >= 165 && code <= 171) return font.data() + (code - 53) * 8;
  return nullptr;
}

bool LoadEditorFont(TEditorFont& font, const TEditorFont& defaults, const std::filesystem::path& file,
                    bool useCustom, FileUi& ui) {
  // Resetting first means that every failing return below leaves a complete default font.
  font = defaults;
  if (!useCustom) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  const auto bytes = platform::ReadWholeFile(file, 1 << 20);
  if (!bytes) {
    ui.ShowMessage("Could not open the file:\r" + file.filename().string() + "\rAnother app may be using this file.",
                   "File Error", MessageIcon::Warning);
    return false;
  }
  const bool tvc = ToLowerAscii(file.extension().string()) == ".tvc";
  const size_t expected = tvc ? 785 : 768;
  if (bytes->size() != expected) {
    ui.ShowMessage("Your file '" + file.filename().string() + "'\rDoes not appear to be a compatible\rfont file.",
                   "Invalid Font File", MessageIcon::Warning);
    return false;
  }
  // Copying 768 bytes leaves the block graphics and markers from the defaults in place.
  std::copy_n(bytes->begin() + (tvc ? 17 : 0), 768, font.begin());
  return true;
}

void DrawSpectrumText(platform::TFastDIB& dib, int x, int y, std::string_view text, int ink, int paper,
                      int bright, bool italic, bool machineCharset, const TEditorFont& font,
                      const TSpectrumColours& colours, const Machine* machine) {
  if (dib.Bpp() != 32) return;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    // This changes the local copy of the flag, so it holds for the rest of this text.
    if (c > 127) machineCharset = false;
    if (i > 0) {
      const uint8_t before = static_cast<uint8_t>(text[i - 1]);
      if (before == 16 || before == 17 || before == 19) {
        if (before == 16) ink = c;
        else if (before == 17) paper = c;
        else bright = c;
        continue;
      }
    }
    if (c < 32) continue;

    uint8_t rows[8];
    if (c >= 144 && c <= 164) {
      if (!machine) {
        // Without a machine the graphic is left blank but keeps its width, so later characters
        // stay in their columns.
        x += 8;
        continue;
      }
      for (int r = 0; r < 8; ++r) rows[r] = machine->GetByte(static_cast<uint16_t>(kUdgBase + (c - 144) * 8 + r));
    } else if (machineCharset && machine && c <= 143) {
      // CHARS holds the address of the set less 256. With 3C00h there, "A" (65) is read from 3C00h
      // + 100h + 108h = 3E08h.
      const uint16_t base = static_cast<uint16_t>(machine->GetWord(kChars) + 256 + (c - 32) * 8);
      for (int r = 0; r < 8; ++r) rows[r] = machine->GetByte(static_cast<uint16_t>(base + r));
    } else if (const uint8_t* g = EditorGlyph(font, c)) {
      std::memcpy(rows, g, 8);
    } else {
      continue;  // no glyph for this code
    }

    const auto low = [](int v) { return (v >= 0 && v <= 3) || (v >= 8 && v <= 11); };
    // Ink is settled first and paper then contrasts with the result. With both at 16, ink becomes
    // 0 and paper 7.
    int drawInk = ink == 16 ? (low(paper) ? 7 : 0) : ink;
    int drawPaper = paper == 16 ? (low(drawInk) ? 7 : 0) : paper;
    // Bright moves colours 0-7 to 8-15, so ink 2 becomes 10; colours already above 7 stay.
    const int add = bright ? 8 : 0;
    if (drawInk >= 0 && drawInk < 8) drawInk += add;
    if (drawPaper >= 0 && drawPaper < 8) drawPaper += add;
    const uint32_t inkColour = colours[static_cast<size_t>(drawInk) & 15];
    const bool paintPaper = paper >= 0;
    const uint32_t paperColour = colours[static_cast<size_t>(drawPaper) & 15];

    for (int r = 0; r < 8; ++r) {
      const int row = y - 1 + r;
      if (row < 0 || row >= dib.Height()) continue;
      uint32_t* line = dib.ScanLine32(row);
      // Italic moves the lower four rows one pixel left.
      const int shift = (italic && r >= 4) ? 1 : 0;
      for (int b = 7; b >= 0; --b) {
        const int col = x + 7 - b - shift;
        if (col < 0 || col >= dib.Width()) continue;
        if (rows[r] & (1 << b))
          line[col] = inkColour;
        else if (paintPaper)
          line[col] = paperColour;
      }
    }
    x += 8;
  }
}

std::vector<ColourRun> ColourTextRuns(std::string_view coded, bool italic) {
  std::vector<ColourRun> runs;
  ColourRun current;
  current.Italic = italic;
  // The style outlives a flush, so it must be called before a style change: the text so far keeps
  // the old style.
  const auto flush = [&] {
    if (!current.Text.empty()) runs.push_back(current);
    current.Text.clear();
  };
  for (size_t i = 0; i < coded.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(coded[i]);
    if (c < 31) {
      // A colour code that is the last byte has no value to take and is dropped.
      if ((c == 16 || c == 17) && i + 1 < coded.size()) {
        flush();
        current.Colour = LabelColours[static_cast<uint8_t>(coded[i + 1]) & 7];
        ++i;
      } else if (c == 25) {
        flush();
        current.Bold = !current.Bold;
      }
      continue;
    }
    if (c == '{' || c == '}') {
      flush();
      current.Italic = c == '{';
      continue;
    }
    current.Text.push_back(static_cast<char>(c));
  }
  flush();
  return runs;
}

}  // namespace talvoc
