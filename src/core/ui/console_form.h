// The console device's window, "ViveviDAZ I/O Window": the line a program
// writes (and the user's input box, which the program reads back), the log
// of closed lines with its "Trim" choice, and buttons to clear either.
//
// The window shows what the device holds when it is made; the device tells
// it of changes from inside the frame loop, and the window updates its
// widgets once the frame has ended.
#pragma once

#include "core/console_device.h"
#include "ui/form.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace talvoc::ui {

class TConsoleOutForm : public TForm, public ConsoleView {
  Q_OBJECT

 public:
  explicit TConsoleOutForm(ConsoleDevice& console);
  ~TConsoleOutForm() override;

  // The menu's "ViveviDaz Interface..." item: the window with its caption
  // saying whether the device answers (addonOn).
  void ShowFromMenu(bool addonOn);

  QLineEdit* InputBox() const { return edit_; }
  QPlainTextEdit* LogBox() const { return memo_; }
  QCheckBox* TrimBox() const { return trim_; }

  // ConsoleView: called inside the frame loop.
  void InputChanged() override { Queue(kInput); }
  void LogChanged() override { Queue(kLog); }
  // Brings the widgets up to date now (the queued update after a frame).
  void UpdateFromDevice();

 private:
  enum Pending { kInput = 1, kLog = 2 };
  void Queue(int what);

  ConsoleDevice& console_;
  QLineEdit* edit_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QCheckBox* trim_ = nullptr;
  int pending_ = 0;
  size_t logShown_ = 0;
};

}  // namespace talvoc::ui
