// The BEEP composer's score: staves, the demonstration notes, the palette's
// choices and the symbol that follows the pointer.
#include <gtest/gtest.h>

#include <set>

#include "ide/beep_composer.h"

using namespace talvoc::ide;
using talvoc::platform::RedOf;
using talvoc::platform::Rgb;
using talvoc::platform::TFastDIB;

namespace {

constexpr uint32_t kBlack = Rgb(0, 0, 0), kWhite = Rgb(255, 255, 255);

bool SamePixels(const TFastDIB& a, const TFastDIB& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

// The glyph of a symbol as the score draws it at an even position: with the
// ledger mark on rows 26 and 27.
TFastDIB Marked(int symbol) {
  TFastDIB g = BeepSymbolGlyph(symbol);
  for (int row : {26, 27}) g.HLine(4, 22, row, kBlack);
  return g;
}

// Whether the score shows glyph g's dark pixels at the place of entry i at
// position p.
::testing::AssertionResult ShowsGlyph(const TFastDIB& score, const TFastDIB& g, int i, int p) {
  const int left = 48 + 32 * i, top = kScoreHeight - 30 - 5 * p;
  int dark = 0;
  for (int row = 0; row < 32; ++row)
    for (int col = 0; col < 32; ++col) {
      const uint8_t red = RedOf(g.Pixel(col, row));
      if (red == 255 || !score.Contains(left + col, top + row)) continue;
      ++dark;
      const uint32_t got = score.Pixel(left + col, top + row);
      if (got != Rgb(red, red, red))
        return ::testing::AssertionFailure() << "entry " << i << " pixel " << col << "," << row;
    }
  if (dark == 0) return ::testing::AssertionFailure() << "entry " << i << " has no dark pixels";
  return ::testing::AssertionSuccess();
}

// The shape drawn over a picture as the composer does: each dark pixel of
// the shape turns the picture's grey into its opposite.
TFastDIB WithShape(TFastDIB picture, const TFastDIB& shape, int x, int y) {
  for (int row = 0; row < 32; ++row)
    for (int col = 0; col < 32; ++col) {
      if (RedOf(shape.Pixel(col, row)) == 255 || !picture.Contains(x - 16 + col, y - 16 + row)) continue;
      const int v = 255 - RedOf(picture.Pixel(x - 16 + col, y - 16 + row));
      picture.SetPixel(x - 16 + col, y - 16 + row, Rgb(v, v, v));
    }
  return picture;
}

}  // namespace

TEST(BeepComposer, GlyphsAreDistinctGreyPictures) {
  std::set<std::vector<uint32_t>> seen;
  for (int tag = 1; tag <= kBeepSymbolCount; ++tag) {
    const TFastDIB g = BeepSymbolGlyph(tag);
    ASSERT_EQ(g.Width(), 32);
    ASSERT_EQ(g.Height(), 32);
    std::vector<uint32_t> pixels;
    int dark = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const uint32_t c = g.Pixel(x, y);
        EXPECT_EQ(c, Rgb(RedOf(c), RedOf(c), RedOf(c))) << tag;
        dark += RedOf(c) < 128;
        pixels.push_back(c);
      }
    EXPECT_GT(dark, 8) << tag;
    seen.insert(pixels);
  }
  EXPECT_EQ(seen.size(), 15u);
  // A note's head sits where the ledger line crosses it.
  for (int tag : {QuarterNote, EighthNote, SixteenthNote})
    EXPECT_LT(RedOf(BeepSymbolGlyph(tag).Pixel(13, 27)), 64) << tag;
}

TEST(BeepComposer, StavesAndTheDemonstrationScore) {
  BeepComposer c;
  ASSERT_EQ(c.Score.size(), 40u);
  EXPECT_EQ(c.Score[0].Position, 1);
  EXPECT_EQ(c.Score[0].Symbol, 2);
  EXPECT_EQ(c.Score[39].Position, 40);
  EXPECT_EQ(c.Score[39].Symbol, 41);
  c.Show();
  const TFastDIB& s = c.Picture;
  ASSERT_EQ(s.Width(), kScoreWidth);
  ASSERT_EQ(s.Height(), kScoreHeight);
  // Frame, bar lines and staff lines; a space between lines stays white.
  EXPECT_EQ(s.Pixel(0, 0), kBlack);
  EXPECT_EQ(s.Pixel(kScoreWidth - 1, kScoreHeight - 1), kBlack);
  for (int x : {44, 45, 48, 49}) EXPECT_EQ(s.Pixel(x, 70), kBlack) << x;
  for (int y : {21, 22, 61, 62, 81, 82, 121, 122}) EXPECT_EQ(s.Pixel(300, y), kBlack) << y;
  EXPECT_EQ(s.Pixel(100, 25), kWhite);

  // Symbols 2-15 at positions 1-14, heads on lines marked; then the last
  // glyph, marked, again at positions 15, 16 and 17.
  for (int i = 0; i < 14; ++i) {
    const int p = i + 1, symbol = i + 2;
    EXPECT_TRUE(ShowsGlyph(s, p % 2 ? BeepSymbolGlyph(symbol) : Marked(symbol), i, p));
  }
  for (int i = 14; i < 17; ++i) EXPECT_TRUE(ShowsGlyph(s, Marked(SixteenthRest), i, i + 1));

  // 17 entries fill the picture: an 18th is not drawn.
  BeepComposer shorter;
  shorter.Score.resize(17);
  shorter.Show();
  EXPECT_TRUE(SamePixels(shorter.Picture, s));

  // An entry without a symbol first draws nothing.
  BeepComposer blank;
  blank.Score = {{4, 0}, {6, QuarterNote}};
  blank.Show();
  BeepComposer staves;
  staves.Score.clear();
  staves.Show();
  EXPECT_TRUE(ShowsGlyph(blank.Picture, Marked(QuarterNote), 1, 6));
  for (int y = 0; y < kScoreHeight; ++y)
    for (int x = 48; x < 80; ++x) ASSERT_EQ(blank.Picture.Pixel(x, y), staves.Picture.Pixel(x, y));
}

TEST(BeepComposer, PaletteChoices) {
  BeepComposer c;
  c.Show();
  EXPECT_EQ(c.CurrentSymbol, 0);
  EXPECT_FALSE(c.PointerHidden);

  // Flat with no note: the flat follows; a quarter note then; releasing the
  // quarter note brings the flat back.
  c.ClickButton(Flat);
  EXPECT_EQ(c.CurrentSymbol, Flat);
  EXPECT_TRUE(c.PointerHidden);
  EXPECT_TRUE(SamePixels(c.PointerShape, c.Glyph(Flat)));
  c.ClickButton(QuarterNote);
  EXPECT_EQ(c.CurrentSymbol, QuarterNote);
  EXPECT_TRUE(SamePixels(c.PointerShape, c.Glyph(QuarterNote)));
  c.ClickButton(QuarterNote);
  EXPECT_FALSE(c.Down[QuarterNote]);
  EXPECT_EQ(c.CurrentSymbol, Flat);
  EXPECT_TRUE(SamePixels(c.PointerShape, c.Glyph(Flat)));

  // A rest releases flat and sharp; an accidental releases every rest.
  c.ClickButton(HalfRest);
  EXPECT_EQ(c.CurrentSymbol, HalfRest);
  EXPECT_FALSE(c.Down[Flat]);
  c.ClickButton(Sharp);
  EXPECT_EQ(c.CurrentSymbol, Sharp);
  EXPECT_FALSE(c.Down[HalfRest]);

  // One button down in a group: the half note releases the eighth note.
  c.ClickButton(EighthNote);
  c.ClickButton(HalfNote);
  EXPECT_FALSE(c.Down[EighthNote]);
  EXPECT_TRUE(c.Down[HalfNote]);
  EXPECT_TRUE(c.Down[Sharp]);
  EXPECT_EQ(c.CurrentSymbol, HalfNote);
  // Releasing the sharp while a note is chosen leaves nothing chosen.
  c.ClickButton(Sharp);
  EXPECT_EQ(c.CurrentSymbol, 0);
  EXPECT_FALSE(c.PointerHidden);
  EXPECT_TRUE(c.Down[HalfNote]);
  // Releasing the note with no accidental down: nothing chosen.
  c.ClickButton(HalfNote);
  EXPECT_EQ(c.CurrentSymbol, 0);

  // Showing again releases everything.
  c.ClickButton(WholeRest);
  c.Show();
  EXPECT_EQ(c.CurrentSymbol, 0);
  for (int t = 1; t <= kBeepSymbolCount; ++t) EXPECT_FALSE(c.Down[t]);
}

TEST(BeepComposer, ShapeFollowsThePointerAndLeavesNoTrace) {
  BeepComposer c;
  c.Show();
  const TFastDIB fresh = c.Picture;

  // Nothing chosen: the picture stays as it is.
  c.MouseMove(200, 70);
  EXPECT_TRUE(SamePixels(c.Picture, fresh));

  c.ClickButton(QuarterNote);
  const TFastDIB shape = c.Glyph(QuarterNote);
  // The shape stops 16 pixels from each edge.
  c.MouseMove(-50, 3);
  EXPECT_EQ(c.PointerX, 16);
  EXPECT_EQ(c.PointerY, 16);
  EXPECT_TRUE(SamePixels(c.Picture, WithShape(fresh, shape, 16, 16)));
  c.MouseMove(10000, 10000);
  EXPECT_EQ(c.PointerX, kScoreWidth - 16);
  EXPECT_EQ(c.PointerY, kScoreHeight - 16);

  // Back and forth over staves, notes and clefs.
  for (int i = 0; i < 60; ++i) c.MouseMove((i * 97) % kScoreWidth, (i * 31) % kScoreHeight);
  c.MouseMove(300, 60);
  EXPECT_TRUE(SamePixels(c.Picture, WithShape(fresh, shape, 300, 60)));

  // The chosen symbol changes while its shape shows: the next move still
  // removes the old shape; and so when nothing is chosen any more.
  c.ClickButton(WholeRest);
  c.MouseMove(100, 40);
  EXPECT_TRUE(SamePixels(c.Picture, WithShape(fresh, c.Glyph(WholeRest), 100, 40)));
  c.ClickButton(WholeRest);
  EXPECT_EQ(c.CurrentSymbol, 0);
  c.MouseMove(400, 90);
  EXPECT_TRUE(SamePixels(c.Picture, fresh));

  // Leaving the score draws it afresh.
  c.ClickButton(Sharp);
  c.MouseMove(120, 100);
  c.LeaveScore();
  EXPECT_EQ(c.PointerX, 0);
  EXPECT_TRUE(SamePixels(c.Picture, fresh));
}
