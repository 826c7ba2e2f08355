// The importer's state: opening, cropping, fitting, placing, the previews
// and Okay.
#include "graphics/image_import.h"

#include <algorithm>
#include <memory>
#include <random>

#include "files/file_ui.h"
#include "files/transfer.h"
#include "graphics/draw_ex.h"
#include "graphics/picture_decode.h"
#include "graphics/scr_paint.h"
#include "platform/file_io.h"

namespace talvoc::graphics {

using platform::TFastDIB;

namespace {

// A drag up or to the left gives a negative width or height, and the far corner then becomes the
// origin: {10, 5, -4, 3} turns into {6, 5, 4, 3}. A zero size stays zero, so callers still test
// for it.
IntRect Normalised(IntRect r) {
  if (r.Width < 0) r.X += r.Width, r.Width = -r.Width;
  if (r.Height < 0) r.Y += r.Height, r.Height = -r.Height;
  return r;
}

// Copies source into target at (x, y), clipped.
void Blit(const TFastDIB& source, TFastDIB& target, int x, int y) {
  for (int sy = 0; sy < source.Height(); ++sy) {
    const int ty = y + sy;
    if (ty < 0 || ty >= target.Height()) continue;
    // Both limits are source columns. A 300 wide source at x = -10 on a 256 wide target copies
    // columns 10 to 265, which land on 0 to 255.
    const int from = std::max(0, -x), to = std::min(source.Width(), target.Width() - x);
    if (from >= to) continue;
    std::copy(source.ScanLine32(sy) + from, source.ScanLine32(sy) + to, target.ScanLine32(ty) + x + from);
  }
}

// The outline of a rectangle one pixel wide, clipped to the bitmap.
void Outline(TFastDIB& bmp, IntRect r, uint32_t colour) {
  if (r.Width <= 0 || r.Height <= 0) return;
  // The far edges are inclusive, so a box 1 wide has both vertical lines in the same column.
  const int x1 = r.X + r.Width - 1, y1 = r.Y + r.Height - 1;
  bmp.HLine(r.X, x1, r.Y, colour);
  bmp.HLine(r.X, x1, y1, colour);
  bmp.VLine(r.X, r.Y, y1, colour);
  bmp.VLine(x1, r.Y, y1, colour);
}

std::string SizeStatus(int x, int y, int w, int h) {
  return "Coords: " + std::to_string(x) + ", " + std::to_string(y) + "   Size: " + std::to_string(w) + "x" +
         std::to_string(h);
}

}  // namespace

ImageImporter::ImageImporter() {
  SourceImage.SetSize(0, 0, 32);
  // The engine sits behind a shared pointer because Options() copies Random for every conversion.
  // The copies advance one common sequence instead of each restarting from the seed.
  auto engine = std::make_shared<std::mt19937>(seed_);
  Random = [engine](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(*engine); };
}

bool ImageImporter::AcceptsDrop(const std::string& fileName) const {
  return IsPictureExtension(LowerExtension(fileName));
}

bool ImageImporter::OpenPicture(FileUi& ui, const std::string& fileName) {
  if (fileName.empty()) return false;
  if (fileName != kPastedPictureName) {
    // Any picture within the decoders' pixel limit may be opened, however
    // large its file.
    const std::string ext = LowerExtension(fileName);
    std::optional<std::vector<uint8_t>> file =
        ReadFileChecked(ui, fileName, IsPictureExtension(ext) ? kMaxPictureFileBytes : kMaxTransferFileBytes);
    if (!file) return false;
    if (IsPictureExtension(ext)) {
      // Decoding goes into a local bitmap, so a failure returns with SourceImage, the crop and the
      // placement untouched.
      TFastDIB picture;
      std::string error;
      if (!DecodePicture(*file, ext, picture, error)) {
        ui.ShowMessage("Cannot read the picture:\r" + FileNamePart(fileName) + "\r" + error, "File Error",
                       MessageIcon::Warning);
        return false;
      }
      SourceImage = std::move(picture);
      pictureFile_ = fileName;
    }
  } else {
    // An empty pictureFile_ marks a picture that cannot be read back, and Release() keeps such a
    // picture in memory.
    pictureFile_.clear();
  }
  if (SourceImage.Width() == 0) return false;
  // The size is remembered apart from the bitmap so that ReadAgain() can still compare it after
  // Release() has dropped the pixels.
  pictureWidth_ = SourceImage.Width(), pictureHeight_ = SourceImage.Height();
  FinishOpen();
  return true;
}

void ImageImporter::Release() {
  // ImageLoaded stays true here. Together with the empty SourceImage and the kept file name, it
  // tells Show() to read the file again.
  if (pictureFile_.empty() || SourceImage.Empty()) return;
  SourceImage = TFastDIB();
  SourceImage.SetSize(0, 0, 32);
}

// Works without messages, and on failure changes no member; Show() does the clearing up. When the
// size is unchanged, the crop, placement and effects from before the closing still apply.
bool ImageImporter::ReadAgain() {
  const std::string ext = LowerExtension(pictureFile_);
  const auto file = platform::ReadWholeFile(pictureFile_, kMaxPictureFileBytes);
  TFastDIB picture;
  std::string error;
  if (!file || !DecodePicture(*file, ext, picture, error) || picture.Width() == 0) return false;
  SourceImage = std::move(picture);
  // A file changed meanwhile is taken as newly opened.
  if (SourceImage.Width() != pictureWidth_ || SourceImage.Height() != pictureHeight_) {
    pictureWidth_ = SourceImage.Width(), pictureHeight_ = SourceImage.Height();
    FinishOpen();
  }
  return true;
}

// Puts the crop, placement and effects back to their starting values for the picture now in
// SourceImage, then runs the whole chain. ScaledReady is false until ScaleSource() gets through.
void ImageImporter::FinishOpen() {
  ImageLoaded = true;
  ScaledReady = false;
  Effects = EffectAmounts{};
  const int w = SourceImage.Width(), h = SourceImage.Height();
  PlacementRect = {0, 0, kScrWidth, kScrHeight};
  CropRect = {0, 0, w, h};
  // A picture smaller than the screen both ways keeps its own size in the centre: 100 x 50 is
  // placed at {78, 71, 100, 50}. Any other picture gets the whole screen as its box.
  if (w < kScrWidth && h < kScrHeight) PlacementRect = {128 - w / 2, 96 - h / 2, w, h};
  ScaleSource(true);
}

// The head of the chain: the crop is resampled into ScaledImage, laid on the background in
// FittedImage, then adjusted for the source view and converted. The conversion starts from
// ScaledImage, not FittedImage, so the placement box does not depend on the margins made here.
// redraw affects only the source view; the conversion runs either way.
void ImageImporter::ScaleSource(bool redraw) {
  // An empty crop, which a drag can pass through, leaves the last images and FitRect standing and
  // keeps zero out of the divisions below.
  if (CropRect.Width == 0 || CropRect.Height == 0) return;
  // The crop is read straight from the source (pixels outside it are 0), so
  // a large picture is never copied whole.
  const IntRect crop = Normalised(CropRect);
  CroppedWidth = crop.Width, CroppedHeight = crop.Height;
  FittedImage.SetSize(kScrWidth, kScrHeight, 32);
  FittedImage.Fill(ImportPalette()[static_cast<size_t>(BackgroundColour & 15)]);
  const int cw = crop.Width, ch = crop.Height;
  int w = cw, h = ch;
  if (ScaleUp || cw > kScrWidth || ch > kScrHeight) {
    // Below 4:3 the height fills the screen, else the width; never below 1.
    if (int64_t{cw} * 3 < int64_t{ch} * 4) {
      // A 600 x 800 crop compares 1800 with 3200 and comes out 144 x 192. The products are 64-bit
      // because a large crop's side times 192 or 256 could overflow an int.
      w = static_cast<int>(std::max<int64_t>(RoundDiv(int64_t{cw} * kScrHeight, ch), 1)), h = kScrHeight;
    } else {
      // A 640 x 320 crop becomes 256 x 128. A 1000 x 1 crop would round to height 0, hence the
      // lower limit of 1.
      w = kScrWidth, h = static_cast<int>(std::max<int64_t>(RoundDiv(int64_t{ch} * kScrWidth, cw), 1));
    }
    if (Bilinear) {
      ResampleBilinear(SourceImage, crop, ScaledImage, w, h);
    } else {
      ResampleNearest(SourceImage, crop, ScaledImage, w, h);
    }
    FitRect = {(kScrWidth - w) / 2, (kScrHeight - h) / 2, w, h};
  } else {
    // The target has the crop's own size, so this is a plain copy of the crop and Bilinear plays
    // no part.
    ResampleNearest(SourceImage, crop, ScaledImage, w, h);
    // For odd sizes this centring differs from the one above: a width of 101 starts at 78 here,
    // but (256 - 101) / 2 would give 77.
    FitRect = {128 - w / 2, 96 - h / 2, w, h};
  }
  Blit(ScaledImage, FittedImage, FitRect.X, FitRect.Y);
  ScaledReady = true;
  AdjustSourceImage(redraw);
  ConvertImage();
}

uint32_t ImageImporter::InverseBackground() const {
  const uint32_t c = ImportPalette()[static_cast<size_t>(BackgroundColour & 15)];
  return platform::Rgb(255 - platform::RedOf(c), 255 - platform::GreenOf(c), 255 - platform::BlueOf(c));
}

void ImageImporter::AdjustSourceImage(bool redraw) {
  // The effects work on a copy. FittedImage stays unadjusted, so moving a track bar repeatedly
  // does not pile one effect on another.
  TFastDIB work = FittedImage;
  ApplyEffects(work, Effects);
  if (SuperSaturate) {
    for (int y = 0; y < work.Height(); ++y) {
      // Each colour byte snaps to one of three levels: 0 to 85 becomes 0, 86 to 170 becomes 127,
      // and the rest 255. The fourth byte of each pixel is left alone.
      uint8_t* p = work.ScanLine(y);
      for (int i = 0; i < work.Width() * 4; ++i)
        if (i % 4 != 3) p[i] = p[i] < 86 ? 0 : p[i] > 170 ? 255 : 127;
    }
  }
  // Without redraw the adjusted copy is discarded and AdjustedImage keeps the picture shown
  // before. A crop drag relies on this to have a steady picture under its outline.
  if (redraw) {
    Blit(work, SourceView, 2, 2);
    AdjustedImage = std::move(work);
  }
  if (CropDragging) DrawCropOutline();
}

void ImageImporter::DrawCropOutline() {
  Blit(AdjustedImage, SourceView, 2, 2);
  const IntRect box = Normalised({CropAnchorX, CropAnchorY, CropDragW, CropDragH});
  // Clipped to the picture area of the view.
  TFastDIB area = AdjustedImage;
  // The outline goes on a copy, so AdjustedImage never carries it and the next mouse move can
  // start from the bare picture.
  Outline(area, box, InverseBackground());
  Blit(area, SourceView, 2, 2);
}

ConvertOptions ImageImporter::Options() const {
  ConvertOptions o;
  o.Matching = Matching;
  o.Dither = Dither;
  o.AllowBright = AllowBright;
  o.Greyscale = Greyscale;
  o.SuperSaturate = SuperSaturate;
  o.BackgroundColour = BackgroundColour & 15;
  o.Random = Random;
  return o;
}

void ImageImporter::ConvertImage() {
  if (PlacementRect.Width == 0 || PlacementRect.Height == 0 || ScaledImage.Empty()) return;
  // The normalised box is written back to the member, so a placement drag has to rebuild its box
  // from the anchor on every move.
  PlacementRect = Normalised(PlacementRect);
  const int W = PlacementRect.Width, H = PlacementRect.Height;
  const int sw = ScaledImage.Width(), sh = ScaledImage.Height();
  const uint32_t back = ImportPalette()[static_cast<size_t>(BackgroundColour & 15)];
  int w, h;
  // Compares the shapes by cross-multiplying, without fractions. A 100 x 100 picture in a 200 x
  // 100 box gives 20000 > 10000, so the height decides and the picture becomes 100 x 100, starting
  // 50 pixels into the box.
  if (int64_t{W} * sh > int64_t{sw} * H) {
    w = static_cast<int>(std::max<int64_t>(RoundDiv(int64_t{sw} * H, sh), 1)), h = H;
  } else {
    w = W, h = static_cast<int>(std::max<int64_t>(RoundDiv(int64_t{sh} * W, sw), 1));
  }
  // Only the part of the box on the screen is made: the box's own pixels
  // off the screen are never seen.
  TFastDIB fitted;
  const IntRect whole{0, 0, sw, sh};
  if (Bilinear) {
    ResampleBilinear(ScaledImage, whole, fitted, w, h);
  } else {
    ResampleNearest(ScaledImage, whole, fitted, w, h);
  }
  TFastDIB canvas(kScrWidth, kScrHeight, 32);
  canvas.Fill(back);
  Blit(fitted, canvas, PlacementRect.X + W / 2 - w / 2, PlacementRect.Y + H / 2 - h / 2);
  // The effects run after the background fill, so they change the margins' colour as well as the
  // picture.
  ApplyEffects(canvas, Effects);
  ConvertCanvas(canvas, Options(), Result);
  // Drawn only into the preview bitmap. A selection written by Okay() is built from PixelIndex and
  // CellPairs, which the outline does not touch.
  if (PlaceDragging) Outline(Result.ConvertedImage, PlacementRect, InverseBackground());
  Blit(Result.ConvertedImage, ConvertedView, 2, 2);
}

bool ImageImporter::Show(uint32_t menuColour) {
  for (TFastDIB* view : {&SourceView, &ConvertedView}) {
    view->SetSize(kViewWidth, kViewHeight, 32);
    view->Fill(ImportPalette()[7]);
    FrameRect32(*view, 0, 0, kViewWidth - 1, kViewHeight - 1, 0);
  }
  AdjustedImage.SetSize(kScrWidth, kScrHeight, 32);
  DrawBackgroundSwatch(menuColour);
  // True only after Release() has given back a picture that came from a file. If it cannot be read
  // again, the file name is forgotten too, so later calls do not retry.
  if (ImageLoaded && SourceImage.Empty() && !pictureFile_.empty() && !ReadAgain()) {
    ImageLoaded = ScaledReady = false;
    pictureFile_.clear();
  }
  if (ImageLoaded) ScaleSource(true);
  const bool wasTicked = MakeSelection;
  MakeSelection = false;
  return wasTicked;
}

void ImageImporter::DrawBackgroundSwatch(uint32_t menuColour) {
  Swatch.SetSize(kSwatchWidth, kSwatchHeight, 24);
  Swatch.Fill(menuColour | 0xFF000000u);
  FrameRect24(Swatch, 0, 0, kSwatchWidth - 1, kSwatchHeight - 1, 0);
  const std::array<uint32_t, 16>& palette = ImportPalette();
  for (int i = 0; i < 8; ++i) {
    FrameRect24(Swatch, 32 * i + 2, 2, 32 * i + 32, 15, 0);
    Swatch.FillRect(32 * i + 3, 3, 32 * i + 32, 15, palette[static_cast<size_t>(i)]);
    FrameRect24(Swatch, 32 * i + 2, 15, 32 * i + 32, 28, 0);
    Swatch.FillRect(32 * i + 3, 16, 32 * i + 32, 28, palette[static_cast<size_t>(i + 8)]);
  }
  // The tick on the chosen colour.
  const int index = BackgroundColour & 15;
  // Colours 0 to 7 are in the upper row and 8 to 15 below them. Index 10 puts the tick at x = 77,
  // y = 19.
  DrawTick(Swatch, 32 * (index % 8) + 13, index < 8 ? 6 : 19);
}

// --- Crop drag on the source view -------------------------------------------------------

void ImageImporter::CropMouseDown(int px, int py) {
  if (!ImageLoaded) return;
  const IntRect f = FitRect;
  CropAnchorX = px, CropAnchorY = py;
  CropDragW = 1, CropDragH = 1;
  SavedCropX = CropRect.X, SavedCropY = CropRect.Y;
  // Maps the view point through the fitted picture back to source pixels. With a 512 wide crop
  // shown 256 wide from x = 0, a press at 100 starts the new crop 200 pixels right of the old
  // one's left edge.
  CropRect = {SavedCropX + static_cast<int>(RoundDiv(int64_t{CroppedWidth} * (px - f.X), f.Width)),
              SavedCropY + static_cast<int>(RoundDiv(int64_t{CroppedHeight} * (py - f.Y), f.Height)), 1, 1};
  CropDragging = true;
  CropMoved = false;
}

void ImageImporter::CropMouseMove(int px, int py) {
  CropMoved = true;
  const IntRect f = FitRect;
  if (CropDragging) {
    // Points outside the fitted picture are ignored, so the crop keeps the size from the last
    // point inside it.
    if (px < f.X || px >= f.X + f.Width || py < f.Y || py >= f.Y + f.Height) return;
    // The anchor pixel counts: from 10 to 19 is 10 wide. Dragging back to 5 gives -4, and the sign
    // is kept until the box is normalised.
    CropDragW = px - CropAnchorX + 1, CropDragH = py - CropAnchorY + 1;
    CropRect.Width = static_cast<int>(RoundDiv(int64_t{CroppedWidth} * CropDragW, f.Width));
    CropRect.Height = static_cast<int>(RoundDiv(int64_t{CroppedHeight} * CropDragH, f.Height));
    const IntRect n = Normalised(CropRect);
    Status = SizeStatus(n.X, n.Y, n.Width, n.Height);
    if (ImageLoaded && CropRect.Width != 1 && CropRect.Height != 1) {
      // The rest of the drag maps against the picture as it was shown.
      const IntRect savedFit = FitRect;
      const int savedW = CroppedWidth, savedH = CroppedHeight;
      // Passing false keeps the source view on the picture being dragged over, while the converted
      // view already follows the new crop. The call overwrites FitRect and the cropped size, which
      // is why they are saved around it.
      ScaleSource(false);
      FitRect = savedFit, CroppedWidth = savedW, CroppedHeight = savedH;
    }
  } else if (ScaledReady) {
    Status = "Coords: " + std::to_string(CropRect.X + RoundDiv(int64_t{CroppedWidth} * (px - f.X), f.Width)) + ", " +
             std::to_string(CropRect.Y + RoundDiv(int64_t{CroppedHeight} * (py - f.Y), f.Height));
  } else {
    Status.clear();
  }
}

void ImageImporter::CropMouseUp() {
  if (!CropDragging) return;
  // Cleared before ScaleSource() so that the redraw below leaves out the crop outline.
  CropDragging = false;
  if (CropMoved) {
    CropRect = Normalised(CropRect);
  } else {
    // A click without movement undoes the crop and takes the whole picture again.
    CropRect = {0, 0, SourceImage.Width(), SourceImage.Height()};
  }
  if (ImageLoaded) ScaleSource(true);
}

// --- Placement drag on the converted view ------------------------------------------------

void ImageImporter::PlaceMouseDown(int px, int py) {
  if (!ScaledReady) return;
  PlacementAnchorX = px, PlacementAnchorY = py;
  PlacementRect = {px, py, 1, 1};
  PlaceDragging = true;
  PlaceMoved = false;
}

void ImageImporter::PlaceMouseMove(int px, int py) {
  PlaceMoved = true;
  if (PlaceDragging) {
    // Rebuilt from the anchor rather than from the previous box, which the conversion may have
    // normalised. With the anchor at 100, a move to 49 gives width -50, which converts as X = 50,
    // width 50.
    PlacementRect = {PlacementAnchorX, PlacementAnchorY, px - PlacementAnchorX + 1, py - PlacementAnchorY + 1};
    Status = SizeStatus(PlacementRect.X, PlacementRect.Y, PlacementRect.Width, PlacementRect.Height);
    if (ImageLoaded && PlacementRect.Width != 1 && PlacementRect.Height != 1) {
      // The conversion normalises the box it converts; the drag goes on from
      // the anchor.
      ScaleSource(true);
    }
  } else if (ScaledReady) {
    Status = "Coords: " + std::to_string(px) + ", " + std::to_string(py);
  } else {
    Status.clear();
  }
}

void ImageImporter::PlaceMouseUp() {
  if (PlaceDragging) {
    // Cleared first so that the conversion below no longer draws the box's outline into the
    // preview.
    PlaceDragging = false;
    if (ImageLoaded) ScaleSource(true);
  }
  if (!PlaceMoved && ScaledReady) {
    // A click without movement drops the 1 x 1 box set by the press and places the picture where
    // the source view shows it.
    PlacementRect = FitRect;
    if (ImageLoaded) ScaleSource(true);
  }
}

// --- Controls ----------------------------------------------------------------------------------

void ImageImporter::SwatchClick(int x, int y, uint32_t menuColour) {
  // The last 3 columns, from x = 256, belong to the eighth colour. A click at (100, 20) gives
  // column 3 in the lower row, index 11.
  BackgroundColour = (x >= 256 ? 7 : std::clamp(x / 32, 0, 7)) + (y > kSwatchHeight / 2 ? 8 : 0);
  DrawBackgroundSwatch(menuColour);
  ScaleSource(true);
}

void ImageImporter::ScalingChanged() {
  if (ImageLoaded) ScaleSource(true);
}

void ImageImporter::EffectsChanged() {
  if (!ScaledReady) return;
  // FittedImage and ScaledImage hold pixels from before the effects, so both views can be remade
  // without resampling the source.
  AdjustSourceImage(true);
  ConvertImage();
}

void ImageImporter::ConversionChanged() {
  if (ImageLoaded) ConvertImage();
}

void ImageImporter::ScaleOptionChanged() {
  if (!ImageLoaded) return;
  // Runs twice on purpose: the first pass works out FitRect under the new option, the second
  // converts with the placement set to it.
  ScaleSource(true);
  PlacementRect = FitRect;
  ScaleSource(true);
}

void ImageImporter::MakeSelectionChanged(const TScrImage* image) {
  if (image && image->HasSelection) {
    // The box takes over the floating selection's position and size, so the import lands where
    // that selection was. With a null image or no selection the box stays as it is.
    PlacementRect = {image->SelX, image->SelY, image->SelWidth, image->SelHeight};
    if (ImageLoaded) ConvertImage();
  }
}

void ImageImporter::Reset() {
  // Only the four effects go back to neutral; crop, placement and the other controls keep their
  // values.
  Effects = EffectAmounts{};
  if (ScaledReady) AdjustSourceImage(true);
  if (ImageLoaded) ConvertImage();
}

// --- Okay ------------------------------------------------------------------------------------------

ImageImporter::Written ImageImporter::Okay(TScrImage& image, const std::function<void()>& dropSelection,
                                           const std::function<void(std::string_view)>& pushUndo) const {
  if (!ImageLoaded || !ScaledReady) return Written::Nothing;
  if (!MakeSelection) {
    const ScreenBytes bytes = ConversionScreenBytes(Result, AllowBright);
    LoadScreenBytes(bytes, image);
    if (pushUndo) pushUndo("Image import");
    return Written::Screen;
  }
  const IntRect box = Normalised(PlacementRect);
  if (box.Width == 0 || box.Height == 0) return Written::Nothing;  // a box dragged to nothing
  // Has to come before the selection fields are overwritten below, since they still hold the
  // floating selection that is to be put down.
  if (image.HasSelection && dropSelection) dropSelection();
  const size_t cells = static_cast<size_t>(box.Width) * static_cast<size_t>(box.Height);
  image.SelMask.assign(cells, 0);
  image.SelPixels.assign(cells, 0);
  image.SelAttrs.assign(cells, 0);
  image.SelX = box.X, image.SelY = box.Y, image.SelWidth = box.Width, image.SelHeight = box.Height;
  for (int j = 0; j < box.Height; ++j)
    for (int i = 0; i < box.Width; ++i) {
      const int x = box.X + i, y = box.Y + j;
      if (!TScrImage::OnScreen(x, y)) continue;  // off the screen: mask 0
      const size_t at = image.SelIndex(i, j);
      // Pixel (100, 50) lies in column 12, row 6, which is cell 204. The screen check above also
      // keeps this index and the PixelIndex one in range.
      const CellPair& pair = Result.CellPairs[static_cast<size_t>(x / 8 + kScrColumns * (y / 8))];
      image.SelMask[at] = 1;
      image.SelPixels[at] = PixelIsInk(pair, Result.PixelIndex[static_cast<size_t>(y * kScrWidth + x)], AllowBright);
      // Attributes are stored per pixel, so a box that does not start on a cell boundary still
      // gives each pixel the colours of the screen cell it was converted in.
      image.SelAttrs[at] = CellAttribute(pair, AllowBright);
    }
  image.HasSelection = 1;
  image.Modified = 1;
  if (pushUndo) pushUndo("Image import");
  return Written::Selection;
}

ImageImporter::Written ImageImporter::ImportInto(ScrPaint& paint,
                                                 const std::function<void(std::string_view)>& pushUndo) const {
  // A negative tab means there is no current image to write to.
  if (paint.CurrentTab < 0) return Written::Nothing;
  return Okay(paint.CurrentImage(), [&paint] { paint.DropSelection(); }, pushUndo);
}

}  // namespace talvoc::graphics
