// The image importer's engine: a picture cropped, fitted and placed on the
// 256 x 192 screen, adjusted (saturation, contrast, lightness, gamma),
// converted to Spectrum cells (two colours and a BRIGHT flag each) with one
// of four colour-matching methods and one of eighteen dithering methods,
// and handed to the paint program's image as a screen or a selection. The
// window ("Import Image File") only shows the two views and forwards its
// events here.
//
// Rounding is half to even throughout; the arithmetic that decides pixels
// is done in integers (shares of a diffused error as exact fractions) or,
// for distances and their ratios, in double.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/scr_image.h"
#include "platform/fast_dib.h"

namespace talvoc {
class FileUi;
}

namespace talvoc::graphics {

class ScrPaint;

struct IntRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const IntRect&) const = default;
};

// --- Arithmetic --------------------------------------------------------------------

// num / den rounded half to even (den > 0; num of any sign).
int64_t RoundDiv(int64_t num, int64_t den);
// A double rounded half to even.
int RoundHalfEven(double value);

// The four colour effects, applied in this order: saturation (256 leaves the
// picture as it is), contrast, lightness, gamma (position / 100; position 0
// leaves the picture as it is).
struct EffectAmounts {
  int Saturation = 256, Contrast = 0, Lightness = 0, Gamma = 100;
  bool operator==(const EffectAmounts&) const = default;
};
using ChannelTable = std::array<uint8_t, 256>;
ChannelTable LightnessTable(int amount);
ChannelTable ContrastTable(int amount);
ChannelTable GammaTable(int position);
// The three tables after saturation, composed into one.
ChannelTable EffectTable(const EffectAmounts& amounts);
// "RGB" luma: Round((299 R + 587 G + 114 B) / 1000).
int Luma(int r, int g, int b);
// Applies the four effects to every pixel of a 32-bit bitmap.
void ApplyEffects(platform::TFastDIB& bmp, const EffectAmounts& amounts);

// Hue (degrees), saturation (0..1) and value (0..255) of a colour.
struct Hsv {
  double Hue = 0, Saturation = 0, Value = 0;
};
Hsv RGBToHSV(double red, double green, double blue);

// Resamples the region of source (32 bits; pixels outside source read as 0)
// into target sized width x height (32 bits). Nearest takes the pixel under
// each target pixel's centre; bilinear interpolates between pixel centres,
// the edges clamped to the region.
void ResampleNearest(const platform::TFastDIB& source, IntRect region, platform::TFastDIB& target, int width,
                     int height);
void ResampleBilinear(const platform::TFastDIB& source, IntRect region, platform::TFastDIB& target, int width,
                      int height);

// --- Conversion --------------------------------------------------------------------------

enum class ColourMatching { Rgb = 0, Hsv = 1, Threshold = 2, BackColour = 3 };
inline constexpr int kDitherMethods = 18;
inline constexpr const char* kDitherNames[kDitherMethods] = {
    "None",       "Random Dot", "5 Level Diagonal", "9 Level Diagonal", "Clustered", "Dispersed",
    "Half-Tone",  "16 Level Ordered", "64 Level Ordered", "Floyd-Steinberg", "Jarvis", "Stucki",
    "Burkes",     "Sierra-3",   "Sierra-2",         "Sierra Filter Lite", "Atkinson", "Stevenson-Arce"};
inline constexpr const char* kMatchingNames[4] = {"RGB", "HSV", "Threshold", "Back+Colour"};

struct CellPair {
  uint8_t Low = 0, High = 0, Bright = 0;
  bool operator==(const CellPair&) const = default;
};

struct ConvertOptions {
  ColourMatching Matching = ColourMatching::Rgb;
  int Dither = 0;  // 0..17, in the order of kDitherNames
  bool AllowBright = false, Greyscale = false, SuperSaturate = false;
  int BackgroundColour = 0;  // palette index 0..15
  // "Random Dot"'s source: a uniform integer 0..n-1 for n > 0.
  std::function<uint32_t(uint32_t n)> Random;
};

// What a conversion leaves: the index every pixel took (x + 256 y, rows
// from the top), the pair of every cell (column + 32 row) and the preview.
struct ConversionResult {
  std::vector<uint8_t> PixelIndex = std::vector<uint8_t>(kScrWidth * kScrHeight);
  std::array<CellPair, kScrColumns * kScrRows> CellPairs{};
  platform::TFastDIB ConvertedImage{kScrWidth, kScrHeight, 32};
};

// The shared palette as 0xFFRRGGBB.
const std::array<uint32_t, 16>& ImportPalette();

// The cell pass, the super-saturation and the pixel pass on a 256 x 192
// canvas (32 bits, effects already applied; changed by super-saturation).
void ConvertCanvas(platform::TFastDIB& canvas, const ConvertOptions& options, ConversionResult& result);

// The pixel pass alone: every pixel of the canvas takes the low or high
// colour of its cell's pair (pairs by column + 32 screen cell row) by the
// dithering method; pixelIndex is x + 256 y, rows from the top.
void PixelPass(const platform::TFastDIB& canvas, const std::array<CellPair, kScrColumns * kScrRows>& pairs,
               const ConvertOptions& options, std::vector<uint8_t>& pixelIndex);

// The attribute byte Okay writes for a cell, and whether a pixel of index
// value is INK.
uint8_t CellAttribute(const CellPair& pair, bool allowBright);
bool PixelIsInk(const CellPair& pair, uint8_t index, bool allowBright);
// The whole screen as 6912 display-file bytes.
ScreenBytes ConversionScreenBytes(const ConversionResult& result, bool allowBright);

// --- The importer ---------------------------------------------------------------------------

// The marker file name: the picture is already in SourceImage (a pasted bitmap).
inline const std::string kPastedPictureName(1, '\xFF');

class ImageImporter {
 public:
  static constexpr int kViewWidth = 260, kViewHeight = 196;  // the picture at (2, 2)
  static constexpr int kSwatchWidth = 259, kSwatchHeight = 31;

  ImageImporter();

  platform::TFastDIB SourceImage;                                  // 32 bits, the picture's size
  platform::TFastDIB FittedImage{kScrWidth, kScrHeight, 32};
  platform::TFastDIB ScaledImage;
  platform::TFastDIB AdjustedImage{kScrWidth, kScrHeight, 32};
  int BackgroundColour = 0;
  bool ImageLoaded = false, ScaledReady = false;
  ConversionResult Result;  // PixelIndex, CellPairs and ConvertedImage
  IntRect CropRect, PlacementRect{0, 0, kScrWidth, kScrHeight}, FitRect;
  int CropAnchorX = 0, CropAnchorY = 0, PlacementAnchorX = 0, PlacementAnchorY = 0;
  int SavedCropX = 0, SavedCropY = 0;
  int CropDragW = 0, CropDragH = 0;
  int CroppedWidth = 0, CroppedHeight = 0;  // the size of the cropped picture
  bool CropDragging = false, CropMoved = false, PlaceDragging = false, PlaceMoved = false;

  // The controls' values.
  EffectAmounts Effects;
  bool Bilinear = false, ScaleUp = false, SuperSaturate = false, AllowBright = false, Greyscale = false;
  bool MakeSelection = false;
  ColourMatching Matching = ColourMatching::Rgb;
  int Dither = 0;
  std::function<uint32_t(uint32_t n)> Random;  // "Random Dot"'s source; a seeded default

  // The two views and the swatch as the window shows them, and the status line.
  platform::TFastDIB SourceView{kViewWidth, kViewHeight, 32}, ConvertedView{kViewWidth, kViewHeight, 32};
  platform::TFastDIB Swatch{kSwatchWidth, kSwatchHeight, 24};
  std::string Status;

  // Opening: fileName empty does nothing; kPastedPictureName takes
  // SourceImage as it is; otherwise the file is read (missing or unreadable
  // files get the file layer's message) and decoded by its extension. A
  // picture that cannot be decoded gets a "File Error" box and the previous
  // picture stays. True when a picture is loaded afterwards.
  bool OpenPicture(FileUi& ui, const std::string& fileName);
  // Drops: the first name only, and only with a picture's extension.
  bool AcceptsDrop(const std::string& fileName) const;

  void ScaleSource(bool redraw);
  void AdjustSourceImage(bool redraw);
  void ConvertImage();

  // Showing the window (menuColour: the swatch's background); unticks Make
  // selection, which returns true when it was ticked (the window then runs
  // MakeSelectionChanged). A picture given back at the last closing is
  // read again from its file (quietly: a file gone leaves no picture).
  bool Show(uint32_t menuColour);
  // The window closed: the picture read from a file is given back, whatever
  // its size, and only its file name, crop and placement are kept. A pasted
  // picture, which has no file, stays.
  void Release();
  void DrawBackgroundSwatch(uint32_t menuColour);

  // Control events. Mouse positions are view points (control point - 2).
  void CropMouseDown(int px, int py);
  void CropMouseMove(int px, int py);
  void CropMouseUp();
  void PlaceMouseDown(int px, int py);
  void PlaceMouseMove(int px, int py);
  void PlaceMouseUp();
  void LeaveView() { Status.clear(); }
  // A click on the swatch at control point (x, y).
  void SwatchClick(int x, int y, uint32_t menuColour);
  void ScalingChanged();       // Bilinear changed
  void EffectsChanged();       // a track bar moved
  void ConversionChanged();    // matching, dithering, Allow BRIGHT, Greyscale
  void ScaleOptionChanged();   // Scale up, Super-saturate
  // Make selection changed; image: the paint program's current image (or null).
  void MakeSelectionChanged(const TScrImage* image);
  void Reset();

  // Okay. Without a picture nothing is written. Otherwise the whole screen,
  // or with MakeSelection a new floating selection over the placement box
  // (dropSelection first puts down a floating one), then pushUndo("Image
  // import"). Returns what was written.
  enum class Written { Nothing, Screen, Selection };
  Written Okay(TScrImage& image, const std::function<void()>& dropSelection,
               const std::function<void(std::string_view)>& pushUndo) const;
  // The same into the paint program's current image.
  Written ImportInto(ScrPaint& paint, const std::function<void(std::string_view)>& pushUndo) const;

 private:
  void FinishOpen();
  bool ReadAgain();
  void DrawCropOutline();
  uint32_t InverseBackground() const;
  ConvertOptions Options() const;
  uint32_t seed_ = 21;
  std::string pictureFile_;  // the file the picture came from (none when pasted)
  int pictureWidth_ = 0, pictureHeight_ = 0;
};

}  // namespace talvoc::graphics
