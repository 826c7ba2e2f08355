/*
 * Runs the editor window for a set of character graphics: it builds the widgets and menus, turns
 * mouse, key and menu input into changes of the shared Set, and repaints the views from it. The
 * views are the magnified grid, its small copy, the overlay, the strip of graphics and the
 * animation frames. A change goes into Set first. When a size or count has changed, the bitmaps
 * are then resized, and the render methods draw last. Graphics are numbered from 1 in Set's cells,
 * where 0 is an empty cell, while strip indexes such as DragGraphic start at 0.
 */
#include "graphics/ui/udg_window.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/machine.h"
#include "files/file_ui.h"
#include "files/transfer.h"
#include "graphics/ui/anim_preview_window.h"
#include "graphics/ui/fast_img.h"
#include "graphics/ui/udg_dialogs.h"
#include "ide/listing_editor.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

using graphics::UdgSet;
using T = UdgSet::Transform;

namespace {

// A panel that reports its resizing.
class TResizePanel : public QWidget {
 public:
  using QWidget::QWidget;
  // May be empty, and the panel then just resizes. The handler runs after QWidget's own handling,
  // so it sees the new size.
  std::function<void()> OnResize;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (OnResize) OnResize();
  }
};

// Alpha is dropped. QColor's components lie in 0..255, so the narrowing casts lose nothing.
uint32_t BitmapColour(const QColor& c) {
  return platform::Rgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
}

// Indexed by the number that BuildButtons casts to UdgSet::Transform, so the order must stay that
// of the enum and of the glyph list there.
constexpr const char* kTransformNames[] = {"Clear", "Invert", "Horizontal", "Vertical", "90° Left",
                                           "90° Right", "Left", "Right", "Up", "Down"};

// Takes a screen position, so it works for a drag that began in another widget. It tests the
// widget's full rectangle, including parts scrolled out of sight, which is why StripUp asks about
// the viewport as well as the strip.
bool Inside(const QWidget* w, QPoint global) {
  return w->isVisible() && w->rect().contains(w->mapFromGlobal(global));
}

}  // namespace

// The images, buttons and menus must all exist before LayoutStrip near the end, because its
// rendering sets button and menu states as well as drawing.
TUDGWindow::TUDGWindow(bool is128K) : TForm(QStringLiteral("UDGWindow")), Set(is128K) {
  setWindowTitle(QStringLiteral("Character Based Graphics Editor"));
  setMinimumSize(549, 364);
  const QPalette pal = palette();
  Colours.Face = BitmapColour(pal.color(QPalette::Button));
  Colours.Shadow = BitmapColour(pal.color(QPalette::Dark));
  Colours.Menu = BitmapColour(pal.color(QPalette::Window));

  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);

  auto* panel1 = new QWidget(client);
  panel1->setObjectName("Panel1");
  auto* row = new QHBoxLayout(panel1);
  row->setContentsMargins(0, 0, 4, 0);
  auto* panel3 = new TResizePanel(panel1);
  panel3_ = panel3;
  panel3_->setObjectName("Panel3");
  // FormResize uses widgets that are created further down. That works because Qt holds back resize
  // events for a hidden widget until it is shown.
  panel3->OnResize = [this] { FormResize(); };
  img1_ = new TFastIMG(panel3_);
  img1_->setObjectName("FastIMG1");
  img1_->setCursor(Qt::CrossCursor);
  // Without tracking, moves would arrive only with a button held, and the cursor cell could not
  // follow a hovering pointer.
  img1_->setMouseTracking(true);
  img1_->setFocusPolicy(Qt::ClickFocus);
  img3_ = new TFastIMG(panel3_);
  img3_->setObjectName("FastIMG3");
  img6_ = new TFastIMG(panel3_);
  img6_->setObjectName("FastIMG6");
  row->addWidget(panel3_, 1);
  scrollBox1_ = new QScrollArea(panel1);
  scrollBox1_->setObjectName("ScrollBox1");
  scrollBox1_->setFixedWidth(261);
  scrollBox1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent because setWidget passes its ownership to the scroll area.
  stripHolder_ = new QWidget;
  img2_ = new TFastIMG(stripHolder_);
  img2_->setObjectName("FastIMG2");
  scrollBox1_->setWidget(stripHolder_);
  row->addWidget(scrollBox1_);
  column->addWidget(panel1, 1);
  BuildButtons(client);

  panel2_ = new QWidget(client);
  panel2_->setObjectName("Panel2");
  auto* frames = new QHBoxLayout(panel2_);
  frames->setContentsMargins(0, 0, 0, 0);
  frames->setSpacing(8);
  // The frame panel's button uses index 21, after the twenty transform buttons. RenderFrames
  // switches it on and off with the number of frames.
  buttons_[21] = new QToolButton(panel2_);
  buttons_[21]->setObjectName("SpeedButton21");
  buttons_[21]->setText(QStringLiteral("▶"));
  buttons_[21]->setToolTip(QStringLiteral("Animation Preview"));
  buttons_[21]->setFixedSize(23, 23);
  connect(buttons_[21], &QToolButton::clicked, this, [this] { SpeedButton21Click(); });
  frames->addWidget(buttons_[21], 0, Qt::AlignVCenter);
  img5_ = new TFastIMG(panel2_);
  img5_->setObjectName("FastIMG5");
  frames->addWidget(img5_, 1);
  column->addWidget(panel2_);
  status_ = new QLabel(this);
  statusBar()->addWidget(status_, 1);

  // A child of the client area but in no layout, so it can float over the other widgets during a
  // drag. PlaceDragImage positions it in client coordinates.
  img4_ = new TFastIMG(client);
  img4_->setObjectName("FastIMG4");
  img4_->hide();

  // The pen on the editing image.
  img1_->OnMove = [this](int, int x, int y, QPoint) {
    // True means that the move changed a graphic, so its strip cell is redrawn too. The editor is
    // redrawn either way, since the cursor may have moved.
    if (Set.PenMove(x, y, img1_->Bitmap.Width(), img1_->Bitmap.Height(), CellWidth, CellHeight)) {
      graphics::RenderStripCell(Set, img2_->Bitmap, Set.CursorGraphic, Set.Selected(Set.CursorGraphic));
      img2_->update();
    }
    RenderEditor();
  };
  img1_->OnDown = [this](int, int buttons, int, int, QPoint) {
    // Tests the mask of held buttons, not the one just pressed: pressing the right button while
    // the left is still down counts as left.
    const bool left = buttons & Qt::LeftButton;
    // Read before PenDown, so the strip is refreshed according to where the cursor was when the
    // button went down.
    const bool valid = Set.CursorValid();
    Set.PenDown(left);
    if (left && valid) {
      graphics::RenderStripCell(Set, img2_->Bitmap, Set.CursorGraphic, Set.Selected(Set.CursorGraphic));
      img2_->update();
    }
    RenderEditor();
  };
  img1_->OnUp = [this](int, int, int, int, QPoint) {
    Set.PenUp();
    // The strip cell follows the pen during a stroke, but the menu states and the frames wait
    // until the button is released.
    UpdateMenuStates();
    RenderFrames(false);
  };
  img1_->OnExit = [this] {
    Set.ClearCursor();
    RenderEditor();
  };
  // The overlay preview: the left button shows the overlay alone, the right
  // one empties it.
  img6_->OnDown = [this](int button, int, int, int, QPoint) {
    if (button == Qt::RightButton) {
      // Overlay cells hold graphic numbers from 1, so filling with 0 leaves every cell empty.
      std::fill(Set.OverlayCells.begin(), Set.OverlayCells.end(), 0);
      RenderEditor();
    } else if (button == Qt::LeftButton) {
      Set.OverlayOnly = true;
      RenderEditor();
    }
  };
  img6_->OnUp = [this](int, int, int, int, QPoint) {
    Set.OverlayOnly = false;
    RenderEditor();
  };
  // Qt keeps sending moves and the release to the widget where the button went down, so the
  // strip's handlers steer the whole drag, even over other images. This is why they need the
  // global position.
  img2_->OnDown = [this](int button, int, int x, int y, QPoint) { StripDown(button, x, y); };
  img2_->OnMove = [this](int, int, int, QPoint global) { StripMove(global); };
  img2_->OnUp = [this](int button, int, int x, int y, QPoint global) { StripUp(button, x, y, global); };
  img5_->OnDown = [this](int, int, int x, int y, QPoint) {
    // The frame strip's handlers return whether anything visible changed, which saves a redraw for
    // every idle move.
    if (Strip.MouseDown(Set, x, y, img5_->width())) RenderFrames(false);
  };
  img5_->OnMove = [this](int, int x, int, QPoint) {
    if (Strip.MouseMove(Set, x, img5_->width())) RenderFrames(false);
  };
  img5_->OnUp = [this](int, int, int x, int y, QPoint) {
    if (Strip.MouseUp(Set, x, y, img5_->width())) RenderFrames(false);
  };

  BuildMenus();
  resize(640, 420);
  // Zero marks that no height has been set yet: the first RenderFrames then sizes the panel
  // without stretching the window.
  framePanelHeight_ = 0;
  LayoutStrip();
  Set.ClearCursor();
}

// Needs the parent's vertical layout to be in place already. The row goes to its current end, so
// the call's position in the constructor puts it between the images and the frame panel.
void TUDGWindow::BuildButtons(QWidget* parent) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(1);
  // Grid buttons 11..20 at the left, the current graphic's at the right, in
  // the same order of transforms.
  const char* glyphs[] = {"✕", "◐", "⇆", "⇅", "↺", "↻", "←", "→", "↑", "↓"};
  const int gridOrder[] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  // Button numbers listed by transform. Index 4, "90° Left", is grid button 15 and character
  // button 1; index 5, "90° Right", is 16 and 2. UpdateButtons relies on these four numbers for
  // the rotations.
  const int charOrder[] = {6, 5, 3, 4, 1, 2, 7, 8, 9, 10};
  const auto make = [&](int n, int transform, bool grid) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("SpeedButton%1").arg(n));
    b->setText(QString::fromUtf8(glyphs[transform]));
    b->setToolTip(QString::fromUtf8(kTransformNames[transform]));
    b->setFixedSize(23, 23);
    // grid and transform are captured by value because the click comes long after make's
    // parameters are gone.
    connect(b, &QToolButton::clicked, this, [this, grid, transform] { Transform(grid, static_cast<T>(transform)); });
    buttons_[n] = b;
    row->addWidget(b);
  };
  for (int i = 0; i < 10; ++i) make(gridOrder[i], i, true);
  row->addStretch(1);
  for (int i = 0; i < 10; ++i) make(charOrder[i], i, false);
  static_cast<QVBoxLayout*>(parent->layout())->addLayout(row);
}

// The object names matter: UpdateMenuStates looks items and submenus up by them and silently skips
// a name it doesn't find, so a renamed item would keep its old state.
void TUDGWindow::BuildMenus() {
  QMenuBar* bar = menuBar();
  QMenu* file = AddMenu(bar, QStringLiteral("File1"), QStringLiteral("&File"));
  AddCommand(file, QStringLiteral("New1"), QStringLiteral("New..."), tNew);
  AddCommand(file, QStringLiteral("Open1"), QStringLiteral("Open..."), tOpen);
  QMenu* import = AddMenu(file, QStringLiteral("Import1"), QStringLiteral("Import"));
  AddCommand(import, QStringLiteral("FromUDGs1"), QStringLiteral("From UDGs"), tFromUdgs);
  AddCommand(import, QStringLiteral("FromCurrentCHARS1"), QStringLiteral("From Current CHARS"), tFromChars);
  AddCommand(import, QStringLiteral("FromMemory1"), QStringLiteral("From Specified Address..."), tFromAddress);
  AddCommand(file, QStringLiteral("Send1"), QStringLiteral("Export..."), tExport);
  AddCommand(file, QStringLiteral("SaveAs1"), QStringLiteral("Save As..."), tSaveAs);
  AddCommand(file, QStringLiteral("Animator1"), QStringLiteral("Animator..."), tAnimator)->setEnabled(false);
  file->addSeparator();
  AddCommand(file, QStringLiteral("Exit1"), QStringLiteral("Exit"), tExit, QStringLiteral("Ctrl+U"));

  QMenu* edit = AddMenu(bar, QStringLiteral("Edit1"), QStringLiteral("&Edit"));
  AddCommand(edit, QStringLiteral("Undo1"), QStringLiteral("Undo"), tUndo, QStringLiteral("Ctrl+Z"));
  // The Grid menu comes first, so Ctrl+L and Ctrl+R turn the grid.
  const auto transforms = [&](QMenu* menu, int first, const QString& suffix, bool grid) {
    AddCommand(menu, QStringLiteral("Clear") + suffix, QStringLiteral("Clear"), first + int(T::Clear),
               grid ? QStringLiteral("Ctrl+Del") : QStringLiteral("Del"));
    AddCommand(menu, QStringLiteral("Invert") + suffix, QStringLiteral("Invert"), first + int(T::Invert));
    QMenu* flip = AddMenu(menu, QStringLiteral("Flip") + suffix, QStringLiteral("Flip"));
    AddCommand(flip, QStringLiteral("Horizontal") + suffix, QStringLiteral("Horizontal"), first + int(T::FlipH));
    AddCommand(flip, QStringLiteral("Vertical") + suffix, QStringLiteral("Vertical"), first + int(T::FlipV));
    QMenu* rotate = AddMenu(menu, QStringLiteral("Rotate") + suffix, QStringLiteral("Rotate"));
    // The rotation items don't follow the suffix rule, so UpdateMenuStates names them one by one.
    AddCommand(rotate, grid ? QStringLiteral("N90Left1") : QStringLiteral("N901"), QStringLiteral("90° Left"),
               first + int(T::RotateLeft), grid ? QStringLiteral("Ctrl+L") : QString());
    AddCommand(rotate, grid ? QStringLiteral("N90Right2") : QStringLiteral("N90Right1"), QStringLiteral("90° Right"),
               first + int(T::RotateRight), grid ? QStringLiteral("Ctrl+R") : QString());
    QMenu* shift = AddMenu(menu, QStringLiteral("Shift") + suffix, QStringLiteral("Shift"));
    AddCommand(shift, QStringLiteral("Left") + suffix, QStringLiteral("Left"), first + int(T::ShiftLeft));
    AddCommand(shift, QStringLiteral("Right") + suffix, QStringLiteral("Right"), first + int(T::ShiftRight));
    AddCommand(shift, QStringLiteral("Up") + suffix, QStringLiteral("Up"), first + int(T::ShiftUp));
    AddCommand(shift, QStringLiteral("Down") + suffix, QStringLiteral("Down"), first + int(T::ShiftDown));
  };
  QMenu* grid = AddMenu(edit, QStringLiteral("Grid1"), QStringLiteral("Grid"));
  transforms(grid, tGridFirst, QStringLiteral("2"), true);
  grid->addSeparator();
  AddCommand(grid, QStringLiteral("Fill1"), QStringLiteral("Fill"), tFill);
  AddCommand(grid, QStringLiteral("Setup1"), QStringLiteral("Setup"), tSetup);
  QMenu* chars = AddMenu(edit, QStringLiteral("Characters1"), QStringLiteral("Characters"));
  AddCommand(chars, QStringLiteral("Cut1"), QStringLiteral("Cut"), tCut, QStringLiteral("Ctrl+X"));
  AddCommand(chars, QStringLiteral("Copy1"), QStringLiteral("Copy"), tCopy, QStringLiteral("Ctrl+C"));
  AddCommand(chars, QStringLiteral("Paste1"), QStringLiteral("Paste"), tPaste, QStringLiteral("Ctrl+V"));
  chars->addSeparator();
  AddCommand(chars, QStringLiteral("Insertnew1"), QStringLiteral("Insert new"), tInsert, QStringLiteral("Shift+Ins"));
  AddCommand(chars, QStringLiteral("Delete1"), QStringLiteral("Delete"), tDelete, QStringLiteral("Shift+Del"));
  chars->addSeparator();
  transforms(chars, tCharFirst, QStringLiteral("1"), false);
  chars->addSeparator();
  AddCommand(chars, QStringLiteral("SetupCount1"), QStringLiteral("Set Character Count"), tSetCount);
  AddCommand(chars, QStringLiteral("ExportCharacter1"), QStringLiteral("Export Character"), tExportCharacter);

  QMenu* help = AddMenu(bar, QStringLiteral("Help1"), QStringLiteral("&Help"));
  AddCommand(help, QStringLiteral("UDGEditorHelp1"), QStringLiteral("UDG Editor Help"), tHelp);
  // Only the three top menus are connected. Opening one refreshes the items in its submenus too.
  for (QMenu* m : {file, edit, help}) connect(m, &QMenu::aboutToShow, this, [this] { OnEnterMenuLoop(); });
  OnEnterMenuLoop();
}

// Null while there are no IDE services. Ui() depends on the same condition, so with unchanged
// services a non-null machine also means a non-null Ui.
Machine* TUDGWindow::M() const {
  IdeServices* s = Services();
  return s ? &s->M() : nullptr;
}

FileUi* TUDGWindow::Ui() const {
  IdeServices* s = Services();
  return s ? &s->Ui() : nullptr;
}

// --- Set-up and showing ------------------------------------------------------------------------

void TUDGWindow::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  FormShow();
}

void TUDGWindow::FormShow() {
  Machine* m = M();
  // The first load waits until the machine has left its starting state. A failed load leaves
  // InitPending set, so the next show tries again.
  if (Set.InitPending && m && m->EmuState != esStarting) {
    FormResize();
    if (Set.LoadFromMemory(*m, *Ui())) {
      Set.InitPending = false;
      // Keeps Undo from going back to the set that was there before the first load.
      Set.UndoAvailable = false;
      AfterSetChange();
    }
  }
  Set.ClearCursor();
  Set.OverlayOnly = false;
  RenderStrip();
  RenderEditor();
}

// A new set, size or count: strip, images and the status line anew.
void TUDGWindow::AfterSetChange() {
  LayoutStrip();
  FormResize();
  UpdateStatusBar();
}

void TUDGWindow::keyPressEvent(QKeyEvent* e) {
  // Lower-casing makes A and O work with Shift or Caps Lock too. The event is passed on to TForm
  // in every case, also after it has been used here.
  const QString key = e->text().toLower();
  if (key == QStringLiteral("a")) {
    Set.AddFrame();
    // The new frame is the last one, so its index is the size less one.
    Strip.ScrollIntoView(Set, static_cast<int>(Set.Frames.size()) - 1, img5_->width());
    Strip.FrameDropTarget = 0;
    RenderFrames(false);
  } else if (key == QStringLiteral("o")) {
    Set.GridToOverlay();
    RenderEditor();
  }
  TForm::keyPressEvent(e);
}

// --- Drawing -------------------------------------------------------------------------------------

int TUDGWindow::CellAt(int x, int y, int pixelW, int pixelH) const {
  // The size of one cell on screen. With pixels 4 wide and 4 high and graphics of 1 byte by 8
  // rows, it is 32 by 32; in a grid 3 wide and at least 2 high, the point 70,40 is column 2, row
  // 1, so cell 1 * 3 + 2 = 5.
  const int64_t gw = int64_t{pixelW} * 8 * Set.GraphicWidth, gh = int64_t{pixelH} * Set.GraphicHeight;
  // Points outside count as the nearest edge cell, so the result always fits the grid's arrays.
  // The small images are 2 pixels larger than the grid, so a point on their far edge would
  // otherwise give a column or row too many. The lower limit of 1 prevents a division by zero.
  const int64_t column = std::min<int64_t>(std::max(0, x) / std::max<int64_t>(1, gw), Set.GridWidth - 1);
  const int64_t row = std::min<int64_t>(std::max(0, y) / std::max<int64_t>(1, gh), Set.GridHeight - 1);
  return static_cast<int>(row * Set.GridWidth + column);
}

// The graphic of the cell under the pointer while a graphic is dragged.
int TUDGWindow::DropGraphic() const {
  // 0 stands for no graphic, both without a drag and when the pointer is over neither image.
  if (DragMode == 0) return 0;
  const QPoint global = dragPointer_;
  if (Inside(img1_, global)) {
    const QPoint p = img1_->mapFromGlobal(global);
    return Set.CellGraphic(CellAt(p.x(), p.y(), CellWidth, CellHeight));
  }
  if (Inside(img3_, global)) {
    const QPoint p = img3_->mapFromGlobal(global);
    // The small copy shows each graphic pixel as one screen pixel, hence the cell size of 1 by 1.
    // The magnified image above needs the current zoom.
    return Set.CellGraphic(CellAt(p.x(), p.y(), 1, 1));
  }
  return 0;
}

void TUDGWindow::RenderEditor() {
  // The graphic under a dragged one is worked out afresh on each call, from DragMode and the last
  // pointer position, so StripMove must store that position before it gets here.
  graphics::RenderEditor(Set, CellWidth, CellHeight, DropGraphic(), Colours, img1_->Bitmap, img3_->Bitmap,
                         img6_->Bitmap);
  img1_->update();
  // While only the overlay is shown, the small copy is not asked to repaint.
  if (!Set.OverlayOnly) img3_->update();
  img6_->update();
}

void TUDGWindow::RenderStrip() {
  graphics::RenderStrip(Set, Colours, img2_->Bitmap);
  img2_->update();
  // The strip is redrawn after most changes, so the menu states and frames are refreshed here as
  // well and the shortcut keys stay in step.
  UpdateMenuStates();
  RenderFrames(false);
}

void TUDGWindow::RenderFrames(bool reset) {
  const int height = graphics::FrameStrip::PanelHeight(Set);
  // Another graphic height (New, Open, or an Undo back across them): the
  // panel follows; the frames stay unless the caller starts them anew.
  if (framePanelHeight_ != height) {
    panel2_->setFixedHeight(height);
    // The window grows or shrinks by the difference, so the images above keep their height: going
    // from 30 to 46 makes it 16 taller. The first sizing and a hidden window are left alone. The
    // local height hides the widget's own, hence this->.
    if (framePanelHeight_ != 0 && isVisible()) resize(width(), height + this->height() - framePanelHeight_);
    framePanelHeight_ = height;
  }
  // There is always at least one frame, if only an empty one.
  if (reset || Set.Frames.empty()) {
    Set.Frames.assign(1, {});
    Strip.FrameDropTarget = 0;
    Strip.FrameScroll = 0;
  }
  buttons_[21]->setEnabled(Set.Frames.size() > 1);
  // A widget without a width yet would ask for an empty bitmap, hence at least 1. The bitmap is
  // resized only when its size differs, as this runs on many mouse moves.
  const int viewWidth = std::max(1, img5_->width());
  if (img5_->Bitmap.Width() != viewWidth || img5_->Bitmap.Height() != height) img5_->Bitmap.SetSize(viewWidth, height, 32);
  Strip.Render(Set, Colours, img5_->Bitmap);
  img5_->update();
}

void TUDGWindow::LayoutStrip(bool newFrames) {
  // The overlay refers to graphics by number, and after a change of the set those numbers may mean
  // other graphics or none.
  std::fill(Set.OverlayCells.begin(), Set.OverlayCells.end(), 0);
  SizeStrip();
  Strip.FrameDropTarget = 0;
  // Runs before RenderStrip so that newFrames takes effect first; RenderStrip's own call to
  // RenderFrames never starts them anew.
  RenderFrames(newFrames);
  RenderStrip();
}

void TUDGWindow::SizeStrip() {
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  QWidget* viewport = scrollBox1_->viewport();
  // Worked out from the outer size less the frame, not from the viewport, whose width depends on
  // the scroll bar that is still to be decided here.
  const int clientWidth = scrollBox1_->width() - 2 * scrollBox1_->frameWidth();
  const int clientHeight = scrollBox1_->height() - 2 * scrollBox1_->frameWidth();
  const graphics::StripLayout l = graphics::LayoutStrip(Set, clientWidth, clientHeight, scrollBar);
  scrollBox1_->setVerticalScrollBarPolicy(l.ScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  img2_->Bitmap.SetSize(l.BitmapWidth, l.BitmapHeight, 32);
  // The strip sits centred, 8 pixels down.
  const int viewWidth = clientWidth - (l.ScrollBar ? scrollBar : 0);
  // With 243 pixels free and a strip 200 wide, the left edge is 121 - 100 = 21. A strip wider than
  // the view starts at 0.
  img2_->setGeometry(std::max(viewWidth / 2 - l.BitmapWidth / 2, 0), 8, l.BitmapWidth, l.BitmapHeight);
  // The extra 8 is the top margin, without which the last row could not be scrolled fully into
  // view. The holder is never smaller than the view.
  stripHolder_->setFixedSize(std::max(l.BitmapWidth, viewWidth), std::max(l.BitmapHeight + 8, viewport->height()));
}

// Fits the magnified grid to the panel and places the two small images at its right. Any change of
// grid or graphic size must come through here, since the zoom, the bitmap sizes and the button
// states all depend on it.
void TUDGWindow::FormResize() {
  const graphics::EditorLayout l = graphics::LayoutEditor(Set, panel3_->width(), panel3_->height());
  const int gw = Set.GridWidth * 8 * Set.GraphicWidth, gh = Set.GridHeight * Set.GraphicHeight;
  img1_->setGeometry(8, 8, l.ImageWidth, l.ImageHeight);
  img1_->Bitmap.SetSize(l.ImageWidth, l.ImageHeight, 32);
  // The zoom is kept because the pen and the drop handling turn mouse positions back into cells
  // with it. It must always match the bitmap just sized.
  CellWidth = l.CellWidth;
  CellHeight = l.CellHeight;
  UpdateButtons();
  // Right-aligned with a margin of 8. For a 3 by 3 grid of 8 by 8 graphics in a panel 380 wide, gw
  // is 24, so left is 380 - 8 - 26 = 346 and the overlay below starts at 8 + 24 + 2 + 8 = 42.
  const int left = panel3_->width() - 8 - (gw + 2);
  img3_->setGeometry(left, 8, gw + 2, gh + 2);
  img3_->Bitmap.SetSize(gw + 2, gh + 2, 32);
  img6_->setGeometry(left, 8 + gh + 2 + 8, gw + 2, gh + 2);
  img6_->Bitmap.SetSize(gw + 2, gh + 2, 32);
  RenderEditor();
  RenderFrames(false);
}

void TUDGWindow::UpdateStatusBar() { status_->setText(QString::fromStdString(Set.StatusText())); }

QString TUDGWindow::StatusLine() const { return status_->text(); }

void TUDGWindow::OnEnterMenuLoop() {
  UpdateMenuStates();
  // An open menu can swallow the mouse release, so a stroke in progress ends here and does not
  // carry on when the pointer returns.
  Set.Drawing = false;
}

// The items' states; kept up to date after every change too, so that the
// shortcut keys follow the set without a menu being opened first.
void TUDGWindow::UpdateMenuStates() {
  const bool gridShown = Set.GridCommandsShown();
  const auto enable = [this](const char* name, bool on) {
    if (QAction* a = Item(QString::fromLatin1(name))) a->setEnabled(on);
  };
  enable("Paste1", Set.CopyValid);
  enable("Undo1", Set.UndoAvailable);
  // Insert new stops at 255 graphics, and Delete leaves at least one, so there is always a current
  // graphic.
  enable("Insertnew1", Set.GraphicCount < 255);
  enable("Delete1", Set.GraphicCount > 1);
  // Clear and Setup of the Grid menu are not in this list and stay enabled for a grid of one cell.
  for (const char* name : {"Fill1", "Invert2", "Horizontal2", "Vertical2", "Left2", "Right2", "Up2", "Down2"})
    enable(name, gridShown);
  if (QMenu* m = Menu(QStringLiteral("Flip2"))) m->setEnabled(gridShown);
  if (QMenu* m = Menu(QStringLiteral("Shift2"))) m->setEnabled(gridShown);
  // A quarter turn swaps width and height, so it needs square graphics as well as a grid of more
  // than one cell. The character rotations below need only the first.
  const bool gridRotate = gridShown && Set.Square();
  if (QMenu* m = Menu(QStringLiteral("Rotate2"))) m->setEnabled(gridRotate);
  // These items carry Ctrl+L and Ctrl+R, so they get the state themselves as well as their
  // submenu.
  enable("N90Left1", gridRotate);
  enable("N90Right2", gridRotate);
  if (QMenu* m = Menu(QStringLiteral("Rotate1"))) m->setEnabled(Set.Square());
  enable("N901", Set.Square());
  enable("N90Right1", Set.Square());
}

// Grid buttons for more than one cell, rotations for square graphics.
void TUDGWindow::UpdateButtons() {
  for (int n = 11; n <= 20; ++n) buttons_[n]->setVisible(Set.GridCommandsShown());
  for (int n : {1, 2, 15, 16}) buttons_[n]->setEnabled(Set.Square());
}

// --- Commands -----------------------------------------------------------------------------------

void TUDGWindow::Transform(bool grid, T t) {
  // Checked here too, so that no caller can turn a graphic that isn't square, whatever state its
  // button or menu item is in.
  if ((t == T::RotateLeft || t == T::RotateRight) && !Set.Square()) return;
  if (grid) {
    Set.TransformGrid(t);
    // A turned grid may have its sides swapped, 3 by 2 becoming 2 by 3, so the images are laid out
    // again. FormResize redraws the editor itself.
    if (t == T::RotateLeft || t == T::RotateRight) {
      FormResize();
      RenderStrip();
      return;
    }
  } else {
    Set.TransformCurrent(t);
  }
  RenderEditor();
  RenderStrip();
}

void TUDGWindow::MenuItemClick(int tag, QObject*) {
  Set.Drawing = false;
  Machine* m = M();
  FileUi* ui = Ui();
  // The tests run from the highest range down: grid tags must lie above character tags, and both
  // above every tag in the switch. A new command numbered inside either range would be taken for a
  // transform.
  if (tag >= tGridFirst) return Transform(true, static_cast<T>(tag - tGridFirst));
  if (tag >= tCharFirst) return Transform(false, static_cast<T>(tag - tCharFirst));
  switch (tag) {
    case tNew: New1Click(); return;
    case tOpen: Open1Click(); return;
    case tFromUdgs:
    case tFromChars:
      if (m && ui && (tag == tFromUdgs ? Set.FromUdgs(*m, *ui) : Set.FromCurrentChars(*m, *ui))) {
        // The set now has contents the user asked for. Clearing the flag keeps a later show from
        // replacing them with the first load.
        Set.InitPending = false;
        AfterSetChange();
      }
      return;
    case tFromAddress: FromMemory1Click(); return;
    case tExport: Send1Click(true); return;
    case tExportCharacter: Send1Click(false); return;
    case tSaveAs: SaveAs1Click(); return;
    case tExit: close(); return;
    case tUndo: {
      // Noted before the restore, which overwrites them, to tell whether the layout has to change
      // too.
      const int w = Set.GraphicWidth, h = Set.GraphicHeight, count = Set.GraphicCount;
      if (!Set.RestoreUndo()) return;
      // Undo across Insert new, Delete, New or Open brings another size or
      // count back: the strip and the images are sized anew, while the
      // overlay, which the snapshot does not hold, stays, and so do the
      // frames, but for what the undo of Insert new or Delete gives back.
      if (w != Set.GraphicWidth || h != Set.GraphicHeight || count != Set.GraphicCount) {
        SizeStrip();
        FormResize();
        UpdateStatusBar();
      }
      RenderStrip();
      RenderEditor();
      return;
    }
    case tCopy:
      Set.Copy();
      // Copying makes Paste available, and nothing is redrawn here that would refresh its state.
      UpdateMenuStates();
      return;
    case tPaste:
      if (Set.Paste()) {
        RenderStrip();
        RenderEditor();
      }
      return;
    case tCut:
    case tInsert:
    case tDelete:
      // Each of the three returns false when it changed nothing, and the layout and overlay then
      // stay as they are.
      if (tag == tCut ? Set.Cut() : tag == tInsert ? Set.InsertNew() : Set.DeleteCurrent()) {
        // False keeps the animation frames, while the overlay is still emptied.
        LayoutStrip(false);
        UpdateStatusBar();
        RenderEditor();
        RenderStrip();
      }
      return;
    case tFill:
      Set.Fill();
      RenderStrip();
      RenderEditor();
      return;
    case tHelp:
      if (IdeServices* s = Services()) s->ShowHelp("window_udg_editor.html");
      return;
    case tSetup: Setup1Click(); return;
    case tSetCount: SetupCount1Click(); return;
    default: return;
  }
}

// The grid setup dialog in mode 0 (editing grid) or 3 (character count);
// null when it was cancelled or cannot be shown.
TGridSetUpWindow* TUDGWindow::ShowGridSetup(int mode) {
  // The dialog is found by name and can be used again, so the values it starts from are set on
  // every call. The pointer returned is for reading the results; callers don't delete it.
  auto* dialog = TApplication::Instance().FindAs<TGridSetUpWindow>(QStringLiteral("GridSetUpWindow"));
  if (!dialog) return nullptr;
  dialog->Mode = mode;
  dialog->CharCount = Set.GraphicCount;
  dialog->StartAddress = Set.Address;
  dialog->EditorGridWidth = Set.GridWidth;
  dialog->EditorGridHeight = Set.GridHeight;
  CentreForm(dialog, this);
  ShowForm(dialog, true);
  // Cancelled is read only after the modal call has returned.
  return dialog->Cancelled ? nullptr : dialog;
}

void TUDGWindow::Setup1Click() {
  if (TGridSetUpWindow* dialog = ShowGridSetup(graphics::kGridEditing)) {
    // Only the number of cells changes; the graphics keep their own size.
    Set.SetupGrid(dialog->SizeX, dialog->SizeY, Set.GraphicWidth, Set.GraphicHeight);
    FormResize();
    RenderStrip();
    RenderEditor();
  }
  Set.Drawing = false;
}

void TUDGWindow::SetupCount1Click() {
  TGridSetUpWindow* dialog = ShowGridSetup(graphics::kGridCharacters);
  Machine* m = M();
  FileUi* ui = Ui();
  if (!dialog || !m || !ui) return;
  // Characters of 8 bytes, at most 96 of them, ending at 65535 at the latest.
  const uint16_t address = static_cast<uint16_t>(dialog->StartAddress & 0xFFFF);
  // For example, from address 65400 there are 136 bytes up to 65535, room for 17 characters even
  // when 96 were asked for.
  const int64_t count = graphics::FitCount(address, dialog->CharCount, 8, 96);
  const uint16_t oldAddress = Set.Address;
  const int32_t oldCount = Set.GraphicCount;
  // LoadFromMemory gets no address or count, so they go into Set before the call. If it fails,
  // both old values are put back and the window needs no redraw.
  Set.Address = address;
  Set.GraphicCount = static_cast<int32_t>(count);
  if (!Set.LoadFromMemory(*m, *ui)) {
    Set.Address = oldAddress;
    Set.GraphicCount = oldCount;
    return;
  }
  AfterSetChange();
  RenderStrip();
  RenderEditor();
}

void TUDGWindow::New1Click() {
  auto* dialog = TApplication::Instance().FindAs<TUDGNew>(QStringLiteral("UDGNew"));
  FileUi* ui = Ui();
  if (!dialog || !ui) return;
  CentreForm(dialog, this);
  ShowForm(dialog, true);
  // A count of 0 ends the command and leaves the current set alone.
  if (dialog->GraphicCount == 0) return;
  if (!Set.NewSet(*ui, dialog->GraphicCount, dialog->GraphicWidthBytes, dialog->GraphicHeightRows)) return;
  AfterSetChange();
  RenderStrip();
  RenderEditor();
}

void TUDGWindow::Open1Click() {
  FileUi* ui = Ui();
  if (!ui) return;
  const std::string name = FileDialog(*ui, "Load Code Block", ftCode | ftBinary | ftFont | ftAll, ".", false, false);
  if (name.empty()) return;
  const auto file = ReadFileChecked(*ui, name);
  if (!file) return;
  // A span owns no bytes, so the file's data has to stay in scope until OpenData has run.
  std::span<const uint8_t> data;
  if (!UdgSet::SetFileData(*ui, *file, LowerExtension(name), data)) return;
  // The address and count mean nothing for a file, so their texts stay null and those boxes are
  // left unchanged. The format boxes start from the current graphic size.
  const QString boxes[4] = {{}, {}, QString::number(Set.GraphicWidth), QString::number(Set.GraphicHeight)};
  TUDGGrabWindow* grab = ShowGrab(2, {}, boxes);
  if (!grab) return;
  if (!Set.OpenData(*ui, data, grab->GraphicWidth, grab->GraphicHeight)) return;
  AfterSetChange();
  RenderStrip();
  RenderEditor();
}

void TUDGWindow::SaveAs1Click() {
  FileUi* ui = Ui();
  if (!ui) return;
  uint32_t mask = ftCode | ftBinary | ftAll;
  // The font type is offered only for graphics 1 byte wide and 8 rows high.
  if (Set.GraphicWidth == 1 && Set.GraphicHeight == 8) mask |= ftFont;
  const std::string name = FileDialog(*ui, "Save CODE Block", mask, ".", true, false);
  if (name.empty()) return;
  Set.SaveFile(*ui, name);
}

// The grab dialog in a mode, with its heading and the boxes' texts (null:
// unchanged); null when it was cancelled or cannot be shown.
TUDGGrabWindow* TUDGWindow::ShowGrab(int mode, const QString& heading, const QString (&boxes)[4]) {
  auto* grab = TApplication::Instance().FindAs<TUDGGrabWindow>(QStringLiteral("UDGGrabWindow"));
  // Besides the dialog, this makes sure that the machine and the file UI exist, which is why
  // callers use both without a test of their own after a non-null result.
  if (!grab || !M() || !Ui()) return nullptr;
  grab->Mode = mode;
  if (!heading.isNull()) grab->SetHeading(heading);
  grab->SetBoxes(boxes[0], boxes[1], boxes[2], boxes[3]);
  CentreForm(grab, this);
  ShowForm(grab, true);
  return grab->Cancelled ? nullptr : grab;
}

void TUDGWindow::FromMemory1Click() {
  const QString boxes[4] = {QString::number(Set.Address), QString::number(Set.GraphicCount),
                            QString::number(Set.GraphicWidth), QString::number(Set.GraphicHeight)};
  TUDGGrabWindow* grab = ShowGrab(0, QStringLiteral("Grab graphics From..."), boxes);
  if (!grab) return;
  Machine* m = M();
  FileUi* ui = Ui();
  if (Set.FromAddress(*m, *ui, grab->Address, grab->Count, grab->GraphicWidth, grab->GraphicHeight)) {
    Set.InitPending = false;
    AfterSetChange();
  }
}

// Exports a copy of the bytes, either the whole set or just the current graphic, so the receiver
// never works on Set's own buffer.
void TUDGWindow::Send1Click(bool wholeSet) {
  IdeServices* s = Services();
  if (!s) return;
  std::vector<uint8_t> data;
  if (wholeSet) {
    data = Set.GraphicBytes;
  } else {
    const uint8_t* g = Set.GraphicData(Set.CurrentGraphic);
    data.assign(g, g + Set.GraphicSize());
  }
  const std::string name = Set.NextExportName();
  s->ExportToBinaryWindow(name, data, 4, Set.Address, wholeSet ? "Export Graphics to Memory" : "");
}

void TUDGWindow::Button3Click() {
  const QString boxes[4] = {QString::number(Set.Address), QString::number(Set.GraphicCount), {}, {}};
  TUDGGrabWindow* grab = ShowGrab(1, QStringLiteral("Send graphics To..."), boxes);
  if (!grab) return;
  Machine* m = M();
  FileUi* ui = Ui();
  // Only when something was really written are the listing redrawn and MemorySent called, if it is
  // set. The status line is refreshed either way.
  if (Set.SendToMemory(*m, *ui, grab->Address, grab->Count) > 0) {
    if (IdeServices* s = Services(); s && s->Editor()) s->Editor()->DrawListing(true);
    if (MemorySent) MemorySent();
  }
  UpdateStatusBar();
}

void TUDGWindow::CopyASMdb1Click() {
  // CurrentGraphic counts from 1 and GraphicAsmText from 0, hence the subtraction.
  QApplication::clipboard()->setText(QString::fromStdString(Set.GraphicAsmText(Set.CurrentGraphic - 1)));
}

void TUDGWindow::Copysetasasm1Click() { QApplication::clipboard()->setText(QString::fromStdString(Set.SetAsmText())); }

void TUDGWindow::SpeedButton21Click() {
  auto* preview = TApplication::Instance().FindAs<TAnimPreviewWindow>(QStringLiteral("AnimPreviewWindow"));
  // Repeats the condition of the button's enabled state, so a direct call with a single frame does
  // nothing either.
  if (!preview || Set.Frames.size() < 2) return;
  preview->Editor = this;
  CentreForm(preview, this);
  ShowForm(preview, true);
}

// --- The strip's drag and drop ----------------------------------------------------------------

void TUDGWindow::StripDown(int button, int x, int y) {
  // 1 is a drag with the left button, 2 with the right, 0 none. A press between the graphics also
  // ends with 0, so the later handlers need to test only DragMode.
  DragMode = button == Qt::LeftButton ? 1 : button == Qt::RightButton ? 2 : 0;
  if (!DragMode) return;
  DragGraphic = graphics::StripIndexAt(Set, x, y);
  if (DragGraphic >= 0) {
    // The starting point is kept so that StripMove can tell a real move from a click, which must
    // not bring up the drag image.
    DragX = x;
    DragY = y;
  } else {
    DragMode = 0;
  }
}

void TUDGWindow::PlaceDragImage(QPoint global) {
  if (!DragMode) return;
  const int w = Set.GraphicWidth, h = Set.GraphicHeight;
  const QPoint p = centralWidget()->mapFromGlobal(global);
  // Centres the image on the pointer. A 1 byte by 8 row graphic gives 12 by 12 pixels, so a
  // pointer at 100 puts the left edge at 94.
  int left = p.x() - (8 * w + 4) / 2, top = p.y() - (h + 4) / 2;
  // The status bar's top in client coordinates: mapped to the window first, then less the client
  // area's own offset. When it is hidden, the client height is the limit.
  const int statusTop = statusBar()->isVisible() ? statusBar()->mapTo(this, QPoint(0, 0)).y() - centralWidget()->y()
                                                  : centralWidget()->height();
  // Keeps the image just above the limit: with a limit of 300 and 8 rows, a top of 288 or more
  // becomes 287. The test for a negative top comes afterwards and so wins in a very low window.
  if (top >= statusTop - (h + 4)) top = statusTop - (h + 5);
  if (top < 0) top = 0;
  const int clientWidth = centralWidget()->width();
  if (left <= 0) left = 1;
  if (left >= clientWidth - (8 * w + 4)) left = clientWidth - (8 * w + 5);
  img4_->setGeometry(left, top, 8 * w + 4, h + 4);
  RenderEditor();
}

void TUDGWindow::StripMove(QPoint global) {
  if (!DragMode) return;
  // Stored before anything is drawn, because DropGraphic reads it during RenderEditor.
  dragPointer_ = global;
  const QPoint p = img2_->mapFromGlobal(global);
  if (p.x() != DragX || p.y() != DragY) {
    DragX = p.x();
    DragY = p.y();
    if (!img4_->isVisible()) {
      const int w = Set.GraphicWidth, h = Set.GraphicHeight;
      if (img4_->Bitmap.Width() != 8 * w + 4 || img4_->Bitmap.Height() != h + 4) img4_->Bitmap.SetSize(8 * w + 4, h + 4, 32);
      img4_->Bitmap.Fill(graphics::udg_colour::BrightWhite);
      graphics::DrawGraphicPixels(Set, img4_->Bitmap, 2, 3, DragGraphic + 1, true);
      // Positioned before it is shown, so it doesn't flash up where the last drag ended.
      PlaceDragImage(global);
      img4_->show();
      img4_->raise();
      img4_->update();
    } else {
      PlaceDragImage(global);
    }
  }
  if (Inside(img5_, global)) {
    // StripUp drops into the frames only if a target was set here, so moving over the frame strip
    // is what prepares the drop.
    Strip.FrameDropTarget = Strip.DropTargetAt(Set, img5_->mapFromGlobal(global).x());
    RenderFrames(false);
  }
}

void TUDGWindow::StripUp(int button, int x, int y, QPoint global) {
  const int dragged = DragGraphic + 1;
  const bool right = DragMode == 2;
  // The strip reaches beyond its scroll area, so a release over a part that is scrolled away must
  // not count as one on a graphic.
  if (Inside(scrollBox1_->viewport(), global) && Inside(img2_, global)) {
    const QPoint p = img2_->mapFromGlobal(global);
    const int t = graphics::StripIndexAt(Set, p.x(), p.y());
    if (t >= 0) {
      // Released on the graphic where it began, or without a drag, it only selects the graphic
      // below. On another graphic, the right button swaps the two and the left overwrites the
      // target. The undo copy is taken before either is changed.
      if (DragMode && t != DragGraphic) {
        Set.SaveUndo(t + 1);
        uint8_t* to = Set.GraphicData(t + 1);
        uint8_t* from = Set.GraphicData(dragged);
        if (right)
          std::swap_ranges(to, to + Set.GraphicSize(), from);
        else
          std::copy(from, from + Set.GraphicSize(), to);
      }
      // A grid of one cell follows the selection. Larger grids keep their arrangement.
      if (!Set.GridCommandsShown()) Set.GridCells[0] = static_cast<uint16_t>(std::min(t + 1, 65535));
      Set.CurrentGraphic = t + 1;
      RenderEditor();
    }
  } else if (DragMode && (Inside(img1_, global) || Inside(img3_, global))) {
    const bool editor = Inside(img1_, global);
    TFastIMG* img = editor ? img1_ : img3_;
    const QPoint p = img->mapFromGlobal(global);
    const int k = editor ? CellAt(p.x(), p.y(), CellWidth, CellHeight) : CellAt(p.x(), p.y(), 1, 1);
    if (!right) {
      // The left button makes the cell refer to the dragged graphic and changes no pixels. The
      // right button below copies the pixels over the graphic which that cell shows, wherever else
      // it is used; an empty cell is 0 and nothing happens.
      Set.GridCells[static_cast<size_t>(k)] = static_cast<uint16_t>(std::min(dragged, 65535));
    } else if (const int g = Set.CellGraphic(k)) {
      Set.SaveUndo();
      std::copy(Set.GraphicData(dragged), Set.GraphicData(dragged) + Set.GraphicSize(), Set.GraphicData(g));
    }
    RenderEditor();
  } else if (DragMode && Inside(img6_, global)) {
    const QPoint p = img6_->mapFromGlobal(global);
    // The overlay takes the graphic's number with either button, so later edits of that graphic
    // show in it too.
    Set.OverlayCells[static_cast<size_t>(CellAt(p.x(), p.y(), 1, 1))] = static_cast<uint16_t>(std::min(dragged, 65535));
    RenderEditor();
  } else if (DragMode && Inside(img5_, global) && Strip.FrameDropTarget != 0) {
    Strip.Drop(Set, dragged, img5_->width());
  }
  // The drag state is cleared whatever branch ran, including a release outside all targets. The
  // strip is redrawn last, which also refreshes the menu states and the frames.
  Strip.FrameDropTarget = 0;
  RenderFrames(false);
  img4_->hide();
  DragMode = 0;
  RenderStrip();
}

}  // namespace talvoc::ui
