// The console window: a BASIC program's line shows in the input box and
// moves into the log after the frame, also when written before the window
// was made; what the user types is read back by the program; the buttons
// clear the box and the log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/booted_spectrum.h"
#include "core/ui/console_form.h"
#include "ide/ui/desktop_fixture.h"

using namespace talvoc;
using namespace talvoc::ui;

TEST(ConsoleWindow, BasicRoundTripThroughTheWindow) {
  test::EnsureApp();
  auto zx = testing_rom::Boot();
  REQUIRE_BOOTED(zx);
  ConsoleDevice& console = zx->Zx().Devices->Console;
  TConsoleOutForm form(console);
  form.show();

  ASSERT_TRUE(zx->RunDirectCommand(
      "OUT 1259,0: FOR i=1 TO 6: OUT 1515,CODE \" Hello\"(i): NEXT i: OUT 1259,255"));
  // Nothing changed inside the frames; the window catches up afterwards.
  EXPECT_TRUE(form.InputBox()->text().isEmpty());
  QApplication::processEvents();
  EXPECT_EQ(form.InputBox()->text(), " Hello");
  EXPECT_EQ(form.LogBox()->toPlainText(), "Hello");

  // The user clears the box and types; the program reads it back.
  form.findChild<QPushButton*>("Clear")->click();
  EXPECT_TRUE(form.InputBox()->text().isEmpty());
  QTest::keyClicks(form.InputBox(), "WORLD");
  ASSERT_TRUE(zx->RunDirectCommand(
      "LET w$=\"\": FOR i=0 TO 4: OUT 1259,i: LET w$=w$+CHR$ IN 1515: NEXT i: PRINT w$"));
  EXPECT_EQ(zx->ScreenRow(0), "WORLD");
}

TEST(ConsoleWindow, TrimClearLogAndTheMenuCaption) {
  test::EnsureApp();
  ConsoleDevice console;
  TConsoleOutForm form(console);
  form.TrimBox()->setChecked(false);
  EXPECT_FALSE(console.Trim);
  for (char c : std::string("  a b  ")) console.DataWrite(static_cast<uint8_t>(c));
  console.ControlWrite(0xFF);
  console.ControlWrite(0);
  console.DataWrite('z');
  console.ControlWrite(0xFF);
  QApplication::processEvents();
  EXPECT_EQ(form.LogBox()->toPlainText(), "  a b  \nz a b  ");
  form.findChild<QPushButton*>("Button1")->click();
  QApplication::processEvents();
  EXPECT_TRUE(form.LogBox()->toPlainText().isEmpty());
  EXPECT_TRUE(console.Log.empty());

  // The menu item: the caption tells whether the ports answer; the box's
  // notice is not input.
  const auto buffer = console.ConsoleBuffer;
  form.ShowFromMenu(false);
  EXPECT_EQ(form.windowTitle(), "ViveviDAZ i/o window - INACTIVE");
  EXPECT_EQ(form.InputBox()->text(), "[Interface Disabled]");
  EXPECT_EQ(console.ConsoleBuffer, buffer);
  form.ShowFromMenu(true);
  EXPECT_EQ(form.windowTitle(), "ViveviDAZ i/o window - Active");
  EXPECT_TRUE(form.isVisible());
}

TEST(ConsoleWindow, MadeAfterTheProgramWroteItShowsTheLineAndTheLog) {
  test::EnsureApp();
  ConsoleDevice console;
  for (char c : std::string("  a b  ")) console.DataWrite(static_cast<uint8_t>(c));
  console.ControlWrite(0xFF);
  console.ControlWrite(0);
  for (char c : std::string("HI")) console.DataWrite(static_cast<uint8_t>(c));
  TConsoleOutForm form(console);
  EXPECT_EQ(form.InputBox()->text(), "HIa b  ");  // over the closed line
  EXPECT_EQ(form.LogBox()->toPlainText(), "a b");
}
