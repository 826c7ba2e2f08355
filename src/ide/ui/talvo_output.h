// The main window: menus, toolbar, the listing area, the Syntax Helper bar
// and the status bar; the system's start-up when it is first shown, the
// emulation pump, the refresh messages and the shut-down.
//
// It owns the machine (Emulation), the listing editor, the BASIC debugger and
// the workbench. The ROM traps report to the workbench (the editor's and the
// main window's role) and to the debugger (its own role) directly; this
// window follows the workbench's observers for what only it can do.
#pragma once

#include <QEvent>
#include <QIcon>
#include <QTimer>

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debugger/basic_debugger.h"
#include "files/log.h"
#include "files/ui/qt_file_ui.h"
#include "ide/auto_backup.h"
#include "ide/emulation.h"
#include "ide/listing_editor.h"
#include "ide/ui/machine_keys.h"
#include "ide/workbench.h"
#include "ui/form.h"
#include "ide/window_helpers.h"

class QLabel;
class QToolBar;
class QSocketNotifier;

namespace talvoc {
class SingleInstance;
class SoundOutput;
class ClickPlayer;
}  // namespace talvoc

namespace talvoc::ui {

class TColourLabel;
class TDisplayWindow;
class PcKeyboardWatch;
class TListingWidget;
class TRulerWidget;
class TMainCommands;
class TModeGlyph;

// A refresh message (WM_USER+3 to +7), posted to the main window's queue.
class MainMessageEvent : public QEvent {
 public:
  static const QEvent::Type Kind;
  MainMessageEvent(MainMessage msg, uintptr_t wParam, intptr_t lParam)
      : QEvent(Kind), Message(msg), WParam(wParam), LParam(lParam) {}
  MainMessage Message;
  uintptr_t WParam;
  intptr_t LParam;
};

class TTalvoOutput : public TForm, public EmulationHost, public RunSwitch {
  Q_OBJECT

 public:
  // settings: the program's options; ui: its message boxes and dialogs;
  // log: the program's log (each must outlive this window).
  TTalvoOutput(Settings& settings, QtFileUi& ui, ProgramLog& log);
  ~TTalvoOutput() override;

  Emulation& Emu() { return *emu_; }
  // The ROM images read at start-up, unpatched (empty before it).
  const RomImages& Roms() const { return roms_; }
  // Where the start-up looks for the ROM files (none set: the program's
  // data folders).
  std::optional<std::vector<std::filesystem::path>> RomFolders;
  // The listing editor (engine) and its widget.
  ide::ListingEditor& Editor() { return *editor_; }
  // What the traps and the file code see of the listing editor and the project.
  ide::Workbench& Bench() { return *bench_; }
  TListingWidget* Listing() const { return listing_; }
  Settings& Options() { return settings_; }
  // The BASIC debugger's breakpoints, watches, log, history and GO SUB rows.
  debugger::BasicDebugger& Debugger();
  TProject Project;

  // Windows, sound and the command line (set before the first showing).
  void SetDisplayWindow(TDisplayWindow* display);
  void SetSoundDevices(SoundOutput* output, ClickPlayer* clicks) {
    soundOutput_ = output;
    clickPlayer_ = clicks;
  }
  void SetCommandLineFile(std::string file) { commandLineFile_ = std::move(file); }
  // The listening end of the single-instance lock (first copy).
  void SetInstance(SingleInstance* instance);
  // Creates the windows made after the main window's first showing.
  std::function<void()> CreateLaterForms;
  // Questions of other windows at program exit (modified images, unsaved
  // tape blocks), asked after the program's and the assembler's: each false
  // stops the exit. They save what they are told to and close nothing.
  std::vector<std::function<bool()>> ExitQuestions;

  // Start-up, shut-down and editing state of the main window.
  bool StartingUp = true;
  bool ShuttingDown = false;
  bool StartFailed = false;
  bool MenuLoopActive = false;
  bool PendingEnter = false;
  bool StatusBarVisible = true;
  bool ToolBarVisible = true;
  bool TraceExecution = false;
  std::string LastFindText;
  AutoBackup Backup;
  // The commands of the menus and the toolbar.
  TMainCommands* Commands = nullptr;
  // Times the ROM's editor asked for the listing editor (it waits for a key).
  int EditorReturns = 0;

  // --- Commands ----------------------------------------------------------------------
  void MenuItemClick(int tag, QObject* sender) override;
  // Refreshes every menu state (no menu-loop side effects).
  void UpdateMenu();
  void OnEnterMenuLoop();
  void OnExitMenuLoop();
  void AddToMRUList(const std::string& fileName);
  void SetCaption();
  void SetSyntaxHelper();
  // The editor font from a font file (custom) or the built-in one; the
  // listing repaints. False when the file could not be read.
  bool LoadFontFile(const std::string& file, bool custom);
  // The listing's font (null until the first showing built it).
  const TEditorFont* EditorFontInUse() const;
  // The Options dialog stored new settings: the language, the sound, the
  // display and the listing follow them.
  void OptionsApplied();
  void OnHint(bool fromTimer);
  void Timer2Timer();
  void Timer3Timer();
  // Opens a program file as File > Open does.
  void OpenFile(const std::string& fileName);
  // Ends the program as File > Exit does but without its questions, when
  // no one can answer them (a logout, a kill): the settings, the window
  // places and the session are kept, and a program changed since it was
  // last saved is also written as an auto-backup.
  // Menus and boxes on show (an exit question, a report) are closed first,
  // as Escape closes them.
  void QuitWithoutQuestions();
  // A file dropped onto the window.
  void DropFile(const std::string& fileName);
  // Shows the windows marked to be shown at start.
  void ShowWindows();
  QString StatusText(int panel) const;
  // Prepares the listing's popup menu for the point of the listing (viewport
  // pixels) it opens at: its items, captions and the targets of its commands.
  void PopupMenu1Popup(QPoint at);
  // The popup's Tokenise / Detokenise item.
  void Tokenise1Click();

  // --- The pump -----------------------------------------------------------------------
  // Arms the idle timer (0: at once).
  void WakePump(int ms = 0);
  bool PumpArmed() const;

  // RunSwitch
  bool Running() override;
  void SetRunning(bool running) override;

  // EmulationHost
  void PostMainMessage(MainMessage msg, uintptr_t wParam, intptr_t lParam) override;
  void DisplayImageReady() override;
  void CPUBreak(bool wasRunning) override;
  void RunningChanged(bool running) override;
  void SetRaiseRequest(bool raise) override;
  bool DisplayShowing() override;
  void ShowSoundError(const std::string& text) override;
  void WriteLog(std::string_view text) override { log_.Write(text); }
  void FlushLog() override { log_.Flush(); }

  // Brings the run buttons and the Run menu up to date.
  void UpdateRunButtons();
  void BringMainWindowToFront();
  // Gives the listing the keyboard, its window made the active one (a
  // report box closed).
  void FocusListing();
  // A run starts: the display window comes up with the keyboard (once for
  // the run unless userStarted: the user started another).
  void GiveRunTheKeyboard(bool userStarted);
  // The Run menu's keys (F9, F7, Ctrl+F9...) work in form too, as here:
  // for the windows that show the program's state.
  void ShareRunKeys(TForm* form);
  bool HasRunKeys(const QWidget* window) const;
  // Every key held in the program's windows counts as let go: none is left
  // to BREAK a run or to be held in the machine.
  void ReleaseHeldKeys();
  // Where the keys typed for this window go: the listing, or the control
  // that has its focus.
  QWidget* TypingWidget();

 signals:
  // A refresh message was handled (in posting order).
  void MessageHandled(quint32 message, quintptr wParam, qintptr lParam);
  // The start-up finished (ok false: it failed and the program ends).
  void StartedUp(bool ok);
  // A file is being opened through the normal open path.
  void FileOpenRequested(const QString& fileName);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void customEvent(QEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void FormCreate();
  void FormShow();
  // The printer's paper kept from the last run, read at start-up.
  void LoadPrinterPaper();
  void StartFailure();
  // Places the main and display windows from their settings lines, before
  // either maps: apart where fitting them onto the desktop left one over
  // the other.
  void PlaceApart(const WindowPlacement& mainLine, const WindowPlacement& displayLine);
  bool FormClose();
  // The questions of the exit, in order; false when one was cancelled.
  bool AskExitQuestions();
  // Closes the menus and modal boxes on show; true while one is still on
  // show or a window shown modally has yet to return from its loop.
  bool CloseBoxesForQuit();
  void FormActivate();
  void PumpTick();
  void OnMessage(const MainMessageEvent& e);
  void HandOffReady();
  void OpenHandedOffFiles(int delayMs = 0);
  void RefreshRecentFiles();
  void EnableMenus();
  // Subscribes to the workbench: what the traps and the file code leave to
  // this window.
  void FollowBench();
  // The listing editor took the machine over.
  void EditorTookOver();
  // The report window for a report whose notify flag is set.
  void ShowReport();
  // The run buttons and Run menu items as the editor works them out.
  void ApplyRunButtons(const ide::RunButtons& b);
  static void Unminimise(QWidget* window);
  // The PC's Caps Lock, as the desktop has it now.
  void PcCapsLockIs(bool on);

  Settings& settings_;
  QtFileUi& ui_;
  ProgramLog& log_;
  std::unique_ptr<Emulation> emu_;
  std::unique_ptr<debugger::BasicDebugger> debugger_;
  // The main window's side of the listing editor.
  class EditorSide;
  std::unique_ptr<EditorSide> editorSide_;
  std::unique_ptr<ide::ListingEditor> editor_;
  std::unique_ptr<ide::Workbench> bench_;
  TListingWidget* listing_ = nullptr;
  TRulerWidget* rulerWidget_ = nullptr;
  TDisplayWindow* display_ = nullptr;
  SoundOutput* soundOutput_ = nullptr;
  ClickPlayer* clickPlayer_ = nullptr;
  std::string commandLineFile_;
  SingleInstance* instance_ = nullptr;
  bool handOffPoll_ = false;  // a poll of unfinished hand-offs is due
  std::vector<std::string> handedOff_;  // files handed over, not opened yet
  bool handedOffTimer_ = false;         // their next look is due
  QSocketNotifier* instanceNotifier_ = nullptr;
  bool shownOnce_ = false;
  // The display window was placed apart from the main window as both came
  // from their lines (PlaceApart).
  bool displayPlacedApart_ = false;
  // The settings file as read when the window first showed: the start-up
  // takes the settings from it, not from a second reading.
  std::string settingsText_;
  RomImages roms_;
  bool closed_ = false;
  bool askAtExit_ = true;  // the exit asks its questions
  // Refreshes without parameters that are posted and not yet handled
  // (variables, run buttons, status bar): they are not posted again.
  std::array<std::atomic<bool>, 3> refreshPending_{};
  bool hintShown_ = false;  // the first status panel shows a hint, not the figures
  // Escape is down, as the X server last said: pressed in one of the
  // program's windows and not let go, or down when the X server's focus came.
  bool escapeHeld_ = false;
  // The X server's word on the Caps Lock and on the focus arriving.
  PcKeyboardWatch* keysWatch_ = nullptr;
  bool runAsked_ = false;      // the run in progress has asked for the keyboard
  // Whose each key typed in the program's windows is.
  std::unique_ptr<TMachineKeys> machineKeys_;
  bool listingAsked_ = false;  // a report box's closing asked for the listing
  // The windows besides this one where the Run menu's keys work.
  std::vector<const QWidget*> runKeyWindows_;

  QTimer pumpTimer_, timer2_, timer3_;
  bool inPump_ = false;
  bool pumpWanted_ = false;
  bool menusEnabled_ = false;  // the machine came out of its start-up

  // Widgets.
  QToolBar* coolBar_ = nullptr;
  // The glyphs Run and Continue take in turn.
  struct RunGlyphs {
    QIcon Run, Pause, Continue, Break;
  } runGlyphs_;
  QLabel* projectLabel_ = nullptr;
  QWidget* listingArea_ = nullptr;
  QWidget* ruler_ = nullptr;
  QWidget* syntaxPanel_ = nullptr;
  TColourLabel* syntaxLabel_ = nullptr;
  TColourLabel* errorLabel_ = nullptr;
  TModeGlyph* panel0_ = nullptr;
  QLabel* panel1_ = nullptr;
  QLabel* panel2_ = nullptr;
  QAction* addBreakpointButton_ = nullptr;
  // What the listing's popup found when it last opened.
  ide::ListingEditor::PopupInfo popupInfo_;
};

}  // namespace talvoc::ui
