// Floating selections: made, combined, grown, shrunk, dropped, and passed
// through the paint window's clipboard.
#include <algorithm>

#include "graphics/polygon.h"
#include "graphics/scr_paint.h"

namespace talvoc::graphics {

namespace {

// Forgets the selection without writing anything to the picture. DropSelection writes the cells
// back first and then calls this.
void ClearSelectionFields(TScrImage& im) {
  im.SelMask.clear();
  im.SelPixels.clear();
  im.SelAttrs.clear();
  im.SelX = im.SelY = im.SelWidth = im.SelHeight = 0;
  im.HasSelection = 0;
}

// Leaves an all-unselected box of w x h cells. HasSelection is not touched, so callers set it once
// the cells are lifted. Neither w nor h may be negative, since they are cast to size_t.
void SizeSelection(TScrImage& im, int x, int y, int w, int h) {
  im.SelX = x, im.SelY = y, im.SelWidth = w, im.SelHeight = h;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  im.SelMask.assign(n, 0);
  im.SelPixels.assign(n, 0);
  im.SelAttrs.assign(n, 0);
}

}  // namespace

// Moves one picture pixel into element i of the selection's arrays; x and y are screen
// coordinates. A cell off the screen keeps mask 0, so boxes may reach past the edges. Attributes
// are left to LiftSelectionAttrs, which needs the finished mask.
void ScrPaint::LiftCell(TScrImage& im, size_t i, int x, int y) {
  if (!TScrImage::OnScreen(x, y)) return;
  im.SelMask[i] = 1;
  im.SelPixels[i] = im.Pixel(x, y);
  // Painting attributes only leaves the picture in place: dropping in that
  // mode writes no pixels back.
  if (PaintMode != 0) im.Pixel(x, y) = 0;
}

// Merges the floating cells into the picture and ends the selection. Pixels are written in paint
// modes 1 and 2 only, while attributes go through ComposeAttr and AttrMask in every mode. Cells
// off the screen are lost. The fields are cleared even without a selection, which also discards
// arrays left behind by Cut.
void ScrPaint::DropSelection() {
  if (CurrentTab < 0) return;
  TScrImage& im = CurrentImage();
  if (im.HasSelection) {
    for (int sx = 0; sx < im.SelWidth; ++sx)
      for (int sy = 0; sy < im.SelHeight; ++sy) {
        const size_t i = im.SelIndex(sx, sy);
        const int x = im.SelX + sx, y = im.SelY + sy;
        if (im.SelMask[i] != 1 || !TScrImage::OnScreen(x, y)) continue;
        if (PaintMode == 1 || PaintMode == 2) im.Pixel(x, y) = im.SelPixels[i];
        im.CellAttr(x, y) = ComposeAttr(im.CellAttr(x, y), im.SelAttrs[i], AttrMask);
      }
  }
  ClearSelectionFields(im);
}

// Saves the attributes under the selected cells, then recolours the picture there with the current
// attribute. It runs after the mask is filled, as only masked cells on the screen are visited.
void ScrPaint::LiftSelectionAttrs() {
  TScrImage& im = CurrentImage();
  auto forSelected = [&](auto visit) {
    for (int sx = 0; sx < im.SelWidth; ++sx)
      for (int sy = 0; sy < im.SelHeight; ++sy) {
        const int x = im.SelX + sx, y = im.SelY + sy;
        if (im.SelMask[im.SelIndex(sx, sy)] == 1 && TScrImage::OnScreen(x, y)) visit(im.SelIndex(sx, sy), x, y);
      }
  };
  // Two separate passes, because several pixels can share one attribute. Recolouring in the first
  // pass would let a later pixel save the already changed value.
  forSelected([&](size_t i, int x, int y) { im.SelAttrs[i] = im.CellAttr(x, y); });
  forSelected([&](size_t, int x, int y) { im.CellAttr(x, y) = ComposeCurrentAttr(im.CellAttr(x, y)); });
}

// Takes the corners in any order, with the right and bottom edges exclusive: x0 = 10 and x1 = 5
// give left 5 and width 5, columns 5 to 9. A nonzero mode then combines the result with
// CombineCopy.
void ScrPaint::SelectRectangle(int x0, int y0, int x1, int y1, int mode) {
  TScrImage& im = CurrentImage();
  const int left = std::clamp(std::min(x0, x1), 0, kScrWidth), right = std::clamp(std::max(x0, x1), 0, kScrWidth);
  const int top = std::clamp(std::min(y0, y1), 0, kScrHeight), bottom = std::clamp(std::max(y0, y1), 0, kScrHeight);
  // Equal corners still give one cell. If that cell lies at kScrWidth or kScrHeight it is off the
  // screen, and LiftCell leaves it unselected.
  SizeSelection(im, left, top, std::max(1, right - left), std::max(1, bottom - top));
  for (int sx = 0; sx < im.SelWidth; ++sx)
    for (int sy = 0; sy < im.SelHeight; ++sy) LiftCell(im, im.SelIndex(sx, sy), left + sx, top + sy);
  im.HasSelection = 1;
  LiftSelectionAttrs();
  if (mode != 0) CombineSelection(mode);
}

// Selects the inside of the polygon in PolyPoints, in a box cut down to the covered pixels.
void ScrPaint::SelectFreehand(int mode) {
  TScrImage& im = CurrentImage();
  std::vector<uint8_t> covered = PolygonInterior(PolyPoints, kScrWidth, kScrHeight);
  // The starting point is marked by hand, so an outline that encloses nothing still selects that
  // one pixel if it is on the screen.
  if (!PolyPoints.empty() && TScrImage::OnScreen(PolyPoints[0].X, PolyPoints[0].Y))
    covered[static_cast<size_t>(PolyPoints[0].Y * kScrWidth + PolyPoints[0].X)] = 1;
  std::optional<ShapeRect> box = CoveredBounds(covered, kScrWidth, kScrHeight);
  if (!box) {  // nothing covered: an empty 1 x 1 selection at the start
    const Point p = PolyPoints.empty() ? Point{} : PolyPoints[0];
    // The clamp keeps the covered lookup below inside its array when the start is off the screen.
    // That pixel is not covered, so the mask stays 0.
    box = ShapeRect{std::clamp(p.X, 0, kScrWidth - 1), std::clamp(p.Y, 0, kScrHeight - 1), 1, 1};
  }
  const int left = box->X, top = box->Y;
  SizeSelection(im, left, top, box->Width, box->Height);
  for (int sx = 0; sx < im.SelWidth; ++sx)
    for (int sy = 0; sy < im.SelHeight; ++sy)
      if (covered[static_cast<size_t>((top + sy) * kScrWidth + left + sx)])
        LiftCell(im, im.SelIndex(sx, sy), left + sx, top + sy);
  im.HasSelection = 1;
  LiftSelectionAttrs();
  if (mode != 0) CombineSelection(mode);
}

void ScrPaint::SelectMagicWand(int x, int y, int mode) {
  FillRegion(x, y, 1, true);  // the wand copies: the image keeps its pixels
  // Without a selection from the fill there are no cells to take attributes from or to combine.
  if (!CurrentImage().HasSelection) return;
  LiftSelectionAttrs();
  if (mode != 0) CombineSelection(mode);
}

// Merges the selection just made, held in the image, with the one kept in CombineCopy. Mode 1 adds
// the new cells, 2 toggles them and 3 removes them. CombineCopy has to be filled before the old
// selection is dropped, as DefineSelection does, and the new attributes must already be lifted.
void ScrPaint::CombineSelection(int mode) {
  TScrImage& im = CurrentImage();
  // A previous selection that was cut (arrays kept, HasSelection clear) is
  // no selection.
  const TScrImage& prev = CombineCopy;
  const bool hasPrev = prev.HasSelection && prev.SelWidth > 0 && prev.SelHeight > 0 &&
                       prev.SelMask.size() == static_cast<size_t>(prev.SelWidth) * static_cast<size_t>(prev.SelHeight);
  // The result's box spans both selections, with right and bottom exclusive. A previous one at x =
  // 2, width 4, and a new one at x = 5, width 3, give left 2, right 8 and width 6.
  int left = im.SelX, top = im.SelY, right = im.SelX + im.SelWidth, bottom = im.SelY + im.SelHeight;
  if (hasPrev) {
    left = std::min(left, prev.SelX), top = std::min(top, prev.SelY);
    right = std::max(right, prev.SelX + prev.SelWidth), bottom = std::max(bottom, prev.SelY + prev.SelHeight);
  }
  const int w = right - left, h = bottom - top;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<uint8_t> mask(n, 0), pixels(n, 0), attrs(n, 0);
  auto at = [&](int x, int y) { return static_cast<size_t>((x - left) + (y - top) * w); };
  // The mask starts as the previous selection; the loop over the new cells then changes it
  // according to mode.
  if (hasPrev)
    for (int sx = 0; sx < prev.SelWidth; ++sx)
      for (int sy = 0; sy < prev.SelHeight; ++sy)
        mask[at(prev.SelX + sx, prev.SelY + sy)] = prev.SelMask[prev.SelIndex(sx, sy)];

  auto clearPixel = [&](int x, int y) {
    if (TScrImage::OnScreen(x, y) && PaintMode != 0) im.Pixel(x, y) = 0;
  };
  // Gives a cell that leaves the selection back to the picture, using the pixel and attribute
  // saved when it was lifted.
  auto writeBack = [&](size_t i, int x, int y) {
    if (!TScrImage::OnScreen(x, y)) return;
    im.Pixel(x, y) = im.SelPixels[i];
    im.CellAttr(x, y) = im.SelAttrs[i];
  };
  for (int sx = 0; sx < im.SelWidth; ++sx)
    for (int sy = 0; sy < im.SelHeight; ++sy) {
      const size_t i = im.SelIndex(sx, sy);
      const int x = im.SelX + sx, y = im.SelY + sy;
      if (im.SelMask[i] != 1) continue;
      uint8_t& r = mask[at(x, y)];
      if (mode == 1) {
        r = 1;
        clearPixel(x, y);
      } else if (mode == 2) {
        // A cell in one selection only becomes 1 and stays lifted; a cell in both becomes 0 and
        // returns to the picture.
        r ^= 1;
        if (r)
          clearPixel(x, y);
        else
          writeBack(i, x, y);
      } else if (mode == 3) {
        writeBack(i, x, y);
        r = 0;
        // Keeps the removed cell out of the copy of new cells below. Taking columns 5 to 7 from a
        // selection of columns 2 to 5 leaves 2 to 4.
        im.SelMask[i] = 0;
      }
    }
  // Pixels and attributes: the new cells, then the previous ones over them.
  for (int sx = 0; sx < im.SelWidth; ++sx)
    for (int sy = 0; sy < im.SelHeight; ++sy) {
      const size_t i = im.SelIndex(sx, sy);
      if (im.SelMask[i] != 1) continue;
      pixels[at(im.SelX + sx, im.SelY + sy)] = im.SelPixels[i];
      attrs[at(im.SelX + sx, im.SelY + sy)] = im.SelAttrs[i];
    }
  // Where both overlap, the previous values win. The new lift read the picture after the old
  // selection was dropped there, so its attributes may already have been changed by ComposeAttr.
  if (hasPrev)
    for (int sx = 0; sx < prev.SelWidth; ++sx)
      for (int sy = 0; sy < prev.SelHeight; ++sy) {
        const size_t i = prev.SelIndex(sx, sy);
        if (prev.SelMask[i] != 1) continue;
        pixels[at(prev.SelX + sx, prev.SelY + sy)] = prev.SelPixels[i];
        attrs[at(prev.SelX + sx, prev.SelY + sy)] = prev.SelAttrs[i];
      }
  im.SelX = left, im.SelY = top, im.SelWidth = w, im.SelHeight = h;
  im.SelMask = std::move(mask);
  im.SelPixels = std::move(pixels);
  im.SelAttrs = std::move(attrs);
  im.HasSelection = 1;
  // Dropping the previous selection put its cells into the picture, so those that remain selected
  // have to be taken out again and recoloured.
  for (int sx = 0; sx < w; ++sx)
    for (int sy = 0; sy < h; ++sy) {
      const int x = left + sx, y = top + sy;
      if (im.SelMask[im.SelIndex(sx, sy)] != 1 || !TScrImage::OnScreen(x, y)) continue;
      clearPixel(x, y);
      im.CellAttr(x, y) = ComposeCurrentAttr(im.CellAttr(x, y));
    }
}

// Uses the pixels as the mask: a cell with pixel 0 becomes unselected, and a later drop skips it.
// The size tests in the loop allow arrays of different lengths.
void ScrPaint::MakeSelectionTransparent() {
  TScrImage& im = CurrentImage();
  for (size_t i = 0; i < im.SelMask.size() && i < im.SelPixels.size(); ++i) im.SelMask[i] = im.SelPixels[i];
}

// Grows the selection by one cell up, down, left and right, but not diagonally: a single cell
// becomes a plus of five in a 3 x 3 box. The new mask is worked out before DropSelection clears
// the old one, and the drop comes before lifting so that the lift reads the merged picture.
void ScrPaint::ExpandSelection() {
  TScrImage& im = CurrentImage();
  if (!im.HasSelection) return;
  const int x0 = im.SelX - 1, y0 = im.SelY - 1, w = im.SelWidth + 2, h = im.SelHeight + 2;
  std::vector<uint8_t> grown(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  auto old = [&](int sx, int sy) {
    return sx >= 0 && sy >= 0 && sx < im.SelWidth && sy < im.SelHeight && im.SelMask[im.SelIndex(sx, sy)] == 1;
  };
  for (int gy = 0; gy < h; ++gy)
    for (int gx = 0; gx < w; ++gx) {
      // The grown box starts one cell further up and left, so its cell (1, 1) is the old (0, 0).
      // The old lambda answers false outside the old box.
      const int sx = gx - 1, sy = gy - 1;
      grown[static_cast<size_t>(gx + gy * w)] =
          old(sx, sy) || old(sx - 1, sy) || old(sx + 1, sy) || old(sx, sy - 1) || old(sx, sy + 1);
    }
  DropSelection();
  SizeSelection(im, x0, y0, w, h);
  for (int sy = 0; sy < h; ++sy)
    for (int sx = 0; sx < w; ++sx)
      if (grown[static_cast<size_t>(sx + sy * w)]) LiftCell(im, im.SelIndex(sx, sy), x0 + sx, y0 + sy);
  im.HasSelection = 1;
  LiftSelectionAttrs();
}

// Keeps a cell only if it and its four neighbours are selected, so a full 3 x 3 block shrinks to
// its centre and a block two cells wide to nothing. The box keeps its size and HasSelection stays
// 1 even then. As in ExpandSelection, the mask is computed before the drop.
void ScrPaint::ShrinkSelection() {
  TScrImage& im = CurrentImage();
  if (!im.HasSelection) return;
  const int x0 = im.SelX, y0 = im.SelY, w = im.SelWidth, h = im.SelHeight;
  std::vector<uint8_t> kept(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  auto set = [&](int sx, int sy) { return im.SelMask[im.SelIndex(sx, sy)] == 1; };
  // The box's outer rows and columns always lack a neighbour, so skipping them loses nothing and
  // keeps the lookups in range.
  for (int sy = 1; sy + 1 < h; ++sy)
    for (int sx = 1; sx + 1 < w; ++sx)
      kept[static_cast<size_t>(sx + sy * w)] =
          set(sx, sy) && set(sx - 1, sy) && set(sx + 1, sy) && set(sx, sy - 1) && set(sx, sy + 1);
  DropSelection();
  SizeSelection(im, x0, y0, w, h);
  for (int sy = 0; sy < h; ++sy)
    for (int sx = 0; sx < w; ++sx)
      if (kept[static_cast<size_t>(sx + sy * w)]) LiftCell(im, im.SelIndex(sx, sy), x0 + sx, y0 + sy);
  im.HasSelection = 1;
  LiftSelectionAttrs();
}

// Runs one menu command on the current image. Commands that need a selection or clipboard data
// return early without one, before any undo step is pushed. Copy and ShowMarquee push none at all.
void ScrPaint::RunSelectionCommand(SelectionCommand command) {
  if (CurrentTab < 0) return;
  TScrImage& im = CurrentImage();
  auto finish = [&](const char* undoName, bool render) {
    if (render) services_->Render(*this);
    services_->PushUndo(*this, undoName, true);
  };
  auto toClipboard = [&] {
    ClipMask = im.SelMask, ClipPixels = im.SelPixels, ClipAttrs = im.SelAttrs;
    ClipWidth = im.SelWidth, ClipHeight = im.SelHeight;
    ClipHasData = true;
  };
  switch (command) {
    case SelectionCommand::Cut:
      if (!im.HasSelection) return;
      toClipboard();
      // The arrays stay filled, but with the flag clear a later DropSelection discards them
      // without writing them to the picture.
      im.HasSelection = 0;  // the lifted hole stays
      im.Modified = 1;
      finish("Cut selection", true);
      break;
    case SelectionCommand::Copy:
      if (im.HasSelection) toClipboard();
      break;
    case SelectionCommand::Paste:
    case SelectionCommand::PasteTransparent: {
      if (!ClipHasData) return;
      // Writes a selection that is still floating into the picture before the clipboard's arrays
      // replace it.
      DropSelection();
      im.SelMask = ClipMask, im.SelPixels = ClipPixels, im.SelAttrs = ClipAttrs;
      im.SelWidth = ClipWidth, im.SelHeight = ClipHeight;
      // The pasted box has its top-left corner at the last point and may reach past the screen;
      // DropSelection skips the cells outside.
      im.SelX = LastPoint.X, im.SelY = LastPoint.Y;
      im.HasSelection = 1;
      const bool transparent = command == SelectionCommand::PasteTransparent;
      // Changes only the image's copy of the mask, so the same clipboard can still be pasted whole
      // afterwards.
      if (transparent) MakeSelectionTransparent();
      finish(transparent ? "Paste Transparent" : "Paste Selection", true);
      break;
    }
    case SelectionCommand::Clear:
      if (!im.HasSelection) return;
      // Unlike DropSelection this writes nothing back, so pixels cleared by the lift stay cleared.
      ClearSelectionFields(im);
      finish("Clear Selection", true);
      break;
    case SelectionCommand::SelectAll:
      // Dropped first so that the floating cells become part of the picture that is then lifted
      // whole.
      if (im.HasSelection) DropSelection();
      SelectRectangle(0, 0, kScrWidth, kScrHeight, 0);
      finish("Select All", true);
      break;
    case SelectionCommand::SelectNone:
      DropSelection();
      finish("Select None", true);
      break;
    case SelectionCommand::Expand:
      if (!im.HasSelection) return;
      ExpandSelection();
      finish("Expand Selection", false);
      break;
    case SelectionCommand::Shrink:
      if (!im.HasSelection) return;
      ShrinkSelection();
      finish("Shrink Selection", false);
      break;
    case SelectionCommand::Transparent:
      if (!im.HasSelection) return;
      MakeSelectionTransparent();
      finish("Transparent Selection", false);
      break;
    case SelectionCommand::ShowMarquee:
      ShowMarquee = !ShowMarquee;
      services_->Render(*this);
      break;
  }
}

// Replaces the current selection or combines with it. A width of 5 at x = 10 passes the exclusive
// edge 15, selecting columns 10 to 14.
void ScrPaint::DefineSelection(int x, int y, int width, int height, int combine) {
  if (CurrentTab < 0) return;
  // The copy must be taken before DropSelection, which clears the arrays that CombineSelection
  // needs.
  if (combine >= 1 && combine <= 3) CopyScrImage(CurrentImage(), CombineCopy);
  DropSelection();
  SelectRectangle(x, y, x + width, y + height, combine);
  services_->Render(*this);
  services_->PushUndo(*this, "Set Selection", true);
}

}  // namespace talvoc::graphics
