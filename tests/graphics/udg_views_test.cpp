// The UDG editor's pictures, the film strip and the layout sums; the
// animation's frames, play orders and GIF.
#include "graphics/udg_views.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "files/test_util.h"
#include "graphics/udg_fixture.h"
#include "graphics/udg_animation.h"

namespace talvoc::graphics {
namespace {

using platform::TFastDIB;
using Bytes = std::vector<uint8_t>;
namespace colour = udg_colour;

using test::SetOf;

// Scans the whole picture and stops at the first exact match, so a false result proves that no
// cell boundary was drawn anywhere.
bool AnyRed(const TFastDIB& bmp) {
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if (bmp.Pixel(x, y) == colour::Red) return true;
  return false;
}

TEST(UdgViews, EditorImageGridLinesAndRedBoundaries) {
  // Sixteen bytes at 1 byte by 8 lines make two blank graphics, enough to fill the two-cell grid
  // set up further down.
  UdgSet set = SetOf(1, 8, Bytes(16, 0));
  UdgColours colours;
  // The editor needs 8 pixels * 20 plus 1 for the closing grid line, hence 161. The preview and
  // overlay are drawn 1:1 with a one-pixel border on each side, hence 8 + 2.
  TFastDIB editor(161, 161, 32), preview(10, 10, 32), overlay(10, 10, 32);
  RenderEditor(set, 20, 20, 0, colours, editor, preview, overlay);
  EXPECT_FALSE(AnyRed(editor));
  EXPECT_EQ(editor.Pixel(0, 0), colour::Black);
  EXPECT_EQ(editor.Pixel(160, 160), colour::Black);
  EXPECT_EQ(editor.Pixel(10, 10), colour::White);
  EXPECT_EQ(preview.Pixel(0, 0), colour::Black);
  EXPECT_EQ(preview.Pixel(1, 1), colour::White);

  set.SetupGrid(2, 1, 1, 8);
  // Two cells side by side are 16 pixels wide: 16 * 20 + 1 = 321 for the editor and 16 + 2 = 18
  // for the small pictures. The bitmaps are resized here, before rendering, to match the new grid.
  editor.SetSize(321, 161, 32);
  preview.SetSize(18, 10, 32);
  overlay.SetSize(18, 10, 32);
  RenderEditor(set, 20, 20, 0, colours, editor, preview, overlay);
  // x = 160 is where the two cells meet. The boundary is red except where a horizontal grid line
  // crosses it, at every 20th row, and there black wins. The outer edge at x = 320 stays black.
  for (int y = 1; y < 160; ++y)
    EXPECT_EQ(editor.Pixel(160, y), y % 20 == 0 ? colour::Black : colour::Red) << y;
  EXPECT_EQ(editor.Pixel(320, 50), colour::Black);
}

TEST(UdgViews, PixelCodesCursorOverlayAndMissingGraphics) {
  UdgSet set = SetOf(1, 8, Bytes(3 * 8, 0));
  set.SetupGrid(3, 1, 1, 8);
  set.GridCells = {1, 1, 7};  // graphic 7 is beyond the count: blank
  set.GraphicData(1)[0] = 0xC0;  // pixels (0, 0) and (1, 0)
  set.GraphicData(2)[0] = 0xA0;  // the overlay: (0, 0) and (2, 0)
  // Overlay cells use the same 1-based graphic numbers as the grid, and 0 means no overlay. Only
  // the first cell has one, so the second cell of graphic 1 shows the graphic alone.
  set.OverlayCells = {2, 0, 0};
  set.CursorGraphic = 1;
  set.CursorRow = 2;
  set.CursorByte = 0;
  // Bits count from the right, so bit 4 is pixel 7 - 4 = 3.
  set.CursorBit = 4;  // pixel (3, 2)
  UdgColours colours;
  TFastDIB editor(241, 81, 32), preview(26, 10, 32), overlay(26, 10, 32);
  RenderEditor(set, 10, 10, 0, colours, editor, preview, overlay);
  // Takes pixel coordinates across the whole grid and samples the middle of the 10 x 10 block,
  // clear of the grid lines at multiples of 10. Column 8 is thus the first pixel of the second
  // cell.
  const auto block = [&](int C, int R) { return editor.Pixel(10 * C + 5, 10 * R + 5); };
  EXPECT_EQ(block(0, 0), colour::Black);  // both
  EXPECT_EQ(preview.Pixel(1, 1), colour::DarkGrey);
  EXPECT_EQ(block(1, 0), colour::DarkGrey);  // the graphic only
  EXPECT_EQ(block(2, 0), colour::DimWhite);  // the overlay only
  // The border shifts the small pictures by one, so (3, 1) is pixel (2, 0), which is set in the
  // overlay only. The preview ignores it, while the overlay picture shows it in the shadow colour.
  EXPECT_EQ(preview.Pixel(3, 1), colour::White);
  EXPECT_EQ(overlay.Pixel(3, 1), colours.Shadow);
  EXPECT_EQ(overlay.Pixel(2, 1), colours.Menu);
  EXPECT_EQ(block(3, 2), colour::BrightWhite);  // the cursor, in both cells of graphic 1
  EXPECT_EQ(block(8 + 3, 2), colour::BrightWhite);
  for (int C = 16; C < 24; ++C) EXPECT_EQ(block(C, 0), colour::White) << "blank cell";
  // The overlay alone: the graphic's pixels go, the preview stays.
  set.OverlayOnly = true;
  RenderEditor(set, 10, 10, 0, colours, editor, preview, overlay);
  EXPECT_EQ(block(1, 0), colour::White);
  EXPECT_EQ(preview.Pixel(2, 1), colour::DarkGrey);
  // The drop target lights every cell of its graphic.
  set.OverlayOnly = false;
  // The fifth argument is the graphic under the drag, with 0 for none. Set pixels turn blue and
  // clear ones bright white, also in the second cell, where column 13 is clear.
  RenderEditor(set, 10, 10, 1, colours, editor, preview, overlay);
  EXPECT_EQ(block(1, 0), colour::Blue);
  EXPECT_EQ(block(8 + 5, 5), colour::BrightWhite);
}

TEST(UdgViews, StripColumnsCellsAndHitTesting) {
  UdgSet set = SetOf(1, 8, Bytes(21 * 8, 0));
  set.GraphicData(7)[0] = 0x80;
  UdgColours colours;
  // Cells repeat every 15 pixels and share their lines, so 6 columns by 4 rows need 91 x 61.
  // RenderStrip works out the column count from this width and stores it in the set.
  TFastDIB strip(6 * 15 + 1, 4 * 15 + 1, 32);
  RenderStrip(set, colours, strip);
  EXPECT_EQ(set.StripColumns, 6);
  // Graphic 7 has its cell at (0, 15), and the picture begins 4 pixels inside it, so (4, 19) is
  // its top left pixel.
  EXPECT_EQ(strip.Pixel(4, 19), colour::Black) << "graphic 7 starts row 1";
  // Spoils the pixel first, so that the next check can pass only if RenderStripCell really redraws
  // this one cell.
  strip.SetPixel(4, 19, colour::White);
  RenderStripCell(set, strip, 7, false);
  EXPECT_EQ(strip.Pixel(4, 19), colour::Black);
  EXPECT_EQ(strip.Pixel(2, 2), colour::BrightWhite) << "graphic 1 is current";
  EXPECT_EQ(strip.Pixel(17, 2), colour::White);
  // The result is a zero-based index, not a graphic number: column 1 of row 1 gives 1 * 6 + 1 = 7,
  // which is graphic 8. The last of 21 graphics is therefore index 20, and index 21 gives -1.
  EXPECT_EQ(StripIndexAt(set, 20, 20), 7);
  EXPECT_EQ(StripIndexAt(set, 40, 50), 20);
  EXPECT_EQ(StripIndexAt(set, 50, 50), -1) << "after the last graphic";
  // The count and the bytes change together: 4 graphics * 8 bytes = 32. With fewer graphics than
  // the width can hold, the column count drops to the number of graphics.
  set.GraphicCount = 4;
  set.GraphicBytes.resize(32);
  RenderStrip(set, colours, strip);
  EXPECT_EQ(set.StripColumns, 4);
  // 21 graphics in a 257-pixel client area: 16 columns, 2 rows, 241 x 31.
  const StripLayout l = LayoutStrip(SetOf(1, 8, Bytes(21 * 8, 0)), 257, 31, 17);
  // Seventeen cells would need 17 * 15 + 1 = 256 pixels and fit in 257. The expected 16 is what
  // remains after taking off the last argument: (257 - 17) / 15 = 16.
  EXPECT_EQ(l.Columns, 16);
  EXPECT_EQ(l.Rows, 2);
  EXPECT_EQ(l.BitmapWidth, 241);
  EXPECT_EQ(l.BitmapHeight, 31);
  EXPECT_FALSE(l.ScrollBar);
  // One graphic of 100 bytes is 800 pixels wide, far more than the 257 available, yet the column
  // count must not reach 0.
  EXPECT_EQ(LayoutStrip(SetOf(100, 8, Bytes(800, 0)), 257, 31, 17).Columns, 1) << "at least one column";
}

TEST(UdgViews, EditorLayoutKeepsWholeCells) {
  UdgSet set;
  EditorLayout l = LayoutEditor(set, 265, 249);
  // The image is a whole number of cells plus the closing line: 8 * 28 + 1 = 225. Panel space
  // beyond that is left unused.
  EXPECT_EQ(l.ImageWidth, 225);
  EXPECT_EQ(l.ImageHeight, 225);
  EXPECT_EQ(l.CellWidth, 28);
  // A panel smaller than the grid keeps one pixel a cell.
  set.SetupGrid(4, 4, 8, 64);
  // The grid is 4 * 8 * 8 = 256 pixels each way, so dividing the panel size by it would give 0.
  // With the floor of 1 the image becomes larger than the panel.
  l = LayoutEditor(set, 100, 50);
  EXPECT_EQ(l.CellWidth, 1);
  EXPECT_EQ(l.CellHeight, 1);
  EXPECT_EQ(l.ImageWidth, 4 * 64 + 1);
}

TEST(UdgFrameStrip, PictureThumbPagingAndClicks) {
  UdgSet set = SetOf(1, 8, Bytes(21 * 8, 0));
  set.GraphicData(5)[0] = 0x80;
  set.CurrentGraphic = 5;
  for (int i = 0; i < 3; ++i) set.AddFrame();
  FrameStrip strip;
  UdgColours colours;
  TFastDIB view(496, FrameStrip::PanelHeight(set), 32);
  EXPECT_EQ(view.Height(), 40);
  strip.Render(set, colours, view);
  EXPECT_EQ(strip.FrameScroll, 0);
  // A slot is 16 pixels wide with the picture 4 pixels in, so x = 36 is the left pixel of slot 2,
  // counted from 0.
  EXPECT_EQ(view.Pixel(16 * 2 + 4, 10), colour::Black) << "frame 2's graphic";
  EXPECT_EQ(view.Pixel(0, 10), colour::White) << "no separator at x = 0";
  EXPECT_EQ(view.Pixel(15, 10), colour::Black);
  EXPECT_EQ(view.Pixel(16, 10), colour::Black);
  EXPECT_EQ(view.Pixel(2, 2), colour::BrightWhite);
  EXPECT_EQ(view.Pixel(6, 2), colour::Black);
  EXPECT_EQ(view.Pixel(100, 10), colours.Menu) << "beyond the last slot";
  EXPECT_EQ(view.Pixel(200, 32), view.Pixel(0, 31)) << "the track, without a thumb";
  EXPECT_NE(view.Pixel(200, 32), colour::Black);

  // 100 frames: the thumb is 152 wide; paging right from 0 and from 1000.
  for (int i = 0; i < 97; ++i) set.AddFrame();
  strip.Render(set, colours, view);
  // The 100 frames and the empty slot take 101 * 16 = 1616 pixels, and 496 * 496 / 1616 rounds
  // down to 152.
  EXPECT_EQ(strip.ThumbWidth, 152);
  EXPECT_EQ(view.Pixel(10, 33), colour::Black);
  EXPECT_TRUE(strip.MouseDown(set, 300, 33, 496));
  EXPECT_EQ(strip.FrameScroll, 496);
  strip.FrameScroll = 1000;
  strip.Render(set, colours, view);
  strip.MouseDown(set, 495, 33, 496);
  // 1000 + 496 would pass the end, so the scroll stops at 1616 - 496 = 1120. Paging left from
  // there gives 1120 - 496 = 624.
  EXPECT_EQ(strip.FrameScroll, 1120);
  strip.MouseDown(set, 0, 33, 496);
  EXPECT_EQ(strip.FrameScroll, 624);

  // A click deletes a frame; a 5-pixel slide or the empty slot does not.
  strip.FrameScroll = 0;
  const int frames = set.FrameCount();
  // Deletion happens on release, and only if the mouse has hardly moved since the press. x = 20
  // lies in slot 1.
  strip.MouseDown(set, 20, 10, 496);
  EXPECT_FALSE(strip.MouseUp(set, 25, 10, 496));
  strip.MouseDown(set, 20, 10, 496);
  EXPECT_TRUE(strip.MouseUp(set, 22, 12, 496));
  EXPECT_EQ(set.FrameCount(), frames - 1);
  // Scrolls to the far right. Frames includes the empty slot, so x = 490 falls on that last slot.
  strip.FrameScroll = 16 * static_cast<int>(set.Frames.size()) - 496;
  strip.MouseDown(set, 490, 10, 496);
  EXPECT_FALSE(strip.MouseUp(set, 490, 10, 496));
}

TEST(UdgFrameStrip, DropZonesAndScrolling) {
  UdgSet set = SetOf(1, 8, Bytes(21 * 8, 0));
  set.CurrentGraphic = 2;
  set.AddFrame();
  set.AddFrame();  // frames 0, 1 and the empty slot 2
  FrameStrip strip;
  struct Case {
    int x, target;
  } zones[] = {{0, -1}, {2, -1}, {3, 1}, {13, 1}, {14, -2}, {15, -2}, {16, -2}, {20, 2}, {33, 3}, {47, 3}};
  for (Case c : zones) EXPECT_EQ(strip.DropTargetAt(set, c.x), c.target) << c.x;
  strip.FrameDropTarget = 3;
  ASSERT_TRUE(strip.Drop(set, 9, 496));
  // Filling the empty slot appends a new one, so the list always ends with graphic 0.
  EXPECT_EQ(set.Frames, (std::vector<UdgFrame>{{0, 2}, {0, 2}, {0, 9}, {0, 0}}));
  // Inserting before slot 1 moves the rest along and makes five entries. The later drop on target
  // 2 replaces Frames[1], so the size stays 5.
  strip.FrameDropTarget = -1;
  ASSERT_TRUE(strip.Drop(set, 4, 496));
  EXPECT_EQ(set.Frames.front().Graphic, 4);
  strip.FrameDropTarget = 2;
  ASSERT_TRUE(strip.Drop(set, 7, 496));
  EXPECT_EQ(set.Frames[1].Graphic, 7);
  EXPECT_EQ(set.Frames.size(), 5u);
  // A slot right of the view comes in with its right edge at the view's.
  strip.FrameScroll = 0;
  strip.ScrollIntoView(set, 40, 496);
  // Slot 40 ends at 41 * 16 = 656, giving a scroll of 160. The set has only 5 slots, so the index
  // is not checked against them. Slot 3 then lies to the left, and its left edge, 3 * 16 = 48,
  // becomes the scroll.
  EXPECT_EQ(strip.FrameScroll, 41 * 16 - 496);
  strip.ScrollIntoView(set, 3, 496);
  EXPECT_EQ(strip.FrameScroll, 48);
}

TEST(UdgFrameStrip, FramesBeyondTheCountAreBlank) {
  UdgSet set = SetOf(1, 8, Bytes(21 * 8, 0xFF));
  set.CurrentGraphic = 21;
  set.AddFrame();
  set.RestoreUndo();  // nothing to restore yet
  // Undo to a smaller set leaves the frame naming graphic 21.
  UdgSet small = SetOf(1, 8, Bytes(2 * 8, 0xFF));
  small.Frames = set.Frames;
  FrameStrip strip;
  UdgColours colours;
  TFastDIB view(100, 40, 32);
  strip.Render(small, colours, view);
  EXPECT_EQ(view.Pixel(4, 10), colour::White);
  UdgAnimation anim;
  anim.Build(small);
  // The frame is kept as a blank one, not dropped, so the play order and timing keep their length.
  ASSERT_EQ(anim.Count(), 1);
  TFastDIB frame;
  ASSERT_TRUE(anim.ScaledFrame(0, 1, frame));
  EXPECT_EQ(frame.Pixel(0, 0), 0u);
}

TEST(UdgAnimationPlay, LoopAndPingPongOrders) {
  const struct {
    int frames;
    bool pingPong;
    std::vector<int> order;
  } cases[] = {
      {3, false, {0, 1, 2, 0, 1, 2}},
      {3, true, {0, 1, 2, 2, 1, 0, 1, 2, 2, 1, 0}},
      {2, true, {0, 1, 1, 0, 1, 1, 0}},
      {1, true, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    UdgSet set = SetOf(1, 8, Bytes(8, 0));
    for (int i = 0; i < c.frames; ++i) set.AddFrame();
    UdgAnimation anim;
    anim.Build(set);
    std::vector<int> seen;
    for (size_t i = 0; i < c.order.size(); ++i) {
      // The index is recorded before each step, so the first entry also checks that Build starts
      // at frame 0. Each case has its own animation, so no direction carries over.
      seen.push_back(anim.FrameIndex);
      anim.Step(c.pingPong);
    }
    EXPECT_EQ(seen, c.order) << c.frames << (c.pingPong ? " ping-pong" : " loop");
  }
  UdgSet set = SetOf(1, 8, Bytes(8, 0));
  // The expected values fit 256 / 8 + 1 = 33 and, for 16 x 16 pixels, 256 / 16 + 1 = 17.
  EXPECT_EQ(UdgAnimation::SizeMaximum(set), 33);
  set.SetupGrid(1, 1, 2, 16);
  EXPECT_EQ(UdgAnimation::SizeMaximum(set), 17);
  UdgAnimation anim;
  anim.FrameWidth = anim.FrameHeight = 8;
  // 145 / 8 and 146 / 8 both round down to 18, while 145 / 800 would round down to 0.
  EXPECT_EQ(anim.FitScale(145, 146), 18);
  anim.FrameWidth = 800;
  EXPECT_EQ(anim.FitScale(145, 146), 1) << "never 0";
}

// giftext reads the frame count, the delays and the loop back; convert
// -coalesce gives the scaled frames.
TEST(UdgAnimationPlay, GifReadsBackWithOutsideTools) {
  for (const char* tool : {"giftext", "convert"}) {
    if (!talvoc::test::HaveTool(tool)) {
      // On a CI machine an absent tool must fail the test, as a skip there could go unnoticed.
      // Both macros leave the test at once.
      if (std::getenv("CI")) FAIL() << tool << " is not installed";
      GTEST_SKIP() << tool << " is not installed";
    }
  }
  UdgSet set = SetOf(1, 8, Bytes(4 * 8, 0));
  for (int g = 1; g <= 4; ++g) {
    // With one byte a line, byte g is row g. Each graphic has its ink in a different row, so
    // frames in the wrong order would be noticed.
    set.GraphicData(g)[g] = 0x81;
    set.CurrentGraphic = g;
    set.AddFrame();
  }
  UdgAnimation anim;
  anim.Build(set);
  const Bytes gif = anim.EncodeGif(3, 5);
  ASSERT_FALSE(gif.empty());
  talvoc::test::TempDir dir;
  const std::string path = (dir / "anim.gif").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before giftext opens it. Binary mode keeps newline bytes untouched.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(gif.data()),
                                              static_cast<std::streamsize>(gif.size()));
  const auto text = talvoc::test::RunTool("giftext -e " + path);
  ASSERT_EQ(text.status, 0) << text.err;
  const auto count = [&](const std::string& what) {
    // The pattern needs a name because the iterators keep a pointer to it.
    const std::regex pattern(what);
    return std::distance(std::sregex_iterator(text.out.begin(), text.out.end(), pattern), std::sregex_iterator());
  };
  EXPECT_EQ(count("Image #"), 4);
  // GIF delays count hundredths of a second, so the argument 5 comes out as 0.1 seconds a frame.
  EXPECT_EQ(count("DelayTime: 10"), 4) << text.out;
  EXPECT_EQ(count("application block"), 1) << text.out;
  // The application block loops for ever: NETSCAPE2.0, sub-block 1, count 0.
  const std::string loop = std::string("NETSCAPE2.0\x03\x01\x00\x00", 16);
  EXPECT_NE(std::string(gif.begin(), gif.end()).find(loop), std::string::npos);
  // -coalesce turns every frame into a full picture, and %d gives each its own text file, numbered
  // from 0.
  const auto convert = talvoc::test::RunTool("convert " + path + " -coalesce " + (dir / "f_%d.txt").string());
  ASSERT_EQ(convert.status, 0) << convert.err;
  for (int i = 0; i < 4; ++i) {
    std::ifstream in((dir / ("f_" + std::to_string(i) + ".txt")).string());
    const std::string out((std::istreambuf_iterator<char>(in)), {});
    // The ink of graphic i + 1: row i + 1, pixels 0 and 7, scaled 3 times.
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        const bool ink = y / 3 == i + 1 && (x / 3 == 0 || x / 3 == 7);
        // Each pixel has a line such as "3,4: (0,0,0". The leading newline stops "1,2: " from
        // matching inside "11,2: ".
        const std::string at = "\n" + std::to_string(x) + "," + std::to_string(y) + ": ";
        const size_t p = out.find(at);
        ASSERT_NE(p, std::string::npos) << at;
        // Only the start of the colour is compared, so whatever follows the three channels does
        // not matter.
        EXPECT_EQ(out.substr(p + at.size(), 15).find(ink ? "(0,0,0" : "(197,199,197"), 0u) << i << at << out.substr(p, 40);
      }
  }
}

}  // namespace
}  // namespace talvoc::graphics
