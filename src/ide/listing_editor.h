// The listing editor's engine: the program as text (listing_text.h), the
// cursor, selection and layout fields, rebuilding the listing from the
// program in emulated memory, the layout and drawing pass into a bitmap of
// our own, the key and mouse handling, line entry and run control, undo and
// redo, search, keyword prediction and the source markers.
//
// It holds no window: the main window forwards keys, mouse and paint to it
// and hears back through ListingEditorHost. Everything here runs on the GUI
// thread, while the machine is stopped or between frames.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basic/parser.h"
#include "core/machine.h"
#include "ide/editor_font.h"
#include "ide/error_report.h"
#include "ide/listing_text.h"
#include "ide/window_helpers.h"
#include "platform/fast_dib.h"

namespace talvoc {

class Machine;
struct Settings;
struct RunControl;
namespace basic {
class LiteralConverter;
}

namespace ide {

// The listing of the program in memory: each line's number, a blank and
// its body spelled out, each ended by a carriage return (a single one for
// an empty program). A damaged record ends it. This is the text the editor
// shows and the listing dump writes.
std::string ProgramListingText(const Machine& m);

// A variable's hint over the listing: its kind, a blank, its name, "=" and
// its value, with a carriage return after every 75 characters.
std::string VariableHintText(std::string_view kind, std::string_view name, std::string_view value);

struct TSourceMarker {
  int Line = 0;
  int Statement = 0;
  bool Used = false;
};

// The listing editor's text and view at one moment.
struct EditorView {
  std::string ListingCopy;
  std::string EditText;
  int CursorPos = 1;
  int TopRow = 0;
  int LeftColumn = 0;
  int SelAnchor = 1;
  int SelLength = 0;
  bool PredictionShown = false;
  bool LineEdited = false;
};

// Whose the program is: the project's names and the program's own autostart
// line. An undone Open or LOAD brings them back with the program, so that a
// Save never writes the program undone to over the file that was opened.
struct ProgramOwner {
  TProject Project;
  uint16_t Autostart = 0;
};

// 16 KB of RAM as the undo records keep it: records that hold the same
// bytes share one copy, so a long list costs only what each change changed.
using RamPage = std::shared_ptr<const std::array<uint8_t, 0x4000>>;

// One undo or redo record: an entered moment. The listing as entered (no
// row still being typed) with its view, and the machine waiting in the
// editor: RAM 4000h-FFFFh, with the 128K ROM the eight banks and the paging
// too, and the processor's registers (its stack and the system variables
// that point at it, which a CLEAR moves, come back together).
struct UndoRecord {
  EditorView View;
  std::vector<RamPage> Pages;  // 4000h, 8000h, C000h, then the banks 0-7
  TPagingSnapshot Paging;      // its RamBanks left empty: the pages hold them
  std::optional<std::array<uint8_t, RegsRecordSize>> Regs;
  std::optional<ProgramOwner> Owner;
};
inline constexpr size_t kUndoLimit = 1000;

// One display row of the laid-out listing.
struct ListingRow {
  int Start = 1;       // position of its first character
  int Column = 0;      // column of that character (before horizontal scroll)
  int Line = -1;       // number of its BASIC line (-1 when none)
  int Statement = 1;   // statement that starts the row
  bool LineStart = false;  // the row starts a BASIC line
};

// How the run buttons and the Run menu look (the window copies it).
struct RunButtons {
  enum RunGlyph { GlyphRun, GlyphPause };
  enum ContinueGlyph { GlyphContinue, GlyphBreak };
  std::string RunHint;
  RunGlyph Run = GlyphRun;
  bool RunEnabled = true;
  std::string RunCaption;
  bool StepsEnabled = false;  // Run, Start from Cursor, Single Step, Step Over, Run To Cursor
  std::string ContinueHint;
  ContinueGlyph Continue = GlyphContinue;
  bool ContinueEnabled = false;
  std::string ContinueCaption;
  bool GoToCursorEnabled = false;
};

// Keys as the editor knows them: letters and digits by their upper-case
// character, the keys below by these numbers (the Windows virtual key
// numbers), and 0 for any other key that gives a character.
enum EditorKey : int {
  VkBack = 8, VkTab = 9, VkReturn = 13, VkShift = 16, VkControl = 17, VkCapital = 20, VkEscape = 27,
  VkPrior = 33, VkNext = 34, VkEnd = 35, VkHome = 36, VkLeft = 37, VkUp = 38, VkRight = 39,
  VkDown = 40, VkInsert = 45, VkDelete = 46, VkF1 = 112, VkF2 = 113, VkF3 = 114, VkF7 = 118,
  VkF8 = 119, VkNumLock = 144, VkScroll = 145,
};
struct KeyModifiers {
  bool Shift = false;
  bool Ctrl = false;
  bool RightAlt = false;  // held (graphics method 0)
};

// What the editor needs of the windows around it. Every method has a
// do-nothing default so the editor runs headless in tests.
class ListingEditorHost {
 public:
  virtual ~ListingEditorHost() = default;
  // Editor sounds: 1 key click, 2 line entered, 3 error.
  virtual void PlayClick(int kind) {}
  // A line of the log window.
  virtual void AddLogLine(std::string_view text) {}
  // The breakpoint at a line and statement: 0 none, 1 enabled, 2 disabled.
  virtual int BreakpointState(int line, int statement) { return 0; }
  virtual void ToggleBreakpoint(int line, int statement) {}
  virtual void RefreshBreakpoints() {}
  // Whether the variables window knows a variable of that name.
  virtual bool VarExists(std::string_view name) { return false; }
  virtual void UpdateVarsList() {}
  // A run the user started (a command entered, Run, GO TO, CONTINUE): the
  // display window comes up with the keyboard, so that the keys typed from
  // now on reach the program.
  virtual void RunStarts() {}
  virtual void BringMainWindowToFront() {}
  // Renders the emulated screen and presents it in the display window.
  virtual void RenderAndPresent() {}
  virtual void RunButtonsChanged(const RunButtons& buttons) {}
  // The Syntax Helper lines or the status line changed.
  virtual void ParseTextChanged() {}
  virtual void StatusTextChanged() {}
  virtual void MenuChanged() {}
  // The listing image changed and should be shown again.
  virtual void Repaint() {}
  // Only the rectangle (view pixels) of the listing image changed, the
  // ruler too when ruler is set: the cursor's blink.
  virtual void RepaintArea(int x, int y, int width, int height, bool ruler) { Repaint(); }
  // The view scrolled (vertical and horizontal positions in pixels).
  virtual void ScrollPositionChanged(int x, int y) {}
  // The Add Program Lines window: whether it holds lines, and merging them
  // (true on success).
  virtual bool AddProgramLinesPending() { return false; }
  virtual bool MergeProgramLines() { return true; }
  virtual void ShowAddProgramLines() {}
  // The keyword help and help contents, the token table entries.
  virtual void SendTokenTableEntry(int entry) {}
  virtual void ShowHelp(bool contents) {}
  // Esc while a program runs: the display window's key handler breaks it.
  virtual void BreakKey() {}
  // The machine's keyboard: ENTER pressed and let go through its queue;
  // every key it has let go at once (a GO TO into the stopped program).
  virtual void QueueEnterKey() {}
  virtual void DropMachineKeys() {}
  // The current program's name (for the status line above the listing).
  virtual std::string ProjectName() { return "Untitled"; }
  // Whose the program is, kept with each undo record and brought back with it.
  virtual std::optional<ProgramOwner> Owner() { return std::nullopt; }
  virtual void RestoreOwner(const ProgramOwner& owner) {}
};

class ListingEditor {
 public:
  ListingEditor(Machine& m, Settings& settings, ListingEditorHost* host = nullptr);
  ~ListingEditor();
  ListingEditor(const ListingEditor&) = delete;
  ListingEditor& operator=(const ListingEditor&) = delete;

  void SetHost(ListingEditorHost* host);
  // The run-control fields the statement trap follows (owned by the traps).
  void SetRunControl(RunControl* run) { run_ = run; }
  RunControl* Run() { return run_; }
  // How typed numbers become their 5-byte forms (the ROM's own conversion
  // in the program; exact rounding by default).
  void SetLiteralConverter(basic::LiteralConverter* literals);
  Machine& M() { return m_; }

  // --- Text model and positions ---------------------------------------------------
  std::string EditText = "\r";
  std::string ListingCopy = "\r";
  int CursorPos = 1;
  int SelAnchor = 1;
  int SelLength = 0;
  int SelectionStart() const { return SelLength >= 0 ? SelAnchor : SelAnchor + SelLength; }
  int SelectionEnd() const { return SelLength >= 0 ? SelAnchor + SelLength : SelAnchor; }

  int MouseX = -1, MouseY = -1;
  bool MouseDragging = false;
  bool InactiveRedrawn = false;
  int PopupTokenStart = 0, PopupTokenLength = 0;
  int OpenBrackets = 0;
  int FirstVisiblePos = -1;
  int TopRow = 0;
  int LeftColumn = 0;
  int StringOpLength = 0, StringOpStart = 0;
  int CursorBasicLineStart = -1, CursorBasicLineEnd = -1;
  int PrevRowStart = 1;
  int CursorLineStart = 1;
  int LastVisibleRowStart = -1;
  int CursorStringStart = 0, CursorStringEnd = 0;
  int StringIndent = 0;
  bool PredictionShown = false;
  bool InsertMode = true;
  bool MenuLoopActive = false;
  bool KeyScrolling = false;
  bool LineEdited = false;
  bool ErrorCursor = false;
  bool CursorInString = false;
  bool CursorVisible = false;
  bool StatementRows = true;
  bool CursorBlink = false;
  int CursorPixelX = 0, CursorPixelY = 0;
  int CursorRow = 0;
  int CursorLine = 0;
  int CursorStatement = 1;
  uint8_t CursorChar = ' ';
  bool GraphicsMode = false;
  bool OverwriteConfirm = false;
  bool WindowActive = true;  // the main window is the active form
  std::array<TSourceMarker, 10> Markers{};
  std::string StatusText;  // the status line above the listing

  // Moves the cursor (clamped to the text) and works out its line and
  // statement; extend grows the selection (not during a run).
  void UpdateCursorPos(int pos, bool extend);
  // The cursor's row up to the end of its statement.
  std::string GetCurrentEditorLine() const;
  // The line and statement of the cursor's row; none on a row that holds no
  // line (the empty input row below a line just entered or a report).
  std::optional<std::pair<int, int>> LineAtCursor() const;
  // The line and statement a breakpoint at the cursor is for: the cursor's,
  // or on a row without a number (the empty row below a line just entered)
  // the numbered line above, statement 1; none without a numbered line.
  std::optional<std::pair<int, int>> BreakpointLineAtCursor() const;
  int FindLinePos(int line) const { return ide::FindLinePos(EditText, line); }
  int LineStatementToPos(int& line, int& statement) const {
    return ide::LineStatementToPos(EditText, line, statement);
  }
  std::string GetStatementText(int line, int statement) const {
    return ide::GetStatementText(EditText, line, statement);
  }
  bool ProgramActive() const;
  // The machine runs a command or a program the user started (not its
  // start-up): the keys typed are the program's, not the listing's.
  bool RunHasTheKeys() const;

  // --- Listing rebuild, layout and drawing --------------------------------------------
  // Rebuilds EditText from the program in memory.
  void RebuildListing();
  // Lays the listing out and, with paint, draws it into Image.
  void DrawListing(bool paint);
  // Scrolls so that the cursor stays in view, then draws.
  void ScrollToCursor();
  // The scroll bars moved (pixel positions).
  void ScrollVertical(int pixels);
  void ScrollHorizontal(int pixels);
  // Draws the cursor block, and the character ruler unless ruler is false;
  // false when it was not drawn.
  bool DrawCursor(bool ruler = true);
  // The 320 ms blink.
  void BlinkTimer();
  // The size of the view (the scroll box's client area), pixels.
  void SetViewSize(int width, int height);
  int ViewWidth() const { return viewWidth_; }
  int ViewHeight() const { return viewHeight_; }
  // Scroll ranges after the last paint (pixels).
  int VerticalRange() const { return verticalRange_; }
  int HorizontalRange() const { return horizontalRange_; }
  const std::vector<ListingRow>& Rows() const { return rows_; }
  // The row holding pos (index into Rows()).
  int RowOfPos(int pos) const;
  // The column at which pos is drawn (before horizontal scroll).
  int ColumnOfPos(int pos) const;
  // The text position under a point of the listing image.
  int PointToTextPos(int x, int y) const;
  // The listing image and the character ruler.
  platform::TFastDIB Image;
  platform::TFastDIB Ruler;
  void DrawRuler();
  // Gutter and shade colours follow the editor colours.
  void UpdateEditorColours();
  // The 16 Spectrum colours to draw with (the display's palette; the
  // standard colours when none is given) and the editor's font (built from
  // the machine's ROM when none is given). Both must outlive the editor.
  void SetColours(const std::array<uint32_t, 16>* palette);
  void SetEditorFont(const TEditorFont* font);
  const TEditorFont& Font();
  // The character ruler's size, pixels.
  void SetRulerWidth(int width, int height);
  // The 16 Spectrum colours plus the editor's entries 16 (shade) and 17.
  std::array<uint32_t, 18> Palette{};
  uint32_t GutterColour = 0, ShadeColour = 0;

  // --- Keys and mouse ------------------------------------------------------------------------
  // The key handler. ch is the character the keyboard layout gives for the
  // key (0 for none).
  void EditorKeyDown(int key, KeyModifiers mods, uint8_t ch = 0);
  void EditorKeyUp(int key);
  void InsertText(std::string_view text);
  void MouseDown(int x, int y, bool left, bool shift);
  void MouseMove(int x, int y);
  void MouseUp();
  void DoubleClick();
  void MouseWheel(int steps);  // positive: down

  // --- Line entry and run control -------------------------------------------------------
  bool TestLine(bool checkSyntax, bool& executed);
  bool AddLine(std::string_view escapedLine);
  bool TokeniseEditText(bool checkSyntax);
  void ReturnToEditor();
  void ResetDebugState();
  void GoToLine(double line, int statement);
  void UpdateRunButtons();
  void RunProgram();
  void StartAtLine(int line);
  void SingleStep();
  void StepOver();
  void RunToCursor();
  void GoToStatement(int line, int statement);
  // The Continue command: BREAK and ENTER during a run, else CONTINUE.
  void ContinueProgram();
  bool PendingEnter() const;
  RunButtons Buttons;
  // The report on show in the error window (Continue allowed, chosen).
  ErrorReportSession ErrorSession;

  // --- Services ---------------------------------------------------------------------------------
  void UpdateParseText();
  std::string SyntaxText;  // first Syntax Helper line (colour-coded)
  std::string ErrorText;   // second line: errors and run state
  basic::TParseError LastParseError;
  char CursorMode = 'L';
  bool SyntaxHelperDirty = true;

  // Undo works on two levels. The program's: one record per entered change
  // (a line or a command entered, a whole command of the IDE, a run or a
  // LOAD that changed the program), each the moment before it; a new change
  // clears the redo list. Within a row still being typed, its own: its text
  // before each key that changed it, walked back first; entering the row (or
  // the listing rebuilt from memory) ends it, and the whole entry is then one
  // step of the program.
  UndoRecord MakeUndoRecord();
  // The row's text, before a key changes it.
  void SaveUndo();
  // The moment now onto the redo list.
  void SaveRedo();
  void Undo();
  void Redo();
  // A command that changes the program in memory (Renumber, Replace All,
  // the lines merged from the Add Program Lines window) is undone in one
  // step, back to the program and listing of the moment it began, whatever
  // lines it enters and however often it rebuilds the listing. BeginUndoStep
  // takes that moment's record and EndUndoStep pushes it when the machine's
  // memory changed. Steps nest; the outermost counts.
  void BeginUndoStep();
  void EndUndoStep();
  size_t UndoCount() const { return rowUndo_.size() + undo_.size(); }
  size_t RedoCount() const { return rowRedo_.size() + redo_.size(); }
  // The RAM the records hold, each shared copy counted once.
  size_t UndoBytesHeld() const;

  // 1-based position of a match at or after / at or before start; 0 none.
  int FindForward(std::string_view text, int start, bool wholeWord, bool caseSensitive) const;
  int FindBackward(std::string_view text, int start, bool wholeWord, bool caseSensitive) const;

  // The variable name under a point of the listing image (the run of
  // letters, digits and "$" around the character there, upper-cased);
  // empty when the character is none of those.
  std::string VariableNameAt(int x, int y) const;

  void AcceptPrediction();
  void ClearPrediction();

  void SetMarker(int index);
  void GotoMarker(int index);
  void ClearMarkers();

  // The popup menu at a position (the mouse's, or the cursor's).
  struct PopupInfo {
    bool HasKeyword = false;
    int KeywordIndex = -1;      // 0..92: token code 163 + index
    bool TokenByte = false;     // the keyword is a token byte (Detokenise)
    std::string Keyword;
    bool InString = false;      // string operations apply
    bool SplitEnabled = false;  // the statement starts with PRINT or INPUT
    bool WordwrapShown = false;
    int LineAtPos = -1;         // line number at the position, -1 none
    int StatementAtPos = 1;     // 1 plus the separators before the position
    std::string SelectionCaption;
    // Find Line: for NEXT the loop point of its FOR variable; for LINE,
    // LLIST, RESTORE, GO TO, GO SUB, LIST and RUN the text after the
    // keyword from its first digit, which the window evaluates.
    bool LoopPoint = false;
    int FindLine = -1, FindStatement = 1;
    std::string FindLineExpression;
  };
  PopupInfo PreparePopup(int pos);
  // The Tokenise / Detokenise item of the popup (after PreparePopup).
  void TokeniseKeyword(const PopupInfo& info);
  void WordWrap(int start, int count, int mode);
  void TokeniseString();
  void DeTokeniseString();

  // --- Plumbing -------------------------------------------------------------------------------------
  // Inserts text at a position without any other effect.
  void InsertAt(int pos, std::string_view text);
  void DeleteAt(int pos, int count);
  ListingEditorHost& Host() { return *host_; }
  basic::SyntaxChecker& Checker() { return checker_; }

  // The project's name changed: the status line is written anew.
  void RefreshStatusText() { SetStatusText(StatementStartOfCursor()); }

 private:
  friend class ListingPainter;
  void Layout(bool paint);
  void PaintListing();
  EditorView CurrentView() const;
  // The listing as entered: before the row being typed was changed.
  EditorView EnteredView() const;
  void RestoreView(const EditorView& v);
  void RestoreRecord(const UndoRecord& r);
  void TakeStep(std::deque<EditorView>& rowFrom, std::deque<EditorView>& rowTo, std::deque<UndoRecord>& from,
                std::deque<UndoRecord>& to);
  void PushUndo(UndoRecord r);
  // The row's own steps are over (entered, or its text replaced).
  void ForgetRowEdits();
  // The machine waits in the editor with text and memory together: the
  // moment a later change by the machine is undone to.
  void Settle();
  // The machine is back in the editor: what it changed since it left is an
  // undo step (a typed command always, a run or a LOAD when the program
  // changed).
  void RecordMachineChange();
  bool MachineAsIn(const UndoRecord& r) const;
  bool ProgramAsIn(const UndoRecord& r) const;
  void PrepareFindLine(PopupInfo& info) const;
  bool LeaveLine(bool& executed);
  void MoveVertical(bool down, bool shift);
  void CharacterEntry(uint8_t ch, KeyModifiers mods, int key);
  void ReplaceSelection();
  void CommonKeyEnding();
  void PlayEditorClick(int kind);
  void ShowVerdict(const basic::TParseError& e);
  bool RefuseLine(std::string message, int lineStart);
  void SetStatusText(int statementStart);
  void ScaleCursorPoint();
  int StatementStartOfCursor() const;
  int Cell() const;
  bool MachineRunning() const;
  basic::LiteralConverter& Literals();
  void TypeCommand(const std::string& text);

  Machine& m_;
  Settings& settings_;
  ListingEditorHost nullHost_;
  ListingEditorHost* host_;
  RunControl* run_ = nullptr;
  basic::LiteralConverter* literals_ = nullptr;
  std::unique_ptr<basic::LiteralConverter> exact_;
  basic::SyntaxChecker checker_;
  std::deque<UndoRecord> undo_, redo_;
  std::deque<EditorView> rowUndo_, rowRedo_;
  // The text before the row's first change (the listing as entered).
  std::optional<EditorView> rowBase_;
  // The last moment the machine waited in the editor with the text and
  // memory together: what a run or a LOAD that changes the program is
  // undone to.
  std::optional<UndoRecord> settled_;
  // The moment before a typed command, pushed once the command has run.
  std::optional<UndoRecord> pending_;
  // The open undo step's record and depth.
  std::optional<UndoRecord> stepStart_;
  int stepDepth_ = 0;
  // The pages of the last record made or restored, which the next shares
  // where it holds the same bytes.
  std::vector<RamPage> lastPages_;
  std::vector<ListingRow> rows_;
  int viewWidth_ = 640, viewHeight_ = 400;
  int verticalRange_ = 0, horizontalRange_ = 0;
  int longestRow_ = 0;
  int rulerWidth_ = 640, rulerHeight_ = 15;
  const std::array<uint32_t, 16>* palette16_ = nullptr;
  const TEditorFont* font_ = nullptr;
  std::unique_ptr<TEditorFont> defaultFont_;
};

// Holds an undo step open while it lives (ListingEditor::BeginUndoStep).
class UndoStep {
 public:
  explicit UndoStep(ListingEditor& editor) : editor_(editor) { editor_.BeginUndoStep(); }
  ~UndoStep() { editor_.EndUndoStep(); }
  UndoStep(const UndoStep&) = delete;
  UndoStep& operator=(const UndoStep&) = delete;

 private:
  ListingEditor& editor_;
};

}  // namespace ide
}  // namespace talvoc
