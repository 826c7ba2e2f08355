// The listing editor inside the main window: a program typed into the
// listing is stored, Run (F9's command) shows its output on the emulated
// screen and the editor takes over again; a report opens the error window.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "basic/program_area.h"
#include "basic/variables_area.h"
#include "ide/ui/desktop_fixture.h"
#include "ide/ui/error_forms.h"
#include "ide/ui/listing_widget.h"
#include "ide/ui/main_commands.h"
#include "platform/file_io.h"

namespace talvoc::test {
namespace {

class MainWindowEditor : public Desktop {
 protected:
  size_t ProgramLines() { return basic::ProgramLines(M()).size(); }
  // The viewport point where a listing position is drawn.
  QPoint PointOf(int pos) {
    ide::ListingEditor& ed = Main().Editor();
    ed.DrawListing(false);
    const int row = ed.RowOfPos(pos) - ed.TopRow, column = ed.ColumnOfPos(pos) - ed.LeftColumn;
    return {column * 8 + 3, row * 8 + 3};
  }
  int Pos(std::string_view needle) { return static_cast<int>(Main().Editor().EditText.find(needle)) + 1; }
  QAction* PopupItem(const char* name) { return Main().Item(QString::fromLatin1(name)); }
};

TEST_F(MainWindowEditor, TypedProgramRunsAndTheEditorTakesOver) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.Opt_Predictive = false;
  settings.ErrorNotify[0] = false;  // "0 OK" is printed by the ROM, not shown in the window
  TypeLine("10 PRINT \"HELLO\"");
  TypeLine("20 POKE 40000,6*7");
  ASSERT_EQ(ProgramLines(), 2u);
  const int returns = Main().EditorReturns;
  Main().MenuItemClick(34, nullptr);  // Run
  ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000));
  EXPECT_EQ(M().Memory[40000], 42);
  EXPECT_EQ(Main().Editor().EditText.substr(0, 16), "10 PRINT \"HELLO\"");
  EXPECT_FALSE(M().ProgramActive);

  // A listing line that cannot be stored is named in the log window's lines.
  Main().Editor().EditText += "PRINT 3\r";
  ASSERT_TRUE(Main().Editor().TokeniseEditText(false));
  ASSERT_FALSE(Main().Commands->LogLines.empty());
  EXPECT_NE(Main().Commands->LogLines.back().find("PRINT 3"), std::string::npos);
  EXPECT_EQ(ProgramLines(), 2u);
}

TEST_F(MainWindowEditor, ReportOpensTheErrorWindow) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.Opt_Predictive = false;
  TypeLine("10 PRINT nothere");
  auto* form = ui::TApplication::Instance().FindAs<ui::TErrorForm>("ErrorForm");
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->OpenHelp);  // its Help button opens the help page
  std::string caption;
  QTimer::singleShot(300, [&] {
    caption = form->windowTitle().toStdString();
    form->OkayButton()->click();
  });
  Main().MenuItemClick(34, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !caption.empty(); }, 10000));
  EXPECT_EQ(caption, "2 Variable not found, 10:1");
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && !form->isVisible(); }, 10000));

  // View > Last Error: the same report, modal, without Continue.
  caption.clear();
  bool continueEnabled = true, modal = false;
  QTimer::singleShot(100, [&] {
    caption = form->windowTitle().toStdString();
    continueEnabled = form->ContinueButton()->isEnabled();
    modal = form->isModal() || form->ModalShowing();
    form->OkayButton()->click();
  });
  Main().MenuItemClick(59, nullptr);
  EXPECT_EQ(caption, "2 Variable not found, 10:1");
  EXPECT_FALSE(continueEnabled);
  EXPECT_TRUE(modal);
  EXPECT_FALSE(M().CPU.Running);
}

TEST_F(MainWindowEditor, RightClickOpensThePopupAndTokenisesInALiteral) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.Opt_Predictive = false;
  TypeLine("10 GO TO 5*6");
  TypeLine("30 PRINT \"go to it\"");
  ASSERT_EQ(ProgramLines(), 2u);
  ide::ListingEditor& ed = Main().Editor();

  // A right click on GO TO opens the popup for that keyword; Find Line goes
  // to the line its expression names.
  QWidget* viewport = Main().Listing()->viewport();
  const QPoint onGoTo = PointOf(Pos("GO TO"));
  QContextMenuEvent click(QContextMenuEvent::Mouse, onGoTo, viewport->mapToGlobal(onGoTo));
  QApplication::sendEvent(viewport, &click);
  auto* popup = Main().findChild<QMenu*>(QStringLiteral("PopupMenu1"));
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  popup->hide();
  EXPECT_EQ(PopupItem("Token1")->text(), "GO TO");
  EXPECT_FALSE(PopupItem("Tokenise1")->isVisible());  // neither a token byte nor in a literal
  ASSERT_TRUE(PopupItem("FindLine1")->isVisible());
  PopupItem("FindLine1")->trigger();
  EXPECT_EQ(ed.CursorLine, 30);  // 5*6

  // Inside a literal the keyword becomes its token byte, in the listing and
  // in memory.
  const QPoint inLiteral = PointOf(Pos("go to it") + 1);
  QContextMenuEvent again(QContextMenuEvent::Mouse, inLiteral, viewport->mapToGlobal(inLiteral));
  QApplication::sendEvent(viewport, &again);
  popup->hide();
  EXPECT_TRUE(PopupItem("StringOperation1")->isVisible());
  ASSERT_TRUE(PopupItem("Tokenise1")->isVisible());
  EXPECT_EQ(PopupItem("Tokenise1")->text(), "Tokenise");
  PopupItem("Tokenise1")->trigger();
  EXPECT_NE(ed.EditText.find("\"\xEC it\""), std::string::npos);
  const basic::LineRecord line30 = basic::ProgramLines(M())[1];
  EXPECT_NE(std::find(M().Memory.begin() + line30.body(), M().Memory.begin() + line30.end(), 0xEC),
            M().Memory.begin() + line30.end());

  // Nowhere near a keyword or a variable: the Token item shows the selection.
  Main().PopupMenu1Popup(PointOf(Pos("5*6") + 1));
  EXPECT_TRUE(PopupItem("Token1")->text().startsWith("Selection: "));
  EXPECT_FALSE(PopupItem("Help2")->isVisible());
  EXPECT_FALSE(PopupItem("FindLine1")->isVisible());
  EXPECT_FALSE(PopupItem("EditVariable1")->isVisible());

  // A variable the program made: its kind and name, and the variable items.
  settings.ErrorNotify[0] = false;
  QTest::keyClick(Main().Listing(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(Main().Listing(), Qt::Key_Return);  // a new line below the last
  TypeLine("40 LET count=1");
  ASSERT_EQ(ProgramLines(), 3u);
  const int returns = Main().EditorReturns;
  Main().MenuItemClick(34, nullptr);  // Run
  ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000));
  Main().PopupMenu1Popup(PointOf(Pos("count") + 2));
  EXPECT_EQ(PopupItem("Token1")->text(), "Float Variable: count");
  EXPECT_TRUE(PopupItem("EditVariable1")->isVisible());
  EXPECT_TRUE(PopupItem("WatchVariable1")->isVisible());
  // The listing colours it as an existing variable.
  EXPECT_TRUE(Main().Editor().Host().VarExists("count"));
  EXPECT_FALSE(Main().Editor().Host().VarExists("it"));
  // Undo goes back to memory from before the run: the variable goes too.
  while (Main().Editor().UndoCount() > 0 && Main().Editor().Host().VarExists("count")) Main().Editor().Undo();
  EXPECT_FALSE(Main().Editor().Host().VarExists("count"));
  EXPECT_TRUE(basic::ListVariableNames(M()).empty());
}

// A line deleted by typing its number leaves the editor's text: after every
// entered line, the rows on show are the lines the program holds. Undo
// takes memory and text back together, to the moment before the line was
// typed.
TEST_F(MainWindowEditor, ALineDeletedByNumberStaysGone) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.Opt_Predictive = false;
  struct Case {
    const char* name;
    std::vector<const char*> typed;  // "^Z" is Ctrl+Z, "" a bare Enter
    std::vector<std::string> listing;
    std::vector<std::string> program;  // when it is not the listing
  };
  const Case cases[] = {
      {"the same number again", {"10 REM one", "20 PRINT 2", "10", "10 PRINT 1"}, {"10 PRINT 1", "20 PRINT 2"}, {}},
      {"another number", {"10 REM one", "20 PRINT 2", "10", "30 PRINT 3"}, {"20 PRINT 2", "30 PRINT 3"}, {}},
      {"a middle line",
       {"10 REM one", "20 PRINT 2", "30 PRINT 3", "20", "25 PRINT 5"},
       {"10 REM one", "25 PRINT 5", "30 PRINT 3"},
       {}},
      {"two deleted in turn", {"10 REM one", "20 PRINT 2", "10", "20", "20 PRINT 4"}, {"20 PRINT 4"}, {}},
      // Undone, the line is back and the "10" that deleted it is gone.
      {"deleted then undone", {"10 REM one", "20 PRINT 2", "10", "^Z"}, {"10 REM one", "20 PRINT 2"}, {}},
      {"undone, entered again, then the same number",
       {"10 REM one", "20 PRINT 2", "10", "^Z", "", "10 PRINT 1"},
       {"10 PRINT 1", "20 PRINT 2"},
       {}},
  };
  ide::ListingEditor& ed = Main().Editor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fileUi.answer = MessageResult::No;  // the last case's program is not saved
    const int returns = Main().EditorReturns;
    Main().MenuItemClick(1, nullptr);  // New
    ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000));
    ASSERT_EQ(ProgramLines(), 0u);
    for (const char* t : c.typed) {
      SCOPED_TRACE(t);
      if (std::string_view(t) == "^Z") {
        QTest::keyClick(Main().Listing(), Qt::Key_Z, Qt::ControlModifier);
        continue;
      }
      TypeLine(t);
      EXPECT_EQ(ListingRows(ed.EditText), ListingRows(ide::ProgramListingText(M())));
    }
    EXPECT_EQ(ListingRows(ed.EditText), c.listing);
    EXPECT_EQ(ListingRows(ide::ProgramListingText(M())), c.program.empty() ? c.listing : c.program);
  }
}

}  // namespace
// Opening ends with the LOAD's report, but no typed line waits for its Enter.
TEST_F(MainWindowEditor, AnOpenedBasFileIsListedWithoutAnEmptyRow) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.ErrorNotify[0] = false;
  const std::string file = (dir / "three.bas").string();
  ASSERT_TRUE(platform::WriteFileAtomic(file, "10 REM one\n20 PRINT 2\n30 GO TO 10\n"));
  const int returns = Main().EditorReturns;
  Main().OpenFile(file);
  ASSERT_TRUE(WaitFor([&] { return ProgramLines() == 3u && Main().EditorReturns > returns && !M().CPU.Running; }, 10000));
  QTest::qWait(100);
  EXPECT_EQ(Main().Editor().EditText.substr(0, 33), "10 REM one\r20 PRINT 2\r30 GO TO 10");
}

}  // namespace talvoc::test
