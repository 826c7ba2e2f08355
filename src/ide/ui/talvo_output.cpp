#include "ide/ui/talvo_output.h"

#include "assembler/ui/asm_editor_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "basic/evaluator.h"
#include "basic/program_area.h"
#include "basic/spectrum_text.h"
#include "basic/variables_area.h"
#include "core/system_variables.h"
#include "core/reports.h"
#include "emulation/rom.h"
#include "emulation/rom_files.h"
#include "core/ui/console_form.h"
#include "core/ui/display_window.h"
#include "emulation/data_archive.h"
#include "files/transfer.h"
#include "ide/commands.h"
#include "ide/dropped_files.h"
#include "ide/editor_font.h"
#include "ide/listing_print_image.h"
#include "ide/main_menu.h"
#include "ide/single_instance.h"
#include "ide/status_bar.h"
#include "ui/colour_label.h"
#include "ui/key_repeats.h"
#include "ui/pc_keyboard.h"
#include "ui/window_manager.h"
#include "ide/ui/error_forms.h"
#include "ide/ui/listing_widget.h"
#include "ide/ui/main_commands.h"
#include "ide/ui/tool_glyphs.h"
#include "debugger/ui/cpu_window.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace talvoc::ui {

const QEvent::Type MainMessageEvent::Kind = static_cast<QEvent::Type>(QEvent::registerEventType());

// Panel 0 of the status bar: the editor mode as a Spectrum character.
class TModeGlyph : public QWidget {
 public:
  explicit TModeGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(25, 22); }
  ModeGlyph Glyph;
  const TEditorFont* Font = nullptr;
  TSpectrumColours Colours{};

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!Glyph.Shown || !Font) return;
    platform::TFastDIB dib(8, 8, 32);
    const std::string text(1, static_cast<char>(Glyph.Char));
    DrawSpectrumText(dib, 0, 1, text, Glyph.Ink, Glyph.Paper, Glyph.Bright, false, false, *Font, Colours, nullptr);
    const QImage image(dib.Bits(), 8, 8, static_cast<qsizetype>(dib.BytesPerLine()), QImage::Format_RGB32);
    QPainter p(this);
    p.drawImage(QRect(4, 3, 16, 16), image);
  }
};

namespace {

// The status line on the toolbar: it takes the width left beside the
// buttons and is cut there, never pushed off the bar.
class TBarLabel : public QLabel {
 public:
  using QLabel::QLabel;
  QSize sizeHint() const override { return {16, QLabel::sizeHint().height()}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  // Longer than the bar leaves room for, the text ends in an ellipsis rather
  // than a cut letter, and its tooltip holds it whole.
  QString Shown() const { return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    style()->drawItemText(&p, contentsRect(), static_cast<int>(alignment() | Qt::AlignVCenter), palette(),
                          isEnabled(), Shown(), foregroundRole());
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip) setToolTip(Shown() == text() ? QString() : text());
    return QLabel::event(e);
  }
};

// The editor font, built from the ROM's character set once it is loaded.
TEditorFont g_editorFont{};
// The built-in font, which a custom font file replaces.
TEditorFont g_defaultEditorFont{};

TSpectrumColours PaletteOf(const Display& d) {
  TSpectrumColours c{};
  for (int i = 0; i < 16; ++i) c[i] = d.Palette[i];
  return c;
}

}  // namespace

// What the listing editor asks of the main window.
class TTalvoOutput::EditorSide : public ide::ListingEditorHost {
 public:
  explicit EditorSide(TTalvoOutput& w) : w_(w) {}
  void PlayClick(int kind) override { w_.emu_->Snd().PlayClick(kind); }
  // Lines the user should see go to the log window, as the other commands' do.
  void AddLogLine(std::string_view text) override { w_.Commands->AddLogLine(text); }
  void RunStarts() override { w_.GiveRunTheKeyboard(true); }
  void BringMainWindowToFront() override { w_.BringMainWindowToFront(); }
  void RenderAndPresent() override {
    variables_ = nullptr;  // memory may have changed under the editor (undo, redo)
    w_.emu_->PresentNow();
  }
  void RunButtonsChanged(const ide::RunButtons& b) override { w_.ApplyRunButtons(b); }
  void ParseTextChanged() override {
    if (!w_.syntaxLabel_ || !w_.errorLabel_) return;
    w_.syntaxLabel_->SetColourText(w_.editor_->SyntaxText);
    w_.errorLabel_->SetColourText(w_.editor_->ErrorText);
  }
  void MenuChanged() override { w_.UpdateMenu(); }
  std::string ProjectName() override { return w_.Project.ProjectName; }
  std::optional<ide::ProgramOwner> Owner() override {
    return ide::ProgramOwner{w_.Project, w_.emu_->Zx().Transfer.ProgramAutostart};
  }
  void RestoreOwner(const ide::ProgramOwner& owner) override {
    w_.Project = owner.Project;
    w_.emu_->Zx().Transfer.ProgramAutostart = owner.Autostart;
    w_.SetCaption();
  }
  // The status line above the listing and the mode letter in the status bar.
  void StatusTextChanged() override {
    if (w_.projectLabel_) w_.projectLabel_->setText(QString::fromStdString(w_.editor_->StatusText));
    w_.PostMainMessage(MainMessage::StatusBar, 0, 0);
  }
  void BreakKey() override { talvoc::RequestBreak(w_.emu_->M(), w_.emu_->Zx().Traps.Run); }
  void QueueEnterKey() override { w_.emu_->Zx().Keys.TapKey(vk::Return); }
  void DropMachineKeys() override { w_.emu_->Zx().Keys.DropKeys(); }
  bool AddProgramLinesPending() override { return w_.Commands->AddProgramLinesPending(); }
  bool MergeProgramLines() override { return w_.Commands->MergeAddProgramLines(); }
  void ShowAddProgramLines() override { w_.Commands->ShowAddProgramLines(); }
  void SendTokenTableEntry(int entry) override { w_.Commands->SendTokenTableEntry(entry); }
  void ShowHelp(bool contents) override { w_.Commands->EditorHelp(contents); }
  // Existing variables (their colour in the listing): the variables area in
  // memory, read again when the editor refreshes the variables list or the
  // screen.
  bool VarExists(std::string_view name) override {
    if (!variables_) variables_ = ide::ProgramVariables(w_.emu_->M());
    return variables_(name);
  }
  void UpdateVarsList() override { variables_ = nullptr; }
  int BreakpointState(int line, int statement) override { return w_.Debugger().Breakpoints.State(line, statement); }
  void ToggleBreakpoint(int line, int statement) override { w_.Commands->ToggleBreakpoint(line, statement); }
  // Lines moved under the breakpoints: the windows that list them follow.
  void RefreshBreakpoints() override { w_.Debugger().BreakpointsChanged.Notify(); }

 private:
  TTalvoOutput& w_;
  ide::VarExistsFn variables_;
};

TTalvoOutput::TTalvoOutput(Settings& settings, QtFileUi& ui, ProgramLog& log)
    : TForm("TalvoOutput"), Backup(log.Sink()), settings_(settings), ui_(ui), log_(log) {
  emu_ = std::make_unique<Emulation>(settings_, *this);
  editorSide_ = std::make_unique<EditorSide>(*this);
  editor_ = std::make_unique<ide::ListingEditor>(emu_->M(), settings_);
  editor_->SetRunControl(&emu_->Zx().Traps.Run);
  // The traps answer to the owners of the data: the workbench for the
  // listing editor and the project, the BASIC debugger for its models.
  bench_ = std::make_unique<ide::Workbench>(emu_->Zx(), *editor_, Project, ui_);
  debugger_ = std::make_unique<debugger::BasicDebugger>();
  emu_->Zx().Traps.SetHost(bench_.get());
  emu_->Zx().Tape.SetHost(bench_.get());
  emu_->Zx().SetDebugger(debugger_.get());
  // The profiler books runs whatever windows exist; it lists the statements
  // of the editor's text.
  emu_->M().AddDebugHooks(&debugger_->Profiler);
  debugger_->ListingText = [this] { return editor_->EditText; };
  emu_->Zx().Tape.SetUi(&ui_);
  FollowBench();
  ui_.SetOwner(this);
  TApplication& app = TApplication::Instance();
  app.SetRunSwitch(this);
  app.ClearRaiseRequest = [this] {
    if (display_) display_->RaiseRequest = false;
  };
  app.ModalEnded = [this] { WakePump(); };
  pumpTimer_.setSingleShot(true);
  pumpTimer_.setTimerType(Qt::PreciseTimer);
  connect(&pumpTimer_, &QTimer::timeout, this, [this] { PumpTick(); });
  timer2_.setInterval(1000);
  connect(&timer2_, &QTimer::timeout, this, [this] { Timer2Timer(); });
  timer3_.setInterval(180000);
  connect(&timer3_, &QTimer::timeout, this, [this] { Timer3Timer(); });
  FormCreate();
}

TTalvoOutput::~TTalvoOutput() {
  // The listing's widgets use the editor: they go before it does.
  delete listing_;
  listing_ = nullptr;
  delete rulerWidget_;
  rulerWidget_ = nullptr;
  pumpTimer_.stop();
  emu_->CloseEmulation();
  emu_->M().RemoveDebugHooks(&debugger_->Profiler);
  TApplication& app = TApplication::Instance();
  if (app.Runner() == this) app.SetRunSwitch(nullptr);
  app.FormMade = nullptr;
  app.ClearRaiseRequest = nullptr;
  app.ModalEnded = nullptr;
  ui_.SetOwner(nullptr);
}

// --- Creation ---------------------------------------------------------------------------

void TTalvoOutput::FormCreate() {
  StartFailed = false;
  setWindowTitle(TALVOC_VERSION_TEXT);
  Commands = new TMainCommands(*this);
  Commands->EditorAccess = [this] { return editor_.get(); };

  BuildMenu(MainMenuItems(), menuBar());
  for (QAction* top : menuBar()->actions()) {
    QMenu* menu = top->menu();
    connect(menu, &QMenu::aboutToShow, this, [this] { OnEnterMenuLoop(); });
    connect(menu, &QMenu::aboutToHide, this, [this] { OnExitMenuLoop(); });
  }
  connect(Item("vivevidaz1"), &QAction::triggered, this, [this] {
    if (auto* console = TApplication::Instance().FindAs<TConsoleOutForm>(QStringLiteral("ConsoleOutForm")))
      console->ShowFromMenu(settings_.Opt_ConsoleAddon);
  });
  auto* popup = new QMenu(this);
  popup->setObjectName("PopupMenu1");
  BuildMenu(ListingPopupItems(), nullptr, popup);
  connect(Item("Tokenise1"), &QAction::triggered, this, [this] { Tokenise1Click(); });
  // The Token item's caption is drawn bold.
  if (QAction* token = Item("Token1")) {
    QFont bold = token->font();
    bold.setBold(true);
    token->setFont(bold);
  }

  // The toolbar: twelve command buttons and the project's name.
  coolBar_ = addToolBar(QStringLiteral("Tool Bar"));
  coolBar_->setObjectName("CoolBar1");
  coolBar_->setMovable(false);
  coolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Run and Continue change their glyphs with the machine's state.
  runGlyphs_ = {ToolGlyph("run"), ToolGlyph("pause"), ToolGlyph("continue"), ToolGlyph("break")};
  for (const ToolButtonDef& b : MainToolButtons()) {
    const QString hint = QString::fromLatin1(b.Hint);
    auto* action = coolBar_->addAction(hint.section('|', 0, 0));
    action->setIcon(std::string_view(b.Icon) == "run"        ? runGlyphs_.Run
                    : std::string_view(b.Icon) == "continue" ? runGlyphs_.Continue
                                                             : ToolGlyph(b.Icon));
    action->setObjectName(QStringLiteral("SpeedButton_%1").arg(b.Icon));
    action->setToolTip(hint.section('|', 0, 0));
    action->setStatusTip(hint.section('|', 1));
    BindCommand(action, b.Tag);
    if (b.Tag == 42) addBreakpointButton_ = action;
  }
  coolBar_->addSeparator();
  projectLabel_ = new TBarLabel(coolBar_);
  projectLabel_->setObjectName("Label1");
  projectLabel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  coolBar_->addWidget(projectLabel_);

  // The client area: the listing, the ruler, the Syntax Helper bar.
  auto* client = new QWidget(this);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* listing = new TListingWidget(*editor_, settings_, editorSide_.get(), client);
  listing->setObjectName("ListingScrollBox");
  listing_ = listing;
  listing->setContextMenuPolicy(Qt::CustomContextMenu);
  // The point comes in the viewport's pixels, as the editor's mouse does.
  connect(listing, &QWidget::customContextMenuRequested, this, [this, listing, popup](const QPoint& p) {
    PopupMenu1Popup(p);
    popup->popup(listing->viewport()->mapToGlobal(p));
  });
  listingArea_ = listing;
  column->addWidget(listing, 1);
  rulerWidget_ = new TRulerWidget(*editor_, client);
  listing->SetRuler(rulerWidget_);
  ruler_ = rulerWidget_;
  ruler_->setObjectName("Ruler");
  ruler_->setFixedHeight(15);
  column->addWidget(ruler_);
  syntaxPanel_ = new QFrame(client);
  syntaxPanel_->setObjectName("Panel2");
  syntaxPanel_->setFixedHeight(38);
  syntaxLabel_ = new TColourLabel(syntaxPanel_);
  syntaxLabel_->setObjectName("SyntaxLabel");
  errorLabel_ = new TColourLabel(syntaxPanel_);
  errorLabel_->setObjectName("ErrorLabel");
  column->addWidget(syntaxPanel_);
  auto* bevel = new QFrame(client);
  bevel->setObjectName("Bevel1");
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  column->addWidget(bevel);
  setCentralWidget(client);

  // The status bar: mode glyph, hint or memory figures, insert mode.
  panel0_ = new TModeGlyph(statusBar());
  panel1_ = new QLabel(statusBar());
  panel1_->setObjectName("StatusPanel1");
  panel2_ = new QLabel(statusBar());
  panel2_->setObjectName("StatusPanel2");
  statusBar()->setObjectName("StatusBar1");
  statusBar()->addPermanentWidget(panel0_);
  statusBar()->addPermanentWidget(panel1_, 1);
  statusBar()->addPermanentWidget(panel2_);
  statusBar()->setSizeGripEnabled(true);

  StartingUp = true;
  setAcceptDrops(true);
  resize(640, 480);
  // Menu states are refreshed before any shortcut is matched (eventFilter).
  machineKeys_ = std::make_unique<TMachineKeys>(*this);
  qApp->installEventFilter(this);
  // The machine hears of the PC's Caps Lock however it changes; Escape is
  // down as the X server has it when one of the program's windows gets the
  // keyboard (its release may have gone to a window that is gone since).
  keysWatch_ = new PcKeyboardWatch(this);
  keysWatch_->CapsLockChanged = [this](bool on) { PcCapsLockIs(on); };
  keysWatch_->FocusArrived = [this] {
    escapeHeld_ = PcEscapeDown().value_or(escapeHeld_);
    if (const std::optional<bool> lock = PcCapsLock()) PcCapsLockIs(*lock);
  };
  if (const std::optional<bool> lock = PcCapsLock()) emu_->Zx().Keys.PcCapsLockIs(*lock);
}

void TTalvoOutput::SetInstance(SingleInstance* instance) {
  instance_ = instance;
  delete instanceNotifier_;
  instanceNotifier_ = nullptr;
  if (instance_ && instance_->ListenFd() >= 0) {
    instanceNotifier_ = new QSocketNotifier(instance_->ListenFd(), QSocketNotifier::Read, this);
    connect(instanceNotifier_, &QSocketNotifier::activated, this, [this] { HandOffReady(); });
  }
}

// --- Start-up -----------------------------------------------------------------------------

void TTalvoOutput::showEvent(QShowEvent* e) {
  // The window comes on the screen where it was at the last exit, placed
  // before it is mapped; the settings file is read here, once, and the
  // start-up takes the rest of it once the window is up.
  if (!shownOnce_) {
    settingsText_ = SettingsFileText(SettingsFilePath());
    Settings stored;
    SettingsFromText(stored, settingsText_);
    // A line that gives no place counts as none.
    const auto placeOf = [&](const TForm* form) {
      const WindowPlacement* p = stored.FindWindowPlacement(form->Name().toStdString());
      return p && p->HasPlace() ? p : nullptr;
    };
    const WindowPlacement* displayLine = display_ ? placeOf(display_) : nullptr;
    if (const WindowPlacement* p = placeOf(this); p && displayLine) {
      PlaceApart(*p, *displayLine);
    } else if (p) {
      ApplyPlacement(*p);
    } else if (display_ && !displayLine) {
      // A first start: the display window beside the main window, both
      // placed before either maps, where no frame is known yet.
      const auto [main, display] =
          SideBySide(Bounds(), display_->Bounds(), menuBar()->sizeHint().width(), ScreenRectOf(this));
      SetBounds(main);
      display_->SetBounds(display);
    } else {
      // In the middle of the screen, a place the other windows can be put
      // beside before the window manager has framed it.
      CentreForm(this, nullptr);
    }
  }
  TForm::showEvent(e);
  if (shownOnce_) return;
  shownOnce_ = true;
  // The start-up runs once the window is on the screen, so that its
  // messages have the window behind them.
  QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TTalvoOutput::PlaceApart(const WindowPlacement& mainLine, const WindowPlacement& displayLine) {
  // Each place fitted onto the desktop; where that moved either (a larger
  // screen's, one off the screen) and left one window over the other, both
  // side by side as at a first start, with their sizes as fitted, placed
  // here before either maps (the start leaves the display window there).
  const WindowPlacement main = FitPlacement(mainLine), display = display_->FitPlacement(displayLine);
  const QSize mainRoom = FrameRoom(), displayRoom = display_->FrameRoom();
  const auto frameOf = [](const WindowPlacement& p, QSize room) {
    return TRect{*p.Left, *p.Top, *p.Width + room.width(), *p.Height + room.height()};
  };
  const auto samePlace = [](const WindowPlacement& a, const WindowPlacement& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height;
  };
  const TRect mainFrame = frameOf(main, mainRoom), displayFrame = frameOf(display, displayRoom);
  const bool fitted = !samePlace(main, mainLine) || !samePlace(display, displayLine);
  const auto [mainApart, displayApart] =
      KeepApart(mainFrame, displayFrame, fitted, menuBar()->sizeHint().width(), ScreenRectOf(this));
  const auto placed = [](WindowPlacement p, const TRect& frame, QSize room) {
    p.Left = frame.Left;
    p.Top = frame.Top;
    p.Width = std::max(1, frame.Width - room.width());
    p.Height = std::max(1, frame.Height - room.height());
    return p;
  };
  ApplyPlacement(placed(mainLine, mainApart, mainRoom));
  if (mainApart != mainFrame || displayApart != displayFrame) {
    display_->ApplyPlacement(placed(displayLine, displayApart, displayRoom));
    displayPlacedApart_ = true;
  }
}

void TTalvoOutput::StartFailure() {
  timer2_.stop();
  timer3_.stop();
  ShuttingDown = true;
  move(ScreenRectOf(this).Width + 1000, y());
  StartFailed = true;
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  emit StartedUp(false);
}

void TTalvoOutput::FormShow() {
  if (closed_) return;  // ended before it could start
  Machine& m = emu_->M();
  emu_->StartWorkerThread();
  m.EvaluatorRunning = 0;

  // The 48K ROM must be there and be the standard image (the reader says
  // so when it is not); the 128K pair is optional.
  if (auto roms = LoadRomImages(ui_, [this](std::string_view text) { emu_->WriteLog(text); },
                                RomFolders ? *RomFolders : platform::DataSearchFolders())) {
    roms_ = std::move(*roms);
    // Breakpoint conditions and watches are evaluated on the ROM as it comes.
    debugger_->SetEvaluator(Commands->Evaluator());
  } else {
    StartFailure();
    return;
  }
  // The data archive holds the machine waiting inside LOAD that every
  // opening of a file starts from.
  if (!FindDataArchive()) {
    ui_.ShowMessage(
        "A file named 'talvoC.bin' could not be opened.\rTalvoC cannot run without this file,\rand will now close.",
        "Missing Talvo File", MessageIcon::Warning);
    StartFailure();
    return;
  }

  PendingEnter = false;
  OnHint(true);
  UpdateRunButtons();

  if (CreateLaterForms) CreateLaterForms();
  Commands->WireWindows();

  emu_->LastFrameTicks = emu_->TickCountMs();
  if (!emu_->InitEmulation(roms_)) return;

  g_editorFont = BuildDefaultEditorFont(std::span(m.Rom48Image.data() + 0x3D00, 768));
  g_defaultEditorFont = g_editorFont;
  panel0_->Font = &g_editorFont;
  editor_->SetEditorFont(&g_editorFont);
  editor_->SetColours(&emu_->Zx().Screen.Palette);
  panel0_->Colours = PaletteOf(emu_->Zx().Screen);

  SettingsFromText(settings_, settingsText_);
  settingsText_.clear();
  ClampSettings(settings_);
  // The setting is the marker file's, which the start goes by.
  settings_.Opt_AllowMultipleInstances = MultipleInstancesAllowed();
  // The editor's shades follow the colours just read.
  editor_->UpdateEditorColours();
  // The windows open at the last exit are made now, to be shown again; the
  // others are made when first asked for.
  TApplication& app = TApplication::Instance();
  for (const QString& name : app.WaitingNames())
    if (const WindowPlacement* p = settings_.FindWindowPlacement(name.toStdString()); p && p->Visible && *p->Visible)
      app.Find(name);
  // Every placement read is brought onto the desktop as it is now, also for
  // a window made later; a window on show already (the main window) was
  // placed before it mapped and is not moved again.
  const auto place = [this](TForm* form) {
    const WindowPlacement* p = settings_.FindWindowPlacement(form->Name().toStdString());
    if (form == display_ && displayPlacedApart_) return;
    if (p && !form->isVisible()) form->ApplyPlacement(*p);
  };
  for (TForm* form : app.Forms()) place(form);
  app.FormMade = place;
  // A display window without a place of its own stands beside the main
  // window, not on top of it (placed with it at a first start).
  if (display_ && !display_->HasPlace())
    display_->SetBounds(talvoc::FirstPlace(display_->Bounds(), Bounds(), 0, ScreenRectOf(this)));
  if (settings_.Opt_EditorCustomFont) {
    TEditorFont defaults = g_editorFont;
    LoadEditorFont(g_editorFont, defaults,
                   std::filesystem::path(settings_.Opt_EditorFontFolder) / settings_.Opt_EditorFontFilename, true, ui_);
  }
  emu_->InitSound(soundOutput_, clickPlayer_);
  LoadPrinterPaper();

  SetSyntaxHelper();
  bool restored = false;
  // The last session comes back stopped, out of INPUT, with ENTER waiting;
  // without one (or when it cannot be read) the ROM goes on booting.
  if (settings_.Opt_AutoLoadSession && Commands->LoadSession(TMainCommands::SessionFile())) {
    m.Memory[sysvar::FLAGX] &= static_cast<uint8_t>(~0x20);
    m.ProgramActive = 0;
    emu_->Zx().Keys.TapKey(vk::Return);
    emu_->SetRunning(m, false);
    // Stopped, the machine never reaches the editor's key wait: the listing
    // editor has it already, so its menus open now.
    EnableMenus();
    restored = true;
  } else {
    emu_->SetRunning(m, true);
  }

  SetCaption();
  MenuLoopActive = false;
  StartingUp = false;
  if (display_) display_->EndStartingUp();
  editor_->InsertMode = true;
  if (display_) display_->Tag = 3;
  if (!commandLineFile_.empty()) OpenFile(commandLineFile_);
  Commands->ApplyLanguage(settings_.Opt_Language);
  Commands->NotesRead({});
  ShowWindows();
  timer2_.start();
  timer3_.start();
  WakePump();
  emit StartedUp(true);
  // A restored machine, stopped, never reaches the ROM's key wait where the
  // listing editor takes over: it takes over here once the windows are up
  // (a file named at start, loading, brings the machine there itself).
  if (restored)
    QTimer::singleShot(0, this, [this] {
      if (!closed_ && !ShuttingDown && !Running()) bench_->ReturnToEditor(emu_->M());
    });
}

void TTalvoOutput::LoadPrinterPaper() {
  // The paper kept from the last run is the printer's from the start,
  // whether or not its window is ever made (with the options just read).
  ZXPrinter& printer = emu_->Zx().Devices->Printer;
  printer.ResetPaper(true);
  if (!printer.PaperFileUnread().empty())
    ui_.ShowMessage("Could not read the printer paper\r" + printer.PaperFile().string() + "\r- " +
                        printer.PaperFileUnread() + ". It is kept as it is.",
                    "File Error", MessageIcon::Warning);
}

void TTalvoOutput::ShowWindows() {
  for (TForm* form : TApplication::Instance().Forms()) {
    if (form == this || !(form->Tag & TForm::ShowAtStart)) continue;
    form->Tag &= ~TForm::ShowAtStart;
    ShowForm(form, false);
  }
}

// --- The pump -------------------------------------------------------------------------------

void TTalvoOutput::WakePump(int ms) {
  if (closed_) return;
  if (!pumpTimer_.isActive() || pumpTimer_.remainingTime() > ms) pumpTimer_.start(ms);
}

bool TTalvoOutput::PumpArmed() const { return pumpTimer_.isActive(); }

void TTalvoOutput::PumpTick() {
  // A modal loop opened inside a frame (a trap's dialog) must not run
  // another frame inside it; the outer call re-arms the timer.
  if (inPump_) {
    pumpWanted_ = true;
    return;
  }
  if (closed_ || TApplication::Instance().ModalDepth > 0) return;
  inPump_ = true;
  pumpWanted_ = false;
  const PumpStep step = emu_->IdleProc();
  inPump_ = false;
  // The run has come to read the keyboard, or has ended: the keys typed
  // for it meanwhile go on.
  machineKeys_->HandOn();
  // The start-up may end without the editor taking over: a file opened
  // during it brings a program that runs itself, or a session.
  if (!menusEnabled_ && emu_->M().EmuState != esStarting) EnableMenus();
  // A statement started, a step stopped or a report came: the helper says so
  // now, not when the editor next moves.
  if (editor_->SyntaxHelperDirty && !closed_) editor_->UpdateParseText();
  switch (step.Which) {
    case PumpStep::Again: WakePump(0); break;
    case PumpStep::Wait: WakePump(step.Ms); break;
    case PumpStep::Idle:
      if (pumpWanted_) WakePump(0);
      break;
  }
}

bool TTalvoOutput::Running() { return emu_->M().CPU.Running != 0; }

void TTalvoOutput::SetRunning(bool running) { emu_->SetRunning(emu_->M(), running); }

// --- EmulationHost ---------------------------------------------------------------------

namespace {

// The slot of a refresh that one handling serves however often it was
// posted, or -1. A running program changes its variables at every statement.
int RefreshSlot(MainMessage msg, uintptr_t wParam, intptr_t lParam) {
  if (wParam != 0 || lParam != 0) return -1;
  switch (msg) {
    case MainMessage::VariablesChanged: return 0;
    case MainMessage::UpdateRunButtons: return 1;
    case MainMessage::StatusBar: return 2;
    default: return -1;
  }
}

}  // namespace

void TTalvoOutput::PostMainMessage(MainMessage msg, uintptr_t wParam, intptr_t lParam) {
  const int slot = RefreshSlot(msg, wParam, lParam);
  if (slot >= 0 && refreshPending_[slot].exchange(true)) return;
  QCoreApplication::postEvent(this, new MainMessageEvent(msg, wParam, lParam));
}

void TTalvoOutput::DisplayImageReady() {
  // On the display thread: only queue the presentation for the window thread.
  if (display_) QMetaObject::invokeMethod(display_, "TakeFrame", Qt::QueuedConnection);
}

void TTalvoOutput::CPUBreak(bool wasRunning) {
  if (auto* monitor = TApplication::Instance().FindAs<TCPUWindow>(QStringLiteral("CPUWindow")))
    monitor->BreakHit(wasRunning);
  else if (TForm* cpu = TApplication::Instance().Find("CPUWindow"))
    ShowFormUnasked(cpu);
}

void TTalvoOutput::RunningChanged(bool running) {
  if (running) WakePump();
  // Stopped (here within a frame, or by a command of the user's): the keys
  // typed while a command ran that read none are the listing's, once the
  // stop is done.
  if (!running) QMetaObject::invokeMethod(this, [this] { machineKeys_->HandOn(); }, Qt::QueuedConnection);
  UpdateRunButtons();
  // The helper says paused or running now, also while a trap's window (a
  // report) holds the pump.
  if (!closed_) editor_->UpdateParseText();
  // Whatever stopped the machine, the watches and the system variables
  // show it as it is now (a new program too: the editor takes it stopped).
  if (!running && !closed_) Debugger().MachineStopped(emu_->M());
}

void TTalvoOutput::SetRaiseRequest(bool raise) {
  if (display_) display_->RaiseRequest = raise;
}

bool TTalvoOutput::DisplayShowing() { return display_ && display_->isVisible(); }

void TTalvoOutput::ShowSoundError(const std::string& text) {
  ui_.ShowMessage(text, SoundErrorCaption, MessageIcon::Warning);
}

// --- The workbench's observers -------------------------------------------------------

void TTalvoOutput::FollowBench() {
  ide::Workbench& b = *bench_;
  Follow(b.EditorTookOver.Subscribe([this] { EditorTookOver(); }));
  Follow(b.MenuChanged.Subscribe([this] { UpdateMenu(); }));
  Follow(b.CaptionChanged.Subscribe([this] { SetCaption(); }));
  Follow(b.Stopped.Subscribe([this] {
    if (panel0_) panel0_->update();
    BringMainWindowToFront();
  }));
  Follow(b.ReportToShow.Subscribe([this] { ShowReport(); }));
  // A file opened brings a program that starts itself: its run has the
  // keyboard, asked for once however the opening says so.
  Follow(b.DisplayToFront.Subscribe([this] {
    SetRaiseRequest(true);
    GiveRunTheKeyboard(false);
  }));
  Follow(b.TapeWindowWanted.Subscribe([] {
    if (TForm* tape = TApplication::Instance().Find(QStringLiteral("TapeWindow"))) ShowFormUnasked(tape);
  }));
  Follow(b.LogLinesAdded.Subscribe([this](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Commands->AddLogLine(line);
  }));
  Follow(b.NotesLoaded.Subscribe([this](const std::vector<std::string>& notes) { Commands->NotesRead(notes); }));
  b.Answers.ShiftHeld = [] { return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0; };
  b.Answers.EscapeHeld = [this] { return escapeHeld_ && QApplication::activeWindow() != nullptr; };
  b.Answers.ProjectNotes = [this] { return Commands->ProjectNotes(); };
  b.Answers.LoadSession = [this](const std::string& fileName, std::string& why) {
    return Commands->LoadSession(fileName, true, &why);
  };
  // A session the program saves (SAVE, Save As) becomes the project's file.
  b.Answers.SaveSession = [this](const std::string& fileName) { return Commands->SaveSession(fileName, true); };
  b.Answers.AskSaveChanges = [this] { return Commands->AskSaveChanges(); };
}

void TTalvoOutput::EditorTookOver() {
  ++EditorReturns;
  EnableMenus();
  // The editor has the machine: CAPS LOCK and the PC's lock are one again
  // (the program's own change of it, if any, now the PC's too).
  emu_->Zx().Keys.SyncCapsLock();
}

void TTalvoOutput::ShowReport() {
  if (display_) display_->ApplyDisplaySize();
  // The report box is made at the first report.
  if (auto* report = TApplication::Instance().FindAs<TErrorForm>(QStringLiteral("ErrorForm"))) report->ShowError(true);
}

// The menus, created disabled, open once the machine is out of its
// start-up, whichever way it came out of it.
void TTalvoOutput::EnableMenus() {
  menusEnabled_ = true;
  for (QAction* top : menuBar()->actions()) top->setEnabled(true);
}

void TTalvoOutput::UpdateRunButtons() {
  bench_->UpdateRunButtons();
  if (panel0_) panel0_->update();
}

debugger::BasicDebugger& TTalvoOutput::Debugger() {
  // The evaluator is made on first use (it runs the ROM read at start-up).
  if (!debugger_->Evaluator() && Commands) debugger_->SetEvaluator(Commands->Evaluator());
  return *debugger_;
}

void TTalvoOutput::OptionsApplied() {
  Commands->ApplyLanguage(settings_.Opt_Language);
  emu_->ApplyOptions();
  if (display_) {
    display_->ApplyDisplaySize();
    display_->FormResize();
  }
  SetSyntaxHelper();
  editor_->UpdateEditorColours();
  editor_->DrawListing(true);
}

const TEditorFont* TTalvoOutput::EditorFontInUse() const {
  return g_defaultEditorFont == TEditorFont{} ? nullptr : &g_editorFont;
}

bool TTalvoOutput::LoadFontFile(const std::string& file, bool custom) {
  const bool read = LoadEditorFont(g_editorFont, g_defaultEditorFont,
                                   std::filesystem::path(settings_.Opt_EditorFontFolder) / file, custom, ui_);
  editor_->DrawListing(true);
  return read;
}

void TTalvoOutput::ApplyRunButtons(const ide::RunButtons& b) {
  if (!coolBar_) return;
  for (QAction* a : coolBar_->actions()) {
    const int tag = a->property("Tag").toInt();
    if (tag == 34) {
      a->setIcon(b.Run == ide::RunButtons::GlyphPause ? runGlyphs_.Pause : runGlyphs_.Run);
      a->setToolTip(QString::fromStdString(b.RunHint).section('|', 0, 0));
      a->setEnabled(b.RunEnabled);
    } else if (tag == 36 || tag == 37 || tag == 38 || tag == 39) {
      a->setEnabled(b.StepsEnabled);
    } else if (tag == 70) {
      a->setIcon(b.Continue == ide::RunButtons::GlyphBreak ? runGlyphs_.Break : runGlyphs_.Continue);
      a->setToolTip(QString::fromStdString(b.ContinueHint).section('|', 0, 0));
      a->setEnabled(b.ContinueEnabled);
    }
  }
  // While editing, Run and Continue read as the interface language has them;
  // Pause, Resume and System BREAK keep their one form.
  const bool editing = b.Continue == ide::RunButtons::GlyphContinue;
  const auto caption = [&](const char* item, const std::string& text) {
    const QString language = editing && Commands ? Commands->LanguageCaption(item) : QString();
    return language.isEmpty() ? QString::fromStdString(text) : language;
  };
  if (QAction* run = Item("Run2")) {
    run->setText(caption("Run2", b.RunCaption));
    run->setEnabled(b.RunEnabled);
  }
  if (QAction* c = Item("Continue1")) {
    c->setText(caption("Continue1", b.ContinueCaption));
    c->setEnabled(b.ContinueEnabled);
  }
  if (QAction* g = Item("GOTO1")) g->setEnabled(b.GoToCursorEnabled);
  for (const char* name : {"SingleStepStatement1", "StepToNext1", "RunTo1"})
    if (QAction* s = Item(name)) s->setEnabled(b.StepsEnabled);
}

void TTalvoOutput::BringMainWindowToFront() {
  runAsked_ = false;
  // The report box asked for the listing as it closed, for the input that
  // closed it: a second request, later, would take the keyboard from a
  // window the user picked meanwhile.
  if (listingAsked_) {
    listingAsked_ = false;
    return;
  }
  // Another program has the keyboard (the user went there during the run):
  // it keeps it, and the listing has it when the user comes back.
  if (KeyboardInAnotherProgram()) return;
  Unminimise(this);
  raise();
  Activate(this);
}

void TTalvoOutput::FocusListing() {
  if (ShuttingDown) return;
  runAsked_ = false;
  listingAsked_ = true;
  // Set while the window is not yet active, the listing is the focus the
  // window gets back, not the menu bar that kept it after Escape closed a
  // menu. Asked once, as the box goes, for the key or click that closed it:
  // a window the user picks after that keeps the keyboard. A window
  // minimised during the run comes back to take it.
  listing_->setFocus(Qt::OtherFocusReason);
  Unminimise(this);
  Activate(this);
}

void TTalvoOutput::GiveRunTheKeyboard(bool userStarted) {
  // A run the user started asks afresh; the ways a run's start is told
  // besides (a file that starts its program) ask once for the run.
  if (userStarted) {
    runAsked_ = false;
    listingAsked_ = false;
  }
  if (!display_ || ShuttingDown || runAsked_) return;
  runAsked_ = true;
  // Asked now, from the user's key or click (its time goes with the
  // request), never later from a timer: an input the user makes after it
  // wins. Keys typed before the window has it still reach the run
  // (TMachineKeys).
  if (!display_->isVisible()) ShowForm(display_, false);
  Unminimise(display_);
  if (display_->isActiveWindow()) return;
  display_->raise();
  Activate(display_);
}

void TTalvoOutput::Unminimise(QWidget* window) {
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

// --- Refresh messages ----------------------------------------------------------------

void TTalvoOutput::customEvent(QEvent* e) {
  if (e->type() != MainMessageEvent::Kind) return TForm::customEvent(e);
  const auto& msg = static_cast<const MainMessageEvent&>(*e);
  if (const int slot = RefreshSlot(msg.Message, msg.WParam, msg.LParam); slot >= 0) refreshPending_[slot] = false;
  OnMessage(msg);
  emit MessageHandled(static_cast<quint32>(msg.Message), msg.WParam, msg.LParam);
}

void TTalvoOutput::OnMessage(const MainMessageEvent& e) {
  Machine& m = emu_->M();
  switch (e.Message) {
    case MainMessage::ProgramChanged:
      // A program that is what the listing already shows (a run taken back
      // by Force BREAK, whose listing the editor rebuilt when it took the
      // machine over) leaves the listing as it stands: its cursor stays on
      // the fresh line below the program, as after any other end of a run.
      if (ide::ProgramListingText(m) != editor_->ListingCopy) {
        editor_->RebuildListing();
        editor_->UpdateCursorPos(editor_->CursorPos, false);
        editor_->DrawListing(true);
        editor_->ScrollToCursor();
      }
      if (e.WParam == 1) settings_.SavedChecksum = basic::ProgramChecksum(m);
      UpdateRunButtons();
      break;
    case MainMessage::VariablesChanged: debugger_->VariablesChanged.Notify(); break;
    case MainMessage::GoToLine:
      editor_->GoToLine(static_cast<double>(e.WParam), static_cast<int>(e.LParam));
      break;
    case MainMessage::UpdateRunButtons: UpdateRunButtons(); break;
    case MainMessage::StatusBar:
      panel0_->Glyph = StatusModeGlyph(m.CursorMode, m.ProgramActive, m.CPU.Running, settings_.Opt_ShowingSyntax,
                                       settings_.Opt_Predictive);
      panel0_->setVisible(panel0_->Glyph.Shown);
      panel0_->update();
      panel2_->setText(InsertPanelText(editor_->InsertMode));
      OnHint(false);
      break;
  }
}

// --- Menus ---------------------------------------------------------------------------

void TTalvoOutput::OnEnterMenuLoop() {
  Machine& m = emu_->M();
  if (m.CPU.Running) {
    SetRunning(true);
    SetRaiseRequest(true);
    MenuLoopActive = true;
    if (m.EmuState == esStarting && display_) {
      display_->raise();
      display_->activateWindow();
    }
  }
  emu_->Snd().SilenceSound();
  UpdateMenu();
}

void TTalvoOutput::OnExitMenuLoop() { MenuLoopActive = false; }

void TTalvoOutput::UpdateMenu() {
  Machine& m = emu_->M();
  UpdateRunButtons();
  MainMenuInputs in;
  in.Running = m.CPU.Running;
  in.ProgramActive = m.ProgramActive;
  in.PastReport = emu_->Zx().Traps.Run.PastReport;
  in.RunChangedLines = ide::RunChangedTheLines(m, emu_->Zx().Traps.Run.ProgramAtRunEnd);
  in.EditMode = basic::IsEditMode(m);
  in.SelectionNonEmpty = editor_->SelLength != 0;
  in.EditTextLength = editor_->EditText.size();  // a lone carriage return when empty
  in.UndoAvailable = editor_->UndoCount() > 0;
  in.RedoAvailable = editor_->RedoCount() > 0;
  for (size_t n = 0; n < in.MarkerUsed.size(); ++n) in.MarkerUsed[n] = editor_->Markers[n].Used;
  in.ClipboardHasText = !QApplication::clipboard()->text().isEmpty();
  in.LastFindTextEmpty = LastFindText.empty();
  in.LastReportLine = emu_->Zx().Traps.LastReportLine;
  in.RenderMethod = settings_.Opt_RenderMethod;
  in.SaveOffered = Project.SaveOffered();
  in.MaintainAspect = settings_.Opt_MaintainAspect;
  in.AddBreakpointEnabled = Item("AddBreakpoint1")->isEnabled();
  in.TraceExecution = TraceExecution;
  in.CharacterRuler = settings_.Opt_CharacterRuler;
  in.ControlIcons = settings_.Opt_Controlicons;
  in.ProfilingEnabled = m.ProfilingEnabled;
  // A window not made yet is not showing.
  const auto visible = [](const char* name) {
    TForm* f = TApplication::Instance().Made(name);
    return f && f->isVisible();
  };
  in.Variables = visible("VariablesWindow");
  in.SystemVariables = visible("SysVarsWindow");
  in.Watches = visible("WatchWindow");
  in.GosubStack = visible("GOSUBWindow");
  in.Breakpoints = visible("BreakpointsWindow");
  in.LogWindow = visible("LogWindow");
  in.MemoryViewer = visible("HexWindow");
  in.MemoryMap = visible("MemMapWindow");
  in.Display = DisplayShowing();
  if (display_) {
    in.DisplayImageWidth = display_->ImageRect().width();
    in.DisplayImageHeight = display_->ImageRect().height();
  }
  const auto states = MainMenuStates(in);
  ApplyStates(states);
  for (const MenuItemState& s : states)
    if (s.Name == "AddBreakpointButton" && addBreakpointButton_) addBreakpointButton_->setEnabled(*s.Enabled);
  // The toolbar's Save follows File > Save.
  if (QAction* save = findChild<QAction*>(QStringLiteral("SpeedButton_save"))) save->setEnabled(Item("Save1")->isEnabled());
  RefreshRecentFiles();
}

void TTalvoOutput::RefreshRecentFiles() {
  const QFontMetrics metrics(font());
  std::error_code ec;
  const bool session = std::filesystem::exists(platform::DataFolder() / "Session.bin", ec);
  const RecentFilesMenu recent = BuildRecentFilesMenu(
      settings_.MRUList, [](const std::string& f) { std::error_code e; return std::filesystem::exists(f, e); },
      [&](const std::string& f) {
        return ShortenPath(f, 200, [&](std::string_view s) {
          return metrics.horizontalAdvance(QString::fromUtf8(s.data(), static_cast<int>(s.size())));
        });
      },
      session);
  Item("ReLOAD1")->setEnabled(recent.Enabled);
  Item("N12")->setVisible(recent.SeparatorVisible);
  for (int i = 0; i < 8; ++i) {
    QAction* item = Item(QStringLiteral("Item%1").arg(i + 1) + "1");
    const bool shown = i < static_cast<int>(recent.Captions.size());
    item->setVisible(shown);
    if (shown) item->setText(QString::fromStdString(recent.Captions[i]));
  }
}

void TTalvoOutput::AddToMRUList(const std::string& fileName) {
  AddToRecentList(settings_.MRUList, fileName, kMaxMRUEntries);
}

void TTalvoOutput::SetCaption() {
  setWindowTitle(TALVOC_VERSION_TEXT);
  if (QAction* save = findChild<QAction*>(QStringLiteral("SpeedButton_save")))
    save->setEnabled(Project.SaveOffered());
  setWindowIconText(QString::fromStdString(Project.ProjectName) + " - TalvoC");
  // The status line names the project; a cached one would bring the old
  // name back at the next change of the editing mode.
  if (editor_)
    editor_->RefreshStatusText();
  else
    projectLabel_->setText(QStringLiteral("Project ") + QString::fromStdString(Project.ProjectName));
}

void TTalvoOutput::SetSyntaxHelper() {
  Item("SyntaxHelper1")->setChecked(settings_.Opt_ShowingSyntax);
  Item("ToolBar1")->setChecked(ToolBarVisible);
  Item("StatusBar2")->setChecked(StatusBarVisible);
  syntaxPanel_->setVisible(settings_.Opt_ShowingSyntax);
  ruler_->setVisible(settings_.Opt_CharacterRuler);
  ruler_->setFixedHeight(settings_.Opt_ShowingSyntax ? 15 : 19);
  coolBar_->setVisible(ToolBarVisible);
  // The debugging buttons: Single Step, Step Over, Run To Cursor, Add Breakpoint.
  Item("CodeControlIcons1")->setChecked(settings_.Opt_Controlicons);
  for (QAction* a : coolBar_->actions()) {
    const int tag = a->property("Tag").toInt();
    if (tag == 37 || tag == 38 || tag == 39 || tag == 42) a->setVisible(settings_.Opt_Controlicons);
  }
  statusBar()->setVisible(StatusBarVisible);
  const int w = syntaxPanel_->width();
  syntaxLabel_->setGeometry(4, 3, std::max(0, w - 8), 16);
  errorLabel_->setGeometry(4, 19, std::max(0, w - 8), 16);
}

void TTalvoOutput::MenuItemClick(int tag, QObject* sender) { Commands->Run(tag, sender); }

void TTalvoOutput::PopupMenu1Popup(QPoint at) {
  ide::ListingEditor& ed = *editor_;
  ed.MouseX = at.x();
  ed.MouseY = at.y();
  const ide::ListingEditor::PopupInfo info = ed.PreparePopup(ed.PointToTextPos(at.x(), at.y()));
  popupInfo_ = info;
  const auto item = [this](const char* name) { return Item(QString::fromLatin1(name)); };
  const auto show = [&](const char* name, bool on) {
    if (QAction* a = item(name)) a->setVisible(on);
  };
  const auto enable = [&](const char* name, bool on) {
    if (QAction* a = item(name)) a->setEnabled(on);
  };
  // An "&" in a caption is a plain character.
  const auto caption = [](const std::string& text) {
    return FromEngineText(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
  };

  TMainCommands::PopupState state;
  state.Line = info.LineAtPos;
  state.Statement = info.StatementAtPos;
  show("FindLine1", false);
  bool tokenShown = true, variableShown = false;
  std::string tokenCaption;
  if (info.HasKeyword) {
    state.Keyword = info.Keyword;
    tokenCaption = info.Keyword;
    item("Tokenise1")->setText(info.TokenByte ? QStringLiteral("Detokenise") : QStringLiteral("Tokenise"));
    // Find Line: a NEXT's loop point, or the line a LINE, LLIST, RESTORE,
    // GO TO, GO SUB, LIST or RUN names when it evaluates to a number.
    if (info.LoopPoint) {
      state.LoopPoint = true;
      state.FindLine = info.FindLine;
      state.FindStatement = info.FindStatement;
      item("FindLine1")->setText(QStringLiteral("Find Loop point"));
      show("FindLine1", true);
    } else if (!info.FindLineExpression.empty()) {
      basic::ExpressionEvaluator* evaluator = Commands->Evaluator();
      const long double line =
          evaluator ? evaluator->EvaluateNumber(emu_->M(), info.FindLineExpression, -1) : -1;
      if (line >= 0) {
        state.FindLine = line > 9999 ? 9999 : static_cast<int>(line);
        const QString translated = Commands->LanguageCaption("FindLine1");
        item("FindLine1")->setText(translated.isEmpty() ? QStringLiteral("Find Line") : translated);
        show("FindLine1", true);
      }
    }
  } else {
    // The variables in memory (the variables window's list): the longest
    // name covering the position.
    std::string best;
    const int pos = ed.PointToTextPos(at.x(), at.y());
    for (const std::string& name : basic::ListVariableNames(emu_->M())) {
      const int length = static_cast<int>(name.size());
      if (length <= static_cast<int>(best.size())) continue;
      for (int start = std::max(1, pos - length + 1); start <= pos; ++start)
        if (ide::MatchesAt(ed.EditText, start, name)) {
          best = name;
          break;
        }
    }
    variableShown = tokenShown = !best.empty();
    state.Variable = best;
    if (tokenShown) tokenCaption = (best.back() == '$' ? "String Variable: " : "Float Variable: ") + best;
  }
  // With nothing to name, the Token item shows the selection.
  if (!tokenShown) tokenCaption = info.SelectionCaption;
  item("Token1")->setText(caption(tokenCaption));
  show("Help2", info.HasKeyword);
  show("Tokenise1", info.HasKeyword && (info.TokenByte || info.InString));
  show("EditVariable1", variableShown);
  show("WatchVariable1", variableShown);
  item("AddNote1")->setText(QStringLiteral("Add Note to Line %1:%2").arg(ed.CursorLine).arg(ed.CursorStatement));
  const QClipboard* clipboard = QApplication::clipboard();
  enable("Paste2", clipboard && !clipboard->text().isEmpty());
  enable("Cut2", ed.SelLength != 0);
  enable("Copy2", ed.SelLength != 0);
  show("StringOperation1", info.InString);
  show("Wordwrapstring1", info.WordwrapShown);
  enable("Splitat32chars1", info.SplitEnabled);
  const bool numbered = info.LineAtPos >= 0;
  enable("ToggleBreakpoint1", numbered);
  enable("RunToCursor1", numbered);
  enable("GoToCursor1", numbered);
  Commands->SetPopupState(state);
}

void TTalvoOutput::Tokenise1Click() {
  editor_->TokeniseKeyword(popupInfo_);
  // The same keyword is not converted twice.
  popupInfo_ = {};
}

// --- Status bar and timers -----------------------------------------------------------

bool TTalvoOutput::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip) {
    const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
    if (!tip.isEmpty()) {
      panel1_->setText(" " + tip);
      hintShown_ = true;
      return true;
    }
    OnHint(true);
    return true;
  }
  return TForm::event(e);
}

// Before Qt matches a key against the shortcuts, every item's enabled state is
// brought up to date: a shortcut acts on the states as they are now, not as
// they were when a menu last opened.
bool TTalvoOutput::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    // Escape held in any of the program's windows BREAKs a running program.
    // It is held from its press to its release in one of them; when the
    // X server's focus comes to one, as the server has it then.
    // A shortcut on Escape (a window closing) takes the press itself, so
    // its override counts as the press. The press that closes a menu, and
    // the repeats of a press, are no BREAK.
    // Pressed while a program runs, it BREAKs it however soon it is let go:
    // the run takes the BREAK at its next test.
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
      const auto* key = static_cast<QKeyEvent*>(e);
      Machine& m = emu_->M();
      // Each key brings the PC's Caps Lock it came with.
      if (e->type() == QEvent::KeyPress)
        if (const std::optional<bool> lock = keysWatch_->TakeCapsLockOf(*key)) PcCapsLockIs(*lock);
      // Escape in a box or dialog (a question, the file dialog a LOAD
      // opens) closes it: no BREAK.
      if (key->key() == Qt::Key_Escape && !IsKeyRepeat(*key) && !QApplication::activePopupWidget() &&
          !QApplication::activeModalWidget()) {
        escapeHeld_ = true;
        if (m.ProgramActive && m.CPU.Running) RequestBreak(m, emu_->Zx().Traps.Run);
      }
      break;
    }
    case QEvent::KeyRelease:
      if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && !static_cast<QKeyEvent*>(e)->isAutoRepeat())
        escapeHeld_ = false;
      break;
    default: break;
  }
  // Whose the key is: the machine's, the listing's, the window's own.
  if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
    if (auto* widget = qobject_cast<QWidget*>(watched);
        widget && machineKeys_->Offer(widget, static_cast<QKeyEvent*>(e)))
      return true;
  switch (e->type()) {
    // The keyboard went to another program, or a modal window (the report
    // box a BREAK brings) blocks the window a key was pressed in: Qt hands
    // the keys' releases to no one here.
    case QEvent::ApplicationDeactivate:
    case QEvent::WindowBlocked: ReleaseHeldKeys(); break;
    default: break;
  }
  if (e->type() == QEvent::ShortcutOverride && !StartingUp && !ShuttingDown) {
    auto* w = qobject_cast<QWidget*>(watched);
    const auto* key = static_cast<QKeyEvent*>(e);
    const bool commandKey = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ||
                            (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12);
    // Once per key: the event goes to the focus widget first, then its parents.
    if (w && commandKey && w == QApplication::focusWidget() && (w->window() == this || HasRunKeys(w->window())))
      UpdateMenu();
  }
  return TForm::eventFilter(watched, e);
}

void TTalvoOutput::ShareRunKeys(TForm* form) {
  if (!form || form == this || HasRunKeys(form)) return;
  // The same actions: a key works the item as it stands, from either window.
  for (QAction* item : Menu(QStringLiteral("Run1"))->actions())
    if (!item->shortcut().isEmpty()) form->addAction(item);
  runKeyWindows_.push_back(form);
  connect(form, &QObject::destroyed, this, [this, form] { std::erase(runKeyWindows_, form); });
}

void TTalvoOutput::ReleaseHeldKeys() {
  escapeHeld_ = false;
  machineKeys_->LetGo();
}

void TTalvoOutput::SetDisplayWindow(TDisplayWindow* display) {
  display_ = display;
  machineKeys_->SetDisplay(display);
}

bool TTalvoOutput::HasRunKeys(const QWidget* window) const {
  return std::find(runKeyWindows_.begin(), runKeyWindows_.end(), window) != runKeyWindows_.end();
}

// The memory figures, unless a menu item's hint is on show: refreshed by the
// second and whenever the editor or the machine changes what they count,
// whichever window has the keyboard.
void TTalvoOutput::OnHint(bool force) {
  if (!force && hintShown_) return;
  hintShown_ = false;
  panel1_->setText(QString::fromStdString(MemoryFiguresText(emu_->M())));
}

QString TTalvoOutput::StatusText(int panel) const {
  if (panel == 1) return panel1_->text();
  if (panel == 2) return panel2_->text();
  return {};
}

void TTalvoOutput::Timer2Timer() {
  if (display_ && display_->RaiseRequest && !MenuLoopActive) {
    if (!display_->isVisible()) display_->show();
    display_->raise();
    display_->RaiseRequest = false;
  }
  OnHint(false);
}

void TTalvoOutput::Timer3Timer() {
  if (AutoBackup::Due(settings_.Opt_AutoBackup, Running(), Project))
    Backup.Write(emu_->M(), platform::DataFolder() / "autoback");
}

void TTalvoOutput::changeEvent(QEvent* e) {
  TForm::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TTalvoOutput::FormActivate() {
  if (ShuttingDown) return;
  SetRaiseRequest(false);
  emu_->Zx().Keys.SyncLockKeys();
  UpdateRunButtons();
}

void TTalvoOutput::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  if (ShuttingDown) return;
  emu_->Snd().SilenceSound();
  SetSyntaxHelper();
}

// --- Keys ----------------------------------------------------------------------------

QWidget* TTalvoOutput::TypingWidget() { return focusWidget() ? focusWidget() : listing_; }

void TTalvoOutput::PcCapsLockIs(bool on) {
  Keyboard& keys = emu_->Zx().Keys;
  keys.PcCapsLockIs(on);
  // The listing editor has the machine: its CAPS LOCK follows at once (the
  // status bar's C or L with it). A program's memory is its own: it hears of
  // the lock as the ROM takes its next key.
  const Machine& m = emu_->M();
  if (!m.CPU.Running && !m.ProgramActive && m.EmuState != esStarting) keys.SyncCapsLock();
}

// --- Files -------------------------------------------------------------------------

void TTalvoOutput::OpenFile(const std::string& fileName) {
  // Every way of opening replaces the program in memory: a changed one is
  // offered for saving first, as New and Exit do.
  if (!Commands->AskSaveChanges()) return;
  emit FileOpenRequested(QString::fromStdString(fileName));
  runAsked_ = false;  // a program the file brings is a run of its own
  // It starts afresh: it reads no key until its program runs, and no BREAK
  // an earlier run left is its own.
  emu_->Zx().Traps.Run.NewRunKeys();
  emu_->Zx().Transfer.TransferFileName = fileName;
  if (basic::OpenProgramFile(emu_->M(), emu_->Zx().Transfer, fileName, *bench_)) WakePump();
  else ui_.ShowMessage("Could not open the file:\r" + FileNamePart(fileName) + "\r" + std::string(kDataArchiveName) +
                       " is missing or damaged.", "File Error", MessageIcon::Warning);
}

void TTalvoOutput::DropFile(const std::string& fileName) {
  Machine& m = emu_->M();
  switch (DroppedFileKind(fileName)) {
    case DropKind::Program: OpenFile(fileName); break;
    case DropKind::Code: {
      const auto bytes = ReadFileChecked(ui_, fileName);
      std::string why;
      if (bytes && !ApplyDroppedCode(m, *bytes, &why))
        ui_.ShowMessage(FileNamePart(fileName) + ":\r" + why, "File Error", MessageIcon::Warning);
      break;
    }
    case DropKind::Screen: {
      const auto bytes = ReadFileChecked(ui_, fileName);
      if (!bytes) break;
      ApplyDroppedScreen(m, *bytes);
      emu_->PresentNow();
      break;
    }
    case DropKind::Ignored: break;
  }
}

void TTalvoOutput::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TTalvoOutput::dropEvent(QDropEvent* e) {
  const QList<QUrl> urls = e->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  e->acceptProposedAction();
  // Only the first file, its name whole.
  DropFile(urls.first().toLocalFile().toStdString());
}

void TTalvoOutput::HandOffReady() {
  if (!instance_) return;
  // Never waits: a connection whose message has not all arrived is read
  // again shortly (until its deadline), so idle ones cannot hold up the window.
  for (const std::string& path : instance_->PollHandOffs()) {
    // The second copy cannot raise this window itself.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    if (path.empty()) continue;
    if (!AcceptableHandOffPath(path)) {
      // Nothing to open, said as every failed opening says it.
      ui_.ShowMessage("Could not open the file:\r" + FileNamePart(path) + "\r" +
                          ReadFailureDetail(path, kMaxTransferFileBytes),
                      "File Error", MessageIcon::Warning);
      continue;
    }
    handedOff_.push_back(path);
  }
  OpenHandedOffFiles();
  if (instance_->HasPendingHandOffs() && !handOffPoll_) {
    handOffPoll_ = true;
    QTimer::singleShot(20, this, [this] {
      handOffPoll_ = false;
      HandOffReady();
    });
  }
}

// Files handed over are opened from the window's own loop, never from inside
// a report box, question or menu: opening there would load over a machine
// that is halfway through its report.
void TTalvoOutput::OpenHandedOffFiles(int delayMs) {
  if (handedOff_.empty() || handedOffTimer_) return;
  handedOffTimer_ = true;
  QTimer::singleShot(delayMs, this, [this] {
    handedOffTimer_ = false;
    if (handedOff_.empty()) return;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
      OpenHandedOffFiles(100);
      return;
    }
    const std::string path = handedOff_.front();
    handedOff_.erase(handedOff_.begin());
    OpenFile(path);
    OpenHandedOffFiles();
  });
}

// --- Shut-down -------------------------------------------------------------------------

void TTalvoOutput::closeEvent(QCloseEvent* e) {
  if (closed_ || FormClose()) {
    e->accept();
    return;
  }
  e->ignore();
}

bool TTalvoOutput::AskExitQuestions() {
  // Every question is asked before anything goes, so that Cancel at the last
  // one keeps all as it was: the program, each modified assembler source (of
  // an assembler window that was made), then the other windows' questions.
  if (!Commands->AskSaveChanges()) return false;
  if (auto* sources = TApplication::Instance().MadeAs<TASMEditorWindow>(QStringLiteral("ASMEditorWindow"));
      sources && !sources->AskSaveAllAsmFiles())
    return false;
  for (const std::function<bool()>& ask : ExitQuestions)
    if (!ask()) return false;
  return true;
}

void TTalvoOutput::QuitWithoutQuestions() {
  if (closed_) return;
  if (askAtExit_) {
    // Before the start-up has read the settings there is nothing to keep,
    // and writing them would lose the user's.
    if (StartingUp) StartFailed = true;
    askAtExit_ = false;
    if (!StartFailed && Commands->ProgramUnsaved()) Backup.Write(emu_->M(), platform::DataFolder() / "autoback");
  }
  // The window closes once no box is left whose loop has yet to return: a
  // close from within one would end the machine under the code that opened
  // it. An exit whose questions were open goes on by itself (FormClose).
  if (CloseBoxesForQuit()) {
    QTimer::singleShot(10, this, [this] { QuitWithoutQuestions(); });
    return;
  }
  close();
}

bool TTalvoOutput::CloseBoxesForQuit() {
  TApplication& app = TApplication::Instance();
  // Each menu and modal box on show closes as Escape closes it (a question
  // answered Cancel, or No where it has no Cancel).
  for (int i = 0; i < 16; ++i) {
    QWidget* box = QApplication::activePopupWidget();
    if (!box) box = QApplication::activeModalWidget();
    if (!box) break;
    if (auto* dialog = qobject_cast<QDialog*>(box))
      dialog->reject();
    else
      box->close();
    if (box->isVisible()) box->hide();
  }
  // A box closed returns from its loop at the loop's next turn; a window
  // shown modally is known to be in its loop until then.
  bool open = QApplication::activePopupWidget() || QApplication::activeModalWidget();
  for (TForm* form : app.Forms()) open = open || form->ModalShowing();
  return open;
}

bool TTalvoOutput::FormClose() {
  // A quit that came while the questions were open (they were closed for
  // it) goes on without them.
  if (!StartFailed && askAtExit_ && !AskExitQuestions() && askAtExit_) return false;
  ShuttingDown = true;
  if (!StartFailed) {
    // Only a window shown in this run has a place to keep: one never shown
    // leaves the place the settings hold as it was (or, with none, opens
    // next time beside the window it comes from).
    for (TForm* form : TApplication::Instance().Forms())
      if (form->ShownOnce()) settings_.SetWindowPlacement(form->Name().toStdString(), form->Placement());
    SaveSettings(settings_, {Project.ProjectName, Project.ProjectFileName, Project.LastFileOpened},
                 SettingsFilePath(), ui_);
    // A session that cannot be written is said in a box; the shut-down goes on.
    Commands->SaveSession(TMainCommands::SessionFile());
    // The paper is kept for the next run (or its file removed when saving it
    // is off).
    emu_->Zx().Devices->Printer.SavePaperFile();
  }
  closed_ = true;
  pumpTimer_.stop();
  timer2_.stop();
  timer3_.stop();
  emu_->CloseEmulation();  // the display thread is joined here
  debugger_->StopProfile(emu_->M());
  delete instanceNotifier_;
  instanceNotifier_ = nullptr;
  for (TForm* form : TApplication::Instance().Forms())
    if (form != this) form->hide();
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  return true;
}

}  // namespace talvoc::ui
