// The editor font, Spectrum text drawing and the colour labels' texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/machine.h"
#include "files/test_util.h"
#include "ide/editor_font.h"
#include "platform/file_io.h"

using namespace talvoc;

namespace {

// A character set whose glyph for code c has every row equal to c, so a
// drawn glyph tells which code it came from.
std::vector<uint8_t> CodedCharset() {
  std::vector<uint8_t> cs(768);
  for (int i = 0; i < 768; ++i) cs[i] = static_cast<uint8_t>(32 + i / 8);
  return cs;
}

TSpectrumColours DefaultColours() {
  TSpectrumColours c{};
  for (int i = 0; i < 16; ++i) c[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);
  return c;
}

}  // namespace

TEST(EditorFont, DefaultsHoldTheCharsetBlocksAndMarkers) {
  const TEditorFont f = BuildDefaultEditorFont(CodedCharset());
  EXPECT_EQ(EditorGlyph(f, 'A')[0], 'A');
  // Block 128 + 5 (bits 0 and 2): top-right and bottom-right quarters.
  const uint8_t* block = EditorGlyph(f, 133);
  EXPECT_EQ(block[0], 0x0F);
  EXPECT_EQ(block[7], 0x0F);
  const uint8_t* both = EditorGlyph(f, 143);
  EXPECT_EQ(both[3], 0xFF);
  EXPECT_EQ(EditorGlyph(f, 170)[1], 0x3C);
  EXPECT_EQ(EditorGlyph(f, 171)[7], 0xFF);
  EXPECT_EQ(EditorGlyph(f, 150), nullptr);
  EXPECT_EQ(EditorGlyph(f, 172), nullptr);
}

TEST(EditorFont, LoadingAFontFile) {
  test::TempDir dir;
  test::RecordingUi ui;
  const TEditorFont defaults = BuildDefaultEditorFont(CodedCharset());
  TEditorFont f{};
  std::vector<uint8_t> font768(768, 0xAA);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "f.specchr", font768));
  EXPECT_TRUE(LoadEditorFont(f, defaults, dir / "f.specchr", true, ui));
  EXPECT_EQ(EditorGlyph(f, 'A')[0], 0xAA);
  EXPECT_EQ(EditorGlyph(f, 133)[0], 0x0F);  // block graphics and markers stay
  EXPECT_EQ(EditorGlyph(f, 170)[1], 0x3C);

  std::vector<uint8_t> tvc(785, 0x55);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "f.TVC", tvc));
  EXPECT_TRUE(LoadEditorFont(f, defaults, dir / "f.TVC", true, ui));
  EXPECT_EQ(EditorGlyph(f, ' ')[0], 0x55);
  EXPECT_TRUE(ui.messages.empty());

  tvc.pop_back();
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "short.tvc", tvc));
  EXPECT_FALSE(LoadEditorFont(f, defaults, dir / "short.tvc", true, ui));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Invalid Font File");
  EXPECT_EQ(ui.messages[0].text, "Your file 'short.tvc'\rDoes not appear to be a compatible\rfont file.");
  EXPECT_EQ(f, defaults);

  EXPECT_FALSE(LoadEditorFont(f, defaults, dir / "missing.specchr", true, ui));
  EXPECT_FALSE(LoadEditorFont(f, defaults, dir / "f.specchr", false, ui));
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(f, defaults);
}

class SpectrumText : public ::testing::Test {
 protected:
  TEditorFont font = BuildDefaultEditorFont(std::vector<uint8_t>(768, 0xF0));  // left half set
  TSpectrumColours colours = DefaultColours();
  platform::TFastDIB dib{32, 16, 32};
  uint32_t Ink(int i) const { return colours[i]; }
  void Draw(std::string_view text, int ink, int paper, int bright = 0, bool italic = false,
            const Machine* m = nullptr, bool machineCharset = false) {
    DrawSpectrumText(dib, 0, 1, text, ink, paper, bright, italic, machineCharset, font, colours, m);
  }
};

TEST_F(SpectrumText, ColourCodesAndContrast) {
  Draw(std::string("\x10\x02" "A", 3), 0, 7);
  EXPECT_EQ(dib.Pixel(0, 0), Ink(2));   // red ink
  EXPECT_EQ(dib.Pixel(4, 0), Ink(7));   // white paper
  Draw("A", 16, 1);
  EXPECT_EQ(dib.Pixel(0, 0), Ink(7));   // contrast to blue paper
  Draw("A", 2, 16);
  EXPECT_EQ(dib.Pixel(4, 0), Ink(7));   // contrast to red ink
  Draw("A", 1, 2, 1);
  EXPECT_EQ(dib.Pixel(0, 0), Ink(9));   // bright blue
}

TEST_F(SpectrumText, TransparentPaperAndItalic) {
  dib.Fill(0x12345678);
  Draw("A", 4, -1);
  EXPECT_EQ(dib.Pixel(0, 0), Ink(4));
  EXPECT_EQ(dib.Pixel(4, 0), 0x12345678u);
  dib.Fill(0);
  Draw("A", 4, 0, 0, true);
  EXPECT_EQ(dib.Pixel(0, 3), Ink(4));  // rows 0-3 in place
  EXPECT_EQ(dib.Pixel(3, 3), Ink(4));
  EXPECT_EQ(dib.Pixel(3, 4), Ink(0));  // rows 4-7 one column to the left
}

TEST_F(SpectrumText, MachineCharsetUntilACodeAbove127) {
  auto m = std::make_unique<Machine>();
  m->PutWord(23606, 0x8000 - 256);           // CHARS
  for (int i = 0; i < 768; ++i) m->Memory[0x8000 + i] = 0x0F;  // right half set
  Draw("A", 0, 7, 0, false, m.get(), true);
  EXPECT_EQ(dib.Pixel(0, 0), Ink(7));
  EXPECT_EQ(dib.Pixel(7, 0), Ink(0));
  Draw("A\x90" "A", 0, 7, 0, false, m.get(), true);
  EXPECT_EQ(dib.Pixel(16, 0), Ink(0));   // after 144 the editor font again
  EXPECT_EQ(dib.Pixel(23, 0), Ink(7));
}

// Bytes no table covers (codes above 171, colour parameters above 15)
// neither crash nor index past the palette.
TEST_F(SpectrumText, CodesAndColoursWithoutATableEntry) {
  Draw(std::string("\xAC\xFF" "A", 3), 0, 7);
  EXPECT_EQ(dib.Pixel(0, 0), Ink(0));  // the A lands first: 172 and 255 draw nothing
  Draw(std::string("\x10\xC8\x11\xFA\x13\x07" "A", 7), 0, 7);
  EXPECT_EQ(dib.Pixel(0, 0), Ink((200 & 15)));
  Draw("AB", 0, 7);
  DrawSpectrumText(dib, 28, 15, "ABC", 0, 7, 0, false, false, font, colours, nullptr);  // clipped
}

TEST(ColourLabel, RunsOfStyle) {
  auto runs = ColourTextRuns("a{b}c");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].Text, "b");
  EXPECT_TRUE(runs[1].Italic);
  EXPECT_FALSE(runs[2].Italic);

  runs = ColourTextRuns(std::string("\x19x\x19y", 4));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0].Bold);
  EXPECT_FALSE(runs[1].Bold);

  runs = ColourTextRuns(std::string("\x10\x02r\x11\x0Bq\x10", 7));  // colour 11 and a dangling code
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Colour, LabelColours[2]);
  EXPECT_EQ(runs[1].Colour, LabelColours[3]);
}
