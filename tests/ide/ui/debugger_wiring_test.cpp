// The BASIC debugger inside the main window, from a fresh start (no
// debugger window made): the listing's double click sets a breakpoint that
// the running program stops at.
#include <gtest/gtest.h>

#include <QTest>

#include "core/booted_spectrum.h"
#include "debugger/ui/breakpoints_window.h"
#include "debugger/ui/log_window.h"
#include "ide/ui/desktop_fixture.h"
#include "ide/ui/listing_widget.h"

namespace talvoc::test {
namespace {

TEST_F(Desktop, ListingDoubleClickTogglesABreakpointThatStopsTheProgram) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  testing_rom::PutProgram(M(), {"10 LET a=1", "20 PRINT a"});
  Main().Editor().RebuildListing();
  Main().Editor().DrawListing(true);
  ASSERT_TRUE(Activate());
  ide::ListingEditor& ed = Main().Editor();
  const int at = static_cast<int>(ed.EditText.find("PRINT a")) + 1;
  // Cells of 8 by 8 pixels at the default size.
  const QPoint row2((ed.ColumnOfPos(at) - ed.LeftColumn) * 8 + 3, (ed.RowOfPos(at) - ed.TopRow) * 8 + 3);
  QTest::mouseClick(Main().Listing()->viewport(), Qt::LeftButton, {}, row2);
  QTest::mouseDClick(Main().Listing()->viewport(), Qt::LeftButton, {}, row2);
  EXPECT_EQ(Main().Debugger().Breakpoints.State(20, 1), 1);
  Main().Editor().RunProgram();
  ASSERT_TRUE(WaitFor([&] { return M().CPU.Running == 0; }, 5000));
  EXPECT_EQ(M().GetWord(23621), 20);
  QTest::mouseDClick(Main().Listing()->viewport(), Qt::LeftButton, {}, row2);
  EXPECT_EQ(Main().Debugger().Breakpoints.State(20, 1), 0);
}

}  // namespace
}  // namespace talvoc::test
