// The "Import Image File" window: shows the importer's two views, its
// controls and the background swatch, and forwards every event to the
// engine's ImageImporter. Okay writes into the paint program's current
// image through ImportInto's paint engine and undo callback.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

#include "graphics/image_import.h"
#include "ui/form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace talvoc {
class FileUi;
}

namespace talvoc::graphics {
class ScrPaint;
}

namespace talvoc::ui {

// A fixed-size view of a 24- or 32-bit bitmap that reports the mouse.
class TBitmapView : public QWidget {
  Q_OBJECT

 public:
  TBitmapView(const platform::TFastDIB& bitmap, QWidget* parent);
  QSize sizeHint() const override;
  std::function<void(int x, int y)> Pressed, Moved;
  std::function<void()> Released, Left;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  const platform::TFastDIB& bitmap_;
};

class TBMPImportForm : public TForm {
  Q_OBJECT

 public:
  TBMPImportForm();

  graphics::ImageImporter Importer;
  // The file name the Open button asked for last (or the pasted marker).
  std::string TransferFileName;
  // Where messages and the file dialog go; the main window's when unset.
  FileUi* Ui = nullptr;

  // The paint window's entry points: the import command, and Paste Bitmap
  // with the clipboard's picture (32 bits). Each centres the window over
  // owner and shows it modally; Okay then writes into paint's current image,
  // calls pushUndo("Image import") and done with what it wrote (the paint
  // window redraws, and after a selection turns to its Select tool).
  using UndoHook = std::function<void(std::string_view)>;
  using DoneHook = std::function<void(graphics::ImageImporter::Written)>;
  void ImportInto(graphics::ScrPaint& paint, UndoHook pushUndo, DoneHook done, QWidget* owner);
  void PasteBitmap(const platform::TFastDIB& bitmap, graphics::ScrPaint& paint, UndoHook pushUndo, DoneHook done,
                   QWidget* owner);
  // What both do before showing (tests show the window themselves).
  void Prepare(graphics::ScrPaint& paint, UndoHook pushUndo, DoneHook done);

  // Opens TransferFileName (Button1Click without a sender); with ask, asks
  // for the name first (the Open button).
  void Button1Click(bool ask);
  void Okay();
  void Reset();

  TBitmapView* SourceViewWidget() const { return sourceView_; }
  TBitmapView* ConvertedViewWidget() const { return convertedView_; }
  TBitmapView* SwatchWidget() const { return swatch_; }
  QLabel* StatusLabel() const { return status_; }
  QCheckBox* MakeSelectionBox() const { return makeSelection_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  FileUi* FileUiToUse() const;
  uint32_t MenuColour() const;
  // Reads the controls into the importer.
  void ReadControls();
  // Shows the importer's state: views, labels, status line.
  void Refresh();
  void TrackBarChanged();
  void SetTrackBars(const graphics::EffectAmounts& amounts);

  graphics::ScrPaint* paint_ = nullptr;
  UndoHook pushUndo_;
  DoneHook done_;
  bool settingControls_ = false;

  TBitmapView* sourceView_;
  TBitmapView* convertedView_;
  TBitmapView* swatch_;
  QSlider* brightness_;
  QSlider* contrast_;
  QSlider* saturation_;
  QSlider* gamma_;
  QLabel* brightnessValue_;
  QLabel* contrastValue_;
  QLabel* saturationValue_;
  QLabel* gammaValue_;
  QComboBox* matching_;
  QComboBox* dithering_;
  QComboBox* scaling_;
  QCheckBox* scaleUp_;
  QCheckBox* superSaturate_;
  QCheckBox* allowBright_;
  QCheckBox* greyscale_;
  QCheckBox* makeSelection_;
  QLabel* status_;
  QPushButton* open_;
  QPushButton* reset_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace talvoc::ui
