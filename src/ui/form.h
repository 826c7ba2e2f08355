// Our thin window layer over Qt Widgets.
//
// Every window of the program is a TForm: one class per window, created at
// start-up in a fixed order or the first time it is asked for, and destroyed
// only at exit (closing a window hides it). A TForm gives
//   - Tag: bit value 2 marks a window to be shown at start (ShowWindows);
//   - commands: menu items and tool buttons carry a command number (Tag);
//     every command of a window reaches its one MenuItemClick(tag, sender);
//   - placement: its bounds and visibility kept in the settings by name;
//   - ShowForm(form, modal): a modal window pauses the emulated machine and
//     resumes it afterwards when it ran before (or runs now).
//
// A window is written like this:
//
//   class TTokenForm : public TForm {
//    public:
//     TTokenForm() : TForm("TokenForm") {
//       setWindowTitle("Token Table");
//       QMenu* m = AddMenu(menuBar(), "File1", "&File");
//       AddCommand(m, "Close1", "Close", 1, "Ctrl+W");
//     }
//     void MenuItemClick(int tag, QObject* sender) override {
//       if (tag == 1) close();
//     }
//   };
//
// and is added to the start-up table (forms.cpp).
#pragma once

#include <QMainWindow>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/settings.h"
#include "ide/main_menu.h"
#include "ide/window_helpers.h"
#include "platform/observers.h"
#include "ui/window_manager.h"

class QMenu;
class QMenuBar;
class QAbstractButton;
class QAction;
class QEventLoop;

namespace talvoc::ui {

class TForm : public QMainWindow, private ReportedWindow {
  Q_OBJECT

 public:
  // name: the window's component name ("DisplayWindow"), also its key in
  // the settings' window placements.
  explicit TForm(const QString& name, QWidget* parent = nullptr);
  ~TForm() override;

  static constexpr int ShowAtStart = 2;
  int Tag = 0;

  QString Name() const { return objectName(); }

  // --- Commands --------------------------------------------------------------------------
  QMenu* AddMenu(QMenuBar* bar, const QString& name, const QString& caption);
  QMenu* AddMenu(QMenu* parent, const QString& name, const QString& caption);
  // An item whose click calls MenuItemClick(tag). shortcut: "Ctrl+J" etc.
  QAction* AddCommand(QMenu* menu, const QString& name, const QString& caption, int tag,
                      const QString& shortcut = {});
  // Builds a whole menu (bar or popup) from its design table; items marked
  // with their own handler are created without the Tag dispatch.
  void BuildMenu(std::span<const MenuItemDef> items, QMenuBar* bar, QMenu* popup = nullptr);
  // Binds an action (a tool button's) to the Tag dispatch.
  void BindCommand(QAction* action, int tag);
  // Items and menus by component name (null when there is none).
  QAction* Item(const QString& name) const;
  QMenu* Menu(const QString& name) const;
  // Applies computed states (enabled, checked, visible, caption).
  void ApplyStates(const std::vector<MenuItemState>& states);

  // The Tag dispatch; sender: the action or button clicked.
  virtual void MenuItemClick(int tag, QObject* sender) {}

  // --- Placement ---------------------------------------------------------------------------
  // A placement is where the frame's top-left corner is and the size of the
  // window's own area (inside the frame). It is set before the window maps,
  // the corner as X's north-west reference point: every window manager puts
  // its frame's corner there, whatever the frame (or the window's own corner,
  // with none), so no frame is guessed; the user's moves stand from then on.
  // A placement is fitted onto the desktop as it is now with the room the
  // frame takes (FrameRoom). A window closed maximised keeps its normal
  // placement and is maximised once its map is asked, so that the window
  // manager keeps that as its normal place.
  void ApplyPlacement(const WindowPlacement& placement);
  // The placement fitted as ApplyPlacement fits it (the frame the line
  // keeps taken for the window's), and a fitted one set as it is.
  WindowPlacement FitPlacement(const WindowPlacement& placement);
  void PlaceFitted(const WindowPlacement& fitted);
  // What the frame adds to the window's area across and down, for fitting a
  // place onto the desktop before the window is framed: none without a
  // window manager; else the window's own frame as last seen (this run, or
  // in the file when this window manager framed it), else another window's
  // of this run, else room for one.
  QSize FrameRoom() const;
  WindowPlacement Placement() const;
  // Bounds of the frame, for keeping windows on the screen and beside one
  // another: its corner, and the area with the frame's margins as far as
  // they are known.
  TRect Bounds() const;
  // Puts the frame there: before the window maps, its corner exactly and
  // the area as large as the frame's margins known leave; on the screen,
  // by the margins the window manager has given it.
  void SetBounds(const TRect& r);
  // The frame's margins round the window: as the window manager framed it,
  // or the program's other windows (none before any window is framed).
  QMargins FrameMargins() const;
  // The window has a place: one stored in the settings, one given by the
  // program (centred, kept on the screen), or where it was last shown.
  bool HasPlace() const { return framed_ || testAttribute(Qt::WA_Moved); }
  // Shown at least once since it was made.
  bool ShownOnce() const { return framed_; }

  void setVisible(bool visible) override;

  // --- Models followed ----------------------------------------------------------------------
  // Keeps a subscription to a model's observers for as long as the window
  // exists: a window subscribes to what it shows when it is made.
  void Follow(Subscription subscription) { follows_.push_back(std::move(subscription)); }

  // --- Modal showing -----------------------------------------------------------------------
  // Shows the window application-modal and returns when it is hidden.
  void ShowModal();
  bool ModalShowing() const { return modalLoop_ != nullptr; }

 signals:
  void Hidden();

 protected:
  void hideEvent(QHideEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // The window is mapped (shown on the X server, or on its way there).
  bool Mapped() const;
  // Sets the frame's corner and the window's own size, before it maps.
  void PlaceFrame(QPoint corner, QSize size);
  // The window manager says the window is in its normal state: neither
  // maximised (either way), full screen nor minimised.
  bool InNormalState() const;
  // The place the window has when it is in its normal state: the frame's
  // corner and the window's own size.
  QRect NormalPlace() const;
  // Notes the place the window has now, when the window manager says it is
  // in its normal state; the window's own area noted (none when it was not).
  std::optional<QRect> NoteNormalPlace();
  // The normal place as set by the program or last reported by the window
  // manager in the normal state, what the frame added to it then and the
  // window manager whose frame it was.
  std::optional<QRect> normal_;
  std::optional<QSize> normalFrame_;
  std::optional<std::string> normalFrameManager_;
  // The window manager's reports are taken once it has done all it did with
  // them (on X); elsewhere as Qt hands them on.
  bool reportsSettled_ = false;
  void ReportsSettled() override;
  void SettledTooSoon() override;
  void Taken() override;
  // The frame's margins round the window when its normal place was last
  // noted on the screen (this run's).
  std::optional<QMargins> normalMargins_;
  // The reports settled since the last Taken: the frame's margins before
  // them and the window's area they noted.
  struct Settling {
    std::optional<QMargins> margins;
    std::optional<QRect> area;
  };
  std::optional<Settling> settling_;
  // Placed as a window closed maximised: maximised once its map is asked.
  bool maximiseWhenMapped_ = false;
  // The margins of the frame the window manager last put round the window.
  mutable std::optional<QMargins> frame_;
  // Shown at least once.
  bool framed_ = false;
  std::map<QString, QAction*> items_;
  std::map<QString, QMenu*> menus_;
  QEventLoop* modalLoop_ = nullptr;
  std::vector<Subscription> follows_;
};

// What the layer needs of the emulation: the run switch.
class RunSwitch {
 public:
  virtual ~RunSwitch() = default;
  virtual bool Running() = 0;
  virtual void SetRunning(bool running) = 0;
};

// The program's windows in creation order and what they share.
//
// A window may be made the first time it is asked for: its maker is
// registered by name (RegisterMaker) and Find makes it then. Forms() lists
// the windows made so far; Made() looks without making.
class TApplication {
 public:
  static TApplication& Instance();

  void Register(TForm* form);
  void Unregister(TForm* form);
  const std::vector<TForm*>& Forms() const { return forms_; }
  // The window of a name, made now when only its maker is registered.
  TForm* Find(const QString& name);
  template <typename T>
  T* FindAs(const QString& name) {
    return dynamic_cast<T*>(Find(name));
  }
  // The window of a name when it has been made.
  TForm* Made(const QString& name) const;
  template <typename T>
  T* MadeAs(const QString& name) const {
    return dynamic_cast<T*>(Made(name));
  }

  // The maker of a window not made yet; it registers the window (TForm's
  // constructor does) and returns it.
  void RegisterMaker(const QString& name, std::function<TForm*()> make);
  // The names of the windows registered but not made, in registration order.
  std::vector<QString> WaitingNames() const;
  // Runs wire on the window of a name once it is made (now, when it is).
  void WhenMade(const QString& name, std::function<void(TForm*)> wire);
  // Drops the makers of windows not made and what waits for them (at exit).
  void ForgetMakers();
  // Called for each window a maker made, once it is made and wired.
  std::function<void(TForm*)> FormMade;

  void SetRunSwitch(RunSwitch* runSwitch) { runSwitch_ = runSwitch; }
  RunSwitch* Runner() const { return runSwitch_; }
  // Clears the display window's request to come to the front.
  std::function<void()> ClearRaiseRequest;

  // Nested modal loops (message boxes, dialogs) hold the emulation pump.
  int ModalDepth = 0;
  std::function<void()> ModalEnded;

 private:
  std::vector<TForm*> forms_;
  std::vector<std::pair<QString, std::function<TForm*()>>> makers_;
  std::vector<std::pair<QString, std::function<void(TForm*)>>> wiring_;
  RunSwitch* runSwitch_ = nullptr;
};

// Holds the emulation pump while a modal loop runs (message boxes, file
// dialogs) and lets it go on afterwards.
class ModalScope {
 public:
  ModalScope();
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
};

// --- Shared window helpers --------------------------------------------------------------------

// The usable area of the screen the window is on (or the primary screen).
TRect ScreenRectOf(const QWidget* w);
void KeepFormOnScreen(QWidget* form, int left, int top);
void CentreFormAt(QWidget* form, int x, int y);
void CentreForm(QWidget* form, const QWidget* owner);
void KeepBoundsOnScreen(QWidget* form, int left, int top, int width, int height);

// Shows a window; a modal one stops the machine for its time and lets it run
// again afterwards when it ran before or runs now.
void ShowForm(TForm* form, bool modal);
// Shows a window that opens by itself, not at the user's command (the tape
// window when a LOAD reads a header, the CPU window at a stop): as
// ShowForm(form, false), and clear of the main window's title and menu bars,
// which stay in reach (Run > Force BREAK among them). A window already on
// show is left where it is, and not raised.
void ShowFormUnasked(TForm* form);

// Escape closes the window, as its Close button does: for the tool windows
// and their dialogs. With a cancel button, Escape clicks it (what Cancel
// does beyond closing, such as putting edits back, happens too). With a list
// dropped down it closes the list only.
void CloseOnEscape(TForm* form, QAbstractButton* cancel = nullptr);

// Text of the engine ("\r" line breaks) for Qt.
QString FromEngineText(std::string_view text);

}  // namespace talvoc::ui
