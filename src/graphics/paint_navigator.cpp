/*
 * Builds flat pictures of the current image with its floating selection merged in, for the
 * navigator, the bitmap clipboard and the display file bytes. Both merges first clip the selection
 * to the screen, then pick one selection cell to supply each character cell's attribute, so they
 * agree on what is covered. The navigator keeps a full-size picture and a 24-bit copy of it, and
 * each outline is drawn on a fresh copy of the latter. The wheel gate stands apart and shares no
 * state with the rest.
 */
#include "graphics/paint_navigator.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <chrono>
#include <optional>

#include "core/luts.h"

#include "graphics/image_import.h"

namespace talvoc::graphics {

namespace {

// One pixel's colour as the navigator and the clipboard show it.
uint32_t CellColour(const ScrPaint& paint, uint8_t attr, bool ink) {
  // Attribute 71 has ink 7, paper 0 and bit 6 set, so ink gives palette entry 15 and paper entry
  // 8. Bit 7 has no effect here.
  const int colour = (ink ? attr & 7 : (attr >> 3) & 7) + ((attr & 64) ? 8 : 0);
  return paint.Palette[static_cast<size_t>(colour)];
}

void RenderImage(const ScrPaint& paint, const TScrImage& image, platform::TFastDIB& target) {
  for (int y = 0; y < kScrHeight; ++y) {
    uint32_t* line = target.ScanLine32(y);
    for (int x = 0; x < kScrWidth; ++x) line[x] = CellColour(paint, image.CellAttr(x, y), image.Pixel(x, y) != 0);
  }
}

}  // namespace

namespace {

// The part of image's floating selection that lies on the screen, in
// selection cells [x0, x1) x [y0, y1); none when there is no selection or
// its arrays are short.
struct SelectionSpan {
  int x0, x1, y0, y1;
};
std::optional<SelectionSpan> OnScreenSelection(const TScrImage& image) {
  if (!image.HasSelection || image.SelWidth <= 0 || image.SelHeight <= 0) return std::nullopt;
  const size_t cells = static_cast<size_t>(image.SelWidth) * static_cast<size_t>(image.SelHeight);
  if (image.SelMask.size() < cells || image.SelPixels.size() < cells || image.SelAttrs.size() < cells)
    return std::nullopt;
  // A selection 10 wide at SelX -3 gives x0 = 3 and x1 = 10: its cells 3 to 9 land on screen
  // columns 0 to 6. One wholly off a side gives an empty range, which the next test turns into
  // none.
  const SelectionSpan s{std::max(0, -image.SelX), std::min(image.SelWidth, kScrWidth - image.SelX),
                        std::max(0, -image.SelY), std::min(image.SelHeight, kScrHeight - image.SelY)};
  if (s.x0 >= s.x1 || s.y0 >= s.y1) return std::nullopt;
  return s;
}

// Each character cell's attribute comes from one selection cell: the last
// of those in it whose mask is 1, in column order (largest x, then largest
// y). Their indexes, column * 24 + row; -1 where none.
std::array<int, kScrColumns * kScrRows> AttrSources(const TScrImage& image, const SelectionSpan& s) {
  std::array<int, kScrColumns * kScrRows> source;
  source.fill(-1);
  // Right and bottom are exclusive. Clipping has made left and top non-negative, so dividing by 8
  // rounds down to the proper character cell.
  const int left = image.SelX + s.x0, right = image.SelX + s.x1, top = image.SelY + s.y0, bottom = image.SelY + s.y1;
  for (int cx = left / 8; cx <= (right - 1) / 8; ++cx)
    for (int cy = top / 8; cy <= (bottom - 1) / 8; ++cy) {
      int& found = source[static_cast<size_t>(cx * kScrRows + cy)];
      const int xa = std::max(left, cx * 8), ya = std::max(top, cy * 8);
      // Scanning leftwards and upwards makes the first hit the last cell in column order. The
      // break leaves only the inner loop; found < 0 in this condition ends the outer one.
      for (int x = std::min(right, cx * 8 + 8) - 1; x >= xa && found < 0; --x)
        for (int y = std::min(bottom, cy * 8 + 8) - 1; y >= ya; --y) {
          const size_t i = image.SelIndex(x - image.SelX, y - image.SelY);
          if (image.SelMask[i] == 1) {
            found = static_cast<int>(i);
            break;
          }
        }
    }
  return source;
}

}  // namespace

void MergeSelectionInto(const TScrImage& image, bool mergePixels, uint8_t attrMask, TScrImage& copy) {
  const auto s = OnScreenSelection(image);
  if (!s) return;
  if (mergePixels)
    for (int sy = s->y0; sy < s->y1; ++sy) {
      const size_t row = image.SelIndex(0, sy);
      for (int sx = s->x0; sx < s->x1; ++sx)
        if (image.SelMask[row + static_cast<size_t>(sx)] == 1)
          copy.Pixel(image.SelX + sx, image.SelY + sy) = image.SelPixels[row + static_cast<size_t>(sx)];
    }
  // copy.Attrs is numbered by column like source, so one index serves both. Attributes are merged
  // even without mergePixels.
  const auto source = AttrSources(image, *s);
  for (size_t c = 0; c < source.size(); ++c)
    if (source[c] >= 0)
      copy.Attrs[c] = ScrPaint::ComposeAttr(copy.Attrs[c], image.SelAttrs[static_cast<size_t>(source[c])], attrMask);
}

namespace {

// The bits of a display-file byte from eight one-byte cells (the first is
// bit 7): those that are not 0, and those that are 1.
uint64_t LoadEight(const uint8_t* p) {
  // The first cell must land in the lowest byte, which the multiplication in NonZeroBits relies
  // on; a big-endian load would reverse the bits.
  static_assert(std::endian::native == std::endian::little);
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
uint8_t NonZeroBits(uint64_t v) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  // Adding 0x7F to a byte's low seven bits sets bit 7 unless they are all 0, and never spills into
  // the next byte, since 0x7F + 0x7F is 0xFE. The OR catches a byte such as 0x80.
  const uint64_t high = (((v & kLow7) + kLow7) | v) & ~kLow7;  // bit 7 of each byte not 0
  // Each non-zero byte k now has a 1 at bit 8k, and the multiplication brings it to bit 63 - k, so
  // cell 0 ends as bit 7 and cell 7 as bit 0. The partial products fall on distinct bits, so no
  // carry disturbs them.
  return static_cast<uint8_t>(((high >> 7) * 0x8040201008040201ull) >> 56);
}
// The XOR turns a cell equal to 1 into 0 and other values into non-zero, so the complement marks
// exactly the ones.
uint8_t OneBits(uint64_t v) { return static_cast<uint8_t>(~NonZeroBits(v ^ 0x0101010101010101ull)); }

}  // namespace

void MergeSelectionIntoBytes(const TScrImage& image, uint8_t attrMask, ScreenBytes& bytes) {
  const auto s = OnScreenSelection(image);
  if (!s) return;
  const int left = image.SelX + s->x0, right = image.SelX + s->x1;
  for (int sy = s->y0; sy < s->y1; ++sy) {
    uint8_t* line = bytes.data() + LineOffsets[static_cast<size_t>(image.SelY + sy)];
    const size_t row = image.SelIndex(0, sy);
    const uint8_t* mask = image.SelMask.data() + row;
    const uint8_t* pixels = image.SelPixels.data() + row;
    // With left 5 and right 20, pixels 5 to 7 go singly, 8 to 15 as one byte and 16 to 19 singly.
    // The x + 8 <= right test also keeps the eight-byte loads within the selection's row.
    for (int x = left; x < right;) {
      uint8_t& b = line[x >> 3];
      const size_t i = static_cast<size_t>(x - image.SelX);
      if ((x & 7) == 0 && x + 8 <= right) {
        // A whole byte's eight pixels at once.
        const uint8_t taken = OneBits(LoadEight(mask + i));
        b = static_cast<uint8_t>((b & ~taken) | (NonZeroBits(LoadEight(pixels + i)) & taken));
        x += 8;
        continue;
      }
      if (mask[i] == 1) {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        b = pixels[i] ? b | bit : b & static_cast<uint8_t>(~bit);
      }
      ++x;
    }
  }
  const auto source = AttrSources(image, *s);
  for (int cx = 0; cx < kScrColumns; ++cx)
    for (int cy = 0; cy < kScrRows; ++cy) {
      const int from = source[static_cast<size_t>(cx * kScrRows + cy)];
      if (from < 0) continue;
      // Attributes follow the bitmap row by row, while source runs by column, hence the two
      // different indexes.
      uint8_t& attr = bytes[kBitmapBytes + static_cast<size_t>(cy * kScrColumns + cx)];
      attr = ScrPaint::ComposeAttr(attr, image.SelAttrs[static_cast<size_t>(from)], attrMask);
    }
}

void PaintNavigator::RefreshNavigator(const ScrPaint& paint) {
  if (paint.CurrentTab < 0) return;
  const TScrImage& image = *paint.Images[static_cast<size_t>(paint.CurrentTab)];
  auto copy = std::make_unique<TScrImage>();
  copy->Pixels = image.Pixels;
  copy->Attrs = image.Attrs;
  MergeSelectionInto(image, paint.PaintMode == 1 || paint.PaintMode == 2, paint.AttrMask, *copy);
  RenderImage(paint, *copy, full_);
  for (int y = 0; y < kScrHeight; ++y) {
    const uint32_t* line = full_.ScanLine32(y);
    std::transform(line, line + kScrWidth, NavImage.begin() + y * kScrWidth, [](uint32_t c) { return c & 0xFFFFFFu; });
  }
  if (!Thumbnail.Empty())
    ResampleBilinear(full_, {0, 0, kScrWidth, kScrHeight}, Thumbnail, Thumbnail.Width(), Thumbnail.Height());
  Show(zoom_, Visible.Left * zoom_, Visible.Top * zoom_, ViewWidth * zoom_, ViewHeight * zoom_);
}

void PaintNavigator::Show(int zoom, int dibLeft, int dibTop, int width, int height) {
  zoom_ = std::max(zoom, 1);
  Shown = NavImage;
  NavRect r;
  // Below zoom 2 the default rectangle stands for the whole image, so no outline is drawn and
  // MouseMove returns none.
  if (zoom_ >= 2) {
    r.Left = std::min(dibLeft / zoom_, kScrWidth - 1);
    r.Top = std::min(dibTop / zoom_, kScrHeight - 1);
    r.Right = std::min(r.Left + width / zoom_, kScrWidth - 1);
    r.Bottom = std::min(r.Top + height / zoom_, kScrHeight - 1);
  }
  Visible = r;
  if (r.Left > 0 || r.Top > 0 || r.Right < kScrWidth - 1 || r.Bottom < kScrHeight - 1) {
    auto invert = [this](int x, int y) {
      uint32_t& p = Shown[static_cast<size_t>(y * kScrWidth + x)];
      p = (~p) & 0xFFFFFFu;
    };
    for (int x = r.Left; x <= r.Right; ++x) {
      invert(x, r.Top);
      // Inverting a pixel twice would bring its colour back, so a one-row or one-column rectangle
      // is drawn once and the side loop leaves out the corners.
      if (r.Bottom != r.Top) invert(x, r.Bottom);
    }
    for (int y = r.Top + 1; y < r.Bottom; ++y) {
      invert(r.Left, y);
      if (r.Right != r.Left) invert(r.Right, y);
    }
  }
  ViewWidth = r.Right - r.Left + 1;
  ViewHeight = r.Bottom - r.Top + 1;
  ViewHalfWidth = ViewWidth / 2;
  ViewHalfHeight = ViewHeight / 2;
}

std::optional<Point> PaintNavigator::MouseMove(int x, int y, int zoom) const {
  if (!NavDragging || (ViewWidth >= kScrWidth && ViewHeight >= kScrHeight)) return std::nullopt;
  // The dragged point becomes the view's centre, held so that the view stays inside the image.
  // With ViewWidth 100, x = 230 gives 180, held to 156, which at zoom 4 is scroll position 624.
  const int nx = std::clamp(x - ViewHalfWidth, 0, kScrWidth - ViewWidth);
  const int ny = std::clamp(y - ViewHalfHeight, 0, kScrHeight - ViewHeight);
  return Point{nx * zoom, ny * zoom};
}

bool PaintNavigator::Leave(bool pointerOffThumbnail) {
  if (NavDragging) return false;
  NavigatorArmed = pointerOffThumbnail;
  return true;
}

// --- The bitmap clipboard's pictures -------------------------------------------------------

platform::TFastDIB ImageToDIB(const ScrPaint& paint) {
  platform::TFastDIB dib(kScrWidth, kScrHeight, 32);
  if (paint.CurrentTab < 0) return dib;
  const TScrImage& image = *paint.Images[static_cast<size_t>(paint.CurrentTab)];
  auto copy = std::make_unique<TScrImage>();
  copy->Pixels = image.Pixels;
  copy->Attrs = image.Attrs;
  MergeSelectionInto(image, true, 15, *copy);
  RenderImage(paint, *copy, dib);
  return dib;
}

// The caller must have a current image, as CopyBitmapPicture makes sure of. Parts of the selection
// that hang off the screen are drawn too.
platform::TFastDIB SelectionToDIB(const ScrPaint& paint) {
  const TScrImage& image = *paint.Images[static_cast<size_t>(paint.CurrentTab)];
  const int w = std::max(image.SelWidth, 0), h = std::max(image.SelHeight, 0);
  platform::TFastDIB dib(w, h, 32);
  const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (dib.Empty() || image.SelMask.size() < cells || image.SelPixels.size() < cells || image.SelAttrs.size() < cells)
    return dib;
  dib.Fill(0xFF000000u);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = image.SelIndex(x, y);
      if (image.SelMask[i] == 1) dib.SetPixel(x, y, CellColour(paint, image.SelAttrs[i], image.SelPixels[i] != 0));
    }
  return dib;
}

std::optional<platform::TFastDIB> CopyBitmapPicture(const ScrPaint& paint) {
  if (paint.CurrentTab < 0) return std::nullopt;
  const TScrImage& image = *paint.Images[static_cast<size_t>(paint.CurrentTab)];
  if (!image.HasSelection) return ImageToDIB(paint);
  if (image.SelWidth <= 0 || image.SelHeight <= 0) return std::nullopt;
  platform::TFastDIB dib = SelectionToDIB(paint);
  if (dib.Empty()) return std::nullopt;
  return dib;
}

// --- The wheel ----------------------------------------------------------------------------

bool WheelZoomGate::Notch(bool up) {
  const int32_t now = TickCount ? TickCount()
                                : static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                           std::chrono::steady_clock::now().time_since_epoch())
                                                           .count());
  // Subtracted in 64 bits so that tick counts of opposite sign cannot overflow. For wheel-up
  // notches at 1000, 1020 and 1055 ms, the second comes 20 ms after the first and is refused; the
  // third comes 35 ms after the second and zooms.
  const bool zoom = static_cast<int64_t>(now) - LastWheelTime > (up ? 30 : 50);
  LastWheelTime = now;
  return zoom;
}

}  // namespace talvoc::graphics
