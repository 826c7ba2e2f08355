// The ULAplus palette editor: the 64 entries of the emulation's ULAplus
// palette on the left, the 256 colours a ULAplus byte can express on the
// right. A click on an entry selects it, a click on a colour gives the
// selected entry that colour (through the display, so the entry's byte, the
// filters' colour tables and the picture all follow). "Export to Basic"
// hands the palette as one BASIC line to ExportLines.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "platform/fast_dib.h"
#include "ui/form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace talvoc {
class Display;
class Machine;
}  // namespace talvoc

namespace talvoc::ui {

// The picture of entries and colours; reports presses in its own pixels.
class TPalettePicture : public QWidget {
  Q_OBJECT

 public:
  explicit TPalettePicture(QWidget* parent);
  void SetPicture(const platform::TFastDIB& dib);
  QSize sizeHint() const override;
  std::function<void(int x, int y)> Pressed;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QImage image_;
};

class TUlaColoursWindow : public TForm {
  Q_OBJECT

 public:
  TUlaColoursWindow(Machine& m, Display& screen);

  // Receives the exported line (the main window puts it in Add Program Lines).
  std::function<void(const std::vector<std::string>& lines)> ExportLines;

  int SelectedEntry = 0;
  void DrawPalette();
  void PaletteClicked(int x, int y);
  void ExportToBasic();

  TPalettePicture* Picture() const { return picture_; }
  QLineEdit* StatusLine() const { return status_; }
  QLineEdit* StartLineBox() const { return startLine_; }
  QPushButton* ExportButton() const { return export_; }
  QPushButton* CloseButton() const { return close_; }
  const platform::TFastDIB& PictureBitmap() const { return dib_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  // The status line: the selected entry and its colour.
  void DescribeSelectedEntry();
  void ResetPalette();
  void AddPreset();
  void DeletePreset();

  Machine& m_;
  Display& screen_;
  platform::TFastDIB dib_;
  TPalettePicture* picture_;
  QLineEdit* status_;
  QLineEdit* startLine_;
  QPushButton* export_;
  QPushButton* close_;
  QComboBox* presets_;
  QPushButton* addPreset_;
  QPushButton* deletePreset_;
};

}  // namespace talvoc::ui
