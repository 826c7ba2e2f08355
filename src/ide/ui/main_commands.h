// The main window's commands: every Tag of its menus, popup and toolbar
// reaches Run, which runs the command or shows its window. Also the
// interface language, the session file at start and exit, and what the
// command windows need of the main window (IdeServices).
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/add_code.h"
#include "ide/commands.h"
#include "ide/session_file.h"
#include "ide/editor_font.h"
#include "ide/external_utility.h"
#include "ui/ide_services.h"

namespace talvoc {
struct FileContext;
namespace basic {
class ExpressionEvaluator;
}
}  // namespace talvoc

namespace talvoc::ui {

class TTalvoOutput;
class TForm;

class TMainCommands : public QObject, public IdeServices {
  Q_OBJECT

 public:
  explicit TMainCommands(TTalvoOutput& main);
  ~TMainCommands() override;

  // Connects the windows made at start-up to the main window (after the
  // later windows were created).
  void WireWindows();
  // The question before the program is lost; false when the user cancels.
  bool AskSaveChanges();
  // The program was changed since its last load or save.
  bool ProgramUnsaved();

  // The dispatcher. sender: the menu item or toolbar button.
  void Run(int tag, QObject* sender);
  void Run(ide::Command command, int index, QObject* sender);

  // The listing editor, once the main window has one.
  std::function<ide::ListingEditor*()> EditorAccess;
  // Right Alt is held (graphics characters on Right Alt).
  std::function<bool()> RightAltHeld;

  // What the listing's popup recorded when it opened: the keyword under the
  // mouse, and the line and statement its Find Line, Run To Line and Go To
  // Line items go to. LoopPoint: Find Line was prepared as "Find Loop
  // point" (the statement counts) — a flag, since captions change with the
  // language.
  struct PopupState {
    std::string Keyword;
    int Line = 0, Statement = 1;
    bool LoopPoint = false;
    // Where Find Line goes (the statement counts for a loop point).
    int FindLine = 0, FindStatement = 1;
    // The variable under the mouse (Edit Variable, Watch Variable).
    std::string Variable;
  };
  void SetPopupState(const PopupState& state);

  // Applies an interface language to the main window's menus (and the
  // animation preview in Turkish); unknown names change nothing.
  void ApplyLanguage(const std::string& language);
  // A menu item's caption in the language applied last; empty before any.
  QString LanguageCaption(const char* item) const;

  // The session: "Session.bin" in the data folder.
  static std::string SessionFile();
  // Writes the session with the project as it is; asProject: the session
  // file itself is the project's file (a session saved as the program).
  bool SaveSession(const std::string& fileName, bool asProject = false);
  // Restores a session and refreshes the windows; false (after the box)
  // when it could not be read, the machine staying as it was. A foreign
  // session (opened as a file) enters only a folder inside its own.
  // why: given, a file that cannot be restored is not told of here (see
  // ide::LoadSession).
  bool LoadSession(const std::string& fileName, bool foreign = false, std::string* why = nullptr);

  // What the listing editor asks: the Add Program Lines window's lines and
  // their merge, a Token Table entry typed from the keyboard, help (the
  // contents, or the keyword at the cursor).
  bool AddProgramLinesPending();
  bool MergeAddProgramLines();
  void ShowAddProgramLines();
  void SendTokenTableEntry(int code);
  void EditorHelp(bool contents);

  // The notes window's lines, and notes read with a program (shown when
  // there are any and the option asks for it).
  std::vector<std::string> ProjectNotes();
  void NotesRead(const std::vector<std::string>& notes);

  // The breakpoint at a line and statement added or deleted (the listing's
  // double click and Toggle Breakpoint).
  void ToggleBreakpoint(int line, int statement);

  // Log window lines written while it does not exist yet.
  std::vector<std::string> LogLines;

  // IdeServices
  Machine& M() override;
  ide::ListingEditor* Editor() override;
  basic::ExpressionEvaluator* Evaluator() override;
  FileUi& Ui() override;
  void UpdateMenu() override;
  std::string& LastFindText() override;
  void ShowHelp(std::string_view page) override;
  void AddLogLine(std::string_view text) override;
  void ShowLogWindow() override;
  void FocusMainWindow() override;
  void TypeIntoMachine(uint8_t code) override;
  const TEditorFont& EditorFont() override;
  const TSpectrumColours& Colours() override;
  // "Import Binary...": the files chosen become the binary window's queue.
  void ImportBinary();

  // What a LOAD or SAVE outside the ROM's works on (no report raised).
  FileContext Files();
  bool ExportToBinaryWindow(const std::string& name, const std::vector<uint8_t>& data, int importType, int address,
                            const std::string& caption) override;
  void PresentScreen() override;
  // "Memory grabber...": a block of memory into the binary import window.
  void GrabMemoryBlock();
  // The Compiler command: the program compiled into a new assembler tab.
  void CompileBasic();

 private:
  TForm* Window(const char* name) const;
  // Shows a window (modal, centred on the main window or the screen).
  void Show(const char* name, bool modal, int centre = 0);
  void NewProgram();
  void SaveProgram(bool askName);
  void GoToLineNumber();
  // The Force BREAK command: the run taken back, then ended as any run ends.
  void ForceBreak();
  // The machine back to its state before the run, the windows following it
  // (a session restored while its program ran comes back so too).
  void TakeRunBack();
  void ExternalUtility();
  void KeywordHelp(QObject* sender);
  void EditCommand(ide::Command command);
  void Paste();
  void AfterSessionLoaded(const ide::SessionRestore& restored);

  TTalvoOutput& main_;
  std::unique_ptr<basic::ExpressionEvaluator> evaluator_;
  ide::PrivateFolder externalFolder_;  // where the external utility's snapshot goes
  TEditorFont font_{};
  bool fontBuilt_ = false;
  TSpectrumColours colours_{};
  PopupState popup_;
  std::vector<std::pair<QString, QString>> languageCaptions_;  // item, caption
  std::unique_ptr<ide::MergeHost> merger_;
  bool logFlushQueued_ = false;  // the log file gets its lines at the end of the turn
};

}  // namespace talvoc::ui
