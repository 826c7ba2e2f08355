/*
 * Puts the paint window together and joins its controls to the paint engine. Mouse input over the
 * picture is turned into view coordinates and given to the tools, while menu items, speed buttons,
 * zoom buttons and the wheel become numbered commands handled in Command. The engine calls back
 * through the nested Services class to render, push undo steps and show other windows.
 * RenderPaintImage brings the view, scroll bars, title and tabs up to date, and OnEnterMenuLoop
 * does so for what is enabled and checked. A negative CurrentTab means that no picture is open,
 * and the refresh methods return early on it.
 */
#include "graphics/ui/scr_paint_form.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QCursor>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>

#include "emulation/spectrum.h"
#include "files/settings.h"
#include "graphics/ui/brush_selector_form.h"
#include "graphics/ui/image_import_form.h"
#include "graphics/ui/scr_preview_form.h"
#include "graphics/ui/text_form.h"
#include "graphics/paint_undo.h"
#include "graphics/paint_transform.h"
#include "graphics/ui/udg_dialogs.h"
#include "graphics/paint_status.h"
#include "ide/window_helpers.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

using graphics::Point;

namespace {

constexpr const char* kHelpPage = "window_paint.html";
constexpr int kThumbWidth = 64, kThumbHeight = 48;
// StatusBar1DrawPanel takes 6 off this height, which leaves 25 pixels for the attribute panel.
constexpr int kStatusBarHeight = 31;

// A small panel drawn and clicked through callbacks.
class TPaintPanel : public QWidget {
 public:
  TPaintPanel(int w, int h, QWidget* parent) : QWidget(parent) { setFixedSize(w, h); }
  std::function<void(QPainter&)> Paint;
  std::function<void(QMouseEvent*)> Press;
  std::function<void()> Enter, Leave;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (Paint) Paint(p);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (Press) Press(e);
  }
  void enterEvent(QEnterEvent*) override {
    if (Enter) Enter();
  }
  void leaveEvent(QEvent*) override {
    if (Leave) Leave();
  }
};

// The mask keeps the index within the 16 colours. Callers pass 0 to 7 for the normal colours and
// add 8 for the bright ones, so 7 is white, 15 bright white and 8 black again.
QColor Colour(const graphics::ScrPaint& paint, int i) { return QColor::fromRgb(paint.Palette[static_cast<size_t>(i & 15)]); }

// Spectrum text in the ROM's font; paper < 0 leaves the paper unpainted.
void DrawSpectrumText(QPainter& p, const graphics::SpectrumFont& font, int x, int y, const char* text, QColor ink,
                      std::optional<QColor> paper) {
  for (int i = 0; text[i]; ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    for (int j = 0; j < 8; ++j) {
      // The font begins at the space, code 32, with eight bytes to a character, top row first. For
      // "F", code 70, the rows are bytes 304 to 311. The text must therefore hold no codes below
      // 32.
      const uint8_t bits = font[static_cast<size_t>((c - 32) * 8 + j)];
      for (int n = 0; n < 8; ++n) {
        // Bit 7 is the leftmost pixel, so n = 0 tests 0x80 and n = 7 tests 0x01.
        const bool set = bits & (0x80 >> n);
        if (set)
          p.fillRect(x + 8 * i + n, y + j, 1, 1, ink);
        else if (paper)
          p.fillRect(x + 8 * i + n, y + j, 1, 1, *paper);
      }
    }
  }
}

// The engine's button numbers are 0 for left, 1 for right and 2 for middle; further buttons of a
// mouse count as left.
int ButtonOf(Qt::MouseButton b) { return b == Qt::RightButton ? 1 : b == Qt::MiddleButton ? 2 : 0; }

// Status panel 2: the attribute's numbers after ten blanks, and its swatch
// drawn over the blanks, 6 pixels from the left and the bar's top.
class TAttrStatusPanel : public QLabel {
 public:
  explicit TAttrStatusPanel(QWidget* parent) : QLabel(parent) {}
  QImage Swatch;

 protected:
  void paintEvent(QPaintEvent* e) override {
    QLabel::paintEvent(e);
    if (Swatch.isNull()) return;
    QPainter p(this);
    // y() is the label's own offset in the status bar, so taking it away measures from the bar's
    // top. With the label at y 2 the swatch is drawn at 4 inside it, which is 6 from the top of
    // the bar.
    p.drawImage(6, 6 - y(), Swatch);
  }
};

// Runs a callback for mouse moves over a widget (the tool bars' state refresh).
class TMouseMoveFilter : public QObject {
 public:
  TMouseMoveFilter(QObject* parent, std::function<void()> moved) : QObject(parent), moved_(std::move(moved)) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // A plain MouseMove comes only while a button is down, unless the widget tracks the mouse;
    // HoverMove covers the free movement for widgets with WA_Hover set. The callback is called
    // without a test, so it must be set.
    if (e->type() == QEvent::MouseMove || e->type() == QEvent::HoverMove) moved_();
    // False lets the event go on to the watched widget, which still has to react to the mouse
    // itself.
    return false;
  }

 private:
  std::function<void()> moved_;
};

}  // namespace

// --- The engine's calls into the window -------------------------------------------------

class TScrPaintForm::Services : public graphics::PaintServices {
 public:
  explicit Services(TScrPaintForm& form) : f_(form) {}
  void PushUndo(graphics::ScrPaint& paint, std::string_view name, bool clearRedo) override {
    graphics::PushUndo(paint, name, clearRedo);
  }
  void RefreshNavigator(graphics::ScrPaint& paint) override {
    // The thumbnail's bitmap is rebuilt before the update, because the thumbnail panel only draws
    // what navigator_.Thumbnail holds. The larger preview window is refreshed only while it is
    // visible.
    f_.navigator_.RefreshNavigator(paint);
    if (f_.thumbnail_) f_.thumbnail_->update();
    if (auto* nav = TApplication::Instance().MadeAs<TScrPreviewForm>(QStringLiteral("ScrPreviewForm"));
        nav && nav->isVisible())
      nav->Refresh();
  }
  void Render(graphics::ScrPaint&) override { f_.RenderPaintImage(); }
  void ScreenSent() override {
    if (IdeServices* s = talvoc::ui::Services()) s->PresentScreen();
  }
  // The tape window's list, through the tape's host (the main window).
  void UpdateTapeList() override { f_.zx_.Tape.Host().UpdateTapeList(); }
  void ShowTapeWindow() override {
    if (TForm* tape = TApplication::Instance().Find(QStringLiteral("TapeWindow")); tape && !tape->isVisible())
      ShowForm(tape, false);
  }
  // Shows the selector over the middle of the visible picture and packs its state into a
  // BrushChoice. An empty result means that there is no selector or that the user cancelled, and
  // the engine should then keep its present brush. The state is read after ShowForm returns, so
  // the window must be shown modally.
  std::optional<graphics::BrushChoice> ShowBrushSelector(graphics::ScrPaint& paint, bool penMode) override {
    auto* selector = Selector();
    if (!selector) return std::nullopt;
    selector->Mode = penMode ? 0 : 1;
    if (penMode) selector->CheckBox1->setChecked(paint.CentreOnMouse);
    if (f_.area_) {
      QWidget* port = f_.area_->viewport();
      const QPoint centre = port->mapToGlobal(port->rect().center());
      CentreFormAt(selector, centre.x(), centre.y());
    }
    ShowForm(selector, true);
    if (selector->Cancelled) return std::nullopt;
    graphics::BrushChoice choice;
    choice.CentreOnMouse = selector->CheckBox1->isChecked();
    choice.Width = selector->PenWidth;
    choice.Height = selector->PenHeight;
    choice.PenPatternEntry = selector->ItemShape(selector->SelectedPenFill);
    choice.FillPatternEntry = selector->ItemShape(selector->SelectedFill);
    // The first and any other entry but the second count as kind 0.
    choice.FillKind = selector->ComboBox2->currentIndex() == 1 ? 1 : 0;
    choice.GradientStyle = selector->GradientStyleIndex();
    return choice;
  }
  // The gradient reads the selector's rotation, repeats and dithering.
  void BuildGradient(std::vector<uint8_t>& levels, int width, int height, int style, bool dithered) override {
    // Without a selector the levels are left as the caller passed them.
    if (auto* selector = Selector()) selector->BuildPaintGradient(levels, width, height, style, dithered);
  }
  graphics::GradientSettings CurrentGradientSettings() override {
    auto* selector = Selector();
    return selector ? selector->PaintGradientSettings() : graphics::GradientSettings{};
  }
  // Gives the largest whole zoom at which the entire picture fits into the view, but at least 1.
  // For a 256 by 192 picture in an 800 by 500 view the width allows 3 and the height 2, so the
  // result is 2.
  int NewImageZoom() override {
    if (!f_.area_) return 1;
    const QSize s = f_.area_->viewport()->size();
    return std::max(1, std::min(s.width() / graphics::kScrWidth, s.height() / graphics::kScrHeight));
  }

 private:
  // Kept once found: the fill asks for the gradient's settings at every point.
  TBrushSelectorForm* Selector() {
    // The QPointer turns null if the selector is destroyed, and the next call then looks it up
    // again instead of using a dead pointer.
    if (!selector_) selector_ = TApplication::Instance().FindAs<TBrushSelectorForm>(QStringLiteral("BrushSelectorForm"));
    return selector_;
  }
  TScrPaintForm& f_;
  QPointer<TBrushSelectorForm> selector_;
};

// --- The view ---------------------------------------------------------------------------

TPaintViewArea::TPaintViewArea(TScrPaintForm& form) : QAbstractScrollArea(&form), form_(form) {
  setObjectName(QStringLiteral("ScrollBox1"));
  // With tracking on, moves arrive without a pressed button too, which the cursor shape and the
  // status line rely on.
  viewport()->setMouseTracking(true);
  // Qt does not clear the viewport before painting with this set, so paintEvent has to cover every
  // pixel. It does so by filling the whole viewport before it draws the picture.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
}

// Copies the view's scroll state into the bars. The view is the master here; scrollContentsBy
// carries the values the other way when the user moves a bar.
void TPaintViewArea::SyncScrollBars() {
  const graphics::PaintView& v = form_.View();
  // Setting a range or value can call scrollContentsBy at once. Without the flag that would write
  // half-updated bar values back into the view and start another render, which ends up here again.
  syncing_ = true;
  // The range comes before the value, since a scroll bar clamps its value to the range in force.
  // With an old range of 0 to 100, a new value of 300 would end up as 100.
  horizontalScrollBar()->setRange(0, v.ScrollMaxX());
  horizontalScrollBar()->setPageStep(v.ClientWidth);
  horizontalScrollBar()->setValue(v.ScrollX);
  verticalScrollBar()->setRange(0, v.ScrollMaxY());
  verticalScrollBar()->setPageStep(v.ClientHeight);
  verticalScrollBar()->setValue(v.ScrollY);
  syncing_ = false;
}

void TPaintViewArea::scrollContentsBy(int, int) {
  if (syncing_) return;
  graphics::PaintView& v = form_.View();
  // The bars' absolute positions are taken, not the distances passed in, so view and bars cannot
  // drift apart.
  v.ScrollX = horizontalScrollBar()->value();
  v.ScrollY = verticalScrollBar()->value();
  form_.RenderPaintImage();
}

void TPaintViewArea::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const graphics::PaintView& v = form_.View();
  p.fillRect(viewport()->rect(), palette().color(QPalette::Window));
  if (v.Bitmap.empty()) return;
  // The image borrows the view's bitmap, one byte to a pixel. The line length is given because
  // QImage otherwise expects lines padded to a multiple of four bytes, which would slant a picture
  // 258 pixels wide.
  QImage image(v.Bitmap.data(), v.BitmapWidth, v.BitmapHeight, v.BitmapWidth, QImage::Format_Indexed8);
  static QList<QRgb> table;
  // The colour table is filled from ViewPalette at each paint, so changed view colours show with
  // the next repaint.
  table = QList<QRgb>(v.ViewPalette.begin(), v.ViewPalette.end());
  image.setColorTable(table);
  // The scroll position is subtracted from the place of the bitmap. A left edge at 10 + 4 with a
  // scroll of 30 gives -16, so the first 16 columns are cut off by the viewport.
  p.drawImage(v.ControlLeft + v.DIBLeft - v.ScrollX, v.ControlTop + v.DIBTop - v.ScrollY, image);
}

void TPaintViewArea::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  form_.View().Resize(viewport()->width(), viewport()->height());
  // A resize can come before the first picture exists, as the first one is made in showEvent. The
  // view still learns its size then, but there is nothing to render.
  if (form_.Paint().CurrentTab >= 0) form_.RenderPaintImage();
}

void TPaintViewArea::mousePressEvent(QMouseEvent* e) {
  const Point at = form_.View().ToView(e->position().toPoint().x(), e->position().toPoint().y());
  form_.Tools().MouseDown(ButtonOf(e->button()), e->modifiers() & Qt::ShiftModifier,
                          e->modifiers() & Qt::ControlModifier, at.X, at.Y);
  // The grab keeps moves and the release coming to the view when the drag leaves it, so a stroke
  // started here also ends here.
  viewport()->grabMouse();
}

void TPaintViewArea::mouseMoveEvent(QMouseEvent* e) {
  const Point at = form_.View().ToView(e->position().toPoint().x(), e->position().toPoint().y());
  graphics::PaintTools& tools = form_.Tools();
  tools.MouseMove(e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::ControlModifier, at.X, at.Y);
  // The pointer shape is read after MouseMove, which may change it for the new position.
  switch (tools.Pointer) {
    case graphics::PaintPointer::Arrow: viewport()->setCursor(Qt::ArrowCursor); break;
    case graphics::PaintPointer::Cross: viewport()->setCursor(Qt::CrossCursor); break;
    case graphics::PaintPointer::Hand: viewport()->setCursor(Qt::PointingHandCursor); break;
    case graphics::PaintPointer::Blank: viewport()->setCursor(Qt::BlankCursor); break;
  }
  form_.UpdateStatus();
}

void TPaintViewArea::mouseReleaseEvent(QMouseEvent* e) {
  // The grab is given up before the tool acts, so that a window opened from MouseUp can receive
  // the mouse.
  viewport()->releaseMouse();
  const Point at = form_.View().ToView(e->position().toPoint().x(), e->position().toPoint().y());
  form_.Tools().MouseUp(at.X, at.Y);
  form_.UpdateStatus();
  // A stroke can add an undo step or make a selection, so menu items, speed buttons and their
  // shortcuts are brought up to date right after it.
  form_.OnEnterMenuLoop();
  setFocus();
}

void TPaintViewArea::wheelEvent(QWheelEvent* e) {
  // Zooms, and passes the event on to the window (where the same notch is
  // too close to zoom again).
  form_.WheelNotch(e);
  e->ignore();
}

bool TPaintViewArea::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
    // MouseInView is set before the two calls below, as StatusBar1DrawPanel passes it on to decide
    // whether there is an attribute under the pointer. The event still goes to the base class
    // afterwards.
    form_.View().MouseInView = e->type() == QEvent::Enter;
    if (form_.Paint().CurrentTab >= 0) form_.RenderPaintImage();
    form_.UpdateStatus();
  }
  return QAbstractScrollArea::viewportEvent(e);
}

// --- The window -------------------------------------------------------------------------

TScrPaintForm::TScrPaintForm(Spectrum& zx, Settings& settings, FileUi& ui)
    : TForm(QStringLiteral("ScrPaintForm")), zx_(zx), settings_(settings), ui_(ui), services_(std::make_unique<Services>(*this)) {
  // The order matters: the engine is given the services made in the initialiser list, the view
  // needs the engine, and the tools need both. The callbacks set below use tools_ and text_, so
  // those must exist by then.
  paint_ = std::make_unique<graphics::ScrPaint>(ui, zx.Transfer, services_.get());
  view_ = std::make_unique<graphics::PaintView>(*paint_);
  tools_ = std::make_unique<graphics::PaintTools>(*paint_, *view_);
  text_ = std::make_unique<graphics::TextTool>(*paint_);
  text_->WindowsFontName = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString();
  text_->DrawDesktopText = DrawDesktopText;
  // The Text tool: a click places the Create Text window (asked of the window
  // registry, made the first time), a drag moves the text.
  tools_->PlaceText = [this](Point image, Point viewBelow) { PlaceTextWindow(image, viewBelow); };
  // The new position is stored first, because RenderTextToImage takes no position of its own and
  // draws from TextX and TextY.
  tools_->MoveText = [this](Point image) {
    text_->TextX = image.X, text_->TextY = image.Y;
    text_->RenderTextToImage();
  };
  tools_->CloseText = [] {
    if (TForm* text = TApplication::Instance().Made(QStringLiteral("TextForm")); text && text->isVisible()) text->close();
  };
  tools_->TextPoint = [this] { return Point{text_->TextX, text_->TextY}; };
  tools_->ColoursChanged = [this] { DrawColourPanel(); };
  setWindowTitle(QStringLiteral("ZOVODO$ Vavivevi"));
  BuildMenus();
  BuildToolBar();
  // Wide enough for both tool bars: nothing hides behind their overflow
  // arrows at the first start.
  resize(std::max({760, toolBar_->sizeHint().width(), toolBar2_->sizeHint().width()}), 560);

  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(2, 2, 2, 2);
  auto* side = new QVBoxLayout;
  // The panel has three bands, which Paint and Press must divide alike: 0 to 119 holds eight
  // colour rows of 15 pixels, normal on the left and bright on the right; 120 to 149 shows the
  // current ink on the current paper; from 150 on is the FLASH switch.
  auto* colour = new TPaintPanel(42, 160, central);
  colour->setObjectName(QStringLiteral("FastIMG3"));
  colour->Paint = [this](QPainter& p) {
    const graphics::ScrPaint& s = *paint_;
    for (int c = 0; c < 8; ++c) {
      p.fillRect(0, c * 15, 21, 15, Colour(s, c));
      p.fillRect(21, c * 15, 21, 15, Colour(s, c + 8));
    }
    const int b = s.CurBright ? 8 : 0;
    p.fillRect(0, 120, 42, 30, Colour(s, s.CurPaper + b));
    p.fillRect(10, 129, 23, 12, Colour(s, s.CurInk + b));
    p.setPen(Qt::black);
    for (int c = 1; c < 8; ++c) p.drawLine(0, c * 15, 41, c * 15);
    p.drawLine(0, 120, 41, 120);
    p.drawLine(0, 150, 41, 150);
    p.drawRect(0, 0, 41, 159);
    // The strip swaps its black and white only while FLASH is on and the view is in its second
    // phase, so it blinks in step with the picture. With FLASH off it stays black on white.
    const bool lit = s.CurFlash && view_->FlashPhase;
    p.fillRect(1, 151, 40, 8, lit ? Colour(s, 8) : Colour(s, 15));
    DrawSpectrumText(p, RomFont(), 1, 152, "FLASH", lit ? Colour(s, 15) : Colour(s, 8), std::nullopt);
  };
  colour->Press = [this](QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    graphics::ScrPaint& s = *paint_;
    // The row gives the colour and the column the brightness. A left click at 30, 50 sets bright
    // and ink 50 / 15 = 3, magenta; any other button sets the paper instead. Clicks on the sample
    // from 120 to 149 change nothing.
    if (at.y() < 120) {
      s.CurBright = at.x() >= 22 ? 1 : 0;
      (e->button() == Qt::LeftButton ? s.CurInk : s.CurPaper) = std::clamp(at.y() / 15, 0, 7);
    } else if (at.y() >= 150) {
      s.CurFlash ^= 1;
    }
    DrawColourPanel();
  };
  colourPanel_ = colour;
  auto* mask = new TPaintPanel(42, 12, central);
  mask->setObjectName(QStringLiteral("FastIMG4"));
  mask->Paint = [this](QPainter& p) {
    const graphics::ScrPaint& s = *paint_;
    p.fillRect(0, 0, 42, 12, Colour(s, 15));
    p.setPen(Qt::black);
    p.drawRect(0, 0, 41, 11);
    const char* letters[] = {"I", "P", "B", "F"};
    for (int i = 0; i < 4; ++i) {
      // Bit 0 stands for ink, bit 1 for paper, bit 2 for bright and bit 3 for flash. A letter is
      // black when its attribute gets painted and grey when it is masked off.
      const bool on = s.AttrMask & (1 << i);
      DrawSpectrumText(p, RomFont(), 1 + 10 * i, 3, letters[i], on ? Colour(s, 8) : Colour(s, 7), std::nullopt);
    }
  };
  mask->Press = [this](QMouseEvent* e) {
    const int x = e->position().toPoint().x();
    // The letters are 10 pixels apart, so x picks the bit to flip. A click at 25 gives 4, bright,
    // and turns a mask of 15 into 11.
    paint_->AttrMask ^= x > 30 ? 8 : x > 20 ? 4 : x > 10 ? 2 : 1;
    // The engine derives its paint mode from the mask, so this call has to follow each change of
    // AttrMask.
    paint_->UpdatePaintMode();
    DrawColourPanel();
  };
  maskPanel_ = mask;
  auto* thumb = new TPaintPanel(kThumbWidth, kThumbHeight, central);
  thumb->setObjectName(QStringLiteral("FastIMG6"));
  thumb->Paint = [this](QPainter& p) {
    const platform::TFastDIB& t = navigator_.Thumbnail;
    // The image only borrows the thumbnail's memory for the length of the drawing. The rows of
    // this 32-bit bitmap are used in the order they are stored, without the flip that the palette
    // picture needs.
    p.drawImage(0, 0, QImage(t.Bits(), t.Width(), t.Height(), static_cast<qsizetype>(t.BytesPerLine()),
                             QImage::Format_RGB32));
  };
  thumb->Enter = [this] { ShowNavigator(); };
  thumb->Press = [this](QMouseEvent*) { ShowNavigator(); };
  // ShowNavigator does nothing while the navigator is not armed, so leaving the thumbnail is what
  // lets the next entry open it again.
  thumb->Leave = [this] { navigator_.NavigatorArmed = true; };
  thumbnail_ = thumb;
  // The pen and fill previews; a click chooses them in the brush selector.
  auto preview = [this, central](const char* name, int kind) {
    auto* panel = new TPaintPanel(42, 42, central);
    panel->setObjectName(QString::fromLatin1(name));
    panel->Paint = [this, kind](QPainter& p) {
      // A fresh bitmap for each paint means that the preview shows the engine's present shape, and
      // an update() is enough after a change.
      platform::TFastDIB bmp(42, 42, 32);
      paint_->DrawShapePreview(bmp, kind);
      p.drawImage(0, 0, QImage(bmp.Bits(), bmp.Width(), bmp.Height(), static_cast<qsizetype>(bmp.BytesPerLine()),
                               QImage::Format_RGB32));
    };
    panel->Press = [this, kind, panel](QMouseEvent*) {
      if (kind == 2)
        paint_->FastIMG2Click();
      else
        paint_->FastIMG5Click();
      // The click may have changed the shape through the brush selector, so the panel draws itself
      // anew once the call is back.
      panel->update();
    };
    return panel;
  };
  side->addWidget(colour);
  side->addWidget(mask);
  side->addSpacing(6);
  side->addWidget(preview("FastIMG2", 2));
  side->addWidget(preview("FastIMG5", 1));
  side->addSpacing(6);
  side->addWidget(thumb);
  side->addStretch(1);
  row->addLayout(side);

  auto* main = new QVBoxLayout;
  tabs_ = new QTabBar(central);
  tabs_->setObjectName(QStringLiteral("TabControl1"));
  tabs_->setExpanding(false);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    // SyncTabs adds, removes and selects tabs, which sends this signal too; only a change made by
    // the user may switch the picture. The index is -1 when the last tab goes.
    if (syncingTabs_ || index < 0) return;
    tools_->ChangeTab(index);
    AfterImageCommand();
  });
  main->addWidget(tabs_);
  area_ = new TPaintViewArea(*this);
  main->addWidget(area_, 1);
  row->addLayout(main, 1);
  setCentralWidget(central);

  for (size_t i = 0; i < status_.size(); ++i) {
    // Panel 2 must be a TAttrStatusPanel, because StatusBar1DrawPanel and StatusSwatch cast it to
    // that type without a test.
    status_[i] = i == 2 ? new TAttrStatusPanel(this) : new QLabel(this);
    status_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
  }
  status_[0]->setMinimumWidth(110);
  status_[2]->setFixedWidth(196);
  statusBar()->setFixedHeight(kStatusBarHeight);
  statusBar()->addWidget(status_[0]);
  statusBar()->addWidget(status_[1], 1);
  statusBar()->addPermanentWidget(status_[2]);

  // One tick each 80 ms, about twelve a second. The timer is only set up here; showEvent starts
  // it.
  timer_.setInterval(80);
  connect(&timer_, &QTimer::timeout, this, [this] { TimerTick(); });
}

std::span<const uint8_t> TScrPaintForm::Memory() const { return zx_.M().Memory; }

TScrPaintForm::~TScrPaintForm() {
  timer_.stop();
  // The engine calls back into the window while it goes: not any more.
  tools_->CloseText = nullptr;
}

// The menus' design: component name, parent, caption, Tag, shortcut, flags.
constexpr uint32_t kSub = mfSubmenu, kSep = mfSeparator, kCheck = mfCheckable;
// The names are keys: Parent refers to one, and OnEnterMenuLoop and UpdateRecentMenu look items up
// by them, so each must be unique, down to the case in SaveAs1 and Saveas1. Each submenu stands
// above its items. The number is the tag that Command switches on, 0 where there is nothing to
// run; 101 to 110 are the ten recent files.
constexpr MenuItemDef kPaintMenus[] = {
    {"File1", "", "&File", 0, "", kSub},
    {"New1", "File1", "New...", 1, "", 0},
    {"Close1", "File1", "Close", 46, "", 0},
    {"Open1", "File1", "Open...", 2, "", 0},
    {"Recent1", "File1", "Recent", 0, "", kSub},
    {"Item1", "Recent1", "Item1", 101, "", 0},
    {"Item2", "Recent1", "Item2", 102, "", 0},
    {"Item3", "Recent1", "Item3", 103, "", 0},
    {"Item4", "Recent1", "Item4", 104, "", 0},
    {"Item5", "Recent1", "Item5", 105, "", 0},
    {"Item6", "Recent1", "Item6", 106, "", 0},
    {"Item7", "Recent1", "Item7", 107, "", 0},
    {"Item8", "Recent1", "Item8", 108, "", 0},
    {"Item9", "Recent1", "Item9", 109, "", 0},
    {"Item10", "Recent1", "Item10", 110, "", 0},
    {"N1", "File1", "-", 0, "", kSep},
    {"Save1", "File1", "Save", 3, "", 0},
    {"SaveAs1", "File1", "Save As...", 4, "", 0},
    {"N2", "File1", "-", 0, "", kSep},
    {"Import1", "File1", "Import...", 5, "", 0},
    {"GrabfromDisplayOutput1", "File1", "Grab from Display Output", 6, "", 0},
    {"SendtoCurrentScreen1", "File1", "Send to Current Screen", 57, "", 0},
    {"SendtoTape1", "File1", "Send to Tape", 58, "", 0},
    {"PacktoMemory1", "File1", "Pack to Memory", 62, "", 0},
    {"PacktoTape1", "File1", "Pack to Tape", 63, "", 0},
    {"N3", "File1", "-", 0, "", kSep},
    {"Exit1", "File1", "Exit", 7, "Ctrl+I", 0},
    {"Edit1", "", "&Edit", 0, "", kSub},
    {"Undo1", "Edit1", "Undo", 8, "Ctrl+Z", 0},
    {"Redo1", "Edit1", "Redo", 56, "Ctrl+Alt+Z", 0},
    {"N4", "Edit1", "-", 0, "", kSep},
    {"Cut1", "Edit1", "Cut", 9, "Ctrl+X", 0},
    {"Copy1", "Edit1", "Copy", 10, "Ctrl+C", 0},
    {"Paste1", "Edit1", "Paste", 11, "Ctrl+V", 0},
    {"PasteTransparent1", "Edit1", "Paste Transparent", 47, "Ctrl+E", 0},
    {"Clear1", "Edit1", "Clear", 12, "Del", 0},
    {"N5", "Edit1", "-", 0, "", kSep},
    {"Copybitmap1", "Edit1", "Copy bitmap", 53, "Ctrl+Alt+C", 0},
    {"Pastebitmap1", "Edit1", "Paste bitmap", 54, "Ctrl+Alt+V", 0},
    {"N6", "Edit1", "-", 0, "", kSep},
    {"Paint1", "Edit1", "Paint", 0, "", kSub},
    {"Pixels1", "Paint1", "Pixels", 13, "", kCheck},
    {"Attributes1", "Paint1", "Attributes", 0, "", kSub},
    {"All1", "Attributes1", "All", 48, "", 0},
    {"N7", "Attributes1", "-", 0, "", kSep},
    {"Ink1", "Attributes1", "Ink", 49, "", kCheck},
    {"Paper1", "Attributes1", "Paper", 50, "", kCheck},
    {"Bright1", "Attributes1", "Bright", 51, "", kCheck},
    {"Flash1", "Attributes1", "Flash", 52, "", kCheck},
    {"View1", "", "&View", 0, "", kSub},
    {"Grid1", "View1", "Grid", 15, "", kCheck},
    {"Setgridsize1", "View1", "Set grid size...", 16, "", 0},
    {"Snaptogrid1", "View1", "Snap to grid", 17, "", kCheck},
    {"N8", "View1", "-", 0, "", kSep},
    {"Zoomin1", "View1", "Zoom in", 18, "", 0},
    {"Zoomout1", "View1", "Zoom out", 19, "", 0},
    {"N9", "View1", "-", 0, "", kSep},
    {"ShowAttributes1", "View1", "Show Attributes", 21, "", kCheck},
    {"ShowBrushShapes1", "View1", "Show Brush Shapes", 22, "", kCheck},
    {"Mousecursor1", "View1", "Mouse cursor", 0, "", kSub},
    {"Windowspointer1", "Mousecursor1", "Windows pointer", 59, "", kCheck},
    {"Crosshair1", "Mousecursor1", "Crosshair", 60, "", kCheck},
    {"None1", "Mousecursor1", "None", 61, "", kCheck},
    {"Image1", "", "&Image", 0, "", kSub},
    {"Flip1", "Image1", "Flip", 23, "", 0},
    {"Mirror1", "Image1", "Mirror", 24, "", 0},
    {"Invertpixels1", "Image1", "Invert pixels", 26, "", 0},
    {"Attributes2", "Image1", "Attributes", 0, "", kSub},
    {"InvertINKPAPER1", "Attributes2", "Invert INK/PAPER", 27, "", 0},
    {"RemoveBRIGHT1", "Attributes2", "Remove BRIGHT", 28, "", 0},
    {"RemoveFLASH1", "Attributes2", "Remove FLASH", 29, "", 0},
    {"Optimisefortape1", "Image1", "Optimise for tape", 20, "", 0},
    {"Selection1", "", "&Selection", 0, "", kSub},
    {"Selectall1", "Selection1", "Select all", 37, "Ctrl+A", 0},
    {"Selectnone1", "Selection1", "Select none", 38, "Ctrl+D", 0},
    {"Defineselection1", "Selection1", "Define selection...", 55, "Ctrl+S", 0},
    {"N10", "Selection1", "-", 0, "", kSep},
    {"Load1", "Selection1", "Load...", 39, "", 0},
    {"Saveas1", "Selection1", "Save as...", 40, "", 0},
    {"N11", "Selection1", "-", 0, "", kSep},
    {"Expand1", "Selection1", "Expand", 41, "", 0},
    {"Shrink1", "Selection1", "Shrink", 42, "", 0},
    {"Maketransparent1", "Selection1", "Make transparent", 43, "", 0},
    {"ShowMarquee1", "Selection1", "Show Marquee", 44, "", kCheck},
    {"Help1", "", "&Help", 0, "", kSub},
    {"Contents1", "Help1", "Contents", 45, "F1", 0},
};

void TScrPaintForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  BuildMenu(kPaintMenus, bar);
  // An action group is exclusive by default, so checking one of the three pointer items clears the
  // other two.
  auto* pointers = new QActionGroup(this);
  for (const char* name : {"Windowspointer1", "Crosshair1", "None1"}) pointers->addAction(Item(QString::fromLatin1(name)));
  QMenu *file = Menu(QStringLiteral("File1")), *edit = Menu(QStringLiteral("Edit1")), *view = Menu(QStringLiteral("View1")),
        *image = Menu(QStringLiteral("Image1")), *sel = Menu(QStringLiteral("Selection1")),
        *help = Menu(QStringLiteral("Help1"));
  // States are worked out when a menu is about to open, so its items fit the picture of that
  // moment.
  for (QMenu* m : {file, edit, view, image, sel, help})
    connect(m, &QMenu::aboutToShow, this, [this] { OnEnterMenuLoop(); });
  for (QAction* a : bar->actions()) a->setShortcutContext(Qt::WindowShortcut);
}

void TScrPaintForm::BuildToolBar() {
  toolBar_ = addToolBar(QStringLiteral("ToolBar1"));
  toolBar_->setObjectName(QStringLiteral("ToolBar1"));
  // Makes one speed button with the tag of the matching menu item, so both run the same command.
  // Its name goes into speed_, where Action finds it when the states are set.
  auto speed = [this](const QString& name, const QString& text, const QString& hint, int tag, bool checkable = false) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setCheckable(checkable);
    BindCommand(a, tag);
    toolBar_->addAction(a);
    speed_[name] = a;
    return a;
  };
  speed(QStringLiteral("SpeedNew"), QStringLiteral("New"), QStringLiteral("New SCREEN$"), 1);
  speed(QStringLiteral("SpeedOpen"), QStringLiteral("Open"), QStringLiteral("Load a SCREEN$ image"), 2);
  speed(QStringLiteral("SpeedSave"), QStringLiteral("Save"), QStringLiteral("Save the current SCREEN$ image"), 3);
  speed(QStringLiteral("SpeedImport"), QStringLiteral("Import"), QStringLiteral("Import image"), 5);
  toolBar_->addSeparator();
  speed(QStringLiteral("SpeedUndo"), QStringLiteral("Undo"), QStringLiteral("Undo"), 8);
  speed(QStringLiteral("SpeedRedo"), QStringLiteral("Redo"), QStringLiteral("Redo"), 56);
  speed(QStringLiteral("SpeedCut"), QStringLiteral("Cut"), QStringLiteral("Cut"), 9);
  speed(QStringLiteral("SpeedCopy"), QStringLiteral("Copy"), QStringLiteral("Copy"), 10);
  speed(QStringLiteral("SpeedPaste"), QStringLiteral("Paste"), QStringLiteral("Paste"), 11);
  speed(QStringLiteral("SpeedClear"), QStringLiteral("Clear"), QStringLiteral("Clear"), 12);
  toolBar_->addSeparator();
  speed(QStringLiteral("SpeedGrid"), QStringLiteral("Grid"), QStringLiteral("Show or hide the grid"), 15, true);
  speed(QStringLiteral("SpeedSnap"), QStringLiteral("Snap"), QStringLiteral("Snap to grid"), 17, true);
  speed(QStringLiteral("SpeedAttrs"), QStringLiteral("Attrs"), QStringLiteral("Show or hide the attributes"), 21, true);
  speed(QStringLiteral("SpeedPens"), QStringLiteral("Pens"), QStringLiteral("Show or hide pen shapes"), 22, true);
  speed(QStringLiteral("SpeedOptimise"), QStringLiteral("Optimise"), QStringLiteral("Optimise for tape"), 20);
  // Passing over the top tool bar refreshes its buttons' states before a click.
  toolBar_->setAttribute(Qt::WA_Hover);
  toolBar_->installEventFilter(new TMouseMoveFilter(toolBar_, [this] { OnEnterMenuLoop(); }));

  addToolBarBreak();
  auto* tools = addToolBar(QStringLiteral("Tools"));
  tools->setObjectName(QStringLiteral("ToolBar2"));
  toolBar2_ = tools;
  struct Item {
    const char* caption;
    int tag;
  };
  // number is the button's place in toolButtons_ and part of its object name, tag the tool it
  // starts with, and popup an index into the table in ChooseToolItem, or -1 for a button without a
  // menu. In the list below, each starting tag is that of the button's first item, whose caption
  // it also shows.
  struct Button {
    int number, tag, popup;
    std::vector<Item> items;
  };
  const Button buttons[] = {
      {12, 20, 6, {{"Pan/Scroll", 20}, {"Pan/Scroll with Attrs", 21}, {"Rotate", 22}, {"Rotate with Attrs", 23}, {"Skew", 24}, {"Skew with Attrs", 25}}},
      {1, 1, 0, {{"Freehand", 1}, {"Free Connected", 2}, {"Clone Brush", 5}}},
      {5, 19, 5, {{"Attribute paint", 19}, {"Colour picker", 18}}},
      {4, 6, 1, {{"Lines", 6}, {"Curves", 7}}},
      {6, 8, 2, {{"Rectangle", 8}, {"Ellipse", 9}, {"Circle", 10}, {"Polygon", 11}}},
      {8, 12, 3, {{"Select", 12}, {"Select freehand", 13}, {"Magic wand", 14}}},
      {7, 4, -1, {{"Text", 4}}},
      {2, 17, -1, {{"Flood fill", 17}}},
  };
  for (const Button& b : buttons) {
    auto* button = new QToolButton(tools);
    button->setObjectName(QStringLiteral("ToolButton%1").arg(b.number));
    // The button carries its tool in this property. ChooseToolItem replaces it when a menu item is
    // picked, and ToolButton1Click reads it, so the button keeps the last tool chosen from its
    // menu.
    button->setProperty("tag", b.tag);
    button->setCheckable(true);
    button->setText(QString::fromLatin1(b.items.front().caption));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (b.popup >= 0) {
      auto* menu = new QMenu(button);
      for (const Item& item : b.items) {
        QAction* a = menu->addAction(QString::fromLatin1(item.caption));
        a->setProperty("tag", item.tag);
        a->setProperty("popupTag", b.popup);
        // This name is how ImportDoneHook finds the action to switch to the Select tool.
        if (b.number == 8 && item.tag == 12) a->setObjectName(QStringLiteral("Select1"));
        connect(a, &QAction::triggered, this, [this, a] { ChooseToolItem(a); });
      }
      if (b.number == 6) {
        menu->addSeparator();
        QAction* outline = menu->addAction(QStringLiteral("Draw Outline"));
        QAction* filled = menu->addAction(QStringLiteral("Filled"));
        outline->setObjectName(QStringLiteral("DrawOutline1"));
        filled->setObjectName(QStringLiteral("Filled1"));
        // These two are settings, not tools, so they have no tag and go to CheckBox1Click, which
        // flips the engine's flags.
        for (QAction* a : {outline, filled}) {
          a->setCheckable(true);
          connect(a, &QAction::triggered, this, [this, a] { CheckBox1Click(a); });
        }
      }
      button->setMenu(menu);
      // A click on the button's face selects its current tool, and only the arrow beside it opens
      // the menu.
      button->setPopupMode(QToolButton::MenuButtonPopup);
      // As wide as its widest item, so the bar keeps its length whichever
      // item is chosen.
      int widest = 0;
      for (const Item& item : b.items) {
        button->setText(QString::fromLatin1(item.caption));
        widest = std::max(widest, button->sizeHint().width());
      }
      button->setText(QString::fromLatin1(b.items.front().caption));
      button->setMinimumWidth(widest);
    }
    connect(button, &QToolButton::clicked, this, [this, button] { ToolButton1Click(button); });
    tools->addWidget(button);
    toolButtons_[static_cast<size_t>(b.number)] = button;
  }
  tools->addSeparator();
  zoomOut_ = new QToolButton(tools);
  zoomOut_->setObjectName(QStringLiteral("ToolButton11"));
  zoomOut_->setText(QStringLiteral("Zoom -"));
  // The zoom buttons run menu commands 18 and 19 and are not checkable, so they stay out of the
  // tool selection in ToolButton1Click.
  connect(zoomOut_, &QToolButton::clicked, this, [this] { MenuItemClick(19, zoomOut_); });
  auto* zoomIn = new QToolButton(tools);
  zoomIn->setObjectName(QStringLiteral("ToolButton10"));
  zoomIn->setText(QStringLiteral("Zoom +"));
  connect(zoomIn, &QToolButton::clicked, this, [this, zoomIn] { MenuItemClick(18, zoomIn); });
  tools->addWidget(zoomOut_);
  tools->addWidget(zoomIn);
  toolButtons_[11] = zoomOut_;
  toolButtons_[10] = zoomIn;
}

// Menu items are searched first, then the speed buttons, so a list of states can mix the names of
// both. An unknown name gives null, which callers test before use.
QAction* TScrPaintForm::Action(const QString& name) const {
  if (QAction* a = Item(name)) return a;
  const auto it = speed_.find(name);
  return it == speed_.end() ? nullptr : it->second;
}

QToolButton* TScrPaintForm::ToolButton(int n) const {
  return n >= 0 && n < static_cast<int>(toolButtons_.size()) ? toolButtons_[static_cast<size_t>(n)] : nullptr;
}

void TScrPaintForm::ToolButton1Click(QToolButton* button) {
  // The tool buttons are in no button group, so the others are released by hand. The list holds
  // the eight tools and leaves out 10 and 11, the zoom buttons.
  for (int n : {1, 2, 4, 5, 6, 7, 8, 12}) toolButtons_[static_cast<size_t>(n)]->setChecked(false);
  // A click on the button that is already down has just toggled it up; this presses it again, so
  // one tool is always shown as chosen.
  button->setChecked(true);
  currentToolButton_ = button;
  tools_->SelectTool(button->property("tag").toInt());
  UpdateStatus();
}

void TScrPaintForm::ChooseToolItem(QAction* item) {
  // Maps a popup number to its button; -1 marks a popup without one. Picking "Curves", with tag 7
  // and popup 1, leads to button 4, which takes that tag and caption and is then clicked, so that
  // tool 7 is selected.
  static constexpr int kButtonOfPopup[] = {1, 4, 6, 8, -1, 5, 12};
  const int popup = item->property("popupTag").toInt();
  if (popup < 0 || popup > 6 || kButtonOfPopup[popup] < 0) return;
  QToolButton* button = toolButtons_[static_cast<size_t>(kButtonOfPopup[popup])];
  button->setProperty("tag", item->property("tag"));
  button->setText(item->text());
  ToolButton1Click(button);
}

void TScrPaintForm::CheckBox1Click(QAction* sender) {
  const bool filledItem = sender->objectName() == QLatin1String("Filled1");
  // The engine's flag is the truth and the check mark is set from it, whatever Qt did to the mark
  // on the click.
  bool& mine = filledItem ? paint_->Filled : paint_->DrawOutline;
  const bool other = filledItem ? paint_->DrawOutline : paint_->Filled;
  mine = !mine;
  sender->setChecked(mine);
  // At least one of the two stays on: turning off the last turns the other on.
  if (!mine && !other)
    if (auto* item = findChild<QAction*>(filledItem ? QStringLiteral("DrawOutline1") : QStringLiteral("Filled1")))
      CheckBox1Click(item);
}

void TScrPaintForm::EnableToolButtons(bool enable) {
  // Button 7, Text, is left out and stays usable while the text window is open, and so does flood
  // fill's neighbour in the list below only through its own number 2.
  for (int n : {1, 2, 4, 5, 6, 8}) toolButtons_[static_cast<size_t>(n)]->setEnabled(enable);
}

void TScrPaintForm::RenderPaintImage() {
  // Everything below reads the current image, so without one there is nothing to do.
  if (paint_->CurrentTab < 0) return;
  // Updates are held back while the bars change, so the area is painted once, with bitmap and
  // scroll bars in agreement. Render comes before SyncScrollBars because the bars take their
  // limits from the view.
  area_->setUpdatesEnabled(false);
  view_->Render(view_->ShowAttributes, tools_->Overlay());
  area_->SyncScrollBars();
  area_->setUpdatesEnabled(true);
  area_->viewport()->update();
  // 1 is the smallest zoom, so there is no way further out from there.
  zoomOut_->setEnabled(paint_->CurrentImage().Zoom > 1);
  setWindowTitle(QString::fromStdString(paint_->Caption));
  SyncTabs();
}

// Tabs are matched to images by position alone. When B of A, B and C is closed, the last tab is
// removed and the second is renamed to C, so no tab has to be traced to its image. The flag keeps
// these changes from being taken as the user's choice of a tab.
void TScrPaintForm::SyncTabs() {
  syncingTabs_ = true;
  while (tabs_->count() > paint_->ImageCount()) tabs_->removeTab(tabs_->count() - 1);
  for (int i = 0; i < paint_->ImageCount(); ++i) {
    const QString caption = QString::fromStdString(paint_->Images[static_cast<size_t>(i)]->TabCaption);
    if (i >= tabs_->count())
      tabs_->addTab(caption);
    else if (tabs_->tabText(i) != caption)
      tabs_->setTabText(i, caption);
  }
  // The selection comes last, when the tab for the current image is sure to exist.
  if (paint_->CurrentTab >= 0) tabs_->setCurrentIndex(paint_->CurrentTab);
  syncingTabs_ = false;
}

// Follows commands that may open, close or rename pictures, and copies the engine's recent files
// into the settings. SyncTabs is called here although RenderPaintImage also does it, because
// rendering returns early when no picture is open.
void TScrPaintForm::AfterImageCommand() {
  settings_.ScrRecentFiles = paint_->RecentFiles;
  SyncTabs();
  RenderPaintImage();
}

void TScrPaintForm::DrawColourPanel() {
  colourPanel_->update();
  maskPanel_->update();
}

void TScrPaintForm::UpdateStatus() {
  if (paint_->CurrentTab < 0) return;
  // ViewPoint counts zoomed pixels, so dividing by the zoom gives the picture's own: 300 at zoom 4
  // is pixel 75. The lower limit of 1 keeps the division valid.
  const int z = std::max(paint_->CurrentImage().Zoom, 1);
  tools_->UpdatePaintStatus({view_->ViewPoint.X / z, view_->ViewPoint.Y / z});
  status_[0]->setText(QString::fromStdString(tools_->StatusTool));
  status_[1]->setText(QString::fromStdString(tools_->StatusInfo));
  StatusBar1DrawPanel({view_->ViewPoint.X / z, view_->ViewPoint.Y / z});
}

void TScrPaintForm::StatusBar1DrawPanel(Point p) {
  // The point given, not one stored after an earlier move.
  const auto attr = graphics::AttrUnderPointer(paint_->CurrentImage(), view_->MouseInView, p.X, p.Y);
  // The panel's rectangle runs from 4 below the bar's top to 2 above its bottom.
  graphics::AttrPanel panel = graphics::MakeAttrPanel(attr, statusBar()->height() - 6, paint_->Palette);
  auto* label = static_cast<TAttrStatusPanel*>(status_[2]);
  const platform::TFastDIB& s = panel.Swatch;
  // The swatch's memory belongs to the local panel and goes with it, while the label paints later;
  // copy() gives the label pixels of its own. An empty swatch becomes a null image, which the
  // label does not draw.
  label->Swatch = s.Empty() ? QImage()
                            : QImage(s.Bits(), s.Width(), s.Height(), static_cast<qsizetype>(s.BytesPerLine()),
                                     QImage::Format_RGB32)
                                  .copy();
  label->setText(QString::fromStdString(panel.Text));
  label->update();
}

QImage TScrPaintForm::StatusSwatch() const { return static_cast<TAttrStatusPanel*>(status_[2])->Swatch; }

// Only shows the flags and changes none. setChecked does not send triggered, so the outline and
// filled items do not run CheckBox1Click from here.
void TScrPaintForm::SetChecks() {
  auto check = [this](const char* name, bool on) {
    if (QAction* a = Action(QString::fromLatin1(name))) a->setChecked(on);
  };
  check("SpeedGrid", view_->ShowGrid);
  check("SpeedSnap", paint_->SnapToGrid);
  check("SpeedAttrs", view_->ShowAttributes);
  check("SpeedPens", view_->ShowPenShapes);
  if (QMenu* shapes = toolButtons_[6]->menu())
    for (QAction* a : shapes->actions()) {
      if (a->objectName() == QLatin1String("DrawOutline1")) a->setChecked(paint_->DrawOutline);
      if (a->objectName() == QLatin1String("Filled1")) a->setChecked(paint_->Filled);
    }
}

void TScrPaintForm::OnEnterMenuLoop() {
  // The recent files do not depend on an open picture, so they are handled before the early
  // return.
  UpdateRecentMenu();
  if (paint_->CurrentTab < 0) return;
  const graphics::TScrImage& im = paint_->CurrentImage();
  const bool sel = im.HasSelection;
  // The states are gathered by name first and applied in one loop below. An absent check value
  // leaves the item's mark alone, which suits items that are not checkable.
  std::vector<MenuItemState> states;
  auto state = [&states](const char* name, bool enabled, std::optional<bool> checked = std::nullopt) {
    MenuItemState s;
    s.Name = name;
    s.Enabled = enabled;
    s.Checked = checked;
    states.push_back(s);
  };
  state("Save1", im.Modified);
  // The last picture cannot be closed from the menu.
  state("Close1", paint_->ImageCount() > 1);
  for (const char* name : {"Cut1", "Copy1", "Clear1", "Selectnone1", "Expand1", "Shrink1", "Maketransparent1"})
    state(name, sel);
  for (const char* name : {"SpeedCut", "SpeedCopy", "SpeedClear"}) state(name, sel);
  for (const char* name : {"Paste1", "PasteTransparent1", "SpeedPaste"}) state(name, paint_->ClipHasData);
  // Modes 1 and 2 both count as painting pixels; command 13 goes from either to 0 and from 0 to 2.
  state("Pixels1", true, paint_->PaintMode == 1 || paint_->PaintMode == 2);
  state("ShowAttributes1", true, view_->ShowAttributes);
  state("ShowBrushShapes1", true, view_->ShowPenShapes);
  state("Snaptogrid1", true, paint_->SnapToGrid);
  state("Grid1", true, view_->ShowGrid);
  // The same bit order as in the mask panel and in commands 49 to 52.
  state("Ink1", true, (paint_->AttrMask & 1) != 0);
  state("Paper1", true, (paint_->AttrMask & 2) != 0);
  state("Bright1", true, (paint_->AttrMask & 4) != 0);
  state("Flash1", true, (paint_->AttrMask & 8) != 0);
  state("Windowspointer1", true, settings_.Opt_MouseImage == 1);
  state("Crosshair1", true, settings_.Opt_MouseImage == 2);
  state("None1", true, settings_.Opt_MouseImage == 0);
  state("ShowMarquee1", true, paint_->ShowMarquee);
  state("Load1", true);  // a saved selection also loads onto a picture without one
  state("Saveas1", sel);
  state("Pastebitmap1", ClipboardHasBitmap());
  state("PacktoTape1", false);  // bound to no action
  // Undo and Redo follow their lists; the image operations are always there.
  for (const char* name : {"Undo1", "SpeedUndo"}) state(name, !im.UndoList.empty());
  for (const char* name : {"Redo1", "SpeedRedo"}) state(name, !im.RedoList.empty());
  for (const char* name : {"Flip1", "Mirror1", "Invertpixels1", "InvertINKPAPER1", "RemoveBRIGHT1", "RemoveFLASH1",
                           "Optimisefortape1", "SpeedOptimise"})
    state(name, true);
  for (const MenuItemState& st : states)
    if (QAction* a = Action(QString::fromStdString(st.Name))) {
      if (st.Enabled) a->setEnabled(*st.Enabled);
      if (st.Checked) a->setChecked(*st.Checked);
    }
  // The newest step is at the back of the list and is the one undone next, so its name goes into
  // the caption. The speed button has no room for it and shows it as a hint instead.
  const QString undo = im.UndoList.empty() ? QStringLiteral("Undo")
                                           : QStringLiteral("Undo ") + QString::fromStdString(graphics::UndoRecordName(im.UndoList.back()));
  const QString redo = im.RedoList.empty() ? QStringLiteral("Redo")
                                           : QStringLiteral("Redo ") + QString::fromStdString(graphics::UndoRecordName(im.RedoList.back()));
  Item(QStringLiteral("Undo1"))->setText(undo);
  Item(QStringLiteral("Redo1"))->setText(redo);
  Action(QStringLiteral("SpeedUndo"))->setToolTip(undo);
  Action(QStringLiteral("SpeedRedo"))->setToolTip(redo);
  SetChecks();
}

void TScrPaintForm::UpdateRecentMenu() {
  QMenu* recent = Menu(QStringLiteral("Recent1"));
  // All ten items are hidden first, so those beyond the end of a shortened list do not keep an old
  // path.
  for (int i = 1; i <= 10; ++i) Item(QStringLiteral("Item%1").arg(i))->setVisible(false);
  std::vector<std::string>& list = paint_->RecentFiles;
  for (size_t i = 0; i < list.size();) {
    std::error_code ec;
    // The form with an error code does not throw; a path that cannot be examined counts as missing
    // and leaves the list. After an erase the next path has moved to i, so i stays where it is.
    if (!std::filesystem::exists(list[i], ec))
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  settings_.ScrRecentFiles = list;
  recent->setEnabled(!list.empty());
  const QFontMetrics metrics(recent->font());
  for (size_t i = 0; i < list.size() && i < 10; ++i) {
    QAction* item = Item(QStringLiteral("Item%1").arg(i + 1));
    // The path is shortened to 200 pixels, measured in the menu's own font.
    const std::string shown = ShortenPath(list[i], 200, [&metrics](std::string_view s) {
      return metrics.horizontalAdvance(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
    });
    // Item i + 1 shows entry i, which is the entry Command opens for tag 101 + i. The path is put
    // in last, so a "%1" inside it is not taken for a place marker.
    item->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(shown)));
    item->setVisible(true);
  }
}

void TScrPaintForm::ShowNavigator() {
  auto* nav = TApplication::Instance().FindAs<TScrPreviewForm>(QStringLiteral("ScrPreviewForm"));
  // Entering and pressing the thumbnail both lead here, so a window that is already open is left
  // alone.
  if (!nav || !navigator_.NavigatorArmed || nav->isVisible()) return;
  const QPoint corner = thumbnail_->mapToGlobal(QPoint(0, 0));
  nav->Open(corner);
}

// Asks picture by picture and stops at the first one for which AskSaveImage returns false. False
// tells the caller not to go on; with nothing modified the result is true without a question.
bool TScrPaintForm::AskSaveAllImages() {
  for (int i = 0; i < paint_->ImageCount(); ++i)
    if (paint_->Images[static_cast<size_t>(i)]->Modified && !paint_->AskSaveImage(i)) return false;
  return true;
}

void TScrPaintForm::MenuItemClick(int tag, QObject* sender) {
  Command(tag);
  // The items' states follow at once, so their shortcuts do.
  OnEnterMenuLoop();
  (void)sender;
}

// Runs the command with a tag from kPaintMenus; unknown tags do nothing. Commands that replace or
// alter the picture from outside the tools call EndPending first, so that no half-done tool work
// is left across the change. Those that can change the set of pictures, their names or the recent
// files finish with AfterImageCommand.
void TScrPaintForm::Command(int tag) {
  using Cmd = graphics::ScrPaint::SelectionCommand;
  graphics::ScrPaint& p = *paint_;
  auto selection = [this](Cmd c) {
    paint_->RunSelectionCommand(c);
    RenderPaintImage();
  };
  switch (tag) {
    case 1: tools_->NewImage(); AfterImageCommand(); return;
    case 2: tools_->OpenImage(true); AfterImageCommand(); return;
    case 3: p.SaveImage(p.CurrentTab, false); AfterImageCommand(); return;
    case 4: p.SaveImage(p.CurrentTab, true); AfterImageCommand(); return;
    case 5:
      if (auto* importer = TApplication::Instance().FindAs<TBMPImportForm>(QStringLiteral("BMPImportForm"))) {
        tools_->EndPending();
        importer->ImportInto(p, ImportUndoHook(), ImportDoneHook(), this);
        TakeFocusBack();
      }
      return;
    case 6: tools_->EndPending(); p.GrabFromDisplay(zx_.M().Memory); RenderPaintImage(); return;
    case 7: close(); return;
    case 9: selection(Cmd::Cut); return;
    case 10: selection(Cmd::Copy); return;
    case 11: selection(Cmd::Paste); return;
    case 12: selection(Cmd::Clear); return;
    case 13: p.PaintMode = (p.PaintMode == 1 || p.PaintMode == 2) ? 0 : 2; return;
    case 15: view_->ShowGrid = !view_->ShowGrid; SetChecks(); RenderPaintImage(); return;
    case 17: p.SnapToGrid = !p.SnapToGrid; SetChecks(); return;
    case 18: case 19: {
      const bool changed = tag == 18 ? view_->ZoomIn() : view_->ZoomOut();
      if (!changed) return;
      // Pending text keeps a backup of the image with a zoom of its own. It is given the new zoom,
      // so that putting the backup back does not bring the old one with it.
      if (text_->TextPending) text_->BackupImage.Zoom = p.CurrentImage().Zoom;
      RenderPaintImage();
      return;
    }
    case 21: view_->ShowAttributes = !view_->ShowAttributes; RenderPaintImage(); SetChecks(); return;
    case 22: view_->ShowPenShapes = !view_->ShowPenShapes; SetChecks(); RenderPaintImage(); return;
    case 37: selection(Cmd::SelectAll); return;
    case 38: selection(Cmd::SelectNone); return;
    case 41: selection(Cmd::Expand); return;
    case 42: selection(Cmd::Shrink); return;
    case 43: selection(Cmd::Transparent); return;
    case 44: selection(Cmd::ShowMarquee); return;
    case 45:
      if (IdeServices* s = talvoc::ui::Services()) s->ShowHelp(kHelpPage);
      return;
    case 46: tools_->CloseImage(); AfterImageCommand(); return;
    case 47: selection(Cmd::PasteTransparent); return;
    case 48: p.AttrMask = 15; p.UpdatePaintMode(); DrawColourPanel(); return;
    case 49: case 50: case 51: case 52:
      // Tags 49 to 52 follow the order of the mask's bits: 51, Bright, gives 1 << 2 = 4.
      p.AttrMask ^= static_cast<uint8_t>(1 << (tag - 49));
      p.UpdatePaintMode();
      DrawColourPanel();
      return;
    case 8: tools_->EndPending(); graphics::UndoStep(p); return;
    case 56: tools_->EndPending(); graphics::RedoStep(p); return;
    // The tag itself is passed to the engine, so these numbers are shared with RunImageCommand and
    // cannot be changed in the menu table alone.
    case 20: case 23: case 24: case 26: case 27: case 28: case 29: graphics::RunImageCommand(p, tag); return;
    case 16: SetGridSize(); return;
    case 39: tools_->EndPending(); p.LoadSelectionFile(); RenderPaintImage(); return;
    case 40: p.SaveSelectionFile(); return;
    case 53: CopyBitmapToClipboard(); return;
    case 54: PasteBitmapFromClipboard(); return;
    case 55: DefineSelection(); return;
    case 57: p.SendToCurrentScreen(zx_.M().Memory); return;
    case 58: p.SendToTape(zx_.Tapes); return;
    case 62: {
      // As Send to Current Screen, without drawing the display.
      graphics::ScreenBytes bytes;
      p.PackScreenBytes(p.CurrentTab, bytes);
      // 16384 is where the Spectrum's display memory starts, after the 16K of ROM.
      std::copy(bytes.begin(), bytes.end(), zx_.M().Memory.begin() + 16384);
      return;
    }
    case 59: case 60: case 61:
      settings_.Opt_MouseImage = tag == 59 ? 1 : tag == 60 ? 2 : 0;
      tools_->MouseImage = settings_.Opt_MouseImage;
      // Without a mouse cursor the pen shape is what shows where the pointer is, so choosing None
      // also turns the shapes on.
      if (tag == 61) {
        view_->ShowPenShapes = true;
        SetChecks();
        RenderPaintImage();
      }
      return;
    default:
      if (tag >= 101 && tag <= 110) {
        const size_t i = static_cast<size_t>(tag - 101);
        // The list can be shorter than the ten tags: with two files, tag 103 gives index 2 and is
        // ignored.
        if (i >= p.RecentFiles.size()) return;
        tools_->EndPending();
        // The name has to be in place before Open1Click, which is given none itself.
        zx_.Transfer.TransferFileName = p.RecentFiles[i];
        p.Open1Click(false);
        AfterImageCommand();
      }
      return;
  }
}

// The hook holds this window's pointer, so the importer may call it only while the window exists.
// It takes the same road as the engine's own steps, and the true clears the redo list, which no
// longer fits the picture after an import.
TBMPImportForm::UndoHook TScrPaintForm::ImportUndoHook() {
  return [this](std::string_view name) { paint_->Services().PushUndo(*paint_, name, true); };
}

TBMPImportForm::DoneHook TScrPaintForm::ImportDoneHook() {
  return [this](graphics::ImageImporter::Written written) {
    RenderPaintImage();
    if (written != graphics::ImageImporter::Written::Selection) return;
    // The new selection is moved with the Select tool.
    EnableToolButtons(true);
    // Triggering the menu item rather than selecting the tool directly also gives the button its
    // Select tag and caption, in case it last held another selection tool.
    if (QAction* select = findChild<QAction*>(QStringLiteral("Select1"))) select->trigger();
  };
}

bool TScrPaintForm::ClipboardHasBitmap() const {
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  return mime && mime->hasImage();
}

void TScrPaintForm::CopyBitmapToClipboard() {
  const std::optional<platform::TFastDIB> picture = graphics::CopyBitmapPicture(*paint_);
  if (!picture) return;
  // This image borrows the memory of the local picture; the conversion below makes a copy, so the
  // clipboard does not depend on it after the return.
  const QImage image(picture->Bits(), picture->Width(), picture->Height(),
                     static_cast<qsizetype>(picture->BytesPerLine()), QImage::Format_RGB32);
  // 24 bits, as other programs expect a picture.
  QApplication::clipboard()->setImage(image.convertToFormat(QImage::Format_RGB888));
}

void TScrPaintForm::PasteBitmapFromClipboard() {
  if (!ClipboardHasBitmap() || paint_->CurrentTab < 0) return;
  // Each failure shows one message with its reason and leaves the picture as it was. The lambda
  // returns nothing, which is why its call can be used in a return statement.
  auto refuse = [this](const char* why) {
    ui_.ShowMessage(std::string("The picture on the clipboard cannot be pasted:\r") + why, "Paste bitmap",
                    MessageIcon::Warning);
  };
  platform::TFastDIB source;
  try {
    const QImage image = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return refuse("it could not be read.");
    // The sides are multiplied in 64 bits, as 70000 by 70000 is 4.9 billion and would not fit in
    // 32. The test comes before SetSize, so an oversized picture never gets a bitmap.
    if (static_cast<uint64_t>(image.width()) * static_cast<uint64_t>(image.height()) > platform::TFastDIB::kMaxPixels)
      return refuse("it is too large.");
    source.SetSize(image.width(), image.height(), 32);
    if (source.Empty()) return refuse("there is not enough memory for it.");
    // Rows are copied one at a time, since the two bitmaps need not pad or order their rows alike.
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
      std::copy(line, line + image.width(), source.ScanLine32(y));
    }
  } catch (const std::bad_alloc&) {
    return refuse("there is not enough memory for it.");
  }
  auto* importer = TApplication::Instance().FindAs<TBMPImportForm>(QStringLiteral("BMPImportForm"));
  if (!importer) return;
  // Pending tool work is ended only after the last check, so a refused paste does not disturb it.
  tools_->EndPending();
  importer->PasteBitmap(source, *paint_, ImportUndoHook(), ImportDoneHook(), this);
  TakeFocusBack();
}

void TScrPaintForm::TakeFocusBack() {
  // The importer is a window of its own: when it closes the window manager
  // would activate the main window, not this one.
  if (!isVisible()) return;
  raise();
  activateWindow();
}

void TScrPaintForm::SetGridSize() {
  auto* dialog = TApplication::Instance().FindAs<TGridSetUpWindow>(QStringLiteral("GridSetUpWindow"));
  if (!dialog) return;
  // The dialog is shared with DefineSelection, so the mode and the values to start from are set
  // before every showing.
  dialog->Mode = graphics::kGridPaint;
  dialog->SizeX = paint_->GridX;
  dialog->SizeY = paint_->GridY;
  CentreForm(dialog, this);
  ShowForm(dialog, true);
  // Cancel leaves the old grid, and nothing is drawn again.
  if (dialog->Cancelled) return;
  paint_->GridX = dialog->SizeX;
  paint_->GridY = dialog->SizeY;
  RenderPaintImage();
}

void TScrPaintForm::DefineSelection() {
  auto* dialog = TApplication::Instance().FindAs<TGridSetUpWindow>(QStringLiteral("GridSetUpWindow"));
  if (!dialog || paint_->CurrentTab < 0) return;
  const graphics::TScrImage& im = paint_->CurrentImage();
  const bool sel = im.HasSelection;
  dialog->Mode = graphics::kGridSelection;
  // The dialog starts with the present selection, or with zeros when there is none. Its values are
  // set each time, so nothing from the last use or from the grid settings shows up.
  dialog->SizeX = sel ? im.SelWidth : 0;
  dialog->SizeY = sel ? im.SelHeight : 0;
  dialog->OffsetX = sel ? im.SelX : 0;
  dialog->OffsetY = sel ? im.SelY : 0;
  CentreForm(dialog, this);
  ShowForm(dialog, true);
  if (dialog->Cancelled) return;
  // This waits until the user has confirmed, so cancelling leaves pending tool work alone.
  tools_->EndPending();
  paint_->DefineSelection(dialog->OffsetX, dialog->OffsetY, dialog->SizeX, dialog->SizeY, dialog->MergeMode());
  RenderPaintImage();
}

void TScrPaintForm::WheelNotch(QWheelEvent* e) {
  // Only the vertical part counts; a purely sideways scroll has 0 here and is ignored. The sign
  // gives the direction, up for zooming in.
  const int delta = e->angleDelta().y();
  if (delta == 0) return;
  // One 120-unit step is one notch; a smaller step of a fine wheel counts as one too.
  const int notches = std::max(1, std::abs(delta) / 120);
  for (int i = 0; i < notches; ++i)
    if (wheel_.Notch(delta > 0)) MenuItemClick(delta > 0 ? 18 : 19, this);
}

void TScrPaintForm::wheelEvent(QWheelEvent* e) {
  WheelNotch(e);
  e->ignore();
}

void TScrPaintForm::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  // A spontaneous show comes from the window system, for example when the window is restored. The
  // session goes on then, so the tool, the mask and the undo snapshot must not be reset.
  if (e->spontaneous()) return;
  tools_->MouseImage = settings_.Opt_MouseImage;
  // The ROM's character set: loaded once the emulation is up.
  std::memcpy(text_->BuiltInFont.data(), zx_.M().Rom48Image.data() + 0x3D00, graphics::kSpectrumFontBytes);
  // Only the default choice follows the ROM; another font that has been picked stays.
  if (text_->SinclairFontName == graphics::TextTool::kDefaultSinclair) text_->SinclairFont = text_->BuiltInFont;
  // The settings fill the list only while it is empty, so files opened since then are not lost
  // when the window is shown again.
  if (paint_->RecentFiles.empty()) paint_->RecentFiles = settings_.ScrRecentFiles;
  // The first showing makes a picture to paint on; later ones find the pictures still there.
  if (paint_->CurrentTab < 0) paint_->NewScrImage();
  view_->MarqueePhase = 0;
  navigator_.NavigatorArmed = true;
  view_->BuildViewPalettes(QApplication::palette().color(QPalette::Highlight).rgb());
  // The view gets its palettes and its size before the render that uses them.
  view_->Resize(area_->viewport()->width(), area_->viewport()->height());
  view_->Render(true, tools_->Overlay());
  graphics::TakeUndoSnapshot(paint_->CurrentImage(), paint_->UndoSnapshot);
  paint_->PolyPoints.clear();
  paint_->CurrentTool = 0;
  tools_->MouseIsDown = false;
  // Goes back to the first tool button, with whichever of its tools was last chosen from the menu.
  ToolButton1Click(toolButtons_[1]);
  // 15 sets all four bits, so ink, paper, bright and flash are painted.
  paint_->AttrMask = 15;
  paint_->UpdatePaintMode();
  DrawColourPanel();
  OnEnterMenuLoop();
  services_->RefreshNavigator(*paint_);
  timer_.start();
}

// Takes the click twice: image in the picture's own pixels, for the text, and view in zoomed
// pixels, for placing the window on the screen.
void TScrPaintForm::PlaceTextWindow(Point image, Point view) {
  TForm* window = TApplication::Instance().Find(QStringLiteral("TextForm"));
  if (!window) return;
  text_->TextX = image.X, text_->TextY = image.Y;
  EnableToolButtons(false);
  const graphics::PaintView& v = *view_;
  QWidget* port = area_->viewport();
  const auto onScreen = [&](int viewX, int viewY) {
    // From view to viewport the scroll is subtracted and the control's offset added, as in
    // paintEvent; mapToGlobal then gives screen coordinates.
    return port->mapToGlobal(QPoint(viewX - v.ScrollX + v.ControlLeft, viewY - v.ScrollY + v.ControlTop));
  };
  // The text ends on the row above the click and is as high as it is drawn
  // now, or a line of the chosen size before there is any. The whole window,
  // its frame and title bar included, goes 8 pixels below the click, or
  // above the text where the screen has no room below, so that the text
  // stays in sight while it is typed.
  const QPoint click = onScreen(view.X, view.Y);
  const int rows = std::max(text_->TextRows(), text_->SinclairType ? 8 : text_->Size);
  // The rows are counted in picture pixels and need the zoom. A click on row 100 with a text 8
  // rows high at zoom 2 puts the top at view row 184.
  const int textTop = onScreen(0, (image.Y - rows) * std::max(paint_->CurrentImage().Zoom, 1)).y();
  QScreen* screen = QGuiApplication::screenAt(click);
  // No screen may lie under the click when it falls outside all of them; the window's own screen
  // is used then.
  const QRect area = (screen ? screen : this->screen())->availableGeometry();
  window->SetBounds(talvoc::PlaceBesideLine(window->Bounds(), click.x(), textTop, click.y(), 8,
                                            {area.x(), area.y(), area.width(), area.height()}));
  // Not modal, so the text can still be dragged in the picture while its window is open.
  ShowForm(window, false);
}

void TScrPaintForm::closeEvent(QCloseEvent* e) {
  // The timer stops first, so no tick works on a window that is closing. The text window is a
  // window of its own and would otherwise stay open without the picture it writes to.
  timer_.stop();
  if (auto* text = TApplication::Instance().MadeAs<TTextForm>(QStringLiteral("TextForm")); text && text->isVisible())
    text->close();
  TForm::closeEvent(e);
}

void TScrPaintForm::TimerTick() {
  const graphics::PaintTools::Tick t = tools_->TimerTick();
  // The FLASH strip looks different in the two phases only while FLASH is on, so other ticks need
  // no redraw.
  if (t.FlashFlipped && paint_->CurFlash) colourPanel_->update();
  // Puts the current tool's button down again if it has come up by some other way than
  // ToolButton1Click.
  if (currentToolButton_ && !currentToolButton_->isChecked()) currentToolButton_->setChecked(true);
  // These speed buttons are in sight all the time, unlike menu items, so they follow the selection
  // and the clipboard here without waiting for OnEnterMenuLoop.
  const bool sel = paint_->CurrentTab >= 0 && paint_->CurrentImage().HasSelection;
  for (const char* name : {"SpeedCut", "SpeedCopy", "SpeedClear"})
    if (QAction* a = Action(QString::fromLatin1(name))) a->setEnabled(sel);
  if (QAction* a = Action(QStringLiteral("SpeedPaste"))) a->setEnabled(paint_->ClipHasData);
  UpdateStatus();
}

}  // namespace talvoc::ui
