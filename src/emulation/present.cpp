/*
 * Turns a 320 x 240 picture of palette indexes into the 32-bit image shown in the display window,
 * and works out the size, place and corner outline of that image. The presenter either resamples
 * the picture straight into the image, or has a filter magnify it by a small whole factor into a
 * buffer, which is then converted to 32 bits and centred or enlarged to fit. Those buffers and the
 * filter palettes belong to the presenter and are written before they are read within the same
 * call. Scanlines come last, over the finished image. The geometry functions at the end keep no
 * state.
 */
#include "emulation/present.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace talvoc {

using platform::TFastDIB;

namespace {

// The paper lies inside the picture with 32 pixels of border at each side and 24 above and below
// (32 + 256 + 32 = 320, 24 + 192 + 24 = 240). The scalers rely on this: they read one pixel beyond
// the paper and still land inside the picture.
constexpr int kPicW = 320, kPicH = 240, kPaperW = 256, kPaperH = 192, kPaperX = 32, kPaperY = 24;

// The buffer is resized only when its shape differs, so repeated frames reuse it. The palette is
// copied on each call, because the scaled pixels are still indexes and mean nothing without the
// source's colours.
void SizeTarget(const TFastDIB& source, TFastDIB& target, int w, int h) {
  if (target.Width() != w || target.Height() != h || target.Bpp() != 8) target.SetSize(w, h, 8);
  target.Colors() = source.Colors();
}

// Fills everything of target outside the rectangle (x, y, w, h) with value.
void FillOutside(TFastDIB& target, int x, int y, int w, int h, uint8_t value) {
  // The rectangles are given as left, top, right, bottom, not as width and height. The bands above
  // and below take the full width, so the two side bands only span the rows between them.
  target.FillRect(0, 0, target.Width(), y, value);
  target.FillRect(0, y + h, target.Width(), target.Height(), value);
  target.FillRect(0, y, x, y + h, value);
  target.FillRect(x + w, y, target.Width(), y + h, value);
}

// The Scale2x rule over the w x h area of source at (sx, sy) (its neighbours
// read from source around it) into target at (tx, ty).
void Scale2xArea(const TFastDIB& source, int sx, int sy, int w, int h, TFastDIB& target, int tx, int ty) {
  // The area must have at least one source pixel around it, since rows y - 1 and y + h and columns
  // x - 1 and x + w are read. Source and target must be different bitmaps.
  for (int y = 0; y < h; ++y) {
    const uint8_t* above = source.ScanLine(sy + y - 1) + sx;
    const uint8_t* row = source.ScanLine(sy + y) + sx;
    const uint8_t* below = source.ScanLine(sy + y + 1) + sx;
    uint8_t* out0 = target.ScanLine(ty + 2 * y) + tx;
    uint8_t* out1 = target.ScanLine(ty + 2 * y + 1) + tx;
    for (int x = 0; x < w; ++x) {
      // E is the pixel being enlarged; B is above it, D to its left, F to its right and H below.
      const uint8_t B = above[x], D = row[x - 1], E = row[x], F = row[x + 1], H = below[x];
      uint8_t e0 = E, e1 = E, e2 = E, e3 = E;
      // Equal pixels on opposite sides mean no diagonal edge passes here, and E stays a plain 2 x
      // 2 block. With B = D = 1 and E = F = H = 0, only the top left quarter becomes 1, which
      // rounds off the step.
      if (B != H && D != F) {
        if (D == B) e0 = D;
        if (B == F) e1 = F;
        if (D == H) e2 = D;
        if (H == F) e3 = F;
      }
      out0[2 * x] = e0;
      out0[2 * x + 1] = e1;
      out1[2 * x] = e2;
      out1[2 * x + 1] = e3;
    }
  }
}

// 32-bit copies, centred horizontally at the top of the image and clipped.
template <typename Lookup>
void CopyCentred(int srcW, int srcH, TFastDIB& image, Lookup pixelRow) {
  // Negative when the source is wider than the image. The row callback indexes out by source
  // column, so x0 and x1 keep the writes inside the row: a 640 wide source in a 600 wide image
  // gives left = -20, x0 = 20 and x1 = 620, and source column 20 lands in image column 0.
  const int left = image.Width() / 2 - srcW / 2;
  const int x0 = std::max(0, -left), x1 = std::min(srcW, image.Width() - left);
  const int rows = std::min(srcH, image.Height());
  for (int y = 0; y < rows; ++y) {
    uint32_t* out = image.ScanLine32(y) + left;
    pixelRow(y, out, x0, x1);
  }
}

// A magnified picture enlarged over the whole image by the nearest pixel.
// Magnified k times and shown n times (n > k), each pixel of the Spectrum
// picture still covers exactly n x n image pixels: x maps to x k / n of the
// magnified picture, whose pixel x / k is the picture's pixel x / n.
template <typename Lookup>
void EnlargeNearest(int srcW, int srcH, TFastDIB& image, Lookup pixelRow) {
  const int W = image.Width(), H = image.Height();
  std::vector<uint32_t> row(static_cast<size_t>(srcW));
  std::vector<int> xs(static_cast<size_t>(W));
  // The product is taken in 64 bits so that it cannot overflow; the column table is worked out
  // once and serves each row.
  for (int x = 0; x < W; ++x) xs[x] = static_cast<int>(static_cast<int64_t>(x) * srcW / W);
  int converted = -1;
  for (int y = 0; y < H; ++y) {
    const int sy = static_cast<int>(static_cast<int64_t>(y) * srcH / H);
    // sy never goes down as y grows, so remembering one converted row is enough. From 960 rows to
    // 1200, image rows 0 to 5 use source rows 0, 0, 1, 2, 3, 4, and the repeated row is not
    // converted again.
    if (sy != converted) {
      pixelRow(sy, row.data(), 0, srcW);
      converted = sy;
    }
    uint32_t* out = image.ScanLine32(y);
    for (int x = 0; x < W; ++x) out[x] = row[xs[x]];
  }
}

// The factor a filter family magnifies by for an image scale times the
// picture: the scale itself where the family has it, else its largest
// factor that divides the scale (even sub-pixels), else its largest.
int FilterFactor(int method, int scale) {
  // With a top factor of 4, scale 6 gives 3 (each sub-pixel shown twice), 8 gives 4, and 5, which
  // none of 4, 3 and 2 divides, gives 4. Scales 0 and 1 come back as they are, and the caller must
  // handle them.
  const int top = (method == rmSuper2xSaI || method == rmSuperEagle) ? 2 : 4;
  if (scale <= top) return scale;
  for (int k = top; k >= 2; --k)
    if (scale % k == 0) return k;
  return top;
}

// The top bits of each component are repeated in its low bits, so that full intensity reaches 255
// and not 248: 31 becomes 248 | 7 = 255, and 0 stays 0.
uint32_t From565(uint16_t p) {
  const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  return platform::Rgb(static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 2) | (g >> 4)),
                       static_cast<uint8_t>((b << 3) | (b >> 2)));
}
// As From565, but green has 5 bits here and is widened like red and blue.
uint32_t From555(uint16_t p) {
  const uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
  return platform::Rgb(static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 3) | (g >> 2)),
                       static_cast<uint8_t>((b << 3) | (b >> 2)));
}

void CopyPicture1to1(const TFastDIB& picture, TFastDIB& image) {
  const auto& colours = picture.Colors();
  const int rows = std::min(kPicH, image.Height()), cols = std::min(kPicW, image.Width());
  for (int y = 0; y < rows; ++y) {
    const uint8_t* in = picture.ScanLine(y);
    uint32_t* out = image.ScanLine32(y);
    for (int x = 0; x < cols; ++x) out[x] = colours[in[x]];
  }
}

// Each image pixel takes the picture pixel its left and top edge falls in: at width 800, column 5
// reads picture column 5 * 320 / 800 = 2.
void StretchNearest(const TFastDIB& picture, TFastDIB& image) {
  const int W = image.Width(), H = image.Height();
  const auto& colours = picture.Colors();
  std::vector<int> xs(W);
  for (int x = 0; x < W; ++x) xs[x] = static_cast<int>(static_cast<int64_t>(x) * kPicW / W);
  for (int y = 0; y < H; ++y) {
    const uint8_t* in = picture.ScanLine(static_cast<int>(static_cast<int64_t>(y) * kPicH / H));
    uint32_t* out = image.ScanLine32(y);
    for (int x = 0; x < W; ++x) out[x] = colours[in[xs[x]]];
  }
}

// Each output pixel averages the source pixels its footprint covers (at
// most two per direction, the image never being smaller than the picture).
struct Span {
  int First;
  uint32_t WeightFirst;  // of 256; the next pixel takes the rest
};
// Going from 320 to 480 pixels, output pixel 1 covers 170 to 341 in 1/256 pixels. The boundary at
// 256 splits it, so pixel 0 weighs (256 - 170) * 256 / 171 = 128 and pixel 1 takes the other 128.
// Output pixel 2 covers 341 to 512, wholly inside source pixel 1, and gets the full 256.
std::vector<Span> AreaSpans(int out, int in) {
  std::vector<Span> spans(out);
  for (int i = 0; i < out; ++i) {
    const int64_t a = static_cast<int64_t>(i) * in * 256 / out;  // footprint start, 1/256 pixels
    const int64_t b = static_cast<int64_t>(i + 1) * in * 256 / out;
    const int first = static_cast<int>(a / 256);
    const int64_t boundary = static_cast<int64_t>(first + 1) * 256;
    // The last source pixel has no neighbour to share with, so it takes the whole weight. In the
    // other branch b lies beyond the boundary and a before it, so b - a is never zero.
    if (b <= boundary || first + 1 >= in) {
      spans[i] = {std::min(first, in - 1), 256};
    } else {
      spans[i] = {first, static_cast<uint32_t>((boundary - a) * 256 / (b - a))};
    }
  }
  return spans;
}

void StretchAveraging(const TFastDIB& picture, TFastDIB& image) {
  const int W = image.Width(), H = image.Height();
  const auto& colours = picture.Colors();
  const std::vector<Span> xs = AreaSpans(W, kPicW), ys = AreaSpans(H, kPicH);
  for (int y = 0; y < H; ++y) {
    const Span sy = ys[y];
    const uint8_t* r0 = picture.ScanLine(sy.First);
    // At the last row this is the same row again, which does no harm as its weight is then 0. The
    // columns are clamped the same way below.
    const uint8_t* r1 = picture.ScanLine(std::min(sy.First + 1, kPicH - 1));
    const uint32_t wy0 = sy.WeightFirst, wy1 = 256 - wy0;
    uint32_t* out = image.ScanLine32(y);
    for (int x = 0; x < W; ++x) {
      const Span sx = xs[x];
      const int x1 = std::min(sx.First + 1, kPicW - 1);
      const uint32_t wx0 = sx.WeightFirst, wx1 = 256 - wx0;
      const uint32_t p00 = colours[r0[sx.First]], p10 = colours[r0[x1]];
      const uint32_t p01 = colours[r1[sx.First]], p11 = colours[r1[x1]];
      // Flat areas skip the arithmetic, which would give the same colour components.
      if (p00 == p10 && p00 == p01 && p00 == p11) {
        out[x] = p00;
        continue;
      }
      uint32_t result = 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        // The four weights add up to 256 * 256 = 65536, so the sum fits 32 bits and the shift by
        // 16 divides it back; adding 32768 rounds. Half black and half white gives (255 * 32768 +
        // 32768) >> 16 = 128.
        const uint32_t c = (((p00 >> shift) & 255) * wx0 + ((p10 >> shift) & 255) * wx1) * wy0 +
                           (((p01 >> shift) & 255) * wx0 + ((p11 >> shift) & 255) * wx1) * wy1;
        result |= ((c + 32768) >> 16) << shift;
      }
      out[x] = result;
    }
  }
}

// The smooth method, in 16.16 fixed point (all of it fits 32 bits: weights
// up to 65536 times components up to 255).
void StretchBilinear(const TFastDIB& picture, TFastDIB& image) {
  const int W = image.Width(), H = image.Height();
  const auto& colours = picture.Colors();
  // The step spans 319 columns, not 320, so that even the last image column has a picture column
  // to its right to blend with. At width 640 the step is 32665, and column 3 falls at 97995:
  // picture column 1, with fraction 32459.
  const uint32_t xstep = (319u * 65536u) / static_cast<uint32_t>(W);
  const uint32_t ystep = (239u * 65536u) / static_cast<uint32_t>(H);
  std::vector<int> x0s(W);
  std::vector<uint32_t> fxs(W);
  for (int c = 0; c < W; ++c) {
    const uint32_t px = static_cast<uint32_t>(c) * xstep;
    x0s[c] = std::min(static_cast<int>(px >> 16), kPicW - 2);
    fxs[c] = px & 0xFFFF;
  }
  for (int r = 0; r < H; ++r) {
    // Rows are sampled one step further down than columns, from r + 1, so the last one can reach
    // picture row 239 exactly. That row has none below it, hence y1 falls back to y0.
    const uint32_t py = static_cast<uint32_t>(r + 1) * ystep;
    const int y0 = std::min(static_cast<int>(py >> 16), kPicH - 1);
    const int y1 = y0 + 1 < kPicH ? y0 + 1 : y0;
    const uint32_t fy = py & 0xFFFF;
    const uint32_t wy0 = 65536 - fy, wy1 = fy + 1;
    const uint8_t* row0 = picture.ScanLine(y0);
    const uint8_t* row1 = picture.ScanLine(y1);
    uint32_t* out = image.ScanLine32(r);
    for (int c = 0; c < W; ++c) {
      const int x0 = x0s[c];
      const uint32_t p00 = colours[row0[x0]], p10 = colours[row0[x0 + 1]];
      const uint32_t p01 = colours[row1[x0]], p11 = colours[row1[x0 + 1]];
      if (p00 == p10 && p00 == p01 && p00 == p11) {
        out[c] = p00;
        continue;
      }
      const uint32_t fx = fxs[c];
      // a and b are the right-hand shares of the upper and lower row weights, and the left-hand
      // shares are what remains, so truncation loses nothing. The four add up to 65537, and 255 *
      // 65537 >> 16 is still 255.
      const uint32_t a = (wy0 * fx) >> 16, b = (wy1 * fx) >> 16;
      const uint32_t w00 = wy0 - a, w01 = wy1 - b;
      uint32_t result = 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t v = (((p00 >> shift) & 255) * w00 + ((p10 >> shift) & 255) * a +
                            ((p01 >> shift) & 255) * w01 + ((p11 >> shift) & 255) * b) >>
                           16;
        result |= std::min<uint32_t>(v, 255) << shift;
      }
      out[c] = result;
    }
  }
}

// Counting up from the bottom makes the last row a dark one whether the height is odd or even.
// Only the three colour bytes of a pixel are lowered, and only when above 64, so the subtraction
// cannot wrap. Running it twice on one image would darken it twice.
void Scanlines(TFastDIB& image) {
  for (int y = image.Height() - 1; y >= 0; y -= 2) {
    uint8_t* p = image.ScanLine(y);
    for (int x = 0; x < image.Width() * 4; x += 4)
      for (int k = 0; k < 3; ++k)
        if (p[x + k] > 64) p[x + k] = static_cast<uint8_t>(p[x + k] - 64);
  }
}


}  // namespace

// Only the paper goes through the edge rule; the surround is filled with the single index border,
// whatever the source has there. The source's own border pixels still count as neighbours along
// the paper's edge.
void Scale2x(const TFastDIB& source, TFastDIB& target, uint8_t border) {
  SizeTarget(source, target, 2 * kPicW, 2 * kPicH);
  FillOutside(target, 2 * kPaperX, 2 * kPaperY, 2 * kPaperW, 2 * kPaperH, border);
  Scale2xArea(source, kPaperX, kPaperY, kPaperW, kPaperH, target, 2 * kPaperX, 2 * kPaperY);
}

// Only the four corners of each 3 x 3 block can change; the centre and the middles of the sides
// keep E. A corner takes the colour its two adjoining neighbours share, provided each of them
// differs from the pixel opposite it.
void Scale3x(const TFastDIB& source, TFastDIB& target, uint8_t border) {
  SizeTarget(source, target, 3 * kPicW, 3 * kPicH);
  FillOutside(target, 3 * kPaperX, 3 * kPaperY, 3 * kPaperW, 3 * kPaperH, border);
  for (int y = 0; y < kPaperH; ++y) {
    const uint8_t* above = source.ScanLine(kPaperY + y - 1) + kPaperX;
    const uint8_t* row = source.ScanLine(kPaperY + y) + kPaperX;
    const uint8_t* below = source.ScanLine(kPaperY + y + 1) + kPaperX;
    uint8_t* out[3];
    for (int k = 0; k < 3; ++k) out[k] = target.ScanLine(3 * (kPaperY + y) + k) + 3 * kPaperX;
    for (int x = 0; x < kPaperW; ++x) {
      const uint8_t B = above[x], D = row[x - 1], E = row[x], F = row[x + 1], H = below[x];
      uint8_t* o0 = out[0] + 3 * x;
      uint8_t* o1 = out[1] + 3 * x;
      uint8_t* o2 = out[2] + 3 * x;
      o0[0] = (D == B && B != F && D != H) ? D : E;
      o0[1] = E;
      o0[2] = (B == F && D != B && F != H) ? F : E;
      o1[0] = E;
      o1[1] = E;
      o1[2] = E;
      o2[0] = (D == H && D != B && F != H) ? D : E;
      o2[1] = E;
      o2[2] = (H == F && D != H && B != F) ? F : E;
    }
  }
}

// Applies the 2x rule twice. The first pass also fills the border of intermediate, which the
// second one reads around the doubled paper, so it must be complete first and must be a different
// bitmap from source and target.
void Scale4x(const TFastDIB& source, TFastDIB& target, uint8_t border, TFastDIB& intermediate) {
  Scale2x(source, intermediate, border);
  SizeTarget(source, target, 4 * kPicW, 4 * kPicH);
  FillOutside(target, 4 * kPaperX, 4 * kPaperY, 4 * kPaperW, 4 * kPaperH, border);
  Scale2xArea(intermediate, 2 * kPaperX, 2 * kPaperY, 2 * kPaperW, 2 * kPaperH, target, 4 * kPaperX,
              4 * kPaperY);
}

void DisplayPresenter::Present(const TFastDIB& picture, uint8_t border, TFastDIB& image,
                               const PresentOptions& options) {
  // A picture or image of the wrong shape or depth is left alone, and the image keeps what it had.
  if (picture.Width() != kPicW || picture.Height() != kPicH || picture.Bpp() != 8) return;
  if (image.Width() <= 2 || image.Height() <= 2 || image.Bpp() != 32) return;
  // The whole factor is taken from the width alone and rounded down: 1000 gives 3, and anything
  // below 320 gives 0.
  const int scale = image.Width() / kPicW;
  const auto plainStretch = [&] {
    if (options.NearestStretch)
      StretchNearest(picture, image);
    else
      StretchAveraging(picture, image);
  };
  // A magnified picture fills the image: copied as it is where it has the
  // image's scale, else enlarged to it.
  const auto show = [&](int srcW, int srcH, auto pixelRow) {
    // In an image 1600 wide (scale 5) a 4x result is 1280 wide, and 4 < 5 has it enlarged; at 1280
    // it is copied pixel for pixel.
    if (srcW / kPicW < scale)
      EnlargeNearest(srcW, srcH, image, pixelRow);
    else
      CopyCentred(srcW, srcH, image, pixelRow);
  };
  const auto copyScaled = [&](const TFastDIB& scaled) {
    const auto& colours = scaled.Colors();
    show(scaled.Width(), scaled.Height(), [&](int y, uint32_t* out, int x0, int x1) {
      const uint8_t* in = scaled.ScanLine(y);
      for (int x = x0; x < x1; ++x) out[x] = colours[in[x]];
    });
  };
  const auto copyOutput16 = [&] {
    // Holds the result of the last Render call, so the filter must have run before this is used.
    const TSurface16& o = filters_.Output16;
    show(o.Width, o.Height, [&](int y, uint32_t* out, int x0, int x1) {
      const uint16_t* in = o.Row(y);
      if (o.Rgb565)
        for (int x = x0; x < x1; ++x) out[x] = From565(in[x]);
      else
        for (int x = x0; x < x1; ++x) out[x] = From555(in[x]);
    });
  };
  // Rebuilt on each filtered frame from the picture's current colours. The hq filters read the 565
  // table, the other two the 555 one.
  const auto makeFilterPalettes = [&] {
    for (int i = 0; i < 256; ++i) {
      palette15_[i] = platform::Rgb555(picture.Colors()[i]);
      palette16_[i] = platform::Rgb565(picture.Colors()[i]);
    }
  };

  if (image.Width() == kPicW && image.Height() == kPicH) {
    CopyPicture1to1(picture, image);
  } else {
    switch (options.Method) {
      case rmBilinear: StretchBilinear(picture, image); break;
      case rmScale2x:
      case rmHq: {
        const int k = FilterFactor(options.Method, scale);
        if (k <= 1) {
          // Below twice the picture's width there is nothing to magnify. The picture is copied
          // unscaled to the top centre, so the image is first filled with the border colour to
          // cover what the copy does not reach.
          image.Fill(picture.Colors()[border]);
          copyScaled(picture);
        } else if (options.Method == rmScale2x) {
          if (k == 2) Scale2x(picture, scaled_, border);
          else if (k == 3) Scale3x(picture, scaled_, border);
          else Scale4x(picture, scaled_, border, intermediate_);
          copyScaled(scaled_);
        } else {
          makeFilterPalettes();
          if (k == 2) RenderHq2x(picture, palette16_, filters_);
          else if (k == 3) RenderHq3x(picture, palette16_, filters_);
          else RenderHq4x(picture, palette16_, filters_);
          copyOutput16();
        }
        break;
      }
      case rmSuper2xSaI:
      case rmSuperEagle:
        if (scale >= 2) {
          makeFilterPalettes();
          if (options.Method == rmSuper2xSaI) RenderSuper2xSaI(picture, palette15_, palette15_[border], filters_);
          else RenderSuperEagle(picture, palette15_, palette15_[border], filters_);
          copyOutput16();
        } else {
          plainStretch();
        }
        break;
      default: plainStretch(); break;
    }
  }
  // Must come after the drawing, which would overwrite the darkened rows.
  if (options.Scanlines) Scanlines(image);
}

// --- Geometry -------------------------------------------------------------------------------

TRect FitDisplayImage(int panelWidth, int panelHeight, const DisplayLayoutOptions& o) {
  // Keeps 8 pixels of the panel free in each direction, but never goes below the picture's own
  // size, so in a small panel the image is larger than the panel and Left and Top turn negative.
  int w = std::max(panelWidth - 8, kPicW);
  int h = std::max(panelHeight - 8, kPicH);
  const bool magnifier = IsMagnifierMethod(o.Method);
  // Whole multiples of the picture, border included: the whole picture
  // shows, each of its pixels a block of whole image pixels.
  if (o.IntegerScaling || magnifier) {
    w = (w / kPicW) * kPicW;
    h = (h / kPicH) * kPicH;
  }
  if (o.MaintainAspect || magnifier) {
    // The side with room to spare is shortened to 4:3: 1000 x 600 becomes 800 x 600. After the
    // rounding above both sides stay whole multiples: 1280 x 720 becomes 960 x 720, three times
    // the picture.
    if (h >= 0.75 * w)
      h = static_cast<int>(std::lround(0.75 * w));
    else
      w = static_cast<int>(std::lround(h / 0.75));
  }
  TRect r;
  r.Left = panelWidth / 2 - w / 2;
  r.Top = panelHeight / 2 - h / 2;
  if (!o.ClipCorners) {
    r.Left -= 2;
    r.Top -= 2;
  }
  r.Width = w;
  r.Height = h;
  return r;
}

std::pair<int, int> ImageSizeForScale(int percent, int currentImageWidth) {
  // Zero or less stands for the scale the image has now, rounded to a whole percentage. The size
  // can therefore move slightly: a width of 500 gives 156 percent and 499 x 374.
  if (percent <= 0) percent = static_cast<int>(std::lround(currentImageWidth / 320.0 * 100));
  return {static_cast<int>(std::lround(percent / 100.0 * 320)), static_cast<int>(std::lround(percent / 100.0 * 240))};
}

std::pair<int, int> FitImageToRoom(int width, int height, int roomWidth, int roomHeight,
                                   const DisplayLayoutOptions& o) {
  // An image that fits is never enlarged.
  if (width <= roomWidth && height <= roomHeight) return {width, height};
  // The widest of the image's shape that fits across and down.
  int w = static_cast<int>(std::min<int64_t>(roomWidth, int64_t{roomHeight} * width / std::max(1, height)));
  if (o.IntegerScaling || IsMagnifierMethod(o.Method)) w = w / kPicW * kPicW;
  w = std::max(w, kPicW);
  const int h = std::max(static_cast<int>(int64_t{w} * height / std::max(1, width)), kPicH);
  return {w, h};
}

// The panel may shrink until just the paper and the 8 pixel margin fit, 264 x 200. FitDisplayImage
// still gives a picture 320 wide there, centred, so it is the border that gets cut off.
bool PanelWidthAllowed(int panelWidth) { return panelWidth >= kPaperW + 8; }
bool PanelHeightAllowed(int panelHeight) { return panelHeight >= kPaperH + 8; }

std::vector<std::pair<int, int>> ClipCornerPolygon(int W, int H) {
  static constexpr std::array<std::pair<int, int>, 20> kQuarter = {{
      {0, 99}, {15, 99}, {28, 99}, {40, 99}, {51, 99}, {60, 98}, {68, 97}, {75, 95}, {81, 93}, {86, 90},
      {90, 86}, {93, 81}, {95, 75}, {97, 68}, {98, 60}, {99, 51}, {99, 40}, {99, 28}, {99, 15}, {99, 0},
  }};
  // The quarter curve is drawn on a grid of 100 units, scaled so that two corners together take up
  // the whole of the shorter side; the longer side keeps a straight stretch between them.
  const double f = std::min(W, H) / 2.0 / 100.0;
  const auto r = [](double v) { return static_cast<int>(std::lround(v)); };
  std::vector<std::pair<int, int>> points;
  points.reserve(80);
  // The outline starts halfway up a square's left side and runs along the bottom, up the right and
  // back over the top. x and y change roles in every other corner to keep that direction;
  // otherwise the outline would cross itself. For 400 x 300, f is 1.5 and the first point is (2,
  // 150).
  for (auto [x, y] : kQuarter) points.emplace_back(r((100 - y) * f), r(H - (100 - x) * f));  // bottom-left
  for (auto [x, y] : kQuarter) points.emplace_back(r(W - (100 - x) * f), r(H - (100 - y) * f));  // bottom-right
  for (auto [x, y] : kQuarter) points.emplace_back(r(W - (100 - y) * f), r((100 - x) * f));  // top-right
  for (auto [x, y] : kQuarter) points.emplace_back(r((100 - x) * f), r((100 - y) * f));  // top-left
  return points;
}

}  // namespace talvoc
