// The emulated Spectrum's monitor and keyboard: shows the presented screen
// scaled into the window, turns the PC keys pressed while it has the focus
// into Spectrum keys and editor keys, and the mouse into the Kempston mouse.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

#include "emulation/keyboard.h"
#include "emulation/present.h"
#include "ui/form.h"
#include "platform/fast_dib.h"

class QMenu;

namespace talvoc {
class Emulation;
struct Settings;
}  // namespace talvoc

namespace talvoc::ui {

class TDisplayWindow;

// The picture itself; mouse buttons over it are the Kempston mouse's.
class TDisplayIMG : public QWidget {
 public:
  explicit TDisplayIMG(TDisplayWindow& window, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TDisplayWindow& window_;
};

class TDisplayWindow : public TForm, public KeyboardHost {
  Q_OBJECT

 public:
  TDisplayWindow(Emulation& emulation, Settings& settings);
  ~TDisplayWindow() override;

  // The main window should bring this window to the front.
  bool RaiseRequest = false;
  // The user asked to print the screen (the print dialog is the IDE's).
  std::function<void()> PrintScreenRequested;
  // Opens a help page, as the main window's help items do.
  std::function<void(const std::string& page)> OpenHelp;
  // The IDE decides whose each key is, and hands the machine its keys
  // through MachineKey: a key that still comes to this window is nobody's.
  // Without it every key typed here is the machine's while it runs.
  bool KeysRouted = false;
  // The machine has the PC key of the event down (pressed in any window).
  bool HoldsKey(const QKeyEvent& e) const;
  // Whose the event is, as the machine's keyboard has its PC key
  // (Keyboard::ClaimKey): asked of every key event before it goes anywhere.
  KeyClaim ClaimKey(const QKeyEvent& e);
  // Start-up: any size is allowed until the main window is up.
  bool StartingUp = true;
  void EndStartingUp();

  void MenuItemClick(int tag, QObject* sender) override;

  // Re-fits the image into the window (size, method, aspect changed).
  void FormResize();
  // Hands the layout to the display thread and sets the window's outline.
  void ApplyDisplaySize();
  // Sizes the image and the window for percent % (0: the current width's).
  void SetScale(int percent);
  // A key of the machine's, pressed or let go in whichever of the
  // program's windows it was typed: it becomes the Spectrum's keys, the
  // ROM's typed characters and INKEY$'s, here, with this window as the
  // keyboard's host (its modifiers and the layout's text).
  void MachineKey(QKeyEvent* e);
  // Every key the machine holds is let go (the keyboard left the program).
  void LetGoKeys();
  void SaveDisplayImage();
  void FullSpeed1Click();

  QRect ImageRect() const { return imageRect_; }
  // The token popup for a right click at (x, y) of the image; false when
  // there is no keyword there. Its help item opens the keyword's page.
  bool PrepareTokenPopup(int x, int y);
  QMenu* TokenPopup() const { return popup_; }
  const QImage& Picture() const { return picture_; }
  // Images presented so far (tests).
  int Presented() const { return presented_; }

  // KeyboardHost
  bool ShiftDown() override;
  bool ControlDown() override;
  bool RightAltDown() override;
  // The X server's Caps Lock (off X the keyboard's own).
  bool PcCapsLock() override;
  void SetPcCapsLock(bool on) override;
  bool NumLockOn() override { return numLock_; }
  bool ScrollLockOn() override { return scrollLock_; }
  std::string VKToChar(uint16_t vkCode) override;
  bool CursorPos(int& x, int& y) override;
  // The whole scale factor of the image (1 at 100 %).
  int DisplayScale() override { return displayScale_; }

  Emulation& Emu() { return emu_; }

 public slots:
  // The display thread finished an image: show it.
  void TakeFrame();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  friend class TDisplayIMG;
  void OnEnterMenuLoop();
  DisplayLayoutOptions LayoutOptions() const;
  void SetWindowRegion();
  // The stored size of the window is there and one the user could have made.
  bool StoredSizeUsable() const;
  // Sizes the window for 100 %, its frame's top-left corner kept.
  void PlaceAtHundred();

  Emulation& emu_;
  Settings& settings_;
  QWidget* panel_ = nullptr;
  QMenu* popup_ = nullptr;
  std::string popupKeyword_;  // the keyword the popup was opened on
  TDisplayIMG* image_ = nullptr;
  QRect imageRect_{0, 0, 320, 240};
  platform::TFastDIB frame_;
  QImage picture_;
  int presented_ = 0;
  int displayScale_ = 1;
  bool shown_ = false;

  // The key being handled (its text and modifiers), and the PC's graphics
  // key (Right Alt) held for the machine.
  QString keyText_;
  Qt::KeyboardModifiers modifiers_;
  bool rightAltHeld_ = false;
  bool numLock_ = false, scrollLock_ = false;
};

}  // namespace talvoc::ui
