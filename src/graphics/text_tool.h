// The text tool without its window: text drawn in a desktop font (through a
// rasterising callback the window gives) or an 8 x 8 Spectrum font, rotated,
// placed by its inked pixels beside the anchor point, and written into the
// current image as ink or as a new floating selection. Every change redraws
// the preview from the copy of the image taken when the tool opened.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "graphics/scr_paint.h"

namespace talvoc::graphics {

inline constexpr size_t kSpectrumFontBytes = 768;
using SpectrumFont = std::array<uint8_t, kSpectrumFontBytes>;

// A raster of bytes, rows from the top; non-zero pixels are text.
struct TextRaster {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
  uint8_t& At(int x, int y) { return Pixels[static_cast<size_t>(y * Width + x)]; }
  uint8_t At(int x, int y) const { return Pixels[static_cast<size_t>(y * Width + x)]; }
};

class TextTool {
 public:
  static constexpr const char* kDefaultSinclair = "Default Sinclair";
  static constexpr int kRasterWidth = 512, kRasterHeight = 384;

  explicit TextTool(ScrPaint& paint) : paint_(paint) { InitScrImage(BackupImage); }

  std::string WindowsFontName;
  std::string SinclairFontName = kDefaultSinclair;
  std::vector<std::string> SinclairFontFiles;
  std::vector<std::string> SinclairFontNames;  // the list's names, entry by entry
  TScrImage BackupImage;
  int TextX = 0, TextY = 0;
  int TextAngle = 0;
  bool TextPending = false;
  SpectrumFont SinclairFont{};
  SpectrumFont BuiltInFont{};  // the ROM's character set, characters 32-127

  bool SinclairType = false;  // "Font Type": Windows or Sinclair
  int Size = 8;
  bool Bold = false, Italic = false, Underline = false;
  std::vector<std::string> Lines;  // the memo
  bool AsSelection = false;        // "Create text as: " New selection

  // Draws Lines in the desktop font WindowsFontName at pixel height Size
  // into raster, white (non-zero) on black, the first line's top-left at
  // (x, y) and each next line below the one before.
  std::function<void(const TextTool&, TextRaster& raster, int x, int y)> DrawDesktopText;

  // The tool opens: the image is copied aside and the text drawn.
  void Open();
  // The preview again: the image from the copy, then the text.
  void RenderTextToImage();
  // How many rows the text takes, drawn and turned (0 without any ink); it
  // ends on the row above TextY.
  int TextRows() const;
  // The window closes: with the text pending (Cancel) the image comes back
  // from the copy. True when the Select tool should follow.
  bool Close();
  void SetDialAngle(int x, int y, int width, int height);

  // The Spectrum fonts of a folder: the names for the list, sorted, the
  // built-in font among them.
  std::vector<std::string> GatherSinclairFonts(const std::filesystem::path& folder);
  // Chooses a Spectrum font by its list name (the first entry when absent)
  // and reads it. False (the font kept as it was) when its file cannot be
  // opened.
  bool ChooseSinclairFont(const std::string& name);

  static void DrawSinclairText(TextRaster& raster, int x, int y, std::string_view text, const SpectrumFont& font);
  // The text raster T turned anticlockwise by angle degrees about (cx, cy),
  // cells 0/1, in a raster large enough for all of T; origin receives where
  // the result's (0, 0) lies in T's coordinates.
  static TextRaster RotateText(const TextRaster& source, int angle, int cx, int cy, Point& origin);

 private:
  // The text drawn and turned in a raster of its own, and the box of its ink
  // there (maxX < 0 when it has none).
  TextRaster DrawnText(int& minX, int& minY, int& maxX, int& maxY) const;
  ScrPaint& paint_;
};

}  // namespace talvoc::graphics
