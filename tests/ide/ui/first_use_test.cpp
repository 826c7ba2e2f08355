// Every command works the first time a user reaches it. Each path starts as
// the program starts, with only the main and display windows made, and goes
// through the program's own menus, keys and mouse: the debugger's dialogs,
// the special variables editor, the console window, the paint program's
// Create Text window and the printer's kept paper. A start, a run, Force
// BREAK and exit make no window the user did not see.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <set>
#include <span>

#include "assembler/ui/asm_editor_window.h"
#include "core/ui/console_form.h"
#include "debugger/ui/breakpoints_window.h"
#include "debugger/ui/cpu_window.h"
#include "debugger/ui/profile_form.h"
#include "debugger/ui/variables_window.h"
#include "debugger/ui/watch_window.h"
#include "files/settings.h"
#include "ide/main_menu.h"
#include "graphics/ui/scr_paint_form.h"
#include "graphics/ui/text_form.h"
#include "ide/ui/first_use_fixture.h"
#include "ide/ui/print_form.h"
#include "ide/ui/tape_window.h"
#include "platform/file_io.h"

namespace talvoc::test {
namespace {

// --- The user paths of the commands that did nothing the first time --------------------

// Fills the breakpoint dialog's line, statement and condition and presses Okay.
std::function<void(QWidget*)> BreakpointAnswer(const char* line, const char* condition) {
  return [=](QWidget* w) {
    auto* d = qobject_cast<ui::TBPProperties*>(w);
    ASSERT_TRUE(d) << w->objectName().toStdString();
    if (*line) {
      d->LineEdit()->clear();
      QTest::keyClicks(d->LineEdit(), line);
      d->StatementEdit()->clear();
      QTest::keyClicks(d->StatementEdit(), "1");
    }
    d->findChild<QTabWidget*>()->setCurrentIndex(1);
    d->ConditionEdit()->clear();
    QTest::keyClicks(d->ConditionEdit(), condition);
    QTest::mouseClick(Button(d, "Okay"), Qt::LeftButton);
  };
}

// Makes the watch an expression and presses Okay.
std::function<void(QWidget*)> WatchAnswer(const char* expression) {
  return [=](QWidget* w) {
    auto* d = qobject_cast<ui::TWatchProperties*>(w);
    ASSERT_TRUE(d) << w->objectName().toStdString();
    d->TypeList()->setCurrentIndex(0);
    d->ExpressionEdit()->clear();
    QTest::keyClicks(d->ExpressionEdit(), expression);
    QTest::mouseClick(Button(d, "Okay"), Qt::LeftButton);
  };
}

class UserPaths : public FirstUse {
 public:
  // Run > Add Breakpoint... by its key, at the cursor's statement.
  void AddBreakpointKey() {
    ASSERT_TRUE(FreshStart({"10 LET x=1"}));
    Ed().GoToLine(10, 1);
    ModalAnswers answers(BreakpointAnswer("", "x>0"));
    QTest::keyClick(L(), Qt::Key_F5, Qt::ShiftModifier);
    ASSERT_EQ(answers.Seen, std::vector<std::string>{"BPProperties"});
    const int slot = Dbg().Breakpoints.SlotAt(10, 1);
    ASSERT_GT(slot, 0);
    EXPECT_EQ(Dbg().Breakpoints[slot].Condition, "x>0");
  }
  // Run > Add Breakpoint... by its key right after a line was entered (the
  // cursor on the empty line below it, here between two lines): the dialog
  // proposes that line.
  void AddBreakpointAfterEnteringALine() {
    ASSERT_TRUE(FreshStart({"10 LET x=1", "30 PRINT x", "20 LET x=2"}));
    std::string proposed;
    ModalAnswers answers([&](QWidget* w) {
      auto* d = qobject_cast<ui::TBPProperties*>(w);
      ASSERT_TRUE(d);
      proposed = d->LineEdit()->text().toStdString() + ":" + d->StatementEdit()->text().toStdString();
      QTest::mouseClick(Button(d, "Okay"), Qt::LeftButton);
    });
    QTest::keyClick(L(), Qt::Key_F5, Qt::ShiftModifier);
    ASSERT_EQ(answers.Seen, std::vector<std::string>{"BPProperties"});
    EXPECT_EQ(proposed, "20:1");
    EXPECT_GT(Dbg().Breakpoints.SlotAt(20, 1), 0);
  }
  // Run > Add Watch... by its key.
  void AddWatchKey() {
    ASSERT_TRUE(FreshStart({"10 LET x=1"}));
    ModalAnswers answers(WatchAnswer("x*2"));
    QTest::keyClick(L(), Qt::Key_F5, Qt::ControlModifier);
    ASSERT_EQ(answers.Seen, std::vector<std::string>{"WatchProperties"});
    EXPECT_EQ(Dbg().Watches[0].Expression, "x*2");
  }
  // The Breakpoints window's Add New..., Properties and its popup's
  // Properties.
  void BreakpointsWindowCommands() {
    ASSERT_TRUE(FreshStart({"10 LET x=1", "20 LET x=2"}));
    Choose("Breakpoints1");
    auto* list = Shown<ui::TBreakpointsWindow>("BreakpointsWindow");
    ASSERT_TRUE(list);
    {
      ModalAnswers answers(BreakpointAnswer("20", "x=1"));
      QTest::mouseClick(Button(list, "Add New..."), Qt::LeftButton);
      ASSERT_EQ(answers.Seen, std::vector<std::string>{"BPProperties"});
    }
    const int slot = Dbg().Breakpoints.SlotAt(20, 1);
    ASSERT_GT(slot, 0);
    EXPECT_EQ(Dbg().Breakpoints[slot].Condition, "x=1");
    {
      ModalAnswers answers(BreakpointAnswer("", "x=2"));
      ASSERT_TRUE(Click(list->List(), 1, "20:1"));
      QTest::mouseClick(list->PropertiesButton(), Qt::LeftButton);
      ASSERT_EQ(answers.Seen, std::vector<std::string>{"BPProperties"});
    }
    EXPECT_EQ(Dbg().Breakpoints[slot].Condition, "x=2");
    {
      ModalAnswers answers(BreakpointAnswer("", "x=3"));
      QTreeWidgetItem* row = Click(list->List(), 1, "20:1");
      ASSERT_TRUE(row);
      ASSERT_TRUE(ChooseFromPopup(list->List()->viewport(), list->List()->visualItemRect(row).center(),
                                  QStringLiteral("Properties")));
      ASSERT_EQ(answers.Seen, std::vector<std::string>{"BPProperties"});
    }
    EXPECT_EQ(Dbg().Breakpoints[slot].Condition, "x=3");
  }
  // The Watch List's Add New..., its Properties and a double click.
  void WatchListCommands() {
    ASSERT_TRUE(FreshStart());
    Choose("Watches1");
    auto* list = Shown<ui::TWatchWindow>("WatchWindow");
    ASSERT_TRUE(list);
    {
      ModalAnswers answers(WatchAnswer("1+1"));
      QTest::mouseClick(Button(list, "Add New..."), Qt::LeftButton);
      ASSERT_EQ(answers.Seen, std::vector<std::string>{"WatchProperties"});
    }
    EXPECT_EQ(Dbg().Watches[0].Expression, "1+1");
    {
      ModalAnswers answers(WatchAnswer("2+2"));
      ASSERT_TRUE(Click(list->List(), 1, "1+1"));
      QTest::mouseClick(list->PropertiesButton(), Qt::LeftButton);
      ASSERT_EQ(answers.Seen, std::vector<std::string>{"WatchProperties"});
    }
    EXPECT_EQ(Dbg().Watches[0].Expression, "2+2");
    {
      ModalAnswers answers(WatchAnswer("3+3"));
      ASSERT_TRUE(Click(list->List(), 1, "2+2", true));
      ASSERT_EQ(answers.Seen, std::vector<std::string>{"WatchProperties"});
    }
    EXPECT_EQ(Dbg().Watches[0].Expression, "3+3");
  }
  // The Variables window's Edit on an array and its popup's Edit... on a
  // FOR variable.
  void EditArrayAndForVariable() {
    ASSERT_TRUE(FreshStart());
    ASSERT_TRUE(Command("DIM a(3): FOR i=1 TO 5: NEXT i"));
    Choose("Variables1");
    auto* vars = Shown<ui::TVariablesWindow>("VariablesWindow");
    ASSERT_TRUE(vars);
    {
      ModalAnswers answers([](QWidget* w) {
        auto* d = qobject_cast<ui::TSpecialVarsWindow*>(w);
        ASSERT_TRUE(d);
        QListWidget* rows = d->Rows();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(1)).center());
        d->RowEdit()->selectAll();
        QTest::keyClicks(d->RowEdit(), "7");
        QTest::keyClick(d->RowEdit(), Qt::Key_Return);
        QTest::mouseClick(Button(d, "Okay"), Qt::LeftButton);
      });
      ASSERT_TRUE(Click(vars->List(), 0, "a"));
      QTest::mouseClick(vars->EditButton(), Qt::LeftButton);
      ASSERT_EQ(answers.Seen, std::vector<std::string>{"SpecialVarsWindow"});
    }
    const auto contents = [&](const char* name) {
      const int row = vars->RowOfName(name);
      return row < 0 ? std::string() : vars->List()->topLevelItem(row)->text(2).toStdString();
    };
    EXPECT_EQ(contents("a"), "0, 7, 0");
    {
      ModalAnswers answers([](QWidget* w) {
        auto* d = qobject_cast<ui::TSpecialVarsWindow*>(w);
        ASSERT_TRUE(d);
        d->Field(1)->selectAll();
        QTest::keyClicks(d->Field(1), "2");
        QTest::mouseClick(Button(d, "Okay"), Qt::LeftButton);
      });
      QTreeWidgetItem* row = Click(vars->List(), 0, "i");
      ASSERT_TRUE(row);
      ASSERT_TRUE(ChooseFromPopup(vars->List()->viewport(), vars->List()->visualItemRect(row).center(),
                                  QStringLiteral("Edit...")));
      ASSERT_EQ(answers.Seen, std::vector<std::string>{"SpecialVarsWindow"});
    }
    EXPECT_EQ(contents("i").rfind("2", 0), 0u) << contents("i");
  }
  // The listing popup's Edit Variable... on an array's name.
  void ListingPopupEditsAnArray() {
    ASSERT_TRUE(FreshStart({"10 PRINT a(1)"}));
    ASSERT_TRUE(Command("DIM a(2)"));
    const int at = static_cast<int>(Ed().EditText.find("a(1)")) + 1;
    ASSERT_GT(at, 0);
    const QPoint p((Ed().ColumnOfPos(at) - Ed().LeftColumn) * 8 + 3, (Ed().RowOfPos(at) - Ed().TopRow) * 8 + 3);
    ModalAnswers answers;
    ASSERT_TRUE(ChooseFromPopup(Main().Listing()->viewport(), p, QStringLiteral("Edit Variable...")));
    EXPECT_EQ(answers.Seen, std::vector<std::string>{"SpecialVarsWindow"});
  }
  // A program writes to the console: its window appears with the line, and
  // Tools > ViveviDaz Interface... shows it again.
  void ConsoleWindowAppears() {
    ASSERT_TRUE(FreshStart());
    ASSERT_TRUE(Command("OUT 1259,0: OUT 1515,72: OUT 1515,73: OUT 1259,255"));
    auto* console = Shown<ui::TConsoleOutForm>("ConsoleOutForm");
    ASSERT_TRUE(console) << "no console window";
    EXPECT_EQ(console->InputBox()->text(), "HI");
    EXPECT_EQ(console->LogBox()->toPlainText(), "HI");
    console->close();
    ASSERT_TRUE(Activate());
    Choose("vivevidaz1");
    EXPECT_TRUE(console->isVisible());
    EXPECT_EQ(console->InputBox()->text(), "HI");
  }
  // Tools > Image Editor..., the Text tool, a click in the picture: the
  // Create Text window opens there.
  void PaintTextTool() {
    ASSERT_TRUE(FreshStart());
    QTest::keyClick(L(), Qt::Key_I, Qt::ControlModifier);
    auto* paint = Shown<ui::TScrPaintForm>("ScrPaintForm");
    ASSERT_TRUE(paint);
    ASSERT_TRUE(WaitFor([&] { return !paint->View().FirstTick; }));
    QToolButton* textTool = paint->ToolButton(7);
    ASSERT_TRUE(textTool);
    QTest::mouseClick(textTool, Qt::LeftButton);
    ASSERT_EQ(paint->Tools().Tool(), 18);
    QWidget* port = paint->ViewArea()->viewport();
    QTest::mouseClick(port, Qt::LeftButton, {}, port->rect().center());
    auto* text = Shown<ui::TForm>("TextForm");
    ASSERT_TRUE(text) << "no Create Text window";
    EXPECT_EQ(text->windowTitle(), "Create Text");
    EXPECT_EQ(paint->Tools().Tool(), 19);  // Move Text, with the window open
    // The keys go into its text box at once.
    QPlainTextEdit* memo = qobject_cast<ui::TTextForm*>(text)->Memo();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == memo; }, 2000))
        << "the keyboard is with " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nobody");
    QTest::keyClicks(QApplication::focusWidget(), "HI");
    EXPECT_EQ(memo->toPlainText(), "HI");
  }
  // Paper printed in one run is in File > Print's ZX Printer source in the
  // next, its window never opened there.
  void SavedPrinterPaper() {
    ASSERT_TRUE(FreshStart());
    Choose("ZXPrinterOutput1");
    ASSERT_TRUE(Shown<ui::TForm>("PrinterForm"));
    ASSERT_TRUE(Activate());
    settings.ErrorNotify[0] = false;
    ASSERT_TRUE(Command("PLOT 0,175: DRAW 255,-175: COPY"));
    App().Made(QStringLiteral("PrinterForm"))->close();  // not to be shown again at the next start
    ASSERT_TRUE(Restart() && Boot() && Activate());
    EXPECT_FALSE(App().Made(QStringLiteral("PrinterForm")));
    int dark = -1;
    ModalAnswers answers([&](QWidget* w) {
      auto* print = qobject_cast<ui::TPrintForm*>(w);
      ASSERT_TRUE(print);
      auto* source = print->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
      source->setCurrentIndex(source->findText(QStringLiteral("ZX Printer")));
      const QImage paper = print->SourceImage();
      dark = 0;
      for (int y = 0; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x) dark += qGray(paper.pixel(x, y)) < 64;
      ModalAnswers::Dismiss(w, nullptr);
    });
    Choose("Print1");
    ASSERT_EQ(answers.Seen, std::vector<std::string>{"PrintForm"});
    EXPECT_GT(dark, 250) << "the kept paper is not there";
  }
};

struct PathCase {
  const char* name;
  void (UserPaths::*run)();
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
class UserPath : public UserPaths, public ::testing::WithParamInterface<PathCase> {};

TEST_P(UserPath, WorksFromAFreshStart) { (this->*GetParam().run)(); }

INSTANTIATE_TEST_SUITE_P(
    FirstUse, UserPath,
    ::testing::Values(PathCase{"AddBreakpointKey", &UserPaths::AddBreakpointKey},
                      PathCase{"AddBreakpointAfterEnteringALine", &UserPaths::AddBreakpointAfterEnteringALine},
                      PathCase{"AddWatchKey", &UserPaths::AddWatchKey},
                      PathCase{"BreakpointsWindowCommands", &UserPaths::BreakpointsWindowCommands},
                      PathCase{"WatchListCommands", &UserPaths::WatchListCommands},
                      PathCase{"EditArrayAndForVariable", &UserPaths::EditArrayAndForVariable},
                      PathCase{"ListingPopupEditsAnArray", &UserPaths::ListingPopupEditsAnArray},
                      PathCase{"ConsoleWindowAppears", &UserPaths::ConsoleWindowAppears},
                      PathCase{"PaintTextTool", &UserPaths::PaintTextTool},
                      PathCase{"SavedPrinterPaper", &UserPaths::SavedPrinterPaper}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Windows nobody asked for ------------------------------------------------------------

// A start, a profiled run to its report and back to the editor, Force
// BREAK, the paint window opened and closed, a save, NEW and exit: every
// window made is one the user saw, and the places kept for windows not
// opened stay as the settings held them.
TEST_F(FirstUse, NoWindowIsMadeThatTheUserDidNotSee) {
  Settings saved;
  const WindowPlacement far{0, 3000, 2500, 300, 200};  // off this desktop
  saved.SetWindowPlacement("AddCodeWindow", far);
  saved.SetWindowPlacement("ASMEditorWindow", far);
  ASSERT_TRUE(platform::WriteFileAtomic(SettingsFilePath(), SettingsToText(saved, {})));
  ASSERT_TRUE(FreshStart({"10 PRINT 1"}));
  Choose("EnableProfiling1");  // the run below is profiled
  ModalAnswers answers;  // the report box, when the program shows one
  const auto runToReport = [&] {
    const int returns = Main().EditorReturns;
    QTest::keyClick(L(), Qt::Key_F9);
    return WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000) && Activate();
  };
  ASSERT_TRUE(runToReport());
  EXPECT_EQ(Unseen(), std::vector<std::string>{}) << "after a run to a report";

  QTest::keyClicks(L(), "20 GO TO 20");
  QTest::keyClick(L(), Qt::Key_Return);
  QTest::keyClick(L(), Qt::Key_F9);
  ASSERT_TRUE(WaitFor([&] { return M().CPU.Running && M().ProgramActive && M().GetWord(sysvar::PPC) == 20; }, 30000));
  Choose("ForceBREAK1");
  ASSERT_TRUE(WaitFor([&] { return !M().ProgramActive; }, 5000));
  ASSERT_TRUE(Activate());
  EXPECT_EQ(Unseen(), std::vector<std::string>{}) << "after Force BREAK";

  QTest::keyClick(L(), Qt::Key_I, Qt::ControlModifier);
  ui::TForm* paint = Shown<ui::TForm>("ScrPaintForm");
  ASSERT_TRUE(paint);
  paint->close();
  ASSERT_TRUE(Activate());
  EXPECT_EQ(Unseen(), std::vector<std::string>{}) << "after the paint window";

  fileUi.dialogAnswer.Accepted = true;
  fileUi.dialogAnswer.Files = {(dir / "kept.bas").string()};
  Choose("SaveBASICas1");
  EXPECT_TRUE(std::filesystem::exists(dir / "kept.bas"));
  fileUi.answer = MessageResult::No;
  const int returns = Main().EditorReturns;
  Choose("New1");
  ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns; }, 10000) && Activate());
  EXPECT_EQ(Unseen(), std::vector<std::string>{}) << "after a save and NEW";

  Main().close();
  ASSERT_FALSE(Main().isVisible());
  EXPECT_EQ(Unseen(), std::vector<std::string>{}) << "at exit";
  Settings after;
  LoadSettings(after);
  for (const char* name : {"AddCodeWindow", "ASMEditorWindow"}) {
    const WindowPlacement* p = after.FindWindowPlacement(name);
    ASSERT_TRUE(p) << name;
    EXPECT_EQ(*p, far) << name;
  }
}

// An assembly into memory makes no window; the CPU monitor opened after it
// knows the assembled labels: an address typed as a label's name, the label
// over its code, and a jump to it shown by name.
TEST_F(FirstUse, AssembledLabelsShowInTheCPUMonitorOpenedLater) {
  ASSERT_TRUE(FreshStart());
  auto* editor = AssemblerWith({"  ORG 40000", "FIRST: LD A,1", "  JP FIRST"});
  ASSERT_TRUE(editor);
  QTest::keyClick(editor->View(), Qt::Key_A, Qt::ControlModifier);  // Assemble > To Memory
  ASSERT_FALSE(fileUi.messages.empty());
  ASSERT_EQ(fileUi.messages.back().caption, "Assembly Completed") << fileUi.messages.back().text;
  EXPECT_EQ(Unseen(), std::vector<std::string>{}) << "after the assembly";

  ASSERT_TRUE(Activate());
  Choose("CPUWindow1");
  auto* cpu = Shown<ui::TCPUWindow>("CPUWindow");
  ASSERT_TRUE(cpu);
  auto* address = cpu->findChild<QLineEdit*>(QStringLiteral("Edit1"));
  ASSERT_TRUE(address);
  address->selectAll();
  QTest::keyClicks(address, "FIRST");
  const size_t messages = fileUi.messages.size();
  QTest::keyClick(address, Qt::Key_Return);
  EXPECT_EQ(fileUi.messages.size(), messages) << fileUi.messages.back().text;
  debugger::TCPUView& view = cpu->Monitor().View;
  EXPECT_EQ(view.CursorAddress, 40000);
  ASSERT_GT(view.CursorRow, 0);
  EXPECT_EQ(view.LineAddrs[static_cast<size_t>(view.CursorRow) - 1], -1) << "no label row above the code";
  uint16_t at = 40002;
  debugger::TOperandInfo jump;
  const std::string line = view.Dis.DisassembleLine(at, jump);
  EXPECT_EQ(jump.Target, 40000);
  EXPECT_NE(line.find("FIRST"), std::string::npos) << line;
}

// Enable Profiling makes no window; the results opened after a profiled run
// show its statements with their time.
TEST_F(FirstUse, ProfileOfARunShowsInTheResultsOpenedLater) {
  ASSERT_TRUE(FreshStart({"10 FOR i=1 TO 30: NEXT i", "20 PRINT i"}));
  Choose("EnableProfiling1");
  EXPECT_EQ(Unseen(), std::vector<std::string>{}) << "after Enable Profiling";
  {
    ModalAnswers reportBox;
    const int returns = Main().EditorReturns;
    QTest::keyClick(L(), Qt::Key_F9);
    ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000));
  }
  ASSERT_TRUE(Activate());
  EXPECT_EQ(Unseen(), std::vector<std::string>{}) << "after the profiled run";

  Choose("ProfileResults1");
  auto* profile = Shown<ui::TProfileForm>("ProfileForm");
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->windowTitle(), "Profile Results - (Profiling Enabled)");
  EXPECT_TRUE(profile->TotalLabel()->text().startsWith("Total Time: ")) << profile->TotalLabel()->text().toStdString();
  EXPECT_FALSE(profile->TotalLabel()->text().contains("No timing")) << profile->TotalLabel()->text().toStdString();
  std::set<std::string> timed;
  QTreeWidget* list = profile->List();
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() > 0) timed.insert(list->topLevelItem(i)->text(1).toStdString());
  for (const char* statement : {"10:1", "10:2", "20:1"})
    EXPECT_TRUE(timed.count(statement)) << statement << " has no time; timed: " << ::testing::PrintToString(timed);

  // Switched off from the menu while it shows: the window says so.
  ASSERT_TRUE(Activate());
  Choose("EnableProfiling1");
  EXPECT_EQ(profile->windowTitle(), "Profile Results - (Profiling Disabled)");
  EXPECT_EQ(profile->NewButton()->text(), "New");
}

}  // namespace
}  // namespace talvoc::test
