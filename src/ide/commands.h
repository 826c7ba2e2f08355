// The main window's commands: the command each Tag of a menu item or
// toolbar button runs, the letters that Right Alt turns some of them into,
// and the text work of the editing commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc {
class Machine;
struct RunControl;
namespace basic {
class ExpressionEvaluator;
}
}  // namespace talvoc

namespace talvoc::ide {

enum class Command {
  None,
  New, Open, RecentFile, Assembler, CPUWindow, SaveAs, Print, Exit,
  Undo, Cut, Copy, Paste, Delete, Find, FindNext, Replace, GoToLineNumber, GoToError,
  SyntaxHelper, DisplayVisible, CommandHistory, Variables, SystemVariables, Breakpoints,
  Watches, GosubStack, Run, SplitAt32, GoToCursor, SingleStep, StepOver, RunToCursor,
  ProgramInformation, ExpressionEvaluator, ToggleBreakpoint, AddWatch, Options, TokenTable,
  InsertSpaces, UDGEditor, MemoryGrabber, Renumber, HelpContents, CommandHelp, BasicManual,
  About, StatusBar, LogWindow, MemoryViewer, ForceBreak, ReplaceNext, LastError,
  PreviousSession, MemoryMap, TapeCreator, Save, Display100, Display200, ForceAspect,
  CopyListing, ImportBinary, Compiler, Continue, Redo, TraceExecution, CharacterRuler,
  AddBreakpoint, BeepComposer, ErrorHelp, TokenHelp, EditVariable, FindLine,
  PopupToggleBreakpoint, PopupRunToLine, PopupGoToLine, WatchVariable, AttachTape, ZXPrinter,
  ProfileResults, EnableProfiling, ClearMarkers, ToolBar, SetMarker, GetMarker, TokeniseAll,
  DetokeniseAll, ImageEditor, MemoryEditor, TalvocLabs, PaletteEditor, ProjectNotes, AddNote,
  ExportTap, ExternalUtility, ControlIcons,
};

// The command of a Tag and its number (a recent-file index 0-7, a marker
// 0-9; 0 otherwise). Tags without a command give Command::None.
struct CommandOfTag {
  Command Which = Command::None;
  int Index = 0;
};
// getMarker5Tag: the Tag of "Get Marker" > "Marker 5" (markers 5 to 9 take
// it and the four after it).
CommandOfTag CommandForTag(int tag, int getMarker5Tag);

// The letter a command's Tag types instead of running while Right Alt is
// held (graphics characters on Right Alt); 0 for none.
char RightAltLetter(int tag);

// Save: whether to ask for a name (an auto-backup file or an unnamed
// program) or to save under the project's file name.
bool SaveAsksForName(std::string_view projectFileName, bool projectNamed);

// Copy Listing: the whole listing as clipboard text; a carriage return
// outside quotes ends a line (a quote opens or closes a string across
// lines), each line escaped and ended by CR LF; the text after the last
// such carriage return is not copied.
std::string CopyListingText(std::string_view editText);

// Paste: the clipboard text cut into program lines when it holds a line
// end, each piece escaped again; empty when it holds none (the text is then
// inserted at the cursor). codes: the clipboard text as UnescapePastedText
// gives it (every line end one 13).
std::vector<std::string> PastedProgramLines(std::string_view codes);

// Add Note: the notes text with the key line added (or the key found), and
// the selection to show. The key is "line:statement caption" with every "&"
// of the caption removed.
struct NoteEdit {
  std::string Text;
  int SelectionStart = 0;  // 0-based
  int SelectionLength = 0;
};
NoteEdit AddNoteKey(std::string_view notes, int line, int statement, std::string_view caption);

// Go to Line: the answer typed, evaluated as a BASIC expression. A number
// gives the line (rounded); a string or an evaluation error gives the text
// of the "Line Number error" box.
inline constexpr std::string_view kGoToLineCaption = "Go To Line...";
inline constexpr std::string_view kGoToLinePrompt = "Line No. to Edit:";
inline constexpr std::string_view kLineNumberErrorCaption = "Line Number error";
inline constexpr std::string_view kLineNumberNotNumeric = "Line Number must be numeric";
struct GoToLineAnswer {
  bool Ok = false;
  double Line = 0;
  std::string Error;
};
GoToLineAnswer EvaluateGoToLine(basic::ExpressionEvaluator& evaluator, Machine& m,
                                std::string_view answer);

// Force BREAK on the machine: back to the state before the last run, with
// no program active and no BREAK asked for. A state taken where the ROM waits
// in its editor leaves the machine stopped there for the listing editor; one
// taken elsewhere (inside the ROM's LOAD, at the tape trap) leaves the ROM
// running on to its editor, which it reaches with no report.
void ForceBreakMachine(Machine& m, RunControl& run);

// The last run ended (with a report or a reset) leaving the program's
// lines other than they were before it (code that ran away wiped or
// overwrote them), and nothing has changed them since: Force BREAK can
// still bring them back.
// programAtRunEnd: the lines' checksum when the run ended (RunControl).
bool RunChangedTheLines(const Machine& m, std::optional<uint32_t> programAtRunEnd);

}  // namespace talvoc::ide
