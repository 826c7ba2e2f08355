// Find, Replace and Renumber on a program in memory, checked by listing it
// and by running it on the ROM.
#include "ide/search_targets.h"

#include <gtest/gtest.h>

#include "basic/renumber.h"
#include "core/booted_spectrum.h"
#include "editor_fixture.h"

namespace talvoc::ide {
namespace {

using testing::EditorSpectrum;

// The program goes into memory first because RebuildListing takes the editor's text from there;
// the cursor is set last, so position 1 belongs to the new text.
void Load(EditorSpectrum& zx, const std::vector<std::string>& lines) {
  testing_rom::PutProgram(zx.M(), lines);
  zx.Ed->RebuildListing();
  zx.Ed->UpdateCursorPos(1, false);
}

// Lists the program from the machine's memory, not the editor's text, so comparing it with
// EditText shows whether the two agree.
std::string Listing(EditorSpectrum& zx) { return ProgramListingText(zx.M()); }

TEST(ListingSearch, FindMovesTheCursorToEachMatch) {
  START_EDITOR_SPECTRUM(zx);
  Load(*zx, {"10 PRINT \"PRINTER\"", "20 LPRINT 1", "30 PRINT 2"});
  ListingEditor& ed = *zx->Ed;
  ASSERT_TRUE(FindInListing(ed, "print", true, true, false, false));
  EXPECT_EQ(ed.CursorLine, 10);
  // Whole words skip PRINTER and LPRINT.
  ASSERT_TRUE(FindInListing(ed, "print", false, true, false, true));
  EXPECT_EQ(ed.CursorLine, 30);
  EXPECT_FALSE(FindInListing(ed, "print", false, true, false, true));
  EXPECT_FALSE(FindInListing(ed, "print", true, true, true, false)) << "case counts";
  ASSERT_TRUE(FindInListing(ed, "LPRINT", false, false, true, false));
  EXPECT_EQ(ed.CursorLine, 20);
}

TEST(ListingSearch, ReplaceAllWritesTheProgramThatThenRuns) {
  START_EDITOR_SPECTRUM(zx);
  Load(*zx, {"10 LET a=1", "20 LET b=a+a", "30 PRINT AT 0,0;a;\" \";b"});
  ReplaceRequest all{"a", "aa", true, true, true, {}};
  EXPECT_EQ(ReplaceInListing(*zx->Ed, all, false), 4);
  EXPECT_EQ(Listing(*zx), "10 LET aa=1\r20 LET b=aa+aa\r30 PRINT AT 0,0;aa;\" \";b\r");
  EXPECT_EQ(zx->Ed->EditText, Listing(*zx));
  // The machine before the replacement is the command state.
  EXPECT_NE(zx->M().CommandState.Mem, zx->M().Memory);
  ASSERT_TRUE(zx->RunDirectCommand("RUN"));
  EXPECT_EQ(zx->ScreenRow(0), "1 2");

  // A rebuild from memory keeps the replacements.
  zx->Ed->RebuildListing();
  EXPECT_EQ(zx->Ed->EditText, Listing(*zx));
  EXPECT_NE(zx->Ed->EditText.find("aa+aa"), std::string::npos);

  // Backward from the end, the term again inside the replacement.
  const std::string beforeBack = zx->Ed->EditText;
  ReplaceRequest back{"aa", "aaa", false, true, true, {}};
  // Each aaa put in contains aa again, so the count stays at four only if the search goes on
  // before the inserted text.
  EXPECT_EQ(ReplaceInListing(*zx->Ed, back, false), 4);
  EXPECT_NE(Listing(*zx).find("20 LET b=aaa+aaa"), std::string::npos);

  // Nothing found: no undo record, no change.
  const size_t undo = zx->Ed->UndoCount();
  ReplaceRequest none{"zz", "y", true, false, true, {}};
  EXPECT_EQ(ReplaceInListing(*zx->Ed, none, false), 0);
  EXPECT_EQ(zx->Ed->UndoCount(), undo);
  // Undo takes the last Replace All back as one step.
  zx->Ed->Undo();
  // The search for zz added no record, so a single Undo reaches the text saved before the backward
  // replacement.
  EXPECT_EQ(zx->Ed->EditText, beforeBack);
}

TEST(ListingSearch, ReplaceNextFromTheCursor) {
  START_EDITOR_SPECTRUM(zx);
  Load(*zx, {"10 BORDER 1", "20 BORDER 1", "30 PRINT AT 0,0;PEEK 23624"});
  ListingEditor& ed = *zx->Ed;
  ed.UpdateCursorPos(ed.FindLinePos(20), false);
  ReplaceRequest one{"1", "4", true, false, false, {}};
  EXPECT_EQ(ReplaceInListing(ed, one, false), 1);
  EXPECT_EQ(Listing(*zx), "10 BORDER 1\r20 BORDER 4\r30 PRINT AT 0,0;PEEK 23624\r");
  ASSERT_TRUE(zx->RunDirectCommand("RUN"));
  EXPECT_EQ(zx->ScreenRow(0), "32") << "BORDER 4 leaves BORDCR at 4*8";
}

TEST(ListingSearch, RenumberedProgramRunsTheSame) {
  START_EDITOR_SPECTRUM(zx);
  Load(*zx, {"10 LET n=0", "20 LET n=n+1", "30 IF n<3 THEN GO TO 20", "40 GO SUB 60",
             "50 PRINT AT 0,0;n: STOP", "60 LET n=n*10: RETURN"});
  const auto outcome = basic::RenumberProgram(zx->M(), 0, 9999, 100, 5);
  ASSERT_TRUE(outcome.done);
  zx->Ed->RebuildListing();
  EXPECT_EQ(zx->Ed->EditText,
            "100 LET n=0\r105 LET n=n+1\r110 IF n<3 THEN GO TO 105\r115 GO SUB 125\r"
            "120 PRINT AT 0,0;n: STOP \r125 LET n=n*10: RETURN \r");
  ASSERT_TRUE(zx->RunDirectCommand("RUN"));
  // The loop leaves n at 3 and the subroutine multiplies it by 10, so 30 shows that both jumps
  // still reach their lines.
  EXPECT_EQ(zx->ScreenRow(0), "30");
}

TEST(SourceLines, ReplaceAllInAnAssemblerSourceEnds) {
  std::vector<std::string> lines{"ld a,b", "  ld (hl),a", "ret"};
  SourceLinesTarget target(lines);
  ReplaceRequest r{"ld", "LD ld", true, false, true, {1, 1}};
  EXPECT_EQ(RunReplace(target, r), 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"LD ld a,b", "  LD ld (hl),a", "ret"}));
  EXPECT_TRUE(target.Modified);
  EXPECT_EQ(target.Cursor, (TextPoint{2, 8}));
  EXPECT_EQ(target.Anchor, (TextPoint{2, 3}));
  r = {"a", "aa", false, true, true, {3, 3}};
  EXPECT_EQ(RunReplace(target, r), 2);
  EXPECT_EQ(lines[0], "LD ld aa,b");
  EXPECT_EQ(lines[1], "  LD ld (hl),aa");
}

}  // namespace
}  // namespace talvoc::ide
