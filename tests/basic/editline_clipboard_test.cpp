/*
 * Lays out a simulated Spectrum edit line, runs copy, cut and paste on it, and checks the
 * resulting text, cursor and queues. A selection lies between EditAnchor and K_CUR. Pasting
 * changes the line at once but leaves a key code in TypedChars for the ROM, and further lines in
 * PasteLines. Reading the line's text empties TypedChars, so the paste tests compare the queue
 * first.
 */
#include <gtest/gtest.h>

#include "basic/edit_clipboard.h"
#include "basic/edit_line.h"
#include "core/system_variables.h"
#include "program_fixture.h"

namespace talvoc::basic {
namespace {

using testing::BasicAreas;
namespace sv = sysvar;

// Both positions are offsets from E_LINE; an anchor above the cursor makes a backwards selection.
void Select(BasicAreas& b, int anchor, int cursor) {
  const uint16_t start = b.Var(sv::E_LINE);
  b.m.EditAnchor = static_cast<uint16_t>(start + anchor);
  b.m.PutWord(sv::K_CUR, static_cast<uint16_t>(start + cursor));
}

TEST(EditClipboardTest, CopyWholeLineEscaped) {
  BasicAreas b;
  b.Layout("", "", std::string("PRINT \x10\x02" "a\\b"));
  EXPECT_EQ(CopyEditLine(b.m), "PRINT \\{i2}a\\\\b");
}

// Copy, Cut and Delete take the same characters whichever way the selection
// was made.
TEST(EditClipboardTest, CutRemovesWhatCopyTook) {
  for (bool backwards : {false, true}) {
    BasicAreas b;
    b.Layout("", "", "abcdef");
    b.m.CPU.IFF = 1;
    if (backwards) Select(b, 4, 1); else Select(b, 1, 4);
    EXPECT_EQ(CopyEditLine(b.m), "bcd");
    EXPECT_EQ(CutEditLine(b.m), "bcd");
    EXPECT_EQ(GetEditLineText(b.m), "aef") << backwards;
  }
}

TEST(EditClipboardTest, PasteOneLineOverSelection) {
  BasicAreas b;
  b.Layout("", "", "PRINT xyz");
  b.m.CPU.IFF = 1;
  // Offsets 6 to 8 hold "xyz". The paste decodes to three bytes, so its end is 6 + 3 = 9; K_CUR is
  // left at 8 and the queued code 9 makes the last step.
  Select(b, 6, 9);
  PasteIntoEditLine(b.m, "\\{i2}1");
  EXPECT_EQ(b.m.TypedChars, "\x09");  // the ROM's cursor right follows
  const uint16_t start = b.Var(sv::E_LINE);
  // One more step right puts the cursor after the pasted text.
  EXPECT_EQ(b.Var(sv::K_CUR) + 1, start + 9);
  EXPECT_EQ(GetEditLineText(b.m), "PRINT \x10\x02" "1");
  EXPECT_TRUE(b.m.PasteLines.empty());
}

TEST(EditClipboardTest, PasteSeveralLinesQueuesThem) {
  // CR, LF and CR LF all separate lines, and a missing final line end still gives the closing
  // empty entry.
  for (const char* clip : {"10 PRINT 1\r20 PRINT 2\r30 STOP\r", "10 PRINT 1\n20 PRINT 2\n30 STOP\n", "10 PRINT 1\n20 PRINT 2\r\n30 STOP"}) {
    BasicAreas b;
    b.Layout("", "", "junk");
    b.m.CPU.IFF = 1;
    PasteIntoEditLine(b.m, clip);
    EXPECT_EQ(b.m.TypedChars, "\r");
    EXPECT_EQ(b.m.PasteLines, (std::vector<std::string>{"20 PRINT 2", "30 STOP", ""}));
    EXPECT_EQ(GetPastedLine(b.m, 1), "30 STOP");
    // An index past the queue gives an empty string.
    EXPECT_EQ(GetPastedLine(b.m, 9), "");
    EXPECT_EQ(GetEditLineText(b.m), "10 PRINT 1");
  }
}

TEST(EditClipboardTest, FaultyEscapeNeverStopsTheMachine) {
  BasicAreas b;
  b.Layout("", "", "");
  b.m.CPU.PC = 0x1234;
  PasteIntoEditLine(b.m, "PRINT \\{f2}");
  EXPECT_EQ(b.m.CPU.PC, 0x1234);
  EXPECT_EQ(GetEditLineText(b.m).substr(0, 6), "PRINT ");
}

TEST(EditClipboardTest, EmptyClipboardDoesNothing) {
  BasicAreas b;
  b.Layout("", "", "abc");
  PasteIntoEditLine(b.m, "");
  PasteIntoEditLine(b.m, "\r");
  EXPECT_EQ(GetEditLineText(b.m), "abc");
  EXPECT_TRUE(b.m.TypedChars.empty());
}

}  // namespace
}  // namespace talvoc::basic
