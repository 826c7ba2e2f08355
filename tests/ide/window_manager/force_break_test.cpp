// Force BREAK from the Run menu on a real X server, from a fresh start, after
// a run stopped by a tap of Escape: the report box answered with a click on
// Okay and F9 pressed at once, as a user does, the X server repeating held
// keys. Force BREAK then leaves nothing pending: the next command typed in
// the listing runs to its "0 OK".
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>

#include "core/system_variables.h"
#include "ide/ui/error_forms.h"
#include "x_desktop.h"

namespace talvoc::test {
namespace {

class ForceBreakOnX : public XDesktop {
 protected:
  void SetUp() override {
    XDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    settings.ErrorNotify.fill(true);  // every report in its box, "0 OK" too
    answer_.setInterval(20);
    QObject::connect(&answer_, &QTimer::timeout, [this] { AnswerReport(); });
    answer_.start();
  }

  // The report box's title, up to its line and statement.
  static std::string Code(const std::string& title) { return title.substr(0, title.find(',')); }

  // Every report box is answered as it shows: its title kept, then the
  // next answer given (from within the box's own loop), or Okay clicked.
  void AnswerReport() {
    ui::TForm* box = ui::TApplication::Instance().Made(QStringLiteral("ErrorForm"));
    if (!box || !box->isVisible()) {
      answered_ = false;
      return;
    }
    if (escapeDown_) {
      x.KeyUp(XK_Escape);
      escapeDown_ = false;
    }
    // Clicked once the window manager has put it in its place and given it
    // the keyboard.
    if (answered_ || !box->isActiveWindow()) return;
    answered_ = true;
    Reports.push_back(box->windowTitle().toStdString());
    std::function<void(ui::TErrorForm&)> act = std::move(next_);
    next_ = nullptr;
    if (!act) act = [this](ui::TErrorForm& report) { ClickOkay(report); };
    act(static_cast<ui::TErrorForm&>(*box));
  }
  void ClickOkay(ui::TErrorForm& report) {
    QPushButton* okay = report.OkayButton();
    ClickButton(okay);
  }
  // The next report box is answered by act.
  void AnswerNext(std::function<void(ui::TErrorForm&)> act) { next_ = std::move(act); }
  // A report came and its box has gone.
  bool Reported(size_t count) {
    return WaitFor([&] {
      ui::TForm* box = ui::TApplication::Instance().Made(QStringLiteral("ErrorForm"));
      return Reports.size() >= count && box && !box->isVisible() && !M().CPU.Running;
    });
  }

  // The program runs: at least frames frames go by with it active.
  bool Runs(int frames) {
    if (!WaitFor([&] { return M().ProgramActive && M().CPU.Running; })) return false;
    const uint16_t from = M().GetWord(sysvar::FRAMES);
    return WaitFor([&] {
      return M().ProgramActive && M().CPU.Running && static_cast<uint16_t>(M().GetWord(sysvar::FRAMES) - from) >= frames;
    });
  }

  // Force BREAK, its menu opened and its item clicked.
  bool ForceBreakByMouse() {
    QMenu* run = OpenMenu(Main(), "Run1");
    if (!run) return false;
    QAction* item = Main().Item(QStringLiteral("ForceBREAK1"));
    if (!item || !item->isEnabled()) return false;
    ClickItem(run, item);
    return WaitFor([&] { return !run->isVisible() && !M().ProgramActive; });
  }

  std::vector<std::string> Reports;
  bool escapeDown_ = false;  // Escape is let go as the next box shows

 private:
  QTimer answer_;
  bool answered_ = false;  // the box on show has been answered
  std::function<void(ui::TErrorForm&)> next_;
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
    // F9 at once, in the window the window manager gave the keyboard to.
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() != nullptr; }));
    x.Tap(XK_F9);
    ASSERT_TRUE(Runs(25)) << "F9 after Okay did not run the program: " << Reports.back();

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

// Force BREAK during "10 GO TO 10" leaves the listing's cursor on a fresh
// line below the program, as a run stopped by Escape does: a command typed
// at once is a command of its own, not more of line 10.
TEST_F(ForceBreakOnX, ACommandTypedAtOnceAfterForceBreakRuns) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(RunProgram("10 GO TO 10"));
  ASSERT_TRUE(Runs(25));
  ASSERT_TRUE(ForceBreakByMouse()) << "Force BREAK was not chosen";
  ASSERT_TRUE(Activate());
  x.Type("PRINT \"alive\"");
  x.Tap(XK_Return);
  ASSERT_TRUE(Reported(1)) << "the command gave no report; the listing: " << EditLine();
  EXPECT_EQ(Reports[0], "0 OK, 0:1");
  EXPECT_EQ(EditLine().substr(0, 11), "10 GO TO 10");
  EXPECT_EQ(EditLine().find("alive"), std::string::npos) << EditLine();
}

}  // namespace
}  // namespace talvoc::test
