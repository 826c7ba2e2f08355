// The listing editor's widget and the error windows on Qt's offscreen
// platform, driven by key and mouse events, with the real ROM behind them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ide/editor_fixture.h"
#include "ide/ui/listing_widget.h"
#include "ide/ui/typed_keys.h"
#include "core/testdata.h"

namespace talvoc::testing {
namespace {

// The one application object of the test program (another test file may
// have made it already).
void EditorApp() {
  static int argc = 1;
  static char name[] = "test_ide_ui";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

// A host whose breakpoints the double click toggles.
struct ToggleHost : RecordingHost {
  void ToggleBreakpoint(int line, int statement) override {
    if (BreakLine == line && BreakStatement == statement) {
      BreakLine = -1;
    } else {
      BreakLine = line;
      BreakStatement = statement;
    }
  }
};

class ListingWidget : public ::testing::Test {
 protected:
  void SetUp() override {
    EditorApp();
    zx_ = std::make_unique<EditorSpectrum>();
    std::string why;
    if (!zx_->Start(&why)) MISSING_TEST_INPUT() << "no ROM: " << why;
    widget_ = std::make_unique<ui::TListingWidget>(*zx_->Ed, zx_->Options, &host_);
    widget_->resize(640, 400);
    widget_->show();
    widget_->setFocus();
    QApplication::processEvents();
  }
  void TearDown() override { widget_.reset(); }

  void Line(const char* text) {
    test::TypeKeys(widget_.get(), text);
    QTest::keyClick(widget_.get(), Qt::Key_Return);
    zx_->RunUntilStopped();
  }
  // The point of the cell where a position is drawn.
  QPoint PointOf(int pos) {
    ide::ListingEditor& ed = *zx_->Ed;
    const int row = ed.RowOfPos(pos) - ed.TopRow, column = ed.ColumnOfPos(pos) - ed.LeftColumn;
    return {column * 8 + 3, row * 8 + 3};
  }

  std::unique_ptr<EditorSpectrum> zx_;
  ToggleHost host_;
  std::unique_ptr<ui::TListingWidget> widget_;
};

TEST_F(ListingWidget, TypedProgramIsStoredLineByLine) {
  const char* lines[] = {"10 REM counting", "20 FOR i=1 TO 3", "30 PRINT i;\" \";", "40 NEXT i"};
  size_t n = 0;
  for (const char* l : lines) {
    Line(l);
    ++n;
    ASSERT_EQ(zx_->Lines().size(), n) << l;
  }
  EXPECT_EQ(zx_->Ed->EditText,
            "10 REM counting\r20 FOR i=1 TO 3\r30 PRINT i;\" \";\r40 NEXT i\r\r");
  EXPECT_FALSE(zx_->Ed->Image.Empty());
}

TEST_F(ListingWidget, ArrowsSelectionAndMouseMoveTheCursor) {
  Line("10 PRINT 1: PRINT 2");
  Line("20 STOP");
  ide::ListingEditor& ed = *zx_->Ed;
  QTest::keyClick(widget_.get(), Qt::Key_Up);
  EXPECT_EQ(ed.CursorLine, 20);
  QTest::keyClick(widget_.get(), Qt::Key_Up);
  EXPECT_EQ(ed.CursorLine, 10);
  EXPECT_EQ(ed.CursorStatement, 2);
  QTest::keyClick(widget_.get(), Qt::Key_Home);
  QTest::keyClick(widget_.get(), Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(widget_.get(), Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(ed.SelectionEnd() - ed.SelectionStart(), 2);
  // A click puts the cursor on the character under the mouse.
  const int target = static_cast<int>(ed.EditText.find("STOP")) + 2;
  QTest::mouseClick(widget_->viewport(), Qt::LeftButton, {}, PointOf(target));
  EXPECT_EQ(ed.CursorPos, target);
  EXPECT_EQ(ed.SelectionEnd(), ed.SelectionStart());
  // Shift+click extends from there.
  QTest::mouseClick(widget_->viewport(), Qt::LeftButton, Qt::ShiftModifier, PointOf(3));
  EXPECT_EQ(ed.SelectionStart(), 3);
  EXPECT_EQ(ed.SelectionEnd(), target);
}

TEST_F(ListingWidget, MarkerAndGraphicsKeysReachTheEditor) {
  Line("10 STOP");
  ide::ListingEditor& ed = *zx_->Ed;
  ed.GoToLine(10, 1);
  const std::string text = ed.EditText;
  // Ctrl+Shift+3 arrives as "#": it sets marker 3 and types nothing, by the
  // key code of the digit row or by the sign alone.
  for (quint32 scanCode : {12u, 0u}) {
    ed.Markers[3].Used = false;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_NumberSign, Qt::ControlModifier | Qt::ShiftModifier, scanCode, 0, 0,
                    QStringLiteral("#"));
    QApplication::sendEvent(widget_.get(), &press);
    EXPECT_TRUE(ed.Markers[3].Used) << scanCode;
    EXPECT_EQ(ed.EditText, text);
  }
  EXPECT_EQ(ui::TListingWidget::EditorKeyOf(Qt::Key_QuoteDbl, 11), '2');  // Shift+2 elsewhere
  EXPECT_EQ(ui::TListingWidget::EditorKeyOf(Qt::Key_ParenRight, 0), '0');
  EXPECT_EQ(ui::TListingWidget::EditorKeyOf(Qt::Key_Comma, 59), 0);
  // Graphics mode while Right Alt is held (the default method): 1 gives
  // the block graphic 129, Shift+1 gives 142 and A the first UDG, whatever
  // signs Right Alt puts on those keys.
  QTest::keyClick(widget_.get(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(widget_.get(), Qt::Key_Return);
  zx_->Options.Opt_GraphicsMethod = 0;
  QKeyEvent altDown(QEvent::KeyPress, Qt::Key_AltGr, Qt::NoModifier);
  QApplication::sendEvent(widget_.get(), &altDown);
  EXPECT_TRUE(ed.GraphicsMode);
  const Qt::KeyboardModifiers altGr = Qt::GroupSwitchModifier;
  QKeyEvent one(QEvent::KeyPress, Qt::Key_onesuperior, altGr, 10, 0, 0, QStringLiteral("\u00B9"));
  QApplication::sendEvent(widget_.get(), &one);
  QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Exclam, altGr | Qt::ShiftModifier, 0, 0, 0, QStringLiteral("!"));
  QApplication::sendEvent(widget_.get(), &shifted);
  QKeyEvent a(QEvent::KeyPress, Qt::Key_AE, altGr, 38, 0, 0, QStringLiteral("\u00E6"));
  QApplication::sendEvent(widget_.get(), &a);
  QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_AltGr, altGr);
  QApplication::sendEvent(widget_.get(), &altUp);
  EXPECT_FALSE(ed.GraphicsMode);
  EXPECT_NE(ed.EditText.find("\x81\x8E\x90"), std::string::npos);
}

TEST_F(ListingWidget, RunShowsOutputAndTheEditorTakesOverAgain) {
  Line("10 PRINT \"HELLO\"");
  const int returns = zx_->EditorReturns;
  zx_->Ed->RunProgram();
  zx_->RunUntilStopped();
  EXPECT_GT(zx_->EditorReturns, returns);
  EXPECT_EQ(zx_->ScreenRow(0), "HELLO");
  Line("20 PRINT \"AGAIN\"");
  EXPECT_EQ(zx_->Lines().size(), 2u);
}

TEST_F(ListingWidget, BreakpointByDoubleClickThenStepAndContinue) {
  Line("10 LET a=1");
  Line("20 LET a=2: PRINT a");
  ide::ListingEditor& ed = *zx_->Ed;
  const int at = static_cast<int>(ed.EditText.find("PRINT a")) + 1;
  QTest::mouseClick(widget_->viewport(), Qt::LeftButton, {}, PointOf(at));
  QTest::mouseDClick(widget_->viewport(), Qt::LeftButton, {}, PointOf(at));
  ASSERT_EQ(host_.BreakLine, 20);
  ASSERT_EQ(host_.BreakStatement, 2);
  zx_->Host.BreakLine = 20;
  zx_->Host.BreakStatement = 2;
  ed.RunProgram();
  zx_->RunUntilStopped();
  EXPECT_TRUE(ed.ProgramActive());
  EXPECT_EQ(zx_->ScreenRow(0), "");  // stopped before the PRINT
  zx_->Host.BreakLine = -1;
  ed.SingleStep();
  zx_->RunUntilStopped();
  EXPECT_EQ(zx_->ScreenRow(0), "2");
  ed.RunProgram();
  zx_->RunUntilStopped();
  EXPECT_FALSE(ed.ProgramActive());
}

}  // namespace
}  // namespace talvoc::testing
