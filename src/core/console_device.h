// The console device: a simple text console on ports 04EBh (control) and
// 05EBh (data). A program writes a line character by character, closes it
// into the console's log, and reads back what the user typed into the
// console's input box.
//
// The device keeps the model of its window: the 256-byte buffer shared by
// the ports and the input box (byte 0 the index, 1-255 the line), the text
// the input box shows, the log lines and the "Trim" choice, whether or not
// the window has been made. The window is a view of it and hears about
// changes through ConsoleView; the device asks for the window when a
// character arrives (WindowWanted).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace talvoc {

// Calls arrive from inside the frame loop: an implementation marks itself
// dirty (or posts an event) and updates its widgets after the frame.
class ConsoleView {
 public:
  virtual ~ConsoleView() = default;
  virtual void InputChanged() {}  // InputText changed
  virtual void LogChanged() {}    // a line was added to the log or it was emptied
};

class ConsoleDevice {
 public:
  static constexpr uint16_t ControlPort = 0x04EB;
  static constexpr uint16_t DataPort = 0x05EB;
  static constexpr uint8_t LineClosed = 0xFF;

  // Port side.
  void ControlWrite(uint8_t value);  // OUT to 04EBh
  void DataWrite(uint8_t value);     // OUT to 05EBh
  uint8_t DataRead() const;          // IN from 05EBh

  // Window side.
  // The user edited the input box: its characters go into bytes 1..n.
  void SetInputText(const std::string& text);
  // "Clear": bytes 1..n (n the box's length) become blanks, the box empties.
  void ClearInput();
  // "Clear Log".
  void ClearLog();

  void SetView(ConsoleView* view) { view_ = view ? view : &nullView_; }
  // A character arrived: the window is to be shown (not modal), made first
  // when it has not been. Called inside the frame loop, at every character.
  std::function<void()> WindowWanted;

  std::array<uint8_t, 256> ConsoleBuffer{};
  std::string InputText;          // what the input box shows
  std::vector<std::string> Log;   // the closed lines
  bool Trim = true;               // trim blanks and control characters from logged lines

 private:
  ConsoleView nullView_;
  ConsoleView* view_ = &nullView_;
};

}  // namespace talvoc
