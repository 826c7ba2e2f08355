// Force BREAK from the Run menu on a real X server, from a fresh start, after
// a run stopped by a tap of Escape: the report box answered with a click on
// Okay and F9 pressed at once, as a user does, the X server repeating held
// keys. Force BREAK then leaves nothing pending: the next command typed in
// the listing runs to its "0 OK". And Force BREAK ends a run as a report
// does, however the program came into the listing (typed, opened, pasted)
// and wherever the cursor was.
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "basic/program_area.h"
#include "core/system_variables.h"
#include "ide/listing_editor.h"
#include "ide/ui/error_forms.h"
#include "platform/file_io.h"
#include "x_desktop.h"

namespace talvoc::test {
namespace {

class ForceBreakOnX : public XDesktop {
 protected:
  void SetUp() override {
    XDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    settings.ErrorNotify.fill(true);  // every report in its box, "0 OK" too
    AnswerReports();
  }

  // The report box's title, up to its line and statement.
  static std::string Code(const std::string& title) { return title.substr(0, title.find(',')); }

  void ReportOnShow() override {
    if (escapeDown_) {
      x.KeyUp(XK_Escape);
      escapeDown_ = false;
    }
  }
  void ClickOkay(ui::TErrorForm& report) { ClickButton(report.OkayButton()); }
  // A report came and its box has gone.
  bool Reported(size_t count) {
    return WaitFor([&] {
      ui::TForm* box = ui::TApplication::Instance().Made(QStringLiteral("ErrorForm"));
      return Reports.size() >= count && box && !box->isVisible() && !M().CPU.Running;
    });
  }

  bool escapeDown_ = false;  // Escape is let go as the next box shows
};

// Escape tapped in the running program, its release coming as the BREAK's
// box shows, the box closed with a click on Okay and F9 pressed straight
// after it;
// Force BREAK then takes the run back, and a command typed below the program
// ends "0 OK". Eleven rounds, each as a user tries it.
TEST_F(ForceBreakOnX, NothingIsLeftPendingAfterAnEscapeBreak) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(RunProgram("10 GO TO 10"));
  for (int round = 1; round <= 11; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(Runs(25)) << "the program does not run";
    Reports.clear();
    // The release comes as the box shows, before the window manager has
    // given it the keyboard: as a tap's does on a loaded machine.
    escapeDown_ = true;
    x.KeyDown(XK_Escape);
    ASSERT_TRUE(Reported(1)) << "Escape gave no report";
    EXPECT_EQ(Code(Reports[0]), "L BREAK into program");
    // F9 at once, in the window the window manager gave the keyboard to
    // (before it has given it to one, the key goes to none).
    ASSERT_TRUE(WaitFor([&] {
      QWidget* active = QApplication::activeWindow();
      return active && HasXFocus(active);
    })) << "no window of the program has the keyboard: the X server's focus is on " << XFocusName();
    x.Tap(XK_F9);
    ASSERT_TRUE(Runs(25)) << "F9 after Okay did not run the program: " << Reports.size() << " reports, the last "
                          << Reports.back();

    // Whatever report comes from here on came after Force BREAK.
    const size_t before = Reports.size();
    ASSERT_TRUE(ForceBreakByMouse()) << "Force BREAK was not chosen";
    ASSERT_TRUE(Activate());
    x.Tap(XK_End);
    x.Tap(XK_Return);
    x.Type("PRINT \"alive\"");
    x.Tap(XK_Return);
    ASSERT_TRUE(Reported(before + 1)) << "the command gave no report";
    EXPECT_EQ(Reports[before], "0 OK, 0:1") << "reports since Force BREAK: " << Reports.size() - before;
    if (HasFailure()) return;
    ASSERT_TRUE(Activate());
    x.Tap(XK_F9);
  }
}

// A report box closed with a quick tap of Escape breaks nothing: the press
// went to the box, its release to no window of the program, and the next
// command typed in the listing runs to its "0 OK", not "L BREAK". Five
// rounds, each as a user tries it.
TEST_F(ForceBreakOnX, AnEscapeThatClosesAReportBoxBreaksNoLaterRun) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(RunProgram("10 PAUSE 50: PRINT 1/0"));
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const size_t before = Reports.size();
    AnswerNext([&](ui::TErrorForm& report) {
      ASSERT_TRUE(LaterThanARepeat()) << "the X server's clock stands still";
      x.Tap(XK_Escape);
      EXPECT_TRUE(WaitFor([&] { return !report.isVisible(); })) << "Escape did not close the report box";
    });
    if (round > 1) {
      ASSERT_TRUE(Activate());
      x.Tap(XK_F9);
    }
    ASSERT_TRUE(Reported(before + 1)) << "the program gave no report";
    EXPECT_EQ(Code(Reports[before]), "6 Number too big");
    ASSERT_TRUE(Activate());
    x.KeyDown(XK_Control_L);
    x.Tap(XK_End);
    x.KeyUp(XK_Control_L);
    x.Tap(XK_Return);
    x.Type("PRINT 7*6");
    x.Tap(XK_Return);
    ASSERT_TRUE(Reported(before + 2)) << "the command gave no report; the listing: " << EditLine();
    EXPECT_EQ(Reports[before + 1], "0 OK, 0:1");
    EXPECT_TRUE(ScreenShows("42"));
    if (HasFailure()) return;
  }
}

// A way "10 GO TO 10" comes into the listing and runs, each leaving the
// cursor where it leaves it.
class ForceBreakEndsTheRun;
struct Situation {
  const char* name;
  bool (ForceBreakEndsTheRun::*bring)();  // brings the program and runs it
  const char* namedAtStart;               // the file named on the command line (none: null)
};
void PrintTo(const Situation& situation, std::ostream* out) { *out << situation.name; }

class ForceBreakEndsTheRun : public ForceBreakOnX, public ::testing::WithParamInterface<Situation> {
 public:
  static constexpr const char* kLine = "10 GO TO 10";
  static constexpr const char* kFile = "10 GO TO 10\n";
  static constexpr const char* kAutostartFile = "Auto 10\n10 GO TO 10\n";

  // Typed and entered: the cursor on the fresh line below it.
  bool Typed() { return TypeLine() && RunWithF9(); }
  // Typed and entered, then the cursor moved into the line with the keys.
  bool TypedCursorInTheLine() {
    if (!TypeLine()) return false;
    ide::ListingEditor& editor = Main().Editor();
    x.Tap(XK_Up);
    if (!WaitFor([&] { return editor.LineAtCursor().has_value(); })) return false;
    const int start = editor.CursorPos;
    for (int i = 0; i < 3; ++i) x.Tap(XK_Right);
    return WaitFor([&] { return editor.CursorPos == start + 3; }) && RunWithF9();
  }
  // Named on the command line, as "talvoc prog.bas" opens it.
  bool Opened() { return OpenedAndAnswered() && RunWithF9(); }
  // Chosen with File > Open.
  bool OpenedWithFileOpen() { return OpenWithFileOpen(kFile) && OpenedAndAnswered() && RunWithF9(); }
  // Chosen with File > Open, with its autostart line, which Options > Files
  // lets run: it runs as it opens.
  bool OpenedRunningItself() {
    settings.Opt_LoadAutoStart = true;
    return OpenWithFileOpen(kAutostartFile) && Runs(25);
  }
  // Pasted with its line end (Edit > Paste), through the Add Program Lines
  // window answered Okay.
  bool PastedAsALine() {
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      ui::TForm* add = ui::TApplication::Instance().Made(QStringLiteral("AddCodeWindow"));
      if (!add || !add->isVisible() || !add->isActiveWindow()) return;
      answer.stop();
      ClickButton(add->findChild<QPushButton*>(QStringLiteral("Button1")));
    });
    answer.start(20);
    if (!Paste(kFile)) return false;
    return WaitFor([&] {
      ui::TForm* add = ui::TApplication::Instance().Made(QStringLiteral("AddCodeWindow"));
      return Entered() && add && !add->isVisible();
    }) && RunWithF9();
  }
  // Pasted without a line end (the cursor after it) and run with no Enter.
  bool PastedIntoTheListing() { return Paste(kLine) && WaitFor([&] { return EditLine() == kLine; }) && RunWithF9(); }

  std::filesystem::path ProgramFile() { return dir / "prog.bas"; }

 protected:
  // The line is in memory, and the machine waits in the listing editor.
  bool Entered() { return basic::FindLineAddress(M(), 10) >= 0 && !M().CPU.Running && !M().ProgramActive; }

  bool TypeLine() {
    if (!Activate()) return false;
    x.Type(kLine);
    if (!WaitFor([&] { return EditLine() == kLine; })) return false;
    x.Tap(XK_Return);
    return WaitFor([&] { return Entered(); });
  }
  // The file is opened: its program is in memory and its report answered.
  bool OpenedAndAnswered() {
    return WaitFor([&] {
      ui::TForm* box = ui::TApplication::Instance().Made(QStringLiteral("ErrorForm"));
      return Entered() && Main().EditorReturns > 0 && !(box && box->isVisible());
    });
  }
  bool OpenWithFileOpen(const char* text) {
    if (!platform::WriteFileAtomic(ProgramFile(), std::string(text))) return false;
    fileUi.dialogAnswer = {true, {ProgramFile().string()}, 0};
    if (!Activate()) return false;
    QMenu* file = OpenMenu(Main(), "File1");
    if (!file) return false;
    ClickItem(file, Main().Item(QStringLiteral("Load1")));
    return true;
  }
  bool Paste(const std::string& text) {
    QApplication::clipboard()->setText(QString::fromStdString(text));
    if (!Activate()) return false;
    QMenu* edit = OpenMenu(Main(), "Edit1");
    QAction* paste = Main().Item(QStringLiteral("Paste1"));
    if (!edit || !paste || !paste->isEnabled()) return false;
    ClickItem(edit, paste);
    return true;
  }
  bool RunWithF9() {
    if (!Activate()) return false;
    x.Tap(XK_F9);
    return Runs(25);
  }

  // The listing's first row (line 10) is drawn on the listing's own
  // background, as its empty rows are: no running-line bar.
  bool FirstRowPlain() {
    const QImage shown = Main().Listing()->viewport()->grab().toImage();
    const int x = shown.width() - 4;
    return shown.pixel(x, 2) == shown.pixel(x, shown.height() / 2);
  }
  // The status line above the listing names the fresh line below line 10:
  // line 10's statement, at the character after its end.
  bool StatusOnTheFreshLine() {
    return Main().findChild<QLabel*>(QStringLiteral("Label1"))->text().contains(QStringLiteral(", Line 10:1, Char 13,"));
  }
  std::string StatusLine() { return Main().findChild<QLabel*>(QStringLiteral("Label1"))->text().toStdString(); }
};

// Force BREAK during "10 GO TO 10" ends the run as a report or an Escape
// BREAK does, however the program came and wherever the cursor was: the
// cursor on a fresh line below the program, line 10 without its
// running-line bar, and a command typed at once is a command of its own,
// after whose report the cursor is on the fresh line again.
TEST_P(ForceBreakEndsTheRun, LeavingTheCursorOnAFreshLine) {
  if (const char* text = GetParam().namedAtStart) {
    ASSERT_TRUE(platform::WriteFileAtomic(ProgramFile(), std::string(text)));
    Main().SetCommandLineFile(ProgramFile().string());
  }
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.Opt_Predictive = false;
  ASSERT_TRUE((this->*GetParam().bring)()) << "the program did not come and run; the listing: " << EditLine();

  ASSERT_TRUE(ForceBreakByMouse()) << "Force BREAK was not chosen";
  ASSERT_TRUE(WaitFor([&] { return Entered(); }));
  WaitFor([&] { return FirstRowPlain() && StatusOnTheFreshLine(); });
  EXPECT_TRUE(FirstRowPlain()) << "line 10 keeps its running-line bar";
  EXPECT_TRUE(StatusOnTheFreshLine()) << StatusLine();

  const size_t before = Reports.size();
  ASSERT_TRUE(Activate());
  x.Type("PRINT 7*6");
  x.Tap(XK_Return);
  ASSERT_TRUE(Reported(before + 1)) << "the command gave no report; the listing: " << EditLine();
  EXPECT_EQ(Reports[before], "0 OK, 0:1");
  EXPECT_TRUE(ScreenShows("42"));
  EXPECT_EQ(ide::ProgramListingText(M()), std::string(kLine) + "\r");
  EXPECT_EQ(EditLine(), kLine);
  EXPECT_TRUE(StatusOnTheFreshLine()) << "after the command: " << StatusLine();
}

INSTANTIATE_TEST_SUITE_P(
    ForceBreakOnX, ForceBreakEndsTheRun,
    ::testing::Values(Situation{"Typed", &ForceBreakEndsTheRun::Typed, nullptr},
                      Situation{"TypedCursorInTheLine", &ForceBreakEndsTheRun::TypedCursorInTheLine, nullptr},
                      Situation{"OpenedOnTheCommandLine", &ForceBreakEndsTheRun::Opened, ForceBreakEndsTheRun::kFile},
                      Situation{"OpenedWithFileOpen", &ForceBreakEndsTheRun::OpenedWithFileOpen, nullptr},
                      Situation{"OpenedRunningItself", &ForceBreakEndsTheRun::OpenedRunningItself, nullptr},
                      Situation{"PastedAsALine", &ForceBreakEndsTheRun::PastedAsALine, nullptr},
                      Situation{"PastedIntoTheListing", &ForceBreakEndsTheRun::PastedIntoTheListing, nullptr}),
    [](const ::testing::TestParamInfo<Situation>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvoc::test
