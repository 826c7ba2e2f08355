// Line entry (a typed line checked and written into the program area, or
// typed into the ROM's edit line as a direct command) and run control (Run,
// Pause, the steps, GO TO from the editor and the return to the editor).

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basic/edit_line.h"
#include "basic/char_codes.h"
#include "basic/highlight.h"
#include "basic/program_area.h"
#include "emulation/program_control.h"
#include "basic/spectrum_text.h"
#include "core/system_variables.h"
#include "basic/tokeniser.h"
#include "core/machine.h"
#include "emulation/traps.h"
#include "files/settings.h"
#include "ide/listing_editor.h"

namespace talvoc::ide {

namespace {

constexpr std::string_view kOutOfMemory = "4 Out of memory";


// The deletion list of a line made only of line numbers, "," and "..":
// "10", "10,30", "10..50" (every existing line from 10 to 50). Empty when
// the text is not such a list.
std::vector<int> DeletionList(std::string_view text, std::string_view listing) {
  std::vector<int> out;
  size_t i = 0;
  auto number = [&](int& v) {
    if (i >= text.size() || !basic::IsDigit(text[i])) return false;
    long n = 0;
    while (i < text.size() && basic::IsDigit(text[i])) n = std::min(n * 10 + (text[i++] - '0'), 100000L);
    v = static_cast<int>(n);
    return true;
  };
  while (i < text.size()) {
    int a = 0;
    if (!number(a)) return {};
    if (text.substr(i, 2) == "..") {
      i += 2;
      int b = 0;
      if (!number(b)) return {};
      for (size_t p = 0; p < listing.size(); p = listing.find('\r', p) + 1) {
        int after = 0;
        const int n = LineNumberAt(listing, static_cast<int>(p) + 1, &after);
        if (n >= a && n <= b) out.push_back(n);
        if (listing.find('\r', p) == std::string_view::npos) break;
      }
    } else {
      out.push_back(a);
    }
    if (i < text.size()) {
      if (text[i] != ',') return {};
      ++i;
      if (i == text.size()) return {};
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Brackets left open in each statement are closed at its end; after
// "DEF FN " a ")" goes before the "=" when the parameter list lacks it.
std::string CompleteBrackets(std::string_view line) {
  std::string out;
  int open = 0;
  bool inString = false, inRem = false, inDefFn = false;
  auto close = [&] {
    out.append(static_cast<size_t>(std::max(open, 0)), ')');
    open = 0;
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (inRem) {
      out.push_back(c);
      continue;
    }
    if (c == '"') inString = !inString;
    if (!inString) {
      const std::string_view rest = line.substr(i);
      if (basic::UpperAsciiText(rest.substr(0, 4)) == "REM ") {
        close();
        inRem = true;
      } else if (basic::UpperAsciiText(rest.substr(0, 7)) == "DEF FN ") {
        inDefFn = true;
      } else if (c == '=' && inDefFn) {
        inDefFn = false;
        if (!out.empty() && out.back() != ')') {
          out.push_back(')');
          --open;
        }
      } else if (c == '(') {
        ++open;
      } else if (c == ')') {
        --open;
      } else if (c == ':' || basic::UpperAsciiText(rest.substr(0, 5)) == "THEN ") {
        close();
      }
    }
    out.push_back(c);
  }
  if (!inRem) close();
  return out;
}

// Where a line numbered n goes in the listing: the first line with a
// higher number, or the end of the text.
int InsertPosForLine(std::string_view text, int n) {
  const int len = TextLength(text);
  for (int p = 1; p <= len; p = LineEndOf(text, p) + 1) {
    if (LineNumberAt(text, p) > n) return p;
  }
  return len + 1;
}

}  // namespace

// ---- Line entry ---------------------------------------------------------------------------

void ListingEditor::ShowVerdict(const basic::TParseError& e) {
  std::string msg = e.Message;
  if (e.Code == basic::kCodeError || e.Code == basic::kCodeIndeterminate) {
    if (!msg.empty() && msg.back() == '.') msg.pop_back();
    msg += " in Statement " + std::to_string(e.Statement);
  } else if (msg.size() >= 2 && msg.compare(msg.size() - 2, 2, ", ") == 0) {
    msg.resize(msg.size() - 2);
  }
  ErrorText = basic::HighlightKeywords(msg);
  host_->ParseTextChanged();
}

// Refuses the line being entered: the message in the error line and the
// cursor at the line's start, marked as an error.
bool ListingEditor::RefuseLine(std::string message, int lineStart) {
  ErrorText = std::move(message);
  host_->ParseTextChanged();
  ErrorCursor = true;
  UpdateCursorPos(lineStart, false);
  DrawListing(true);
  return false;
}

bool ListingEditor::TestLine(bool checkSyntax, bool& executed) {
  executed = false;
  // An entry that changes the program is one undo step.
  UndoStep step(*this);
  // Empty lines go (a final one stays).
  for (int p = 1; p < TextLength(EditText);) {
    if (CharAt(EditText, p) == '\r' && CharAt(EditText, p + 1) == '\r' &&
        p + 1 != TextLength(EditText)) {
      DeleteAt(p + 1, 1);
      for (int* f : {&CursorPos, &CursorLineStart, &CursorBasicLineStart})
        if (*f >= p + 1) --*f;
    } else {
      ++p;
    }
  }
  LeftColumn = 0;
  if (!LineEdited) return true;

  CursorPos = std::clamp(CursorPos, 1, std::max(1, TextLength(EditText)));
  const int lineStart = LineStartOf(EditText, CursorPos);
  if (CharAt(EditText, lineStart) == '\r' || lineStart > TextLength(EditText)) {
    LineEdited = false;
    executed = true;
    TokeniseEditText(false);
    RebuildListing();
    basic::ScanProgramFor128K(m_);
    return true;
  }
  const int lineEnd = LineEndOf(EditText, lineStart);
  const std::string typed = EditText.substr(static_cast<size_t>(lineStart - 1),
                                            static_cast<size_t>(lineEnd - lineStart));
  const int cursorOffset = CursorPos - lineStart;

  // The number in plain decimal, and the statements.
  size_t i = 0;
  while (i < typed.size() && typed[i] == ' ') ++i;
  size_t digitsEnd = i;
  while (digitsEnd < typed.size() && basic::IsDigit(typed[digitsEnd])) ++digitsEnd;
  std::string numberText;
  if (digitsEnd > i) {
    long n = 0;
    for (size_t k = i; k < digitsEnd; ++k) n = std::min(n * 10 + (typed[k] - '0'), 100000L);
    numberText = std::to_string(n);
  }
  std::string body = typed.substr(digitsEnd);
  if (settings_.Opt_AutoBracket == 2) body = CompleteBrackets(body);
  body = basic::DeTokeniseLine(basic::TokeniseLine(body));
  while (!body.empty() && body.front() == ' ') body.erase(body.begin());
  std::string text = numberText.empty() ? body : body.empty() ? numberText : numberText + " " + body;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  if (text.empty()) {
    basic::ScanProgramFor128K(m_);
    DrawListing(true);
    return true;
  }

  std::string bare;
  for (char c : typed)
    if (c != ' ') bare.push_back(c);
  const std::vector<int> deletions = DeletionList(bare, EditText);
  if (checkSyntax && deletions.empty()) {
    LastParseError = checker_.ParseLine(text);
    const basic::TParseError& e = LastParseError;
    const bool marked = e.Template.find(std::string{basic::kColourMark, basic::kColourError}) !=
                        std::string::npos;
    if (!e.Message.empty() || marked) {
      ShowVerdict(e);
      const bool refused = e.Code == basic::kCodeIndeterminate || e.Code < 0;
      if (refused) {
        ErrorCursor = true;
        CursorLineStart = lineStart;
        UpdateCursorPos(lineStart + std::max(0, e.ErrorStart - 1), false);
        basic::ScanProgramFor128K(m_);
        DrawListing(true);
        UpdateParseText();
        host_->MenuChanged();
        return false;
      }
    }
    const std::string kind = e.Template.size() >= 5 ? basic::UpperAsciiText(e.Template.substr(2, 3)) : "";
    if (kind == "NUM" || kind == "STR" || e.Code == basic::kCodeKeywordOrExpression)
      text = "PRINT " + text;
  }

  if (!basic::IsDigit(text.front())) {
    // A direct command: the ROM executes it from its edit line.
    const std::string saved = EditText;
    DeleteAt(lineStart, lineEnd - lineStart + (lineEnd <= TextLength(EditText) ? 1 : 0));
    if (EditText.empty()) EditText = "\r";
    // Undone to this moment, once it has run.
    pending_ = MakeUndoRecord();
    m_.SaveMachineState(m_.CommandState);
    m_.SaveMachineState(m_.PreRunState);
    if (!basic::SetEditLineText(m_, text)) {
      pending_.reset();
      EditText = saved;
      return RefuseLine(std::string(kOutOfMemory), lineStart);
    }
    ForgetRowEdits();
    basic::EnterEditLine(m_);
    UpdateCursorPos(std::min(lineStart, TextLength(EditText)), false);
    host_->RunStarts();
    OpenBrackets = 0;
    m_.Host().SetRunning(m_, true);
    executed = true;
    return false;
  }

  // Where the cursor goes in the entered line: its place in the typed
  // text, moved on by what the normalisation inserted before it.
  int newOffset = 0;
  {
    const std::string up = basic::UpperAsciiText(typed);
    const std::string norm = basic::UpperAsciiText(text);
    size_t a = 0, b = 0;
    while (a < static_cast<size_t>(std::max(cursorOffset, 0)) && b < norm.size()) {
      if (a < up.size() && up[a] == norm[b]) {
        ++a, ++b;
      } else if (norm[b] == ' ') {
        ++b;
      } else if (a < up.size() && up[a] == ' ') {
        ++a;
      } else {
        ++a, ++b;
      }
    }
    newOffset = static_cast<int>(b);
  }

  int n = 0;
  if (!deletions.empty()) {
    DeleteAt(lineStart, lineEnd - lineStart + 1);
    EditText = basic::DeleteListingLines(EditText, deletions);
    if (EditText.empty()) EditText = "\r";
    basic::DeleteProgramLines(m_, deletions);
    TokeniseEditText(false);
    // Memory now holds this text: the next entered line is merged into it,
    // so the deleted lines must not come back from the older copy.
    ListingCopy = EditText;
    CursorPos = std::min(lineStart, TextLength(EditText));
  } else {
    n = std::stoi(numberText);
    if (n > 9999 || n == 0) {
      return RefuseLine("Valid Line Numbers range from 1 to 9999", lineStart);
    }
    // The record, built before anything moves.
    std::string tokens = basic::TokeniseLine(text.substr(numberText.size()));
    std::string bad;
    auto withNumbers = basic::InsertHiddenNumbers(tokens, Literals(), &bad);
    if (!withNumbers) {
      return RefuseLine("6 Number too big: " + bad, lineStart);
    }
    std::string recordBody = *withNumbers;
    if (recordBody.empty() || recordBody.back() != '\r') recordBody += '\r';
    const std::string record = basic::LineRecordBytes(static_cast<uint16_t>(n), recordBody);

    int32_t found = basic::FindLineAddress(m_, static_cast<uint16_t>(n));
    basic::LineRecord old;
    const bool exists = found > 0 && basic::ReadLineRecord(m_, static_cast<uint32_t>(found), old);
    const uint32_t oldSize = exists ? old.end() - old.address : 0;
    bool replace = false;
    if (exists && (OverwriteConfirm || !settings_.Opt_OverwriteProtect)) {
      replace = true;
    } else if (exists) {
      if (!checkSyntax) {
        OverwriteConfirm = true;
        return false;
      }
      // Protection: the typed line waits for a second ENTER, unless the
      // existing line itself was edited and only new lines are protected.
      std::string rest = EditText;
      rest.erase(static_cast<size_t>(lineStart - 1),
                 static_cast<size_t>(lineEnd - lineStart + (lineEnd <= TextLength(EditText) ? 1 : 0)));
      const int still = ide::FindLinePos(rest, n);
      if (still < 0 && settings_.Opt_ProtectNewOnly) {
        replace = true;
      } else {
        int keep = lineStart;
        if (still >= 0) {
          EditText = rest;
          keep = LineEndOf(EditText, still) + 1;
          InsertAt(keep, text + "\r");
        }
        UpdateCursorPos(keep, false);
        basic::ScanProgramFor128K(m_);
        OverwriteConfirm = true;
        DrawListing(true);
        ScrollToCursor();
        return false;
      }
    }
    // Room first: a line that does not fit changes nothing.
    const uint32_t at = replace ? old.address : static_cast<uint32_t>(found > 0 ? found : -found);
    if (!basic::ReplaceProgramBytes(m_, at, at + (replace ? oldSize : 0), record)) {
      return RefuseLine(std::string(kOutOfMemory), lineStart);
    }
    if (replace) OverwriteConfirm = false;

    // The listing: what memory held, without the old line, with the new one
    // in its place.
    EditText = ListingCopy;
    if (replace) {
      const int oldPos = ide::FindLinePos(EditText, n);
      if (oldPos >= 0) {
        const int s = LineStartOf(EditText, oldPos);
        DeleteAt(s, LineEndOf(EditText, s) - s + 1);
      }
    }
    if (EditText.empty()) EditText = "\r";
    if (EditText == "\r") EditText.clear();
    const int insertAt = InsertPosForLine(EditText, n);
    InsertAt(insertAt, text + "\r");
    ListingCopy = EditText;
    CursorPos = insertAt + std::min(newOffset, TextLength(text));
  }
  UpdateCursorPos(CursorPos, false);
  host_->RefreshBreakpoints();
  basic::ScanProgramFor128K(m_);
  LineEdited = false;
  // The row is entered: its keys are no longer steps of their own.
  ForgetRowEdits();
  host_->MenuChanged();
  return true;
}

bool ListingEditor::AddLine(std::string_view escapedLine) {
  if (escapedLine.empty()) return false;
  const std::string text = basic::UnescapeSpectrumText(escapedLine);
  const basic::TParseError e = checker_.ParseLine(text);
  const bool marked = e.Template.find(std::string{basic::kColourMark, basic::kColourError}) !=
                      std::string::npos;
  if ((!e.Message.empty() || marked) && e.Code < 0) {
    host_->AddLogLine("Could not paste line: '" + text + "'");
    return false;
  }
  if (e.Code == basic::kCodeIndeterminate) {
    host_->AddLogLine("Could not paste line: '" + text + "'");
    return false;
  }
  CursorPos = std::max(1, TextLength(EditText));
  EditText += '\r';
  EditText += text;
  EditText += '\r';
  while (CharAt(EditText, CursorPos) == '\r' && CursorPos < TextLength(EditText)) ++CursorPos;
  CursorLineStart = CursorBasicLineStart = CursorPos;
  LineEdited = true;
  bool executed = false;
  const bool ok = TestLine(false, executed);
  ScrollToCursor();
  return ok;
}

bool ListingEditor::TokeniseEditText(bool checkSyntax) {
  struct Entry {
    int number;
    std::string record;
  };
  std::vector<Entry> image;
  const int n = TextLength(EditText);
  for (int p = 1; p <= n;) {
    const int end = LineEndOf(EditText, p);
    if (end == p) {
      p = end + 1;
      continue;
    }
    const std::string line = EditText.substr(static_cast<size_t>(p - 1), static_cast<size_t>(end - p));
    if (checkSyntax) {
      LastParseError = checker_.ParseLine(line);
      if (!LastParseError.Message.empty()) {
        ShowVerdict(LastParseError);
        if (LastParseError.Code < 0) {
          ErrorCursor = true;
          UpdateCursorPos(p + std::max(0, LastParseError.ErrorStart - 1), false);
          DrawListing(true);
          UpdateParseText();
          return false;
        }
      }
    }
    int after = 0;
    const int number = LineNumberAt(EditText, p, &after);
    // Lines above 9999 cannot be typed, but a loaded program may hold them
    // (up to what a record holds): they stay.
    if (number < 0 || number > 65535) {
      host_->AddLogLine(number < 0 ? "Line not stored (it has no line number): '" + line + "'"
                                   : "Line not stored (line numbers end at 65535): '" + line + "'");
    } else {
      const std::string body = EditText.substr(static_cast<size_t>(after - 1),
                                               static_cast<size_t>(end - after));
      std::string bad;
      auto tokens = basic::InsertHiddenNumbers(basic::TokeniseLine(body), Literals(), &bad);
      if (!tokens) {
        host_->AddLogLine("Line not stored (number " + bad + " cannot be stored): '" + line + "'");
      } else {
        std::string rb = *tokens;
        if (rb.empty() || rb.back() != '\r') rb += '\r';
        image.push_back({number, basic::LineRecordBytes(static_cast<uint16_t>(number), rb)});
      }
    }
    p = end + 1;
  }
  // The program area holds its lines in ascending order, each number once
  // (the later of two wins).
  std::stable_sort(image.begin(), image.end(),
                   [](const Entry& a, const Entry& b) { return a.number < b.number; });
  std::string bytes;
  for (size_t k = 0; k < image.size(); ++k)
    if (k + 1 == image.size() || image[k + 1].number != image[k].number) bytes += image[k].record;
  // The listing replaces the program it was listed from (whose last line
  // may run past VARS).
  if (!basic::ReplaceProgramBytes(m_, m_.GetWord(sysvar::PROG), basic::ProgramEnd(m_), bytes)) {
    ErrorText = std::string(kOutOfMemory);
    host_->ParseTextChanged();
    return false;
  }
  OpenBrackets = 0;
  return true;
}

// ---- Handing control back and forth -----------------------------------------------------------

bool ListingEditor::PendingEnter() const { return run_ && run_->PendingEnter; }

void ListingEditor::ReturnToEditor() {
  if (ErrorSession.Continued) {
    ErrorSession.Continued = false;
    ContinueProgram();
    return;
  }
  RecordMachineChange();
  if (host_->AddProgramLinesPending()) {
    if (host_->MergeProgramLines()) {
      host_->UpdateVarsList();
      host_->RenderAndPresent();
      return;
    }
    host_->ShowAddProgramLines();
  }
  m_.Host().SetRunning(m_, false);
  host_->BringMainWindowToFront();
  RebuildListing();
  basic::ScanProgramFor128K(m_);
  host_->UpdateVarsList();
  DrawListing(true);
  m_.EmuState = esNormal;
  UpdateParseText();
  UpdateRunButtons();
  host_->RenderAndPresent();
  if (run_ && run_->PendingEnter) {
    LineEdited = false;
    // The Enter that entered the command finishes its line.
    EditorKeyDown(VkReturn, {});
    run_->PendingEnter = false;
  }
  UpdateCursorPos(CursorPos, false);
  host_->MenuChanged();
}

void ListingEditor::ResetDebugState() {
  if (run_) {
    run_->NewRunKeys();
    run_->GoToStatementTarget = 1;
    run_->RunToLine = 0x10000;
    run_->RunToStatement = 0;
    run_->StepStatement = 0;
    run_->ContinueResumes = false;
  }
  TopRow = LeftColumn = 0;
  UpdateRunButtons();
}

void ListingEditor::GoToLine(double lineValue, int statement) {
  if (EditText.empty()) return;
  // The value may come from an expression: anything not a line number is
  // brought into 0..9999 (59999 and 60000..65535 are the special values).
  int line = 0;
  if (std::isfinite(lineValue) && lineValue > 0) line = lineValue >= 65536 ? 9999 : static_cast<int>(lineValue);
  statement = std::clamp(statement, 0, 255);
  if (line == 59999) {
    if (ProgramActive()) {
      line = m_.GetWord(sysvar::PPC);
      if (statement == 0) statement = m_.GetByte(sysvar::SUBPPC);
    } else {
      line = m_.GetWord(sysvar::E_PPC);
    }
    if (line == 0) {
      const int first = LineNumberAt(EditText, 1);
      if (first < 0) {
        host_->PlayClick(3);
        return;
      }
      line = first;
      statement = 0;
    }
  } else if (line >= 60000) {
    line = m_.GetWord(sysvar::PPC);
    if (statement == 0) statement = m_.GetByte(sysvar::SUBPPC);
  }
  if (line > 9999) line = 0;
  const int p = LineStatementToPos(line, statement);
  UpdateCursorPos(p + 1, false);
  CursorLine = line;
  CursorStatement = statement;
  DrawListing(false);
  ScrollToCursor();
}

void ListingEditor::UpdateRunButtons() {
  RunButtons b;
  const bool running = MachineRunning();
  if (!ProgramActive()) {
    b.RunHint = "Run the program|";
    b.Run = RunButtons::GlyphRun;
    b.RunCaption = "Run";
    b.StepsEnabled = TextLength(EditText) > 1;
    b.Continue = RunButtons::GlyphContinue;
    b.ContinueHint = "Continue the program.|";
    // Offered whenever CONTINUE would go on with the program, also after
    // the report was closed with Okay.
    b.ContinueEnabled = ErrorSession.ContinueAllowed || (run_ && run_->ContinueResumes);
    b.ContinueCaption = "Continue";
  } else if (running) {
    b.RunHint = "Pause the Program|";
    b.Run = RunButtons::GlyphPause;
    b.RunCaption = "Pause";
    b.StepsEnabled = false;
    b.Continue = RunButtons::GlyphBreak;
    b.ContinueHint = "BREAK program execution|";
    b.ContinueEnabled = true;
    b.ContinueCaption = "System BREAK";
  } else {
    b.RunHint = "Resume the program|";
    b.Run = RunButtons::GlyphRun;
    b.RunCaption = "Resume";
    b.StepsEnabled = EditText != "\r";
    b.Continue = RunButtons::GlyphBreak;
    b.ContinueHint = "System BREAK|";
    b.ContinueEnabled = false;
    b.ContinueCaption = "System BREAK";
  }
  b.RunEnabled = ProgramActive() && running ? true : b.StepsEnabled;
  b.GoToCursorEnabled = !running && b.RunEnabled;
  if (run_) run_->ShownProgramActive = m_.ProgramActive;
  Buttons = b;
  host_->RunButtonsChanged(Buttons);
}

void ListingEditor::TypeCommand(const std::string& text) {
  // Every run the listing editor starts can be taken back by Force BREAK.
  m_.SaveMachineState(m_.PreRunState);
  basic::SetEditLineText(m_, text);
  basic::EnterEditLine(m_);
  // A single step stops at once: the keyboard stays in the listing.
  if (!run_ || !run_->StepStatement) host_->RunStarts();
  m_.Host().SetRunning(m_, true);
}

void ListingEditor::RunProgram() {
  const bool running = MachineRunning();
  if (!running && !ProgramActive()) {
    if (!TokeniseEditText(true)) return;
  }
  m_.FrameTStates = m_.UserFrameTStates;
  if (!running || !ProgramActive()) {
    m_.SaveMachineState(m_.PreRunState);
    StartAtLine(65535);
  } else {
    if (basic::IsEditMode(m_)) host_->QueueEnterKey();
    if (run_) run_->StepStatement = 1;
  }
}

void ListingEditor::StartAtLine(int line) {
  if (!MachineRunning() && ProgramActive()) {
    if (!run_ || !run_->StepStatement) host_->RunStarts();
    m_.Host().SetRunning(m_, true);
    UpdateRunButtons();
  } else {
    TypeCommand(line == 65535 ? std::string("RUN") : "GO TO" + std::to_string(line));
  }
  DrawListing(true);
}

void ListingEditor::SingleStep() {
  // Without a run the program starts and stops before its first statement.
  if (run_) run_->StepStatement = 1;
  StartAtLine(65535);
}

void ListingEditor::StepOver() {
  if (EditText.empty()) return;
  int p = StatementEnd(EditText, std::max(1, CursorLineStart));
  const int n = TextLength(EditText);
  while (p <= n && (static_cast<uint8_t>(CharAt(EditText, p)) < 33 || CharAt(EditText, p) == ':'))
    ++p;
  if (run_) {
    if (p <= n && basic::IsDigit(CharAt(EditText, p))) {
      run_->RunToLine = static_cast<uint32_t>(std::max(0, LineNumberAt(EditText, p)));
      run_->RunToStatement = 1;
    } else {
      run_->RunToLine = static_cast<uint32_t>(CursorLine);
      run_->RunToStatement = static_cast<uint8_t>(CursorStatement + 1);
    }
  }
  StartAtLine(65535);
}

void ListingEditor::RunToCursor() {
  if (run_) {
    run_->RunToLine = static_cast<uint32_t>(CursorLine);
    run_->RunToStatement = static_cast<uint8_t>(CursorStatement);
  }
  StartAtLine(65535);
}

void ListingEditor::ContinueProgram() {
  struct Adaptor : basic::ProgramRunHost {
    ListingEditor& ed;
    explicit Adaptor(ListingEditor& e) : ed(e) {}
    bool ShownProgramActive() override { return ed.run_ && ed.run_->ShownProgramActive; }
    void MarkSyntaxHelperDirty() override { ed.SyntaxHelperDirty = true; }
    void RequestBreak() override {
      if (ed.run_) talvoc::RequestBreak(ed.m_, *ed.run_);
    }
    void EditorEnter() override { ed.EditorKeyDown(VkReturn, {}); }
  } adaptor(*this);
  if (!ProgramActive()) host_->RunStarts();
  basic::ContinueProgram(m_, adaptor);
}

void ListingEditor::GoToStatement(int line, int statement) {
  line = std::clamp(line, 0, 9999);
  statement = std::clamp(statement, 1, 127);
  if (ProgramActive()) {
    const int s = MachineRunning() ? statement : statement + 1;
    uint32_t addr = basic::FindStatementAddress(m_, static_cast<uint16_t>(line), s,
                                                m_.GetWord(sysvar::PROG));
    if (addr == 0) return;
    const uint32_t vars = m_.GetWord(sysvar::VARS);
    uint32_t q = addr + 1;
    while (q < vars && m_.Memory[q] != 13) ++q;
    m_.PutWord(sysvar::NXTLIN, static_cast<uint16_t>(q < vars ? q + 1 : vars + 1));
    basic::LineRecord r;
    if (basic::ReadLineRecord(m_, addr, r) && r.number == line && statement == 1) addr += 4;
    while (addr < vars && m_.Memory[addr] < 206) ++addr;
    m_.CPU.A = m_.Memory[static_cast<uint16_t>(addr)];
    m_.PutWord(sysvar::PPC, static_cast<uint16_t>(line));
    m_.PutByte(sysvar::SUBPPC, static_cast<uint8_t>(statement));
    m_.PutWord(sysvar::CH_ADD, static_cast<uint16_t>(addr));
    host_->DropMachineKeys();
    host_->RunStarts();
    m_.Host().SetRunning(m_, true);
  } else {
    if (run_) {
      run_->GoToLineTarget = static_cast<uint16_t>(line);
      run_->GoToStatementTarget = static_cast<uint8_t>(statement);
    }
    TypeCommand("GO TO " + std::to_string(line));
  }
}

}  // namespace talvoc::ide
