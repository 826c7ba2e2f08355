// The "BEEP Composer" window: the score with its two staves and the
// demonstration notes, the palette of fifteen note, accidental and rest
// buttons, and the chosen symbol following the pointer over the score.
#pragma once

#include <QWidget>

#include <array>

#include "ide/beep_composer.h"
#include "ui/form.h"

class QToolButton;

namespace talvoc::ui {

class TBEEPWindow;

// The score picture (FastIMG1).
class TScoreImage : public QWidget {
 public:
  TScoreImage(TBEEPWindow& window, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  TBEEPWindow& window_;
};

class TBEEPWindow : public TForm {
  Q_OBJECT

 public:
  TBEEPWindow();

  ide::BeepComposer& Composer() { return composer_; }
  TScoreImage* Score() const { return score_; }
  QToolButton* Button(int tag) const { return buttons_[tag]; }

  // A palette button was clicked.
  void ButtonClick(int tag);
  // The pointer over the score, and leaving it.
  void ScoreMouseMove(int x, int y);
  void ScoreExit();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void SyncButtons();

  ide::BeepComposer composer_;
  TScoreImage* score_ = nullptr;
  std::array<QToolButton*, ide::kBeepSymbolCount + 1> buttons_{};
};

}  // namespace talvoc::ui
