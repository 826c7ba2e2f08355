// The brush selector: the modal dialog in which the paint program's user
// chooses the pen (Round, Square or Graphical, with size, rotation, density,
// a pen fill and "Centre on mouse") or the fill (a pattern from the brush
// library, or a gradient). The library, shape strings and gradients are the
// engine's (graphics/brush_library.h, brush_shapes.h, gradient.h).
#pragma once

#include <QWidget>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "graphics/brush_library.h"
#include "graphics/gradient.h"
#include "graphics/scr_paint.h"
#include "ui/form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QTabWidget;

namespace talvoc::graphics {
class ScrPaint;
class UdgSet;
}  // namespace talvoc::graphics

namespace talvoc::ui {

// A picture of the brush library (or a preview) that reports the pointer.
class TLibraryImage : public QWidget {
 public:
  explicit TLibraryImage(QWidget* parent = nullptr);
  platform::TFastDIB Bitmap;  // 32 bits
  std::function<void(int x, int y)> OnMove, OnClick, OnDblClick;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class TBrushSelectorForm : public TForm {
  Q_OBJECT

 public:
  // memory: the emulated 64 KB; captionFont: characters 32-127 of the
  // built-in character set; editor: the UDG editor's graphics when it exists.
  TBrushSelectorForm(graphics::ScrPaint& paint, std::span<const uint8_t> memory,
                     std::span<const uint8_t> captionFont, std::function<const graphics::UdgSet*()> editor = {});

  int Mode = 0;  // 0 pen, 1 fill
  bool Cancelled = true;
  bool Loading = true;
  int PenKind = 0;
  int PenSizeX = 1, PenSizeY = 1, PenRotation = 0, PenDensity = 100;
  int PenWidth = 1, PenHeight = 1;
  int SelectedPen = 0, SelectedPenFill = 0, SelectedFill = 0;
  std::vector<std::string> DefaultPens, DefaultFills;
  graphics::BrushLibrary Library;  // LibraryItems and LibraryImage
  graphics::GradientBuilder Gradient;

  // The shape string of library record index (empty when there is none).
  std::string ItemShape(int index) const;
  void UpdatePenPreview();
  void BuildPenLibrary();
  void BuildFillLibrary();
  void Button2Click();  // Okay
  void Button1Click();  // Cancel
  // The gradient the paint program fills with, rows in a level map's order
  // (row 0 the bottom), in the style given and the rotation, repeats and
  // dithering of the controls.
  void BuildPaintGradient(std::vector<uint8_t>& levels, int width, int height, int style, bool dither);
  // The controls BuildPaintGradient reads: rotation, repeats and dithering.
  graphics::GradientSettings PaintGradientSettings() const;

  // Controls by their form names.
  QTabWidget* PageControl1 = nullptr;
  TLibraryImage *FastIMG1 = nullptr, *FastIMG2 = nullptr, *FastIMG3 = nullptr, *FastIMG4 = nullptr,
                *FastIMG5 = nullptr;
  QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr, *ComboBox3 = nullptr;
  QWidget *Panel1 = nullptr, *Panel2 = nullptr, *Panel4 = nullptr, *Panel5 = nullptr, *Panel6 = nullptr;
  QSlider *TrackBar1 = nullptr, *TrackBar2 = nullptr, *TrackBar3 = nullptr, *TrackBar4 = nullptr,
          *TrackBar5 = nullptr, *TrackBar6 = nullptr;
  QLabel *Label4 = nullptr, *Label6 = nullptr, *Label10 = nullptr, *Label12 = nullptr, *Label13 = nullptr,
         *Label15 = nullptr;
  QScrollArea *ScrollBox1 = nullptr, *ScrollBox2 = nullptr, *ScrollBox3 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QGroupBox* RadioGroup1 = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr;
  int GradientStyleIndex() const;
  void SetGradientStyleIndex(int index);

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void FormShow();
  void ComboBox1Change();
  void ComboBox2Change();
  void TrackBar1Change();
  void TrackBar2Change();
  void TrackBar4Change();
  void TrackBar5Change();
  void RadioGroup1Click();
  // A click or double click on a library picture at the remembered point.
  void LibraryClick(TLibraryImage* image, int& selected, bool updatePreview);
  void LibraryDblClick(TLibraryImage* image);
  // Lays the library out for the width of scrollBox and shows it in images.
  void BuildLibrary(QScrollArea* scrollBox, std::initializer_list<TLibraryImage*> images);
  void Highlight(TLibraryImage* image, int& selected, int index);
  graphics::LibraryColours SystemColours() const;
  graphics::LibrarySources Sources() const;

  graphics::ScrPaint& paint_;
  std::span<const uint8_t> memory_, captionFont_;
  std::function<const graphics::UdgSet*()> editor_;
  std::vector<QRadioButton*> styles_;
  // The last pointer position over each library picture.
  QPoint lastPoint_[3];
};

}  // namespace talvoc::ui
