#include "ui/form.h"

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>

namespace talvoc::ui {

TForm::TForm(const QString& name, QWidget* parent) : QMainWindow(parent) {
  setObjectName(name);
  TApplication::Instance().Register(this);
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

TRect TForm::Bounds() const {
  const QRect g = frameGeometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

void TForm::SetBounds(const TRect& r) {
  const QRect frame = frameGeometry(), inner = geometry();
  // The placement is the outer frame; Qt sizes the inside.
  const int dw = frame.width() - inner.width(), dh = frame.height() - inner.height();
  move(r.Left, r.Top);
  resize(std::max(1, r.Width - dw), std::max(1, r.Height - dh));
}

void TForm::ApplyPlacement(const WindowPlacement& p) {
  TRect r = Bounds();
  if (p.Left) r.Left = *p.Left;
  if (p.Top) r.Top = *p.Top;
  if (p.Width && *p.Width > 0) r.Width = *p.Width;
  if (p.Height && *p.Height > 0) r.Height = *p.Height;
  SetBounds(r);
  if (p.Visible && *p.Visible) Tag |= ShowAtStart;
}

WindowPlacement TForm::Placement() const {
  const TRect r = Bounds();
  WindowPlacement p;
  p.Visible = isVisible() ? 1 : 0;
  p.Left = r.Left;
  p.Top = r.Top;
  p.Width = r.Width;
  p.Height = r.Height;
  return p;
}

void TForm::ShowModal() {
  if (modalLoop_) return;
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  QEventLoop loop;
  modalLoop_ = &loop;
  connect(this, &TForm::Hidden, &loop, &QEventLoop::quit);
  if (isVisible()) loop.exec(QEventLoop::DialogExec);
  modalLoop_ = nullptr;
  setWindowModality(Qt::NonModal);
}

void TForm::hideEvent(QHideEvent* e) {
  QMainWindow::hideEvent(e);
  if (!e->spontaneous()) emit Hidden();
}

void TForm::closeEvent(QCloseEvent* e) {
  // Windows live until the program ends: closing only hides them.
  e->accept();
}

// --- TApplication --------------------------------------------------------------------------

TApplication& TApplication::Instance() {
  static TApplication app;
  return app;
}

void TApplication::Register(TForm* form) { forms_.push_back(form); }

void TApplication::Unregister(TForm* form) { forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end()); }

TForm* TApplication::Find(const QString& name) const {
  for (TForm* f : forms_)
    if (f->objectName() == name) return f;
  return nullptr;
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

void ShowForm(TForm* form, bool modal) {
  TApplication& app = TApplication::Instance();
  const TRect r = form->Bounds();
  KeepFormOnScreen(form, r.Left, r.Top);
  if (app.ClearRaiseRequest) app.ClearRaiseRequest();
  if (!modal) {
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

QString FromEngineText(std::string_view text) {
  QString s = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

}  // namespace talvoc::ui
