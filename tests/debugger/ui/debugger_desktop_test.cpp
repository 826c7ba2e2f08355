// The debugger's windows inside the whole program, driven as a user drives
// them: the CPU monitor's buttons through a run, a stop, a breakpoint and
// Exit Func; Enter in the Evaluate window; Escape and Stop during PAUSE 0 on
// the real ROM; where tool windows open the first time, and Escape closing
// them; the BASIC debugger's windows following a run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <span>

#include "basic/program_area.h"
#include "basic/variables_area.h"
#include "core/booted_spectrum.h"
#include "debugger/ui/breakpoints_window.h"
#include "debugger/ui/cpu_window.h"
#include "debugger/ui/history_windows.h"
#include "debugger/ui/log_window.h"
#include "debugger/ui/sys_vars_window.h"
#include "debugger/ui/variables_window.h"
#include "debugger/ui/watch_window.h"
#include "emulation/traps.h"
#include "ide/ui/desktop_fixture.h"
#include "ide/ui/error_forms.h"
#include "ide/listing_text.h"
#include "ide/ui/listing_widget.h"

namespace talvoc::test {
namespace {

// While it lives, a report the program shows is closed with Okay, as the
// user closes it; the caption of the last one is kept.
class ReportOkay {
 public:
  ReportOkay() {
    poll_.setInterval(20);
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      auto* report = ui::TApplication::Instance().MadeAs<ui::TErrorForm>(QStringLiteral("ErrorForm"));
      if (!report || !report->isVisible()) return;
      Caption = report->windowTitle().toStdString();
      QTest::mouseClick(report->OkayButton(), Qt::LeftButton);
    });
    poll_.start();
  }
  std::string Caption;

 private:
  QTimer poll_;
};

class DebuggerDesktop : public Desktop {
 protected:
  QWidget* L() { return Main().Listing(); }
  bool StartWith(const std::vector<std::string>& program) {
    if (!Start() || !Boot()) return false;
    testing_rom::PutProgram(M(), program);
    Main().Editor().RebuildListing();
    Main().Editor().DrawListing(true);
    return Activate();
  }
  bool Paused() { return M().ProgramActive && !M().CPU.Running; }
  bool Editing() { return !M().ProgramActive && !M().CPU.Running; }
  std::string Variable(const char* name) { return basic::GetVariableValueText(M(), name); }
  double Number(const char* name) { return std::atof(Variable(name).c_str()); }
  // Escape in the listing BREAKs the running program; its report is closed
  // with Okay, and the editor takes over. The report's caption.
  std::string BreakAndOkay() {
    ReportOkay okay;
    if (!Activate()) return {};
    QTest::keyClick(L(), Qt::Key_Escape);
    if (!WaitFor([&] { return !okay.Caption.empty() && Editing(); })) return {};
    return okay.Caption;
  }
  static QPushButton* Button(QWidget* window, const QString& text) {
    for (auto* b : window->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
};

// While it lives, the clicks the program plays are recorded instead.
class RecordedClicks : public ClickPlayer {
 public:
  explicit RecordedClicks(Sound& sound) : sound_(sound) { sound_.SetClickPlayer(this); }
  ~RecordedClicks() override { sound_.SetClickPlayer(nullptr); }
  // How often the error beep was played.
  long ErrorBeeps() const { return std::count(played_.begin(), played_.end(), sound_.ClickSounds[3]); }
  void Play(std::span<const uint8_t> wav) override { played_.emplace_back(wav.begin(), wav.end()); }
  void Stop() override {}

 private:
  Sound& sound_;
  std::vector<std::vector<uint8_t>> played_;
};

// Run > Toggle Breakpoint (F5) on the empty line below a line just entered
// toggles the breakpoint of the numbered line above, as Add Breakpoint
// proposes it; with no numbered line above it does nothing but beep.
TEST_F(DebuggerDesktop, ToggleBreakpointBelowALineTogglesTheLineAbove) {
  ASSERT_TRUE(Start() && Boot() && Activate());
  settings.Opt_Predictive = false;
  RecordedClicks clicks(Main().Emu().Snd());
  const debugger::BreakpointStore& breakpoints = Main().Debugger().Breakpoints;

  QTest::keyClick(L(), Qt::Key_F5);  // an empty program
  EXPECT_EQ(breakpoints.UsedCount(), 0);
  EXPECT_EQ(clicks.ErrorBeeps(), 1);

  TypeKeys(L(), "10 PRINT 1");
  QTest::keyClick(L(), Qt::Key_Return);
  ASSERT_EQ(Main().Editor().CursorLine, 0) << "the cursor on the empty line below";
  QTest::keyClick(L(), Qt::Key_F5);
  EXPECT_GT(breakpoints.SlotAt(10, 1), 0);
  EXPECT_EQ(breakpoints.UsedCount(), 1) << "no other breakpoint (none at line 0)";
  QTest::keyClick(L(), Qt::Key_F5);
  EXPECT_EQ(breakpoints.UsedCount(), 0) << "toggled off again";
  EXPECT_EQ(clicks.ErrorBeeps(), 1);
}

// A loader's line 0 (read from a tape or a file) is a numbered line like
// any other: F5 on it toggles its own breakpoint, first in the program or
// below another line, and its row shows it.
TEST_F(DebuggerDesktop, ToggleBreakpointOnLineZeroTogglesLineZero) {
  ASSERT_TRUE(StartWith({"0 PRINT 1", "5 REM above", "0 PRINT 2"}));
  RecordedClicks clicks(Main().Emu().Snd());
  const debugger::BreakpointStore& breakpoints = Main().Debugger().Breakpoints;
  QTest::keyClick(L(), Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(L(), Qt::Key_F5);
  EXPECT_GT(breakpoints.SlotAt(0, 1), 0);
  EXPECT_EQ(breakpoints.UsedCount(), 1);
  const ide::ListingEditor& ed = Main().Editor();
  EXPECT_EQ(ed.Image.Pixel(ed.Image.Width() - 4, 4), ed.Palette[10]) << "its row is painted bright red";
  QTest::keyClick(L(), Qt::Key_Down);
  QTest::keyClick(L(), Qt::Key_Down);
  ASSERT_EQ(Main().Editor().CursorLine, 0);
  QTest::keyClick(L(), Qt::Key_F5);
  EXPECT_EQ(breakpoints.UsedCount(), 0) << "line 0 toggled off, not line 5 on";
  EXPECT_EQ(clicks.ErrorBeeps(), 0);
}

// A routine called for ever, which marks 40000 when it runs:
// 8000h CALL 8010h; NOP; JR 8000h, and 8010h LD A,1; LD (40000),A; RET.
void PutLoop(Machine& m) {
  const uint8_t loop[] = {0xCD, 0x10, 0x80, 0x00, 0x18, 0xFA};
  const uint8_t routine[] = {0x3E, 0x01, 0x32, 0x40, 0x9C, 0xC9};
  std::copy(std::begin(loop), std::end(loop), m.Memory.begin() + 0x8000);
  std::copy(std::begin(routine), std::end(routine), m.Memory.begin() + 0x8010);
  m.Memory[40000] = 0;
}

TEST_F(DebuggerDesktop, CpuMonitorButtonsWorkWheneverTheMachineIsStoppedAndStopWhileItRuns) {
  ASSERT_TRUE(StartWith({"10 RANDOMIZE USR 32768"}));
  PutLoop(M());
  // Single Step: the program stops at its first statement.
  QTest::keyClick(L(), Qt::Key_F7);
  ASSERT_TRUE(WaitFor([&] { return Paused(); }));
  Main().Item("CPUWindow1")->trigger();
  auto* cpu = ui::TApplication::Instance().FindAs<ui::TCPUWindow>(QStringLiteral("CPUWindow"));
  ASSERT_TRUE(cpu && cpu->isVisible());
  QPushButton* run = cpu->RunButton();
  const auto stepping = [&] {
    int enabled = 0;
    for (const char* text : {"Run To", "Step", "Step Over", "Exit Func"}) enabled += Button(cpu, text)->isEnabled();
    return enabled;  // all four or none
  };
  const auto stoppedState = [&] { return run->text() == "Run" && run->isEnabled() && stepping() == 4; };
  const auto runningState = [&] { return run->text() == "Stop" && run->isEnabled() && stepping() == 0; };
  EXPECT_TRUE(stoppedState());

  // Run from a BASIC breakpoint: the program goes on, and only Stop works.
  QTest::mouseClick(run, Qt::LeftButton);
  EXPECT_TRUE(WaitFor([&] { return M().CPU.Running && M().Memory[40000] == 1; }));
  EXPECT_TRUE(runningState()) << run->text().toStdString();
  // Stop: the machine stops after one more instruction, and everything
  // works again.
  QTest::mouseClick(run, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running; }));
  EXPECT_TRUE(WaitFor([&] { return stoppedState(); })) << run->text().toStdString();

  // An address breakpoint hit after Run.
  M().CPUBreakpoints[0x8010] = 1;
  M().BreakpointsChanged();
  QTest::mouseClick(run, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && M().CPU.PC == 0x8010; }));
  EXPECT_TRUE(WaitFor([&] { return stoppedState(); })) << run->text().toStdString();

  // Exit Func: stops after the RET, at the caller, with the caption back.
  QTest::mouseClick(Button(cpu, "Exit Func"), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && M().CPU.PC == 0x8003; }));
  EXPECT_TRUE(WaitFor([&] { return stoppedState(); })) << run->text().toStdString();

  // Resume (F9) in the main window, to the same breakpoint: the monitor's
  // buttons follow both the run and the stop.
  ASSERT_TRUE(Activate());
  QTest::keyClick(L(), Qt::Key_F9);
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && M().CPU.PC == 0x8010; }));
  EXPECT_TRUE(WaitFor([&] { return stoppedState(); })) << run->text().toStdString();
  // The main window agrees: the program is paused.
  EXPECT_EQ(Main().Item("Run2")->text(), "Resume");
  EXPECT_EQ(Main().Editor().SyntaxText.rfind("Program Paused - ", 0), 0u) << Main().Editor().SyntaxText;
}

// The CPU monitor gives back only a run it holds. PRINT USR 40000 stops at
// a breakpoint there; the routine is let go (with Run, or with Step and Run
// To) and the command ends, its report closed with Okay: the editor has the
// machine. The monitor's buttons (Exit Func) and its title-bar close then
// leave it there, and F9 runs the program, whose INPUT takes the keys typed
// into the display.
TEST_F(DebuggerDesktop, TheCpuMonitorLeavesTheMachineToTheEditorOnceTheRunEnded) {
  struct Way {
    const char* what;
    std::vector<const char*> letGo, afterTheEnd;  // buttons clicked
  };
  const Way ways[] = {{"Run", {"Run"}, {}}, {"Step, Run To, Exit Func", {"Step", "Run To"}, {"Exit Func"}}};
  ASSERT_TRUE(StartWith({"10 INPUT a: POKE 30000,a"}));
  ReportOkay okay;
  QTest::keyClick(L(), Qt::Key_End, Qt::ControlModifier);  // a new row below the program
  QTest::keyClick(L(), Qt::Key_Return);
  ASSERT_TRUE(EnterCommand("CLEAR 39999"));
  ASSERT_TRUE(WaitFor([&] { return Editing(); }));
  const uint8_t routine[] = {0x01, 0x07, 0x00, 0xC9};  // LD BC,7; RET
  std::copy(std::begin(routine), std::end(routine), M().Memory.begin() + 40000);
  // The breakpoint set in the monitor.
  Choose("CPUWindow1");
  auto* cpu = ui::TApplication::Instance().FindAs<ui::TCPUWindow>(QStringLiteral("CPUWindow"));
  ASSERT_TRUE(cpu && cpu->isVisible());
  M().CPUBreakpoints[40000] = 1;
  M().BreakpointsChanged();
  const auto click = [](ui::TCPUWindow* cpu, const char* text) {
    QPushButton* button = Button(cpu, QString::fromLatin1(text));
    ASSERT_TRUE(button) << text;
    QTest::mouseClick(button, Qt::LeftButton);
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    ASSERT_TRUE(Activate());
    okay.Caption.clear();
    ASSERT_TRUE(EnterCommand("PRINT USR 40000"));
    ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && M().CPU.PC == 40000 && cpu->isVisible(); }));
    for (const char* text : way.letGo) click(cpu, text);
    ASSERT_TRUE(WaitFor([&] { return okay.Caption == "0 OK, 0:1" && Editing(); })) << okay.Caption;
    for (const char* text : way.afterTheEnd) click(cpu, text);
    cpu->close();
    // Nothing to wait for: a run started again would have started by now.
    QTest::qWait(100);
    ASSERT_TRUE(Editing()) << "the machine was started again";

    ASSERT_TRUE(Activate());
    okay.Caption.clear();
    QTest::keyClick(L(), Qt::Key_F9);
    ASSERT_TRUE(WaitFor([&] { return (M().GetByte(23665) & 0x20) && M().CPU.Running; })) << "no INPUT";  // FLAGX
    QWidget* display = FocusDisplay();
    ASSERT_TRUE(display);
    for (Qt::Key key : {Qt::Key_5, Qt::Key_Return}) {
      QTest::keyClick(display, key);
      ASSERT_TRUE(WaitFor([&] { return KeyTaken(); }));
    }
    EXPECT_TRUE(WaitFor([&] { return okay.Caption == "0 OK, 10:2" && Editing(); })) << okay.Caption;
    EXPECT_EQ(M().Memory[30000], 5);
  }
}

TEST_F(DebuggerDesktop, EnterEvaluatesAndTheNextExpressionIsTypedInTheBox) {
  ASSERT_TRUE(Start() && Boot() && Activate());
  auto* w = ui::TApplication::Instance().FindAs<ui::TEvaluationWindow>(QStringLiteral("EvaluationWindow"));
  ASSERT_TRUE(w);
  const auto typed = [&](const char* text, Qt::Key enter) {
    QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), enter);
    EXPECT_TRUE(WaitFor([&] { return !w->Running() && !w->Result()->toPlainText().isEmpty(); }, 5000)) << text;
    return w->Result()->toPlainText().toStdString();
  };
  const auto keysInBox = [&] {
    QWidget* f = QApplication::focusWidget();
    return f == w->Box() || f == w->Box()->lineEdit();
  };
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    ASSERT_TRUE(Activate());
    QTest::keyClick(L(), Qt::Key_F7, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return w->isVisible() && QApplication::activeWindow() == w; }));
    ASSERT_TRUE(keysInBox());
    EXPECT_EQ(typed("2+3", Qt::Key_Return), "5");
    EXPECT_TRUE(keysInBox());
    EXPECT_EQ(w->Box()->lineEdit()->selectedText(), "2+3");
    // Typing replaces the evaluated text, and the old result goes with it.
    QTest::keyClicks(QApplication::focusWidget(), "7*6");
    EXPECT_EQ(w->Box()->currentText(), "7*6");
    EXPECT_EQ(w->Result()->toPlainText(), "");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(WaitFor([&] { return w->Result()->toPlainText() == "42"; }));
    // The button evaluates too, and hands the keys back to the box.
    QTest::mouseClick(w->EvaluateButton(), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return !w->Running() && w->Result()->toPlainText() == "42"; }));
    EXPECT_TRUE(keysInBox());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
  }
}

// PAUSE 0 and the "scroll?" question wait for a key and never look at
// BREAK: Escape in the listing and the toolbar's stop button stop them at
// once all the same, with report L after the PAUSE and report D at
// "scroll?", as the BREAK key does there.
// The ROM asks "scroll?" at the bottom of the screen.
bool AsksScroll(Machine& m) {
  for (int i = 0; i < 7; ++i)
    if (!CellShows(m, 23, i, "scroll?"[i])) return false;
  return true;
}

struct WaitingProgram {
  const char* line;
  const char* report;
  bool (*waiting)(Machine& m);  // the program waits where it is to be broken into
};

class BreakWhileWaiting : public DebuggerDesktop, public ::testing::WithParamInterface<WaitingProgram> {};

TEST_P(BreakWhileWaiting, EscapeAndStopBreakIn) {
  ASSERT_TRUE(StartWith({GetParam().line}));
  QAction* stop = nullptr;
  for (QAction* a : Main().findChildren<QAction*>())
    if (a->property("Tag").toInt() == 70 && !a->objectName().startsWith("Continue")) stop = a;
  ASSERT_TRUE(stop) << "the toolbar's Continue / System BREAK button";
  const std::function<void()> ways[] = {
      [&] { QTest::keyClick(L(), Qt::Key_Escape); },
      [&] { stop->trigger(); },
  };
  for (size_t way = 0; way < std::size(ways); ++way) {
    SCOPED_TRACE(way);
    ASSERT_TRUE(Activate());
    QTest::keyClick(L(), Qt::Key_F9);
    ASSERT_TRUE(WaitFor([&] { return M().CPU.Running && M().ProgramActive; }));
    ASSERT_TRUE(WaitFor([&] { return GetParam().waiting(M()); }, 30000))
        << "the program never came to its wait: at " << M().CPU.PC;
    EXPECT_TRUE(stop->isEnabled());
    // The report box is made by the first report (nothing asks for it before).
    std::string caption, helper;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* report = ui::TApplication::Instance().MadeAs<ui::TErrorForm>(QStringLiteral("ErrorForm"));
      if (!report || !report->isVisible() || !caption.empty()) return;
      caption = report->windowTitle().toStdString();
      helper = Main().Editor().SyntaxText;
      QTest::mouseClick(report->OkayButton(), Qt::LeftButton);
    });
    poll.start(20);
    ways[way]();
    ASSERT_TRUE(WaitFor([&] { return !caption.empty(); })) << "no report";
    EXPECT_EQ(caption, GetParam().report);
    // While the report is up the status line says the program stopped.
    EXPECT_EQ(helper, "Program Stopped.");
    ASSERT_TRUE(WaitFor([&] { return !M().ProgramActive && !M().CPU.Running; }));
  }
}

INSTANTIATE_TEST_SUITE_P(DebuggerDesktop, BreakWhileWaiting,
                         ::testing::Values(WaitingProgram{"10 PAUSE 0: PRINT 1", "L BREAK into program, 10:1", InPause},
                                         WaitingProgram{"10 PRINT 1: GO TO 10", "D BREAK - CONT repeats, 10:1",
                                                        AsksScroll}),
                         [](const ::testing::TestParamInfo<WaitingProgram>& info) {
                           return info.index == 0 ? std::string("PauseZero") : std::string("Scroll");
                         });

// Shown the first time, with no place stored, each tool window opens whole
// on the screen, cascaded from the main window (not on top of the last one);
// Escape closes it.
TEST_F(DebuggerDesktop, ToolWindowsFirstOpenCascadedOnTheScreenAndEscapeClosesThem) {
  ASSERT_TRUE(Start() && Boot() && Activate());
  const QRect screen = Main().screen()->availableGeometry();
  std::vector<QPoint> corners{Main().frameGeometry().topLeft()};
  const std::pair<const char*, const char*> windows[] = {{"Variables1", "VariablesWindow"},
                                                         {"CPUWindow1", "CPUWindow"},
                                                         {"MemoryViewer1", "HexWindow"},
                                                         {"MemoryMap1", "MemMapWindow"},
                                                         {"Breakpoints1", "BreakpointsWindow"}};
  for (const auto& [item, name] : windows) {
    SCOPED_TRACE(name);
    ui::TForm* form = ui::TApplication::Instance().Find(QString::fromLatin1(name));
    ASSERT_TRUE(form);
    Main().Item(item)->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // Whole on the screen; one larger than the screen from its top left.
    const QRect frame = form->frameGeometry();
    const QRect fits(frame.topLeft(), frame.size().boundedTo(screen.size()));
    EXPECT_TRUE(screen.contains(fits)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                       << frame.height();
    EXPECT_EQ(std::find(corners.begin(), corners.end(), frame.topLeft()), corners.end())
        << "on top of an earlier window at " << frame.x() << "," << frame.y();
    corners.push_back(frame.topLeft());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return !form->isVisible(); })) << "Escape left it open";
    ASSERT_TRUE(Activate());
  }
}

// The debugger's windows, opened from the View menu, follow their models:
// the breakpoint F5 sets in the listing is listed at once; the run F9 starts
// stops there with its GO SUB rows, variables, command and system variables
// shown; a watch added in the Variables window is in the Watch List, and the
// rows follow the program's GO SUBs and RETURNs to the next stop.
TEST_F(DebuggerDesktop, TheDebugWindowsFollowARunToABreakpoint) {
  ASSERT_TRUE(StartWith({"10 LET a=0", "20 GO SUB 100", "30 LET a=a+1: IF a<3 THEN GO TO 20", "40 STOP",
                         "100 GO SUB 200: RETURN", "200 LET b=a: RETURN"}));
  for (const char* item : {"Breakpoints1", "GOSUBStack1", "Variables1", "SystemVariables1", "Watches1",
                           "CommandHistory1"})
    Main().Item(item)->trigger();
  ui::TApplication& app = ui::TApplication::Instance();
  auto* breakpoints = app.FindAs<ui::TBreakpointsWindow>(QStringLiteral("BreakpointsWindow"));
  auto* gosub = app.FindAs<ui::TGOSUBWindow>(QStringLiteral("GOSUBWindow"));
  auto* vars = app.FindAs<ui::TVariablesWindow>(QStringLiteral("VariablesWindow"));
  auto* sysvars = app.FindAs<ui::TSysVarsWindow>(QStringLiteral("SysVarsWindow"));
  auto* watches = app.FindAs<ui::TWatchWindow>(QStringLiteral("WatchWindow"));
  auto* history = app.FindAs<ui::TCommandWindow>(QStringLiteral("CommandWindow"));
  for (ui::TForm* w : std::initializer_list<ui::TForm*>{breakpoints, gosub, vars, sysvars, watches, history})
    ASSERT_TRUE(w && w->isVisible());
  EXPECT_EQ(breakpoints->List()->topLevelItemCount(), 0);

  ASSERT_TRUE(Activate());
  Main().Editor().GoToLine(200, 1);
  QTest::keyClick(L(), Qt::Key_F5);
  ASSERT_EQ(breakpoints->List()->topLevelItemCount(), 1) << "listed at once";
  EXPECT_EQ(breakpoints->List()->topLevelItem(0)->text(1), "200:1");

  QTest::keyClick(L(), Qt::Key_F9);
  ASSERT_TRUE(WaitFor([&] { return Paused(); }));
  EXPECT_EQ(M().GetWord(23621), 200);
  const auto rows = [&] {
    QStringList texts;
    for (int i = 0; i < gosub->List()->count(); ++i) texts << gosub->List()->item(i)->text();
    return texts;
  };
  EXPECT_TRUE(WaitFor([&] { return rows() == QStringList{"100:1", "20:1"}; })) << rows().join(' ').toStdString();
  EXPECT_EQ(gosub->Count()->text(), "2 Items");
  ASSERT_GE(vars->RowOfName("a"), 0) << "the variables of the stop";
  const auto historyHas = [&](const QString& text) {
    for (int i = 0; i < history->List()->count(); ++i)
      if (history->List()->item(i)->text() == text) return true;
    return false;
  };
  EXPECT_TRUE(historyHas("RUN"));
  QTreeWidgetItem* ppc = nullptr;
  for (int i = 0; i < sysvars->List()->topLevelItemCount(); ++i)
    if (sysvars->List()->topLevelItem(i)->text(0) == "PPC") ppc = sysvars->List()->topLevelItem(i);
  ASSERT_TRUE(ppc);
  EXPECT_TRUE(ppc->text(2).startsWith("200")) << ppc->text(2).toStdString();

  // Watch Variable in the Variables window: the Watch List shows it at once.
  vars->WatchVariable(vars->RowOfName("a"));
  ASSERT_EQ(watches->List()->topLevelItemCount(), 1);
  EXPECT_EQ(watches->List()->topLevelItem(0)->text(1), "Var: a");

  // Resume: through two RETURNs and two GO SUBs to the breakpoint again.
  ASSERT_TRUE(Activate());
  QTest::keyClick(L(), Qt::Key_F9);
  ASSERT_TRUE(WaitFor([&] { return Paused() && Main().Debugger().Breakpoints[1].PassCount == 2; }));
  EXPECT_EQ(M().GetWord(23621), 200);
  EXPECT_TRUE(WaitFor([&] { return rows() == QStringList{"100:1", "20:1"}; })) << rows().join(' ').toStdString();
  EXPECT_TRUE(WaitFor([&] { return breakpoints->List()->topLevelItem(0)->text(4) == "2"; }))
      << breakpoints->List()->topLevelItem(0)->text(4).toStdString();
}

// A program BREAKed, its report closed with Okay: the cursor waits on the
// editor's input row, which holds no line. Run > Continue is offered, as
// CONTINUE would go on; Go to Cursor (F10) there goes on where the program
// stopped, as CONTINUE does; on a statement of a line it goes on there. None
// of them runs the lines before again or clears the variables.
TEST_F(DebuggerDesktop, AfterAReportContinueAndGoToCursorGoOnWithTheProgramsVariables) {
  ASSERT_TRUE(StartWith({"10 DIM a(3): DIM n$(3,8)", "20 RESTORE 200", "30 FOR i=1 TO 3", "40 READ n$(i),a(i)",
                         "50 NEXT i", "100 POKE 30000,PEEK 30000+1: LET t=0", "150 LET t=t+1: LET u=t: GO TO 150",
                         "200 DATA \"Ann\",1,\"Bob\",2,\"Cy\",3"}));
  M().Memory[30000] = 0;
  QAction* continueItem = Main().Item("Continue1");
  ASSERT_TRUE(continueItem);
  EXPECT_FALSE(continueItem->isEnabled()) << "nothing to continue at a fresh start";
  QTest::keyClick(L(), Qt::Key_F9);
  ASSERT_TRUE(WaitFor([&] { return M().ProgramActive && Number("t") > 20; }));
  // Goes on from where it stopped: the lines before 150 do not run again,
  // t goes on counting, the arrays stay.
  double t = 0;
  const auto stoppedInTheLoop = [&](const std::string& caption) {
    EXPECT_EQ(caption.rfind("L BREAK into program, 150:", 0), 0u) << caption;
    EXPECT_EQ(M().Memory[30000], 1) << "the lines before 150 ran again";
    EXPECT_GT(Number("t"), t);
    t = Number("t");
    EXPECT_EQ(Variable("n$"), "\"Ann     Bob     Cy      \"");
    EXPECT_EQ(Variable("a"), "1, 2, 3");
  };
  stoppedInTheLoop(BreakAndOkay());

  const ide::ListingEditor& ed = Main().Editor();
  ASSERT_LT(ide::LineNumberAt(ed.EditText, ide::LineStartOf(ed.EditText, ed.CursorPos)), 0)
      << "the cursor is not on the input row";
  EXPECT_TRUE(continueItem->isEnabled()) << "Continue greyed although CONTINUE goes on";
  ASSERT_TRUE(Activate());
  QTest::keyClick(L(), Qt::Key_F10);
  ASSERT_TRUE(WaitFor([&] { return M().ProgramActive && M().CPU.Running && Number("t") > t + 20; }))
      << "F10 on the input row did not go on";
  stoppedInTheLoop(BreakAndOkay());

  ASSERT_TRUE(Activate());
  QTest::keyClick(L(), Qt::Key_F9, Qt::ControlModifier);  // Continue
  ASSERT_TRUE(WaitFor([&] { return M().ProgramActive && M().CPU.Running && Number("t") > t + 20; }));
  stoppedInTheLoop(BreakAndOkay());

  // On statement 2 of line 150: from there, the variables kept.
  Main().Editor().GoToLine(150, 2);
  ASSERT_TRUE(Activate());
  QTest::keyClick(L(), Qt::Key_F10);
  ASSERT_TRUE(WaitFor([&] { return M().ProgramActive && M().CPU.Running && Number("t") > t + 20; }));
  stoppedInTheLoop(BreakAndOkay());
}

// The Watch List and the System Variables window show the machine as it is
// after every stop: Force BREAK takes it back to before the run (the
// variables the command typed before it made), File > New to no program.
TEST_F(DebuggerDesktop, WatchesAndSystemVariablesFollowForceBreakAndNew) {
  ASSERT_TRUE(StartWith({"10 LET p$=\"Ann\": LET t=1", "20 PAUSE 0"}));
  ReportOkay okay;
  QTest::keyClick(L(), Qt::Key_End, Qt::ControlModifier);  // a new row below the program
  QTest::keyClick(L(), Qt::Key_Return);
  ASSERT_TRUE(EnterCommand("LET p$=\"Maxwell!\": LET t=7"));
  ASSERT_TRUE(WaitFor([&] { return Editing() && Variable("t") == "7"; }));
  for (const char* item : {"Variables1", "Watches1", "SystemVariables1"}) Choose(item);
  ui::TApplication& app = ui::TApplication::Instance();
  auto* vars = app.FindAs<ui::TVariablesWindow>(QStringLiteral("VariablesWindow"));
  auto* watches = app.FindAs<ui::TWatchWindow>(QStringLiteral("WatchWindow"));
  auto* sysvars = app.FindAs<ui::TSysVarsWindow>(QStringLiteral("SysVarsWindow"));
  ASSERT_TRUE(vars && watches && sysvars && vars->isVisible() && watches->isVisible() && sysvars->isVisible());
  vars->WatchVariable(vars->RowOfName("p$"));
  vars->WatchVariable(vars->RowOfName("t"));
  const auto results = [&] {
    QStringList texts;
    for (int i = 0; i < watches->List()->topLevelItemCount(); ++i) texts << watches->List()->topLevelItem(i)->text(2);
    return texts.join(' ').toStdString();
  };
  // The system variable's row against the machine: PPC (23621), VARS (23627).
  const auto sysVarShown = [&](const char* name, uint16_t address) {
    for (int i = 0; i < sysvars->List()->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* row = sysvars->List()->topLevelItem(i);
      if (row->text(0) == name) return row->text(2).section(' ', 0, 0).toStdString() == std::to_string(M().GetWord(address));
    }
    return false;
  };
  EXPECT_TRUE(WaitFor([&] { return results() == "\"Maxwell!\" 7"; })) << results();

  // Forced to BREAK while it waits in the PAUSE, and while it is stopped at
  // a breakpoint there.
  ASSERT_TRUE(Activate());
  QTest::keyClick(L(), Qt::Key_F9);
  ASSERT_TRUE(WaitFor([&] { return M().CPU.Running && results() == "\"Ann\" 1"; })) << results();
  Choose("ForceBREAK1");
  ASSERT_TRUE(Editing());
  ASSERT_EQ(Variable("p$"), "\"Maxwell!\"");
  EXPECT_TRUE(WaitFor([&] { return results() == "\"Maxwell!\" 7"; })) << results();

  Main().Editor().GoToLine(20, 1);
  ASSERT_TRUE(Activate());
  QTest::keyClick(L(), Qt::Key_F5);
  QTest::keyClick(L(), Qt::Key_F9);
  ASSERT_TRUE(WaitFor([&] { return Paused() && results() == "\"Ann\" 1" && sysVarShown("PPC", 23621); }))
      << results();
  Choose("ForceBREAK1");
  ASSERT_TRUE(Editing());
  EXPECT_TRUE(WaitFor([&] { return results() == "\"Maxwell!\" 7"; })) << results();
  EXPECT_TRUE(sysVarShown("PPC", 23621)) << "PPC shown as at the breakpoint";

  Choose("New1");
  ASSERT_TRUE(WaitFor([&] { return Editing() && basic::CountProgramLines(M()) == 0; }, 10000));
  EXPECT_TRUE(WaitFor([&] { return results() == "Variable not found Variable not found"; })) << results();
  EXPECT_TRUE(sysVarShown("VARS", 23627)) << "VARS shown as with the program";
}

}  // namespace
}  // namespace talvoc::test

