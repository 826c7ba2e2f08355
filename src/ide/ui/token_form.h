// The token table: every character code of the Spectrum in the Spectrum's
// font. Hovering a cell names it; clicking a character magnifies it; a
// double click enters it into the listing (or types it into the machine
// while a program runs).
#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "ui/form.h"
#include "platform/fast_dib.h"

class QCheckBox;
class QLabel;
class QTabWidget;

namespace talvoc::ui {

class TTokenForm;

// One grid of cells drawn by the token table.
class TTokenGrid : public QWidget {
  Q_OBJECT

 public:
  enum Kind { Characters, Chequerboard, Udgs, Attributes, Colours, Editing, Keywords };
  TTokenGrid(TTokenForm& form, Kind kind, QWidget* parent);
  Kind Which() const { return kind_; }
  // The hovered cell: -2 not drawn since shown, -1 none, else its index.
  int Tag = -2;
  // The code of a cell index (-1 for none) and the cell under a point.
  int CodeOf(int index) const;
  int CellAt(QPoint p) const;
  QRect CellRect(int index) const;
  void Redraw();
  // Lays the cells out again (the UDG and keyword grids differ in 128K).
  void Relayout();
  const platform::TFastDIB& Image() const { return dib_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  TTokenForm& form_;
  Kind kind_;
  std::vector<QRect> cells_;
  std::vector<int> codes_;
  platform::TFastDIB dib_;
};

class TTokenForm : public TForm {
  Q_OBJECT

 public:
  TTokenForm();

  // The text entering a code puts into the listing.
  static std::string CharToEditorText(int code, bool shiftHeld);
  // Redraws every grid (the editor calls it when it takes over after a run).
  void DrawAll();
  void UpdateLabel8(int code);
  // Shows a character magnified, centred on a point of a grid.
  void ShowZoom(TTokenGrid* grid, int code, QPoint centre);
  void ClickCharacter(TTokenGrid* grid, QPoint p);
  // A double click on a cell (or on the magnified character).
  void Enter(int code);
  void ZoomPressed(QPoint p);

  bool Is128K() const;
  bool UseChars() const;
  QLabel* Label8() const { return label8_; }
  QWidget* Zoom() const { return zoom_; }
  int ZoomCode = 0;
  TTokenGrid* Grid(TTokenGrid::Kind kind) const { return grids_[kind]; }
  QTabWidget* Pages() const { return pages_; }
  bool SkipNextClick = false;

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QTabWidget* pages_;
  TTokenGrid* grids_[7] = {};
  QWidget* zoom_;
  platform::TFastDIB zoomDib_;
  QCheckBox* useChars_;
  QLabel* label8_;
  QElapsedTimer clickTime_;
};

}  // namespace talvoc::ui
