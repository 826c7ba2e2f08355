// The "ZX Printer Output" window: the ZX Printer's endless paper, scrolled
// by rows, with buttons to print it, clear it (saving it as a bitmap first
// when wanted), feed a row and copy the Spectrum screen onto it.
//
// The paper is the printer's own, there whether or not this window has been
// made; the printer is attached while this window shows. The printer tells the
// window of new dots from inside the frame loop; the window only notes that
// and repaints once the frame has ended.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <string_view>

#include "core/printer.h"
#include "ui/form.h"
#include "platform/fast_dib.h"

class QScrollBar;
class QMenu;

namespace talvoc {
class FileUi;
class Machine;
}

namespace talvoc::ui {

class TPrinterForm;

// The paper view: the window's 320-pixel-wide picture of the paper.
class TPaperImage : public QWidget {
 public:
  TPaperImage(TPrinterForm& form, QWidget* parent);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  TPrinterForm& form_;
};

class TPrinterForm : public TForm, public PaperView {
  Q_OBJECT

 public:
  // m: the machine whose displayed screen the screen copies read; palette:
  // the 16 Spectrum colours to draw coloured dots with.
  TPrinterForm(ZXPrinter& printer, const Machine& m, const std::array<uint32_t, 16>& palette, FileUi& ui);
  ~TPrinterForm() override;

  // What the window asks of the rest of the program.
  std::function<void()> SilenceSound;
  std::function<void()> ShowPrintDialog;  // the print dialog with the paper as its source
  std::function<void(std::string_view page)> ShowHelp;

  ZXPrinter& Printer() { return printer_; }
  // The paper picture as shown, and the first paper row it shows.
  const platform::TFastDIB& View() const { return view_; }
  int ScrollPosition() const;
  QScrollBar* ScrollBar() const { return scrollBar_; }

  // The buttons and the screen-copy menu.
  void PrintClick();
  void ClearClick();
  void FeedClick();
  void DisplayAreaBWClick();
  void DisplayAndAttrsColourClick();

  // PaperView: called inside the frame loop.
  void PaperChanged() override;
  // Repaints now when the paper changed (the queued repaint after a frame).
  void RepaintPaper();
  // The picture follows the view's height.
  void ViewResized(int height);

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void PaintPaper();
  void UpdateScrollRange();

  ZXPrinter& printer_;
  const Machine& m_;
  const std::array<uint32_t, 16>& palette_;
  FileUi& ui_;
  platform::TFastDIB view_;
  TPaperImage* image_ = nullptr;
  QScrollBar* scrollBar_ = nullptr;
  QMenu* copyMenu_ = nullptr;
  bool repaintQueued_ = false;
};

}  // namespace talvoc::ui
