// The animation preview: plays the UDG editor's frames, looping or
// ping-pong, at a chosen speed and size, and saves them as a looping GIF.
#pragma once

#include "graphics/udg_animation.h"
#include "ui/form.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

namespace talvoc::ui {

class TFastIMG;
class TUDGWindow;

class TAnimPreviewWindow : public TForm {
  Q_OBJECT

 public:
  TAnimPreviewWindow();

  // The editor whose frames play; set before showing.
  TUDGWindow* Editor = nullptr;
  graphics::UdgAnimation Animation;

  void ShowFrame(int index);
  void TrackBar3Change();
  void ComboBox1Change();
  void Timer1Timer();
  void SpeedButton21Click();
  void Button2Click();
  // The scale: the size slider, or the largest that fits when it is 0.
  int Scale() const;

  QTimer* Timer() const { return timer1_; }
  QSlider* SpeedSlider() const { return trackBar3_; }
  QSlider* SizeSlider() const { return trackBar1_; }
  QCheckBox* PingPong() const { return checkBox1_; }
  QLabel* SpeedLabel() const { return label21_; }
  QLabel* SizeLabel() const { return label1_; }
  TFastIMG* Image() const { return fastImg1_; }
  QToolButton* PlayButton() const { return speedButton21_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void FormShow();
  void FormResize();
  void ShowPlayState();
  // A chosen size larger than the area: the window grows, as far as the
  // screen allows, until the area holds the frame.
  void GrowToFrame();
  TFastIMG* fastImg1_;
  QToolButton* speedButton21_;
  QSlider* trackBar3_;
  QSlider* trackBar1_;
  QLabel* label21_;
  QLabel* label1_;
  QCheckBox* checkBox1_;
  QPushButton* button1_;
  QTimer* timer1_;
  int shownFrame_ = 0;  // the frame drawn last
};

}  // namespace talvoc::ui
