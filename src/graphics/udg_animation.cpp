/*
 * Turns the graphics of a set into unscaled 8-bit bitmaps whose bytes are the palette indexes 0
 * and 1. Build comes first: it fills the frame list and the frame size that the stepping, fitting
 * and scaling read. Scaled copies are made afresh from those frames each time, and the GIF is
 * encoded from such copies.
 */
#include "graphics/udg_animation.h"

#include <algorithm>

#include "graphics/scr_paint.h"
#include "graphics/udg_views.h"

namespace talvoc::graphics {

using platform::TFastDIB;

namespace {

void SetColours(TFastDIB& bmp) {
  bmp.Colors()[0] = udg_colour::White;
  bmp.Colors()[1] = udg_colour::Black;
}

}  // namespace

void UdgAnimation::Build(const UdgSet& set) {
  FrameList.Clear();
  FrameWidth = 8 * set.GraphicWidth;
  FrameHeight = set.GraphicHeight;
  TFastDIB scratch(FrameWidth, FrameHeight, 8);
  for (int i = 0; i < set.FrameCount() && !scratch.Empty(); ++i) {
    // One bitmap serves all the frames, so without this clearing a frame with no graphic would
    // repeat the one before.
    scratch.Fill(0);
    if (const int g = set.FrameGraphic(set.Frames[static_cast<size_t>(i)]))
      for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x) scratch.ScanLine(y)[x] = set.Pixel(g, x, y) ? 1 : 0;
    FrameList.Add(scratch);
  }
  FrameIndex = 0;
  Direction = 1;
}

void UdgAnimation::Step(bool pingPong) {
  const int f = Count();
  if (f < 1) return;
  if (!pingPong) {
    FrameIndex = (FrameIndex + 1) % f;
    return;
  }
  // A single frame has no neighbour to turn to: going backwards, the turn below would set index 1,
  // past the end.
  if (f == 1) {
    FrameIndex = 0;
    return;
  }
  FrameIndex += Direction;
  if (FrameIndex == -1 || FrameIndex == f) {
    Direction = -Direction;
    FrameIndex = FrameIndex == -1 ? 1 : f - 1;
  }
}

bool UdgAnimation::ScaledFrame(int index, int k, TFastDIB& out) const {
  TFastDIB frame;
  if (!FrameList.GetFrame(frame, index)) return false;
  k = std::max(1, k);
  out.SetSize(frame.Width() * k, frame.Height() * k, 8);
  SetColours(out);
  if (out.Empty()) return false;
  for (int y = 0; y < out.Height(); ++y) {
    const uint8_t* src = frame.ScanLine(y / k);
    uint8_t* dst = out.ScanLine(y);
    for (int x = 0; x < out.Width(); ++x) dst[x] = src[x / k];
  }
  return true;
}

int UdgAnimation::FitScale(int areaWidth, int areaHeight) const {
  if (FrameWidth < 1 || FrameHeight < 1) return 1;
  // A 300 x 200 area and a 16 x 8 frame give min(18, 25) = 18.
  return std::max(1, std::min(areaWidth / FrameWidth, areaHeight / FrameHeight));
}

int UdgAnimation::SizeMaximum(const UdgSet& set) {
  return 256 / std::max(8 * set.GraphicWidth, set.GraphicHeight) + 1;
}

std::vector<uint8_t> UdgAnimation::EncodeGif(int k, int speed) const {
  std::vector<TFastDIB> frames(static_cast<size_t>(Count()));
  for (int i = 0; i < Count(); ++i)
    if (!ScaledFrame(i, k, frames[static_cast<size_t>(i)])) return {};
  // One frame that cannot be scaled has already given up the whole GIF above.
  return EncodeGifAnimation(frames, 2 * speed, true);
}

}  // namespace talvoc::graphics
