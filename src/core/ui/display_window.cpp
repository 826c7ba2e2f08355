#include "core/ui/display_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QWheelEvent>

#include <cmath>
#include <tuple>

#include "files/ui/picture_file.h"
#include "files/ui/qt_file_ui.h"
#include "basic/edit_clipboard.h"
#include "basic/edit_line.h"
#include "core/system_variables.h"
#include "basic/edit_line_token.h"
#include "core/ui/qt_keys.h"
#include "files/file_ui.h"
#include "files/settings.h"
#include "ide/emulation.h"
#include "ide/help_pages.h"
#include "platform/file_io.h"
#include "ui/key_repeats.h"
#include "ui/pc_keyboard.h"

namespace talvoc::ui {

namespace {

constexpr uint32_t S = mfSubmenu, C = mfCheckable, H = mfHidden, D = mfDisabled, SEP = mfSeparator;

// The display window's menus: Display, Edit, Emulation, Help.
constexpr MenuItemDef kDisplayMenu[] = {
    {"WindowSize1", "", "Display", 0, "", S},
    {"N100320x2401", "WindowSize1", "100% (320x240)", 1, "Ctrl+F1", C},
    {"N200640x4801", "WindowSize1", "200% (640x480)", 2, "Ctrl+F2", C},
    {"N3001", "WindowSize1", "300% (960x720)", 8, "", 0},
    {"N4001", "WindowSize1", "400% (1280x960)", 9, "", 0},
    {"N6001920x14401", "WindowSize1", "600% (1920x1440)", 10, "", 0},
    {"Custom1", "WindowSize1", "Custom ()", 0, "", C | H | D},
    {"N1", "WindowSize1", "-", 0, "", SEP},
    {"Force11Aspect1", "WindowSize1", "Force 1:1 Aspect", 3, "", C},
    {"N2", "WindowSize1", "-", 0, "", SEP},
    {"SaveImage1", "WindowSize1", "Save Image...", 12, "", 0},
    {"Print1", "WindowSize1", "Print...", 13, "", 0},
    {"N3", "WindowSize1", "-", 0, "", SEP},
    {"Close1", "WindowSize1", "Close", 14, "", 0},
    {"Edit1", "", "Edit", 0, "", S},
    {"Cut1", "Edit1", "Cut", 4, "Ctrl+X", 0},
    {"Copy1", "Edit1", "Copy", 5, "Ctrl+C", 0},
    {"Paste1", "Edit1", "Paste", 6, "Ctrl+V", 0},
    {"Delete1", "Edit1", "Delete", 7, "Ctrl+Del", 0},
    {"Emulation1", "", "Emulation", 0, "", S},
    {"FullSpeed1", "Emulation1", "Toggle Full Speed", 0, "F1", mfOwnHandler},
    {"Help1", "", "Help", 0, "", S},
    {"DisplayHelp1", "Help1", "Display Help", 16, "", 0},
};

}  // namespace

// --- The picture ----------------------------------------------------------------------

TDisplayIMG::TDisplayIMG(TDisplayWindow& window, QWidget* parent) : QWidget(parent), window_(window) {
  setObjectName("DisplayIMG");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
}

void TDisplayIMG::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (window_.picture_.isNull())
    p.fillRect(rect(), Qt::black);
  else
    p.drawImage(0, 0, window_.picture_);
}

void TDisplayIMG::mousePressEvent(QMouseEvent* e) {
  const Qt::MouseButtons b = e->buttons();
  window_.Emu().Zx().Keys.SetMouseButtons(b & Qt::LeftButton, b & Qt::RightButton);
  if (e->button() == Qt::RightButton && b == Qt::RightButton) {
    const QPoint p = e->position().toPoint();
    if (window_.PrepareTokenPopup(p.x(), p.y())) window_.TokenPopup()->popup(e->globalPosition().toPoint());
  }
}

void TDisplayIMG::mouseReleaseEvent(QMouseEvent* e) {
  window_.Emu().Zx().Keys.SetMouseButtons(false, false);
}

// --- The window -------------------------------------------------------------------------

TDisplayWindow::TDisplayWindow(Emulation& emulation, Settings& settings)
    : TForm("DisplayWindow"), emu_(emulation), settings_(settings) {
  setWindowTitle("TalvoC Display Output");
  panel_ = new QWidget(this);
  panel_->setObjectName("Panel1");
  panel_->setAutoFillBackground(true);
  setCentralWidget(panel_);
  image_ = new TDisplayIMG(*this, panel_);
  BuildMenu(kDisplayMenu, menuBar());
  for (const char* top : {"WindowSize1", "Edit1"})
    connect(Menu(top), &QMenu::aboutToShow, this, [this] { OnEnterMenuLoop(); });
  connect(Item("Close1"), &QAction::triggered, this, &QWidget::close);
  popup_ = new QMenu(this);
  popup_->setObjectName("PopupMenu1");
  QAction* token = popup_->addAction(QStringLiteral("Token"));
  token->setObjectName("Token1");
  token->setEnabled(false);
  QFont bold = token->font();
  bold.setBold(true);
  token->setFont(bold);
  popup_->setDefaultAction(token);
  // The keyword lies in the line the ROM is running: it is shown, never
  // rewritten there.
  QAction* detokenise = popup_->addAction(QStringLiteral("Detokenise"));
  detokenise->setObjectName("Detokenise1");
  detokenise->setEnabled(false);
  QAction* help = popup_->addAction(QStringLiteral("Token Help..."));
  help->setObjectName("Help2");
  connect(help, &QAction::triggered, this, [this] {
    if (OpenHelp && !popupKeyword_.empty()) OpenHelp(ide::KeywordHelpPage(popupKeyword_));
  });
  connect(Item("FullSpeed1"), &QAction::triggered, this, [this] { FullSpeed1Click(); });
  setFocusPolicy(Qt::StrongFocus);
  emu_.Zx().Keys.SetHost(this);
  resize(320 + 8, 240 + 8 + menuBar()->sizeHint().height());
}

TDisplayWindow::~TDisplayWindow() { emu_.Zx().Keys.SetHost(nullptr); }

void TDisplayWindow::MenuItemClick(int tag, QObject*) {
  Machine& m = emu_.M();
  switch (tag) {
    case 1: show(); SetScale(100); break;
    case 2: show(); SetScale(200); break;
    case 8: show(); SetScale(300); break;
    case 9: show(); SetScale(400); break;
    case 10: show(); SetScale(600); break;
    case 3:
      settings_.Opt_MaintainAspect = !settings_.Opt_MaintainAspect;
      FormResize();
      break;
    case 4: QApplication::clipboard()->setText(QString::fromStdString(basic::CutEditLine(m))); break;
    case 5: QApplication::clipboard()->setText(QString::fromStdString(basic::CopyEditLine(m))); break;
    case 6: basic::PasteIntoEditLine(m, QApplication::clipboard()->text().toStdString()); break;
    case 7: basic::DeleteEditSelection(m); break;
    case 12: SaveDisplayImage(); break;
    case 13:
      if (PrintScreenRequested) PrintScreenRequested();
      break;
    case 14: close(); break;
    case 16:
      if (OpenHelp) OpenHelp("display.html");
      break;
    default: break;
  }
}

void TDisplayWindow::OnEnterMenuLoop() {
  Machine& m = emu_.M();
  const bool running = m.CPU.Running != 0;
  bool editText;
  if (!m.ProgramActive)
    editText = m.GetWord(sysvar::WORKSP) - m.GetWord(sysvar::E_LINE) > 2;
  else
    editText = m.GetByte(m.GetWord(sysvar::WORKSP)) != 13;
  for (const char* item : {"Cut1", "Copy1", "Delete1"}) Item(item)->setEnabled(running && editText);
  Item("Paste1")->setEnabled(running && !QApplication::clipboard()->text().isEmpty());
  const DisplaySizeItems size = DisplaySizeMenu(imageRect_.width(), imageRect_.height());
  Item("N100320x2401")->setChecked(size.Check100);
  Item("N200640x4801")->setChecked(size.Check200);
  QAction* custom = Item("Custom1");
  custom->setVisible(size.CustomShown);
  custom->setEnabled(size.CustomShown);
  custom->setChecked(size.CustomShown);
  custom->setText(QString::fromStdString(size.CustomCaption));
  const int method = settings_.Opt_RenderMethod;
  Item("Force11Aspect1")->setChecked(settings_.Opt_MaintainAspect || IsMagnifierMethod(method));
  Item("Force11Aspect1")->setEnabled(!IsMagnifierMethod(method));
}

DisplayLayoutOptions TDisplayWindow::LayoutOptions() const {
  return {settings_.Opt_RenderMethod, settings_.Opt_IntegerScaling, settings_.Opt_MaintainAspect,
          settings_.Opt_ClipCorners};
}

void TDisplayWindow::FormResize() {
  emu_.Snd().SilenceSound();
  const TRect r = FitDisplayImage(panel_->width(), panel_->height(), LayoutOptions());
  imageRect_ = QRect(r.Left, r.Top, r.Width, r.Height);
  image_->setGeometry(imageRect_);
  ApplyDisplaySize();
}

void TDisplayWindow::ApplyDisplaySize() {
  DisplayLayout layout;
  layout.Width = imageRect_.width();
  layout.Height = imageRect_.height();
  layout.Options = {settings_.Opt_RenderMethod, settings_.Opt_Scanlines, settings_.Opt_8BitStretch};
  emu_.M().CPU.BorderChanged = 1;
  displayScale_ = DisplayScaleOf(layout.Width);
  SetWindowRegion();
  // The display thread redraws the last frame with the new layout.
  emu_.Worker().SetLayout(layout);
}

void TDisplayWindow::SetWindowRegion() {
  if (!settings_.Opt_ClipCorners) {
    panel_->clearMask();
    return;
  }
  QPolygon polygon;
  for (auto [x, y] : ClipCornerPolygon(panel_->width(), panel_->height())) polygon << QPoint(x, y);
  panel_->setMask(QRegion(polygon, Qt::OddEvenFill));
}

void TDisplayWindow::SetScale(int percent) {
  auto [w, h] = ImageSizeForScale(percent, imageRect_.width());
  // The panel is the image plus its 8-pixel margin; the window adds its
  // menu bar and its frame. A size too large for the screen is fitted to
  // it, and the window is kept on the screen as it is at its other
  // placements.
  const TRect frame = Bounds();
  const int aroundW = frame.Width - width() + 8, aroundH = frame.Height - height() + menuBar()->height() + 8;
  const TRect screen = ScreenRectOf(this);
  std::tie(w, h) = FitImageToRoom(w, h, screen.Width - aroundW, screen.Height - aroundH, LayoutOptions());
  resize(w + 8, h + 8 + menuBar()->height());
  FormResize();
  SetBounds(talvoc::KeepFormOnScreen(Bounds(), frame.Left, frame.Top, screen));
}

void TDisplayWindow::EndStartingUp() {
  StartingUp = false;
  // From now on the window keeps at least the paper and its margin.
  panel_->setMinimumSize(256 + 8, 192 + 8);
}

bool TDisplayWindow::StoredSizeUsable() const {
  const WindowPlacement* p = settings_.FindWindowPlacement(Name().toStdString());
  if (!p || !p->Width || !p->Height) return false;
  // Smaller than the window can be made (the paper and its margin below the
  // menu bar): not a size the user chose.
  return PanelWidthAllowed(*p->Width) && PanelHeightAllowed(*p->Height - menuBar()->sizeHint().height());
}

void TDisplayWindow::PlaceAtHundred() {
  // The panel of the picture and its margin, below the menu bar as it lies
  // at that width; the frame's top-left corner stays where it was to be.
  constexpr int kWidth = 320 + 8, kHeight = 240 + 8;
  const int bar = menuBar()->heightForWidth(kWidth);
  resize(kWidth, kHeight + (bar > 0 ? bar : menuBar()->sizeHint().height()));
}

void TDisplayWindow::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  FormResize();
}

void TDisplayWindow::showEvent(QShowEvent* e) {
  // A first start, or a stored size missing or damaged: 100 %, the picture
  // 320 x 240 below the menu bar, sized before the window is on the screen.
  if (!shown_ && !StoredSizeUsable()) PlaceAtHundred();
  TForm::showEvent(e);
  if (!shown_) {
    shown_ = true;
    FormResize();
  }
}

void TDisplayWindow::changeEvent(QEvent* e) {
  TForm::changeEvent(e);
  if (e->type() != QEvent::ActivationChange) return;
  // Active, the window itself holds the keyboard focus (it has no control
  // that takes it), so that a menu taking the keyboard takes it from here.
  // The keys held go on to their releases, wherever in the program those
  // come.
  if (isActiveWindow() && !focusWidget()) setFocus(Qt::ActiveWindowFocusReason);
}

void TDisplayWindow::LetGoKeys() {
  rightAltHeld_ = false;
  emu_.Zx().Keys.LetGoKeys();
}

void TDisplayWindow::TakeFrame() {
  if (!emu_.Worker().TakeImage(frame_)) return;
  picture_ = QImage(frame_.Bits(), frame_.Width(), frame_.Height(), static_cast<qsizetype>(frame_.BytesPerLine()),
                    QImage::Format_RGB32);
  ++presented_;
  // The panel around the picture shows the border colour.
  const uint32_t border = emu_.Zx().Screen.Palette[emu_.M().CPU.BorderFill & 7];
  QPalette pal = panel_->palette();
  pal.setColor(QPalette::Window, QColor::fromRgb(border));
  panel_->setPalette(pal);
  if (RaiseRequest && isActiveWindow()) RaiseRequest = false;
  image_->update();
}

bool TDisplayWindow::PrepareTokenPopup(int x, int y) {
  const double fx = imageRect_.width() / 320.0, fy = imageRect_.height() / 240.0;
  const int sx = static_cast<int>(std::lround(x / fx)) - 32, sy = static_cast<int>(std::lround(y / fy)) - 24;
  const EditLineToken token = TokenAtScreenPoint(emu_.M(), sx, sy);
  if (!token.Found) return false;
  popupKeyword_ = token.Keyword;
  const QList<QAction*> items = popup_->actions();
  items[0]->setText(QString::fromStdString(token.Keyword));
  items[1]->setText(token.Tokenise ? QStringLiteral("Tokenise") : QStringLiteral("DeTokenise"));
  return true;
}

// --- Keys ------------------------------------------------------------------------------

namespace {

// The PC key of an event: its scan code, the same for its press and its
// release whatever the modifiers; a key made up by a program has none.
uint32_t PcKeyOf(const QKeyEvent& e) {
  return e.nativeScanCode() ? e.nativeScanCode() : 0x80000000u | static_cast<uint32_t>(e.key() & 0x7FFFFFFF);
}

}  // namespace

bool TDisplayWindow::HoldsKey(const QKeyEvent& e) const { return emu_.Zx().Keys.HoldsKey(PcKeyOf(e)); }

KeyClaim TDisplayWindow::ClaimKey(const QKeyEvent& e) {
  const bool press = e.type() == QEvent::KeyPress;
  return emu_.Zx().Keys.ClaimKey(PcKeyOf(e), press, press ? IsKeyRepeat(e) : e.isAutoRepeat());
}

void TDisplayWindow::MachineKey(QKeyEvent* e) {
  Keyboard& keys = emu_.Zx().Keys;
  Machine& m = emu_.M();
  modifiers_ = e->modifiers();
  if (e->type() == QEvent::KeyRelease) {
    if (e->isAutoRepeat()) return;  // a held key repeats its press only
    if (e->key() == Qt::Key_AltGr) rightAltHeld_ = false;
    keys.ReleaseKey(PcKeyOf(*e));
    return;
  }
  // Escape held BREAKs once, at its press: its repeats (after it closed a
  // menu, or while a report shows), also those Qt leaves unmarked, ask for
  // nothing more. An unmarked repeat came after a release that let BREAK go
  // in the matrix: it is down again, as the key is.
  if (e->key() == Qt::Key_Escape && IsKeyRepeat(*e)) {
    if (!e->isAutoRepeat()) keys.PressKey(PcKeyOf(*e), vk::Escape, false, false, true);
    return;
  }
  // A 128K ROM repeats a held key itself; Caps Lock held is one press.
  if (e->isAutoRepeat() && (m.Rom128Paged || e->key() == Qt::Key_CapsLock)) return;
  switch (e->key()) {
    case Qt::Key_NumLock: numLock_ = !numLock_; break;
    case Qt::Key_ScrollLock: scrollLock_ = !scrollLock_; break;
    case Qt::Key_AltGr: rightAltHeld_ = true; break;
    default: break;
  }
  const uint16_t code = VirtualKeyOf(*e);
  if (!code) return;
  // Escape BREAKs a running program, as in the listing: at its next
  // statement, or where it waits for a key (INPUT, "scroll?").
  if (code == vk::Escape && m.ProgramActive && m.CPU.Running) RequestBreak(m, emu_.Zx().Traps.Run);
  // Caps Lock changes the PC's lock, which CAPS LOCK follows: no key of the
  // Spectrum's.
  if (code == vk::Capital) return;
  // The left Alt key held makes a key no typed character (its menus').
  const bool typed = !(e->modifiers() & Qt::AltModifier) || rightAltHeld_;
  keyText_ = e->text();
  keys.PressKey(PcKeyOf(*e), code, e->modifiers() & Qt::ShiftModifier, typed, IsKeyRepeat(*e));
  keyText_.clear();
}

void TDisplayWindow::keyPressEvent(QKeyEvent* e) {
  // An open menu passes the keys it has no use for on to its menu bar, and
  // so to this window; their releases stay with the menu. They are the
  // menu's keys, never the machine's.
  if (QApplication::activePopupWidget()) {
    e->ignore();
    return;
  }
  if (!KeysRouted && emu_.M().CPU.Running) MachineKey(e);
  e->accept();
}

void TDisplayWindow::keyReleaseEvent(QKeyEvent* e) {
  if (!KeysRouted && (emu_.M().CPU.Running || HoldsKey(*e))) MachineKey(e);
  e->accept();
}

void TDisplayWindow::wheelEvent(QWheelEvent* e) {
  const int dy = e->angleDelta().y();
  if (dy != 0) emu_.Zx().Keys.TypeKey(dy < 0 ? vk::Next : vk::Prior, false);
  e->accept();
}

bool TDisplayWindow::ShiftDown() { return modifiers_ & Qt::ShiftModifier; }
bool TDisplayWindow::ControlDown() { return modifiers_ & Qt::ControlModifier; }
bool TDisplayWindow::RightAltDown() { return rightAltHeld_; }

bool TDisplayWindow::PcCapsLock() { return ui::PcCapsLock().value_or(KeyboardHost::PcCapsLock()); }

void TDisplayWindow::SetPcCapsLock(bool on) {
  if (!ui::SetPcCapsLock(on)) KeyboardHost::SetPcCapsLock(on);
}

std::string TDisplayWindow::VKToChar(uint16_t vkCode) {
  // The character the PC's layout gave for the key being handled.
  if (!keyText_.isEmpty()) {
    const QChar c = keyText_.at(0);
    if (c.unicode() >= 32 && c.unicode() <= 255) return std::string(1, static_cast<char>(c.unicode()));
    if (c.unicode() > 255) return {};
  }
  return KeyboardHost::VKToChar(vkCode);
}

bool TDisplayWindow::CursorPos(int& x, int& y) {
  const QPoint p = QCursor::pos();
  x = p.x();
  y = p.y();
  return true;
}

// --- Commands --------------------------------------------------------------------------

void TDisplayWindow::SaveDisplayImage() {
  const QImage copy = picture_.copy();
  const std::string chosen = FileDialog(CurrentFileUi(), "Save Display as Bitmap Image", ftBmp, "", true, false);
  if (chosen.empty()) return;
  const std::optional<PictureFile> file = PictureFileFor(CurrentFileUi(), chosen);
  if (!file) return;
  const std::vector<uint8_t> bytes = EncodePicture(copy, file->Format.empty() ? "bmp" : file->Format);
  std::string error;
  if (bytes.empty() || !platform::WriteFileAtomic(file->Name, bytes, &error))
    CurrentFileUi().ShowMessage("Could not write the file:\r" + file->Name + "\r" + error, "File Error",
                                MessageIcon::Warning);
}

void TDisplayWindow::FullSpeed1Click() {
  Machine& m = emu_.M();
  if (!m.FastMode) {
    m.FastMode = 1;
    emu_.Snd().ResetSound();
  } else {
    m.FastMode = 0;
    m.CPU.BorderChanged = 1;
  }
}

}  // namespace talvoc::ui
