// The BASIC debugger's windows as a user meets them, offscreen, over a
// booted 48K machine: lists, check boxes, popup menus, dialogs and their
// refusals, the log, the Evaluate box, variables and system variables, the
// command history and the GO SUB viewer.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>

#include "debugger/basic_debugger_fixture.h"
#include "debugger/ui/breakpoints_window.h"
#include "debugger/ui/history_windows.h"
#include "debugger/ui/log_window.h"
#include "debugger/ui/sys_vars_window.h"
#include "debugger/ui/variables_window.h"
#include "debugger/ui/watch_window.h"
#include "files/test_util.h"
#include "files/ui/qt_file_ui.h"
#include "ide/listing_editor.h"
#include "ide/ui/desktop_fixture.h"

namespace talvoc::test {
namespace {

// Opens the BASIC debugger's windows over the machine and debugger of the base fixture, works them
// with synthetic clicks and keys, and compares the rows, the debugger's tables and the machine's
// memory. A recording file UI is installed for the length of a test, so messages and file dialogs
// are captured and answered instead of appearing. Dialogs and prompts are replaced through the
// windows' own hooks, such as ShowDialog and Ask, which must be set before the action that opens
// them. Results that come from the running machine are polled with WaitFor, while those of a
// direct click are checked at once.
class DebuggerWindows : public BasicDebuggerTest {
 protected:
  void SetUp() override {
    EnsureApp();
    BasicDebuggerTest::SetUp();
    SetFileUi(&ui);
  }
  // The recorder is a member of the fixture, so the global pointer to it is cleared before the
  // fixture is destroyed.
  void TearDown() override { SetFileUi(nullptr); }

  // Gives the texts of the visible entries in menu order, without separators, so a comparison
  // checks the order of the menu as well as its contents.
  static std::vector<std::string> Visible(QMenu* menu) {
    std::vector<std::string> texts;
    for (QAction* a : menu->actions())
      if (a->isVisible() && !a->isSeparator()) texts.push_back(a->text().toStdString());
    return texts;
  }
  // Selects a row as a user would, with a click at its centre in viewport coordinates. The row
  // must exist and be scrolled into view.
  static void Select(QTreeWidget* list, int row) {
    QTreeWidgetItem* item = list->topLevelItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
  }

  RecordingUi ui;
};

TEST_F(DebuggerWindows, BreakpointsListTogglesAndDeletesByRow) {
  Program({"10 PRINT 1: PRINT 2", "20 PRINT 3"});
  int drawn = 0;
  ui::ListingHooks hooks;
  // The texts start with a space, as in a listing, and the rows show them without it. An empty
  // text means there is no such statement, which is why 30:1 gets no row.
  hooks.StatementText = [](int line, int statement) {
    if (line == 10) return std::string(statement == 1 ? " PRINT 1" : " PRINT 2");
    return std::string(line == 20 ? " PRINT 3" : "");
  };
  hooks.DrawListing = [&] { ++drawn; };
  ui::TBreakpointsWindow w(dbg(), m(), hooks);
  ui::TBPProperties props(dbg(), m());  // the list finds its dialog by name
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.ToggleBreakpoint(20, 1);
  w.ToggleBreakpoint(10, 2);
  w.ToggleBreakpoint(30, 1);  // no such line: kept, but no row
  QTreeWidget* list = w.List();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  // Rows follow the order in which the breakpoints were set, not their line numbers, so 20:1 comes
  // before 10:2.
  EXPECT_EQ(list->topLevelItem(0)->text(1), "20:1");
  EXPECT_EQ(list->topLevelItem(1)->text(2), "PRINT 2");
  // With no row selected Delete is disabled and the popup offers only the actions on the whole
  // list; selecting a row below changes both.
  EXPECT_FALSE(w.DeleteButton()->isEnabled());
  EXPECT_EQ(Visible(w.PreparePopup()),
            (std::vector<std::string>{"Add Breakpoint...", "Enable All", "Disable All", "Delete All"}));
  // The check box disables the row's breakpoint and redraws the listing.
  const int before = drawn;
  QTreeWidgetItem* second = list->topLevelItem(1);
  const QRect box = list->visualItemRect(second);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(box.left() + 10, box.center().y()));
  // If the click missed the box, the breakpoint is still enabled and the state is set directly.
  // Either way the window gets an item change and must pass it on to the breakpoint.
  if (dbg().Breakpoints[2].Enabled) second->setCheckState(0, Qt::Unchecked);  // styles place the box differently
  EXPECT_FALSE(dbg().Breakpoints[2].Enabled);
  // State 2 is a breakpoint that is set but disabled.
  EXPECT_EQ(dbg().Breakpoints.State(10, 2), 2);
  EXPECT_GT(drawn, before);
  Select(list, 0);
  EXPECT_TRUE(w.DeleteButton()->isEnabled());
  EXPECT_EQ(Visible(w.PreparePopup()), (std::vector<std::string>{"Enabled", "Delete", "View Source", "Properties"}));
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(dbg().Breakpoints.SlotAt(20, 1), 0);
  // Slots count from 1 and close up after a deletion, so 10:2 moves from slot 2 to slot 1. SlotAt
  // answers 0 for a breakpoint that is not in the table.
  EXPECT_EQ(dbg().Breakpoints.SlotAt(10, 2), 1);
  ASSERT_EQ(list->topLevelItemCount(), 1);
  // A count seen rising after a run.
  dbg().Breakpoints.At(1).Enabled = true;
  // The breakpoint was disabled by the check box, so it is enabled again above; otherwise the run
  // would not count it.
  Run("RUN");
  Continue();
  EXPECT_TRUE(WaitFor([&] { return list->topLevelItem(0)->text(4) == "1"; }, 30000))
      << list->topLevelItem(0)->text(4).toStdString();
}

TEST_F(DebuggerWindows, AddingThroughTheDialog) {
  Program({"10 PRINT 1: PRINT 2"});
  ui::ListingHooks hooks;
  hooks.StatementText = [](int line, int) { return std::string(line == 10 ? "PRINT 1" : ""); };
  // The cursor stands at 10:2, so a breakpoint left behind by a cancelled dialog could show up
  // there; the check of SlotAt(10, 2) looks for it.
  hooks.Cursor = [] { return std::pair<int, int>{10, 2}; };
  ui::TBreakpointsWindow w(dbg(), m(), hooks);
  ui::TBPProperties props(dbg(), m());  // the list finds its dialog by name
  // Cancelled: nothing stays.
  w.ShowDialog = [](ui::TBPProperties&) {};
  // Both ways of calling the handler are tried, and the dialog that does nothing counts as
  // cancelled in both.
  w.AddBreakpoint1Click(false);
  w.AddBreakpoint1Click(true);
  EXPECT_EQ(dbg().Breakpoints.UsedCount(), 0);
  EXPECT_EQ(dbg().Breakpoints.SlotAt(10, 2), 0);
  // Enter takes a plain number only; Okay takes an expression.
  w.ShowDialog = [&](ui::TBPProperties& d) {
    d.show();
    // The same text is refused on Enter and accepted by Okay, which evaluates 5*2 to 10. The
    // breakpoint therefore ends up at 10:1, in the first slot.
    d.LineEdit()->setText("5*2");
    d.StatementEdit()->setText("1");
    QTest::keyClick(d.LineEdit(), Qt::Key_Return);
    EXPECT_EQ(ui.messages.back().caption, "Line Number error");
    // The refusal leaves the dialog cancelled, so closing it at this point would add nothing.
    EXPECT_TRUE(d.Cancelled);
    d.ConditionEdit()->setText("x>1");
    EXPECT_TRUE(d.Okay());
  };
  w.AddBreakpoint1Click(false);
  EXPECT_EQ(dbg().Breakpoints.SlotAt(10, 1), 1);
  EXPECT_EQ(dbg().Breakpoints[1].Condition, "x>1");
  EXPECT_EQ(w.List()->topLevelItem(0)->text(3), "x>1");
  // A full table warns and opens nothing.
  for (int line = 100; dbg().Breakpoints.UsedCount() < 255; ++line) dbg().Breakpoints.ToggleBreakpoint(line, 1);
  bool opened = false;
  w.ShowDialog = [&](ui::TBPProperties&) { opened = true; };
  w.AddBreakpoint1Click(false);
  EXPECT_FALSE(opened);
  EXPECT_EQ(ui.messages.back().text, "All 255 breakpoints are in use.");
}

TEST_F(DebuggerWindows, WatchListAndItsDialog) {
  ASSERT_TRUE(Run("LET x=3"));
  ui::TWatchWindow w(dbg(), m());
  ui::TWatchProperties props(dbg(), m());  // the list finds its dialog by name
  w.ShowDialog = [&](ui::TWatchProperties& d) {
    d.show();
    // Type 3 takes an address, and a string there is refused with a message. The dialog stays
    // usable, so the same call goes on to enter a plain expression as type 0.
    d.TypeList()->setCurrentIndex(3);
    d.AddressEdit()->setText("\"a\"");
    EXPECT_FALSE(d.Okay());
    EXPECT_EQ(ui.messages.back().caption, "Type error");
    d.TypeList()->setCurrentIndex(0);
    d.ExpressionEdit()->setText("x*2");
    QTest::keyClick(d.ExpressionEdit(), Qt::Key_Return);
    EXPECT_TRUE(d.Accepted);
  };
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_TRUE(dbg().WatchListShown);
  w.AddWatch1Click();
  // Added straight to the debugger's list, past the window, so the window has to be told to
  // rebuild its rows.
  dbg().Watches.AddWatch(true, debugger::wtVariable, 0, 0, 0, "", "x", false);
  w.UpdateWatchList();
  QTreeWidget* list = w.List();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0)->text(1), "x*2");
  // x is 3 at this point, so x*2 shows 6; after LET x=4 the same row must show 8.
  EXPECT_EQ(list->topLevelItem(0)->text(2), "6");
  EXPECT_EQ(list->topLevelItem(1)->text(1), "Var: x");
  EXPECT_EQ(list->topLevelItem(1)->text(2), "3");
  // A statement that changes x: the rows follow.
  ASSERT_TRUE(Run("LET x=4"));
  dbg().UpdateWatches(m());
  EXPECT_TRUE(WaitFor([&] { return list->topLevelItem(0)->text(2) == "8"; }, 30000))
      << list->topLevelItem(0)->text(2).toStdString();
  // Setting the check state sends the same item change signal as a click on the box, without
  // depending on where the style draws it.
  list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(list->topLevelItem(0)->text(2), "Watch Disabled");
  EXPECT_EQ(Visible(w.PreparePopup()),
            (std::vector<std::string>{"Add Watch...", "Enable All", "Disable All", "Delete All", "Refresh"}));
  Select(list, 1);
  EXPECT_EQ(Visible(w.PreparePopup()), (std::vector<std::string>{"Enabled", "Delete", "Properties", "Refresh"}));
  // Delete acts on the row selected above, which leaves the disabled expression as the only watch.
  QTest::mouseClick(w.DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(list->topLevelItemCount(), 1);
  w.hide();
  // The flag follows the window's visibility: set while it is shown, cleared when it is hidden.
  EXPECT_FALSE(dbg().WatchListShown);
}

TEST_F(DebuggerWindows, LogWindowShowsClearsAndSaves) {
  ui::TLogWindow w(dbg().Log);
  dbg().Log.AddLogLine("one");
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // The line was logged before the window was shown, so showing it must bring in the existing
  // text. The time is the same in all the lines expected here.
  EXPECT_EQ(w.Memo()->toPlainText(), "12:00:00 one");
  Program({"10 LET x=5: REM log x*2"});
  Run("RUN");
  EXPECT_TRUE(WaitFor([&] { return w.Memo()->toPlainText() == "12:00:00 one\n12:00:00 [10:2] 10"; }, 30000))
      << w.Memo()->toPlainText().toStdString();
  // The process number in the name keeps test processes running at the same time from sharing a
  // file.
  const auto file = std::filesystem::temp_directory_path() / ("talvoc_logw_" + std::to_string(::getpid()) + ".log");
  ui.dialogAnswer.Accepted = true;
  ui.dialogAnswer.Files = {file.string()};
  w.SaveAs();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].Title, "Save Log text as...");
  std::ifstream in(file);
  std::string first;
  std::getline(in, first);
  // getline removes only the line feed, so an exact match also shows that no carriage return was
  // written before it.
  EXPECT_EQ(first, "12:00:00 one");
  std::filesystem::remove(file);
  w.Clear();
  EXPECT_EQ(w.Memo()->toPlainText(), "");
}

// Opened as the program opens it, the Breakpoints window shows every column
// whole, "Count" with its heading and a count of five digits.
TEST_F(DebuggerWindows, BreakpointsWindowOpensWithEveryColumnInView) {
  Program({"10 PRINT 1"});
  ui::ListingHooks hooks;
  hooks.StatementText = [](int line, int) { return std::string(line == 10 ? " PRINT 1" : ""); };
  ui::TBreakpointsWindow w(dbg(), m(), hooks);
  w.ToggleBreakpoint(10, 1);
  ui::ShowForm(&w, false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QHeaderView* header = w.List()->header();
  const int count = 4;
  EXPECT_EQ(header->model()->headerData(count, Qt::Horizontal).toString(), "Count");
  // The right edge of the last column, its position plus its width, must fall inside the viewport,
  // so that no sideways scrolling is needed to read it.
  EXPECT_LE(header->sectionViewportPosition(count) + header->sectionSize(count), header->viewport()->width());
  EXPECT_GE(header->sectionSize(count), w.List()->fontMetrics().horizontalAdvance(QStringLiteral("99999")));
  EXPECT_GE(header->sectionSize(count), header->fontMetrics().horizontalAdvance(QStringLiteral("Count")));
  // Column 1 holds "line:statement", and the sample has the highest BASIC line number, 9999, with
  // three digits for the statement.
  EXPECT_GE(header->sectionSize(1), w.List()->fontMetrics().horizontalAdvance(QStringLiteral("9999:128")));
}

TEST_F(DebuggerWindows, EvaluateShowsResultsKeepsHistoryAndStops) {
  ui::TEvaluationWindow w(dbg(), m(), *rom_);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_TRUE(Run("LET a$=\"hi\""));
  EXPECT_FALSE(w.EvaluateButton()->isEnabled());
  // Enters a text, presses Enter and waits for the answer. The wait also asks for a changed
  // result, because an idle window with its old text would otherwise pass as finished. Two
  // evaluations in a row with equal results would therefore run into the time-out.
  const auto evaluate = [&](const char* text) {
    // Each result differs from the one before it.
    const QString before = w.Result()->toPlainText();
    w.Box()->setEditText(text);
    QTest::keyClick(w.Box()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(WaitFor(
        [&] {
          return !w.Running() && w.EvaluateButton()->text() == "Evaluate" && w.Result()->toPlainText() != before;
        },
        30000));
    return w.Result()->toPlainText().toStdString();
  };
  EXPECT_EQ(evaluate("a$"), "\"hi\"");
  EXPECT_EQ(evaluate("2+3"), "5");
  EXPECT_EQ(evaluate("A$"), "\"hi\"");
  // Three evaluations leave two entries: "A$" replaces "a$", which differs only in case, and goes
  // to the front as the latest.
  EXPECT_EQ(w.Box()->count(), 2);
  EXPECT_EQ(w.Box()->itemText(0), "A$");
  // An endless machine-code loop: Stop ends it, with a time-out far off
  // (a minute) so that nothing else can.
  m().Memory[32768] = 0x18;  // JR -2
  // The offset 0xFE is -2 and counts from the next instruction at 32770, so the jump lands on
  // 32768 again.
  m().Memory[32769] = 0xFE;
  w.Evaluator().SetTimeLimit(std::chrono::minutes(1));
  w.Box()->setEditText("USR 32768");
  QTest::mouseClick(w.EvaluateButton(), Qt::LeftButton);
  // The button both starts and stops, so the second click means Stop only if the evaluation is
  // really running.
  ASSERT_TRUE(w.Running());
  EXPECT_EQ(w.EvaluateButton()->text(), "Stop");
  // Nothing to wait for: the endless routine is still running a while later.
  QTest::qWait(100);
  EXPECT_TRUE(w.Running());
  QTest::mouseClick(w.EvaluateButton(), Qt::LeftButton);
  // Checked without waiting: the evaluation must have ended by the time the click returns.
  EXPECT_FALSE(w.Running());
  EXPECT_EQ(w.EvaluateButton()->text(), "Evaluate");
  w.AddAsWatch();
  // The watch takes the text still in the box. Watches are indexed from 0, unlike the breakpoint
  // slots.
  EXPECT_EQ(dbg().Watches[0].Expression, "USR 32768");
}

TEST_F(DebuggerWindows, VariablesListAndEdits) {
  ASSERT_TRUE(Run("LET n=1: LET s$=\"abc\": DIM a(2)"));
  ui::TVariablesWindow w(dbg(), m());
  ui::TSpecialVarsWindow special(dbg(), m());  // found by name for arrays and FOR loops
  std::deque<std::string> answers;
  std::vector<std::string> asked;
  // Records each prompt with the text it offers and answers from the queue; once the queue is
  // empty it gives an empty string.
  w.Ask = [&](const std::string& caption, const std::string&, const std::string& text) {
    asked.push_back(caption + ":" + text);
    std::string a = answers.empty() ? std::string() : answers.front();
    if (!answers.empty()) answers.pop_front();
    return a;
  };
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTreeWidget* list = w.List();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_FALSE(w.EditButton()->isEnabled());
  Select(list, 0);
  EXPECT_TRUE(w.EditButton()->isEnabled());
  // The first answer is a string and is refused, so the prompt comes again with the rejected text
  // in it. The second is evaluated with n still 1, giving 1 + 41 = 42.
  answers = {"\"x\"", "n+41"};
  QTest::mouseClick(w.EditButton(), Qt::LeftButton);
  EXPECT_EQ(asked, (std::vector<std::string>{"Edit Numeric:1", "Edit Numeric:\"x\""}));
  EXPECT_EQ(ui.messages.back().text, "Numeric value required");
  EXPECT_EQ(list->topLevelItem(0)->text(2), "42");
  // The special editor: Enter on a row, then Cancel puts it back.
  w.ShowSpecial = [&](ui::TSpecialVarsWindow& s) {
    s.show();
    // Row 1 is the second element of a(2), as rows count from 0.
    s.EditRow(1);
    s.RowEdit()->setText("7");
    QTest::keyClick(s.RowEdit(), Qt::Key_Return);
    EXPECT_EQ(s.Rows()->item(1)->text(), "7");
    // Enter writes the element at once, so the variables list already shows 7 while the editor is
    // open. Cancel therefore has to restore the old value and not merely close.
    EXPECT_EQ(list->topLevelItem(2)->text(2), "0, 7");
    s.Cancel();
  };
  w.EditVariable(2);
  EXPECT_EQ(list->topLevelItem(2)->text(2), "0, 0");
  w.WatchVariable(1);
  EXPECT_EQ(dbg().Watches[0].VarName, "s$");
  w.SetRunning(true);
  // A running program blocks editing even though a row has been selected.
  EXPECT_FALSE(w.EditButton()->isEnabled());
  // Printing from BASIC proves that the edit reached the machine's memory and that the
  // neighbouring string was left whole.
  EXPECT_EQ(PrintAtTop("n;s$"), "42abc");
}

TEST_F(DebuggerWindows, SystemVariablesRowsEditsAndUpdateChoices) {
  ui::TSysVarsWindow w(dbg(), m());
  // The value 256 does not fit in a byte and is refused, so the prompt returns with it; the empty
  // answer then ends the edit.
  std::deque<std::string> answers = {"256", ""};
  std::vector<std::string> asked;
  w.Ask = [&](const std::string& caption, const std::string&, const std::string& text) {
    asked.push_back(caption + ":" + text);
    std::string a = answers.front();
    answers.pop_front();
    return a;
  };
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTreeWidget* list = w.List();
  ASSERT_EQ(list->topLevelItemCount(), 71);
  // The bracket holds the two bytes as stored, low byte first: 203 + 92 * 256 = 23755.
  EXPECT_EQ(list->topLevelItem(27)->text(2), "23755 (203,92)");
  EXPECT_EQ(list->topLevelItem(1)->toolTip(0), "LAST_K: Stores newly pressed key.");
  // Read from the machine, so the expected prompt holds whatever the border attribute is after the
  // start.
  const std::string border = std::to_string(m().Memory[23624]);
  w.EditSysVar(21);  // BORDCR
  EXPECT_EQ(asked, (std::vector<std::string>{"BORDCR:" + border, "BORDCR:256"}));
  EXPECT_EQ(ui.messages.back().text, "Value Must be 0 to 255");
  EXPECT_EQ(w.Choice()->currentText(), "Update on Step");
  EXPECT_TRUE(w.UpdateOnStep);
  // Updating on step is the choice at the start and needs no timer; only the timed choice below
  // starts it.
  EXPECT_FALSE(w.Timer().isActive());
  w.SetUpdateChoice(0);
  EXPECT_FALSE(w.UpdateOnStep);
  // 23560 is LAST_K, the variable in row 1. It is written behind the window's back, so only an
  // update can bring 77 into the list.
  m().Memory[23560] = 77;
  // Nothing to wait for: with no updates the row keeps its value a while later.
  QTest::qWait(30);
  EXPECT_NE(list->topLevelItem(1)->text(2), "77");
  w.SetUpdateChoice(2);
  EXPECT_TRUE(w.Timer().isActive());
  EXPECT_EQ(w.Timer().interval(), 1000);
  QMetaObject::invokeMethod(&w.Timer(), "timeout");  // one tick, without the wait
  EXPECT_EQ(list->topLevelItem(1)->text(2), "77");
}

TEST_F(DebuggerWindows, CommandHistorySendsToTheListing) {
  Settings settings;
  ide::ListingEditor editor(m(), settings);
  editor.EditText = "10 PRINT X\r";
  editor.CursorLineStart = 1;
  ASSERT_TRUE(Run("PRINT 1"));
  ASSERT_TRUE(Run("PRINT 2"));
  ui::TCommandWindow w(dbg(), m());
  // The window gets a pointer to the local editor, which is declared first and so outlives it.
  w.Editor = [&] { return &editor; };
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_EQ(w.List()->count(), 2);
  EXPECT_FALSE(w.SendButton()->isEnabled());
  w.List()->setCurrentRow(0);
  EXPECT_TRUE(w.SendButton()->isEnabled());
  QTest::mouseClick(w.SendButton(), Qt::LeftButton);
  EXPECT_EQ(editor.EditText, "10 PRINT X\rPRINT 1\r");
  editor.LineEdited = true;
  editor.CursorLineStart = 1;
  // The editor's fields are set directly, so the window is asked to look again. A line with
  // unfinished edits under the cursor disables Send.
  w.UpdateSendButton();
  EXPECT_FALSE(w.SendButton()->isEnabled());
}

TEST_F(DebuggerWindows, GosubViewerReadsTheStackAndFollowsTheTraps) {
  Program({"10 GO SUB 100: STOP", "100 GO SUB 200: RETURN", "200 STOP: RETURN"});
  Run("RUN");
  ui::TGOSUBWindow w(dbg(), m());
  // Reads the traps anew on each call, so the viewer sees the depth change while the program runs.
  w.StackState = [&] {
    return std::pair<uint16_t, uint16_t>{zx_->Zx().Traps.GosubStackTop, zx_->Zx().Traps.GosubDepth};
  };
  std::pair<int, int> shown{0, 0};
  w.GoToLine = [&](int line, int statement) { shown = {line, statement}; };
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_EQ(w.List()->count(), 2);
  EXPECT_EQ(w.List()->item(0)->text(), "100:1");
  EXPECT_EQ(w.Count()->text(), "2 Items");
  EXPECT_FALSE(w.ShowSourceButton()->isEnabled());
  w.List()->setCurrentRow(0);
  QTest::mouseClick(w.ShowSourceButton(), Qt::LeftButton);
  EXPECT_EQ(shown, (std::pair<int, int>{100, 1}));
  Run("CONTINUE");
  EXPECT_TRUE(WaitFor([&] { return w.Count()->text() == "0 Items"; }, 30000)) << w.Count()->text().toStdString();
}

}  // namespace
}  // namespace talvoc::test
