/*
 * Draws a three-page table of Spectrum codes and enters a double-clicked one into the listing
 * editor or the machine. Each grid keeps matching lists of cell rectangles and codes, paints them
 * into its own bitmap in Redraw, and copies that to the screen on a paint event. Tag holds the
 * hovered cell and blocks hovering at -2 until a Redraw has run. In the character grids a click
 * goes through ClickCharacter to ShowZoom, and a quick second press lands on the magnified view,
 * where ZoomPressed enters the code; the other grids call Enter directly.
 */
#include "ide/ui/token_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "basic/keywords.h"
#include "core/machine.h"
#include "ide/listing_editor.h"
#include "ide/token_table.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

namespace {

constexpr int kCell = 15;
constexpr int kKeywordGridWidth = 600;

// The index wraps at 16. Without the IDE services only white (7) and black are told apart, which
// is enough for frames and backgrounds.
uint32_t Colour(int index) {
  IdeServices* s = Services();
  return s ? s->Colours()[index & 15] : (index == 7 ? 0xFFFFFFFF : 0xFF000000);
}

// Draws Spectrum text with the editor font (the machine's own character set
// and UDGs when asked).
void DrawText(platform::TFastDIB& dib, int x, int y, const std::string& text, int ink, int paper,
              int bright, bool machineCharset) {
  IdeServices* s = Services();
  if (!s) return;
  DrawSpectrumText(dib, x, y, text, ink, paper, bright, false, machineCharset, s->EditorFont(),
                   s->Colours(), &s->M());
}

// The code of a grid's first cell. Relayout adds the cell number to it for all but the colour and
// keyword grids, which number their cells themselves from the same 16 and 163.
int FirstCode(TTokenGrid::Kind kind) {
  switch (kind) {
    case TTokenGrid::Characters: return 32;
    case TTokenGrid::Chequerboard: return 128;
    case TTokenGrid::Udgs: return 144;
    case TTokenGrid::Attributes: return 0;
    case TTokenGrid::Colours: return 16;
    case TTokenGrid::Editing: return 6;
    case TTokenGrid::Keywords: return 163;
  }
  return 0;
}

// Relies on the three character grids coming first in the Kind enum; a new kind placed before Udgs
// would be treated as one of them.
bool IsCharacterGrid(TTokenGrid::Kind kind) { return kind <= TTokenGrid::Udgs; }

// A magnified character; presses on it reach the token table.
class TZoomView : public QWidget {
 public:
  TZoomView(TTokenForm& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName("FastIMG4");
    setFixedSize(32, 32);
    hide();
  }
  // Points at the form's zoomDib_ and is not owned; it stays null until the form's constructor
  // sets it.
  platform::TFastDIB* Dib = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!Dib || Dib->Empty()) return;
    // The QImage wraps the bitmap's memory without copying it, so it must not outlive this paint.
    const QImage image(Dib->Bits(), Dib->Width(), Dib->Height(), static_cast<qsizetype>(Dib->BytesPerLine()),
                       QImage::Format_RGB32);
    QPainter(this).drawImage(0, 0, image);
  }
  // The second press of a double click arrives here too, because QWidget's default double click
  // handler calls mousePressEvent.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) form_.ZoomPressed(e->position().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton)) return;
    // Dragged onto a character grid: as a click on the cell there.
    for (auto kind : {TTokenGrid::Characters, TTokenGrid::Chequerboard, TTokenGrid::Udgs}) {
      TTokenGrid* grid = form_.Grid(kind);
      const QPoint p = grid->mapFromGlobal(e->globalPosition().toPoint());
      // Points still over the zoom itself are left out; otherwise dragging inside it would pick
      // the cells hidden beneath it.
      if (grid->isVisible() && grid->rect().contains(p) && !geometry().contains(mapToParent(e->position().toPoint())))
        form_.ClickCharacter(grid, p);
    }
  }

 private:
  TTokenForm& form_;
};

}  // namespace

// --- Grids --------------------------------------------------------------------------------

TTokenGrid::TTokenGrid(TTokenForm& form, Kind kind, QWidget* parent) : QWidget(parent), form_(form), kind_(kind) {
  // Indexed by Kind, so the names must stay in the order of the enum.
  static const char* kNames[] = {"FastIMG1", "FastIMG2", "FastIMG3", "FastIMG6", "FastIMG7", "FastIMG5", "FastIMG8"};
  setObjectName(kNames[kind]);
  // Without tracking, Qt sends move events only while a button is held, and hovering would not
  // work.
  setMouseTracking(true);
  Relayout();
}

// Rebuilds the rectangles and codes together, so that one index serves both lists, then fixes the
// widget to the size they need. Tag is left alone, and the bitmap is stale until the next Redraw.
void TTokenGrid::Relayout() {
  cells_.clear();
  codes_.clear();
  const bool is128k = form_.Is128K();
  int width = 0, height = 0;
  switch (kind_) {
    case Characters:
    case Chequerboard:
    case Udgs: {
      // The UDGs run from 144 to 164 in 48K but stop at 162 in 128K, hence 21 or 19 cells.
      const int count = kind_ == Characters ? 96 : kind_ == Chequerboard ? 16 : (is128k ? 19 : 21);
      const int columns = kind_ == Characters ? 24 : count;
      for (int i = 0; i < count; ++i) {
        // Cells start at 1 to leave room for the frame. Code 65, for instance, is cell 33 of the
        // character grid: column 9, row 1, so its rectangle starts at (136, 16).
        cells_.emplace_back(1 + (i % columns) * kCell, 1 + (i / columns) * kCell, kCell, kCell);
        codes_.push_back(FirstCode(kind_) + i);
      }
      width = kind_ == Udgs ? (is128k ? 286 : 316) : columns * kCell + 3;
      // Rounds the row count up: 96 cells in 24 columns give 4 rows and a height of 63.
      height = ((count + columns - 1) / columns) * kCell + 3;
      break;
    }
    case Attributes:
    case Editing: {
      // Codes 0 to 5 go in two rows of three, codes 6 to 13 in two rows of four.
      const int count = kind_ == Attributes ? 6 : 8, perRow = kind_ == Attributes ? 3 : 4;
      const int cellWidth = kind_ == Attributes ? 112 : 74;
      for (int i = 0; i < count; ++i) {
        cells_.emplace_back(1 + (i % perRow) * cellWidth, 1 + (i / perRow) * kCell, cellWidth, kCell);
        codes_.push_back(FirstCode(kind_) + i);
      }
      width = perRow * cellWidth + 3;
      height = 2 * kCell + 3;
      break;
    }
    case Colours: {
      for (int row = 0; row < 2; ++row) {
        int x = 1;
        for (int n = 0; n < 8; ++n) {
          // Eight pixels a letter plus a margin of four on either side, matching the text offset
          // used in Redraw.
          const int w = 8 * static_cast<int>(ide::kColourNames[n].size()) + 8;
          cells_.emplace_back(x, 1 + row * kCell, w, kCell);
          // The upper row holds codes 16 to 23 and the lower row 24 to 31, so (code - 16) % 8
          // gives back the colour.
          codes_.push_back(16 + row * 8 + n);
          x += w;
        }
        width = std::max(width, x + 2);
      }
      height = 2 * kCell + 3;
      break;
    }
    case Keywords: {
      for (const ide::KeywordCell& c : ide::LayoutKeywordGrid(kKeywordGridWidth, is128k)) {
        cells_.emplace_back(c.X - 1, c.Y - 2, c.Width, kCell);
        // The index, not the position in the layout, gives the code, and Redraw subtracts the same
        // 163 to find the keyword.
        codes_.push_back(163 + c.Index);
      }
      width = kKeywordGridWidth;
      // Takes the last cell to be in the lowest row. QRect::bottom() is the last pixel inside, so
      // a cell with top 16 ends at 30 and gives a height of 33.
      height = cells_.empty() ? 20 : cells_.back().bottom() + 3;
      break;
    }
  }
  // A changed size brings a resize event and with it a Redraw; an unchanged size brings none, so
  // callers that need fresh pixels must call Redraw themselves.
  setFixedSize(width, height);
}

int TTokenGrid::CodeOf(int index) const {
  return index >= 0 && index < static_cast<int>(codes_.size()) ? codes_[index] : -1;
}

QRect TTokenGrid::CellRect(int index) const {
  return index >= 0 && index < static_cast<int>(cells_.size()) ? cells_[index] : QRect();
}

// Returns the index of the cell under a point, or -1. Character grids divide by the cell size,
// while the others have cells of varying width or spacing and are searched.
int TTokenGrid::CellAt(QPoint p) const {
  // Needed because integer division rounds towards zero: x = -3 would otherwise count as column 0.
  if (p.x() < 0 || p.y() < 0) return -1;
  if (IsCharacterGrid(kind_)) {
    // The strip right of the last character column counts as column 23. At x = 361, y = 20 the
    // result is cell 47; unclamped it would be 48, the first cell of the next row. Single-row
    // grids need no clamp, since a column past the end fails the size test below.
    const int column = std::min(p.x() / kCell, kind_ == Characters ? 23 : 1000);
    const int index = kind_ == Characters ? (p.y() / kCell) * 24 + column : column;
    return index < static_cast<int>(cells_.size()) ? index : -1;
  }
  // Every cell is 12 pixels high for hitting.
  for (size_t i = 0; i < cells_.size(); ++i) {
    const QRect& r = cells_[i];
    if (QRect(r.left(), r.top(), r.width(), 12).contains(p)) return static_cast<int>(i);
  }
  return -1;
}

// Repaints the whole bitmap from the current cells, Tag and colours, then asks Qt to show it.
// Right and bottom edges passed to FillRect are exclusive.
void TTokenGrid::Redraw() {
  if (width() <= 0 || height() <= 0) return;
  dib_.SetSize(width(), height(), 32);
  const uint32_t white = Colour(7), black = Colour(0);
  dib_.Fill(white);
  dib_.FillRect(0, 0, dib_.Width(), 1, black);
  dib_.FillRect(0, dib_.Height() - 1, dib_.Width(), dib_.Height(), black);
  dib_.FillRect(0, 0, 1, dib_.Height(), black);
  dib_.FillRect(dib_.Width() - 1, 0, dib_.Width(), dib_.Height(), black);
  const bool useChars = form_.UseChars();
  for (size_t i = 0; i < cells_.size(); ++i) {
    const QRect& r = cells_[i];
    const int code = codes_[i];
    const bool hovered = Tag == static_cast<int>(i);
    // A cell draws just its top and left lines; its neighbours and the outer frame supply the
    // others.
    dib_.FillRect(r.left(), r.top(), r.left() + r.width(), r.top() + 1, black);
    dib_.FillRect(r.left(), r.top(), r.left() + 1, r.top() + r.height(), black);
    const int textY = r.top() + 4;
    if (kind_ == Colours) {
      // Paper cells are filled with their colour, ink cells write in theirs;
      // hovering swaps the two.
      const int n = (code - 16) % 8;
      // Code 18 is filled until hovered, and code 26 is filled only while hovered.
      const bool filled = (code < 24) != hovered;
      dib_.FillRect(r.left() + 1, r.top() + 1, r.left() + r.width(), r.top() + 13, filled ? Colour(n) : white);
      const std::string name(ide::kColourNames[n]);
      if (filled)
        DrawText(dib_, r.left() + 4, textY, name, 16, n, 1, false);
      else
        DrawText(dib_, r.left() + 4, textY, name, n, code < 24 ? 16 : 7, 1, false);
      continue;
    }
    std::string text;
    int x = r.left() + 4;
    if (IsCharacterGrid(kind_)) {
      text = std::string(1, static_cast<char>(code));
    } else if (kind_ == Attributes) {
      text = ide::kAttributeNames[code];
    } else if (kind_ == Editing) {
      text = ide::EditingCodeCaption(code);
    } else {
      text = basic::TokenKeywords[code - 163];
      // Centres the keyword at eight pixels a letter: four letters in a cell 40 wide start 4
      // pixels in.
      x = r.left() + (r.width() - 8 * static_cast<int>(text.size())) / 2;
    }
    if (hovered) {
      dib_.FillRect(r.left() + 1, r.top() + 1, r.left() + r.width(), r.top() + 13, black);
      // The machine's character set can replace only codes below 128, so graphics, UDGs and
      // keywords ignore the check box here.
      DrawText(dib_, x, textY, text, 7, 0, 1, useChars && code < 128);
    } else {
      DrawText(dib_, x, textY, text, 0, 7, 0, useChars && code < 128);
    }
  }
  // The first drawing after a show ends the -2 state, and from then on mouse moves are followed.
  if (Tag == -2) Tag = -1;
  update();
}

void TTokenGrid::paintEvent(QPaintEvent*) {
  if (dib_.Empty()) return;
  const QImage image(dib_.Bits(), dib_.Width(), dib_.Height(), static_cast<qsizetype>(dib_.BytesPerLine()),
                     QImage::Format_RGB32);
  QPainter(this).drawImage(0, 0, image);
}

// The bitmap has the widget's size, so it must be rebuilt with it.
void TTokenGrid::resizeEvent(QResizeEvent*) { Redraw(); }

void TTokenGrid::mouseMoveEvent(QMouseEvent* e) {
  if (Tag == -2) return;
  const int index = CellAt(e->position().toPoint());
  // Gaps between cells keep the last cell highlighted, and moving within one cell costs no
  // repaint.
  if (index < 0 || index == Tag) return;
  Tag = index;
  form_.UpdateLabel8(codes_[index]);
  Redraw();
}

void TTokenGrid::leaveEvent(QEvent*) {
  form_.Label8()->clear();
  if (Tag == -2) return;
  Tag = -1;
  // DrawAll also lays the keyword and UDG grids out afresh, so a change of 48K or 128K mode is
  // picked up here.
  if (kind_ == Keywords)
    form_.DrawAll();
  else
    Redraw();
}

void TTokenGrid::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (IsCharacterGrid(kind_)) form_.ClickCharacter(this, e->position().toPoint());
}

// Character grids are left out because their first click puts the zoom over the cell, and the zoom
// handles the second press. Elsewhere a cell must already be hovered.
void TTokenGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  if (IsCharacterGrid(kind_) || Tag < 0) return;
  const int index = CellAt(e->position().toPoint());
  if (index >= 0) form_.Enter(codes_[index]);
}

// --- The window ---------------------------------------------------------------------------

TTokenForm::TTokenForm() : TForm("TokenForm") {
  setWindowTitle(QStringLiteral("Token Table"));
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(8, 8, 8, 8);
  pages_ = new QTabWidget(client);
  pages_->setObjectName("PageControl1");
  column->addWidget(pages_, 1);

  const auto heading = [](const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
  };
  const auto page = [&](const QString& caption) {
    auto* p = new QWidget(pages_);
    auto* layout = new QVBoxLayout(p);
    // Keeps the fixed-size grids in the top left corner instead of spreading them over the page.
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    pages_->addTab(p, caption);
    return std::pair{p, layout};
  };

  auto [characters, charLayout] = page(QStringLiteral("Alpha-Numerics / Graphics"));
  charLayout->addWidget(heading(QStringLiteral("Alphanumerics and Symbols:"), characters));
  grids_[TTokenGrid::Characters] = new TTokenGrid(*this, TTokenGrid::Characters, characters);
  charLayout->addWidget(grids_[TTokenGrid::Characters]);
  charLayout->addWidget(heading(QStringLiteral("Preset \"Chequerboard\" Graphics"), characters));
  grids_[TTokenGrid::Chequerboard] = new TTokenGrid(*this, TTokenGrid::Chequerboard, characters);
  charLayout->addWidget(grids_[TTokenGrid::Chequerboard]);
  charLayout->addWidget(heading(QStringLiteral("User Defined Graphics (UDGs)"), characters));
  grids_[TTokenGrid::Udgs] = new TTokenGrid(*this, TTokenGrid::Udgs, characters);
  charLayout->addWidget(grids_[TTokenGrid::Udgs]);
  useChars_ = new QCheckBox(QStringLiteral("Use CHARS"), characters);
  useChars_->setObjectName("CheckBox1");
  charLayout->addWidget(useChars_);

  auto [controls, controlLayout] = page(QStringLiteral("Control Codes"));
  controlLayout->addWidget(heading(QStringLiteral("Attribute Control Tokens:"), controls));
  grids_[TTokenGrid::Attributes] = new TTokenGrid(*this, TTokenGrid::Attributes, controls);
  controlLayout->addWidget(grids_[TTokenGrid::Attributes]);
  controlLayout->addWidget(heading(QStringLiteral("Colour Tokens:"), controls));
  grids_[TTokenGrid::Colours] = new TTokenGrid(*this, TTokenGrid::Colours, controls);
  controlLayout->addWidget(grids_[TTokenGrid::Colours]);
  controlLayout->addWidget(heading(QStringLiteral("Editing Controls:"), controls));
  grids_[TTokenGrid::Editing] = new TTokenGrid(*this, TTokenGrid::Editing, controls);
  controlLayout->addWidget(grids_[TTokenGrid::Editing]);

  auto [keywords, keywordLayout] = page(QStringLiteral("Keywords"));
  keywordLayout->addWidget(heading(QStringLiteral("Keywords:"), keywords));
  grids_[TTokenGrid::Keywords] = new TTokenGrid(*this, TTokenGrid::Keywords, keywords);
  keywordLayout->addWidget(grids_[TTokenGrid::Keywords]);

  // Kept out of the layout, since ShowZoom positions it by hand over the grids.
  auto* zoom = new TZoomView(*this, characters);
  zoom->Dib = &zoomDib_;
  zoom_ = zoom;

  label8_ = new QLabel(client);
  label8_->setObjectName("Label8");
  // Plain text stops Qt from reading characters such as < in a hover text as markup.
  label8_->setTextFormat(Qt::PlainText);
  // Keeps one line's height reserved while the label is empty.
  label8_->setMinimumHeight(label8_->fontMetrics().height() + 4);
  column->addWidget(label8_);
  auto* buttons = new QHBoxLayout;
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  auto* close = new QPushButton(QStringLiteral("Close"), client);
  buttons->addStretch(1);
  buttons->addWidget(help);
  buttons->addWidget(close);
  column->addLayout(buttons);

  // Connected after the pages, grids and zoom exist: adding the first tab also emits
  // currentChanged, and DrawAll would then meet null grids.
  connect(pages_, &QTabWidget::currentChanged, this, [this] {
    zoom_->hide();
    DrawAll();
  });
  connect(useChars_, &QCheckBox::toggled, this, [this] {
    grids_[TTokenGrid::Characters]->Redraw();
    if (zoom_->isVisible() && ZoomCode >= 32 && ZoomCode <= 127) {
      const int code = ZoomCode;
      // ShowZoom returns early if the same code is already showing; clearing ZoomCode forces the
      // glyph to be drawn again in the other character set.
      ZoomCode = 0;
      ShowZoom(grids_[TTokenGrid::Characters], code,
               zoom_->geometry().center() - grids_[TTokenGrid::Characters]->pos());
    }
  });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(help, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_token_table.html");
  });
  for (const QKeySequence& keys : {QKeySequence(QStringLiteral("Ctrl+T")), QKeySequence(Qt::Key_Escape)}) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, &QWidget::close);
  }
}

// Without the services this reports 48K, so the grids can still be laid out.
bool TTokenForm::Is128K() const {
  IdeServices* s = Services();
  return s && s->M().Is128KMode;
}

bool TTokenForm::UseChars() const { return useChars_ && useChars_->isChecked(); }

std::string TTokenForm::CharToEditorText(int code, bool shiftHeld) {
  IdeServices* s = Services();
  ide::ListingEditor* editor = s ? s->Editor() : nullptr;
  // The editor text may depend on whether the cursor is inside a string, which a non-zero
  // CursorStringStart signals.
  const bool inString = editor && editor->CursorStringStart != 0;
  return ide::CharToEditorText(code, s && s->M().Is128KMode, inString, shiftHeld);
}

void TTokenForm::DrawAll() {
  // The UDG grid and the keywords follow the machine's BASIC (48K or 128K).
  grids_[TTokenGrid::Udgs]->Relayout();
  grids_[TTokenGrid::Keywords]->Relayout();
  // Called outright because Relayout causes a resize event only when the size changes.
  for (TTokenGrid* grid : grids_) grid->Redraw();
}

void TTokenForm::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  // Forgets the cell hovered when the window was last open. DrawAll then turns -2 into -1, so the
  // order of these two steps matters.
  for (TTokenGrid* grid : grids_) grid->Tag = -2;
  DrawAll();
  SkipNextClick = false;
  zoom_->hide();
}

void TTokenForm::changeEvent(QEvent* e) {
  // Runs both when the window gains and when it loses activation.
  if (e->type() == QEvent::ActivationChange) zoom_->hide();
  TForm::changeEvent(e);
}

// Reached by presses on bare parts of the window; the grids and the zoom handle their own.
void TTokenForm::mousePressEvent(QMouseEvent* e) {
  zoom_->hide();
  TForm::mousePressEvent(e);
}

void TTokenForm::UpdateLabel8(int code) {
  const QString text = QString::fromStdString(ide::TokenHoverText(code, Is128K()));
  if (label8_->text() != text) label8_->setText(text);
}

void TTokenForm::ClickCharacter(TTokenGrid* grid, QPoint p) {
  // Set by a double click on the zoom: the next click that reaches a character grid is swallowed
  // and clears the flag.
  if (SkipNextClick) {
    SkipNextClick = false;
    return;
  }
  const int index = grid->CellAt(p);
  if (index < 0) return;
  ShowZoom(grid, grid->CodeOf(index), grid->CellRect(index).center());
  // Starts the clock by which ZoomPressed tells a double click from a later single press.
  clickTime_.start();
}

// Draws the glyph at normal size into a small bitmap, enlarges it threefold into zoomDib_ and
// places the view over the cell. The centre is relative to the grid, not to the page.
void TTokenForm::ShowZoom(TTokenGrid* grid, int code, QPoint centre) {
  if (zoom_->isVisible() && ZoomCode == code) return;
  zoom_->hide();
  zoomDib_.SetSize(32, 32, 32);
  const uint32_t white = Colour(7), black = Colour(0);
  zoomDib_.Fill(white);
  zoomDib_.FillRect(0, 0, 32, 1, black);
  zoomDib_.FillRect(0, 31, 32, 32, black);
  zoomDib_.FillRect(0, 0, 1, 32, black);
  zoomDib_.FillRect(31, 0, 32, 32, black);
  platform::TFastDIB glyph(9, 9, 32);
  glyph.Fill(white);
  DrawText(glyph, 0, 1, std::string(1, static_cast<char>(code)), 0, 7, 0, UseChars() && code >= 32 && code < 128);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (glyph.Pixel(x, y) != white) zoomDib_.FillRect(4 + x * 3, 4 + y * 3, 7 + x * 3, 7 + y * 3, black);
  // UDGs get a second frame, one pixel outside the 24 by 24 glyph area, to set them apart.
  if (code >= 144) {
    zoomDib_.FillRect(3, 3, 29, 4, black);
    zoomDib_.FillRect(3, 28, 29, 29, black);
    zoomDib_.FillRect(3, 3, 4, 29, black);
    zoomDib_.FillRect(28, 3, 29, 29, black);
  }
  // Placed over the cell, kept inside the grid.
  if (zoom_->parentWidget() != grid->parentWidget()) zoom_->setParent(grid->parentWidget());
  const QPoint c = grid->pos() + centre;
  const QRect g = grid->geometry();
  // Unless clamped, the cell's centre falls at (16, 16) of the zoom, so a second press at the same
  // spot hits its middle.
  const int left = std::min(std::max(c.x() - 16, 0), g.right() - 16);
  const int top = std::min(std::max(c.y() - 16, 0), g.bottom());
  zoom_->move(left, top);
  ZoomCode = code;
  zoom_->show();
  zoom_->raise();
  zoom_->update();
  UpdateLabel8(code);
}

// Any press hides the zoom, but only one soon enough after the click that opened it enters the
// character.
void TTokenForm::ZoomPressed(QPoint p) {
  const bool doubleClick = clickTime_.isValid() && clickTime_.elapsed() <= QApplication::doubleClickInterval();
  if (doubleClick) {
    SkipNextClick = true;
    // Accepts positions 9 to 23 both ways, the 15 by 15 pixels of the cell beneath an unclamped
    // zoom. A quick press on the border enters nothing.
    if (ZoomCode && p.x() > 8 && p.x() < 24 && p.y() > 8 && p.y() < 24) {
      IdeServices* s = Services();
      // Both flags must be set here, whereas Enter types into the machine when either one is.
      if (s && s->M().ProgramActive && s->M().CPU.Running) {
        s->TypeIntoMachine(static_cast<uint8_t>(ZoomCode));
      } else if (ide::ListingEditor* editor = s ? s->Editor() : nullptr) {
        // The code goes in as a raw byte, without the conversion Enter makes. A non-null editor
        // also implies that s is not null.
        editor->InsertText(std::string(1, static_cast<char>(ZoomCode)));
        editor->DrawListing(true);
        s->FocusMainWindow();
      }
    }
    // Stops a further press from entering the same character again before a new zoom is shown.
    ZoomCode = 0;
  }
  zoom_->hide();
}

void TTokenForm::Enter(int code) {
  IdeServices* s = Services();
  if (!s) return;
  if (s->M().ProgramActive || s->M().CPU.Running) {
    s->TypeIntoMachine(static_cast<uint8_t>(code));
    return;
  }
  ide::ListingEditor* editor = s->Editor();
  if (!editor) return;
  const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
  // Shift is read at the moment of entry and handed on, as it can alter the text chosen for the
  // code.
  editor->InsertText(CharToEditorText(code, shift));
  editor->DrawListing(true);
  s->FocusMainWindow();
}

}  // namespace talvoc::ui
