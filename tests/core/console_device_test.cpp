// The console device: its two ports, the shared buffer, the log and the
// window-side calls.
#include <gtest/gtest.h>

#include <string>

#include "core/console_device.h"

using namespace talvoc;

namespace {

struct RecordingView : ConsoleView {
  int inputs = 0, logs = 0;
  void InputChanged() override { ++inputs; }
  void LogChanged() override { ++logs; }
};

void WriteLine(ConsoleDevice& c, const std::string& text) {
  c.ControlWrite(0);
  for (char ch : text) c.DataWrite(static_cast<uint8_t>(ch));
}

}  // namespace

TEST(ConsoleDevice, ProgramWritesALineAndClosesItIntoTheLog) {
  ConsoleDevice c;
  RecordingView view;
  c.SetView(&view);
  int wanted = 0;  // the device asks for its window at every character
  c.WindowWanted = [&] { ++wanted; };
  WriteLine(c, "  HELLO\x01 ");
  EXPECT_EQ(c.InputText, "  HELLO\x01 ");
  EXPECT_EQ(c.ConsoleBuffer[0], 9);
  EXPECT_EQ(wanted, 9);
  c.ControlWrite(0xFF);
  ASSERT_EQ(c.Log.size(), 1u);
  EXPECT_EQ(c.Log[0], "HELLO");  // trimmed: blanks and control characters
  EXPECT_EQ(view.logs, 1);

  c.DataWrite('X');  // ignored while the line is closed
  EXPECT_EQ(c.InputText, "  HELLO\x01 ");

  c.Trim = false;
  WriteLine(c, " A ");
  c.ControlWrite(0xFF);
  EXPECT_EQ(c.Log[1], " A ELLO\x01 ");  // the new characters over the old line, untrimmed
  c.ClearLog();
  EXPECT_TRUE(c.Log.empty());
}

TEST(ConsoleDevice, AfterFullLineFurtherCharactersAreIgnored) {
  ConsoleDevice c;
  WriteLine(c, std::string(255, 'a'));
  EXPECT_EQ(c.ConsoleBuffer[0], 0xFF);
  c.DataWrite('b');
  EXPECT_EQ(c.InputText, std::string(255, 'a'));
  // Reading at index FFh gives FFh: there is no byte after the buffer.
  EXPECT_EQ(c.DataRead(), 0xFF);
}

TEST(ConsoleDevice, ProgramReadsWhatTheUserTyped) {
  ConsoleDevice c;
  c.SetInputText("WORD");
  c.ControlWrite(0);
  EXPECT_EQ(c.DataRead(), 'W');
  c.ControlWrite(3);
  EXPECT_EQ(c.DataRead(), 'D');
  c.ControlWrite(4);
  EXPECT_EQ(c.DataRead(), 0);

  // Typing replaces the first bytes only; Clear blanks what the box held.
  c.SetInputText(std::string(300, 'z'));
  EXPECT_EQ(c.InputText.size(), 255u);
  EXPECT_EQ(c.ConsoleBuffer[255], 'z');
  c.SetInputText("ab");
  EXPECT_EQ(c.ConsoleBuffer[3], 'z');
  c.ClearInput();
  EXPECT_EQ(c.InputText, "");
  EXPECT_EQ(c.ConsoleBuffer[1], ' ');
  EXPECT_EQ(c.ConsoleBuffer[2], ' ');
  EXPECT_EQ(c.ConsoleBuffer[3], 'z');
}
