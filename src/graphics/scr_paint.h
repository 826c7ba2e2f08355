// The engine of the SCREEN$ paint program: the open images and their tabs,
// the paint state the tools read (colours, pen, patterns, gradient, shape
// options) and every routine that changes an image. The paint window is a
// thin layer over it.
//
// Its contact points with the rest of the program are few and explicit: the
// file interface (messages, questions, file dialogs) and the transfer state
// given at construction, the emulated memory and the tape given to the
// transfer commands, and PaintServices for what other windows provide.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/scr_image.h"
#include "platform/fast_dib.h"

namespace talvoc {
class FileUi;
struct TransferState;
class TapeList;
}  // namespace talvoc

namespace talvoc::graphics {

class ScrPaint;

// What the brush selector hands back when it is not cancelled.
struct BrushChoice {
  bool CentreOnMouse = true;
  int Width = 1, Height = 1;       // of the pen it built (BuiltShape)
  std::string PenPatternEntry;     // shape string of the pen fill chosen
  std::string FillPatternEntry;    // shape string of the fill pattern chosen
  int FillKind = 0;                // 0 "Pattern", 1 "Gradient"
  int GradientStyle = 0;
};

// What a gradient fill is built from besides its style and size: the brush
// selector's rotation, repeats and dithering method.
struct GradientSettings {
  int Rotation = 0, Repeats = 0, Dither = 0;
  bool operator==(const GradientSettings&) const = default;
};

// What the paint engine asks of other windows. Every method does nothing by
// default, so the engine runs headless.
class PaintServices {
 public:
  virtual ~PaintServices() = default;
  // Records an undo step when the image differs from the undo snapshot.
  virtual void PushUndo(ScrPaint&, std::string_view name, bool clearRedo) {}
  // Redraws the navigator and thumbnail from the current image.
  virtual void RefreshNavigator(ScrPaint&) {}
  // Redraws the paint view.
  virtual void Render(ScrPaint&) {}
  // Fills levels (width x height) with grey levels 0-255 of the brush
  // selector's gradient in the given style, with its rotation and repeats;
  // rows in a LevelMap's order (row 0 the bottom row as shown).
  virtual void BuildGradient(std::vector<uint8_t>& levels, int width, int height, int style, bool dithered) {}
  // The rotation, repeats and dithering BuildGradient would use now.
  virtual GradientSettings CurrentGradientSettings() { return {}; }
  // The emulated screen memory was written: redraw the display window when
  // it shows, and clear the frame-ready flag.
  virtual void ScreenSent() {}
  // The tape window: shown when hidden; its list refreshed.
  virtual void ShowTapeWindow() {}
  virtual void UpdateTapeList() {}
  // The zoom of a new image: what fits the view (at least 1).
  virtual int NewImageZoom() { return 1; }
  // Shows the brush selector for the pen (penMode) or the fill; it builds
  // pens through the engine's BuildPenShape. Empty when cancelled.
  virtual std::optional<BrushChoice> ShowBrushSelector(ScrPaint&, bool penMode) { return std::nullopt; }
};


// A 0/1 raster, row-major.
struct CellRaster {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Cells;
  uint8_t At(int x, int y) const { return Cells[static_cast<size_t>(y * Width + x)]; }
  bool operator==(const CellRaster&) const = default;
};

struct ShapeRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

struct Point {
  int X = 0, Y = 0;
  bool operator==(const Point&) const = default;
};

// The gradient mask of a fill: 0/1 cells, rows from the bottom (row 0 the
// shape's bottom row), with what it was built for.
struct GradientMask {
  CellRaster Raster;
  int Style = -1;
  GradientSettings Settings;
};

// How PlotWithPen sets a pixel.
enum PlotMode { kPlotPen = 0, kPlotFill = 1, kPlotPixel = 3 };

class ScrPaint {
 public:
  ScrPaint(FileUi& ui, TransferState& transfer, PaintServices* services = nullptr);
  ~ScrPaint();

  // --- Images and tabs ---------------------------------------------------------
  std::vector<std::unique_ptr<TScrImage>> Images;
  int CurrentTab = -1;
  int UntitledCount = 0;
  TScrImage ToolSnapshot, CombineCopy, UndoSnapshot;
  std::vector<std::string> RecentFiles;  // .scr paths, most recent first
  std::string Caption;                   // the window's caption
  // The Spectrum colours as 0xAARRGGBB (the display's palette).
  std::array<uint32_t, 16> Palette{};

  TScrImage& CurrentImage() { return *Images[static_cast<size_t>(CurrentTab)]; }
  int ImageCount() const { return static_cast<int>(Images.size()); }

  void NewScrImage();
  void TabControl1Change(int index);
  // Closes tab index, first asking to save a modified image; false when the
  // user cancelled (or the save failed) and the tab stays.
  bool CloseScrImage(int index);
  // "Save changes?" about image index: true when the caller may go on (saved,
  // or not to be saved), false when cancelled or the save failed.
  bool AskSaveImage(int index);
  // Saves image index to the transfer file name, asking for one when it is
  // empty. True when the file was written.
  bool SaveScrImage(int index);
  // Menu Save (asNew false: the image's own name) and Save As (asNew true).
  bool SaveImage(int index, bool asNew);
  // Opens a file into the current tab (with ask, through the open dialog;
  // else the transfer file name). A modified tab is offered for saving first.
  void Open1Click(bool ask);
  void AddRecentScreen(const std::string& path);
  // The 6912 bytes of tab index with its selection merged in; the image is
  // not changed.
  void PackScreenBytes(int index, ScreenBytes& bytes) const;
  // The picture of image with its selection as a 256 x 192 8-bit bitmap in
  // the palette's colours, and a second frame with INK and PAPER exchanged
  // in FLASH cells when there are any.
  std::vector<platform::TFastDIB> ImageFrames(const TScrImage& image) const;

  // Transfers with the emulated machine (memory: the 64 KB address space).
  void GrabFromDisplay(std::span<const uint8_t> memory);
  void SendToCurrentScreen(std::span<uint8_t> memory);
  void SendToTape(TapeList& tapes);

  // --- Paint state ---------------------------------------------------------------
  int CurInk = 0, CurPaper = 7, CurBright = 0, CurFlash = 0;
  uint8_t AttrMask = 15;  // 1 INK, 2 PAPER, 4 BRIGHT, 8 FLASH
  int PaintMode = 2;      // 0 attributes, 1 pixels, 2 both

  // --- Pens and fills --------------------------------------------------------------
  std::vector<uint8_t> PenShape{1};  // PenWidth x PenHeight cells 0/1, row-major
  int PenWidth = 1, PenHeight = 1;
  std::vector<uint8_t> BuiltShape;  // output of BuildPenShape
  int PenSizeX = 1, PenSizeY = 1;
  int PenKind = 0;      // 0 round, 1 square, 2 graphical: what the brush selector last accepted
  int PenRotation = 0;  // degrees
  CellRaster PenPattern{8, 8, std::vector<uint8_t>(64, 1)};
  CellRaster FillPattern{8, 8, std::vector<uint8_t>(64, 1)};
  int Density = 100;  // percent of pen cells painted per stamp on the image
  bool CentreOnMouse = true;
  bool GradientFill = false;
  int GradientStyle = 0;
  GradientMask GradientRaster;
  ShapeRect ShapeBounds;
  std::vector<std::string> PenHistory;  // width - 1, height - 1 (16-bit LE), cells
  int CurrentTool = 0;                  // the tool code; 18 and 19 are the text tools

  // style 0 round, 1 square, 2 graphical (graphic: a shape string); rotation
  // in degrees. Writes BuiltShape and the built
  // width and height.
  void BuildPenShape(int style, int& width, std::span<const uint8_t> graphic, int rotation, int& height);
  // kind 2 the pen, 1 the fill, into a 32-bit preview bitmap.
  void DrawShapePreview(platform::TFastDIB& bitmap, int kind);
  // Clicks on the pen and fill previews: the brush selector, and what it chose.
  void FastIMG2Click();
  void FastIMG5Click();

  // --- Shapes -----------------------------------------------------------------------
  bool Filled = true, DrawOutline = true;
  bool SnapToGrid = false;
  int GridX = 8, GridY = 8;
  std::vector<Point> PolyPoints;
  Point CurveStart, CurveEnd;
  // The random source of Density: a uniform integer 0..99.
  std::function<int()> Random;

  // mode: kPlotPen, kPlotFill or kPlotPixel; ink 1 paints ink, 0 paper (for
  // a single pixel, the pixel's value).
  void PlotWithPen(int x, int y, int mode, int ink);
  void DrawPenLine(int x0, int y0, int x1, int y1, int ink);
  void DrawCurve(int bx, int by, int ink);
  void DrawRectangle(int x0, int y0, int x1, int y1, int ink, bool filled);
  void DrawEllipse(int cx, int cy, int x1, int y1, int ink, bool filled);
  void DrawPolygon(int ink, bool filled);
  // Fills the region at (x, y); with the magic wand (tool 15) makes it the
  // selection instead.
  void FloodFill(int x, int y, int ink);
  // Rebuilds GradientRaster for the shape's size, the style and the
  // selector's settings.
  void BuildPenGradient();

  static constexpr int kToolFloodFill = 7, kToolMagicWand = 15;

  // --- Selections ---------------------------------------------------------------------
  // The paint window's own clipboard, shared by the tabs.
  std::vector<uint8_t> ClipMask, ClipPixels, ClipAttrs;
  int ClipWidth = 0, ClipHeight = 0;
  bool ClipHasData = false;
  Point LastPoint;  // the last pointer position over the view
  bool NullSelection = false;
  bool ShowMarquee = true;

  // mode 0 replaces; 1 adds, 2 toggles and 3 subtracts (the previous
  // selection then comes from CombineCopy).
  void SelectRectangle(int x0, int y0, int x1, int y1, int mode);
  void SelectFreehand(int mode);
  void SelectMagicWand(int x, int y, int mode);
  void DropSelection();
  void LiftSelectionAttrs();
  void CombineSelection(int mode);
  void MakeSelectionTransparent();
  void ExpandSelection();
  void ShrinkSelection();

  enum class SelectionCommand {
    Cut, Copy, Paste, PasteTransparent, Clear, SelectAll, SelectNone, Expand, Shrink, Transparent, ShowMarquee
  };
  // A command of the Edit and Selection menus, with its rendering and undo step.
  void RunSelectionCommand(SelectionCommand command);
  // Define selection, once the grid dialog was accepted (combine: its list
  // index, 0 replace to 3 subtract).
  void DefineSelection(int x, int y, int width, int height, int combine);
  // Selection > Save as... and Load...: the floating selection to and from a
  // .tvl file, through the file dialog; failures show a "File Error" box and
  // change nothing. True when a file was written or loaded.
  bool SaveSelectionFile();
  bool LoadSelectionFile();

  // --- Helpers -------------------------------------------------------------------
  static uint8_t ComposeAttr(uint8_t oldAttr, uint8_t newAttr, uint8_t mask);
  uint8_t ComposeCurrentAttr(uint8_t oldAttr) const;
  // After an AttrMask change: PaintMode 1 without a mask, else 1 becomes 2.
  void UpdatePaintMode();
  // The window's caption from the current tab and its zoom.
  void SetWindowCaption();
  PaintServices& Services() { return *services_; }

 private:
  FileUi& ui_;
  TransferState& transfer_;
  PaintServices defaultServices_;
  PaintServices* services_;
  std::mt19937 random_{19};  // Density's source when Random is not set

  // The gradient cell for a fill point (rebuilt first when out of date).
  uint8_t GradientAt(int x, int y);
  // The region search of FloodFill; with wand the region becomes the selection.
  void FillRegion(int x, int y, int ink, bool wand);
  // Lifts selection cell i from image pixel (x, y) (cells off the screen are
  // left out).
  void LiftCell(TScrImage& im, size_t i, int x, int y);
  bool WriteImageFile(int index, const std::string& fileName);
};

// Rotates a size x size raster of cells (non-zero counts as set) by angle
// degrees about (cx, cy) into target (same size, cells 0/1); a positive angle
// turns clockwise. With supersample the turn is made on the raster doubled
// and reduced again, a cell set when any of its four sub-cells is.
void RotateShapeRaster(const std::vector<uint8_t>& source, std::vector<uint8_t>& target, int size,
                       bool supersample, double angle, int cx, int cy);

// The midpoint ellipse with radii rx and ry, as its two regions step: visit
// gets each step's (x, y) offsets from the centre (y >= 0).
void MidpointEllipse(int rx, int ry, const std::function<void(int x, int y)>& visit);

// A pattern or pen from its size header (16-bit width - 1, 16-bit height -
// 1) and cells; cells past the end of the bytes are 0.
CellRaster RasterFromEntry(std::span<const uint8_t> bytes);

// The 8-bit frames as GIF bytes: one frame, or an endless loop of
// frames, each shown for 32 hundredths of a second, with a 256-entry
// colour map from the first frame's colour table.
std::vector<uint8_t> EncodeGif(const std::vector<platform::TFastDIB>& frames);
// The same with a delay of its own (hundredths of a second) on every frame;
// alwaysLoop gives a single frame the looping extension too.
std::vector<uint8_t> EncodeGifAnimation(const std::vector<platform::TFastDIB>& frames, int delay, bool alwaysLoop);

}  // namespace talvoc::graphics
