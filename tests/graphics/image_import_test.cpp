// The image importer's engine: fitting and placement, the crop and
// placement drags, the colour effects, the cell pass, the pixel pass, the
// bytes Okay writes and opening files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "graphics/image_import.h"
#include "paint_fixture.h"

namespace talvoc::graphics {
namespace {

using platform::TFastDIB;
using Pairs = std::array<CellPair, kScrColumns * kScrRows>;

TFastDIB Solid(int w, int h, uint32_t colour) {
  TFastDIB dib(w, h, 32);
  dib.Fill(colour);
  return dib;
}

// An importer with a pasted picture of the given size.
void OpenPasted(ImageImporter& im, TFastDIB picture) {
  test::RecordingUi ui;
  im.SourceImage = std::move(picture);
  ASSERT_TRUE(im.OpenPicture(ui, kPastedPictureName));
}

// --- Fit, placement and the drags ------------------------------------------------------

TEST(ImportFit, PicturesAreFittedAndPlacedAsOpened) {
  struct Case {
    int w, h;
    IntRect placement, fit;
  };
  const Case cases[] = {
      {100, 50, {78, 71, 100, 50}, {78, 71, 100, 50}},  // small: centred at its own size
      {320, 200, {0, 0, 256, 192}, {0, 16, 256, 160}},  // aspect 1.6: the width fills
      {200, 300, {0, 0, 256, 192}, {64, 0, 128, 192}},  // aspect below 4/3: the height fills
      {20000 / 2, 1, {0, 0, 256, 192}, {0, 95, 256, 1}},  // a sliver keeps one row
      {1, 5000, {0, 0, 256, 192}, {127, 0, 1, 192}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    ImageImporter im;
    OpenPasted(im, Solid(c.w, c.h, platform::Rgb(200, 0, 0)));
    EXPECT_EQ(im.PlacementRect, c.placement);
    EXPECT_EQ(im.FitRect, c.fit);
    // Mapping a click on a sliver divides by the fitted size: at least 1.
    im.CropMouseDown(c.fit.X, c.fit.Y);
    im.CropMouseUp();
    EXPECT_EQ(im.CropRect, (IntRect{0, 0, c.w, c.h}));
  }
  ImageImporter im;
  OpenPasted(im, Solid(100, 50, platform::Rgb(0, 0, 200)));
  im.ScaleUp = true;
  im.ScaleOptionChanged();
  EXPECT_EQ(im.FitRect, (IntRect{0, 32, 256, 128}));
  EXPECT_EQ(im.PlacementRect, (IntRect{0, 32, 256, 128}));
}

TEST(ImportDrags, CropDragsAreCumulativeNormalisedAndAClickRestores) {
  ImageImporter im;
  OpenPasted(im, Solid(512, 384, platform::Rgb(10, 200, 10)));  // shown at half size over the whole view
  ASSERT_EQ(im.FitRect, (IntRect{0, 0, 256, 192}));
  // Right to left: a negative width while dragging, normalised at the end.
  im.CropMouseDown(100, 50);
  im.CropMouseMove(60, 90);
  EXPECT_EQ(im.CropRect, (IntRect{200, 100, -78, 82}));
  EXPECT_EQ(im.Status, "Coords: 122, 100   Size: 78x82");
  im.CropMouseUp();
  EXPECT_EQ(im.CropRect, (IntRect{122, 100, 78, 82}));
  EXPECT_FALSE(im.CropDragging);
  // A second crop is taken inside the first.
  const IntRect fit = im.FitRect;
  im.CropMouseDown(fit.X, fit.Y);
  im.CropMouseMove(fit.X + fit.Width / 2 - 1, fit.Y + fit.Height / 2 - 1);
  im.CropMouseUp();
  EXPECT_EQ(im.CropRect.X, 122);
  EXPECT_EQ(im.CropRect.Y, 100);
  EXPECT_EQ(im.CropRect.Width, 39);
  // A click without moving returns to the whole picture.
  im.CropMouseDown(10, 10);
  im.CropMouseUp();
  EXPECT_EQ(im.CropRect, (IntRect{0, 0, 512, 384}));
}

TEST(ImportDrags, PlacementDragsOutlineTheBoxAndAClickRestoresTheCentredBox) {
  ImageImporter im;
  OpenPasted(im, Solid(320, 200, platform::Rgb(0, 0, 200)));
  im.PlaceMouseDown(40, 30);
  im.PlaceMouseMove(10, 130);  // leftwards: raw values in the status line
  EXPECT_EQ(im.Status, "Coords: 40, 30   Size: -29x101");
  // Normalised by the conversion: x moves left by the width.
  EXPECT_EQ(im.PlacementRect, (IntRect{11, 30, 29, 101}));
  // The outline in the inverse of the black background while dragging.
  EXPECT_EQ(im.Result.ConvertedImage.ScanLine32(30)[11] & 0xFFFFFF, 0xFFFFFFu);
  im.PlaceMouseUp();
  EXPECT_NE(im.Result.ConvertedImage.ScanLine32(30)[11] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(im.PlacementRect, (IntRect{11, 30, 29, 101}));
  im.PlaceMouseDown(5, 5);
  im.PlaceMouseUp();
  EXPECT_EQ(im.PlacementRect, im.FitRect);
  im.PlaceMouseMove(7, 9);
  EXPECT_EQ(im.Status, "Coords: 7, 9");
}

TEST(ImportSwatch, ClicksPickTheColourAndItsBrightForm) {
  ImageImporter im;
  struct Case {
    int x, y, index;
  };
  for (const Case& c : {Case{0, 3, 0}, Case{40, 3, 1}, Case{300, 20, 15}, Case{255, 16, 15}, Case{100, 15, 3}}) {
    im.SwatchClick(c.x, c.y, 0xC0C0C0);
    EXPECT_EQ(im.BackgroundColour, c.index) << c.x << "," << c.y;
    // The colour chosen carries the tick: black edge, white inside.
    const int tx = 32 * (c.index % 8) + 13, ty = c.index < 8 ? 6 : 19;
    EXPECT_EQ(im.Swatch.ColorAt(tx + 7, ty - 1) & 0xFFFFFF, 0u) << c.index;
    EXPECT_EQ(im.Swatch.ColorAt(tx + 7, ty) & 0xFFFFFF, 0xFFFFFFu) << c.index;
  }
}

// --- Effects ----------------------------------------------------------------------------

TEST(ImportEffects, TablesAtTheirEndPointsAndDecisions) {
  // Lightness: below 0 onto 0..255+L, above onto L..255.
  EXPECT_EQ(LightnessTable(-255), ChannelTable{});
  EXPECT_EQ(LightnessTable(255)[0], 255);
  EXPECT_EQ(LightnessTable(100)[0], 100);
  EXPECT_EQ(LightnessTable(100)[255], 255);
  EXPECT_EQ(LightnessTable(-100)[255], 155);
  EXPECT_EQ(LightnessTable(-100)[128], 78);  // 128 x 155 / 255 = 77.8
  // Contrast: -128 squeezes everything onto 128 and 127; 127 and above are
  // a hard threshold at 128; 64 a ramp from 64 to 191.
  for (int v : {0, 100, 200, 255}) EXPECT_NEAR(ContrastTable(-128)[v], 127.5, 0.5);
  for (int amount : {127, 128, 200, 255}) {
    EXPECT_EQ(ContrastTable(amount)[127], 0) << amount;
    EXPECT_EQ(ContrastTable(amount)[128], 255) << amount;
  }
  EXPECT_EQ(ContrastTable(64)[63], 0);
  EXPECT_EQ(ContrastTable(64)[64], 0);
  EXPECT_EQ(ContrastTable(64)[191], 255);
  EXPECT_EQ(ContrastTable(64)[192], 255);
  EXPECT_EQ(ContrastTable(64)[128], 129);  // 64 x 255 / 127 = 128.5
  EXPECT_EQ(ContrastTable(1)[128], 128);   // 127 x 255 / 253 = 128.0
  // Gamma: Round(255 (v / 255) ^ (1 / g)); position 0 leaves values alone.
  const ChannelTable g2 = GammaTable(200), g05 = GammaTable(50), g0 = GammaTable(0), g1 = GammaTable(100);
  const int v2[] = {0, 16, 23, 28, 32, 36, 39, 42, 45, 48, 50, 53, 55, 58, 60, 62};
  for (int v = 0; v < 16; ++v) EXPECT_EQ(g2[v], v2[v]) << v;
  EXPECT_EQ(g2[64], 128);
  EXPECT_EQ(g2[255], 255);
  EXPECT_EQ(g05[128], 64);  // 128^2 / 255 = 64.25
  EXPECT_EQ(g05[16], 1);
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(g0[v], v);
    EXPECT_EQ(g1[v], v);
  }
  // Saturation: g + (v - g) S / 256 about the pixel's luma, clamped.
  TFastDIB px = Solid(1, 1, platform::Rgb(200, 100, 50));  // luma 124
  ApplyEffects(px, {0, 0, 0, 100});
  EXPECT_EQ(px.Pixel(0, 0), platform::Rgb(124, 124, 124));
  px = Solid(1, 1, platform::Rgb(200, 100, 50));
  ApplyEffects(px, {512, 0, 0, 100});
  EXPECT_EQ(px.Pixel(0, 0), platform::Rgb(255, 76, 0));
  EXPECT_EQ(Luma(255, 255, 255), 255);
  EXPECT_EQ(Luma(0, 0, 1), 0);
  EXPECT_EQ(Luma(0, 0, 5), 1);  // 0.57
}

TEST(ImportEffects, HuesOfTheBrightColours) {
  const std::array<uint32_t, 16>& p = ImportPalette();
  const double expected[] = {240, 0, 300, 120, 180, 60};
  for (int i = 9; i <= 14; ++i) {
    const uint32_t c = p[static_cast<size_t>(i)];
    EXPECT_DOUBLE_EQ(RGBToHSV(platform::RedOf(c), platform::GreenOf(c), platform::BlueOf(c)).Hue, expected[i - 9]) << i;
  }
  const Hsv grey = RGBToHSV(100, 100, 100);
  EXPECT_EQ(grey.Saturation, 0);
  EXPECT_EQ(grey.Value, 100);
  EXPECT_DOUBLE_EQ(RGBToHSV(255, 0, 43).Hue, 60.0 * -43 / 255 + 360);
}

// --- Cell pass ----------------------------------------------------------------------------

// Converts a 256 x 192 canvas of one colour (with an optional single pixel
// at (3, 4)) and returns cell 0's pair.
CellPair PairOf(uint32_t colour, ConvertOptions o, std::optional<uint32_t> pixel = std::nullopt) {
  TFastDIB canvas = Solid(kScrWidth, kScrHeight, colour);
  if (pixel) canvas.SetPixel(3, 4, *pixel);
  ConversionResult r;
  ConvertCanvas(canvas, o, r);
  return r.CellPairs[0];
}

TEST(ImportCells, EachMatchingMethodChoosesItsPair) {
  using M = ColourMatching;
  struct Case {
    const char* what;
    M matching;
    uint32_t colour;
    CellPair pair;
    int background = 0;
    std::optional<uint32_t> dot = std::nullopt;  // the pixel at (3, 4)
  };
  const uint32_t blue = platform::Rgb(0, 0, 202), red = platform::Rgb(202, 0, 0);
  const Case cases[] = {
      {"threshold blue", M::Threshold, platform::Rgb(0, 0, 255), {1, 7, 0}},
      {"threshold yellow", M::Threshold, platform::Rgb(255, 255, 0), {0, 6, 0}},
      {"threshold black", M::Threshold, platform::Rgb(0, 0, 0), {0, 0, 0}},
      {"threshold white", M::Threshold, platform::Rgb(255, 255, 255), {7, 7, 0}},
      // Only light pixels: low nearest the light average (white), high the
      // next nearest (magenta, cyan and yellow tie: the lowest index).
      {"rgb light only", M::Rgb, platform::Rgb(200, 200, 200), {3, 7, 0}},
      {"rgb dark only", M::Rgb, platform::Rgb(0, 0, 150), {0, 1, 0}},
      {"hsv grey 100", M::Hsv, platform::Rgb(100, 100, 100), {0, 7, 0}},
      {"hsv grey 60", M::Hsv, platform::Rgb(60, 60, 60), {0, 0, 0}},
      {"hsv one vote", M::Hsv, platform::Rgb(200, 0, 200), {0, 3, 0}},
      {"hsv 350 votes magenta", M::Hsv, platform::Rgb(255, 0, 43), {0, 3, 0}},
      {"back+colour bright red", M::BackColour, platform::Rgb(255, 0, 0), {10, 10, 0}, 10},
      {"back+colour green on red", M::BackColour, platform::Rgb(0, 255, 0), {4, 10, 0}, 10},
      // A cell of two Spectrum colours keeps them (the averages would give
      // black and blue); "Back+Colour" keeps its background.
      {"rgb blue with a red dot", M::Rgb, blue, {1, 2, 0}, 0, red},
      {"hsv blue with a red dot", M::Hsv, blue, {1, 2, 0}, 0, red},
      {"threshold blue with a red dot", M::Threshold, blue, {1, 2, 0}, 0, red},
      {"back+colour blue with a red dot", M::BackColour, blue, {0, 1, 0}, 0, red},
  };
  for (const Case& c : cases) {
    ConvertOptions o;
    o.Matching = c.matching;
    o.BackgroundColour = c.background;
    EXPECT_EQ(PairOf(c.colour, o, c.dot), c.pair) << c.what;
  }
}

TEST(ImportCells, BrightGreyscaleAndSuperSaturate) {
  ConvertOptions o;
  o.Matching = ColourMatching::Threshold;
  o.AllowBright = true;
  // One channel nearer BRIGHT's 255 than the normal colours' 202 makes the
  // cell BRIGHT; normal green and almost normal green do not.
  struct Pixel {
    uint32_t colour;
    int bright;
  };
  for (const Pixel& p : {Pixel{platform::Rgb(0, 229, 0), 1}, Pixel{platform::Rgb(0, 0, 255), 1},
                         Pixel{platform::Rgb(240, 240, 240), 1}, Pixel{platform::Rgb(0, 228, 0), 0},
                         Pixel{platform::Rgb(0, 201, 0), 0}, Pixel{platform::Rgb(202, 0, 0), 0},
                         Pixel{platform::Rgb(197, 199, 197), 0}, Pixel{platform::Rgb(200, 200, 200), 0}})
    EXPECT_EQ(PairOf(platform::Rgb(0, 0, 0), o, p.colour).Bright, p.bright) << std::hex << p.colour;
  o.AllowBright = false;
  EXPECT_EQ(PairOf(platform::Rgb(0, 0, 0), o, platform::Rgb(0, 255, 0)).Bright, 0);
  // Greyscale: black and BRIGHT white whatever the method chose; BRIGHT stays.
  o.Greyscale = true;
  o.AllowBright = true;
  for (int m = 0; m < 4; ++m) {
    o.Matching = static_cast<ColourMatching>(m);
    EXPECT_EQ(PairOf(platform::Rgb(0, 0, 255), o), (CellPair{0, 15, 1})) << m;
  }
  // Super-saturate changes what the pixel pass sees, not the pairs.
  TFastDIB canvas(kScrWidth, kScrHeight, 32);
  for (int y = 0; y < kScrHeight; ++y)
    for (int x = 0; x < kScrWidth; ++x)
      canvas.SetPixel(x, y, platform::Rgb(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y)));
  ConvertOptions plain;
  ConvertOptions saturated;
  saturated.SuperSaturate = true;
  ConversionResult a, b;
  TFastDIB copy = canvas;
  ConvertCanvas(canvas, plain, a);
  ConvertCanvas(copy, saturated, b);
  EXPECT_EQ(a.CellPairs, b.CellPairs);
  EXPECT_NE(a.PixelIndex, b.PixelIndex);
  EXPECT_EQ(copy.Pixel(200, 100), platform::Rgb(255, 0, 255));
}

TEST(ImportCells, PreviewShowsBrightCellsBrightAndGreyscaleWhitePlain) {
  ConvertOptions o;
  o.Matching = ColourMatching::Threshold;
  o.AllowBright = true;
  TFastDIB canvas = Solid(kScrWidth, kScrHeight, platform::Rgb(0, 0, 240));  // blue, BRIGHT
  ConversionResult r;
  ConvertCanvas(canvas, o, r);
  EXPECT_EQ(r.PixelIndex[0], 1);
  EXPECT_EQ(r.ConvertedImage.Pixel(0, 0), ImportPalette()[9]);
  o.Greyscale = true;
  o.AllowBright = false;
  canvas = Solid(kScrWidth, kScrHeight, platform::Rgb(250, 250, 250));
  ConvertCanvas(canvas, o, r);
  EXPECT_EQ(r.PixelIndex[0], 15);
  EXPECT_EQ(r.ConvertedImage.Pixel(0, 0), ImportPalette()[7]);
}

// A photograph-like picture (320 x 240, fitted as a photograph is): a sky
// that grows lighter, a sun with a clipped core behind a dark branch, green
// hills with texture, a saturated red sign and a blue door in deep shadow,
// and sensor noise over all. Its conversion under every cell-matching method that averages
// or votes, with and without Allow BRIGHT: the bytes Okay writes, pinned.
TEST(ImportCells, APhotographConvertsAsItAlwaysHas) {
  TFastDIB photo(320, 240, 32);
  uint32_t seed = 12345;
  const auto noise = [&](int amount) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(2 * amount + 1)) - amount;
  };
  const auto level = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const double sky = y / 120.0, sun = std::hypot(x - 250, y - 40);
      const double hill = 130 + 25 * std::sin(x / 37.0) + 10 * std::sin(x / 11.0 + 1);
      double r, g, b;
      if (y < hill) {
        r = 40 + 130 * sky, g = 90 + 110 * sky, b = 200 + 40 * sky;
        if (sun < 30) r = g = b = 255;
        else if (sun < 60) r += (255 - r) * (60 - sun) / 30, g += (245 - g) * (60 - sun) / 30, b += (230 - b) * (60 - sun) / 30;
      } else {
        const double shade = 0.6 + 0.4 * std::sin(x / 5.0 + y / 7.0) * std::cos(y / 3.0);
        r = 30 * shade + (y - hill), g = 150 * shade, b = 40 * shade;
      }
      if (std::abs(y - (x - 200) * 4 / 5) < 3) r = g = b = 5;                               // a branch
      if (x >= 40 && x < 120 && y >= 170 && y < 230) r = g = b = 8;                       // shadow
      if (x >= 52 && x < 84 && y >= 150 && y < 190) r = 225, g = 18, b = 22;              // red sign
      if (x >= 90 && x < 110 && y >= 180 && y < 226 && (x + y) % 3) r = 12, g = 20, b = 205;  // blue door
      photo.SetPixel(x, y, platform::Rgb(level(r + noise(6)), level(g + noise(6)), level(b + noise(6))));
    }
  ImageImporter im;
  OpenPasted(im, photo);
  ASSERT_EQ(im.FitRect, (IntRect{0, 0, 256, 192}));
  const struct {
    ColourMatching matching;
    bool bright;
    uint64_t hash;
  } cases[] = {
      {ColourMatching::Rgb, false, 11486753987166983691ull},
      {ColourMatching::Rgb, true, 17611158236490770891ull},
      {ColourMatching::Hsv, false, 2743287995529499345ull},
      {ColourMatching::Hsv, true, 13418084738252787089ull},
      {ColourMatching::Threshold, false, 8561675548258867912ull},
      {ColourMatching::Threshold, true, 1787336177919731208ull},
  };
  for (const auto& c : cases) {
    im.Matching = c.matching;
    im.AllowBright = c.bright;
    im.ConvertImage();
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : ConversionScreenBytes(im.Result, c.bright)) h = (h ^ b) * 1099511628211ull;
    EXPECT_EQ(h, c.hash) << kMatchingNames[static_cast<int>(c.matching)] << (c.bright ? " BRIGHT" : "");
  }
}

// --- Pixel pass ---------------------------------------------------------------------------

Pairs AllPairs(CellPair p) {
  Pairs pairs;
  pairs.fill(p);
  return pairs;
}

std::vector<uint8_t> Pass(const TFastDIB& canvas, const Pairs& pairs, int method,
                          std::function<uint32_t(uint32_t)> random = nullptr) {
  ConvertOptions o;
  o.Dither = method;
  o.Random = std::move(random);
  std::vector<uint8_t> index;
  PixelPass(canvas, pairs, o, index);
  return index;
}

uint8_t At(const std::vector<uint8_t>& index, int x, int v) { return index[static_cast<size_t>((191 - v) * 256 + x)]; }

// A pixel of exactly one of its cell's colours, normal or BRIGHT, takes that
// colour in every method; the random source is not even asked.
TEST(ImportDither, APixelOfItsCellsOwnColourTakesIt) {
  const struct {
    uint32_t colour;
    CellPair pair;
    uint8_t taken;
  } cases[] = {
      {platform::Rgb(0, 0, 0), {0, 7, 0}, 0},          {platform::Rgb(197, 199, 197), {0, 7, 0}, 7},
      {platform::Rgb(255, 255, 255), {3, 7, 0}, 7},    {platform::Rgb(255, 255, 255), {0, 15, 0}, 15},
      {platform::Rgb(202, 0, 202), {3, 7, 0}, 3},      {platform::Rgb(0, 0, 0), {0, 1, 0}, 0},
      {platform::Rgb(255, 0, 0), {2, 3, 0}, 2},        {platform::Rgb(0, 255, 255), {0, 5, 1}, 5},
  };
  for (const auto& c : cases) {
    const TFastDIB canvas = Solid(kScrWidth, kScrHeight, c.colour);
    for (int m = 0; m < kDitherMethods; ++m) {
      int asked = 0;
      const std::vector<uint8_t> index = Pass(canvas, AllPairs(c.pair), m, [&](uint32_t) { return ++asked, 0u; });
      EXPECT_EQ(std::count(index.begin(), index.end(), c.taken), 256 * 192)
          << kDitherNames[m] << " colour " << std::hex << c.colour;
      EXPECT_EQ(asked, 0);
    }
  }
}

// A pixel next to the low colour but not on it dithers as the methods say.
TEST(ImportDither, APixelNextToTheLowColour) {
  const TFastDIB dark = Solid(kScrWidth, kScrHeight, platform::Rgb(1, 0, 0));
  const Pairs pairs = AllPairs({0, 7, 0});
  for (int m = 2; m <= 7; ++m) {
    const std::vector<uint8_t> index = Pass(dark, pairs, m);
    EXPECT_EQ(std::count(index.begin(), index.end(), 0), 256 * 192) << m;
  }
  // 64 Level Ordered: q = Round(64 x 1 / 342.8) = 0 reaches M8's 0.
  const std::vector<uint8_t> m8 = Pass(dark, pairs, 8);
  for (int v = 0; v < 192; ++v)
    for (int x = 0; x < 256; ++x) ASSERT_EQ(At(m8, x, v), x % 8 == 1 && v % 8 == 1 ? 7 : 0) << x << "," << v;
  // Random Dot: the far colour exactly when the source gives at most d_near
  // (1), out of n = Round(d_low + d_high).
  for (const uint32_t r : {0u, 1u, 2u}) {
    std::vector<uint32_t> asked;
    const std::vector<uint8_t> index = Pass(dark, pairs, 1, [&](uint32_t n) { return asked.push_back(n), r; });
    EXPECT_EQ(std::count(index.begin(), index.end(), r <= 1 ? 7 : 0), 256 * 192) << r;
    EXPECT_EQ(asked.front(), 343u);  // 1 + sqrt(196^2 + 199^2 + 197^2) = 342.8
  }
  // And with a seeded uniform source about 2 in 343.
  ImageImporter im;
  const std::vector<uint8_t> seeded = Pass(dark, pairs, 1, im.Random);
  const auto highs = std::count(seeded.begin(), seeded.end(), 7);
  EXPECT_GT(highs, 49152 * 2 / 343 / 2);
  EXPECT_LT(highs, 49152 * 2 / 343 * 2);
}

TEST(ImportDither, EquidistantPixelsAndTheHalfToneCheckerboard) {
  // (101, 0, 0) is equally far from black and red (202).
  const TFastDIB mid = Solid(kScrWidth, kScrHeight, platform::Rgb(101, 0, 0));
  const Pairs pairs = AllPairs({0, 2, 0});
  const std::vector<uint8_t> none = Pass(mid, pairs, 0);
  EXPECT_EQ(std::count(none.begin(), none.end(), 2), 256 * 192);
  for (int m = 9; m < kDitherMethods; ++m) EXPECT_EQ(At(Pass(mid, pairs, m), 0, 0), 0) << kDitherNames[m];
  const std::vector<uint8_t> half = Pass(mid, pairs, 6);  // q = Round(127.5) = 128
  for (int v = 0; v < 192; ++v)
    for (int x = 0; x < 256; ++x) ASSERT_EQ(At(half, x, v), (x + v) % 2 == 0 ? 2 : 0) << x << "," << v;
}

TEST(ImportDither, FloydSteinbergStepWorkedByHand) {
  // Grey 100 between black and white (197, 199, 197): the first pixel is
  // nearer white (169.8 against 173.2) and passes on (-97, -99, -97); its
  // right neighbour gets Round(-97 x 7 / 16) = -42 and Round(-99 x 7 / 16) =
  // -43, becomes (58, 57, 58), takes black and passes on (58, 57, 58); the
  // third gets Round(58 x 7 / 16) = 25 and Round(57 x 7 / 16) = 25: (125,
  // 125, 125) takes white.
  const TFastDIB grey = Solid(kScrWidth, kScrHeight, platform::Rgb(100, 100, 100));
  const std::vector<uint8_t> index = Pass(grey, AllPairs({0, 7, 0}), 9);
  EXPECT_EQ(At(index, 0, 0), 7);
  EXPECT_EQ(At(index, 1, 0), 0);
  EXPECT_EQ(At(index, 2, 0), 7);
  // Row v = 1 at x = 0: 100 + Round(-97 x 5 / 16) + Round(58 x 3 / 16) = 81 red
  // (-30 + 11), 100 - 31 + 11 = 80 green: nearer black.
  EXPECT_EQ(At(index, 0, 1), 0);
}

TEST(ImportDither, ErrorStaysInCellsOfTheSamePairAndOnlyGoesUp) {
  TFastDIB canvas(kScrWidth, kScrHeight, 32);
  for (int y = 0; y < kScrHeight; ++y)
    for (int x = 0; x < kScrWidth; ++x)
      canvas.SetPixel(x, y, platform::Rgb(static_cast<uint8_t>(x * 3 + y), static_cast<uint8_t>(x + 5 * y), 90));
  Pairs split = AllPairs({0, 7, 0});
  for (int row = 0; row < kScrRows; ++row)
    for (int col = 1; col < kScrColumns; col += 2) split[static_cast<size_t>(col + 32 * row)] = {0, 6, 0};
  for (int m = 9; m < kDitherMethods; ++m) {
    SCOPED_TRACE(kDitherNames[m]);
    const std::vector<uint8_t> before = Pass(canvas, split, m);
    // Other colours in screen row 100: the rows below it are as they were.
    TFastDIB row = canvas;
    for (int x = 0; x < kScrWidth; ++x) row.SetPixel(x, 100, platform::Rgb(255 - x % 200, 17, 200));
    const std::vector<uint8_t> afterRow = Pass(row, split, m);
    for (size_t i = 101 * 256; i < before.size(); ++i) ASSERT_EQ(before[i], afterRow[i]) << i % 256 << "," << i / 256;
    // Other colours in the even cell columns: the odd ones, with another
    // pair, are as they were.
    TFastDIB columns = canvas;
    for (int y = 0; y < kScrHeight; ++y)
      for (int x = 0; x < kScrWidth; x += 16)
        for (int k = 0; k < 8; ++k) columns.SetPixel(x + k, y, platform::Rgb(255 - y, 17, static_cast<uint8_t>(x)));
    const std::vector<uint8_t> afterColumns = Pass(columns, split, m);
    for (int y = 0; y < kScrHeight; ++y)
      for (int x = 8; x < kScrWidth; x += 16)
        for (int k = 0; k < 8; ++k)
          ASSERT_EQ(before[static_cast<size_t>(y * 256 + x + k)], afterColumns[static_cast<size_t>(y * 256 + x + k)])
              << x + k << "," << y;
  }
  // With one pair everywhere, Jarvis does pass error from x mod 8 = 6 onwards.
  TFastDIB mid = Solid(kScrWidth, kScrHeight, platform::Rgb(100, 100, 100));
  const Pairs same = AllPairs({0, 7, 0});
  const std::vector<uint8_t> base = Pass(mid, same, 10);
  mid.SetPixel(6, 191, platform::Rgb(255, 255, 255));
  const std::vector<uint8_t> next = Pass(mid, same, 10);
  bool differs = false;
  for (int x = 8; x < 16; ++x) differs |= At(base, x, 0) != At(next, x, 0);
  EXPECT_TRUE(differs);
  // With another pair beside it, Jarvis passes nothing from column 6 of a cell.
  const std::vector<uint8_t> baseSplit = Pass(Solid(kScrWidth, kScrHeight, platform::Rgb(100, 100, 100)), split, 10);
  const std::vector<uint8_t> nextSplit = Pass(mid, split, 10);
  for (int x = 8; x < 16; ++x) EXPECT_EQ(At(baseSplit, x, 0), At(nextSplit, x, 0)) << x;
}

// One hash per method over a fixed picture: a guard against unintended
// changes, not a statement of correctness.
TEST(ImportDither, RegressionHashPerMethod) {
  TFastDIB canvas(kScrWidth, kScrHeight, 32);
  for (int y = 0; y < kScrHeight; ++y)
    for (int x = 0; x < kScrWidth; ++x)
      canvas.SetPixel(x, y, platform::Rgb(static_cast<uint8_t>(x), static_cast<uint8_t>((x * y) >> 6),
                                          static_cast<uint8_t>(255 - y)));
  const uint64_t expected[kDitherMethods] = {
      16988773466951318514ull, 2537243247893988710ull, 13708277420034396740ull,
      13982677584583244093ull, 8762651624327961812ull, 4338696937748551800ull,
      2762984420535125448ull, 13966959966374814846ull, 1979774794021407518ull,
      4321717896200504029ull, 15514529717798032269ull, 7838374104594353100ull,
      428717708142767193ull, 1277194087862028105ull, 10771034744570904422ull,
      12654928971524078558ull, 18023392208958735688ull, 17353949502546527869ull};
  for (int m = 0; m < kDitherMethods; ++m) {
    ConvertOptions o;
    o.Dither = m;
    uint32_t state = 1;
    o.Random = [&](uint32_t n) { return (state = state * 1103515245u + 12345u) % n; };
    TFastDIB work = canvas;
    ConversionResult r;
    ConvertCanvas(work, o, r);
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : r.PixelIndex) h = (h ^ b) * 1099511628211ull;
    for (const CellPair& p : r.CellPairs) h = (h ^ (p.Low | p.High << 4 | p.Bright << 8)) * 1099511628211ull;
    EXPECT_EQ(h, expected[m]) << kDitherNames[m];
  }
}

TEST(ImportResample, NearestAndBilinearGoldenSums) {
  TFastDIB source(5, 3, 32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) source.SetPixel(x, y, platform::Rgb(static_cast<uint8_t>(50 * x), static_cast<uint8_t>(100 * y), 7));
  TFastDIB out;
  ResampleNearest(source, {0, 0, 5, 3}, out, 10, 6);
  EXPECT_EQ(out.Pixel(0, 0), source.Pixel(0, 0));
  EXPECT_EQ(out.Pixel(9, 5), source.Pixel(4, 2));
  EXPECT_EQ(out.Pixel(3, 2), source.Pixel(1, 1));
  ResampleNearest(source, {3, 1, 4, 4}, out, 4, 4);  // parts outside the source read 0
  EXPECT_EQ(out.Pixel(0, 0), source.Pixel(3, 1));
  EXPECT_EQ(out.Pixel(2, 0), 0u);
  ResampleBilinear(source, {0, 0, 5, 3}, out, 10, 6);
  EXPECT_EQ(out.Pixel(0, 0), source.Pixel(0, 0));  // edges clamped
  EXPECT_EQ(out.Pixel(9, 5), source.Pixel(4, 2));
  EXPECT_EQ(platform::RedOf(out.Pixel(1, 0)), 13);  // centre 0.25 of the way from 0 to 50: 12.5, half even
  EXPECT_EQ(platform::RedOf(out.Pixel(2, 0)), 38);  // 0.75
  EXPECT_EQ(platform::GreenOf(out.Pixel(0, 1)), 25);
  EXPECT_EQ(platform::BlueOf(out.Pixel(4, 3)), 7);
}

// --- Okay ------------------------------------------------------------------------------------

TEST(ImportOkay, AttributesAndInkOfEachKindOfCell) {
  struct Case {
    const char* what;
    CellPair pair;
    bool allowBright;
    uint8_t attr;
    bool lowIsInk;
  };
  const Case cases[] = {
      {"greyscale, BRIGHT not allowed", {0, 15, 0}, false, 64 | 7 << 3, true},
      {"greyscale, BRIGHT allowed", {0, 15, 1}, true, 64 | 7 << 3, true},
      {"bright flag", {1, 6, 1}, true, 64 | 6 << 3 | 1, true},
      {"plain", {1, 6, 0}, true, 6 << 3 | 1, true},
      {"green on BRIGHT red background", {4, 10, 0}, false, 64 | 2 << 3 | 4, true},
      {"only the BRIGHT background, not allowed", {10, 10, 0}, false, 2 << 3 | 2, false},
      {"only the BRIGHT background, allowed", {10, 10, 0}, true, 64 | 2 << 3 | 2, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellAttribute(c.pair, c.allowBright), c.attr) << c.what;
    EXPECT_EQ(PixelIsInk(c.pair, c.pair.Low, c.allowBright), c.lowIsInk) << c.what;
    EXPECT_FALSE(PixelIsInk(c.pair, static_cast<uint8_t>(c.pair.High == c.pair.Low ? 99 : c.pair.High), c.allowBright))
        << c.what;
  }
}

TEST(ImportOkay, WholeScreenIs6912BytesWithBitSevenLeftmost) {
  ImageImporter im;
  // Black picture: every cell black and blue (the nearest other colour),
  // every pixel the low colour, black, and INK.
  OpenPasted(im, Solid(256, 192, platform::Rgb(0, 0, 0)));
  im.Result.PixelIndex[0] = 1;  // leftmost pixel of the top row PAPER
  im.Result.PixelIndex[256 * 8 + 255] = 1;  // rightmost of screen row 8
  test::PaintBench bench;
  std::vector<std::string> undo;
  EXPECT_EQ(im.ImportInto(bench.paint, [&](std::string_view n) { undo.emplace_back(n); }),
            ImageImporter::Written::Screen);
  EXPECT_EQ(undo, std::vector<std::string>{"Image import"});
  const ScreenBytes bytes = ScreenBytesOf(bench.image());
  EXPECT_EQ(bytes.size(), 6912u);
  EXPECT_EQ(bytes[0], 0x7F);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[32 + 31], 0xFE);  // row 8 starts at byte 32
  EXPECT_EQ(bytes[6144], 1 << 3);   // INK black, PAPER blue
  EXPECT_FALSE(bench.image().Pixel(0, 0));
  EXPECT_TRUE(bench.image().Pixel(1, 0));
}

TEST(ImportOkay, NothingIsWrittenWithoutAPicture) {
  ImageImporter im;
  test::PaintBench bench;
  bench.image().Pixel(5, 5) = 1;
  int undo = 0;
  EXPECT_EQ(im.ImportInto(bench.paint, [&](std::string_view) { ++undo; }), ImageImporter::Written::Nothing);
  EXPECT_EQ(undo, 0);
  EXPECT_EQ(bench.image().Pixel(5, 5), 1);
}

TEST(ImportOkay, MakeSelectionReplacesTheFloatingSelectionOverThePlacementBox) {
  test::PaintBench bench;
  TScrImage& image = bench.image();
  // A floating selection of 10 x 6 at (20, 30), all INK.
  image.SelX = 20, image.SelY = 30, image.SelWidth = 10, image.SelHeight = 6;
  image.SelMask.assign(60, 1), image.SelPixels.assign(60, 1), image.SelAttrs.assign(60, 56);
  image.HasSelection = 1;
  ImageImporter im;
  OpenPasted(im, Solid(64, 64, platform::Rgb(0, 0, 0)));
  im.MakeSelection = true;
  im.MakeSelectionChanged(&image);
  EXPECT_EQ(im.PlacementRect, (IntRect{20, 30, 10, 6}));
  EXPECT_EQ(im.ImportInto(bench.paint, nullptr), ImageImporter::Written::Selection);
  EXPECT_EQ(image.Pixel(20, 30), 1);  // the old selection was put down
  EXPECT_EQ(image.SelX, 20);
  EXPECT_EQ(image.SelWidth, 10);
  EXPECT_EQ(image.SelHeight, 6);
  EXPECT_EQ(image.SelMask, std::vector<uint8_t>(60, 1));
  EXPECT_TRUE(image.HasSelection);
  // Cells of a box beyond the screen's edge get mask 0.
  im.PlacementRect = {250, 188, 10, 6};
  im.ConvertImage();
  ASSERT_EQ(im.ImportInto(bench.paint, nullptr), ImageImporter::Written::Selection);
  EXPECT_EQ(image.SelMask[image.SelIndex(5, 3)], 1);   // (255, 191)
  EXPECT_EQ(image.SelMask[image.SelIndex(6, 3)], 0);   // (256, 191)
  EXPECT_EQ(image.SelMask[image.SelIndex(5, 4)], 0);   // (255, 192)
  EXPECT_EQ(image.SelAttrs[image.SelIndex(0, 0)], CellAttribute(im.Result.CellPairs[31 + 32 * 23], false));
}

// --- Opening files -----------------------------------------------------------------------------

TEST(ImportOpen, MissingAndDamagedFilesKeepThePreviousPicture) {
  test::TempDir dir;
  test::RecordingUi ui;
  ImageImporter im;
  OpenPasted(im, Solid(40, 30, platform::Rgb(1, 2, 3)));
  const std::string missing = (dir / "none.png").string();
  EXPECT_FALSE(im.OpenPicture(ui, missing));
  ASSERT_EQ(ui.messages.size(), 1u);
  const std::string damaged = (dir / "bad.jpg").string();
  std::ofstream(damaged, std::ios::binary) << "\xFF\xD8\xFF\xE0 not really";
  EXPECT_FALSE(im.OpenPicture(ui, damaged));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].caption, "File Error");
  EXPECT_EQ(im.SourceImage.Width(), 40);
  EXPECT_TRUE(im.ImageLoaded);
  // Another extension keeps the picture and resets the adjustments.
  const std::string text = (dir / "notes.txt").string();
  std::ofstream(text) << "x";
  im.Effects.Lightness = 50;
  EXPECT_TRUE(im.OpenPicture(ui, text));
  EXPECT_EQ(im.Effects, EffectAmounts{});
  EXPECT_EQ(im.SourceImage.Width(), 40);
  EXPECT_FALSE(im.OpenPicture(ui, ""));
  EXPECT_TRUE(im.AcceptsDrop("/a/B.JPEG"));
  EXPECT_FALSE(im.AcceptsDrop("/a/b.tif"));
}

}  // namespace
}  // namespace talvoc::graphics
