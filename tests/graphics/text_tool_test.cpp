// The text tool's layout: Spectrum text placed by its inked pixels, turned
// on the dial, written as ink or as a selection, and Cancel.
#include <gtest/gtest.h>

#include <fstream>

#include "graphics/text_tool.h"
#include "paint_fixture.h"

namespace talvoc::graphics {
namespace {

using test::PaintBench;
using test::TempDir;

// Offset 0x3D00 is 15616, where the 48K ROM keeps its character shapes from the space onwards. The
// array starts zeroed and EXPECT does not stop the run, so a missing ROM records a failure and
// returns a blank font.
SpectrumFont RomFont() {
  SpectrumFont font{};
  std::ifstream rom(std::string(TALVOC_ROM_DIR) + "/48.rom", std::ios::binary);
  EXPECT_TRUE(rom) << "the 48K ROM is missing (make setup fetches it)";
  rom.seekg(0x3D00);
  rom.read(reinterpret_cast<char*>(font.data()), static_cast<std::streamsize>(font.size()));
  return font;
}

// Both edges are inclusive, hence the + 1 in Width and Height. The start values lie beyond the
// opposite sides, so the first inked pixel replaces all four, and a right edge still at -1 means
// no ink was found. Width and Height mean nothing on an empty box.
struct InkBox {
  int left = 256, top = 192, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

InkBox InkOf(const TScrImage& im) {
  InkBox b;
  for (int x = 0; x < 256; ++x)
    for (int y = 0; y < 192; ++y)
      if (im.Pixel(x, y)) b.left = std::min(b.left, x), b.right = std::max(b.right, x), b.top = std::min(b.top, y),
                          b.bottom = std::max(b.bottom, y);
  return b;
}

// The tool is built on the paint member of the base class, which is constructed before it and
// destroyed after it.
struct TextBench : PaintBench {
  TextTool text{paint};
  TextBench() {
    text.BuiltInFont = RomFont();
    text.SinclairFont = text.BuiltInFont;
    text.SinclairType = true;
  }
  // The position and lines must be set before Open, which draws the preview at once: the tests
  // measure the ink straight after this call.
  void Write(int x, int y, std::vector<std::string> lines) {
    text.TextX = x, text.TextY = y;
    text.Lines = std::move(lines);
    text.Open();
  }
};

// With the anchor at (100, 50) the leftmost ink lands in column 102 and the lowest in row 49,
// whatever blank margin the character cells have.
TEST(TextTool, SinclairTextSitsBesideTheAnchorByItsInk) {
  TextBench b;
  b.Write(100, 50, {"Hello"});
  const InkBox box = InkOf(b.image());
  EXPECT_EQ(box.left, 102);
  EXPECT_EQ(box.bottom, 49);
  EXPECT_FALSE(b.image().HasSelection);
  EXPECT_EQ(b.services.renders, 2);  // NewScrImage's and the preview's
}

TEST(TextTool, CharactersOutsideTheFontShowAsAQuestionMark) {
  const SpectrumFont font = RomFont();
  TextRaster a{32, 8, std::vector<uint8_t>(256)}, q = a;
  TextTool::DrawSinclairText(a, 0, 0, std::string("\x01\x80\xFF", 3), font);
  TextTool::DrawSinclairText(q, 0, 0, "???", font);
  EXPECT_EQ(a.Pixels, q.Pixels);
  // Two untouched rasters would also compare equal, so this proves that the question marks really
  // drew something.
  EXPECT_NE(std::count(q.Pixels.begin(), q.Pixels.end(), 7), 0);
}

TEST(TextTool, AnEmptyMemoChangesNothing) {
  for (bool asSelection : {false, true}) {
    TextBench b;
    b.text.AsSelection = asSelection;
    b.image().Pixel(3, 3) = 1;
    // A full copy of the image, so that the checks after Write compare against the state just
    // before it.
    const TScrImage before = b.image();
    b.Write(100, 50, {});
    EXPECT_EQ(b.image().Pixels, before.Pixels);
    EXPECT_EQ(b.image().Attrs, before.Attrs);
    EXPECT_FALSE(b.image().HasSelection);
  }
}

TEST(TextTool, TurningNinetyDegreesSwapsTheBoxsSides) {
  TextBench b;
  b.Write(100, 100, {"Text"});
  const InkBox flat = InkOf(b.image());
  // On a 79 x 79 dial the centre is (39, 39). SetDialAngle also redraws, and the flat text must be
  // gone by then: "Text" is wider than it is high, so leftovers would spoil the swapped
  // measurements.
  b.text.SetDialAngle(39, 0, 79, 79);  // straight above: 450
  EXPECT_EQ(b.text.TextAngle, 450);
  const InkBox turned = InkOf(b.image());
  EXPECT_EQ(turned.Width(), flat.Height());
  EXPECT_EQ(turned.Height(), flat.Width());
  EXPECT_EQ(turned.left, 102);
  EXPECT_EQ(turned.bottom, 99);
  // Anticlockwise: flat pixel (x, y) of the box is at (y, width - 1 - x).
  TScrImage flatImage;
  // Setting TextAngle directly draws nothing, so each change needs its own render call. The second
  // one uses 90 and is compared at the box measured for 450, which holds because the two are the
  // same turn.
  b.text.TextAngle = 0;
  b.text.RenderTextToImage();
  flatImage = b.image();
  b.text.TextAngle = 90;
  b.text.RenderTextToImage();
  // For example the flat box's left column, x = 0, must become the bottom row of the turned box,
  // and its top row, y = 0, the left column.
  for (int x = 0; x < flat.Width(); ++x)
    for (int y = 0; y < flat.Height(); ++y)
      ASSERT_EQ(flatImage.Pixel(flat.left + x, flat.top + y),
                b.image().Pixel(turned.left + y, turned.top + flat.Width() - 1 - x))
          << x << "," << y;
}

// Angles grow anticlockwise from 180 on the left through 270 below and 360 on the right to 450
// straight above, so right gives 360 rather than 0 and above gives 450 rather than 90.
TEST(TextTool, DialPoints) {
  TextBench b;
  const struct {
    int x, y, angle;
  } cases[] = {{39, 0, 450}, {78, 39, 360}, {0, 39, 180}, {39, 78, 270}};
  for (auto c : cases) {
    b.text.SetDialAngle(c.x, c.y, 79, 79);
    EXPECT_EQ(b.text.TextAngle, c.angle) << c.x << "," << c.y;
  }
}

// Text placed right or low and turned stays, cut only by the screen edge.
TEST(TextTool, TextTurnedFarFromTheOriginStaysOnTheScreen) {
  TextBench b;
  b.text.TextAngle = 90;
  b.Write(200, 150, {"AB"});
  const InkBox box = InkOf(b.image());
  ASSERT_FALSE(box.Empty());
  EXPECT_EQ(box.left, 202);
  EXPECT_EQ(box.bottom, 149);
  b.text.TextAngle = 180;
  // An anchor at column 250 leaves too little room for nine characters, so ink must reach column
  // 255 and be cut there.
  b.Write(250, 185, {"Wide text"});
  const InkBox cut = InkOf(b.image());
  ASSERT_FALSE(cut.Empty());
  EXPECT_EQ(cut.right, 255);
}

TEST(TextTool, NewSelectionAndCancelRestoresEverything) {
  TextBench b;
  TScrImage& im = b.image();
  im.Pixel(120, 30) = 1;
  im.Attrs[5] = 0x47;
  b.paint.SelectRectangle(0, 0, 16, 16, 0);
  // The snapshot is taken while the 16 x 16 selection floats, so Cancel has to bring back the
  // lifted pixels, the attributes and the selection itself, not just the picture.
  const TScrImage before = im;
  b.text.AsSelection = true;
  b.paint.CurInk = 2;
  b.Write(100, 50, {"Hi"});
  // The old selection is dropped, the text is the new one.
  EXPECT_TRUE(im.HasSelection);
  EXPECT_EQ(im.SelX, 102);
  EXPECT_EQ(im.SelY + im.SelHeight - 1, 49);
  // SelMask and SelAttrs share one index, so the position of the first selected cell also finds
  // its attribute. The low three bits hold the INK, which must be CurInk.
  EXPECT_EQ(im.SelAttrs[std::find(im.SelMask.begin(), im.SelMask.end(), 1) - im.SelMask.begin()] & 7, 2);
  EXPECT_TRUE(b.text.Close());  // Cancel: the Select tool follows
  EXPECT_EQ(b.paint.CurrentTool, 13);
  EXPECT_EQ(im.Pixels, before.Pixels);
  EXPECT_EQ(im.Attrs, before.Attrs);
  EXPECT_EQ(im.HasSelection, before.HasSelection);
  EXPECT_EQ(std::tie(im.SelX, im.SelY, im.SelWidth, im.SelHeight),
            std::tie(before.SelX, before.SelY, before.SelWidth, before.SelHeight));
  EXPECT_EQ(im.SelMask, before.SelMask);
  EXPECT_EQ(b.services.undoNames.back(), "Text");

  // Okay keeps the text (painted into the image: no selection takes it).
  b.paint.DropSelection();
  b.text.AsSelection = false;
  b.Write(100, 50, {"Hi"});
  // Clearing TextPending is what makes Close keep the text. The earlier Close, called without this
  // step, put the old image back and returned true.
  b.text.TextPending = false;
  EXPECT_FALSE(b.text.Close());
  EXPECT_EQ(b.paint.CurrentTool, 18);
  EXPECT_EQ(InkOf(im).left, 102);
  EXPECT_EQ(InkOf(im).bottom, 49);
}

TEST(TextTool, FontFilesShortAndMissing) {
  TextBench b;
  TempDir dir;
  const auto path = dir.path() / "Bold.fnt";
  {
    // The inner block closes the stream, so all 768 bytes are on disk before the font is read.
    std::ofstream f(path, std::ios::binary);
    f << std::string(768, '\x55');
  }
  const std::vector<std::string> names = b.text.GatherSinclairFonts(dir.path());
  ASSERT_EQ(names, (std::vector<std::string>{"Bold", "Default Sinclair"}));
  EXPECT_EQ(b.text.SinclairFontFiles[0], path.string());
  ASSERT_TRUE(b.text.ChooseSinclairFont("Bold"));
  EXPECT_EQ(b.text.SinclairFont[767], 0x55);
  ASSERT_TRUE(b.text.ChooseSinclairFont("Default Sinclair"));
  EXPECT_EQ(b.text.SinclairFont, b.text.BuiltInFont);

  // A file cut short since the list was made fills only the bytes it has.
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << std::string(10, '\xAA');
  }
  ASSERT_TRUE(b.text.ChooseSinclairFont("Bold"));
  EXPECT_EQ(b.text.SinclairFont[9], 0xAA);
  // Byte 10 is the first one the short file lacks. The built-in font was in use before this call,
  // so the byte still matches it.
  EXPECT_EQ(b.text.SinclairFont[10], b.text.BuiltInFont[10]);
  EXPECT_EQ(b.text.SinclairFontName, "Bold");

  // One that cannot be opened keeps the previous font.
  b.text.ChooseSinclairFont("Default Sinclair");
  // The list made earlier still names the file, so the failure comes from opening it and not from
  // an unknown name.
  std::filesystem::remove(path);
  EXPECT_FALSE(b.text.ChooseSinclairFont("Bold"));
  EXPECT_EQ(b.text.SinclairFont, b.text.BuiltInFont);
  EXPECT_EQ(b.text.SinclairFontName, "Default Sinclair");
}

}  // namespace
}  // namespace talvoc::graphics
