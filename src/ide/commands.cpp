/*
 * Maps the number of a menu item or button to a command and does the work behind several commands.
 * CommandForTag looks a Tag up in a table built at compile time, and RightAltLetter uses the same
 * numbering. The functions for saving, copying, pasting and notes take text and return a result
 * for the caller to apply. Those for Go To Line, Force BREAK and the check after a run work on the
 * machine, the last two by way of PreRunState.
 */
#include "ide/commands.h"

#include <array>

#include <cmath>

#include "basic/evaluator.h"
#include "basic/program_area.h"
#include "basic/spectrum_text.h"
#include "core/machine.h"
#include "emulation/program_control.h"
#include "emulation/traps.h"
#include "ide/find_replace.h"

namespace talvoc::ide {
namespace {

using C = Command;

// Commands by Tag 0..121; a range of Tags with one command carries its first
// Tag's index 0 and counts up.
constexpr std::array<Command, 122> MakeTagTable() {
  std::array<Command, 122> t{};
  const Command firsts[] = {
      C::None, C::New, C::Open, C::RecentFile, C::RecentFile, C::RecentFile, C::RecentFile,
      C::RecentFile, C::RecentFile, C::RecentFile, C::RecentFile, C::Assembler, C::CPUWindow,
      C::SaveAs, C::Print, C::Exit, C::Undo, C::Cut, C::Copy, C::Paste, C::Delete, C::Find,
      C::FindNext, C::Replace, C::GoToLineNumber, C::GoToError, C::SyntaxHelper,
      C::DisplayVisible, C::CommandHistory, C::Variables, C::SystemVariables, C::Breakpoints,
      C::Watches, C::GosubStack, C::Run, C::SplitAt32, C::GoToCursor, C::SingleStep,
      C::StepOver, C::RunToCursor, C::ProgramInformation, C::ExpressionEvaluator,
      C::ToggleBreakpoint, C::AddWatch, C::Options, C::TokenTable, C::InsertSpaces,
      C::UDGEditor, C::MemoryGrabber, C::Renumber, C::HelpContents, C::CommandHelp,
      C::BasicManual, C::About, C::StatusBar, C::LogWindow, C::MemoryViewer, C::ForceBreak,
      C::ReplaceNext, C::LastError, C::PreviousSession, C::MemoryMap, C::TapeCreator, C::Save,
      C::Display100, C::Display200, C::ForceAspect, C::CopyListing, C::ImportBinary,
      C::Compiler, C::Continue, C::Redo, C::TraceExecution, C::CharacterRuler,
      C::AddBreakpoint, C::BeepComposer, C::ErrorHelp, C::TokenHelp, C::EditVariable,
      C::FindLine, C::PopupToggleBreakpoint, C::PopupRunToLine, C::PopupGoToLine,
      C::WatchVariable, C::AttachTape, C::ZXPrinter, C::ProfileResults, C::EnableProfiling,
      C::ClearMarkers, C::ToolBar};
  // Each Tag follows from the count of entries before it, so a name added or dropped in firsts
  // shifts the rest, which the static_asserts below detect. Writing past the 122 entries would not
  // compile, as the table is a constant expression.
  size_t tag = 0;
  for (Command c : firsts) t[tag++] = c;
  for (int n = 0; n < 10; ++n) t[tag++] = C::SetMarker;  // 90..99
  for (int n = 0; n < 5; ++n) t[tag++] = C::GetMarker;   // 100..104
  const Command rest[] = {C::TokeniseAll, C::DetokeniseAll, C::ImageEditor, C::MemoryEditor,
                          C::TalvocLabs, C::PaletteEditor, C::ProjectNotes, C::AddNote,
                          C::None, C::None, C::None, C::None, C::None, C::None,
                          C::ExportTap, C::ExternalUtility, C::ControlIcons};
  for (Command c : rest) t[tag++] = c;
  return t;
}
constexpr auto kTagTable = MakeTagTable();
static_assert(kTagTable[1] == C::New && kTagTable[10] == C::RecentFile &&
              kTagTable[89] == C::ToolBar && kTagTable[90] == C::SetMarker &&
              kTagTable[104] == C::GetMarker && kTagTable[105] == C::TokeniseAll &&
              kTagTable[112] == C::AddNote && kTagTable[119] == C::ExportTap &&
              kTagTable[121] == C::ControlIcons);

}  // namespace

CommandOfTag CommandForTag(int tag, int getMarker5Tag) {
  // Tested before the table, so these five Tags may lie beyond 121 and win over a table entry.
  // With getMarker5Tag = 130, Tag 132 gives marker 7; the table's own 100 to 104 give markers 0 to
  // 4.
  if (tag >= getMarker5Tag && tag < getMarker5Tag + 5) return {C::GetMarker, tag - getMarker5Tag + 5};
  if (tag < 0 || tag >= static_cast<int>(kTagTable.size())) return {};
  const Command c = kTagTable[tag];
  switch (c) {
    case C::RecentFile: return {c, tag - 3};
    case C::SetMarker: return {c, tag - 90};
    case C::GetMarker: return {c, tag - 100};
    default: return {c, 0};
  }
}

// The numbers are positions in kTagTable, 12 being CPUWindow and 86 ProfileResults, so they must
// change along with it.
char RightAltLetter(int tag) {
  switch (tag) {
    case 12: return 'C';
    case 22: return 'F';
    case 30: return 'S';
    case 31: return 'P';
    case 33: return 'G';
    case 55: return 'L';
    case 56: return 'M';
    case 61: return 'N';
    case 86: return 'R';
    default: return 0;
  }
}

bool SaveAsksForName(std::string_view projectFileName, bool projectNamed) {
  const size_t slash = projectFileName.find_last_of('/');
  std::string_view name =
      slash == std::string_view::npos ? projectFileName : projectFileName.substr(slash + 1);
  // Eight bytes are kept before trimming, so dir/autoback2.bas counts as an auto-backup and asks
  // even when the project is named. The comparison is case-sensitive.
  name = name.substr(0, 8);
  while (!name.empty() && static_cast<unsigned char>(name.front()) <= 32) name.remove_prefix(1);
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) name.remove_suffix(1);
  if (name == "autoback") return true;
  return !projectNamed;
}

std::string CopyListingText(std::string_view editText) {
  std::string out, line;
  bool inQuotes = false;
  for (char c : editText) {
    // The quote state carries across carriage returns, so one inside a string joins line and is
    // escaped with it. Unquoted A, CR, B, CR, C gives A and B with CR LF each, and C stays behind
    // in line.
    if (c == '"') inQuotes = !inQuotes;
    if (c == '\r' && !inQuotes) {
      out += basic::EscapeSpectrumText(line);
      out += "\r\n";
      line.clear();
    } else {
      line += c;
    }
  }
  return out;
}

std::vector<std::string> PastedProgramLines(std::string_view codes) {
  std::vector<std::string> lines;
  if (codes.find('\r') == std::string_view::npos) return lines;
  size_t start = 0;
  while (start <= codes.size()) {
    const size_t end = codes.find('\r', start);
    const std::string_view piece =
        codes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Empty pieces are dropped, so doubled or trailing carriage returns add no blank line. Quotes
    // play no part here, unlike in CopyListingText.
    if (!piece.empty()) lines.push_back(basic::EscapeSpectrumText(piece));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

NoteEdit AddNoteKey(std::string_view notes, int line, int statement, std::string_view caption) {
  std::string key = std::to_string(line) + ":" + std::to_string(statement) + " ";
  for (char c : caption)
    if (c != '&') key += c;
  NoteEdit edit;
  edit.Text = notes;
  if (const size_t at = edit.Text.find(key); at != std::string::npos) {
    edit.SelectionStart = static_cast<int>(at);
    edit.SelectionLength = static_cast<int>(key.size());
    return edit;
  }
  if (!edit.Text.empty() && edit.Text.back() != '\n') edit.Text += '\n';
  edit.Text += key + " ";
  edit.SelectionStart = static_cast<int>(edit.Text.size());
  return edit;
}

GoToLineAnswer EvaluateGoToLine(basic::ExpressionEvaluator& evaluator, Machine& m,
                                std::string_view answer) {
  GoToLineAnswer out;
  basic::TExpression e(answer);
  // A failed evaluation returns with Ok false and Error empty, which a caller can tell apart from
  // an answer that has a message.
  if (!evaluator.EvaluateExpression(m, e)) return out;
  switch (e.ResultKind) {
    case basic::rkNumber:
      out.Ok = true;
      // Halves go to the even neighbour in the default rounding mode: 10.5 gives 10 and 11.5 gives
      // 12. No range is checked here.
      out.Line = std::nearbyint(static_cast<double>(e.Value));
      break;
    case basic::rkString: out.Error = kLineNumberNotNumeric; break;
    default: out.Error = EvaluationErrorText(e.ResultText); break;
  }
  return out;
}

void ForceBreakMachine(Machine& m, RunControl& run) {
  m.RestoreMachineState(m.PreRunState, true);
  m.ProgramActive = 0;
  // Nothing asked for before is left for the machine taken back: no BREAK,
  // no key down in the matrix, no queued key press or typed character.
  run.NewRunKeys();
  m.Devices().ClearKeyboard(m);
  m.TypedChars.clear();
  // This asks the restored machine where it stands, so the restore must come first.
  if (basic::WaitsInEditor(m)) {
    m.Host().SetRunning(m, false);
    return;
  }
  basic::LeaveForEditor(m);
  m.Host().SetRunning(m, true);
}

bool RunChangedTheLines(const Machine& m, std::optional<uint32_t> programAtRunEnd) {
  // The machine may still be running: code that reset it with garbage in
  // the system variables leaves the start-up running wild.
  if (!programAtRunEnd || m.ProgramActive) return false;
  const uint32_t now = basic::ProgramChecksum(m);
  // Both tests must hold: the lines are as the run left them, and they differ from those in
  // PreRunState. An edit after the run fails the first, so the answer is then false.
  return now == *programAtRunEnd && now != basic::ProgramChecksum(std::span(m.PreRunState.Mem));
}

}  // namespace talvoc::ide
