#include "ui/form.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QApplication>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "ui/key_repeats.h"
#include "ui/modal_stacking.h"
#include "ui/window_manager.h"
#include "ui/x_connection.h"

namespace talvoc::ui {

TForm::TForm(const QString& name, QWidget* parent) : QMainWindow(parent) {
  setObjectName(name);
  TApplication::Instance().Register(this);
  WatchKeyReleases();
  KeepModalWindowsAbove();
  ShowBoxesBehindWithoutKeyboard();
  reportsSettled_ = FollowReports(this, this);
}

TForm::~TForm() {
  if (modalLoop_) modalLoop_->quit();
  TApplication::Instance().Unregister(this);
}

QMenu* TForm::AddMenu(QMenuBar* bar, const QString& name, const QString& caption) {
  QMenu* menu = bar->addMenu(caption);
  menu->setObjectName(name);
  menus_[name] = menu;
  items_[name] = menu->menuAction();
  return menu;
}

QMenu* TForm::AddMenu(QMenu* parent, const QString& name, const QString& caption) {
  QMenu* menu = parent->addMenu(caption);
  menu->setObjectName(name);
  menus_[name] = menu;
  items_[name] = menu->menuAction();
  return menu;
}

void TForm::BindCommand(QAction* action, int tag) {
  action->setProperty("Tag", tag);
  connect(action, &QAction::triggered, this, [this, action, tag] { MenuItemClick(tag, action); });
}

QAction* TForm::AddCommand(QMenu* menu, const QString& name, const QString& caption, int tag,
                           const QString& shortcut) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
  items_[name] = action;
  BindCommand(action, tag);
  return action;
}

void TForm::BuildMenu(std::span<const MenuItemDef> items, QMenuBar* bar, QMenu* popup) {
  for (const MenuItemDef& def : items) {
    const QString name = QString::fromLatin1(def.Name);
    const QString caption = QString::fromUtf8(def.Caption);
    QMenu* parent = *def.Parent ? Menu(QString::fromLatin1(def.Parent)) : popup;
    QAction* action = nullptr;
    if (def.Flags & mfSubmenu) {
      QMenu* menu = parent ? AddMenu(parent, name, caption) : AddMenu(bar, name, caption);
      action = menu->menuAction();
    } else if (!parent) {
      continue;  // only menus sit on the bar
    } else if (def.Flags & mfSeparator) {
      action = parent->addSeparator();
      action->setObjectName(name);
      items_[name] = action;
    } else if (def.Flags & mfOwnHandler) {
      action = parent->addAction(caption);
      action->setObjectName(name);
      if (*def.Shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(def.Shortcut)));
      items_[name] = action;
    } else if (def.Flags & mfShortcutText) {
      action = AddCommand(parent, name, caption + "\t" + QString::fromLatin1(def.Shortcut), def.Tag);
    } else {
      action = AddCommand(parent, name, caption, def.Tag, QString::fromLatin1(def.Shortcut));
    }
    action->setProperty("Tag", def.Tag);
    if (def.Flags & mfCheckable) action->setCheckable(true);
    if (def.Flags & mfHidden) action->setVisible(false);
    if (def.Flags & mfDisabled) action->setEnabled(false);
  }
}

QAction* TForm::Item(const QString& name) const {
  const auto it = items_.find(name);
  return it == items_.end() ? nullptr : it->second;
}

QMenu* TForm::Menu(const QString& name) const {
  const auto it = menus_.find(name);
  return it == menus_.end() ? nullptr : it->second;
}

void TForm::ApplyStates(const std::vector<MenuItemState>& states) {
  for (const MenuItemState& s : states) {
    QAction* a = Item(QString::fromStdString(s.Name));
    if (!a) continue;
    if (s.Enabled) a->setEnabled(*s.Enabled);
    if (s.Checked) a->setChecked(*s.Checked);
    if (s.Visible) a->setVisible(*s.Visible);
    if (s.Caption) a->setText(QString::fromStdString(*s.Caption));
  }
}

namespace {
// The margins of the frame the window manager put round the last window it
// framed: the best guess for a window not framed yet, after its estimate.
std::optional<QMargins> g_lastFrame;

// The margins Qt knows of round the window (none before the window manager
// has framed it, and for a while after it shows again).
QMargins QtFrameMargins(const QWidget* w) {
  const QRect f = w->frameGeometry(), g = w->geometry();
  return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}
}  // namespace

QMargins TForm::FrameMargins() const {
  if (windowFlags() & Qt::FramelessWindowHint) return {};
  const QMargins known = QtFrameMargins(this);
  if (!known.isNull()) {
    frame_ = known;
    g_lastFrame = known;
    return known;
  }
  if (frame_) return *frame_;
  // Not framed yet: as the window manager frames the program's other windows.
  for (const TForm* f : TApplication::Instance().Forms()) {
    if (f == this || !f->isVisible() || (f->windowFlags() & Qt::FramelessWindowHint)) continue;
    if (const QMargins m = QtFrameMargins(f); !m.isNull()) {
      g_lastFrame = m;
      break;
    }
  }
  // None framed yet (or no window manager): no frame is guessed.
  return g_lastFrame.value_or(QMargins());
}

bool TForm::Mapped() const {
  const QWindow* handle = windowHandle();
  return handle && handle->isVisible();
}

TRect TForm::Bounds() const {
  // Never shown nor sized: the window's own size is its layout's.
  if (!isVisible() && !testAttribute(Qt::WA_Resized)) const_cast<TForm*>(this)->adjustSize();
  const QMargins m = FrameMargins();
  const QRect area = geometry();
  // On the screen, the frame is where the window manager has it (before
  // it frames the window, the window stands at the corner it was given);
  // off it, where it was last.
  QPoint corner = area.topLeft() - QPoint(m.left(), m.top());
  if (Mapped()) {
    const QMargins known = QtFrameMargins(this);
    corner = area.topLeft() - QPoint(known.left(), known.top());
  } else if (normal_) {
    corner = normal_->topLeft();
  }
  return {corner.x(), corner.y(), area.width() + m.left() + m.right(), area.height() + m.top() + m.bottom()};
}

void TForm::SetBounds(const TRect& r) {
  const QMargins m = FrameMargins();
  const QSize size(std::max(1, r.Width - m.left() - m.right()), std::max(1, r.Height - m.top() - m.bottom()));
  if (!Mapped()) {
    PlaceFrame({r.Left, r.Top}, size);
    return;
  }
  // On the screen: the window's own area inside the frame it has.
  setGeometry(QRect(QPoint(r.Left + m.left(), r.Top + m.top()), size));
}

void TForm::PlaceFrame(QPoint corner, QSize size) {
  // Qt's area first, then the same corner as the frame's: on X the window
  // maps with north-west gravity at that corner, also when it is the place
  // the window had already (Qt would send no position then).
  setGeometry(QRect(corner, size));
  create();
  normal_ = QRect(corner, size);
  settling_.reset();  // the program's own placing stands
  QWindow* handle = windowHandle();
  if (!handle) return;
  handle->setFramePosition(corner);
  // A platform that knows the frame already has put the window's own area
  // inside it: the widget takes that area, and the corner stays the
  // frame's (showing would put the area at the corner otherwise).
  if (handle->geometry().topLeft() != corner) {
    setGeometry(handle->geometry());
    handle->setFramePosition(corner);
  }
}

namespace {
// The desktop as it is now, which a stored placement is brought onto.
QRect DeskArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableVirtualGeometry() : QRect(0, 0, 1024, 768);
}

QSize Across(const QMargins& m) { return {m.left() + m.right(), m.top() + m.bottom()}; }

// Room for a frame no window has shown yet: more than the frames of the
// common window managers take (a title bar and thin borders).
constexpr QSize kFrameRoom(16, 48);

// The window manager's word on a window's state (_NET_WM_STATE): maximised
// either way, full screen or hidden. Null off X.
std::optional<bool> OutOfNormalStateOnX(const QWidget* w) {
  xcb_connection_t* c = XConnection();
  if (!c) return std::nullopt;
  static const xcb_atom_t state = AtomOf(c, "_NET_WM_STATE");
  static const xcb_atom_t outOfNormal[] = {AtomOf(c, "_NET_WM_STATE_MAXIMIZED_VERT"),
                                           AtomOf(c, "_NET_WM_STATE_MAXIMIZED_HORZ"),
                                           AtomOf(c, "_NET_WM_STATE_FULLSCREEN"), AtomOf(c, "_NET_WM_STATE_HIDDEN")};
  const auto window = static_cast<xcb_window_t>(w->winId());
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr);
  bool out = false;
  if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    for (int i = 0; i < count && !out; ++i)
      out = std::find(std::begin(outOfNormal), std::end(outOfNormal), atoms[i]) != std::end(outOfNormal);
  }
  std::free(reply);
  return out;
}
}  // namespace

WindowPlacement TForm::FitPlacement(const WindowPlacement& p) {
  if (!p.HasPlace()) return p;
  if (!isVisible() && !testAttribute(Qt::WA_Resized)) adjustSize();
  if (p.FrameWidth && p.FrameHeight) {
    normalFrame_ = QSize(*p.FrameWidth, *p.FrameHeight);
    normalFrameManager_ = p.FrameManager;
  }
  // A size smaller than the window can be made was never the user's: the
  // window keeps its own.
  WindowPlacement own = p;
  const QSize size = NormalPlace().size();
  const QSize least = minimumSizeHint().expandedTo(minimumSize()).expandedTo(QSize(16, 16));
  if (*own.Width < least.width()) own.Width = size.width();
  if (*own.Height < least.height()) own.Height = size.height();
  const QRect desk = DeskArea();
  const QSize frame = FrameRoom();
  return ClampPlacement(own, desk.left(), desk.top(), desk.width(), desk.height(), frame.width(), frame.height());
}

void TForm::PlaceFitted(const WindowPlacement& r) {
  if (!r.HasPlace()) return;
  // Set before the window maps; a maximised one is maximised once its map
  // is asked (setVisible).
  if (isMaximized()) setWindowState(windowState() & ~Qt::WindowMaximized);
  PlaceFrame({*r.Left, *r.Top}, {*r.Width, *r.Height});
  maximiseWhenMapped_ = r.Maximised.value_or(0) != 0;
}

void TForm::ApplyPlacement(const WindowPlacement& p) {
  if (p.Visible && *p.Visible) Tag |= ShowAtStart;
  PlaceFitted(FitPlacement(p));
}

QSize TForm::FrameRoom() const {
  if (windowFlags() & Qt::FramelessWindowHint) return {};
  const std::optional<std::string> manager = RunningWindowManager();
  if (!manager) return {};
  // Another window manager's frame may be larger: only this one's is taken.
  if (normalFrame_ && normalFrameManager_ == manager) return *normalFrame_;
  if (const QMargins m = FrameMargins(); !m.isNull()) return Across(m);
  return kFrameRoom;
}

bool TForm::InNormalState() const {
  if (isMinimized()) return false;
  if (const std::optional<bool> out = OutOfNormalStateOnX(this)) return !*out;
  return !isMaximized() && !isFullScreen();
}

QRect TForm::NormalPlace() const {
  if (normal_ && (!Mapped() || !InNormalState())) return *normal_;
  const TRect b = Bounds();
  return {b.Left, b.Top, width(), height()};
}

std::optional<QRect> TForm::NoteNormalPlace() {
  // The window manager's reports of the window on the screen, taken while
  // it says the window is in its normal state, once it has done all it did
  // with them (some report a maximised size before they say the window is
  // maximised, or maximise it in two steps); the place as the last report
  // left it, which Qt hands on to the widget later. The program's own
  // placing is noted as it is made.
  if (!Mapped() || !InNormalState()) return std::nullopt;
  const QWindow* handle = windowHandle();
  const QRect area = handle->geometry();
  const QMargins m = windowFlags() & Qt::FramelessWindowHint ? QMargins() : handle->frameMargins();
  normal_ = QRect(area.topLeft() - QPoint(m.left(), m.top()), area.size());
  if (!m.isNull()) {
    normalMargins_ = m;
    normalFrame_ = Across(m);
    normalFrameManager_ = RunningWindowManager().value_or(std::string());
  }
  return area;
}

void TForm::ReportsSettled() {
  if (!settling_) settling_ = Settling{normalMargins_, std::nullopt};
  if (const std::optional<QRect> area = NoteNormalPlace()) settling_->area = area;
}

void TForm::SettledTooSoon() {
  // The window manager went on to change the window before its state and
  // frame were asked: the place noted is the report's, but the frame asked
  // for may be the one it changed to (some take a maximised window's
  // borders away first). The frame's margins from before stand; the
  // reports are settled again once the window manager is done.
  if (settling_ && settling_->area && settling_->margins && normalMargins_ != settling_->margins) {
    const QMargins m = *settling_->margins;
    normal_ = QRect(settling_->area->topLeft() - QPoint(m.left(), m.top()), settling_->area->size());
    normalMargins_ = m;
    normalFrame_ = Across(m);
  }
  settling_.reset();
}

void TForm::Taken() { settling_.reset(); }

WindowPlacement TForm::Placement() const {
  // What the program set and the window manager moved, its normal place when
  // it is maximised or minimised.
  const QRect r = NormalPlace();
  WindowPlacement p;
  p.Visible = isVisible() ? 1 : 0;
  p.Left = r.x();
  p.Top = r.y();
  p.Width = r.width();
  p.Height = r.height();
  if (isMaximized()) p.Maximised = 1;
  std::optional<QSize> frame = normalFrame_;
  std::optional<std::string> manager = normalFrameManager_;
  // On the screen in its normal state: the frame it has now.
  if (Mapped() && InNormalState()) {
    if (const QMargins m = QtFrameMargins(this); !m.isNull()) {
      frame = Across(m);
      manager = RunningWindowManager().value_or(std::string());
    }
  }
  if (frame) {
    p.FrameWidth = frame->width();
    p.FrameHeight = frame->height();
    p.FrameManager = manager;
  }
  return p;
}

void TForm::ShowModal() {
  if (modalLoop_) return;
  setWindowModality(Qt::ApplicationModal);
  // Shown while another program has the keyboard, it leaves it there.
  const bool behind = KeyboardInAnotherProgram();
  show();
  raise();
  if (!behind) activateWindow();
  QEventLoop loop;
  modalLoop_ = &loop;
  connect(this, &TForm::Hidden, &loop, &QEventLoop::quit);
  if (isVisible()) loop.exec(QEventLoop::DialogExec);
  modalLoop_ = nullptr;
  setWindowModality(Qt::NonModal);
}

void TForm::setVisible(bool visible) {
  QMainWindow::setVisible(visible);
  // The window manager has the map request at the normal place first:
  // mapped maximised, some would keep the maximised size as the normal one.
  if (visible && maximiseWhenMapped_) {
    maximiseWhenMapped_ = false;
    setWindowState(windowState() | Qt::WindowMaximized);
  }
}

void TForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  framed_ = true;
}

void TForm::hideEvent(QHideEvent* e) {
  FrameMargins();  // kept for its next showing
  QMainWindow::hideEvent(e);
  if (!e->spontaneous()) emit Hidden();
}

void TForm::closeEvent(QCloseEvent* e) {
  // Windows live until the program ends: closing only hides them.
  e->accept();
}

void TForm::moveEvent(QMoveEvent* e) {
  QMainWindow::moveEvent(e);
  if (!reportsSettled_) NoteNormalPlace();
}

void TForm::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  if (!reportsSettled_) NoteNormalPlace();
}

void TForm::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange && !reportsSettled_) NoteNormalPlace();
}

// --- TApplication --------------------------------------------------------------------------

TApplication& TApplication::Instance() {
  static TApplication app;
  return app;
}

void TApplication::Register(TForm* form) { forms_.push_back(form); }

void TApplication::Unregister(TForm* form) { forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end()); }

TForm* TApplication::Made(const QString& name) const {
  for (TForm* f : forms_)
    if (f->objectName() == name) return f;
  return nullptr;
}

TForm* TApplication::Find(const QString& name) {
  if (TForm* f = Made(name)) return f;
  const auto it = std::find_if(makers_.begin(), makers_.end(), [&](const auto& m) { return m.first == name; });
  if (it == makers_.end()) return nullptr;
  // Taken out first: a maker that asks for its own window gets null.
  const std::function<TForm*()> make = std::move(it->second);
  makers_.erase(it);
  TForm* f = make();
  if (!f) return nullptr;
  for (auto it2 = wiring_.begin(); it2 != wiring_.end();) {
    if (it2->first == name) {
      const auto wire = std::move(it2->second);
      it2 = wiring_.erase(it2);
      wire(f);
    } else {
      ++it2;
    }
  }
  if (FormMade) FormMade(f);
  return f;
}

void TApplication::WhenMade(const QString& name, std::function<void(TForm*)> wire) {
  if (TForm* f = Made(name)) {
    wire(f);
    return;
  }
  wiring_.emplace_back(name, std::move(wire));
}

void TApplication::ForgetMakers() {
  makers_.clear();
  wiring_.clear();
  FormMade = nullptr;
}

void TApplication::RegisterMaker(const QString& name, std::function<TForm*()> make) {
  // One window of a name: the first maker stands.
  if (Made(name) || std::any_of(makers_.begin(), makers_.end(), [&](const auto& m) { return m.first == name; }))
    return;
  makers_.emplace_back(name, std::move(make));
}

std::vector<QString> TApplication::WaitingNames() const {
  std::vector<QString> names;
  for (const auto& m : makers_) names.push_back(m.first);
  return names;
}

ModalScope::ModalScope() { ++TApplication::Instance().ModalDepth; }

ModalScope::~ModalScope() {
  TApplication& app = TApplication::Instance();
  if (--app.ModalDepth == 0 && app.ModalEnded) app.ModalEnded();
}

// --- Helpers -------------------------------------------------------------------------------

TRect ScreenRectOf(const QWidget* w) {
  QScreen* screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!screen) return {0, 0, 1024, 768};
  const QRect r = screen->availableGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

namespace {
void Place(QWidget* form, const TRect& r) {
  if (auto* f = qobject_cast<TForm*>(form))
    f->SetBounds(r);
  else
    form->move(r.Left, r.Top);
}
TRect BoundsOf(const QWidget* w) {
  if (auto* f = qobject_cast<const TForm*>(w)) return f->Bounds();
  const QRect g = w->frameGeometry();
  return {g.x(), g.y(), g.width(), g.height()};
}
}  // namespace

void KeepFormOnScreen(QWidget* form, int left, int top) {
  Place(form, talvoc::KeepFormOnScreen(BoundsOf(form), left, top, ScreenRectOf(form)));
}

void CentreFormAt(QWidget* form, int x, int y) {
  Place(form, talvoc::CentreFormAt(BoundsOf(form), x, y, ScreenRectOf(form)));
}

void CentreForm(QWidget* form, const QWidget* owner) {
  if (owner) {
    const TRect o = BoundsOf(owner);
    Place(form, talvoc::CentreForm(BoundsOf(form), &o, ScreenRectOf(owner)));
  } else {
    Place(form, talvoc::CentreForm(BoundsOf(form), nullptr, ScreenRectOf(form)));
  }
}

void KeepBoundsOnScreen(QWidget* form, int left, int top, int width, int height) {
  Place(form, talvoc::KeepBoundsOnScreen(left, top, width, height, ScreenRectOf(form)));
}

namespace {
// The window a newly shown one comes from: the active one, else the first
// window made (the main window).
TForm* OriginOf(const TForm* form) {
  auto* active = qobject_cast<TForm*>(QApplication::activeWindow());
  if (active && active != form && active->isVisible()) return active;
  const std::vector<TForm*>& forms = TApplication::Instance().Forms();
  return !forms.empty() && forms.front() != form && forms.front()->isVisible() ? forms.front() : nullptr;
}
int g_firstPlaces = 0;

// Sizes and places a window about to show.
void PlaceForShowing(TForm* form) {
  // A maximised window is where the window manager keeps it.
  if (form->isMaximized() || form->isFullScreen()) return;
  TRect r = form->Bounds();  // sized to its layout before its first show
  // The window manager cuts a caption wider than the window; room is left
  // for the frame's buttons. A size below the layout's least would grow on
  // showing, past the place worked out here.
  const int captionWidth = form->fontMetrics().horizontalAdvance(form->windowTitle()) + 100;
  QSize size = form->size().expandedTo(form->minimumSizeHint());
  if (size.width() < captionWidth && form->maximumWidth() >= captionWidth) size.setWidth(captionWidth);
  if (size != form->size()) {
    form->resize(size);
    r = form->Bounds();
  }
  if (TForm* origin = form->HasPlace() ? nullptr : OriginOf(form)) {
    // First shown with no place of its own: beside or cascaded from the
    // window it came from, not in the screen's corner under the others.
    g_firstPlaces = g_firstPlaces % 8 + 1;
    form->SetBounds(FirstPlace(r, origin->Bounds(), g_firstPlaces, ScreenRectOf(origin)));
  } else {
    KeepFormOnScreen(form, r.Left, r.Top);
  }
}

// The main window's frame from its top down to its menu bar's bottom, on
// the screen; null when the main window is not on show.
std::optional<TRect> MainWindowBars(const TForm* form) {
  const std::vector<TForm*>& forms = TApplication::Instance().Forms();
  if (forms.empty() || forms.front() == form || !forms.front()->isVisible()) return std::nullopt;
  const TForm* main = forms.front();
  const QRect frame = main->frameGeometry();
  const QMenuBar* bar = main->menuBar();
  const int barsBottom = bar->mapToGlobal(QPoint(0, bar->height())).y();
  return TRect{frame.x(), frame.y(), frame.width(), std::max(0, barsBottom - frame.y())};
}

void ShowPlaced(TForm* form, bool modal, bool unasked = false) {
  TApplication& app = TApplication::Instance();
  if (app.ClearRaiseRequest) app.ClearRaiseRequest();
  // A window the user minimised comes back as it was: showing it alone
  // would leave it minimised.
  if (form->isMinimized()) form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
  if (!modal) {
    // A window that opens by itself leaves the keyboard where the user has
    // it (a running program's keys); one the user asked for takes it. The
    // window manager goes by the window's user time, which Qt sets from this.
    form->setAttribute(Qt::WA_ShowWithoutActivating, unasked);
    if (QWindow* handle = form->windowHandle()) handle->setProperty("_q_showWithoutActivating", unasked);
    form->show();
    form->raise();
    return;
  }
  RunSwitch* runner = app.Runner();
  const bool wasRunning = runner && runner->Running();
  if (runner) runner->SetRunning(false);
  form->setEnabled(true);
  if (form->isVisible()) form->hide();
  form->ShowModal();
  if (runner && (wasRunning || runner->Running())) runner->SetRunning(true);
}
}  // namespace

void ShowForm(TForm* form, bool modal) {
  PlaceForShowing(form);
  ShowPlaced(form, modal);
}

void ShowFormUnasked(TForm* form) {
  // A window on show stays where the user put it, under what the user
  // brought above it since (a tape read block after block would raise it
  // at each header).
  if (form->isVisible()) return;
  PlaceForShowing(form);
  const bool maximised = form->isMaximized() || form->isFullScreen();
  if (const std::optional<TRect> bars = maximised ? std::nullopt : MainWindowBars(form)) {
    const TRect r = form->Bounds();
    const TRect clear = talvoc::KeepClearOf(r, *bars, ScreenRectOf(form));
    if (clear != r) form->SetBounds(clear);
  }
  ShowPlaced(form, false, true);
}

namespace {
// While a popup is open (a list dropped down, a menu), Escape is the
// popup's: offered as a shortcut it is kept from the windows' shortcuts,
// and the popup closes on the key itself.
class PopupEscape : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::ShortcutOverride || !QApplication::activePopupWidget()) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() != Qt::Key_Escape) return false;
    key->accept();
    return true;
  }
};
QPointer<PopupEscape> g_popupEscape;
}  // namespace

void CloseOnEscape(TForm* form, QAbstractButton* cancel) {
  if (!g_popupEscape) {
    g_popupEscape = new PopupEscape(qApp);
    qApp->installEventFilter(g_popupEscape);
  }
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), form);
  if (cancel)
    QObject::connect(escape, &QShortcut::activated, cancel, &QAbstractButton::click);
  else
    QObject::connect(escape, &QShortcut::activated, form, &QWidget::close);
}

QString FromEngineText(std::string_view text) {
  QString s = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

}  // namespace talvoc::ui
