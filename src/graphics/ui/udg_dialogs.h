// The new-graphic-set dialog, the graphics grab dialog, the memory block
// grabber and the grid setup dialog: small modal dialogs whose callers read
// the results from their fields afterwards. The checks are the engine's
// (graphics/udg_dialogs.h, graphics/grid_setup.h).
#pragma once

#include <cstdint>

#include "graphics/grid_setup.h"
#include "graphics/udg_dialogs.h"
#include "ui/form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace talvoc {
class FileUi;
}

namespace talvoc::ui {

// Reads a box with the main window's evaluator (or Evaluate when set).
graphics::NumberEvaluator DialogEvaluator(const graphics::NumberEvaluator& injected);

class TUDGNew : public TForm {
  Q_OBJECT

 public:
  TUDGNew();

  int32_t GraphicCount = 0;
  int32_t GraphicWidthBytes = 1;
  int32_t GraphicHeightRows = 8;
  uint8_t Accepted = 0;
  // Tests put their own evaluator here.
  graphics::NumberEvaluator Evaluate;

  void Okay();
  QLineEdit* CountBox() const { return edit4_; }
  QLineEdit* WidthBox() const { return edit2_; }
  QLineEdit* HeightBox() const { return edit1_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QLineEdit* edit4_;
  QLineEdit* edit2_;
  QLineEdit* edit1_;
};

class TUDGGrabWindow : public TForm {
  Q_OBJECT

 public:
  TUDGGrabWindow();

  int32_t Mode = 0;  // 0 grab, 1 send, 2 file format
  uint8_t Cancelled = 1;
  int32_t Address = 0, Count = 0, GraphicWidth = 0, GraphicHeight = 0;
  graphics::NumberEvaluator Evaluate;

  void Okay();
  // The caller's heading and boxes.
  void SetHeading(const QString& text);
  void SetBoxes(const QString& address, const QString& count, const QString& width, const QString& height);
  QLineEdit* Box(int i) const { return boxes_[i]; }
  QLabel* Heading() const { return label1_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Arrange();
  QLabel* label1_;
  QLabel* formatHeading_;
  QFrame* bevel1_;
  QFrame* bevel2_;
  QLabel* labels_[4];
  QLineEdit* boxes_[4];
  QPushButton* cancel_;
};

class TBinaryGrabWindow : public TForm {
  Q_OBJECT

 public:
  TBinaryGrabWindow();

  int32_t Address = 0, Size = 0;
  uint8_t Cancelled = 1;
  graphics::NumberEvaluator Evaluate;

  void Okay();
  QLineEdit* AddressBox() const { return edit4_; }
  QLineEdit* SizeBox() const { return edit2_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QLineEdit* edit4_;
  QLineEdit* edit2_;
};

// The grid setup dialog of the paint program and the UDG editor. The caller
// sets Mode (graphics::GridSetupMode) and the fields the mode shows, shows
// it modally and reads the fields back unless Cancelled is set.
class TGridSetUpWindow : public TForm {
  Q_OBJECT

 public:
  TGridSetUpWindow();

  int32_t Mode = 1;
  int32_t SizeX = 4, SizeY = 4, OffsetX = 4, OffsetY = 4, CharCount = 21, StartAddress = 60000;
  uint8_t Cancelled = 1;
  // Modes 0 and 3 start from the UDG editor's grid size (set by it).
  int32_t EditorGridWidth = 1, EditorGridHeight = 1;
  graphics::NumberEvaluator Evaluate;
  // Where the warnings go; the main window's when unset.
  FileUi* Ui = nullptr;

  // Okay (also Enter in a field, and a click on "Left").
  void Okay();
  // The merge mode of a selection: 0 replace, 1 add, 2 xor, 3 subtract.
  int MergeMode() const;
  // Boxes by graphics::GridSetupBox.
  QLineEdit* Box(int box) const { return boxes_[box]; }
  QComboBox* MergeList() const { return combo_; }
  QLabel* Heading() const { return heading_; }

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QLabel* heading_;
  QLabel* labels_[6];
  QLineEdit* boxes_[6];
  QLabel* mergeLabel_;
  QComboBox* combo_;
};

}  // namespace talvoc::ui
