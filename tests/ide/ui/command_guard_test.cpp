// Every command of the main window, its listing's popup and the debugger's
// popups works the first time a user reaches it: each menu item, tool button
// and popup item is in one of the tables, either as opening a window or a
// dialog (run, and what it brings up checked) or as acting where the user is
// (run from a fresh start set up so that it has something to do, and its
// effect checked). The tool windows' commands: window_command_guard_test.cpp.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "basic/program_area.h"
#include "basic/variables_area.h"
#include "ide/main_menu.h"
#include "ide/ui/first_use_fixture.h"
#include "ide/ui/main_commands.h"
#include "platform/file_io.h"

namespace talvoc::test {
namespace {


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

// The listing's popup items that open a window, and the text they are
// chosen on (a keyword, a variable's name) with the offset into it.
struct PopupOpens {
  const char* item;
  const char* on;
  int offset;
  const char* shows;
};
constexpr PopupOpens kPopupCommands[] = {
    {"Help2", "PRINT", 1, "HelpWindow"},
    {"AddNote1", "PRINT", 1, "NotesWindow"},
    {"EditVariable1", "PRINT x", 6, "QueryWindow"},
};

// --- The main window's commands that open no window ---------------------------------------

// A command that opens no window and what it does: setUp brings a fresh
// start to where the command has something to do, check looks for its
// effect. runs: the command runs the program (the editor takes over again
// when it stops).
struct Effect {
  const char* group;
  const char* item;
  std::function<void()> setUp;
  std::function<void()> check;
  bool runs = false;
  // A popup item: chosen from the listing's popup opened on this text,
  // offset characters in.
  const char* on = nullptr;
  int offset = 0;
};

class CommandEffects : public CommandGuard {
 protected:
  ui::TForm* Form(const char* name) { return App().Made(QString::fromLatin1(name)); }
  QWidget* MainChild(const char* name) { return Main().findChild<QWidget*>(QString::fromLatin1(name)); }
  // A direct command typed below the program, as Command does.
  bool CommandBelow(const char* text) {
    QTest::keyClick(L(), Qt::Key_End, Qt::ControlModifier);
    return Command(text);
  }
  std::string Var(const char* name) { return basic::GetVariableValueText(M(), name); }
  static bool Undefined(const std::string& value) { return value == "Variable not found"; }
  int Lines() { return basic::CountProgramLines(M()); }
  // The cursor on a statement of the listing, as a click there puts it.
  void CursorTo(int line, int statement = 1) {
    ASSERT_GE(Ed().FindLinePos(line), 0) << line;
    Ed().GoToLine(line, statement);
    ASSERT_EQ(Ed().CursorLine, line);
  }
  // Text typed at the end of the listing (a line not entered yet).
  void TypeAtEnd(const char* text) {
    QTest::keyClick(L(), Qt::Key_End, Qt::ControlModifier);
    TypeKeys(L(), text);
  }
  QAction* ControlIcon() {
    for (QAction* a : Main().findChild<QToolBar*>(QStringLiteral("CoolBar1"))->actions())
      if (a->property("Tag").toInt() == 37) return a;
    return nullptr;
  }
  QString Clipboard() { return QApplication::clipboard()->text(); }

  // State kept by a setUp for its check.
  bool wasShown = false;
  QRect imageBefore;
  size_t dialogsBefore = 0;
  std::string textBefore;

  std::vector<Effect> MainEffects() {
    const std::filesystem::path named = dir / "named.bas";
    std::vector<Effect> e = {
        // --- File, from "10 LET x=1" ---
        {"File", "Save1",
         [=, this] {
           // Saved once under a name; a line added since.
           fileUi.dialogAnswer = {true, {named.string()}};
           Choose("SaveBASICas1");
           fileUi.dialogAnswer = {};
           ASSERT_TRUE(std::filesystem::exists(named));
           TypeKeys(L(), "20 PRINT x");
           QTest::keyClick(L(), Qt::Key_Return);
           dialogsBefore = fileUi.dialogs.size();
         },
         [=, this] {
           EXPECT_EQ(fileUi.dialogs.size(), dialogsBefore) << "Save asked for a name again";
           const auto text = platform::ReadWholeFile(named);
           ASSERT_TRUE(text);
           EXPECT_NE(std::string(text->begin(), text->end()).find("PRINT x"), std::string::npos)
               << "the line added is not in the file";
         }},
        {"File", "PreviousSession1",
         [this] {
           // The program was there at the last exit; this start begins empty.
           fileUi.answer = MessageResult::No;
           ASSERT_TRUE(Restart() && Boot() && Activate());
           ASSERT_EQ(Lines(), 0);
         },
         [this] {
           EXPECT_TRUE(WaitFor([&] { return Lines() == 2; }, 5000)) << Lines() << " lines";
           EXPECT_NE(Ed().EditText.find("PRINT x"), std::string::npos) << Ed().EditText;
         }},
        {"File", "New1", [this] { fileUi.answer = MessageResult::No; },
         [this] {
           EXPECT_EQ(Lines(), 0);
           EXPECT_EQ(Ed().EditText.find("LET x=1"), std::string::npos) << Ed().EditText;
         },
         true},
        {"File", "Exit1", [this] { TypeKeys(L(), "10 PRINT 1"), QTest::keyClick(L(), Qt::Key_Return); },
         [this] {
           EXPECT_FALSE(Main().isVisible()) << "the program did not end";
           EXPECT_TRUE(std::filesystem::exists(ui::TMainCommands::SessionFile())) << "no session kept";
         }},

        // --- Edit, from "10 LET x=1", "20 PRINT x" ---
        {"Edit", "Undo1",
         [this] {
           TypeKeys(L(), "30 PRINT 3");
           QTest::keyClick(L(), Qt::Key_Return);
           ASSERT_EQ(Lines(), 3);
         },
         // The line entered is out of the program again.
         [this] { EXPECT_EQ(Lines(), 2); }},
        {"Edit", "Redo1", {}, [this] { EXPECT_EQ(Lines(), 3); }},
        {"Edit", "Copy1",
         [this] {
           // "456" of a line being typed, selected with the keys.
           TypeAtEnd("40 PRINT 456");
           for (int i = 0; i < 3; ++i) QTest::keyClick(L(), Qt::Key_Left, Qt::ShiftModifier);
           QApplication::clipboard()->clear();
           textBefore = Ed().EditText;
         },
         [this] {
           EXPECT_EQ(Clipboard(), "456");
           EXPECT_EQ(Ed().EditText, textBefore);
         }},
        {"Edit", "Cut1", [] { QApplication::clipboard()->clear(); },
         [this] {
           EXPECT_EQ(Clipboard(), "456");
           EXPECT_NE(Ed().EditText.find("40 PRINT \r"), std::string::npos) << Ed().EditText;
         }},
        {"Edit", "Paste1", [] { QApplication::clipboard()->setText(QStringLiteral("789")); },
         [this] { EXPECT_NE(Ed().EditText.find("40 PRINT 789\r"), std::string::npos) << Ed().EditText; }},
        {"Edit", "Delete1",
         [this] {
           for (int i = 0; i < 2; ++i) QTest::keyClick(L(), Qt::Key_Left, Qt::ShiftModifier);
         },
         [this] {
           EXPECT_NE(Ed().EditText.find("40 PRINT 7\r"), std::string::npos) << Ed().EditText;
           EXPECT_EQ(Clipboard(), "789") << "Delete put the text on the clipboard";
         }},
        {"Edit", "CopyListing1", [] { QApplication::clipboard()->clear(); },
         [this] {
           EXPECT_TRUE(Clipboard().contains(QStringLiteral("10 LET x=1\r\n20 PRINT x\r\n30 PRINT 3")))
               << Clipboard().toStdString();
         }},

        // --- View ---
        {"View", "ToolBar1", [this] { wasShown = MainChild("CoolBar1")->isVisible(); },
         [this] { EXPECT_NE(MainChild("CoolBar1")->isVisible(), wasShown); }},
        {"View", "StatusBar2", [this] { wasShown = Main().statusBar()->isVisible(); },
         [this] { EXPECT_NE(Main().statusBar()->isVisible(), wasShown); }},
        {"View", "SyntaxHelper1", [this] { wasShown = MainChild("Panel2")->isVisible(); },
         [this] { EXPECT_NE(MainChild("Panel2")->isVisible(), wasShown); }},
        {"View", "CharacterRuler1", [this] { wasShown = MainChild("Ruler")->isVisible(); },
         [this] { EXPECT_NE(MainChild("Ruler")->isVisible(), wasShown); }},
        {"View", "CodeControlIcons1", [this] { wasShown = ControlIcon()->isVisible(); },
         [this] { EXPECT_NE(ControlIcon()->isVisible(), wasShown); }},
        {"View", "N200640x4801", {},
         [this] {
           EXPECT_TRUE(Display().isVisible());
           EXPECT_TRUE(WaitFor([&] { return Display().ImageRect().size() == QSize(640, 480); }, 2000))
               << Display().ImageRect().width() << "x" << Display().ImageRect().height();
         }},
        {"View", "N100320x2401", {},
         [this] {
           EXPECT_TRUE(WaitFor([&] { return Display().ImageRect().size() == QSize(320, 240); }, 2000))
               << Display().ImageRect().width() << "x" << Display().ImageRect().height();
         }},
        {"View", "Force11Aspect1",
         [this] {
           // A window wider than the picture: the image is fitted to it.
           const QRect narrow = Display().ImageRect();
           Display().resize(Display().width() + 200, Display().height());
           WaitFor([&] { return Display().ImageRect() != narrow; }, 30000);
           imageBefore = Display().ImageRect();
         },
         [this] {
           EXPECT_TRUE(WaitFor([&] { return Display().ImageRect() != imageBefore; }, 2000))
               << "the picture kept its shape";
         }},
        {"View", "DisplayWindow1", [this] { wasShown = Display().isVisible(); },
         [this] { EXPECT_NE(Display().isVisible(), wasShown); }},

        // --- Search, from ten lines 10 to 100 ---
        {"Search", "GotoError1",
         [this] {
           // A report at 100:2, the cursor elsewhere.
           ASSERT_TRUE(CommandBelow("GO TO 100"));
           CursorTo(10);
         },
         [this] { EXPECT_EQ(std::pair(Ed().CursorLine, Ed().CursorStatement), std::pair(100, 2)); }},

        {"Search", "FindNext1",
         [this] {
           // Find... found the first PRINT (line 20).
           CursorTo(10);
           ModalAnswers answers([](QWidget* w) {
             QTest::keyClicks(w->findChild<QComboBox*>(QStringLiteral("ComboBox1")), "PRINT");
             QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
           });
           Choose("Find1");
           ASSERT_EQ(answers.Seen, std::vector<std::string>{"FindForm"});
           ASSERT_EQ(Ed().CursorLine, 20);
         },
         [this] { EXPECT_EQ(Ed().CursorLine, 30); }},
        {"Search", "ReplaceNext1",
         [this] {
           // Replace... put "x+2" for the first "x+1" (line 30).
           CursorTo(10);
           ModalAnswers answers([](QWidget* w) {
             QTest::keyClicks(w->findChild<QComboBox*>(QStringLiteral("ComboBox1")), "x+1");
             QTest::keyClicks(w->findChild<QComboBox*>(QStringLiteral("ComboBox2")), "x+2");
             QTest::mouseClick(Button(w, QStringLiteral("Replace")), Qt::LeftButton);
           });
           Choose("Replace1");
           ASSERT_EQ(answers.Seen, std::vector<std::string>{"ReplaceForm"});
           ASSERT_NE(Ed().EditText.find("30 PRINT x+2"), std::string::npos) << Ed().EditText;
         },
         [this] { EXPECT_NE(Ed().EditText.find("40 PRINT x+2"), std::string::npos) << Ed().EditText; }},
    };
    // Set Marker n at line 10 n + 10; Get Marker n from elsewhere goes back there.
    for (int n = 0; n < 10; ++n) {
      static const std::string kSet[] = {"Marker01", "Marker11", "Marker21", "Marker31", "Marker41",
                                         "Marker51", "Marker61", "Marker71", "Marker81", "Marker91"};
      static const std::string kGet[] = {"Marker02", "Marker12", "Marker22", "Marker32", "Marker42",
                                         "Marker52", "Marker62", "Marker72", "Marker82", "Marker92"};
      const int line = 10 * n + 10;
      e.push_back({"Search", kSet[static_cast<size_t>(n)].c_str(), [=, this] { CursorTo(line); },
                   [=, this] {
                     const ide::TSourceMarker& m = Ed().Markers[static_cast<size_t>(n)];
                     EXPECT_TRUE(m.Used && m.Line == line) << "marker " << n << " at " << m.Line;
                   }});
      e.push_back({"Search", kGet[static_cast<size_t>(n)].c_str(), [=, this] { CursorTo(line == 50 ? 60 : 50); },
                   [=, this] { EXPECT_EQ(Ed().CursorLine, line) << "marker " << n; }});
    }
    const std::vector<Effect> more = {
        {"Search", "Clearall1", {},
         [this] {
           for (const ide::TSourceMarker& m : Ed().Markers) EXPECT_FALSE(m.Used) << m.Line;
         }},
        // --- Run, from the program of kRunProgram ---
        {"Run", "Run2", {},
         [this] {
           EXPECT_EQ(Var("z"), "3");
           EXPECT_EQ(Var("w"), "4");
           EXPECT_TRUE(Undefined(Var("v"))) << "ran past STOP";
         },
         true},
        {"Run", "Continue1", {}, [this] { EXPECT_EQ(Var("v"), "5"); }, true},
        {"Run", "GOTO1",
         [this] {
           ASSERT_TRUE(CommandBelow("CLEAR"));
           CursorTo(60);
         },
         [this] {
           EXPECT_EQ(Var("v"), "5");
           EXPECT_TRUE(Undefined(Var("x"))) << "ran from the start";
         },
         true},
        {"Run", "RunTo1",
         [this] {
           ASSERT_TRUE(CommandBelow("CLEAR"));
           CursorTo(30);
         },
         [this] {
           EXPECT_EQ(Var("y"), "2");
           EXPECT_TRUE(Undefined(Var("w"))) << "ran past the cursor's line";
         },
         true},
        {"Run", "StepToNext1", {},
         [this] {
           EXPECT_EQ(Var("w"), "4") << "the subroutine did not run";
           EXPECT_TRUE(Undefined(Var("z"))) << "stepped past the next statement";
         },
         true},
        {"Run", "SingleStepStatement1", {},
         [this] {
           EXPECT_EQ(Var("z"), "3");
           EXPECT_TRUE(Undefined(Var("v")));
         },
         true},
        {"Run", "oggleBreakpoint1", [this] { CursorTo(40); },
         [this] { EXPECT_GT(Dbg().Breakpoints.SlotAt(40, 1), 0); }},
        {"Run", "EnableProfiling1", [this] { wasShown = M().ProfilingEnabled != 0; },
         [this] { EXPECT_NE(M().ProfilingEnabled != 0, wasShown); }},
        {"Run", "TraceExecution1", [this] { wasShown = Main().Emu().Zx().Traps.Run.TraceExecution; },
         [this] { EXPECT_NE(Main().Emu().Zx().Traps.Run.TraceExecution, wasShown); }},
        // Paused at 50 after the steps: Force BREAK ends the program and
        // puts the machine back as it was before it ran.
        {"Run", "ForceBREAK1", [this] { ASSERT_TRUE(M().ProgramActive); },
         [this] {
           EXPECT_TRUE(WaitFor([&] { return !M().ProgramActive && !M().CPU.Running; }, 5000))
               << "the program goes on";
           EXPECT_TRUE(Undefined(Var("z"))) << "the machine is as the program left it";
         }},
    };
    e.insert(e.end(), more.begin(), more.end());
    return e;
  }

  // Selects count characters of the listing from a text's first place, as
  // a drag over them does.
  void Select(const char* text, int count) {
    const size_t found = Ed().EditText.find(text);
    ASSERT_NE(found, std::string::npos) << text;
    const int from = static_cast<int>(found) + 1;
    Ed().UpdateCursorPos(from, false);
    Ed().UpdateCursorPos(from + count, true);
    ASSERT_EQ(Ed().SelLength, count);
  }

  std::vector<Effect> PopupEffects() {
    return {
        // --- Editing, from kPopupProgram ---
        {"Popup", "FindLine1", [this] { CursorTo(50); }, [this] { EXPECT_EQ(Ed().CursorLine, 30); }, false,
         "GO TO", 1},
        {"Popup", "Tokenise1", {},
         [this] { EXPECT_NE(Ed().EditText.find("\"\xEC it\""), std::string::npos) << Ed().EditText; }, false,
         "go to it", 1},
        {"Popup", "Detokeniseall1", {},
         [this] { EXPECT_EQ(Ed().EditText.find("\xEC it\""), std::string::npos) << Ed().EditText; }, false,
         " it\"", 1},
        {"Popup", "Tokeniseall1", {},
         [this] { EXPECT_NE(Ed().EditText.find("20 PRINT \"\xEC"), std::string::npos) << Ed().EditText; }, false,
         " it\"", 1},
        {"Popup", "Splitat32chars1", [this] { textBefore = Ed().EditText; },
         [this] { EXPECT_NE(Ed().EditText, textBefore) << "the string is as it was"; }, false, "quick brown fox", 0},
        {"Popup", "Insertspaces1", [this] { textBefore = Ed().EditText; },
         [this] { EXPECT_NE(Ed().EditText, textBefore) << "the string is as it was"; }, false, "lazy cat", 0},
        {"Popup", "Copy2",
         [this] {
           Select("x=2", 3);
           QApplication::clipboard()->clear();
           textBefore = Ed().EditText;
         },
         [this] {
           EXPECT_EQ(Clipboard(), "x=2");
           EXPECT_EQ(Ed().EditText, textBefore);
         },
         false, "x=2", 1},
        {"Popup", "Cut2",
         [this] {
           Select("y=3", 3);
           QApplication::clipboard()->clear();
         },
         [this] {
           EXPECT_EQ(Clipboard(), "y=3");
           EXPECT_NE(Ed().EditText.find("50 LET \r"), std::string::npos) << Ed().EditText;
         },
         false, "50 LET", 4},
        {"Popup", "Paste2", [] { QApplication::clipboard()->setText(QStringLiteral("z=4")); },
         [this] { EXPECT_NE(Ed().EditText.find("50 LET z=4\r"), std::string::npos) << Ed().EditText; }, false,
         "50 LET", 4},

        // --- Running, from kPopupProgram ---
        {"PopupRun", "GoToCursor1", [this] { ASSERT_TRUE(CommandBelow("CLEAR")); },
         [this] {
           EXPECT_EQ(Var("y"), "3");
           EXPECT_TRUE(Undefined(Var("x"))) << "ran from the start";
         },
         true, "LET y", 1},
        {"PopupRun", "RunToCursor1", [this] { ASSERT_TRUE(CommandBelow("CLEAR")); },
         [this] {
           EXPECT_EQ(Var("x"), "2");
           EXPECT_TRUE(Undefined(Var("y"))) << "ran past the line";
         },
         true, "LET y", 1},
        {"PopupRun", "ToggleBreakpoint1", {}, [this] { EXPECT_GT(Dbg().Breakpoints.SlotAt(40, 1), 0); }, false,
         "LET x", 1},
        {"PopupRun", "WatchVariable1", {},
         [this] {
           const auto watches = Dbg().Watches.UpdateWatchList();
           ASSERT_EQ(watches.size(), 1u);
           const debugger::TWatch& w = Dbg().Watches[watches[0].Slot];
           EXPECT_TRUE(w.VarName == "x" || w.Expression == "x") << w.VarName << " " << w.Expression;
         },
         false, "x=2", 0},
    };
  }

  // Runs the commands of a group, in their order, from the state the one
  // before left; each command from the main window's menus as they show.
  void RunEffects(const char* group) {
    std::vector<Effect> all = MainEffects();
    for (Effect& c : PopupEffects()) all.push_back(std::move(c));
    ASSERT_GT(std::count_if(all.begin(), all.end(), [&](const Effect& c) { return std::string_view(c.group) == group; }),
              0)
        << "no command in the group " << group;
    for (const Effect& c : all) {
      if (std::string_view(c.group) != group) continue;
      SCOPED_TRACE(c.item);
      ASSERT_TRUE(Activate());
      if (c.setUp) c.setUp();
      if (HasFatalFailure()) return;
      ASSERT_TRUE(Activate());
      const int returns = Main().EditorReturns;
      int stops = 0;
      const Subscription watch = Main().Emu().RunningChanged.Subscribe([&](bool running) { stops += !running; });
      std::vector<std::string> shown;
      {
        // A report of the program run is answered as the user answers it.
        ModalAnswers boxes;
        if (c.on)
          ChoosePopupItem(PointOf(c.on, c.offset), c.item);
        else
          Choose(c.item);
        if (HasFatalFailure()) return;
        if (c.runs) {
          // Stopped again: back in the editor, or paused in the program.
          EXPECT_TRUE(WaitFor([&] {
            return stops > 0 && !M().CPU.Running && !QApplication::activeModalWidget() &&
                   (Main().EditorReturns > returns || M().ProgramActive);
          }, 10000)) << c.item << " did not stop";
        }
        shown = boxes.Seen;
      }
      for (const std::string& name : shown)
        EXPECT_EQ(name, "ErrorForm") << c.item << " opened a window";
      c.check();
    }
  }
};

// The program the Run commands work on: a subroutine called at 30, a STOP
// at 50 with a line after it.
const std::vector<std::string> kRunProgram = {"10 LET x=1", "20 LET y=2", "30 GO SUB 100", "40 LET z=3",
                                              "50 STOP",    "60 LET v=5", "100 LET w=4: RETURN"};

std::vector<std::string> TenLines() {
  std::vector<std::string> lines = {"10 LET x=1", "20 PRINT x", "30 PRINT x+1", "40 PRINT x+1"};
  for (int n = 50; n <= 90; n += 10) lines.push_back(std::to_string(n) + " REM");
  lines.push_back("100 PRINT 1: PRINT nothere");
  return lines;
}

// The program the popup's commands work on: a jump, a keyword in a
// literal, two strings longer than a line, and two assignments.
const std::vector<std::string> kPopupProgram = {
    "10 GO TO 5*6", "20 PRINT \"go to it\"", "30 PRINT \"the quick brown fox jumps over the lazy dog\"",
    "35 PRINT \"a quick brown fox jumps over the lazy cat\"", "40 LET x=2", "50 LET y=3"};

// A group of commands of the tables above and the program a fresh start
// has typed in for them.
struct EffectGroup {
  const char* group;
  std::vector<std::string> program;
};

void PrintTo(const EffectGroup& g, std::ostream* out) { *out << g.group; }

class CommandGroups : public CommandEffects, public ::testing::WithParamInterface<EffectGroup> {};

TEST_P(CommandGroups, EachCommandHasItsEffect) {
  ASSERT_TRUE(FreshStart(GetParam().program));
  RunEffects(GetParam().group);
}

INSTANTIATE_TEST_SUITE_P(Groups, CommandGroups,
                         ::testing::Values(EffectGroup{"File", {"10 LET x=1"}},
                                           EffectGroup{"Edit", {"10 LET x=1", "20 PRINT x"}}, EffectGroup{"View", {}},
                                           EffectGroup{"Search", TenLines()}, EffectGroup{"Run", kRunProgram},
                                           EffectGroup{"Popup", kPopupProgram}, EffectGroup{"PopupRun", kPopupProgram}),
                         [](const ::testing::TestParamInfo<EffectGroup>& info) { return std::string(info.param.group); });

// Each item of a menu table (but those skipped) is in exactly one table:
// opening a window, or acting where it is.
void ExpectEachInOneTable(std::span<const MenuItemDef> items, uint32_t skipped, const std::set<std::string>& opens,
                          const std::vector<Effect>& effects) {
  for (const MenuItemDef& def : items) {
    if (def.Flags & skipped) continue;
    const std::string name = def.Name;
    const auto effect = std::count_if(effects.begin(), effects.end(), [&](const Effect& c) { return name == c.item; });
    const auto count = static_cast<long>(opens.count(name)) + effect;
    EXPECT_EQ(count, 1) << name << (count ? " is in more than one table" : " is in no table");
  }
}

// Every item a user can reach in the main menu and in the listing's popup
// (but its caption) is either checked to open its window or to have its
// effect: a new item has to be placed in one of the tables.
TEST_F(CommandEffects, EveryMainMenuAndPopupItemIsGuarded) {
  std::set<std::string> opens;
  for (const Opens& c : kMainCommands) opens.insert(c.item);
  ExpectEachInOneTable(MainMenuItems(), mfSubmenu | mfSeparator | mfHidden, opens, MainEffects());
  opens.clear();
  for (const PopupOpens& c : kPopupCommands) opens.insert(c.item);
  ExpectEachInOneTable(ListingPopupItems(), mfSubmenu | mfSeparator | mfHidden | mfDisabled, opens, PopupEffects());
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

TEST_F(CommandGuard, ListingPopup) {
  ASSERT_TRUE(FreshStart({"10 LET x=1: PRINT x"}));
  ASSERT_TRUE(Command("LET x=1"));
  for (const PopupOpens& c : kPopupCommands) {
    SCOPED_TRACE(c.item);
    ASSERT_TRUE(Activate());
    ModalAnswers answers;
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    ChoosePopupItem(PointOf(c.on, c.offset), c.item);
    if (HasFatalFailure()) return;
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
