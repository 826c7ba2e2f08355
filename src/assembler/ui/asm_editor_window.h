// The "z80 Assembler" window: sources in tabs drawn in the Spectrum
// character set with colouring, a symbol browser, a status bar, and the
// File > Assemble commands. The sources and their editing live in the
// engine (assembler/asm_editor.h); the window forwards input and draws.
#pragma once

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assembler/asm_editor.h"
#include "assembler/asm_output.h"
#include "debugger/address_symbols.h"
#include "ide/editor_font.h"
#include "platform/fast_dib.h"
#include "ui/form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollBar;
class QSplitter;
class QTabBar;
class QTimer;

namespace talvoc {
class Machine;
class TapeList;
}  // namespace talvoc

namespace talvoc::ui {

class TASMEditorView;

class TASMEditorWindow : public TForm {
  Q_OBJECT

 public:
  enum Tags {
    tagNew = 1, tagOpen = 2, tagSave = 3, tagSaveAs = 4, tagToMemory = 5, tagQuit = 6, tagCut = 7, tagCopy = 8,
    tagPaste = 9, tagFind = 10, tagFindNext = 11, tagReplace = 12, tagStatusBar = 14, tagSymbolBrowser = 16,
    tagHelp = 18, tagAsData = 19, tagToBinary = 20, tagToTape = 21, tagClose = 22, tagCompile = 23,
  };

  TASMEditorWindow(Machine& m, Settings& options);
  ~TASMEditorWindow() override;

  // --- Tabs and files ---------------------------------------------------------------------
  int TabCount() const { return static_cast<int>(files_.size()); }
  int CurrentIndex() const { return current_; }
  asmedit::TAsmFile* Current() { return current_ < 0 ? nullptr : files_[static_cast<size_t>(current_)].get(); }
  asmedit::TAsmFile& File(int index) { return *files_[static_cast<size_t>(index)]; }
  void SelectTab(int index);
  void NewAsmFile(const std::string& name = {});
  // Opens a file (asks for one when name is empty); false when nothing was
  // read. A file already open in a tab is not read again: its tab is shown.
  bool OpenAsmFile(const std::string& name = {});
  // A new tab holding text. Unless named, its first save asks for a name
  // (proposing name).
  void OpenAsmText(const std::string& name, const AsmText& text, bool named = false);
  // The compiler's output: into the tab of the last compile while it holds
  // that output unchanged and unsaved, else into a new tab (so text the user
  // changed is never replaced).
  void ShowCompiledText(const std::string& name, const AsmText& text);
  bool SaveAsmFile(int index, bool askName);
  // Asks about a modified tab (an unchanged one, saved or not, is closed
  // without a question); false on Cancel.
  bool QuerySaveAsmFile(int index);
  bool CloseAsmFile();
  // Asks about every modified tab (Yes saves it) and closes none: at the
  // program's exit nothing goes until every question is answered. False on
  // Cancel.
  bool AskSaveAllAsmFiles();

  // --- Services for Find and Replace ------------------------------------------------------
  std::optional<asmedit::TextPos> FindForward(const std::string& text, asmedit::TextPos from, bool caseSensitive);
  std::optional<asmedit::TextPos> FindBackward(const std::string& text, asmedit::TextPos from, bool caseSensitive);
  void GotoSourceLine(int line, int column, const std::string& fileName);
  void SetCursorPos(asmedit::TextPos p, bool extend);
  void ScrollToCursor();
  void PaintEditor(bool draw = true);
  void UpdateLineSymbol(int index);
  void ShowModified();
  void FillSymbolBrowser();
  // Find and Replace of the dialogs on the current tab: a match is selected
  // (Find) or replaced, the cursor going after it. fromStart: from the
  // text's start (its end going backward); else from the selection.
  bool FindAndSelect(const std::string& term, bool fromStart, bool forward, bool caseSensitive);
  int ReplaceText(const std::string& term, const std::string& with, bool fromStart, bool forward,
                  bool caseSensitive, bool all);

  // --- Output commands --------------------------------------------------------------------
  void AssembleToMemory();
  void AssembleToBinaryFile();
  void AssembleToTape();
  void AssembleAsData();
  // The symbol lines of the last To Memory.
  const std::vector<std::string>& AsmSymbolList() const { return asmSymbolList_; }
  // The address names To Memory hands its labels to (the disassembly
  // views follow them); null: none.
  debugger::TAddressSymbols* Symbols = nullptr;
  // What the "Assemble as DATA Options" dialog edits.
  asmedit::DataLineOptions& DataOptions() { return dataOptions_; }
  // Set while an assembly runs (the busy notice's Stop sets it).
  std::atomic<bool> StopRequested = false;

  // Hooks the main window sets: the tape list To Tape appends to (the
  // windows that show it follow it), the Add Program Lines window the DATA
  // lines go to, and the Compiler command.
  std::function<TapeList*()> Tapes;
  std::function<void(const std::vector<std::string>& lines)> AddProgramLines;
  std::function<void()> CompileRequested;
  // The editor's key click (kind 1).
  std::function<void(int kind)> PlayClick;
  // Edit > Find..., Find Next and Replace... (their tags) in the dialogs.
  std::function<void(int tag)> OpenFindReplace;

  void MenuItemClick(int tag, QObject* sender) override;
  void UpdateMenuStates();
  TASMEditorView* View() const { return view_; }
  QListWidget* SymbolBrowser() const { return browser_; }
  QTabBar* TabBar() const { return tabs_; }
  QLabel* StatusPanel() const { return status_; }
  platform::TFastDIB& Bitmap() { return dib_; }
  int ViewRows() const { return std::max(1, dib_.Height() / 8); }
  int ViewColumns() const { return std::max(1, dib_.Width() / 8); }
  void ShowCursor();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  friend class TASMEditorView;
  void KeyDown(int key, Qt::KeyboardModifiers mods, const QString& text);
  void MouseAt(int x, int y, bool extend);
  void Wheel(bool down);
  void Scrolled();
  void SetCaption();
  void LayOut();
  int AddTab(std::unique_ptr<asmedit::TAsmFile> file);
  // Runs one assembly of the current tab off the window thread; the busy
  // notice with its Stop shows while it lasts. nullopt when there is no text
  // or the user stopped it; an error is reported and shown at its line.
  std::optional<asmedit::AssemblyResult> RunAssembly(bool withMemory);
  void DrawWord(const asmedit::LineWord& w, asmedit::WordClass cls, int y, std::pair<int, int> selected);
  const TEditorFont& Font();
  const TSpectrumColours& Colours();

  Machine& m_;
  Settings& options_;
  std::vector<std::unique_ptr<asmedit::TAsmFile>> files_;
  int current_ = -1;
  std::vector<std::string> asmSymbolList_;
  // The names the symbol browser lists, row by row.
  std::vector<std::string> browserNames_;
  asmedit::DataLineOptions dataOptions_;
  bool conditionAllowed_ = false;
  bool blinkPhase_ = false;
  bool cursorVisible_ = false;
  int cursorX_ = 0, cursorY_ = 0;
  uint8_t cursorChar_ = ' ';
  bool cursorInString_ = false;
  bool dragging_ = false;
  bool updatingScroll_ = false;
  bool running_ = false;
  platform::TFastDIB dib_;
  TEditorFont fallbackFont_{};
  TSpectrumColours fallbackColours_{};
  QSplitter* splitter_;
  QListWidget* browser_;
  TASMEditorView* view_;
  QScrollBar* vbar_;
  QScrollBar* hbar_;
  QTabBar* tabs_;
  QLabel* status_;
  QTimer* blink_;
};

// The text area: the editor's bitmap, its keys and its mouse.
class TASMEditorView : public QWidget {
  Q_OBJECT

 public:
  explicit TASMEditorView(TASMEditorWindow& w);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  bool focusNextPrevChild(bool) override { return false; }  // Tab is typed

 private:
  TASMEditorWindow& w_;
};

// "Assemble as DATA Options".
class TAssembleForm : public TForm {
  Q_OBJECT

 public:
  // symbols: the address names the edits take besides numbers.
  TAssembleForm(Machine& m, asmedit::DataLineOptions& options, const debugger::TAddressSymbols& symbols);
  bool Cancelled = true;
  void Okay();
  QLineEdit* BytesPerLine() const { return bytes_; }
  QLineEdit* StartLine() const { return start_; }
  QLineEdit* Step() const { return step_; }
  QCheckBox* IncludePoke() const { return poke_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  Machine& m_;
  asmedit::DataLineOptions& options_;
  const debugger::TAddressSymbols& symbols_;
  QLineEdit* bytes_;
  QLineEdit* start_;
  QLineEdit* step_;
  QCheckBox* poke_;
};

}  // namespace talvoc::ui
