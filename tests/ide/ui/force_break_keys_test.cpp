// Force BREAK during a running program, the keys as the windows get them:
// it leaves no key held and no BREAK waiting.
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

#include "core/system_variables.h"
#include "ide/ui/error_forms.h"
#include "desktop_fixture.h"

namespace talvoc::test {
namespace {

class ForceBreakKeys : public Desktop {
 protected:
  QWidget* L() { return Main().Listing(); }

  // The program typed into the listing and run with F9.
  bool RunProgram(const char* line) {
    if (!Activate()) return false;
    settings.Opt_Predictive = false;
    QTest::keyClicks(L(), line);
    QTest::keyClick(L(), Qt::Key_Return);
    return RunAgain();
  }
  // F9 in the listing; true once the program runs.
  bool RunAgain() {
    if (!Activate()) return false;
    QTest::keyClick(L(), Qt::Key_F9);
    return Runs();
  }
  // The program runs on: frames go by with it active.
  bool Runs() {
    if (!WaitFor([&] { return M().ProgramActive && M().CPU.Running; })) return false;
    const uint16_t from = M().GetWord(sysvar::FRAMES);
    return WaitFor([&] {
      return M().ProgramActive && M().CPU.Running && static_cast<uint16_t>(M().GetWord(sysvar::FRAMES) - from) >= 10;
    });
  }
  // Every report box is answered once it shows, from within its own loop:
  // by the act given for the next one, or with Okay. Its title is kept.
  void SetUp() override {
    Desktop::SetUp();
    poll_.setInterval(20);
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      auto* box = ui::TApplication::Instance().MadeAs<ui::TErrorForm>(QStringLiteral("ErrorForm"));
      if (!box || !box->isVisible()) return;
      Reports.push_back(box->windowTitle().toStdString());
      std::function<void(ui::TErrorForm&)> act = std::move(next_);
      next_ = nullptr;
      if (act) act(*box);
      if (box->isVisible()) box->OkayButton()->click();
    });
    poll_.start();
  }
  // Does start; the first report that comes then (empty when none came).
  std::string WhenReportShows(const std::function<void()>& start, std::function<void(ui::TErrorForm&)> act = nullptr) {
    const size_t before = Reports.size();
    next_ = std::move(act);
    start();
    WaitFor([&] { return Reports.size() > before && !M().CPU.Running; }, 10000);
    return Reports.size() > before ? Reports[before] : std::string();
  }
  std::vector<std::string> Reports;

  // The command typed where the cursor is and entered: its report.
  std::string Command(const char* text) {
    if (!Activate()) return {};
    return WhenReportShows([&] {
      QTest::keyClicks(L(), text);
      QTest::keyClick(L(), Qt::Key_Return);
    });
  }

 private:
  QTimer poll_;
  std::function<void(ui::TErrorForm&)> next_;
};

// Escape pressed in the listing BREAKs the program; its release comes once
// the report box is up, to the main window the modal box now blocks, where
// Qt hands it to no one. The box answered, the program run again and taken
// back by Force BREAK: no Escape is held any more, and the next command runs.
TEST_F(ForceBreakKeys, AnEscapeLetGoBehindTheReportBoxIsNotLeftHeld) {
  settings.ErrorNotify.fill(true);
  ASSERT_TRUE(Start() && Boot());
  ASSERT_TRUE(RunProgram("10 GO TO 10"));
  QWindow* main = Main().windowHandle();
  const std::string report = WhenReportShows([&] { QTest::keyPress(main, Qt::Key_Escape); },
                                             [&](ui::TErrorForm& box) {
                                               QTest::keyRelease(main, Qt::Key_Escape);
                                               box.OkayButton()->click();
                                             });
  ASSERT_EQ(report.substr(0, report.find(',')), "L BREAK into program");
  EXPECT_FALSE(Main().Bench().BreakKeyDown()) << "Escape is still held for the machine";
  ASSERT_TRUE(RunAgain()) << "the run after the report stopped at once: " << Reports.back();
  Choose("ForceBREAK1");
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && !M().ProgramActive; }));
  EXPECT_EQ(Command("PRINT \"alive\""), "0 OK, 0:1");
}

}  // namespace
}  // namespace talvoc::test
