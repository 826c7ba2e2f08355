// The syntax colours window: for each colour class of the listing whether it
// is coloured, its colour, bold and italic, and the editor's two colours.
// Every click changes the setting at once and the listing follows.
#pragma once

#include <QImage>

#include "ui/form.h"

class QCheckBox;
class QLabel;
class QListWidget;

namespace talvoc::ui {

class TColoursWindow : public TForm {
 public:
  explicit TColoursWindow(Settings& settings);

  void DrawPalette();
  // A click on the palette at (x, y) of the picture.
  void PaletteClick(int x, int y);
  QImage Palette() const { return palette_; }
  QListWidget* List() const { return list_; }

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void LoadChecks();
  void Changed(bool editorColours);
  Settings& s_;
  QListWidget* list_;
  QLabel* image_;
  QCheckBox *bold_, *italic_;
  QImage palette_;
  bool loading_ = false;
};

}  // namespace talvoc::ui
