/*
 * Carries out the main window's commands and gives the other windows their way to the machine, the
 * listing editor and the file dialogs. A menu or button tag is turned into a Command with an
 * index, and one switch then acts on the editor, the settings or the machine, or finds a form by
 * name and shows it. Forms are looked up when a command needs them, and the listing editor is
 * asked for anew at each use, so either may be missing. Popup commands read the state last given
 * to SetPopupState, which therefore has to come before them. File and session work reads and
 * writes the main window's project record, from which unsaved changes and the next save are
 * judged.
 */
#include "ide/ui/main_commands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "files/ui/qt_file_ui.h"
#include "basic/evaluator.h"
#include "basic/program_area.h"
#include "basic/spectrum_text.h"
#include "emulation/rom.h"
#include "assembler/basic_compiler.h"
#include "assembler/ui/asm_editor_window.h"
#include "core/ui/display_window.h"
#include "debugger/ui/breakpoints_window.h"
#include "debugger/ui/cpu_window.h"
#include "debugger/ui/variables_window.h"
#include "debugger/ui/watch_window.h"
#include "debugger/ui/hex_window.h"
#include "graphics/ui/udg_dialogs.h"
#include "debugger/ui/profile_form.h"
#include "files/file_host.h"
#include "files/save_files.h"
#include "files/snapshot.h"
#include "files/tape.h"
#include "files/transfer.h"
#include "ide/external_utility.h"
#include "ide/help_pages.h"
#include "ide/ui/help_window.h"
#include "ide/languages.h"
#include "ide/listing_editor.h"
#include "ide/main_menu.h"
#include "ide/session_file.h"
#include "ide/ui/add_code_window.h"
#include "ide/ui/binary_window.h"
#include "ide/ui/error_forms.h"
#include "ide/ui/find_form.h"
#include "ide/ui/notes_window.h"
#include "ide/ui/print_form.h"
#include "ide/ui/printing_forms.h"
#include "ide/ui/query_window.h"
#include "ide/ui/renumber_form.h"
#include "ide/ui/replace_form.h"
#include "ide/ui/talvo_output.h"
#include "ide/ui/tape_window.h"
#include "ide/ui/token_form.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace talvoc::ui {

using ide::Command;

namespace {

// Unscoped, so that a value passes as the int that Show takes. OnMain centres a form on the main
// window and OnScreen hands CentreForm no window at all; with any other value Show leaves the form
// where it is.
enum Centre { NotCentred = 0, OnMain = 1, OnScreen = 2 };

// Merging Add Program Lines into the listing editor.
class EditorMerger : public ide::MergeHost {
 public:
  // Both are kept by reference, so a merger must not outlive the listing editor it was made for.
  // WireWindows makes a new one each time one is asked for.
  EditorMerger(TMainCommands& commands, ide::ListingEditor& editor) : commands_(commands), editor_(editor) {}
  bool AddLine(const std::string& line) override { return editor_.AddLine(line); }
  // The flag is the editor's own, not a copy: what a merge sets through SetOverwriteConfirm stays
  // set in the editor until someone sets it back.
  bool OverwriteConfirm() override { return editor_.OverwriteConfirm; }
  void SetOverwriteConfirm(bool on) override { editor_.OverwriteConfirm = on; }
  std::string EditText() override { return editor_.EditText; }
  void SetEditText(const std::string& text) override { editor_.EditText = text; }
  // Blocks in the box until the user answers. Cancel is the fallback: closing the box, or anything
  // that is neither Yes nor Yes to All, leaves the existing line alone.
  ide::OverwriteAnswer AskOverwrite(std::string_view number) override {
    ModalScope hold;
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(std::string(ide::kOverwriteCaption)),
                    FromEngineText(ide::OverwriteQuestion(number)), QMessageBox::NoButton,
                    QApplication::activeWindow());
    QPushButton* yes = box.addButton(QMessageBox::Yes);
    box.addButton(QMessageBox::Cancel);
    // A button added by text has no standard button value of its own, so the answer is found by
    // comparing clickedButton with the pointers kept here and not from what exec returns.
    QPushButton* all = box.addButton(QStringLiteral("Yes to All"), QMessageBox::YesRole);
    box.exec();
    if (box.clickedButton() == yes) return ide::OverwriteAnswer::Yes;
    if (box.clickedButton() == all) return ide::OverwriteAnswer::YesToAll;
    return ide::OverwriteAnswer::Cancel;
  }
  bool MachineRunning() override { return commands_.M().CPU.Running != 0; }
  void ShowLogWindow() override { commands_.ShowLogWindow(); }
  void PlayErrorTone() override { editor_.Host().PlayClick(3); }
  void DrawListing() override { editor_.DrawListing(true); }
  // This and MergeEnded bracket the merge, so that one Undo takes back all its lines. They have to
  // come in pairs.
  void MergeStarts() override { editor_.BeginUndoStep(); }
  void MergeEnded() override { editor_.EndUndoStep(); }

 private:
  TMainCommands& commands_;
  ide::ListingEditor& editor_;
};

// The window a command shows (one of those made at the first showing), by
// command.
const char* LaterWindowOf(Command c) {
  // Commands that share a window share its name, as Assembler and Compiler do. The names are the
  // ones TApplication finds forms by, so they must match exactly. A command not listed gives
  // nullptr, so add it here before passing this result to Show.
  switch (c) {
    case Command::Assembler: case Command::Compiler: return "ASMEditorWindow";
    case Command::CPUWindow: return "CPUWindow";
    case Command::Print: return "PrintForm";
    case Command::CommandHistory: return "CommandWindow";
    case Command::Variables: case Command::EditVariable: return "VariablesWindow";
    case Command::SystemVariables: return "SysVarsWindow";
    case Command::Breakpoints: case Command::ToggleBreakpoint: case Command::AddBreakpoint:
    case Command::PopupToggleBreakpoint: return "BreakpointsWindow";
    case Command::Watches: case Command::AddWatch: case Command::WatchVariable: return "WatchWindow";
    case Command::GosubStack: return "GOSUBWindow";
    case Command::ProgramInformation: return "ProgInfoForm";
    case Command::ExpressionEvaluator: return "EvaluationWindow";
    case Command::Options: return "OptionsWindow";
    case Command::UDGEditor: return "UDGWindow";
    case Command::MemoryGrabber: return "BinaryGrabWindow";
    case Command::LogWindow: return "LogWindow";
    case Command::MemoryViewer: return "HexWindow";
    case Command::LastError: return "ErrorForm";
    case Command::MemoryMap: return "MemMapWindow";
    case Command::TapeCreator: case Command::AttachTape: case Command::ExportTap: return "TapeWindow";
    case Command::ImportBinary: return "BinaryWindow";
    case Command::BeepComposer: return "BEEPWindow";
    case Command::ErrorHelp: return "ErrorDescriptions";
    case Command::ZXPrinter: return "PrinterForm";
    case Command::ProfileResults: return "ProfileForm";
    case Command::ImageEditor: return "ScrPaintForm";
    case Command::MemoryEditor: return "MemManagerForm";
    case Command::PaletteEditor: return "UlaColoursWindow";
    default: return nullptr;
  }
}

}  // namespace

// As a QObject child of the main window it is deleted with that window at the latest. From here on
// Services() gives this object.
TMainCommands::TMainCommands(TTalvoOutput& main) : QObject(&main), main_(main) { SetServices(this); }

TMainCommands::~TMainCommands() {
  // Another object may have been registered since; its registration must survive this one's end.
  if (Services() == this) SetServices(nullptr);
}

// --- IdeServices -------------------------------------------------------------------------

Machine& TMainCommands::M() { return main_.Emu().M(); }

// The hook is asked at each call and may be unset or give null. Callers test the result and fetch
// it again next time instead of keeping it.
ide::ListingEditor* TMainCommands::Editor() { return EditorAccess ? EditorAccess() : nullptr; }

basic::ExpressionEvaluator* TMainCommands::Evaluator() {
  if (!evaluator_) {
    // The evaluator runs the ROM as it comes, without the trap patches (the
    // image read at start-up, once it has been).
    const std::vector<uint8_t>& rom = main_.Roms().Rom48;
    // 0x4000 is 16384 bytes, the full 48K ROM. Until an image of that size is there the result is
    // null and the next call tries again; once made, the evaluator is kept for all later calls.
    if (rom.size() == 0x4000) evaluator_ = std::make_unique<basic::ExpressionEvaluator>(rom);
  }
  return evaluator_.get();
}

FileUi& TMainCommands::Ui() { return CurrentFileUi(); }

void TMainCommands::UpdateMenu() { main_.UpdateMenu(); }

std::string& TMainCommands::LastFindText() { return main_.LastFindText; }

void TMainCommands::ShowHelp(std::string_view page) { ShowHelpPage(page); }

// The result says whether the window could be shown, not what the user did in it. An empty caption
// leaves the window its own title.
bool TMainCommands::ExportToBinaryWindow(const std::string& name, const std::vector<uint8_t>& data, int importType,
                                         int address, const std::string& caption) {
  auto* binary = TApplication::Instance().FindAs<TBinaryWindow>(QStringLiteral("BinaryWindow"));
  if (!binary) return false;
  // The window shows modally by itself: the machine keeps running.
  const QString own = binary->windowTitle();
  // The title is changed for this one showing and put back after ShowModal returns, as the same
  // window also serves other imports.
  if (!caption.empty()) binary->setWindowTitle(QString::fromStdString(caption));
  // The bytes are copied by range, so zeros among them are kept. The type is held within 0 to 4
  // before the cast (7 becomes 4, -1 becomes 0), and the address is cut to 16 bits.
  binary->AddTypedBinaryObject(name, std::string(data.begin(), data.end()),
                               static_cast<BinaryImportType>(std::clamp(importType, 0, 4)), static_cast<uint16_t>(address));
  CentreForm(binary, QApplication::activeWindow() ? QApplication::activeWindow() : &main_);
  binary->ShowModal();
  binary->setWindowTitle(own);
  return true;
}

// The Compiler command: the program in memory as commented assembly in the
// assembler window's compiled tab, whose first save asks for a name. The
// statements left out are said at once, in a box and in the log, before the
// user assembles and runs a program that lacks them.
void TMainCommands::CompileBasic() {
  auto* editor = TApplication::Instance().FindAs<TASMEditorWindow>(QStringLiteral("ASMEditorWindow"));
  if (!editor) return;
  const CompiledBasic result = CompileProgram(M());
  // A program that cannot be compiled stops here, before the assembler window is touched: its
  // compiled tab keeps what it had.
  if (!result.Ok) {
    Ui().ShowMessage(result.Message, std::string(kCompilerErrorCaption), MessageIcon::Warning);
    return;
  }
  editor->ShowCompiledText(std::string(kCompiledBasicName), result.Lines);
  ShowForm(editor, false);
  // Nothing was left out, so there is nothing to warn of. Otherwise the lines are logged first, so
  // that they are already recorded while the box waits for its answer.
  if (result.Uncompiled.empty()) return;
  for (const std::string& line : UncompiledLogLines(result.Uncompiled)) AddLogLine(line);
  FileUiOwnerScope owner(editor);
  Ui().ShowMessage(UncompiledMessage(result.Uncompiled), kUncompiledCaption, MessageIcon::Warning);
}

void TMainCommands::GrabMemoryBlock() {
  auto* grabber = TApplication::Instance().FindAs<TBinaryGrabWindow>(QStringLiteral("BinaryGrabWindow"));
  if (!grabber) return;
  CentreForm(grabber, &main_);
  ShowForm(grabber, true);
  // The form was shown modally, so by now its fields hold the user's final choice. Cancelled must
  // be tested before Address and Size are used.
  if (grabber->Cancelled) return;
  const graphics::GrabbedBlock block = graphics::GrabBlock(M(), grabber->Address, grabber->Size);
  ExportToBinaryWindow(block.Name, block.Bytes, 0, grabber->Address, "");
}

// Lines for the user go to the log file (and are kept for the Log window).
// The file gets them once the work that logs them is done: at the end of
// this turn of the window thread, in one write however many there were.
void TMainCommands::AddLogLine(std::string_view text) {
  LogLines.emplace_back(text);
  main_.Debugger().Log.AddLogLine(text);
  main_.WriteLog(text);
  // The first line of a turn queues the flush and the others find it queued: three lines logged in
  // a row are three WriteLog calls but one FlushLog.
  if (logFlushQueued_) return;
  logFlushQueued_ = true;
  // With this object as the timer's context, Qt drops the call if the object is destroyed before
  // the event loop comes round.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the flush, so that a line logged from within it queues a flush of its own.
    logFlushQueued_ = false;
    main_.FlushLog();
  });
}

// The Breakpoints window follows the debugger's breakpoints.
void TMainCommands::ToggleBreakpoint(int line, int statement) {
  // Set through the pointer when the debugger has no room for another breakpoint. The listing is
  // redrawn in either case, to show the breakpoints as they now are.
  bool full = false;
  main_.Debugger().ToggleBreakpoint(line, statement, &full);
  if (full) Ui().ShowMessage(debugger::kBreakpointsFull, "Breakpoints", MessageIcon::Warning);
  if (ide::ListingEditor* editor = Editor()) editor->DrawListing(true);
}

void TMainCommands::ShowLogWindow() {
  Show("LogWindow", false, OnScreen);
}

void TMainCommands::FocusMainWindow() {
  main_.activateWindow();
  main_.setFocus();
}

void TMainCommands::TypeIntoMachine(uint8_t code) { main_.Emu().Zx().Keys.AddTypedChar(code); }

void TMainCommands::PresentScreen() { main_.Emu().PresentNow(); }

const TEditorFont& TMainCommands::EditorFont() {
  // A font the main window has in use comes first and is asked for at each call, so a change of
  // font is followed at once. The one built below serves while there is none.
  if (const TEditorFont* inUse = main_.EditorFontInUse()) return *inUse;
  if (!fontBuilt_) {
    fontBuilt_ = true;
    // The Spectrum's character set is the end of the 48K ROM: 96 characters of 8 bytes are 768,
    // and 0x3D00 + 768 = 0x4000. It is built once, from the ROM image the machine has at the first
    // call.
    font_ = BuildDefaultEditorFont(std::span(M().Rom48Image.data() + 0x3D00, 768));
  }
  return font_;
}

// The colours are copied from the screen's palette at each call. The reference stays valid, but
// what it shows changes with the next call; copy it to keep a palette.
const TSpectrumColours& TMainCommands::Colours() {
  const Display& screen = main_.Emu().Zx().Screen;
  for (int i = 0; i < 16; ++i) colours_[i] = screen.Palette[i];
  return colours_;
}

// --- Windows -------------------------------------------------------------------------------

void TMainCommands::WireWindows() {
  // Each window is wired when it is made (now, when it already is).
  TApplication& app = TApplication::Instance();
  // The hooks are set on the form when it exists. A form of an unexpected class under this name is
  // left unwired.
  app.WhenMade(QStringLiteral("AddCodeWindow"), [this](TForm* form) {
    auto* add = dynamic_cast<TAddCodeWindow*>(form);
    if (!add) return;
    // Gives null when there is no listing editor to merge into. Each call replaces the merger made
    // before, so a pointer from an earlier call must not be used after it.
    add->Merger = [this]() -> ide::MergeHost* {
      ide::ListingEditor* editor = Editor();
      if (!editor) return nullptr;
      merger_ = std::make_unique<EditorMerger>(*this, *editor);
      return merger_.get();
    };
    add->AskOverwrite = [this] { return main_.Options().Opt_OverwriteProtect; };
    add->ShowHelp = [this](const std::string& page) { ShowHelp(page); };
  });
  app.WhenMade(QStringLiteral("ASMEditorWindow"), [this](TForm* form) {
    auto* editor = dynamic_cast<TASMEditorWindow*>(form);
    if (!editor) return;
    editor->Tapes = [this] { return &main_.Emu().Zx().Tapes; };
    editor->PlayClick = [this](int kind) { main_.Emu().Snd().PlayClick(kind); };
    editor->CompileRequested = [this] { CompileBasic(); };
    // The hooks that capture the editor pointer belong to that same window, so the pointer lives
    // as long as they do. Lines left from an earlier use are cleared first, or they would be
    // merged along with the new ones.
    editor->AddProgramLines = [editor](const std::vector<std::string>& lines) {
      if (auto* add = TApplication::Instance().FindAs<TAddCodeWindow>(QStringLiteral("AddCodeWindow"))) {
        add->ClearLines();
        add->AddLines(lines);
        CentreForm(add, editor);
        ShowForm(add, true);
      }
    };
    editor->OpenFindReplace = [editor](int tag) {
      TApplication& app = TApplication::Instance();
      // tagReplace fails this test and goes on to the replace form. Of the other tags, tagFindNext
      // searches again without showing the form, and the rest open it.
      if (auto* find = app.FindAs<TFindForm>(QStringLiteral("FindForm")); find && tag != TASMEditorWindow::tagReplace) {
        // The find and replace forms serve both editors. Target 1 is the assembler window; Run
        // sets 0 for the listing before it opens them.
        find->Target = 1;
        if (tag == TASMEditorWindow::tagFindNext) {
          find->FindNext(false);
        } else {
          CentreForm(find, editor);
          ShowForm(find, true);
        }
      } else if (auto* replace = app.FindAs<TReplaceForm>(QStringLiteral("ReplaceForm")); replace) {
        replace->Target = 1;
        CentreForm(replace, editor);
        ShowForm(replace, true);
      }
    };
  });
  // Wired only if the display window is there now. The hook keeps its bare pointer, so that window
  // must live as long as the hook may be called. Without it RightAltHeld stays unset and Run takes
  // each tag as a command.
  if (auto* display = TApplication::Instance().FindAs<TDisplayWindow>(QStringLiteral("DisplayWindow")))
    RightAltHeld = [display] { return display->RightAltDown(); };
}

// Asked at each return to the editor: an Add Program Lines window never made
// holds no lines.
bool TMainCommands::AddProgramLinesPending() {
  auto* add = TApplication::Instance().MadeAs<TAddCodeWindow>(QStringLiteral("AddCodeWindow"));
  return add && add->HasLines();
}

bool TMainCommands::MergeAddProgramLines() {
  // A window never made has nothing to merge, which counts as success; false comes only from a
  // merge that was tried.
  auto* add = TApplication::Instance().MadeAs<TAddCodeWindow>(QStringLiteral("AddCodeWindow"));
  return !add || add->MergeLines();
}

void TMainCommands::ShowAddProgramLines() { Show("AddCodeWindow", true, OnMain); }

void TMainCommands::SendTokenTableEntry(int code) {
  ide::ListingEditor* editor = Editor();
  if (!editor) return;
  // The keys that chose the entry may include Shift: it does not count here.
  editor->InsertText(TTokenForm::CharToEditorText(code, false));
  editor->DrawListing(true);
  // The token table has the keyboard after a click in it; this gives it back to the main window,
  // where the user types on.
  FocusMainWindow();
}

void TMainCommands::EditorHelp(bool contents) {
  // A null sender makes KeywordHelp take the keyword at the cursor and not the one the popup last
  // found.
  if (contents)
    ShowHelp(ide::kHelpContentsPage);
  else
    KeywordHelp(nullptr);
}

std::vector<std::string> TMainCommands::ProjectNotes() {
  std::vector<std::string> lines;
  // A notes window never made holds no notes.
  if (auto* notes = TApplication::Instance().MadeAs<TNotesWindow>(QStringLiteral("NotesWindow"))) {
    const QString text = notes->Text();
    // Splitting an empty text gives one empty line, not none. Without this test a window with no
    // notes would report a line, and NotesRead would take it for notes.
    if (!text.isEmpty())
      for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
  }
  return lines;
}

void TMainCommands::NotesRead(const std::vector<std::string>& lines) {
  // No notes for a notes window not made yet: it is made empty.
  if (lines.empty() && !TApplication::Instance().Made(QStringLiteral("NotesWindow"))) return;
  auto* notes = TApplication::Instance().FindAs<TNotesWindow>(QStringLiteral("NotesWindow"));
  if (!notes) return;
  QStringList texts;
  for (const std::string& line : lines) texts << QString::fromStdString(line);
  // The reverse of the split in ProjectNotes. An empty list that gets here clears the notes of the
  // project before.
  notes->SetText(texts.join('\n'));
  if (!lines.empty() && main_.Options().Opt_ShowNotes) ShowFormUnasked(notes);
}

bool TMainCommands::AskSaveChanges() {
  FileContext c = Files();
  // The leading :: is needed: the bare name would find this member and call it, not the function
  // that asks.
  return ::talvoc::AskSaveChanges(c);
}

bool TMainCommands::ProgramUnsaved() {
  FileContext c = Files();
  return ProgramChangedSinceSaved(c);
}

// --- Helpers -------------------------------------------------------------------------------

TForm* TMainCommands::Window(const char* name) const {
  return TApplication::Instance().Find(QString::fromLatin1(name));
}

void TMainCommands::Show(const char* name, bool modal, int centre) {
  // An unknown name is passed over in silence, so a command whose window cannot be had simply does
  // nothing.
  TForm* form = Window(name);
  if (!form) return;
  if (centre == OnMain) CentreForm(form, &main_);
  if (centre == OnScreen) CentreForm(form, nullptr);
  ShowForm(form, modal);
}

// Made anew for each operation, so that it has the current machine, options and dialogs. The
// template hook holds a reference to the emulated Spectrum, which a context kept for longer must
// not outlive.
FileContext TMainCommands::Files() {
  Spectrum& zx = main_.Emu().Zx();
  FileContext c{M(), zx.Transfer, zx.Tapes, main_.Options(), Ui(), zx.Tape.Host()};
  c.snapshotTemplate = [&zx] { return zx.SnapshotTemplate(); };
  c.romTransfer = false;
  return c;
}

// Kept until the next popup replaces it; nothing here clears it. The popup commands run after the
// menu has closed and find their line, statement, variable and keyword here.
void TMainCommands::SetPopupState(const PopupState& state) { popup_ = state; }

// --- The dispatcher ------------------------------------------------------------------------

void TMainCommands::Run(int tag, QObject* sender) {
  // With graphics characters on Right Alt, a menu shortcut pressed with
  // Right Alt types a user-defined graphic instead (never a toolbar button).
  const bool toolButton = sender && sender->objectName().startsWith(QStringLiteral("SpeedButton"));
  // Four things must hold: the graphics option is 0, no toolbar button sent the tag, the hook is
  // wired, and the key is down. A click on a button runs its command even with the key held.
  if (main_.Options().Opt_GraphicsMethod == 0 && !toolButton && RightAltHeld && RightAltHeld()) {
    const char letter = ide::RightAltLetter(tag);
    // A shortcut with no letter of its own does nothing while Right Alt is held; its menu command
    // is not run either.
    if (!letter) return;
    Machine& m = M();
    if (m.CPU.Running) {
      main_.Emu().Zx().Keys.TypeGraphic(letter);
    } else if (ide::ListingEditor* editor = Editor()) {
      // With the machine stopped the letter goes in as a key press of the listing editor; while it
      // runs, it goes to the machine's keyboard above.
      editor->EditorKeyDown(letter, {}, static_cast<uint8_t>(letter));
    }
    return;
  }
  const ide::CommandOfTag c = ide::CommandForTag(tag, kGetMarker5Tag);
  Run(c.Which, c.Index, sender);
}

// The editor and the display window may both be null, so each case tests the one it uses. The
// index matters to the recent files and the markers.
void TMainCommands::Run(Command command, int index, QObject* sender) {
  Machine& m = M();
  Settings& settings = main_.Options();
  ide::ListingEditor* editor = Editor();
  RunControl& run = main_.Emu().Zx().Traps.Run;
  auto* display = TApplication::Instance().FindAs<TDisplayWindow>(QStringLiteral("DisplayWindow"));

  // There is no default case, so a compiler that warns of unhandled enumerators can point to a new
  // Command that was not added.
  switch (command) {
    case Command::None: return;
    case Command::New: NewProgram(); return;
    case Command::Open:
      if (m.CPU.Running) return;
      main_.Emu().Zx().Tapes.RedirectLoad = false;
      main_.OpenFile("");
      return;
    case Command::RecentFile:
      // The cast makes one test cover both ends: a negative index becomes a huge number and fails
      // it just as one past the end does.
      if (static_cast<size_t>(index) < settings.MRUList.size()) main_.OpenFile(settings.MRUList[index]);
      return;
    case Command::SaveAs:
      if (m.EmuState != esStarting) {
        FileContext c = Files();
        SaveProgramAs(c, "");
      }
      return;
    case Command::Save: SaveProgram(ide::SaveAsksForName(main_.Project.ProjectFileName, main_.Project.ProjectNamed)); return;
    case Command::Exit: main_.close(); return;
    case Command::Undo:
      if (editor && editor->UndoCount() > 0) editor->Undo();
      return;
    case Command::Redo:
      if (editor && editor->RedoCount() > 0) editor->Redo();
      return;
    case Command::Cut: case Command::Copy: case Command::Paste: case Command::Delete:
    case Command::CopyListing:
      EditCommand(command);
      return;
    case Command::Find:
      if (auto* find = TApplication::Instance().FindAs<TFindForm>(QStringLiteral("FindForm"))) {
        find->Target = 0;
        Show("FindForm", true, OnMain);
      }
      return;
    case Command::FindNext:
      if (auto* find = TApplication::Instance().FindAs<TFindForm>(QStringLiteral("FindForm"))) {
        find->Target = 0;
        find->FindNext(false);
      }
      return;
    case Command::Replace:
      if (auto* replace = TApplication::Instance().FindAs<TReplaceForm>(QStringLiteral("ReplaceForm"))) {
        replace->Target = 0;
        Show("ReplaceForm", true, OnMain);
      }
      return;
    case Command::ReplaceNext:
      if (auto* replace = TApplication::Instance().FindAs<TReplaceForm>(QStringLiteral("ReplaceForm")))
        replace->DoReplace(TReplaceForm::Started::Menu);
      return;
    case Command::GoToLineNumber: GoToLineNumber(); return;
    case Command::GoToError:
      if (editor) editor->GoToLine(main_.Emu().Zx().Traps.LastReportLine, main_.Emu().Zx().Traps.LastReportStatement);
      return;
    case Command::SyntaxHelper:
      // This and the four toggles after it flip their flag first and then call the same method,
      // which thus finds the new value.
      settings.Opt_ShowingSyntax = !settings.Opt_ShowingSyntax;
      main_.SetSyntaxHelper();
      return;
    case Command::StatusBar:
      main_.StatusBarVisible = !main_.StatusBarVisible;
      main_.SetSyntaxHelper();
      return;
    case Command::ToolBar:
      main_.ToolBarVisible = !main_.ToolBarVisible;
      main_.SetSyntaxHelper();
      return;
    case Command::CharacterRuler:
      settings.Opt_CharacterRuler = !settings.Opt_CharacterRuler;
      main_.SetSyntaxHelper();
      return;
    case Command::ControlIcons:
      settings.Opt_Controlicons = !settings.Opt_Controlicons;
      main_.SetSyntaxHelper();
      return;
    case Command::TraceExecution:
      main_.TraceExecution = !main_.TraceExecution;
      // The flag is held twice, for the menu's side and for the run itself. Both must change
      // together.
      run.TraceExecution = main_.TraceExecution;
      return;
    case Command::EnableProfiling:
      main_.Debugger().SetProfiling(m, !m.ProfilingEnabled);
      return;
    case Command::DisplayVisible:
      if (display) display->isVisible() ? display->hide() : ShowForm(display, false);
      return;
    case Command::Display100: case Command::Display200:
      if (display) {
        ShowForm(display, false);
        display->SetScale(command == Command::Display100 ? 100 : 200);
      }
      return;
    case Command::ForceAspect:
      settings.Opt_MaintainAspect = !settings.Opt_MaintainAspect;
      if (display) display->FormResize();
      return;
    case Command::Run:
      if (editor) editor->RunProgram();
      return;
    case Command::Continue:
      if (editor) editor->ContinueProgram();
      return;
    case Command::SingleStep:
      if (editor) editor->SingleStep();
      return;
    case Command::StepOver:
      if (editor) editor->StepOver();
      return;
    case Command::GoToCursor: case Command::PopupGoToLine: {
      if (!editor) return;
      // The popup's line is the default; for GoToCursor it is replaced by the line at the cursor,
      // if there is one.
      std::pair<int, int> at{popup_.Line, popup_.Statement};
      if (command == Command::GoToCursor) {
        const auto cursor = editor->LineAtCursor();
        if (!cursor) {
          // The input row (below a report) holds no line: the program goes
          // on where it stopped, as CONTINUE or Resume would.
          if (m.ProgramActive) {
            // An active program that is stopped goes on from where it is; one already running is
            // left alone. With no program active, CONTINUE is tried if it is enabled, and else the
            // error tone sounds.
            if (!m.CPU.Running) editor->RunProgram();
          } else if (editor->Buttons.ContinueEnabled) {
            editor->ContinueProgram();
          } else {
            editor->Host().PlayClick(ClickError);
          }
          return;
        }
        at = *cursor;
      }
      const auto [line, statement] = at;
      // Set before RunProgram, so that the run finds its target when it starts. BASIC lines end at
      // 9999, which fits the 16 bits.
      run.GoToLineTarget = static_cast<uint16_t>(line);
      run.GoToStatementTarget = static_cast<uint8_t>(statement);
      // With no program active the editor is sent to the statement as well. A machine already
      // running is not started again: it is only given the target.
      if (!m.ProgramActive) editor->GoToStatement(line, statement);
      if (!m.CPU.Running) editor->RunProgram();
      return;
    }
    case Command::RunToCursor: case Command::PopupRunToLine: {
      if (!editor) return;
      // Line and statement are picked by the same test, so that they come from one place, the
      // cursor or the popup. Both must be in place before the start below.
      run.RunToLine = static_cast<uint32_t>(command == Command::RunToCursor ? editor->CursorLine : popup_.Line);
      run.RunToStatement =
          static_cast<uint8_t>(command == Command::RunToCursor ? editor->CursorStatement : popup_.Statement);
      editor->StartAtLine(65535);
      return;
    }
    case Command::FindLine:
      // The popup decided when it opened whether this is a loop point.
      if (editor) editor->GoToLine(popup_.FindLine, popup_.LoopPoint ? popup_.FindStatement : 1);
      return;
    case Command::SplitAt32: case Command::InsertSpaces:
      if (editor) editor->WordWrap(editor->StringOpStart, editor->StringOpLength, command == Command::SplitAt32 ? 0 : 1);
      return;
    case Command::TokeniseAll:
      if (editor) editor->TokeniseString();
      return;
    case Command::DetokeniseAll:
      if (editor) editor->DeTokeniseString();
      return;
    case Command::ClearMarkers:
      if (editor) editor->ClearMarkers();
      return;
    case Command::SetMarker:
      if (editor) editor->SetMarker(index);
      return;
    case Command::GetMarker:
      if (editor) editor->GotoMarker(index);
      return;
    case Command::TokenTable: Show("TokenForm", false); return;
    case Command::Renumber:
      // Prepare runs as part of the condition: when it returns false the form is not shown.
      if (auto* renumber = TApplication::Instance().FindAs<TRenumberForm>(QStringLiteral("RenumberForm"));
          renumber && renumber->Prepare())
        Show("RenumberForm", true, OnMain);
      return;
    case Command::HelpContents: ShowHelp(ide::kHelpContentsPage); return;
    case Command::BasicManual: ShowHelp(ide::kHelpManualPage); return;
    case Command::CommandHelp: case Command::TokenHelp: KeywordHelp(sender); return;
    case Command::About: Show("AboutBox", true, OnScreen); return;
    case Command::ForceBreak: ForceBreak(); return;
    case Command::PreviousSession: LoadSession(SessionFile()); return;
    case Command::TalvocLabs: Show("TalvonetWindow", false); return;
    case Command::ProjectNotes: Show("NotesWindow", false); return;
    case Command::AddNote:
      if (auto* notes = TApplication::Instance().FindAs<TNotesWindow>(QStringLiteral("NotesWindow")); notes && editor) {
        // The text of the popup's first token item goes into the note; without that item the note
        // gets an empty text. No note is added when there is no listing editor to give the line.
        QAction* token = main_.Item(QStringLiteral("Token1"));
        notes->AddNote(editor->CursorLine, editor->CursorStatement, token ? token->text() : QString());
      }
      return;
    case Command::ExternalUtility: ExternalUtility(); return;
    // Commands that show their window.
    case Command::Compiler: CompileBasic(); return;
    case Command::Assembler: case Command::CommandHistory: case Command::Variables:
    case Command::SystemVariables: case Command::Breakpoints: case Command::Watches: case Command::GosubStack:
    case Command::MemoryMap:
    case Command::ZXPrinter: case Command::ProfileResults: case Command::MemoryEditor:
      Show(LaterWindowOf(command), false);
      return;
    case Command::TapeCreator: case Command::ImageEditor: Show(LaterWindowOf(command), false); return;
    case Command::AttachTape: case Command::ExportTap:
      if (auto* tape = TApplication::Instance().FindAs<TTapeWindow>(QStringLiteral("TapeWindow"))) {
        if (command == Command::AttachTape) tape->AttachTapeImage();
        else tape->ExportTap();
      }
      return;
    case Command::ImportBinary: ImportBinary(); return;
    case Command::UDGEditor: Show(LaterWindowOf(command), false); return;
    case Command::ToggleBreakpoint:
      if (editor) {
        // Below a line just entered it is that line's; with no numbered line
        // there is nothing to toggle.
        if (const auto at = editor->BreakpointLineAtCursor())
          ToggleBreakpoint(at->first, at->second);
        else
          editor->Host().PlayClick(ClickError);
      }
      return;
    case Command::PopupToggleBreakpoint: ToggleBreakpoint(popup_.Line, popup_.Statement); return;
    case Command::AddBreakpoint:
      if (auto* list = TApplication::Instance().FindAs<TBreakpointsWindow>(QStringLiteral("BreakpointsWindow")))
        list->AddBreakpoint1Click(true);
      else
        Show(LaterWindowOf(command), false);
      return;
    case Command::AddWatch:
      if (auto* watches = TApplication::Instance().FindAs<TWatchWindow>(QStringLiteral("WatchWindow")))
        watches->AddWatch1Click();
      else
        Show(LaterWindowOf(command), false);
      return;
    case Command::EditVariable: case Command::WatchVariable:
      if (auto* vars = TApplication::Instance().FindAs<TVariablesWindow>(QStringLiteral("VariablesWindow"))) {
        // The list is brought up to date before the name is looked up: the row is a position in
        // that list and would be wrong after a later update.
        vars->UpdateVarsList();
        const int row = vars->RowOfName(popup_.Variable);
        if (command == Command::EditVariable)
          vars->EditVariable(row);
        else
          vars->WatchVariable(row);
      } else {
        Show(LaterWindowOf(command), false);
      }
      return;
    case Command::CPUWindow:
      // The monitor is told whether the machine runs before its window is shown, so what it holds
      // is the state at the time of the command.
      if (auto* monitor = TApplication::Instance().FindAs<TCPUWindow>(QStringLiteral("CPUWindow")))
        monitor->Monitor().WasRunning = M().CPU.Running;
      Show(LaterWindowOf(command), false);
      return;
    case Command::MemoryViewer:
      // From 0 for 65536 bytes: the whole address space of the Z80. The block is set before the
      // window is shown.
      if (auto* hex = TApplication::Instance().FindAs<THexWindow>(QStringLiteral("HexWindow")))
        hex->ShowBlock(0, 65536, QStringLiteral("Edit Memory"));
      Show(LaterWindowOf(command), false);
      return;
    case Command::LastError:
      // The last report again, modally; it cannot be continued from here.
      if (auto* report = TApplication::Instance().FindAs<TErrorForm>(QStringLiteral("ErrorForm")))
        report->ShowError(false);
      return;
    case Command::ExpressionEvaluator:
      // Opened to type into: it takes the keyboard, also when already open.
      Show(LaterWindowOf(command), false, OnMain);
      if (TForm* evaluate = Window(LaterWindowOf(command))) evaluate->activateWindow();
      return;
    case Command::PaletteEditor: Show(LaterWindowOf(command), false, OnMain); return;
    case Command::LogWindow: case Command::BeepComposer: case Command::ErrorHelp:
      Show(LaterWindowOf(command), false, OnScreen);
      return;
    case Command::Print:
      // The print dialog opens on the current program.
      if (TApplication::Instance().FindAs<TPrintForm>(QStringLiteral("PrintForm")))
        ShowPrintDialog(ide::PrintSource::CurrentProgram);
      else
        Show(LaterWindowOf(command), true, OnScreen);
      return;
    case Command::ProgramInformation: Show(LaterWindowOf(command), true, OnScreen); return;
    case Command::MemoryGrabber: GrabMemoryBlock(); return;
    case Command::Options:
      if (TForm* options = TApplication::Instance().Find(QStringLiteral("OptionsWindow"))) {
        // The form is centred on a point, the middle of the main window: at x 100 with a width of
        // 800 that is x 500.
        CentreFormAt(options, main_.x() + main_.width() / 2, main_.y() + main_.height() / 2);
        ShowForm(options, true);
      }
      return;
  }
}

// --- Commands ------------------------------------------------------------------------------

void TMainCommands::NewProgram() {
  // Asked before anything is changed: if the user cancels, the program, the notes and the machine
  // stay as they were.
  if (!AskSaveChanges()) return;
  Machine& m = M();
  if (!m.CPU.Running) main_.SetRunning(true);
  // Must come before ResetMachine: CommandState then holds the machine as it was before the reset,
  // not the emptied one.
  m.SaveMachineState(m.CommandState);
  if (auto* notes = TApplication::Instance().MadeAs<TNotesWindow>(QStringLiteral("NotesWindow"))) notes->Clear();
  m.ResetMachine();
  main_.WakePump();
}

void TMainCommands::SaveProgram(bool askName) {
  FileContext c = Files();
  // An empty name asks the user for one, the same as the Save As command passes. Otherwise the
  // project's own file is written.
  SaveProgramAs(c, askName ? std::string_view() : std::string_view(main_.Project.ProjectFileName));
}

void TMainCommands::GoToLineNumber() {
  auto* query = TApplication::Instance().FindAs<TQueryWindow>(QStringLiteral("QueryWindow"));
  basic::ExpressionEvaluator* evaluator = Evaluator();
  if (!query || !evaluator) return;
  // The machine stands still while the box is open. What is remembered here is put back at the
  // end: cancelling leaves a stopped machine stopped and a running one running.
  bool wasRunning = main_.Running();
  main_.SetRunning(false);
  CentreForm(query, &main_);
  QString previous;
  // Asks until the answer is valid or empty. An empty answer counts as Cancel, whichever button
  // gave it.
  for (;;) {
    query->Ask(FromEngineText(ide::kGoToLineCaption), FromEngineText(ide::kGoToLinePrompt),
               QStringLiteral("Okay"), QStringLiteral("Cancel"), QStringList{previous});
    if (query->Answer.isEmpty()) break;
    const QString answer = query->Answer;
    const ide::GoToLineAnswer result = ide::EvaluateGoToLine(*evaluator, M(), answer.toStdString());
    // Kept for the next round, so that a rejected answer comes back in the box to be corrected and
    // not typed anew.
    previous = answer;
    if (!result.Ok) {
      Ui().ShowMessage(result.Error, ide::kLineNumberErrorCaption, MessageIcon::Warning);
      continue;
    }
    if (ide::ListingEditor* editor = Editor()) editor->GoToLine(result.Line, 1);
    // After a jump the machine is left running even if it stood still before the box opened.
    wasRunning = true;
    break;
  }
  main_.SetRunning(wasRunning);
}

void TMainCommands::ForceBreak() {
  // The work is in TakeRunBack because a loaded session needs it too, but without the call to
  // Bench that follows here.
  TakeRunBack();
  main_.Bench().RunTakenBack();
}

void TMainCommands::TakeRunBack() {
  Machine& m = M();
  main_.ReleaseHeldKeys();
  // Puts the machine back to its state before the run. The refreshes that follow read the machine,
  // so they have to come after this.
  ide::ForceBreakMachine(m, main_.Emu().Zx().Traps.Run);
  if (ide::ListingEditor* editor = Editor()) editor->SyntaxHelperDirty = true;
  main_.UpdateRunButtons();
  // The machine is back before the run: the watches and the system
  // variables show that state.
  main_.Debugger().MachineStopped(m);
  main_.PostMainMessage(MainMessage::StatusBar, 0, 0);
  main_.Emu().Zx().Keys.TypeKey(vk::End, false);
  // The machine was restored: a visible memory viewer shows it anew.
  if (auto* hex = TApplication::Instance().MadeAs<THexWindow>(QStringLiteral("HexWindow")); hex && hex->isVisible())
    hex->ShowBlock(0, 65536, hex->windowTitle());
}

void TMainCommands::ImportBinary() {
  auto* binary = TApplication::Instance().FindAs<TBinaryWindow>(QStringLiteral("BinaryWindow"));
  if (!binary) return;
  const std::string chosen = FileDialog(Ui(), "Open BINARY File", ftAll, main_.Options().SessionProjectFileName, false, true);
  if (chosen.empty()) return;
  // Several files come as the folder and the names, each ended by a NUL.
  std::vector<std::string> files;
  // One file comes as its plain path, with no NUL in it.
  if (chosen.find('\0') == std::string::npos) {
    files.push_back(chosen);
  } else {
    std::vector<std::string> parts;
    size_t from = 0;
    // A folder "d" with the files "a" and "b" comes as d NUL a NUL b NUL and gives the parts d, a,
    // b. Only parts ended by a NUL are taken, so the last name needs one too.
    for (size_t nul; (nul = chosen.find('\0', from)) != std::string::npos; from = nul + 1)
      parts.push_back(chosen.substr(from, nul - from));
    // Starts at 1, as part 0 is the folder: the example gives d/a and d/b.
    for (size_t i = 1; i < parts.size(); ++i) files.push_back((std::filesystem::path(parts[0]) / parts[i]).string());
  }
  // The window may still hold the objects of an earlier import. After this a file that cannot be
  // read is left out and the others are still queued.
  binary->ClearBinaryObjects();
  for (const std::string& file : files)
    if (auto bytes = ReadFileChecked(Ui(), file)) binary->AddBinaryObject(file, std::string(bytes->begin(), bytes->end()));
  // None of the files could be read, so there is nothing to show the window for.
  if (binary->Queue().Objects.empty()) return;
  binary->setWindowTitle(QStringLiteral("Import/Export Binary Object(s)"));
  CentreForm(binary, &main_);
  ShowForm(binary, true);
}

void TMainCommands::ExternalUtility() {
  // No snapshot path and no usable command line both end with launch empty, so the one warning
  // below covers both.
  const std::optional<std::filesystem::path> snapshot = externalFolder_.SnapshotPath();
  const std::optional<ide::ExternalLaunch> launch =
      snapshot ? ide::ExternalUtilityLaunch(main_.Options().Opt_ExternalExec, *snapshot) : std::nullopt;
  if (!launch) {
    Ui().ShowMessage(ide::kExternalUtilityWarning, ide::kExternalUtilityCaption, MessageIcon::Warning);
    return;
  }
  const bool as128k = M().Rom128Paged != 0;
  // Only a 128K snapshot is given the template; for 48K an empty span goes instead.
  const std::span<const uint8_t> tmpl =
      as128k ? main_.Emu().Zx().SnapshotTemplate() : std::span<const uint8_t>();
  // The utility is started only after the snapshot is written; if that fails it is not started at
  // all, as it would find no file or an old one.
  if (!WriteSnaFile(Ui(), M(), snapshot->string(), as128k, tmpl)) return;
  QStringList arguments;
  for (const std::string& a : launch->Arguments) arguments << QString::fromStdString(a);
  // Detached, the utility runs on its own and is not ended with the IDE. The arguments go as a
  // list, so a path with spaces needs no quotes.
  QProcess::startDetached(QString::fromStdString(launch->Program), arguments, QString());
}

void TMainCommands::KeywordHelp(QObject* sender) {
  // The popup's own item uses the keyword under the mouse when it opened;
  // otherwise the keyword at the cursor.
  std::string keyword = popup_.Keyword;
  // Help2 is the popup's own item. From anywhere else, or with no sender, the popup's keyword may
  // be from an earlier opening, so it is replaced by the one at the cursor, or by none.
  if (!sender || sender->objectName() != QStringLiteral("Help2")) {
    ide::ListingEditor* editor = Editor();
    if (!editor) return;
    // The same look-up that serves the popup, done at the cursor. If it finds no keyword, no page
    // is opened.
    const ide::ListingEditor::PopupInfo info = editor->PreparePopup(editor->CursorPos);
    keyword = info.HasKeyword ? info.Keyword : std::string();
  }
  if (!keyword.empty()) ShowHelp(ide::KeywordHelpPage(keyword));
}

void TMainCommands::EditCommand(Command command) {
  ide::ListingEditor* editor = Editor();
  if (!editor) return;
  QClipboard* clipboard = QApplication::clipboard();
  const auto selected = [&] {
    // Positions count from 1 and the end is one past the selection: start 3 and end 6 take
    // substr(2, 3), the third to fifth characters. With start and end equal the text is empty.
    const int start = editor->SelectionStart(), end = editor->SelectionEnd();
    return editor->EditText.substr(static_cast<size_t>(start - 1), static_cast<size_t>(end - start));
  };
  const auto afterEdit = [&] {
    // The closing steps of an edit, in order: the parse text is renewed before the drawing that
    // may show it, and the scroll comes last, when the cursor has its new place.
    editor->LineEdited = true;
    editor->UpdateParseText();
    editor->DrawListing(false);
    editor->ScrollToCursor();
  };
  switch (command) {
    case Command::Copy:
      // Spectrum text holds codes that plain text cannot carry, so they are escaped for the
      // clipboard. Paste turns them back with UnescapePastedText.
      clipboard->setText(QString::fromStdString(basic::EscapeSpectrumText(selected())));
      return;
    case Command::Cut:
    case Command::Delete: {
      // Taken before the deletion, as Cut puts it on the clipboard only after the row has changed.
      // Delete leaves the clipboard alone.
      const std::string text = selected();
      const int start = editor->SelectionStart();
      // The undo state must be saved before the first change, or Undo would bring back the row
      // already cut.
      editor->SaveUndo();
      editor->DeleteAt(start, editor->SelectionEnd() - start);
      // The selection is closed at the place of the deletion; left as it was, it would cover text
      // that is gone.
      editor->SelAnchor = start;
      editor->SelLength = 0;
      editor->UpdateCursorPos(start, false);
      editor->PredictionShown = false;
      afterEdit();
      if (command == Command::Cut) clipboard->setText(QString::fromStdString(basic::EscapeSpectrumText(text)));
      return;
    }
    case Command::Paste: Paste(); return;
    case Command::CopyListing:
      clipboard->setText(QString::fromStdString(ide::CopyListingText(editor->EditText)));
      return;
    default: return;
  }
}

void TMainCommands::Paste() {
  ide::ListingEditor* editor = Editor();
  Machine& m = M();
  const QString clip = QApplication::clipboard()->text();
  // Pasting needs a stopped machine with no active program, and the main window in front, so that
  // text meant for another window does not land in the listing. A clipboard with no text ends here
  // too.
  if (!editor || m.ProgramActive || m.CPU.Running || !main_.isActiveWindow() || clip.isEmpty()) return;
  const std::string codes = basic::UnescapePastedText(clip.toStdString());
  // Decides the path: text that reads as program lines goes through the Add Program Lines window,
  // and with no such lines it is typed into the row.
  const std::vector<std::string> lines = ide::PastedProgramLines(codes);
  // Text pasted into the row is a change of the row; program lines are
  // merged as one undo step of the program (the merge's own).
  if (lines.empty() || editor->SelLength != 0) editor->SaveUndo();
  // A selection is replaced on both paths, also when the pasted text is program lines that do not
  // go into the row themselves.
  if (editor->SelLength != 0) {
    const int start = editor->SelectionStart();
    editor->DeleteAt(start, editor->SelectionEnd() - start);
    editor->SelAnchor = start;
    editor->SelLength = 0;
    editor->UpdateCursorPos(start, false);
  }
  editor->PredictionShown = false;
  if (!lines.empty()) {
    if (auto* add = TApplication::Instance().FindAs<TAddCodeWindow>(QStringLiteral("AddCodeWindow"))) {
      add->ClearLines();
      add->AddLines(lines);
      CentreForm(add, &main_);
      ShowForm(add, true);
    }
  } else {
    const int at = editor->SelectionStart();
    editor->InsertAt(at, codes);
    // The cursor goes behind the pasted text: 3 codes inserted at position 5 leave it at 8. The
    // codes are counted after unescaping, not as they stood on the clipboard.
    editor->UpdateCursorPos(at + static_cast<int>(codes.size()), false);
  }
  editor->LineEdited = true;
  editor->UpdateParseText();
  editor->DrawListing(false);
  editor->ScrollToCursor();
}

// --- Language --------------------------------------------------------------------------------

void TMainCommands::ApplyLanguage(const std::string& language) {
  const ide::LanguagePlan plan = ide::PlanLanguage(language);
  // An unknown language changes nothing: the captions of the one before stay.
  if (!plan.Known) return;
  // The animation preview's texts (only some languages have them), now or
  // when the window is made.
  if (!plan.AnimPreviewTexts.empty())
    TApplication::Instance().WhenMade(QStringLiteral("AnimPreviewWindow"), [texts = plan.AnimPreviewTexts](TForm* preview) {
      // The texts were copied into the hook, as the plan is gone by the time a window made later
      // runs it.
      for (const ide::CaptionChange& change : texts) {
        const QString text = QString::fromUtf8(change.Caption.data(), static_cast<int>(change.Caption.size()));
        // A change without a name is for the window's own title; the others name a child widget,
        // and one not found is passed over.
        if (change.Name.empty()) {
          preview->setWindowTitle(text);
        } else if (QWidget* w = preview->findChild<QWidget*>(QString::fromLatin1(change.Name.data(),
                                                                                  static_cast<int>(change.Name.size())))) {
          // Set by property name, so labels and buttons are treated alike without knowing their
          // class.
          w->setProperty("text", text);
        }
      }
    });
  main_.setWindowTitle(QStringLiteral(TALVOC_VERSION_TEXT));
  // Emptied first, so that no caption of the language before remains for an item the new one does
  // not change.
  languageCaptions_.clear();
  for (const ide::CaptionChange& change : plan.MenuCaptions) {
    QAction* item = main_.Item(QString::fromLatin1(change.Name.data(), static_cast<int>(change.Name.size())));
    if (!item || item->isSeparator()) continue;
    QString text = QString::fromUtf8(change.Caption.data(), static_cast<int>(change.Caption.size()));
    // A shortcut shown after a tab (the popup's) stays.
    const qsizetype tab = item->text().indexOf('\t');
    // mid starts at the tab itself: "Cut", tab, "Ctrl+X" with the new caption "Couper" becomes
    // "Couper", tab, "Ctrl+X".
    if (tab >= 0) text += item->text().mid(tab);
    item->setText(text);
    languageCaptions_.emplace_back(item->objectName(), text);
  }
  main_.UpdateRunButtons();
}

QString TMainCommands::LanguageCaption(const char* item) const {
  const QString name = QString::fromLatin1(item);
  for (const auto& [n, caption] : languageCaptions_)
    if (n == name) return caption;
  // Empty when the language gave this item no caption; the caller then has to use its own text.
  return {};
}

// --- Session ---------------------------------------------------------------------------------

std::string TMainCommands::SessionFile() {
  return (platform::DataFolder() / std::string(ide::kSessionFileName)).string();
}

bool TMainCommands::SaveSession(const std::string& fileName, bool asProject) {
  Machine& m = M();
  TMachineSnapshot live;
  m.SaveMachineState(live);
  // A copy: saving under a project name changes what is written to the file, not the main window's
  // own project.
  TProject project = main_.Project;
  uint32_t checksum = main_.Options().SavedChecksum;
  if (asProject) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(fileName, ec);
    // The error code form of absolute does not throw; if the path cannot be resolved, the name is
    // used as given.
    project.SetProjectName(ec ? fileName : absolute.string());
    // A project file holds the program as it is now, so its checksum is taken now and the program
    // counts as unchanged when loaded. A plain session keeps the checksum of the last load or
    // save, so unsaved changes are still known as such afterwards.
    checksum = basic::ProgramChecksum(m);
  }
  const ide::SessionProject kept{project.ProjectName, project.ProjectFileName, project.LastFileOpened,
                                 project.ProjectNamed, checksum};
  return ide::SaveSession(m, live, kept, fileName, Ui());
}

bool TMainCommands::LoadSession(const std::string& fileName, bool foreign, std::string* why) {
  const std::optional<ide::SessionRestore> restored = ide::LoadSession(M(), fileName, Ui(), foreign, why);
  // A session that cannot be read ends here, with the project, the listing and the menu untouched
  // by this class.
  if (!restored) return false;
  AfterSessionLoaded(*restored);
  return true;
}

void TMainCommands::AfterSessionLoaded(const ide::SessionRestore& restored) {
  Settings& settings = main_.Options();
  TProject& project = main_.Project;
  if (const std::optional<ide::SessionProject>& kept = restored.Project) {
    // The session names its project and the program's state at its last
    // load or save: unchanged since, it asks nothing.
    project.ProjectName = kept->Name.empty() ? std::string(DefaultProjectName) : kept->Name;
    project.ProjectFileName = kept->FileName.empty() ? std::string(DefaultProjectName) : kept->FileName;
    project.LastFileOpened = kept->LastFileOpened;
    project.ProjectNamed = kept->Named;
    settings.SavedChecksum = kept->SavedChecksum;
  } else {
    // A session of an earlier version: the project of the last exit.
    project.ProjectName = settings.SessionProjectName.empty() ? std::string(DefaultProjectName)
                                                              : settings.SessionProjectName;
    project.ProjectFileName = settings.SessionProjectFileName.empty() ? std::string(DefaultProjectName)
                                                                      : settings.SessionProjectFileName;
  }
  // The project's file as it is now is the one a later Save checks against.
  ProgramFileRecord& file = main_.Emu().Zx().Transfer.ProgramFile;
  // Cleared first, so that a project still under the default name, which has no file, does not
  // keep the record of the file before.
  file = {};
  if (project.ProjectFileName != DefaultProjectName)
    file = {RecordFile(project.ProjectFileName, platform::IdentifyFile(project.ProjectFileName)), 0};
  main_.SetCaption();
  if (ide::ListingEditor* editor = Editor()) {
    // The listing is rebuilt from the restored program before the row is tokenised and the cursor
    // set to its start.
    editor->RebuildListing();
    editor->TokeniseEditText(false);
    editor->UpdateCursorPos(1, false);
    // Cleared after the steps that work on the row, so that the restored row does not count as
    // edited. The drawing comes last and shows the result.
    editor->LineEdited = false;
    editor->DrawListing(true);
  }
  main_.UpdateMenu();
  // A session saved in the middle of a run cannot go on with it, so the machine is taken back to
  // its state before the run. This comes last, when the project and the listing are already the
  // session's.
  if (restored.ProgramWasActive) TakeRunBack();
}

}  // namespace talvoc::ui
