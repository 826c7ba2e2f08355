// The printed listing in colour: the program read from its bytes into rows
// of pieces in the listing's colour classes.
#include <gtest/gtest.h>

#include "basic/program_fixture.h"
#include "ide/listing_print_image.h"

using namespace talvoc;
using namespace talvoc::ide;
using talvoc::testing::BasicAreas;
using talvoc::testing::LineRecordBytes;
using talvoc::testing::TypedLine;

namespace {

// The rows as text, and under each character its class: L line number,
// K keyword, F function, C comment, S symbol, V variable, U undefined
// variable, N number, Q string; blanks carry none.
struct Picture {
  std::vector<std::string> text, classes;
};

Picture Draw(const std::vector<ListingPrintRow>& rows) {
  static const char kLetters[] = "KFCSVUNLQ";
  Picture p;
  for (const ListingPrintRow& row : rows) {
    std::string t, c;
    for (const ListingPiece& piece : row) {
      EXPECT_GE(piece.Column, static_cast<int>(t.size())) << "pieces overlap";
      t.resize(piece.Column, ' ');
      c.resize(piece.Column, ' ');
      t += piece.Text;
      c += std::string(piece.Text.size(), kLetters[static_cast<int>(piece.Class)]);
    }
    p.text.push_back(t);
    p.classes.push_back(c);
  }
  return p;
}

Picture Rows(BasicAreas& b, const std::string& program, int width = 80, VarExistsFn vars = nullptr) {
  b.Layout(program, "", "");
  return Draw(ListingColourRows(b.m, width, vars));
}

}  // namespace

TEST(ListingPrintImage, ClassesStatementsAndThen) {
  BasicAreas b;
  const VarExistsFn onlyA = [](std::string_view n) { return n == "a"; };
  Picture p = Rows(b, TypedLine(10, "PRINT a: PRINT b1$;\"x\"") + TypedLine(200, "IF a<=12.5 THEN GO TO 10"), 80,
                   onlyA);
  ASSERT_EQ(p.text.size(), 4u);
  EXPECT_EQ(p.text[0], "  10 PRINT a:");
  EXPECT_EQ(p.classes[0], "  LL KKKKK VS");
  EXPECT_EQ(p.text[1], "     PRINT b1$;\"x\"");
  EXPECT_EQ(p.classes[1], "     KKKKK UUUSQQQ");
  EXPECT_EQ(p.text[2], " 200 IF a<=12.5 THEN");
  EXPECT_EQ(p.classes[2], " LLL KK VSSNNNN KKKK");
  EXPECT_EQ(p.text[3], "     GO TO 10");
  EXPECT_EQ(p.classes[3], "     KK KK NN");

  // The variables of the program's own area, names in any letter case.
  b.Layout(TypedLine(10, "LET Total=t"), std::string("\xB4ota\xEC\0\0\1\0\0", 10), "");
  p = Draw(ListingColourRows(b.m, 80, ProgramVariables(b.m)));
  EXPECT_EQ(p.classes[0], "  LL KKK VVVVVSU");
}

TEST(ListingPrintImage, CommentsFunctionsAndTokensInStrings) {
  BasicAreas b;
  // REM text keeps its characters and spells out tokens; hidden numbers are skipped.
  Picture p = Rows(b, LineRecordBytes(5, "\xEA" "ab \xF5" "1" + talvoc::testing::HiddenInt(1)) +
                          TypedLine(6, "DEF FN f(x)=FN g(x)") +
                          LineRecordBytes(7, "\xF5\"A\xF5\xA3\""));
  ASSERT_EQ(p.text.size(), 3u);
  EXPECT_EQ(p.text[0], "   5 REM ab PRINT 1");
  EXPECT_EQ(p.classes[0], "   L KKK CC CCCCC C");
  EXPECT_EQ(p.text[1], "   6 DEF FN f(x)=FN g(x)");
  EXPECT_EQ(p.classes[1], "   L KKK KK FSUSSKK FSUS");
  // 48K: PRINT inside the string is spelled out, code 163 stays a character.
  EXPECT_EQ(p.text[2], "   7 PRINT \"APRINT \xA3\"");
  EXPECT_EQ(p.classes[2], "   L KKKKK QQQQQQQ QQ");
  b.m.Is128KMode = 1;
  EXPECT_EQ(Draw(ListingColourRows(b.m, 80, nullptr)).text[2], "   7 PRINT \"APRINT SPECTRUM \"");
}

TEST(ListingPrintImage, LongPiecesGoOnAfterFiveBlanks) {
  BasicAreas b;
  Picture p = Rows(b, TypedLine(10, "PRINT \"abcdefghijklmnopqrstuvwxyz\""), 20);
  ASSERT_EQ(p.text.size(), 3u);
  EXPECT_EQ(p.text[0], "  10 PRINT \"abcdefgh");
  EXPECT_EQ(p.text[1], "     ijklmnopqrstuvw");
  EXPECT_EQ(p.text[2], "     xyz\"");
  // A keyword that starts past the edge goes on in the next row.
  p = Rows(b, TypedLine(10, "PRINT 1234567: PRINT"), 14);
  EXPECT_EQ(p.text[0], "  10 PRINT 123");
}

TEST(ListingPrintImage, DamagedLinesEndWithTheirLine) {
  BasicAreas b;
  // An open string, a number without its hidden form, a record running past VARS.
  const std::string program = LineRecordBytes(1, "\xF5\"open") + LineRecordBytes(2, "\xF5" "12+3") +
                              std::string("\x00\x03\xFF\x00\xF5", 5);
  Picture p = Rows(b, program, 40);
  ASSERT_EQ(p.text.size(), 3u);
  EXPECT_EQ(p.text[0], "   1 PRINT \"open");
  EXPECT_EQ(p.text[1], "   2 PRINT 12+3");
  EXPECT_EQ(p.classes[1], "   L KKKKK NNNN");
  EXPECT_EQ(p.text[2], "   3 PRINT");
  // Tiny widths still end.
  EXPECT_FALSE(Rows(b, TypedLine(10, "PRINT \"abcdefghijklmnop\""), 0).text.empty());
}

TEST(ListingPrintImage, PictureInClassColoursOrInBlack) {
  BasicAreas b;
  b.Layout(TypedLine(10, "PRINT a: PRINT \"x\""), "", "");
  // Every glyph a solid block, so each drawn cell shows its colour.
  const std::vector<uint8_t> solid(768, 0xFF);
  const TEditorFont font = BuildDefaultEditorFont(solid);
  TSpectrumColours colours{};
  for (int i = 0; i < 16; ++i) colours[i] = platform::Rgb(static_cast<uint8_t>(i), 100, 100);
  Settings s;
  s.Opt_KeywordsColour = 3;
  s.Opt_VarsUnDefColour = 2;
  s.Opt_StringsColour = 5;
  const std::vector<std::string> lines = {"  10 PRINT a:", "     PRINT \"x\""};
  platform::TFastDIB pic = ListingPrintImage(lines, b.m, s, font, colours, nullptr);
  ASSERT_EQ(pic.Width(), 14 * 8);
  ASSERT_EQ(pic.Height(), 2 * 8);
  auto cell = [&](int col, int row) { return pic.Pixel(col * 8 + 3, row * 8 + 4); };
  EXPECT_EQ(cell(5, 0), colours[3]);   // PRINT
  EXPECT_EQ(cell(11, 0), colours[2]);  // a, not a variable yet
  EXPECT_EQ(cell(4, 0), platform::Rgb(255, 255, 255));  // a blank: no paper
  EXPECT_EQ(cell(11, 1), colours[5]);  // "x"
  // Bold keywords are drawn again a pixel to the right: into the next cell.
  EXPECT_EQ(pic.Pixel(10 * 8, 4), colours[3]);

  // Without colours the printed lines are drawn in black on bright white.
  s.Opt_SyntaxHightlight = false;
  pic = ListingPrintImage(lines, b.m, s, font, colours, nullptr);
  EXPECT_EQ(cell(5, 0), colours[8]);  // bright black
  EXPECT_EQ(cell(4, 0), colours[8]);  // blanks too are solid glyphs here
  EXPECT_EQ(cell(13, 0), platform::Rgb(255, 255, 255));  // past the line's end
}
