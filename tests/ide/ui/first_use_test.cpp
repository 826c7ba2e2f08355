// Every command works the first time a user reaches it. Each path starts as
// the program starts, with only the main and display windows made, and goes
// through the program's own menus, keys and mouse: the debugger's dialogs,
// the special variables editor, the console window, the paint program's
// Create Text window and the printer's kept paper. A start, a run, Force
// BREAK and exit make no window the user did not see; and every menu item
// and tool button that opens a window or a dialog opens it.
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
#include "ide/ui/desktop_fixture.h"
#include "ide/ui/print_form.h"
#include "ide/ui/tape_window.h"
#include "platform/file_io.h"

namespace talvoc::test {
namespace {

ui::TApplication& App() { return ui::TApplication::Instance(); }

QPushButton* Button(QWidget* window, const QString& text) {
  for (auto* b : window->findChildren<QPushButton*>())
    if (b->text() == text && b->isVisible()) return b;
  return nullptr;
}

// Answers the modal windows that open while it lives, one at a time: the
// window's name is kept, and answer (when given) works it and closes it;
// otherwise Escape closes it, or Cancel (or Close) where Escape does not.
class ModalAnswers {
 public:
  explicit ModalAnswers(std::function<void(QWidget*)> answer = {}) : answer_(std::move(answer)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start(10);
  }
  std::vector<std::string> Seen;
  // Dialogs that Escape left open (closed with their Cancel button).
  std::vector<std::string> EscapeIgnored;

  static void Dismiss(QWidget* w, std::vector<std::string>* ignored) {
    QWidget* target = w->focusWidget() ? w->focusWidget() : w;
    QTest::keyClick(target, Qt::Key_Escape);
    if (WaitFor([&] { return !w->isVisible(); }, 300)) return;
    if (ignored) ignored->push_back(w->objectName().toStdString());
    for (const char* text : {"Cancel", "&Cancel", "Close", "&Close"})
      if (QPushButton* b = Button(w, QString::fromLatin1(text))) {
        QTest::mouseClick(b, Qt::LeftButton);
        if (WaitFor([&] { return !w->isVisible(); }, 300)) return;
      }
    w->close();
  }

 private:
  void Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (busy_ || !w || !w->isVisible()) return;
    busy_ = true;
    Seen.push_back(w->objectName().toStdString());
    QTest::qWait(20);
    if (answer_) answer_(w);
    // An answer that failed half way leaves the window open: it goes too.
    if (w->isVisible()) Dismiss(w, &EscapeIgnored);
    busy_ = false;
  }
  std::function<void(QWidget*)> answer_;
  QTimer poll_;
  bool busy_ = false;
};

class FirstUse : public Desktop {
 protected:
  QWidget* L() { return Main().Listing(); }
  ide::ListingEditor& Ed() { return Main().Editor(); }
  debugger::BasicDebugger& Dbg() { return Main().Debugger(); }

  // The windows made that the user has never seen, besides the two made at
  // start.
  static std::vector<std::string> Unseen() {
    std::vector<std::string> names;
    for (ui::TForm* f : App().Forms()) {
      const std::string name = f->Name().toStdString();
      if (name != "TalvoOutput" && name != "DisplayWindow" && !f->ShownOnce()) names.push_back(name);
    }
    return names;
  }
  static std::vector<std::string> MadeNames() {
    std::vector<std::string> names;
    for (ui::TForm* f : App().Forms()) names.push_back(f->Name().toStdString());
    return names;
  }

  // A fresh start: only the start windows exist; the program is typed in.
  bool FreshStart(const std::vector<std::string>& program = {}) {
    if (!Start() || !Boot() || !Activate()) return false;
    EXPECT_EQ(MadeNames(), (std::vector<std::string>{"TalvoOutput", "DisplayWindow"}));
    settings.Opt_Predictive = false;
    for (const std::string& line : program) {
      QTest::keyClicks(L(), QString::fromStdString(line));
      QTest::keyClick(L(), Qt::Key_Return);
    }
    return true;
  }
  // A direct command typed and entered, run to its report (the report box,
  // when it shows, closed as the user closes it) and back in the editor.
  bool Command(const char* text) {
    ModalAnswers reportBox;
    const int returns = Main().EditorReturns;
    if (!EnterCommand(text)) return false;
    return WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000) && Activate();
  }
  template <typename T>
  T* Shown(const char* name) {
    auto* w = App().MadeAs<T>(QString::fromLatin1(name));
    return w && WaitFor([&] { return w->isVisible(); }, 2000) ? w : nullptr;
  }
  // The item of a context menu opened by a right click at a point of a
  // widget, chosen by the start of its caption (the menu closed first, as
  // choosing closes it).
  static bool ChooseFromPopup(QWidget* widget, QPoint at, const QString& text) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    QMenu* menu = nullptr;
    WaitFor([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
      return menu != nullptr;
    });
    if (!menu) return false;
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions())
      if (a->text().startsWith(text) && a->isVisible() && a->isEnabled()) chosen = a;
    menu->close();
    if (!chosen) return false;
    chosen->trigger();
    return true;
  }
  // The row of a list with that text in its column, clicked.
  static QTreeWidgetItem* Click(QTreeWidget* list, int column, const QString& text, bool twice = false) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = list->topLevelItem(i);
      if (item->text(column) != text) continue;
      const QPoint at = list->visualItemRect(item).center();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
      if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
      return item;
    }
    return nullptr;
  }
};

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
  ASSERT_TRUE(WaitFor([&] { return M().CPU.Running && M().ProgramActive; }));
  QTest::qWait(50);
  Choose("ForceBREAK1");
  ASSERT_TRUE(WaitFor([&] { return !M().ProgramActive; }, 5000));
  ASSERT_TRUE(Activate());
  EXPECT_EQ(Unseen(), std::vector<std::string>{}) << "after Force BREAK";

  QTest::keyClick(L(), Qt::Key_I, Qt::ControlModifier);
  ui::TForm* paint = Shown<ui::TForm>("ScrPaintForm");
  ASSERT_TRUE(paint);
  QTest::qWait(100);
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
  Choose("Assembler1");
  auto* editor = Shown<ui::TASMEditorWindow>("ASMEditorWindow");
  ASSERT_TRUE(editor);
  editor->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
  for (const char* line : {"  ORG 40000", "FIRST: LD A,1", "  JP FIRST"}) {
    QTest::keyClicks(editor->View(), line);
    QTest::keyClick(editor->View(), Qt::Key_Return);
  }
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

// --- Every command that opens a window opens it ------------------------------------------

// A command of a window's menus or tool bar and what it brings up: "W:" a
// window (by name), "F:" a file dialog (by title), "M:" a box (by caption).
struct Opens {
  const char* item;
  const char* shows;
};

class CommandGuard : public FirstUse {
 protected:
  // Runs the command and closes again whatever it brought up (Escape, or
  // Cancel or Close where Escape does nothing); true when what it names
  // appeared. got lists all that appeared.
  bool Opened(QAction* action, const std::string& expected, std::vector<std::string>& got) {
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    const size_t dialogs = fileUi.dialogs.size(), messages = fileUi.messages.size(),
                 questions = fileUi.questions.size();
    ModalAnswers answers;
    const auto shownSince = [&] {
      std::vector<QWidget*> shown;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.count(w) && !qobject_cast<QMenu*>(w)) shown.push_back(w);
      return shown;
    };
    const auto collect = [&] {
      got.clear();
      for (const std::string& name : answers.Seen) got.push_back("W:" + name);
      for (QWidget* w : shownSince()) got.push_back("W:" + w->objectName().toStdString());
      for (size_t i = dialogs; i < fileUi.dialogs.size(); ++i) got.push_back("F:" + fileUi.dialogs[i].Title);
      for (size_t i = messages; i < fileUi.messages.size(); ++i) got.push_back("M:" + fileUi.messages[i].caption);
      for (size_t i = questions; i < fileUi.questions.size(); ++i) got.push_back("M:" + fileUi.questions[i].caption);
      return std::find(got.begin(), got.end(), expected) != got.end();
    };
    action->trigger();
    const bool seen = WaitFor(collect, 2000);
    QTest::qWait(20);
    collect();
    for (QWidget* w : shownSince()) ModalAnswers::Dismiss(w, &escapeIgnored);
    escapeIgnored.insert(escapeIgnored.end(), answers.EscapeIgnored.begin(), answers.EscapeIgnored.end());
    return seen;
  }
  // Each command of a table, run from the window's menus as they show.
  void Guard(ui::TForm& window, std::span<const Opens> commands, const std::function<void()>& refresh) {
    for (const Opens& c : commands) {
      SCOPED_TRACE(c.item);
      if (refresh) refresh();
      QAction* a = window.findChild<QAction*>(QString::fromLatin1(c.item));
      ASSERT_TRUE(a) << c.item;
      ASSERT_TRUE(a->isEnabled()) << c.item;
      std::vector<std::string> got;
      EXPECT_TRUE(Opened(a, c.shows, got)) << c.item << " did not open " << c.shows << "; it showed: "
                                           << ::testing::PrintToString(got);
      // Back where the user was: the machine stopped in the editor.
      ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running; }, 10000)) << c.item;
      if (window.isVisible()) {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
      }
    }
  }
  void TearDown() override {
    // Escape left these dialogs open (each was closed with Cancel or Close).
    if (!escapeIgnored.empty()) RecordProperty("EscapeIgnored", ::testing::PrintToString(escapeIgnored));
    FirstUse::TearDown();
  }
  std::vector<std::string> escapeIgnored;
};

constexpr Opens kMainCommands[] = {
    {"Load1", "F:Load BASIC Program"},
    {"ImportBASIC1", "F:Open BINARY File"},
    {"ImportfromTapeImage1", "F:Open Tape File"},
    {"ExportTap1", "F:Save Tape Image"},
    {"SaveBASICas1", "F:Save BASIC Program"},
    {"Print1", "W:PrintForm"},
    {"ProgramInformation1", "W:ProgInfoForm"},
    {"ZXPrinterOutput1", "W:PrinterForm"},
    {"CommandHistory1", "W:CommandWindow"},
    {"LastError1", "W:ErrorForm"},
    {"Variables1", "W:VariablesWindow"},
    {"SystemVariables1", "W:SysVarsWindow"},
    {"Breakpoints1", "W:BreakpointsWindow"},
    {"Watches1", "W:WatchWindow"},
    {"GOSUBStack1", "W:GOSUBWindow"},
    {"MemoryMap1", "W:MemMapWindow"},
    {"MemoryViewer1", "W:HexWindow"},
    {"LogWindow1", "W:LogWindow"},
    {"ProfileResults1", "W:ProfileForm"},
    {"CPUWindow1", "W:CPUWindow"},
    {"ExpressionEvaluator1", "W:EvaluationWindow"},
    {"Find1", "W:FindForm"},
    {"Replace1", "W:ReplaceForm"},
    {"GotoLineNumber1", "W:QueryWindow"},
    {"AddBreakpoint1", "W:BPProperties"},
    {"AddWatch1", "W:WatchProperties"},
    {"TalvoOptions1", "W:OptionsWindow"},
    {"TokenTable1", "W:TokenForm"},
    {"Memorygrabber1", "W:BinaryGrabWindow"},
    {"UDGEditor1", "W:UDGWindow"},
    {"ScreenPaintbox1", "W:ScrPaintForm"},
    {"UlaPlusPalette1", "W:UlaColoursWindow"},
    {"Renumber1", "W:RenumberForm"},
    {"TapeCreator1", "W:TapeWindow"},
    {"Compiler1", "W:ASMEditorWindow"},
    {"Assembler1", "W:ASMEditorWindow"},
    {"SendtoExternalUtiility1", "M:Warning"},
    {"ProjectNotes1", "W:NotesWindow"},
    {"vivevidaz1", "W:ConsoleOutForm"},
    {"Contents1", "W:HelpWindow"},
    {"CommandHelp1", "W:HelpWindow"},
    {"SinclairBASICManual1", "W:HelpWindow"},
    {"ErrorHelp1", "W:ErrorDescriptions"},
    {"About1", "W:AboutBox"},
    {"SpeedButton_open", "F:Load BASIC Program"},
    {"SpeedButton_watch", "W:WatchProperties"},
    {"SpeedButton_evaluate", "W:EvaluationWindow"},
};

// The main menu's items that open no window or dialog of their own: they
// edit, run, step, toggle a view, or work on the windows already there.
constexpr const char* kMainCommandsWithoutWindow[] = {
    "New1", "PreviousSession1", "Save1",  // Save: offered only for a named program, which it saves as it is
    "Exit1", "Undo1", "Redo1", "Cut1", "Copy1", "Paste1", "Delete1", "CopyListing1", "ToolBar1", "StatusBar2",
    "SyntaxHelper1", "CharacterRuler1", "CodeControlIcons1",
    // The display window, made at start.
    "DisplayWindow1", "N100320x2401", "N200640x4801", "Force11Aspect1",
    "FindNext1", "ReplaceNext1", "Marker01", "Marker11", "Marker21", "Marker31", "Marker41", "Marker51", "Marker61",
    "Marker71", "Marker81", "Marker91", "Marker02", "Marker12", "Marker22", "Marker32", "Marker42", "Marker52",
    "Marker62", "Marker72", "Marker82", "Marker92", "Clearall1", "GotoError1", "Run2", "Continue1", "GOTO1",
    "EnableProfiling1", "ForceBREAK1", "TraceExecution1", "SingleStepStatement1", "StepToNext1", "RunTo1",
    "oggleBreakpoint1",
};

// Every item a user can reach in the main menu's table is either checked
// below or known to open nothing: a new item has to be placed in one list.
TEST(CommandGuardTable, EveryMainMenuItemIsGuarded) {
  for (const MenuItemDef& def : MainMenuItems()) {
    if (def.Flags & (mfSubmenu | mfSeparator | mfHidden)) continue;
    const std::string_view name = def.Name;
    const bool opens = std::any_of(std::begin(kMainCommands), std::end(kMainCommands),
                                   [&](const Opens& c) { return name == c.item; });
    const bool none = std::any_of(std::begin(kMainCommandsWithoutWindow), std::end(kMainCommandsWithoutWindow),
                                  [&](const char* n) { return name == n; });
    EXPECT_NE(opens, none) << name << (opens ? " is in both lists" : " is in neither list");
  }
}

TEST_F(CommandGuard, MainWindowMenusAndToolBar) {
  ASSERT_TRUE(FreshStart({"10 LET x=1: PRINT x"}));
  Guard(Main(), kMainCommands, [&] {
    ASSERT_TRUE(Activate());
    // The cursor in a keyword of a program line (Command Help, Add
    // Breakpoint at the cursor).
    Ed().UpdateCursorPos(static_cast<int>(Ed().EditText.find("PRINT")) + 2, false);
    Main().OnEnterMenuLoop();
    Main().OnExitMenuLoop();
  });
}

// The listing's popup, opened on a keyword and on a variable's name.
TEST_F(CommandGuard, ListingPopup) {
  ASSERT_TRUE(FreshStart({"10 LET x=1: PRINT x"}));
  ASSERT_TRUE(Command("LET x=1"));
  const auto at = [&](const char* text, int offset) {
    const int pos = static_cast<int>(Ed().EditText.find(text)) + 1 + offset;
    return QPoint((Ed().ColumnOfPos(pos) - Ed().LeftColumn) * 8 + 3, (Ed().RowOfPos(pos) - Ed().TopRow) * 8 + 3);
  };
  const struct {
    const char* on;
    int offset;
    const char* item;
    const char* shows;
  } cases[] = {
      {"PRINT", 1, "Token Help...", "HelpWindow"},
      {"PRINT", 1, "Add Note", "NotesWindow"},
      {"PRINT x", 6, "Edit Variable...", "QueryWindow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    ASSERT_TRUE(Activate());
    ModalAnswers answers;
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    ASSERT_TRUE(ChooseFromPopup(Main().Listing()->viewport(), at(c.on, c.offset), QString::fromLatin1(c.item)));
    std::vector<std::string> got = answers.Seen;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !before.count(w) && !qobject_cast<QMenu*>(w)) {
        got.push_back(w->objectName().toStdString());
        ModalAnswers::Dismiss(w, &escapeIgnored);
      }
    EXPECT_NE(std::find(got.begin(), got.end(), c.shows), got.end()) << ::testing::PrintToString(got);
    escapeIgnored.insert(escapeIgnored.end(), answers.EscapeIgnored.begin(), answers.EscapeIgnored.end());
  }
}

constexpr Opens kAssemblerCommands[] = {
    {"Open1", "F:Load Assembly Source"},
    {"Save1", "F:Save Assembly Text"},
    {"SaveAs1", "F:Save Assembly Text"},
    {"AsDATA1", "W:AssembleForm"},
    {"ToBinary1", "F:Save Binary File"},
    {"ToTape1", "W:TapeWindow"},
    {"Compile1", "M:Statements Not Compiled"},
    {"Find1", "W:FindForm"},
    {"FindNext1", "M:Find Finished."},
    {"Replace1", "W:ReplaceForm"},
};

TEST_F(CommandGuard, AssemblerMenus) {
  ASSERT_TRUE(FreshStart({"10 LET x=1: PRINT x"}));
  Choose("Assembler1");
  auto* editor = Shown<ui::TASMEditorWindow>("ASMEditorWindow");
  ASSERT_TRUE(editor);
  editor->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
  for (const char* line : {"  ORG 40000", "  LD A,1", "  RET"}) {
    QTest::keyClicks(editor->View(), line);
    QTest::keyClick(editor->View(), Qt::Key_Return);
  }
  Guard(*editor, kAssemblerCommands, [&] { editor->UpdateMenuStates(); });
}

constexpr Opens kTapeCommands[] = {
    {"OpenTapeImage1", "F:Open Tape File"},
    {"AddFromImage1", "F:Insert From Tape File"},
    {"AddFromFile1", "F:Insert From File"},
    {"MemoryBlock1", "W:MemBlockWindow"},
    {"FromFile1", "F:Insert From File"},
    {"MemoryBlock2", "W:MemBlockWindow"},
    {"TapeCreatorHelp1", "W:HelpWindow"},
    // With a block in the list (the program's).
    {"SaveImageAs1", "F:Save Tape Image"},
    {"SaveAs1", "F:Save as .bas file..."},
    {"Properties1", "W:BlockProperties"},
};

TEST_F(CommandGuard, TapeCreatorMenus) {
  ASSERT_TRUE(FreshStart({"10 LET x=1: PRINT x"}));
  Choose("TapeCreator1");
  auto* tape = Shown<ui::TTapeWindow>("TapeWindow");
  ASSERT_TRUE(tape);
  Guard(*tape, std::span(kTapeCommands).first(7), [&] { tape->UpdateEnabling(); });
  tape->findChild<QAction*>(QStringLiteral("Program1"))->trigger();
  ASSERT_GT(tape->List()->topLevelItemCount(), 0);
  Guard(*tape, std::span(kTapeCommands).subspan(7), [&] {
    QTest::mouseClick(tape->List()->viewport(), Qt::LeftButton, {},
                      tape->List()->visualItemRect(tape->List()->topLevelItem(0)).center());
    tape->UpdateEnabling();
  });
}

constexpr Opens kPaintCommands[] = {
    {"Open1", "F:Load screen image"},
    {"SaveAs1", "F:Save Screen Image as..."},
    {"Import1", "W:BMPImportForm"},
    {"SendtoTape1", "W:TapeWindow"},
    {"Setgridsize1", "W:GridSetUpWindow"},
    {"Defineselection1", "W:GridSetUpWindow"},
    {"Load1", "F:Load Selection"},
    {"Contents1", "W:HelpWindow"},
    {"SpeedOpen", "F:Load screen image"},
    {"SpeedSave", "F:Save Screen Image as..."},
    {"SpeedImport", "W:BMPImportForm"},
};

TEST_F(CommandGuard, PaintMenusAndToolBar) {
  ASSERT_TRUE(FreshStart());
  Choose("ScreenPaintbox1");
  auto* paint = Shown<ui::TScrPaintForm>("ScrPaintForm");
  ASSERT_TRUE(paint);
  Guard(*paint, kPaintCommands, [&] { paint->OnEnterMenuLoop(); });
}

// The debugger's windows: their popups' Add and Edit items.
TEST_F(CommandGuard, DebuggerWindowPopups) {
  ASSERT_TRUE(FreshStart({"10 LET x=1: PRINT x"}));
  ASSERT_TRUE(Command("DIM a(2)"));
  const struct {
    const char* menuItem;
    const char* window;
    const char* popupItem;
    const char* row;  // the row the popup opens on (none: the list's empty part)
    const char* shows;
  } cases[] = {
      {"Breakpoints1", "BreakpointsWindow", "Add Breakpoint...", "", "BPProperties"},
      {"Watches1", "WatchWindow", "Add Watch...", "", "WatchProperties"},
      {"Variables1", "VariablesWindow", "Edit...", "a", "SpecialVarsWindow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    ASSERT_TRUE(Activate());
    Choose(c.menuItem);
    auto* window = Shown<ui::TForm>(c.window);
    ASSERT_TRUE(window);
    auto* list = window->findChild<QTreeWidget*>();
    QPoint at(5, list->viewport()->height() - 5);
    if (*c.row) {
      QTreeWidgetItem* row = Click(list, 0, QString::fromLatin1(c.row));
      ASSERT_TRUE(row);
      at = list->visualItemRect(row).center();
    }
    ModalAnswers answers;
    ASSERT_TRUE(ChooseFromPopup(list->viewport(), at, QString::fromLatin1(c.popupItem)));
    EXPECT_EQ(answers.Seen, std::vector<std::string>{c.shows});
    escapeIgnored.insert(escapeIgnored.end(), answers.EscapeIgnored.begin(), answers.EscapeIgnored.end());
    window->close();
  }
}

}  // namespace
}  // namespace talvoc::test
