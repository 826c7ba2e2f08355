// The question, Add Program Lines, Find, Replace, Renumber and token table
// windows on a program in memory.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "commands_fixture.h"
#include "ide/ui/add_code_window.h"
#include "ide/ui/find_form.h"
#include "ui/message_form.h"
#include "ide/ui/query_window.h"
#include "ide/ui/renumber_form.h"
#include "ide/ui/replace_form.h"
#include "ide/ui/token_form.h"

namespace talvoc::test {
namespace {

using ui::TQueryWindow;

TEST(QuestionDialog, BoxesAnswersAndCancelling) {
  EnsureApp();
  TQueryWindow query;
  // Three items: the combo box lists the second and third, shows the first.
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(query.Edit()->isHidden());
    EXPECT_FALSE(query.Combo()->isHidden());
    EXPECT_EQ(query.Combo()->count(), 2);
    EXPECT_EQ(query.Combo()->currentText(), "first");
    EXPECT_EQ(query.Combo()->itemText(1), "third");
    query.Okay();
  });
  query.Ask("Pick", "Which one?", "Okay", "Cancel", {"first", "second", "third"});
  EXPECT_EQ(query.Answer, "first");

  // One item: the edit box; Enter answers.
  QTimer::singleShot(0, [&] {
    EXPECT_FALSE(query.Edit()->isHidden());
    EXPECT_EQ(query.Edit()->text(), "10");
    query.Edit()->setText("10+5");
    QTest::keyClick(query.Edit(), Qt::Key_Return);
  });
  query.Ask("Go To Line...", "Line No. to Edit:", "Okay", "Cancel", {"10"});
  EXPECT_EQ(query.Answer, "10+5");

  // No items after one item: still the edit box. Cancel answers nothing
  // even with text in the box.
  QTimer::singleShot(0, [&] {
    EXPECT_FALSE(query.Edit()->isHidden());
    query.CancelButton()->click();
  });
  query.Ask("Q", "P", "Okay", "Cancel", {});
  EXPECT_EQ(query.Answer, "");

  // The close box is Cancel: the answer of an earlier question does not
  // come back.
  QTimer::singleShot(0, [&] { query.Okay(); });
  query.Ask("Q", "P", "Okay", "Cancel", {"kept"});
  EXPECT_EQ(query.Answer, "kept");
  QTimer::singleShot(0, [&] { query.close(); });
  query.Ask("Q", "P", "Okay", "Cancel", {"typed"});
  EXPECT_EQ(query.Answer, "");
  // An empty Okay caption hides Okay.
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(query.OkButton()->isHidden());
    query.Cancel();
  });
  query.Ask("Q", "P", "", "Close", {});
}

// A listing that refuses lines with "bad" and asks before replacing.
struct FakeMerge : ide::MergeHost {
  std::vector<std::string> entered;
  bool confirm = false;
  bool AddLine(const std::string& line) override {
    if (line.find("bad") != std::string::npos) return false;
    entered.push_back(line);
    return true;
  }
  bool OverwriteConfirm() override { return confirm; }
  void SetOverwriteConfirm(bool on) override { confirm = on; }
  std::string EditText() override { return {}; }
  void SetEditText(const std::string&) override {}
  ide::OverwriteAnswer AskOverwrite(std::string_view) override { return ide::OverwriteAnswer::Yes; }
  bool MachineRunning() override { return false; }
};

TEST(AddProgramLinesWindow, OkayMergesAndARefusedLineKeepsItOpen) {
  EnsureApp();
  ui::TAddCodeWindow window;
  FakeMerge merge;
  window.Merger = [&] { return &merge; };
  window.AddLines({"10 PRINT 1:", "PRINT 2", "20 bad line", "30 STOP"});
  EXPECT_EQ(window.Lines(), (std::vector<std::string>{"10 PRINT 1:PRINT 2", "20 bad line", "30 STOP"}));
  QTimer::singleShot(0, [&] {
    window.OkButton()->click();
    // The second line was refused: the window stays with it and the rest.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.Lines(), (std::vector<std::string>{"20 bad line", "30 STOP"}));
    window.CancelButton()->click();
  });
  ui::ShowForm(&window, true);
  EXPECT_EQ(merge.entered, (std::vector<std::string>{"10 PRINT 1:PRINT 2"}));
  EXPECT_TRUE(window.Lines().empty()) << "Cancel discards the rest";
}

TEST_F(CommandWindows, FindMovesTheCursorOrSaysNotFound) {
  Load({"10 REM start", "20 PRINT \"PRINTER\"", "30 LPRINT 6", "40 PRINT 2"});
  ui::TFindForm find;
  find.Term()->setEditText("print");
  find.WholeWord()->setChecked(true);
  find.FindNext(true);
  EXPECT_EQ(zx->Ed->CursorLine, 20);
  find.FindNext(false);
  EXPECT_EQ(zx->Ed->CursorLine, 40);
  EXPECT_EQ(services->lastFind, "print");
  EXPECT_TRUE(services->ui.messages.empty());
  find.FindNext(false);
  ASSERT_EQ(services->ui.messages.size(), 1u);
  EXPECT_EQ(services->ui.messages[0].text, "'print' Not found.");
  EXPECT_EQ(services->ui.messages[0].caption, "Find Finished.");
  // An expression: 2*3 searches for 6.
  find.WholeWord()->setChecked(false);
  find.Expression()->setChecked(true);
  find.FromStart()->setChecked(true);
  find.Term()->setEditText("2*3");
  find.FindNext(true);
  EXPECT_EQ(zx->Ed->CursorLine, 30);
  EXPECT_EQ(services->lastFind, "6");
  find.Term()->setEditText("1/0");
  find.FindNext(true);
  ASSERT_EQ(services->ui.messages.size(), 2u);
  EXPECT_EQ(services->ui.messages[1].caption, "Find error");
  EXPECT_EQ(find.Term()->itemText(0), "1/0") << "terms are remembered newest first";
  EXPECT_EQ(find.Term()->itemText(1), "2*3");
  // An empty term cannot be searched for.
  find.Term()->setEditText("");
  EXPECT_FALSE(find.FindButton()->isEnabled());
}

TEST_F(CommandWindows, ReplaceAllWritesTheProgramWhichRuns) {
  Load({"10 LET a=2", "20 PRINT AT 0,0;a*a"});
  ui::TMessageForm busy;
  ui::TReplaceForm replace;
  replace.Term()->setEditText("a");
  replace.Replacement()->setEditText("ab");
  replace.CaseSensitive()->setChecked(true);
  replace.DoReplace(ui::TReplaceForm::Started::ReplaceAll);
  EXPECT_EQ(Listing(), "10 LET ab=2\r20 PRINT AT 0,0;ab*ab\r");
  ASSERT_EQ(services->ui.messages.size(), 1u);
  EXPECT_EQ(services->ui.messages[0].text, "Replaced 3 Instances of \r'a'");
  EXPECT_FALSE(busy.isVisible());
  ASSERT_TRUE(zx->RunDirectCommand("RUN"));
  EXPECT_EQ(zx->ScreenRow(0), "4");

  // Replace Next from the menu with a number as the find expression.
  zx->Ed->UpdateCursorPos(1, false);
  replace.Term()->setEditText("1+1");
  replace.FindExpression()->setChecked(true);
  replace.Replacement()->setEditText("3");
  replace.DoReplace(ui::TReplaceForm::Started::Menu);
  EXPECT_EQ(Listing(), "10 LET ab=3\r20 PRINT AT 0,0;ab*ab\r");
  ASSERT_TRUE(zx->RunDirectCommand("RUN"));
  EXPECT_EQ(zx->ScreenRow(0), "9");

  // Nothing to replace: the "Not found." box, once.
  replace.FindExpression()->setChecked(false);
  replace.Term()->setEditText("zz");
  replace.DoReplace(ui::TReplaceForm::Started::ReplaceAll);
  ASSERT_EQ(services->ui.messages.size(), 2u);
  EXPECT_EQ(services->ui.messages[1].text, "'zz' Not found.");
}

TEST_F(CommandWindows, RenumberChecksAndRenumbers) {
  Load({"1 LET n=0", "2 LET n=n+1: IF n<3 THEN GO TO 2", "3 PRINT AT 0,0;n"});
  ui::TRenumberForm renumber;
  ASSERT_TRUE(renumber.Prepare());
  EXPECT_EQ(renumber.StartBox()->text(), "10");
  EXPECT_FALSE(renumber.FromBox()->isEnabled());
  // A step of 0 is refused before anything happens.
  renumber.StepBox()->setText("0");
  QTimer::singleShot(0, [&] {
    renumber.Okay();
    EXPECT_FALSE(renumber.Accepted);
    EXPECT_TRUE(renumber.StepBox()->hasFocus() || !renumber.isActiveWindow());
    renumber.WholeProgram()->setChecked(false);
    EXPECT_TRUE(renumber.FromBox()->isEnabled());
    renumber.FromBox()->setText("3");
    renumber.ToBox()->setText("2");
    renumber.StepBox()->setText("5*2");
    renumber.Okay();
    EXPECT_FALSE(renumber.Accepted);
    renumber.FromBox()->setText("1");
    renumber.ToBox()->setText("3");
    renumber.StartBox()->setText("100");
    renumber.Okay();
  });
  ui::ShowForm(&renumber, true);
  ASSERT_EQ(services->ui.messages.size(), 1u);
  EXPECT_EQ(services->ui.messages[0].caption, "Invalid Renumber");
  EXPECT_TRUE(renumber.Accepted);
  EXPECT_EQ(Listing(), "100 LET n=0\r110 LET n=n+1: IF n<3 THEN GO TO 110\r120 PRINT AT 0,0;n\r");
  EXPECT_EQ(zx->Ed->EditText, Listing());
  ASSERT_TRUE(zx->RunDirectCommand("RUN"));
  EXPECT_EQ(zx->ScreenRow(0), "3");

  // A line the syntax check refuses: the dialog does not open.
  zx->Ed->EditText += "130 PRINT +\r";
  EXPECT_FALSE(renumber.Prepare());

  // An empty program: nothing can be chosen.
  Load({});
  ASSERT_TRUE(zx->RunDirectCommand("NEW"));
  zx->Ed->RebuildListing();
  ASSERT_TRUE(renumber.Prepare());
  EXPECT_FALSE(renumber.OkButton()->isEnabled());
  EXPECT_FALSE(renumber.WholeProgram()->isEnabled());
  EXPECT_TRUE(renumber.StartBox()->text().isEmpty());
}

TEST_F(CommandWindows, TokenTableInsertsIntoTheEditor) {
  Load({"10 REM"});
  ui::TTokenForm table;
  table.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
  ide::ListingEditor& ed = *zx->Ed;
  const std::string before = ed.EditText;
  const int at = static_cast<int>(before.find('\r')) + 1;  // the end of line 10
  ed.UpdateCursorPos(at, false);

  // Double click on the keyword PRINT.
  table.Pages()->setCurrentIndex(2);
  ui::TTokenGrid* keywords = table.Grid(ui::TTokenGrid::Keywords);
  int printIndex = -1;
  for (int i = 0; keywords->CodeOf(i) >= 0; ++i)
    if (keywords->CodeOf(i) == 245) printIndex = i;
  ASSERT_GE(printIndex, 0);
  const QPoint print = keywords->CellRect(printIndex).center() - QPoint(0, 3);
  QTest::mouseMove(keywords, print);
  EXPECT_EQ(table.Label8()->text(), "Keyword PRINT = CHR$(245)");
  QTest::mouseDClick(keywords, Qt::LeftButton, Qt::NoModifier, print);
  EXPECT_EQ(ed.EditText.substr(at - 1, 5), "PRINT") << ed.EditText;
  EXPECT_GE(services->focused, 1);

  // "Red" on the paper row: the PAPER control and 2.
  table.Pages()->setCurrentIndex(1);
  ui::TTokenGrid* colours = table.Grid(ui::TTokenGrid::Colours);
  const QPoint red = colours->CellRect(2).topLeft() + QPoint(6, 5);
  QTest::mouseMove(colours, red);
  EXPECT_EQ(table.Label8()->text(), "Red Paper = CHR$(18)");
  QTest::mouseDClick(colours, Qt::LeftButton, Qt::NoModifier, red);
  EXPECT_NE(ed.EditText.find(std::string("PRINT") + char(17) + char(2)), std::string::npos);

  // A character: one click shows it magnified, a second on it inserts it.
  table.Pages()->setCurrentIndex(0);
  ui::TTokenGrid* chars = table.Grid(ui::TTokenGrid::Characters);
  const QPoint a = chars->CellRect(65 - 32).center();
  QTest::mouseClick(chars, Qt::LeftButton, Qt::NoModifier, a);
  ASSERT_TRUE(table.Zoom()->isVisible());
  EXPECT_EQ(table.ZoomCode, 65);
  QTest::mouseClick(table.Zoom(), Qt::LeftButton, Qt::NoModifier, QPoint(16, 16));
  EXPECT_FALSE(table.Zoom()->isVisible());
  EXPECT_NE(ed.EditText.find(std::string(1, char(2)) + "A"), std::string::npos);
  EXPECT_NE(ed.EditText, before);

  // While a program runs the code is typed into the machine instead.
  zx->M().ProgramActive = 1;
  table.Enter(245);
  EXPECT_EQ(services->typed, (std::vector<uint8_t>{245}));
  zx->M().ProgramActive = 0;
}

}  // namespace
}  // namespace talvoc::test
