// The "Create Text" window: font, size, style, the text, how it is created
// and the rotation dial. Every change redraws the preview in the paint
// window's image; Okay keeps it, Cancel takes it back.
#pragma once

#include "graphics/text_tool.h"
#include "ui/form.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace talvoc::ui {

class TScrPaintForm;

class TTextForm : public TForm {
  Q_OBJECT

 public:
  explicit TTextForm(TScrPaintForm& paint);

  QComboBox* FontType() const { return fontType_; }
  QComboBox* FontName() const { return fontName_; }
  QComboBox* FontSize() const { return size_; }
  QComboBox* CreateAs() const { return createAs_; }
  QPlainTextEdit* Memo() const { return memo_; }
  QWidget* Dial() const { return dial_; }
  void Okay();

  // Font type and name changes (the lists' handlers).
  void FontTypeChanged();
  void FontNameChanged();
  void OptionsChanged();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  class RotationDial;
  TScrPaintForm& paint_;
  QComboBox* fontType_;
  QComboBox* fontName_;
  QComboBox* size_;
  QComboBox* createAs_;
  QToolButton* bold_;
  QToolButton* italic_;
  QToolButton* underline_;
  QLabel* sizeLabel_;
  QLabel* attrLabel_;
  QPlainTextEdit* memo_;
  QWidget* dial_;
  bool filling_ = false;
};

// The desktop-font text of the text tool: the memo's lines drawn without
// smoothing, white on black, into the tool's raster.
void DrawDesktopText(const graphics::TextTool& text, graphics::TextRaster& raster, int x, int y);

}  // namespace talvoc::ui
