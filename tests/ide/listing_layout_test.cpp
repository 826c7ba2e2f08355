// The layout pass (rows, columns, indentation, the cursor's row fields,
// the mouse mapping), the drawing of marks and codes, keys that move the
// cursor and the selection, search, prediction and the string operations.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/machine.h"
#include "files/settings.h"
#include "ide/keyword_prediction.h"
#include "ide/listing_editor.h"
#include "ide/listing_paint.h"
#include "../basic/spectrum48.h"
#include "core/testdata.h"

namespace talvoc::ide {
namespace {

struct Host : ListingEditorHost {
  struct Area {
    int x, y, width, height;
    bool ruler;
  };
  std::vector<Area> Areas;  // what RepaintArea was asked
  void RepaintArea(int x, int y, int width, int height, bool ruler) override {
    Areas.push_back({x, y, width, height, ruler});
  }
  int Breakpoint = 0, BreakLine = -1, BreakStatement = 0;
  int BreakpointState(int line, int statement) override {
    return line == BreakLine && statement == BreakStatement ? Breakpoint : 0;
  }
};

class Layout : public ::testing::Test {
 protected:
  Layout() : m_(std::make_unique<Machine>()), ed_(*m_, s_, &host_) {
    s_.Opt_Predictive = false;
    s_.Opt_CharacterRuler = false;
    m_->ProgramActive = 0;
    m_->EmuState = esNormal;
    ed_.SetViewSize(640, 400);
    // The editor's font is built from the ROM's character set.
    if (auto rom = talvoc::testing::LoadRom48()) std::copy(rom->begin(), rom->end(), m_->Rom48Image.begin());
  }
  bool HaveFont() const { return m_->Rom48Image[0x3D00 + 8 * 33 + 2] != 0; }
  void Set(std::string text, int cursor = 1) {
    ed_.EditText = std::move(text);
    ed_.ListingCopy = ed_.EditText;
    ed_.UpdateCursorPos(cursor, false);
    ed_.DrawListing(false);
  }
  // Sets the text with the cursor on the first occurrence of needle.
  void SetAt(std::string text, std::string_view needle) {
    Set(std::move(text));
    ed_.UpdateCursorPos(Pos(needle), false);
    ed_.DrawListing(false);
  }
  int Pos(std::string_view needle, int nth = 1) const {
    size_t at = std::string::npos;
    for (int i = 0; i < nth; ++i) at = ed_.EditText.find(needle, at == std::string::npos ? 0 : at + 1);
    return static_cast<int>(at) + 1;
  }
  // (row, column) where a position is drawn.
  std::pair<int, int> Cell(int pos) const { return {ed_.RowOfPos(pos), ed_.ColumnOfPos(pos)}; }

  Settings s_;
  Host host_;
  std::unique_ptr<Machine> m_;
  ListingEditor ed_;
};

TEST_F(Layout, TheBlinkShowsTheCursorCellAgainAndLeavesTheRuler) {
  s_.Opt_CharacterRuler = true;
  ed_.SetRulerWidth(640, 40);
  ed_.CursorVisible = true;
  Set("10 PRINT 1\r", 4);
  ed_.DrawListing(true);
  ASSERT_FALSE(host_.Areas.empty()) << "the cursor was not drawn";
  EXPECT_TRUE(host_.Areas.back().ruler) << "a drawn cursor shows its ruler";
  host_.Areas.clear();
  for (int i = 0; i < 2; ++i) ed_.BlinkTimer();
  ASSERT_EQ(host_.Areas.size(), 2u);
  for (const Host::Area& a : host_.Areas) {
    EXPECT_FALSE(a.ruler);
    EXPECT_EQ(a.width, 8);
    EXPECT_EQ(a.height, 8);
  }
}

TEST_F(Layout, RowsColumnsAndIndentation) {
  struct Case {
    bool indent;
    const char* text;
    const char* at;
    int nth;
    int row, column;
  } cases[] = {
      {false, "10 PRINT 1: PRINT 2\r", "10", 1, 0, 3},
      {false, "10 PRINT 1: PRINT 2\r", ":", 1, 0, 13},         // the colon ends its row
      {false, "10 PRINT 1: PRINT 2\r", " PRINT 2", 1, 1, 5},   // the blank under the blank
      {false, "10 IF A THEN PRINT 1\r", "THEN", 1, 0, 11},
      {false, "10 IF A THEN PRINT 1\r", " PRINT", 1, 1, 5},
      {true, "10 IF A THEN PRINT 1\r20 STOP\r", " PRINT", 1, 1, 9},
      {true, "10 IF A THEN PRINT 1\r20 STOP\r", "20", 1, 2, 3},   // the next line is not indented
      {true, "10 FOR i=1 TO 2: PRINT i: NEXT i\r", " PRINT", 1, 1, 9},
      {true, "10 FOR i=1 TO 2: PRINT i: NEXT i\r", " NEXT", 1, 2, 5},  // lines up with its FOR
      {false, "5 STOP\r", "5", 1, 0, 4},
      {false, "9999 STOP\r", "9999", 1, 0, 1},
      {false, "10 PRINT \"a:b\": REM x: y\r", " REM", 1, 1, 5},  // one break only
      {false, "10 PRINT \"a:b\": REM x: y\r", "y", 1, 1, 13},
  };
  for (const Case& c : cases) {
    s_.Opt_Indenting = c.indent;
    s_.Opt_IndentSize = 4;
    Set(c.text);
    const int p = Pos(c.at, c.nth);
    EXPECT_EQ(Cell(p), std::make_pair(c.row, c.column)) << c.text << " at " << c.at;
  }
}

TEST_F(Layout, CursorRowFields) {
  Set("10 PRINT 1: PRINT 2\r20 STOP\r");
  ed_.UpdateCursorPos(Pos("2\r"), false);
  ed_.DrawListing(false);
  EXPECT_EQ(ed_.CursorLineStart, Pos(" PRINT 2"));
  EXPECT_EQ(ed_.PrevRowStart, 1);
  EXPECT_EQ(ed_.CursorBasicLineStart, 1);
  EXPECT_EQ(ed_.CursorBasicLineEnd, Pos("\r"));
  EXPECT_EQ(ed_.CursorLine, 10);
  EXPECT_EQ(ed_.CursorStatement, 2);
  EXPECT_EQ(ed_.CursorRow, 1);
  EXPECT_EQ(ed_.FirstVisiblePos, 1);
  EXPECT_EQ(ed_.GetCurrentEditorLine(), " PRINT 2");
  ed_.UpdateCursorPos(Pos("RINT 2"), false);
  EXPECT_EQ(ed_.StatusText.substr(0, 45), "Project Untitled, Line 10:2, Char 3, Address ");
  // The mode letter where a keyword is expected, shared with the machine.
  Set("10 \r", 4);
  ed_.UpdateParseText();
  EXPECT_EQ(ed_.CursorMode, 'K');
  EXPECT_EQ(m_->CursorMode, 'K');
  // Inside a literal: its quotes, counted from the row's start.
  Set("10 PRINT \"abc\"\r");
  ed_.UpdateCursorPos(Pos("b"), false);
  ed_.DrawListing(false);
  EXPECT_TRUE(ed_.CursorInString);
  EXPECT_EQ(ed_.CursorStringStart, 10);
  EXPECT_EQ(ed_.CursorStringEnd, 14);
  EXPECT_EQ(ed_.StringIndent, 2);
}

TEST_F(Layout, MouseFindsWhatWasDrawn) {
  s_.Opt_Indenting = true;
  for (int scale : {1, 2}) {
    s_.Opt_FontScale = scale;
    Set("10 FOR i=1 TO 2: PRINT i: NEXT i\r20 IF a THEN PRINT \"x\"\r30 REM done\r");
    const int cell = 8 * scale;
    for (int p = 1; p <= TextLength(ed_.EditText); ++p) {
      auto [row, column] = Cell(p);
      EXPECT_EQ(ed_.PointToTextPos(column * cell + 1, row * cell + 1), p) << "scale " << scale << " pos " << p;
    }
    // Far right of a row: its last character; below the text: the end.
    EXPECT_EQ(ed_.PointToTextPos(600, 1), Pos(":"));
    EXPECT_EQ(ed_.PointToTextPos(10, 300), TextLength(ed_.EditText));
  }
}

TEST_F(Layout, ListingOfAFullProgramKeepsIntPositions) {
  std::string text;
  for (int line = 1; text.size() < 70000; ++line)
    text += std::to_string(line) + " PRINT \"" + std::string(40, 'x') + "\": LET a=" + std::to_string(line) + "\r";
  Set(text);
  const int last = TextLength(ed_.EditText) - 2;
  ed_.UpdateCursorPos(last, false);
  ed_.DrawListing(false);
  EXPECT_EQ(ed_.CursorPos, last);
  EXPECT_GT(ed_.CursorLine, 1000);
  int line = ed_.CursorLine, statement = 2;
  EXPECT_GT(ed_.LineStatementToPos(line, statement), 65535);
}

// Whether the cell at (column, row) of the image holds what DrawRulerText
// draws for text there.
bool CellShowsTiny(const platform::TFastDIB& image, int column, int row, std::string_view text,
                   uint32_t ink) {
  platform::TFastDIB expect(image.Width(), image.Height(), 32);
  expect.Fill(0);
  DrawRulerText(expect, text, column * 8, ink, row * 8 + 1);
  for (int y = row * 8; y < row * 8 + 8; ++y)
    for (int x = column * 8; x < column * 8 + 8; ++x)
      if (expect.Pixel(x, y) == ink && image.Pixel(x, y) != ink) return false;
  return true;
}

TEST_F(Layout, ControlCodesMarksAndSelectionAreDrawn) {
  Set(std::string("10 PRINT \x10\x02\"a\": PRINT 2\r20 STOP\r"));
  ed_.DrawListing(true);
  const uint32_t ink = ed_.Palette[0];
  const int ink10 = ed_.ColumnOfPos(Pos("\x10"));
  EXPECT_TRUE(CellShowsTiny(ed_.Image, ink10, 0, "10", ink));      // INK
  EXPECT_TRUE(CellShowsTiny(ed_.Image, ink10 + 1, 0, "02", ink));  // its parameter
  // An enabled breakpoint on 10:2 paints its row bright red.
  host_.Breakpoint = 1;
  host_.BreakLine = 10;
  host_.BreakStatement = 2;
  ed_.DrawListing(true);
  EXPECT_EQ(ed_.Image.Pixel(600, 8 + 4), ed_.Palette[10]);
  EXPECT_EQ(ed_.Image.Pixel(600, 4), ed_.Palette[15]);
  // A source marker on line 20 draws its green box in the gutter.
  ed_.UpdateCursorPos(Pos("STOP"), false);
  ed_.SetMarker(3);
  ed_.DrawListing(true);
  EXPECT_EQ(ed_.Image.Pixel(2, 16 + 3), ed_.Palette[4]);
  // A selection inverts the selected cells only.
  ed_.UpdateCursorPos(Pos("PRINT 2"), false);
  ed_.UpdateCursorPos(Pos("PRINT 2") + 5, true);
  ed_.WindowActive = false;
  ed_.DrawListing(true);
  const int column = ed_.ColumnOfPos(Pos("PRINT 2"));
  EXPECT_EQ(ed_.Image.Pixel(column * 8, 8 + 7), ed_.Palette[0]);  // the selected cell's paper
}

TEST_F(Layout, StatusStripNamesTheBasic) {
  if (!HaveFont()) MISSING_TEST_INPUT() << "no ROM: the editor font has no letters";
  Set("10 STOP\r");
  ed_.DrawListing(true);
  platform::TFastDIB copy48 = ed_.Image;
  m_->Is128KMode = 1;
  ed_.DrawListing(true);
  // The strip is on the last whole row of the view, above the image's end.
  bool differs = false;
  for (int y = std::max(0, ed_.Image.Height() - 24); y < ed_.Image.Height(); ++y)
    for (int x = 0; x < 80; ++x) differs |= copy48.Pixel(x, y) != ed_.Image.Pixel(x, y);
  EXPECT_TRUE(differs);
}

TEST_F(Layout, CursorKeysAndSelection) {
  SetAt("10 PRINT 1: PRINT 2\r20 STOP\r", "1:");
  ed_.DrawListing(false);
  ed_.EditorKeyDown(VkDown, {});
  EXPECT_EQ(ed_.CursorLineStart, Pos(" PRINT 2"));
  EXPECT_EQ(ed_.CursorPos, Pos("2\r"));  // same column in the row below
  ed_.EditorKeyDown(VkDown, {});
  EXPECT_EQ(ed_.CursorLine, 20);
  ed_.EditorKeyDown(VkUp, {});
  EXPECT_EQ(ed_.CursorLine, 10);
  ed_.EditorKeyDown(VkHome, {});
  EXPECT_EQ(ed_.CursorPos, Pos(" PRINT 2"));
  KeyModifiers shift;
  shift.Shift = true;
  ed_.EditorKeyDown(VkEnd, shift);
  EXPECT_EQ(ed_.SelectionStart(), Pos(" PRINT 2"));
  EXPECT_EQ(ed_.SelectionEnd(), Pos("2\r") + 1);
  // Extending while a program runs leaves the selection as it is.
  m_->ProgramActive = 1;
  ed_.UpdateCursorPos(3, true);
  EXPECT_EQ(ed_.SelectionStart(), Pos(" PRINT 2"));
  m_->ProgramActive = 0;
  // Backspace on a line number's first digit does nothing; Right at the
  // end of a line holding only a number stays put.
  Set("10 STOP\r20\r", 1);
  ed_.EditorKeyDown(VkBack, {});
  EXPECT_EQ(ed_.EditText, "10 STOP\r20\r");
  ed_.UpdateCursorPos(Pos("20") + 2, false);
  ed_.EditorKeyDown(VkRight, {});
  EXPECT_EQ(ed_.CursorPos, Pos("20") + 2);
}

TEST_F(Layout, MarkerKeysLockKeysAndTheWheel) {
  std::string text;
  for (int n = 10; n <= 800; n += 10) text += std::to_string(n) + " PRINT " + std::to_string(n) + "\r";
  SetAt(text, "30 PRINT");
  // Ctrl+Shift+3 sets marker 3; Ctrl+3 elsewhere jumps back to it.
  KeyModifiers ctrlShift, ctrl;
  ctrlShift.Ctrl = ctrlShift.Shift = true;
  ctrl.Ctrl = true;
  ed_.EditorKeyDown('3', ctrlShift, 0);  // no character with Ctrl
  EXPECT_TRUE(ed_.Markers[3].Used);
  EXPECT_EQ(ed_.Markers[3].Line, 30);
  ed_.UpdateCursorPos(Pos("500 PRINT"), false);
  ed_.EditorKeyDown('3', ctrl, 0);
  EXPECT_EQ(ed_.CursorLine, 30);
  EXPECT_EQ(ed_.EditText, text);  // nothing typed
  // Graphics method 2: Num Lock toggles graphics mode, Scroll Lock does not.
  s_.Opt_GraphicsMethod = 2;
  ed_.EditorKeyDown(VkScroll, {});
  EXPECT_FALSE(ed_.GraphicsMode);
  ed_.EditorKeyDown(VkNumLock, {});
  EXPECT_TRUE(ed_.GraphicsMode);
  ed_.EditorKeyDown(VkNumLock, {});
  EXPECT_FALSE(ed_.GraphicsMode);
  // The wheel stops at the last row and at the top.
  ed_.DrawListing(true);
  for (int i = 0; i < 100; ++i) ed_.MouseWheel(1);
  const int bottom = ed_.TopRow;
  EXPECT_EQ(bottom, ed_.VerticalRange() / 8 - ed_.ViewHeight() / 8);
  ed_.MouseWheel(1);
  EXPECT_EQ(ed_.TopRow, bottom);
  for (int i = 0; i < 100; ++i) ed_.MouseWheel(-1);
  EXPECT_EQ(ed_.TopRow, 0);
}

TEST_F(Layout, GraphicsModeAndBrackets) {
  Set("\r");
  ed_.GraphicsMode = true;
  ed_.EditorKeyDown('1', {}, '1');
  KeyModifiers shift;
  shift.Shift = true;
  ed_.EditorKeyDown('8', shift, '*');
  ed_.EditorKeyDown('A', {}, 'a');
  EXPECT_EQ(ed_.EditText, "\x81\x8F\x90\r");
  m_->Is128KMode = 1;
  ed_.EditorKeyDown('T', {}, 't');
  EXPECT_EQ(ed_.EditText, "\x81\x8F\x90\r");  // T and U are keywords in 128K BASIC
  ed_.GraphicsMode = false;
  m_->Is128KMode = 0;
  s_.Opt_AutoBracket = 1;
  SetAt("10 PRINT )\r", ")");
  ed_.EditorKeyDown('9', shift, '(');
  EXPECT_EQ(ed_.EditText, "10 PRINT ())\r");
}

TEST(Prediction, KeywordsByMode) {
  struct Case {
    const char* word;
    int mode;
    const char* result;
  } cases[] = {
      {"GOS", 0, "SUB"}, {"P", 1, "PEEK"}, {"P", 0, "PAPER"}, {"p", 2, "PAPER"},
      {"RETURN", 0, ""},  {"DEFF", 0, "FN"},  {"1", 0, ""},     {"ST", 1, "TEP"},
      {"ST", 0, "TOP"},  {"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PredictKeyword(c.word, c.mode), c.result) << c.word << " " << c.mode;
}

TEST_F(Layout, PredictionIsShownAsSelectionAndAccepted) {
  s_.Opt_Predictive = true;
  Set("10 \r", 4);
  ed_.CursorMode = 'K';
  ed_.UpdateParseText();
  ed_.EditorKeyDown('G', {}, 'g');
  ed_.EditorKeyDown('O', {}, 'o');
  ed_.EditorKeyDown('S', {}, 's');
  EXPECT_TRUE(ed_.PredictionShown);
  EXPECT_EQ(ed_.EditText, "10 gosub\r");
  ed_.EditorKeyDown(VkRight, {});
  EXPECT_FALSE(ed_.PredictionShown);
  EXPECT_EQ(ed_.CursorPos, 9);
}

TEST_F(Layout, VariableUnderTheMouse) {
  Set("10 LET total$=a1+b\r");
  const int cell = 8;
  auto at = [&](std::string_view needle, int offset) {
    const int p = Pos(needle) + offset;
    return ed_.VariableNameAt(ed_.ColumnOfPos(p) * cell + 1, ed_.RowOfPos(p) * cell + 1);
  };
  EXPECT_EQ(at("total", 2), "TOTAL$");
  EXPECT_EQ(at("a1", 1), "A1");
  EXPECT_EQ(at("=", 0), "");
  const std::string hint = VariableHintText("String", "T$", std::string(100, 'x'));
  EXPECT_EQ(hint.find('\r'), 75u);
  EXPECT_EQ(hint.substr(0, 12), "String T$=xx");
}

TEST_F(Layout, SearchBothWays) {
  Set("10 PRINT a\r20 LET ab=1: PRINT a\r");
  EXPECT_EQ(ed_.FindForward("print", 1, false, false), 4);
  EXPECT_EQ(ed_.FindForward("print", 1, false, true), 0);
  EXPECT_EQ(ed_.FindForward("a", 5, true, true), 10);
  EXPECT_EQ(ed_.FindBackward("a", 100, true, true), Pos("a\r", 2));
  EXPECT_EQ(ed_.FindBackward("PRINT", 10, true, true), 4);
  EXPECT_EQ(ed_.FindForward("", 1, false, false), 0);
}

TEST_F(Layout, WordWrapAndSplit) {
  const std::string seventy =
      "The quick brown fox jumps over the lazy dog and then it runs far away";
  Set("10 PRINT \"" + seventy + "\"\r");
  ed_.WordWrap(Pos("\""), 0, 0);
  EXPECT_EQ(ed_.EditText,
            "10 PRINT \"The quick brown fox jumps over\"'\"the lazy dog and then it runs\"'\"far away\"\r");
  const std::string forty(40, 'x');
  Set("10 PRINT \"" + forty + "\"\r");
  ed_.WordWrap(Pos("\""), 0, 0);
  EXPECT_EQ(ed_.EditText, "10 PRINT \"" + std::string(32, 'x') + "\"'\"" + std::string(8, 'x') + "\"\r");
  // Insert spaces: a word at 30..35 moves to start at 33.
  const std::string data = std::string(28, 'a') + " bbbbbb tail";
  Set("10 PRINT \"" + data + "\"\r");
  ed_.WordWrap(Pos("\""), 0, 1);
  const size_t open = ed_.EditText.find('"');
  EXPECT_EQ(ed_.EditText.find("bbbbbb") - open, 33u);
}

TEST_F(Layout, TokeniseKeywordKeepsIndexZero) {
  Set("10 PRINT \"spectrum\"\r");
  auto info = ed_.PreparePopup(Pos("spectrum") + 2);
  ASSERT_TRUE(info.HasKeyword);
  EXPECT_EQ(info.KeywordIndex, 0);
  EXPECT_FALSE(info.TokenByte);
  ed_.TokeniseKeyword(info);
  EXPECT_EQ(ed_.EditText, "10 PRINT \"\xA3\"\r");
  // With 128K BASIC the byte is the SPECTRUM token (in 48K BASIC, UDG T).
  EXPECT_FALSE(ed_.PreparePopup(Pos("\xA3")).TokenByte);
  m_->Is128KMode = 1;
  info = ed_.PreparePopup(Pos("\xA3"));
  EXPECT_TRUE(info.TokenByte);
  ed_.TokeniseKeyword(info);
  EXPECT_EQ(ed_.EditText, "10 PRINT \"SPECTRUM\"\r");
}

TEST_F(Layout, PopupFindsTheLineAKeywordNames) {
  struct Case {
    const char* text;
    const char* at;
    const char* expression;
  } cases[] = {
      {"10 GO TO 100\r", "GO", "100"},
      {"10 go sub 20*n: PRINT 1\r", "sub", "20*n"},
      {"10 LIST #3,40\r", "LIST", "40"},
      {"10 RUN 30\r", "RUN", "30"},
      {"10 RESTORE\r", "RESTORE", ""},
      {"10 PRINT 5\r", "PRINT", ""},
  };
  for (const Case& c : cases) {
    Set(c.text);
    const auto info = ed_.PreparePopup(Pos(c.at));
    ASSERT_TRUE(info.HasKeyword) << c.text;
    EXPECT_EQ(info.FindLineExpression, c.expression) << c.text;
    EXPECT_FALSE(info.LoopPoint);
  }
  // The line and statement at the position, for the debug items.
  Set("20 PRINT 1: IF a THEN PRINT 2\r");
  const auto info = ed_.PreparePopup(Pos("PRINT", 2));
  EXPECT_EQ(info.LineAtPos, 20);
  EXPECT_EQ(info.StatementAtPos, 3);
  Set("PRINT 1\r");
  EXPECT_EQ(ed_.PreparePopup(1).LineAtPos, -1);
}

TEST(Paint, NumericWordsAndTinyText) {
  for (auto [w, ok] : {std::pair<const char*, bool>{"123", true}, {"1E5", true}, {"1e-5", true},
                       {"1E+", true}, {"1EE", false}, {"1.5", false}, {"", false}, {"E", true}})
    EXPECT_EQ(IsNumericWord(w), ok) << w;
  platform::TFastDIB small(20, 3, 32);
  DrawRulerText(small, "8", 0, 0xFFFFFFFF, 0);  // too low: nothing
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(small.Pixel(x, y), 0u);
}

}  // namespace
}  // namespace talvoc::ide
