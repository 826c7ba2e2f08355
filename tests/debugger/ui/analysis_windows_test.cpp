// The memory map, profile results and program information windows as a
// user meets them: their texts, the list and buttons worked with the mouse
// and keys, over a booted machine.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "core/booted_spectrum.h"
#include "debugger/ui/mem_map_window.h"
#include "debugger/ui/prog_info_form.h"
#include "debugger/ui/profile_form.h"
#include "ide/ui/desktop_fixture.h"

namespace talvoc::ui {
namespace {

// Drives the analysis windows with Qt's synthetic mouse and key events and checks both the widgets
// and the machine state behind them. SetUp boots a new machine for each test, and the window under
// test is a local built over it, so the window goes before the machine does. What a window would
// ask of the rest of the program, such as the listing text or the GO SUB stack, is given to it as
// a small lambda before it is shown.
class AnalysisWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApp();
    zx = testing_rom::Boot();
    // A fatal failure in SetUp keeps the test body from running, so M() never dereferences an
    // empty zx there.
    ASSERT_TRUE(zx) << "ROM images not found (TALVOC_ROM_DIR)";
  }
  // Finds a button by its exact text and returns the first match, or null when there is none, so
  // tests can check that a button exists by comparing with null.
  template <typename W>
  QPushButton* Button(W& w, const QString& text) {
    for (auto* b : w.template findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  Machine& M() { return zx->M(); }
  std::unique_ptr<HeadlessSpectrum> zx;
};

TEST_F(AnalysisWindows, MemoryMapHighlightsTheChosenRegionAndClearsTheCalculatorStack) {
  TMemMapWindow w(M());
  // Top 65000 with a depth of 2 stands in for the ROM traps; at three bytes an entry the region
  // must end at 65000 + 2 * 3 = 65006.
  w.GosubStack = [] { return std::pair<uint16_t, int>(65000, 2); };
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowTitle(), "Memory Map");
  EXPECT_EQ(M().MemMapVisible, 1);
  ASSERT_EQ(w.List()->count(), 16);
  EXPECT_EQ(w.List()->itemText(0), "None");
  EXPECT_EQ(w.List()->itemText(15), "UDGs");
  EXPECT_NE(Button(w, "Help"), nullptr);
  EXPECT_FALSE(w.ClearButton()->isEnabled());

  // The picture shows the contents in grey, one pixel per byte.
  M().AccessMap.fill(0);
  // With the access marks zeroed above, the colour depends on the byte alone: 0xFF comes out black
  // and 0x00 light grey.
  M().Memory[0x9000] = 0xFF;
  M().Memory[0x9001] = 0x00;
  w.DrawMap();
  QImage shown = w.Picture()->grab().toImage();
  // The low byte of the address is the column and the high byte the row, each moved by 1 for the
  // frame, so 0x9000 is at (1, 145). The mask drops the alpha byte.
  EXPECT_EQ(shown.pixel(1 + 0x00, 1 + 0x90) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(shown.pixel(1 + 0x01, 1 + 0x90) & 0xFFFFFF, 0xC0C0C0u);
  EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0x000000u) << "the black frame";

  // Down once: "ROM", its bytes tinted red.
  w.List()->setFocus();
  QTest::keyClick(w.List(), Qt::Key_Down);
  EXPECT_EQ(w.Region().Start, 0);
  // End is exclusive: 16384 is the first byte after the ROM.
  EXPECT_EQ(w.Region().End, 16384);
  shown = w.Picture()->grab().toImage();
  // Only the red channel is compared. Address 0 lies in the region and has full red, while 0x9001
  // lies outside it and does not.
  EXPECT_EQ((shown.pixel(1, 1) >> 16) & 0xFF, 0xFFu);
  EXPECT_NE((shown.pixel(1 + 0x01, 1 + 0x90) >> 16) & 0xFF, 0xFFu);

  // "GOSUB Stack" from the ROM traps' top and depth.
  for (int i = 0; i < 13; ++i) QTest::keyClick(w.List(), Qt::Key_Down);
  // The first Down reached item 1, and thirteen more reach item 14, the last but one of the
  // sixteen.
  EXPECT_EQ(w.List()->currentText(), "GOSUB Stack");
  EXPECT_EQ(w.Region().Start, 65000);
  EXPECT_EQ(w.Region().End, 65006);

  // "Calculator Stack": Clear is enabled and zeroes it.
  M().PutWord(sysvar::STKBOT, 40000);
  M().PutWord(sysvar::STKEND, 40004);
  // Fills five bytes although the stack holds four, 40000 to 40003. The byte at STKEND itself is a
  // guard and must still be 0x66 after Clear.
  std::fill(M().Memory.begin() + 40000, M().Memory.begin() + 40005, 0x66);
  for (int i = 0; i < 3; ++i) QTest::keyClick(w.List(), Qt::Key_Up);
  EXPECT_EQ(w.List()->currentText(), "Calculator Stack");
  ASSERT_TRUE(w.ClearButton()->isEnabled());
  QTest::mouseClick(w.ClearButton(), Qt::LeftButton);
  EXPECT_EQ(M().Memory[40000], 0);
  EXPECT_EQ(M().Memory[40003], 0);
  EXPECT_EQ(M().Memory[40004], 0x66);

  w.hide();
  EXPECT_EQ(M().MemMapVisible, 0);
}

// The marks of the map are those of the last command: neither the start-up's
// memory test (which touches every byte) nor earlier commands show.
TEST_F(AnalysisWindows, MemoryMapShowsTheLastCommandsAccessesOnly) {
  TMemMapWindow w(M());
  // Grabs the picture anew on each call, so a colour is never taken from an image older than the
  // last redraw.
  const auto colour = [&](uint16_t address) {
    return w.Picture()->grab().toImage().pixel(1 + (address & 0xFF), 1 + (address >> 8)) & 0xFFFFFF;
  };
  // Grey means that red, green and blue are equal. The comparison with c >> 16 works only because
  // colour() has already masked off the alpha byte.
  const auto grey = [](uint32_t c) { return (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == (c >> 16); };
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_TRUE(grey(colour(0xC000))) << std::hex << colour(0xC000);
  w.hide();
  ASSERT_TRUE(zx->RunDirectCommand("POKE 50000,1"));
  ASSERT_TRUE(zx->RunDirectCommand("POKE 50002,1"));
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // 50002 is 0xC352, the pixel at (83, 196), and 50000 is 0xC350, two pixels to its left, so the
  // two POKEs can be told apart.
  EXPECT_EQ(colour(50002) >> 16, 0xFFu) << "written by the last command";
  EXPECT_TRUE(grey(colour(50000))) << std::hex << colour(50000);
  EXPECT_TRUE(grey(colour(0xC000))) << std::hex << colour(0xC000);
}

TEST_F(AnalysisWindows, ProfileResultsFromNewToStop) {
  const std::vector<std::string> lines = {"10 FOR i=1 TO 20: PRINT i: NEXT i", "20 STOP", "30 PRINT \"never\""};
  testing_rom::PutProgram(M(), lines);
  debugger::BasicDebugger dbg;
  dbg.ListingText = [&] {
    std::string text;
    for (const std::string& l : lines) text += l + "\r";
    return text;
  };
  // The profiler listens to the machine as the main window makes it do.
  M().AddDebugHooks(&dbg.Profiler);
  // Declared after dbg, so it is destroyed first and takes the profiler off the machine while the
  // profiler still exists. The machine belongs to the fixture and outlives both, and the
  // destructor also runs when an ASSERT leaves the test early.
  struct Unhook {
    Machine& m;
    debugger::TProfiler& p;
    ~Unhook() { m.RemoveDebugHooks(&p); }
  } unhook{M(), dbg.Profiler};
  TProfileForm w(dbg, M());
  w.ProjectFileName = [] { return std::string("/tmp/demo.bas"); };
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowTitle(), "Profile Results - (Profiling Disabled)");
  for (const char* text : {"New", "Refresh", "Show Selected", "Help", "Close"}) EXPECT_NE(Button(w, text), nullptr) << text;
  EXPECT_EQ(w.Relative()->text(), "Relative Statistics");
  EXPECT_EQ(w.List()->headerItem()->text(0), "Usage");
  EXPECT_EQ(w.List()->columnWidth(0), 108);
  EXPECT_EQ(w.TotalLabel()->text(), "Total Time: No timing info available");
  EXPECT_EQ(w.ProjectLabel()->text(), "Project \"/tmp/demo.bas\"");

  QTest::mouseClick(w.NewButton(), Qt::LeftButton);
  EXPECT_EQ(M().ProfilingEnabled, 1);
  EXPECT_EQ(w.windowTitle(), "Profile Results - (Profiling Enabled)");
  EXPECT_EQ(w.NewButton()->text(), "Stop");
  ASSERT_EQ(w.List()->topLevelItemCount(), 6);  // the edit line and five statements
  EXPECT_FALSE(w.ShowSelectedButton()->isEnabled());

  ASSERT_TRUE(zx->RunDirectCommand("RUN"));
  QTest::mouseClick(w.RefreshButton(), Qt::LeftButton);
  EXPECT_TRUE(w.TotalLabel()->text().startsWith("Total Time: ")) << w.TotalLabel()->text().toStdString();
  EXPECT_TRUE(w.TotalLabel()->text().endsWith(" Frames)") || w.TotalLabel()->text().endsWith(" Frames"))
      << w.TotalLabel()->text().toStdString();
  // Looks a row up by its "line:statement" text and gives null if it is not listed. It is called
  // afresh for each check because Show Selected changes which rows the list holds.
  auto row = [&](const char* line) -> QTreeWidgetItem* {
    for (int i = 0; i < w.List()->topLevelItemCount(); ++i)
      if (w.List()->topLevelItem(i)->text(1) == line) return w.List()->topLevelItem(i);
    return nullptr;
  };
  ASSERT_TRUE(row("10:2") && row("30:1"));
  // The user data of column 0 is the bar's length, with -1 for no bar at all.
  EXPECT_GT(row("10:2")->data(0, Qt::UserRole).toInt(), 0) << "the loop's body has a bar";
  EXPECT_EQ(row("30:1")->data(0, Qt::UserRole).toInt(), -1) << "a statement that never ran has none";
  EXPECT_EQ(row("10:2")->text(2), "PRINT i");

  // Two rows clicked with Ctrl: their time, then only they are shown.
  const QRect first = w.List()->visualItemRect(row("10:1"));
  const QRect second = w.List()->visualItemRect(row("10:2"));
  // visualItemRect answers in viewport coordinates, so the clicks go to the viewport and not to
  // the list. The plain click selects the first row alone and the Ctrl click adds the second.
  QTest::mouseClick(w.List()->viewport(), Qt::LeftButton, {}, first.center());
  QTest::mouseClick(w.List()->viewport(), Qt::LeftButton, Qt::ControlModifier, second.center());
  EXPECT_EQ(w.List()->selectedItems().size(), 2);
  EXPECT_TRUE(w.SelectionLabel()->text().startsWith("Selected: "));
  ASSERT_TRUE(w.ShowSelectedButton()->isEnabled());
  QTest::mouseClick(w.ShowSelectedButton(), Qt::LeftButton);
  EXPECT_EQ(w.List()->topLevelItemCount(), 2);
  EXPECT_EQ(w.ShowSelectedButton()->text(), "Show All");
  EXPECT_EQ(w.SelectionLabel()->text(), "");

  // Relative statistics: the largest of the shown rows is 100 %.
  QTest::mouseClick(w.Relative(), Qt::LeftButton);
  EXPECT_TRUE(w.TotalLabel()->text().startsWith("Max Time: "));
  // Of the two rows shown, FOR runs once and PRINT i twenty times, so 10:2 is the largest and sets
  // the scale.
  EXPECT_EQ(row("10:2")->data(0, Qt::UserRole).toInt(), 100);

  QTest::mouseClick(w.ShowSelectedButton(), Qt::LeftButton);
  EXPECT_EQ(w.List()->topLevelItemCount(), 6);
  EXPECT_EQ(w.ShowSelectedButton()->text(), "Show Selected");

  // The same button starts and stops profiling; its text tells which comes next.
  QTest::mouseClick(w.NewButton(), Qt::LeftButton);
  EXPECT_EQ(M().ProfilingEnabled, 0);
  EXPECT_EQ(w.windowTitle(), "Profile Results - (Profiling Disabled)");
  EXPECT_EQ(w.NewButton()->text(), "New");
}

TEST_F(AnalysisWindows, ProgramInformationFillsWhenShownAndOkayCloses) {
  testing_rom::PutProgram(M(), {"10 PRINT 1: PRINT 2", "20 REM a: b"});
  TProgInfoForm w(M());
  // The same program as in the machine, in listing form, with each line ended by a carriage
  // return.
  w.ListingText = [] { return std::string("10 PRINT 1: PRINT 2\r20 REM a: b\r"); };
  w.ProgramName = [] { return std::string("demo"); };
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowTitle(), "Information");
  EXPECT_EQ(w.Heading()->text(), "Information for \"demo\"");
  const QStringList report = w.Report()->text().split('\n');
  // Stops here if the report is too short, before lines are read by index.
  ASSERT_GE(report.size(), 6);
  EXPECT_EQ(report[0], "3 Statements in 2 lines.");
  EXPECT_TRUE(report[1].startsWith("Program uses ")) << report[1].toStdString();
  EXPECT_EQ(report.last(), "Program is both 128k and 48k compatible.");
  EXPECT_NE(Button(w, "Help"), nullptr);
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  // Escape only hid the form, so the same object can be shown again to try the Okay button.
  w.show();
  QTest::mouseClick(w.OkayButton(), Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
}

}  // namespace
}  // namespace talvoc::ui
