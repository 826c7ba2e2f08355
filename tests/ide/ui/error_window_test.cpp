// The error report and error help windows on Qt's offscreen platform, with
// a program stopping with a report on the real ROM.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ide/editor_fixture.h"
#include "ide/ui/error_forms.h"
#include "core/testdata.h"

namespace talvoc::testing {
namespace {

// Runs one-line BASIC programs into a report and checks what the two error windows show and store.
// The fixture starts a machine and types the program in; each test then sets OnError before
// RunProgram, so the window opens from inside the run, and a timer plays the user and closes it.
// The checks after RunUntilStopped read what was saved and the state left behind.
void ErrorApp() {
  // Static because QApplication keeps references to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "test_ide_ui";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

class ErrorWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorApp();
    zx_ = std::make_unique<EditorSpectrum>();
    std::string why;
    if (!zx_->Start(&why)) MISSING_TEST_INPUT() << "no ROM: " << why;
  }
  void Line(const char* text) { zx_->Enter(text); }
  std::unique_ptr<EditorSpectrum> zx_;
};

TEST_F(ErrorWindows, RuntimeErrorOpensTheErrorReportWindow) {
  Line("10 PRINT x");
  ui::TErrorForm form(zx_->M(), zx_->Zx().Traps, *zx_->Ed, zx_->Options);
  std::string caption, text;
  bool continueEnabled = true;
  zx_->OnError = [&](Machine&) {
    // Queued before ShowError, which holds this handler until the window closes; the timer fires
    // in the event loop that runs meanwhile.
    QTimer::singleShot(50, [&] {
      caption = form.windowTitle().toStdString();
      text = form.TextLabel()->text().toStdString();
      continueEnabled = form.ContinueButton()->isEnabled();
      form.OkayButton()->click();
    });
    form.ShowError(true);
  };
  zx_->Ed->RunProgram();
  zx_->RunUntilStopped();
  EXPECT_EQ(zx_->ErrorWindows, 1);
  EXPECT_EQ(caption, "2 Variable not found, 10:1");
  EXPECT_NE(text.find("Situation: "), std::string::npos);
  EXPECT_TRUE(continueEnabled);
  EXPECT_FALSE(zx_->M().CPU.Running);
  EXPECT_FALSE(form.isVisible());
  // View > Last Error afterwards: the same report, Continue disabled.
  form.Prepare(false);
  EXPECT_EQ(form.View().Caption, "2 Variable not found, 10:1");
  EXPECT_FALSE(form.ContinueButton()->isEnabled());
}

TEST_F(ErrorWindows, UntickedNotifyIsKeptAndHelpShowsTheLastReport) {
  Line("10 STOP");
  ui::TErrorForm form(zx_->M(), zx_->Zx().Traps, *zx_->Ed, zx_->Options);
  zx_->OnError = [&](Machine&) {
    QTimer::singleShot(50, [&] {
      form.NotifyBox()->setChecked(false);
      form.close();  // the close box: the bookkeeping is still done
    });
    form.ShowError(true);
  };
  zx_->Ed->RunProgram();
  zx_->RunUntilStopped();
  EXPECT_EQ(zx_->ErrorWindows, 1);
  // STOP gives report 9, so unticking the box clears entry 9, and the help list below opens at
  // index 9.
  EXPECT_FALSE(zx_->Options.ErrorNotify[9]);
  EXPECT_TRUE(zx_->Ed->ErrorSession.Resumed);
  ui::TErrorDescriptions help(zx_->Zx().Traps);
  help.show();
  EXPECT_EQ(help.List()->currentIndex(), 9);
  EXPECT_NE(help.Description()->text().indexOf("Situation: "), -1);
  // Index -1 selects no report, so the description must be empty.
  help.List()->setCurrentIndex(-1);
  EXPECT_TRUE(help.Description()->text().isEmpty());
}

}  // namespace
}  // namespace talvoc::testing
