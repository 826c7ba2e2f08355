/*
 * Plays the animation built from the editor's set, lets speed and size be chosen and saves the
 * result as a GIF. A show builds Animation from Editor->Set and draws frame 0; from then on a
 * timer tick draws Animation.FrameIndex and steps it on. Drawing goes through ShowFrame, which
 * asks Scale() for the magnification and turns the paletted frame into the 32-bit bitmap of the
 * image widget. Closing stops the timer and clears the frame list, so the next show has to build
 * it again.
 */
#include "graphics/ui/anim_preview_window.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "files/file_ui.h"
#include "files/transfer.h"
#include "graphics/ui/fast_img.h"
#include "graphics/ui/udg_window.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

// The signals are connected after the widgets have their starting values, so no handler runs while
// members such as timer1_ are still unset. The timer is not started here, and the size slider gets
// its range in FormShow because that depends on the editor's set.
TAnimPreviewWindow::TAnimPreviewWindow() : TForm(QStringLiteral("AnimPreviewWindow")) {
  setWindowTitle(QStringLiteral("Animation Preview"));
  setMinimumSize(361, 205);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  auto* panel1 = new QWidget(client);
  panel1->setObjectName("Panel1");
  auto* panelLayout = new QVBoxLayout(panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  fastImg1_ = new TFastIMG(panel1);
  fastImg1_->setObjectName("FastIMG1");
  fastImg1_->Centred = true;
  fastImg1_->setMinimumSize(16, 16);
  fastImg1_->installEventFilter(this);
  panelLayout->addWidget(fastImg1_);
  column->addWidget(panel1, 1);

  auto* controls = new QGridLayout;
  speedButton21_ = new QToolButton(client);
  speedButton21_->setObjectName("SpeedButton21");
  speedButton21_->setFixedSize(23, 23);
  controls->addWidget(speedButton21_, 0, 0, 2, 1);
  auto* label22 = new QLabel(QStringLiteral("Update Every:"), client);
  label22->setObjectName("Label22");
  trackBar3_ = new QSlider(Qt::Horizontal, client);
  trackBar3_->setObjectName("TrackBar3");
  trackBar3_->setRange(1, 50);
  trackBar3_->setValue(1);
  label21_ = new QLabel(QStringLiteral("1 Frame"), client);
  label21_->setObjectName("Label21");
  controls->addWidget(label22, 0, 1);
  controls->addWidget(trackBar3_, 0, 2);
  controls->addWidget(label21_, 0, 3);
  auto* label2 = new QLabel(QStringLiteral("Set Size:"), client);
  label2->setObjectName("Label2");
  trackBar1_ = new QSlider(Qt::Horizontal, client);
  trackBar1_->setObjectName("TrackBar1");
  label1_ = new QLabel(client);
  label1_->setObjectName("Label1");
  controls->addWidget(label2, 1, 1);
  controls->addWidget(trackBar1_, 1, 2);
  controls->addWidget(label1_, 1, 3);
  checkBox1_ = new QCheckBox(QStringLiteral("Ping-pong"), client);
  checkBox1_->setObjectName("CheckBox1");
  controls->addWidget(checkBox1_, 2, 1, 1, 2);
  column->addLayout(controls);
  auto* buttons = new QHBoxLayout;
  auto* button2 = new QPushButton(QStringLiteral("Save..."), client);
  button2->setObjectName("Button2");
  button1_ = new QPushButton(QStringLiteral("Close"), client);
  button1_->setObjectName("Button1");
  button1_->setDefault(true);
  buttons->addWidget(button2);
  buttons->addStretch(1);
  buttons->addWidget(button1_);
  column->addLayout(buttons);

  timer1_ = new QTimer(this);
  timer1_->setObjectName("Timer1");
  connect(timer1_, &QTimer::timeout, this, &TAnimPreviewWindow::Timer1Timer);
  connect(trackBar3_, &QSlider::valueChanged, this, &TAnimPreviewWindow::TrackBar3Change);
  connect(trackBar1_, &QSlider::valueChanged, this, &TAnimPreviewWindow::ComboBox1Change);
  connect(speedButton21_, &QToolButton::clicked, this, &TAnimPreviewWindow::SpeedButton21Click);
  connect(button1_, &QPushButton::clicked, this, [this] { close(); });
  CloseOnEscape(this, button1_);
  connect(button2, &QPushButton::clicked, this, &TAnimPreviewWindow::Button2Click);
  ShowPlayState();
}

void TAnimPreviewWindow::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  FormShow();
}

void TAnimPreviewWindow::FormShow() {
  fastImg1_->SizeBitmapToControl();
  if (Editor) Animation.Build(Editor->Set);
  ShowFrame(0);
  // Gives the timer its interval: the slider was set before its signal was connected, so without
  // this call a first play would run at the timer's default of 0 ms.
  TrackBar3Change();
  // Resetting the slider would otherwise emit valueChanged and run ComboBox1Change, which can
  // enlarge the window. The frame is drawn again below because the first drawing still used the
  // slider's previous value.
  const QSignalBlocker quiet(trackBar1_);
  trackBar1_->setRange(0, Editor ? graphics::UdgAnimation::SizeMaximum(Editor->Set) : 1);
  trackBar1_->setValue(0);
  ShowFrame(0);
  FormResize();
  ShowPlayState();
}

int TAnimPreviewWindow::Scale() const {
  const int k = trackBar1_->value();
  return k > 0 ? k : Animation.FitScale(fastImg1_->width(), fastImg1_->height());
}

// With no frames, or when scaling fails, the old picture and shownFrame_ stay as they were.
void TAnimPreviewWindow::ShowFrame(int index) {
  if (Animation.FrameWidth == 0 || Animation.Count() == 0) return;
  platform::TFastDIB frame;
  if (!Animation.ScaledFrame(index, Scale(), frame)) return;
  platform::TFastDIB& shown = fastImg1_->Bitmap;
  shown.SetSize(frame.Width(), frame.Height(), 32);
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) shown.ScanLine32(y)[x] = frame.Colors()[frame.ScanLine(y)[x]];
  // Kept apart from Animation.FrameIndex, which after a tick already names the next frame; a refit
  // must redraw the one on screen.
  shownFrame_ = index;
  fastImg1_->update();
  FormResize();
}

void TAnimPreviewWindow::TrackBar3Change() {
  const int n = trackBar3_->value();
  label21_->setText(n == 1 ? QStringLiteral("1 Frame") : QStringLiteral("%1 Frames").arg(n));
  // One step is 20 ms, a fiftieth of a second: 1 gives 20 ms, 5 gives 100 ms and 50 gives a full
  // second.
  timer1_->setInterval(n * 20);
  button1_->setFocus();
}

void TAnimPreviewWindow::ComboBox1Change() {
  button1_->setFocus();
  // The frame must be drawn at the new scale first, since GrowToFrame compares the bitmap's size
  // with the area's.
  ShowFrame(Animation.FrameIndex);
  GrowToFrame();
  FormResize();
}

void TAnimPreviewWindow::GrowToFrame() {
  const int moreW = std::max(0, fastImg1_->Bitmap.Width() - fastImg1_->width());
  const int moreH = std::max(0, fastImg1_->Bitmap.Height() - fastImg1_->height());
  if (moreW == 0 && moreH == 0) return;
  // The inner maximum keeps a window already larger than the screen from shrinking. On a 1920 wide
  // screen, a 1900 wide window that lacks 100 pixels gets min(2000, 1920) = 1920.
  const TRect frame = Bounds(), screen = ScreenRectOf(this);
  KeepBoundsOnScreen(this, frame.Left, frame.Top, std::min(frame.Width + moreW, std::max(frame.Width, screen.Width)),
                     std::min(frame.Height + moreH, std::max(frame.Height, screen.Height)));
}

void TAnimPreviewWindow::FormResize() {
  label1_->setText(QStringLiteral("Size: %1x%2").arg(fastImg1_->Bitmap.Width()).arg(fastImg1_->Bitmap.Height()));
}

void TAnimPreviewWindow::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  FormResize();
}

bool TAnimPreviewWindow::eventFilter(QObject* watched, QEvent* e) {
  // The area took another size (the window was sized, or the window manager
  // framed it): at the fitting size the frame shown is fitted again.
  if (watched == fastImg1_ && e->type() == QEvent::Resize && trackBar1_->value() == 0 && isVisible())
    ShowFrame(shownFrame_);
  return TForm::eventFilter(watched, e);
}

void TAnimPreviewWindow::Timer1Timer() {
  // Drawing before stepping makes playback start with the frame FrameIndex names. Ping-pong is
  // read at each tick, so it can be switched while playing.
  ShowFrame(Animation.FrameIndex);
  Animation.Step(checkBox1_->isChecked());
}

void TAnimPreviewWindow::ShowPlayState() {
  const bool playing = timer1_->isActive();
  speedButton21_->setText(playing ? QStringLiteral("■") : QStringLiteral("▶"));
  speedButton21_->setToolTip(playing ? QStringLiteral("Stop") : QStringLiteral("Play"));
}

void TAnimPreviewWindow::SpeedButton21Click() {
  if (timer1_->isActive())
    timer1_->stop();
  else
    timer1_->start();
  ShowPlayState();
}

void TAnimPreviewWindow::closeEvent(QCloseEvent* e) {
  // The timer stops before the list is cleared, so no tick can ask for a frame in between.
  timer1_->stop();
  ShowPlayState();
  Animation.FrameList.Clear();
  TForm::closeEvent(e);
}

void TAnimPreviewWindow::Button2Click() {
  // The dialog runs its own event loop, in which the timer would go on ticking, so playback pauses
  // and resumes only if it was running.
  const bool wasPlaying = timer1_->isActive();
  timer1_->stop();
  IdeServices* s = Services();
  const std::string name = s ? FileDialog(s->Ui(), "Save GIF File", ftGif, ".", true, false) : std::string();
  // A name can only come from the dialog, so s is not null in here.
  if (!name.empty()) {
    const std::vector<uint8_t> gif = Animation.EncodeGif(Scale(), trackBar3_->value());
    if (gif.empty())
      s->Ui().ShowMessage("The animation could not be made into a GIF", "File Error", MessageIcon::Warning);
    else
      WriteFileChecked(s->Ui(), name, gif);
    // After a save the preview starts afresh: frames rebuilt, size slider back at 0, frame 0
    // shown. A cancelled dialog leaves the view alone.
    FormShow();
  }
  if (wasPlaying) timer1_->start();
  ShowPlayState();
}

}  // namespace talvoc::ui
