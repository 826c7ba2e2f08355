/*
 * Shows the machine's memory as a picture that is redrawn on demand and four times a second while
 * the CPU is stopped. DrawMap drives the rest: UpdateRegion turns the list's entry into a region,
 * the debugger code paints machine and region into the window's own bitmap, and the picture widget
 * repaints from that bitmap. The timer and the machine's MemMapVisible flag are both switched on
 * by showing the window and off by hiding it.
 */
#include "debugger/ui/mem_map_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/machine.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

namespace {

// The picture, centred on black in a 258 x 258 frame.
class TMapPicture : public QWidget {
 public:
  TMapPicture(const platform::TFastDIB& dib, QWidget* parent) : QWidget(parent), dib_(dib) {
    setObjectName("FastIMG1");
    setFixedSize(258, 258);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // The image below is always built as 256 x 256 over raw pixels, so a bitmap of another size
    // would be read wrongly; the frame then stays black.
    if (dib_.Width() != 256 || dib_.Height() != 256) return;
    // QImage wraps the bitmap's pixels without copying them, so the bits must stay valid until
    // drawImage returns.
    const QImage image(dib_.Bits(), 256, 256, static_cast<qsizetype>(dib_.BytesPerLine()), QImage::Format_RGB32);
    p.drawImage(1, 1, image);
  }

 private:
  const platform::TFastDIB& dib_;
};

}  // namespace

TMemMapWindow::TMemMapWindow(Machine& m) : TForm("MemMapWindow"), m_(m), dib_(256, 256, 32) {
  setWindowTitle(QStringLiteral("Memory Map"));
  CloseOnEscape(this);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(8, 8, 8, 8);
  picture_ = new TMapPicture(dib_, client);
  column->addWidget(picture_, 0, Qt::AlignHCenter);

  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Highlight:"), client));
  list_ = new QComboBox(client);
  list_->setObjectName("ComboBox1");
  for (const char* name : debugger::MemMapEntryNames()) list_->addItem(QString::fromLatin1(name));
  // The drop-down entries in the default face at 10 points, with room around.
  QFont entryFont = list_->font();
  entryFont.setPointSize(10);
  list_->view()->setFont(entryFont);
  list_->view()->setStyleSheet(QStringLiteral("QAbstractItemView::item { padding: 2px; }"));
  row->addWidget(list_, 1);
  clear_ = new QPushButton(QStringLiteral("Clear"), client);
  clear_->setObjectName("Button1");
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  help->setObjectName("Button2");
  row->addWidget(clear_);
  row->addWidget(help);
  column->addLayout(row);

  // Connected after the list is filled: adding the first entry already changes the index from -1
  // to 0, and DrawMap would then use clear_ before it exists.
  connect(list_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { DrawMap(); });
  connect(clear_, &QPushButton::clicked, this, &TMemMapWindow::Clear);
  connect(help, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_memory_map.html");
  });
  timer_.setInterval(250);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // While the machine runs the idle loop redraws after every frame.
    if (!m_.CPU.Running) DrawMap();
  });
  list_->setCurrentIndex(0);
  // Called directly because the index is normally 0 already, in which case setCurrentIndex emits
  // nothing.
  UpdateRegion();
  setFixedSize(sizeHint());
}

void TMemMapWindow::UpdateRegion() {
  const int entry = list_->currentIndex();
  clear_->setEnabled(entry == debugger::kCalculatorStackEntry);
  // The constructor gets here before an owner can set GosubStack, so an unset callback counts as
  // address 0 and depth 0.
  const auto [top, depth] = GosubStack ? GosubStack() : std::pair<uint16_t, int>{0, 0};
  region_ = debugger::MemMapRegion(m_, entry, top, depth);
}

void TMemMapWindow::DrawMap() {
  UpdateRegion();
  debugger::DrawMemMap(m_, region_, dib_);
  picture_->update();
}

void TMemMapWindow::Clear() {
  // Recomputed just before clearing, since the machine may have moved the region's bounds after
  // the last draw.
  UpdateRegion();
  debugger::ClearRegion(m_, region_);
  DrawMap();
}

void TMemMapWindow::showEvent(QShowEvent* e) {
  m_.MemMapVisible = 1;
  DrawMap();
  timer_.start();
  TForm::showEvent(e);
}

void TMemMapWindow::hideEvent(QHideEvent* e) {
  timer_.stop();
  m_.MemMapVisible = 0;
  TForm::hideEvent(e);
}

}  // namespace talvoc::ui
