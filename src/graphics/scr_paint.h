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
  // Fills levels (width x height, rows from the top) with grey levels 0-255
  // of the brush selector's gradient in the given style.
  virtual void BuildGradient(std::vector<uint8_t>& levels, int width, int height, int style, bool dithered) {}
  // The emulated screen memory was written: redraw the display window when
  // it shows, and clear the frame-ready flag.
  virtual void ScreenSent() {}
  // The tape window: shown when hidden; its list refreshed.
  virtual void ShowTapeWindow() {}
  virtual void UpdateTapeList() {}
  // The zoom of a new image: what fits the view (at least 1).
  virtual int NewImageZoom() { return 1; }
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

// The gradient mask of a fill: 0/1 cells, rows from the top, with what it was
// built for.
struct GradientMask {
  CellRaster Raster;
  int Style = -1;
};

// How PlotWithPen sets a pixel.
enum PlotMode { kPlotPen = 0, kPlotFill = 1, kPlotPixel = 3 };

class ScrPaint {
 public:
  ScrPaint(FileUi& ui, TransferState& transfer, PaintServices* services = nullptr);
  ~ScrPaint();

  // --- Images and tabs ---------------------------------------------------------
  std::vector<std::unique_ptr<TScrImage>> Images;
  std::vector<std::string> TabCaptions;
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
  bool AskSaveImage(int index);
  // Saves image index to the transfer file name, asking for one when it is
  // empty. True when the file was written.
  bool SaveScrImage(int index);
  // Menu Save (asNew false: the image's own name) and Save As (asNew true).
  bool SaveImage(int index, bool asNew);
  // Opens a file into the current tab (with ask, through the open dialog;
  // else the transfer file name).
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

  // --- Helpers -------------------------------------------------------------------
  static uint8_t ComposeAttr(uint8_t oldAttr, uint8_t newAttr, uint8_t mask);
  uint8_t ComposeCurrentAttr(uint8_t oldAttr) const;
  // After an AttrMask change: PaintMode 1 without a mask, else 1 becomes 2.
  void UpdatePaintMode();

 private:
  FileUi& ui_;
  TransferState& transfer_;
  PaintServices defaultServices_;
  PaintServices* services_;

  void SetWindowCaption();
  bool WriteImageFile(int index, const std::string& fileName);
};

// The 8-bit frames as GIF bytes: one frame, or an endless loop of
// frames, each shown for 32 hundredths of a second, with a 256-entry
// colour map from the first frame's colour table.
std::vector<uint8_t> EncodeGif(const std::vector<platform::TFastDIB>& frames);

}  // namespace talvoc::graphics
