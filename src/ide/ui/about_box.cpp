/*
 * Builds a small fixed dialog, with all of its work done in the constructor. A painted logo fills
 * the left column of a grid, the labels and the Okay button the right one. The button, Escape and
 * Return all lead to the window's own close, so the box has no result to hand back.
 */
#include "ide/ui/about_box.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace talvoc::ui {

namespace {

// The logo: the four stripes of the rainbow flash across a black corner.
QPixmap Logo() {
  QPixmap pixmap(80, 80);
  pixmap.fill(Qt::black);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor stripes[] = {QColor(0xD7, 0x00, 0x00), QColor(0xD7, 0xD7, 0x00),
                            QColor(0x00, 0xD7, 0x00), QColor(0x00, 0xD7, 0xD7)};
  // The bands rise from the bottom edge to the right edge, and neighbours share a side. For i = 0,
  // x is 20, so the corners are (20,80), (32,80), (80,12) and (80,0); the next band starts on the
  // side from (32,80) to (80,12).
  for (int i = 0; i < 4; ++i) {
    const int x = 20 + i * 12;
    QPolygon band;
    band << QPoint(x, 80) << QPoint(x + 12, 80) << QPoint(80, x + 12 - 20) << QPoint(80, x - 20);
    // The default pen would outline each band in black and show as a line between neighbours.
    p.setPen(Qt::NoPen);
    p.setBrush(stripes[i]);
    p.drawPolygon(band);
  }
  return pixmap;
}

}  // namespace

TAboutBox::TAboutBox() : TForm("AboutBox") {
  setWindowTitle(QStringLiteral("About TalvoC"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* grid = new QGridLayout(client);
  grid->setContentsMargins(8, 8, 8, 8);
  grid->setHorizontalSpacing(12);
  auto* logo = new QLabel(client);
  logo->setObjectName("Image1");
  logo->setPixmap(Logo());
  logo->setFixedSize(80, 80);
  // Spans rows 0 to 3, the rows of the four labels, which leaves row 4 to the button.
  grid->addWidget(logo, 0, 0, 4, 1, Qt::AlignTop);

  const auto line = [&](const char* name, const QString& text, int row, bool bold = false) {
    auto* label = new QLabel(text, client);
    label->setObjectName(QString::fromLatin1(name));
    if (bold) {
      QFont f = label->font();
      f.setBold(true);
      // Scales the heading from the font in use rather than to a fixed size: 10 points become 13.
      f.setPointSizeF(f.pointSizeF() * 1.3);
      label->setFont(f);
    }
    grid->addWidget(label, row, 1);
  };
  line("Label1", QStringLiteral(TALVOC_VERSION_TEXT), 0, true);
  line("Label2", QStringLiteral("Sinclair BASIC Development Environment"), 1);
  line("Label6", QStringLiteral("Free software for Linux, built from its own sources."), 2);
  line("Label3",
       QStringLiteral("Runs the Spectrum's own ROM on an emulated Z80.\n"
                      "The ROM images remain the property of their owners.\n"
                      "They are read from the roms folder beside the program,\n"
                      "where make puts those of Debian's spectrum-roms package,\n"
                      "or from ~/.local/share/talvoc or /usr/share/spectrum-roms."),
       3);
  ok_ = new QPushButton(QStringLiteral("Okay"), client);
  ok_->setObjectName("Button1");
  ok_->setDefault(true);
  grid->addWidget(ok_, 4, 1, Qt::AlignRight | Qt::AlignBottom);
  connect(ok_, &QPushButton::clicked, this, &QWidget::close);
  // A shortcut on the window works whichever child has the focus.
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, &QWidget::close);
  auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
  connect(enter, &QShortcut::activated, this, &QWidget::close);
}

}  // namespace talvoc::ui
