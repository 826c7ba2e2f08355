/*
 * These tests check the syntax colour palette and the memory block table with its ruler. The
 * palette tests go both ways between colours and pixels: a click gives a colour number, and a
 * drawn picture is sampled at chosen points. The settings test edits items by number and reads the
 * fields they change. The memory tests fill the table until it has no slot left, then check the
 * ruler's scale, bars, mouse addresses and pixels for one width, and its behaviour when there is
 * nothing to show.
 */
#include <gtest/gtest.h>

#include "ide/mem_blocks.h"
#include "ide/syntax_colours.h"

using namespace talvoc;
using namespace talvoc::ide;
using platform::Rgb;

namespace {
// Every entry differs in red and green, so a swatch drawn in the wrong place shows up. Entry 9,
// for example, is Rgb(90, 109, 7).
TSpectrumColours Colours() {
  TSpectrumColours c{};
  for (int i = 0; i < 16; ++i) c[i] = Rgb(static_cast<uint8_t>(i * 10), static_cast<uint8_t>(100 + i), 7);
  return c;
}
constexpr uint32_t kMenu = Rgb(240, 240, 240);
}  // namespace

TEST(SyntaxColours, PaletteClicksPickTheSwatch) {
  struct Case {
    // Swatches are 32 pixels square, eight to a row, and the lower row adds 8. So (40, 32) is
    // column 1 of the lower row, colour 9. Points right of the last column count as column 7,
    // which makes (300, 40) colour 15.
    int x, y, colour;
  } cases[] = {{300, 40, 15}, {300, 10, 7}, {0, 0, 0}, {40, 31, 1}, {40, 32, 9}, {255, 62, 15}};
  for (const Case& c : cases) EXPECT_EQ(PaletteColourAt(c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST(SyntaxColours, PaletteSwatchesAndTick) {
  platform::TFastDIB image;
  const TSpectrumColours colours = Colours();
  DrawColourPalette(image, colours, kMenu, 9, false);
  ASSERT_EQ(image.Width(), kPaletteWidth);
  ASSERT_EQ(image.Height(), kPaletteHeight);
  EXPECT_EQ(image.ColorAt(0, 0), Rgb(0, 0, 0));      // the frame
  EXPECT_EQ(image.ColorAt(1, 1), kMenu);             // the ground
  EXPECT_EQ(image.ColorAt(32 * 2 + 2, 2), Rgb(0, 0, 0));  // a swatch's frame
  // The sample points lie inside the swatch frames and left of the tick: for colour 9 the sample
  // is at x = 37, and the tick's cell starts at 45.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(image.ColorAt(32 * i + 5, 5), colours[i]) << i;
    EXPECT_EQ(image.ColorAt(32 * i + 5, 50), colours[i + 8]) << i;
  }
  // The tick on colour 9 (lower row, second swatch): top-left cell (45, 42).
  EXPECT_EQ(image.ColorAt(45 + 7, 42), Rgb(0, 0, 0));
  EXPECT_EQ(image.ColorAt(45 + 7, 43), Rgb(255, 255, 255));
  EXPECT_EQ(image.ColorAt(45, 42), colours[9]);  // "." leaves the swatch
  EXPECT_EQ(image.ColorAt(45 + 3, 50), Rgb(0, 0, 0));
  // Faded: no swatch keeps its colour.
  DrawColourPalette(image, colours, kMenu, 9, true);
  EXPECT_NE(image.ColorAt(5, 5), colours[0]);
  // Fading reaches the tick too, so its white pixel at (52, 43) must change.
  EXPECT_NE(image.ColorAt(45 + 7, 43), Rgb(255, 255, 255));
}

TEST(SyntaxColours, ItemsEditTheirSettings) {
  Settings s;
  SetItemColour(s, 0, 12);
  SetItemOn(s, 0, false);
  SetItemBold(s, 2, true);
  SetItemItalic(s, 2, false);
  SetItemColour(s, kForegroundItem, 3);
  SetItemColour(s, kBackgroundItem, 14);
  SetItemOn(s, kBackgroundItem, false);  // cannot be cleared
  EXPECT_EQ(s.Opt_KeywordsColour, 12);
  EXPECT_FALSE(s.Opt_HighlightKeywords);
  EXPECT_TRUE(s.Opt_CommentsBold);
  EXPECT_FALSE(s.Opt_CommentsItalic);
  EXPECT_EQ(s.Opt_Foreground, 3);
  EXPECT_EQ(s.Opt_Background, 14);
  EXPECT_TRUE(ItemOn(s, kBackgroundItem));
  EXPECT_FALSE(ItemBold(s, kForegroundItem));
}

TEST(MemoryBlocks, SlotsRowsAndTheFullTable) {
  auto table = std::make_unique<MemBlockTable>();
  EXPECT_EQ(table->AddBlock("Gnome.scr", 16384, 6912, MemBlockKind::Screen, 0, 0, true), 0);
  // An address of -1 stands for a block with no location, which the row shows as "n/a".
  EXPECT_EQ(table->AddBlock("nowhere", -1, 10, MemBlockKind::Map, 0, 0, false), 1);
  auto rows = table->Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Type, "Screen");
  EXPECT_EQ(rows[0].Location, "16384");
  EXPECT_EQ(rows[0].Status, "Not in memory");
  EXPECT_EQ(rows[1].Location, "n/a");
  EXPECT_EQ(rows[1].Type, "Map");
  table->DeleteBlock(0);
  EXPECT_EQ(table->Rows().size(), 1u);
  // One block is left after the deletion, so 254 more bring the table to 255 rows. The freed slot
  // 0 has to be used again for them all to fit.
  for (int i = 0; i < 254; ++i) EXPECT_NE(table->AddBlock("b", 0, 1, MemBlockKind::Raw, 0, 0, false), 255);
  // The 256th block: no slot left, nothing changes.
  EXPECT_EQ(table->AddBlock("extra", 0, 1, MemBlockKind::Raw, 0, 0, false), kNoMemBlockSlot);
  EXPECT_EQ(table->Rows().size(), 255u);
}

TEST(MemoryBlocks, RulerScaleBarsAndMouse) {
  EXPECT_EQ(RulerScale(537), 122);
  const auto bars = RulerBars(537, 23755, 23800);
  auto screen = std::find_if(bars.begin(), bars.end(), [](const RulerBar& b) { return b.Name == "Screen$"; });
  ASSERT_NE(screen, bars.end());
  EXPECT_EQ(screen->X, 138);
  EXPECT_EQ(RulerAddressAt(537, 2), 0);
  // Addresses start at x = 2 and grow by the scale for each pixel: (12 - 2) * 122 = 1220. Left of
  // that there is no address.
  EXPECT_EQ(RulerAddressAt(537, 12), 1220);
  EXPECT_FALSE(RulerAddressAt(537, 1));
  // Too narrow for a scale, or no program: nothing to draw, no division by zero.
  for (int width : {0, 1, 2}) {
    EXPECT_EQ(RulerScale(width), 0);
    EXPECT_TRUE(RulerBars(width, 23755, 23800).empty());
    platform::TFastDIB tiny(width, 80, 24);
    DrawRuler(tiny, 23755, 23800, 1, 1);
  }
  // The end address is equal to the start, below it, or one byte above it. For 23700 an unsigned
  // 16-bit difference would wrap to 65481 and look like a huge program.
  for (uint16_t eLine : {uint16_t{23755}, uint16_t{23700}, uint16_t{23756}}) {
    const auto noBasic = RulerBars(537, 23755, eLine);
    EXPECT_TRUE(std::none_of(noBasic.begin(), noBasic.end(), [](const RulerBar& b) { return b.Name == "Basic"; }));
  }
  platform::TFastDIB image(537, 80, 24);
  // The last argument is the mouse's x, which is why the line is looked for in column 200.
  DrawRuler(image, 23755, 23800, 1, 200);
  EXPECT_EQ(image.ColorAt(0, 0), Rgb(0, 0, 0));
  EXPECT_EQ(image.ColorAt(200, 40), Rgb(130, 0, 0));  // the mouse line
  EXPECT_EQ(image.ColorAt(300, 40), Rgb(187, 189, 187));  // the ground between regions
  EXPECT_EQ(image.ColorAt(138, 40), Rgb(0, 0, 0));        // the Screen$ bar's outline
  EXPECT_EQ(image.ColorAt(2, 7), Rgb(0, 0, 0));           // the first, long tick
  EXPECT_EQ(image.ColorAt(10, 7), Rgb(187, 189, 187));     // a short one ends higher
}
