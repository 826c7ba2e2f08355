// Services around the listing: the Syntax Helper lines and cursor mode,
// undo and redo (with the emulated memory), search, prediction acceptance,
// source markers, the popup menu's keyword and literal, and the string
// operations.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

#include "basic/edit_line.h"
#include "emulation/program_control.h"
#include "basic/char_codes.h"
#include "basic/highlight.h"
#include "basic/keywords.h"
#include "basic/program_area.h"
#include "basic/spectrum_text.h"
#include "core/system_variables.h"
#include "basic/tokeniser.h"
#include "basic/variables_area.h"
#include "core/machine.h"
#include "files/settings.h"
#include "ide/listing_editor.h"

namespace talvoc::ide {

namespace {
bool IsAlphaNum(char c) { return (c >= '0' && c <= '9') || (basic::UpperAscii(c) >= 'A' && basic::UpperAscii(c) <= 'Z'); }
}  // namespace

// ---- Syntax Helper ---------------------------------------------------------------------------------

void ListingEditor::UpdateParseText() {
  if (!settings_.Opt_ShowingSyntax) return;
  std::string line1;
  const bool inInput = (m_.GetByte(sysvar::FLAGX) & 0x20) != 0;
  const std::string green{'\x10', '\x04'}, plain{'\x10', '\x00'};
  if (ProgramActive() && !MachineRunning()) {
    // Paused (a breakpoint, a step, Pause, the CPU monitor): the Run item
    // reads "Resume" and F9 carries on.
    line1 = "Program Paused - " + green + "F9" + plain + " to Resume";
    LastParseError = {};
  } else if (!basic::IsEditMode(m_) || inInput || ProgramActive()) {
    line1 = "Program Running - " + green + "Escape" + plain + " to BREAK";
    LastParseError = {};
  } else if (m_.EmuState == esStarting) {
    line1 = std::string("Reset in progress - ") + '\x10' + '\x01' + "Please Wait" + '\x10' + '\x00';
    LastParseError.Message.clear();
  } else if (m_.EmuState == esReport && !MachineRunning()) {
    // The report window is up: the machine waits for its answer.
    line1 = "Program Stopped.";
    LastParseError = {};
  } else if (m_.EmuState == esReport) {
    line1 = "Program Stopped. Any key to EDIT.";
    m_.EmuState = esNormal;
  } else {
    if (MachineRunning()) {
      // The user types into the ROM's own editor: its current statement.
      const basic::EditLineSpan span = basic::GetEditLineSpan(m_);
      const std::string text = basic::MemoryToString(m_, span.start,
                                                     span.end > span.start ? span.end - span.start : 0);
      const uint16_t offset = basic::GetEditCursorOffset(m_);
      LastParseError =
          checker_.ParseLine(basic::DeTokeniseLine(basic::GetEditStatementText(text, offset)));
    } else {
      LastParseError = checker_.ParseLine(GetCurrentEditorLine() + " ");
      const std::string statementMark = std::string{'\x10', '\x01'} + "Statement";
      const std::string& t = LastParseError.Template;
      if (ErrorCursor)
        CursorMode = '?';
      else if (GraphicsMode)
        CursorMode = 'G';
      else if (LastParseError.Code == basic::kCodeIndeterminate)
        CursorMode = '!';
      else if (t.find(statementMark) != std::string::npos ||
               LastParseError.Message == "Expecting Keyword.")
        CursorMode = 'K';
      else
        CursorMode = (m_.GetByte(sysvar::FLAGS2) & 0x08) ? 'C' : 'L';
      // One mode letter for the status bar, whoever set it last.
      m_.CursorMode = static_cast<uint8_t>(CursorMode);
      host_->StatusTextChanged();
    }
    line1 = LastParseError.Template;
  }
  SyntaxText = line1;
  std::string msg = LastParseError.Message;
  if (!msg.empty()) {
    if (LastParseError.Code == basic::kCodeError) {
      if (msg.back() == '.') msg.pop_back();
      msg += " in Statement " + std::to_string(LastParseError.Statement);
    } else if (msg.size() >= 2 && msg.compare(msg.size() - 2, 2, ", ") == 0) {
      msg.resize(msg.size() - 2);
    }
    ErrorText = basic::HighlightKeywords(msg);
  } else {
    ErrorText.clear();
  }
  host_->ParseTextChanged();
  SyntaxHelperDirty = false;
}

// ---- Undo and redo -----------------------------------------------------------------------------------

UndoRecord ListingEditor::MakeUndoRecord() const {
  UndoRecord r;
  r.ListingCopy = ListingCopy;
  r.CursorPos = CursorPos;
  r.TopRow = TopRow;
  r.LeftColumn = LeftColumn;
  r.SelAnchor = SelAnchor;
  r.SelLength = SelLength;
  r.PredictionShown = PredictionShown;
  r.EditText = EditText;
  r.Memory.assign(m_.Memory.begin() + 0x4000, m_.Memory.end());
  if (basic::WaitsInEditor(m_)) WriteRegsRecord(m_.CPU, r.Regs.emplace());
  return r;
}

void ListingEditor::SaveUndo() {
  // Inside a step the record of the step's start stands for this one.
  if (stepDepth_ == 0 && !undoHeld_) PushUndo(MakeUndoRecord());
}

void ListingEditor::PushUndo(UndoRecord r) {
  undo_.push_back(std::move(r));
  if (undo_.size() > kUndoLimit) undo_.erase(undo_.begin());
  // The record pushed is the latest moment of text and memory together.
  inStep_.reset();
}

void ListingEditor::MarkInStep() { inStep_ = MakeUndoRecord(); }

namespace {
// The program's lines (PROG up to VARS) in memory from 4000h; empty when
// the pointers are out of order.
std::span<const uint8_t> ProgramBytes(std::span<const uint8_t> ram) {
  const auto word = [&](uint16_t a) { return ram[a - 0x4000u] | ram[a - 0x4000u + 1] << 8; };
  const int prog = word(sysvar::PROG), vars = word(sysvar::VARS);
  if (prog < 0x4000 || vars < prog) return {};
  return ram.subspan(static_cast<size_t>(prog - 0x4000), static_cast<size_t>(vars - prog));
}
}  // namespace

bool ListingEditor::ProgramAsIn(const UndoRecord& r) const {
  if (r.Memory.size() != 0xC000) return false;
  return std::ranges::equal(ProgramBytes(r.Memory), ProgramBytes(std::span(m_.Memory).subspan(0x4000)));
}

// The listing is about to show another text: an undo record of the text on
// show, with memory of the same moment. While the program in memory is the
// one of the last moment text and memory went together, that is this
// moment. Otherwise something changed the program since (a run, a LOAD, a
// typed command): the record is that moment's, pushed unless it is already
// the last on the list, never the old text with the changed memory.
void ListingEditor::SaveUndoOfShownText() {
  if (stepDepth_ > 0 || undoHeld_) return;
  const UndoRecord* moment = inStep_ ? &*inStep_ : undo_.empty() ? nullptr : &undo_.back();
  if (moment && ProgramAsIn(*moment))
    SaveUndo();
  else if (inStep_)
    PushUndo(std::move(*inStep_));
}

void ListingEditor::BeginUndoStep() {
  if (stepDepth_++ == 0) stepStart_ = MakeUndoRecord();
}

void ListingEditor::EndUndoStep() {
  if (stepDepth_ == 0 || --stepDepth_ > 0 || !stepStart_) return;
  UndoRecord start = std::move(*stepStart_);
  stepStart_.reset();
  if (start.EditText == EditText && ProgramAsIn(start)) return;
  PushUndo(std::move(start));
  MarkInStep();
}

void ListingEditor::SaveRedo() {
  redo_.push_back(MakeUndoRecord());
  if (redo_.size() > kUndoLimit) redo_.erase(redo_.begin());
}

void ListingEditor::RestoreRecord(const UndoRecord& r) {
  ListingCopy = r.ListingCopy;
  CursorPos = r.CursorPos;
  TopRow = r.TopRow;
  LeftColumn = r.LeftColumn;
  SelAnchor = r.SelAnchor;
  SelLength = r.SelLength;
  PredictionShown = r.PredictionShown;
  EditText = r.EditText.empty() ? std::string("\r") : r.EditText;
  // A record taken while a typed line waited for its Enter brings that line
  // back unentered: Enter or leaving the line must still enter it.
  LineEdited = EditText != ListingCopy;
  if (r.Memory.size() == 0xC000) std::memcpy(m_.Memory.data() + 0x4000, r.Memory.data(), 0xC000);
  // The machine stopped in the editor takes the registers of the moment
  // too: its stack is where that memory has it.
  if (r.Regs && !m_.CPU.Running && !m_.ProgramActive) ReadRegsRecord(m_.CPU, *r.Regs);
  host_->RenderAndPresent();
  m_.CPU.FrameReady = 0;
  host_->ScrollPositionChanged(Cell() * LeftColumn, Cell() * TopRow);
  DrawListing(false);
  ScrollToCursor();
  // The helper describes the statement now under the cursor.
  UpdateParseText();
}

void ListingEditor::Undo() {
  if (undo_.empty()) return;
  UndoRecord r = std::move(undo_.back());
  undo_.pop_back();
  SaveRedo();
  RestoreRecord(r);
  inStep_ = std::move(r);
}

void ListingEditor::Redo() {
  if (redo_.empty()) return;
  UndoRecord r = std::move(redo_.back());
  redo_.pop_back();
  PushUndo(MakeUndoRecord());
  RestoreRecord(r);
  inStep_ = std::move(r);
}

// ---- Search ---------------------------------------------------------------------------------------------

namespace {
bool MatchAt(std::string_view hay, int p, std::string_view needle, bool wholeWord, bool caseSensitive) {
  const int n = TextLength(hay);
  const int len = TextLength(needle);
  if (p < 1 || p + len - 1 > n) return false;
  for (int i = 0; i < len; ++i) {
    char a = hay[static_cast<size_t>(p - 1 + i)], b = needle[static_cast<size_t>(i)];
    if (!caseSensitive) {
      a = basic::UpperAscii(a);
      b = basic::UpperAscii(b);
    }
    if (a != b) return false;
  }
  if (wholeWord) {
    if (p > 1 && static_cast<uint8_t>(hay[static_cast<size_t>(p - 2)]) >= 33) return false;
    const int after = p + len;
    if (after <= n - 1 && static_cast<uint8_t>(hay[static_cast<size_t>(after - 1)]) >= 33) return false;
  }
  return true;
}
}  // namespace

int ListingEditor::FindForward(std::string_view text, int start, bool wholeWord,
                               bool caseSensitive) const {
  if (text.empty()) return 0;
  for (int p = std::max(start, 1); p <= TextLength(EditText); ++p)
    if (MatchAt(EditText, p, text, wholeWord, caseSensitive)) return p;
  return 0;
}

int ListingEditor::FindBackward(std::string_view text, int start, bool wholeWord,
                                bool caseSensitive) const {
  if (text.empty()) return 0;
  for (int p = std::min(start, TextLength(EditText) - 1); p >= 1; --p)
    if (MatchAt(EditText, p, text, wholeWord, caseSensitive)) return p;
  return 0;
}

// ---- Variable hints -------------------------------------------------------------------------------------

std::string ListingEditor::VariableNameAt(int x, int y) const {
  const int p = PointToTextPos(x, y);
  auto part = [&](int q) {
    const char c = CharAt(EditText, q);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$';
  };
  if (!part(p)) return {};
  int a = p, b = p;
  while (a > 1 && part(a - 1)) --a;
  while (b < TextLength(EditText) && part(b + 1)) ++b;
  std::string name = EditText.substr(static_cast<size_t>(a - 1), static_cast<size_t>(b - a + 1));
  for (char& c : name) c = basic::UpperAscii(c);
  return name;
}

std::string VariableHintText(std::string_view kind, std::string_view name, std::string_view value) {
  const std::string whole = std::string(kind) + " " + std::string(name) + "=" + std::string(value);
  std::string out;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && i % 75 == 0) out.push_back('\r');
    out.push_back(whole[i]);
  }
  return out;
}

// ---- Prediction -------------------------------------------------------------------------------------------

void ListingEditor::AcceptPrediction() {
  int p = SelectionEnd() + 1;
  while (p > 1 && CharAt(EditText, p - 1) == '\r') --p;
  UpdateCursorPos(p, false);
  DrawListing(true);
  PlayEditorClick(1);
  PredictionShown = false;
  UpdateParseText();
  ScrollToCursor();
}

void ListingEditor::ClearPrediction() {
  DeleteAt(SelAnchor, SelLength);
  SelAnchor = CursorPos;
  SelLength = 0;
  PredictionShown = false;
}

// ---- Markers ------------------------------------------------------------------------------------------------

void ListingEditor::SetMarker(int index) {
  if (index < 0 || index > 9) return;
  Markers[static_cast<size_t>(index)] = {CursorLine, CursorStatement, true};
}

void ListingEditor::GotoMarker(int index) {
  if (index < 0 || index > 9 || !Markers[static_cast<size_t>(index)].Used) return;
  GoToLine(Markers[static_cast<size_t>(index)].Line, Markers[static_cast<size_t>(index)].Statement);
}

void ListingEditor::ClearMarkers() {
  for (auto& mk : Markers) mk.Used = false;
  DrawListing(true);
}

// ---- Popup menu -----------------------------------------------------------------------------------------------

ListingEditor::PopupInfo ListingEditor::PreparePopup(int pos) {
  PopupInfo info;
  const int n = TextLength(EditText);
  pos = std::clamp(pos, 1, std::max(1, n));
  const int lineStart = LineStartOf(EditText, pos);
  // The literal holding pos.
  StringOpStart = 0;
  StringOpLength = 0;
  {
    bool inString = false, inRem = false;
    int open = 0;
    for (int p = lineStart; p <= n && CharAt(EditText, p) != '\r'; ++p) {
      const char c = CharAt(EditText, p);
      if (!inString && !inRem && MatchesAt(EditText, p, "REM ")) inRem = true;
      if (c == '"' && !inRem) {
        if (!inString) {
          inString = true;
          open = p;
        } else if (CharAt(EditText, p + 1) == '"') {
          ++p;
        } else {
          inString = false;
          if (open < pos && pos <= p) break;
          if (p >= pos) break;
        }
      }
      if (p >= pos && !inString) break;
    }
    if (open && open < pos) {
      int count = 0, p = open + 1;
      bool closed = false;
      for (; p <= n && CharAt(EditText, p) != '\r'; ++p) {
        if (CharAt(EditText, p) == '"') {
          if (CharAt(EditText, p + 1) == '"') {
            ++p;
            ++count;
            continue;
          }
          closed = true;
          break;
        }
        ++count;
      }
      if (!closed || p >= pos) {
        StringOpStart = open;
        StringOpLength = count;
        info.InString = true;
      }
    }
  }
  // The keyword under pos.
  PopupTokenStart = PopupTokenLength = 0;
  const uint8_t here = static_cast<uint8_t>(CharAt(EditText, pos));
  const int firstToken = m_.Is128KMode ? 163 : 165;
  if (here >= firstToken) {
    info.HasKeyword = true;
    info.TokenByte = true;
    info.KeywordIndex = here - 163;
    info.Keyword = std::string(basic::TokenKeyword(here));
    PopupTokenStart = pos;
    PopupTokenLength = 1;
  } else {
    int bestLen = 0;
    for (int code = 163; code <= 255; ++code) {
      const std::string_view kw = basic::TokenKeyword(code);
      const int len = TextLength(kw);
      for (int s = std::max(1, pos - len + 1); s <= pos; ++s) {
        if (MatchesAt(EditText, s, kw) && len > bestLen) {
          bestLen = len;
          info.KeywordIndex = code - 163;
          info.Keyword = std::string(kw);
          PopupTokenStart = s;
          PopupTokenLength = len;
        }
      }
    }
    info.HasKeyword = bestLen > 0;
  }
  if (info.HasKeyword) PrepareFindLine(info);
  // Line and statement at pos.
  const StatementAt at = StatementAtPos(EditText, pos);
  info.LineAtPos = LineNumberAt(EditText, lineStart) >= 0 ? at.Line : -1;
  info.StatementAtPos = at.Statement;
  // The selection caption.
  std::string sel = SelLength != 0
                        ? EditText.substr(static_cast<size_t>(SelectionStart() - 1),
                                          static_cast<size_t>(std::abs(SelLength)))
                        : std::string(1, CharAt(EditText, SelectionStart()));
  std::string esc = basic::EscapeSpectrumText(sel);
  if (esc.size() >= 16) esc = esc.substr(0, 14) + "...";
  info.SelectionCaption = "Selection: " + esc;
  if (info.InString) {
    info.WordwrapShown = StringOpLength > 32;
    const int stmtStart = at.StatementStart;
    int q = stmtStart;
    if (at.Statement == 1) {
      while (CharAt(EditText, q) >= '0' && CharAt(EditText, q) <= '9') ++q;
    }
    while (CharAt(EditText, q) == ' ') ++q;
    info.SplitEnabled = MatchesAt(EditText, q, "PRINT") || MatchesAt(EditText, q, "INPUT");
  }
  return info;
}

void ListingEditor::PrepareFindLine(PopupInfo& info) const {
  const std::string kw = basic::UpperAsciiText(info.Keyword);
  const int n = TextLength(EditText);
  int p = PopupTokenStart + PopupTokenLength;
  auto statementEnds = [&](int q) { return q > n || CharAt(EditText, q) == '\r' || CharAt(EditText, q) == ':'; };
  if (kw == "NEXT") {
    // The loop variable after NEXT and the loop point its FOR left: "[line:statement]".
    while (p <= n && CharAt(EditText, p) == ' ') ++p;
    std::string name;
    while (p <= n && IsAlphaNum(CharAt(EditText, p))) name.push_back(CharAt(EditText, p++));
    if (name.empty()) return;
    bool isFor = false;
    for (const basic::VariableRecord& v : basic::VariableRecords(basic::VariablesArea(m_)))
      if (v.kind == basic::VarKind::ForLoop && basic::UpperAsciiText(v.name) == basic::UpperAsciiText(name)) isFor = true;
    if (!isFor) return;
    const std::string value = basic::GetVariableValueText(m_, name);
    const size_t open = value.rfind('['), colon = value.rfind(':');
    if (open == std::string::npos || colon == std::string::npos || colon < open) return;
    info.FindLine = std::atoi(value.c_str() + open + 1);
    info.FindStatement = std::atoi(value.c_str() + colon + 1);
    info.LoopPoint = true;
    return;
  }
  static constexpr std::string_view kLineKeywords[] = {"LINE", "LLIST", "RESTORE", "GO TO", "GO SUB", "LIST", "RUN"};
  if (std::find(std::begin(kLineKeywords), std::end(kLineKeywords), kw) == std::end(kLineKeywords)) return;
  if (kw == "LIST") {
    // LIST #stream, line: the number after the stream's ",".
    int q = p;
    while (q <= n && CharAt(EditText, q) == ' ') ++q;
    if (CharAt(EditText, q) == '#') {
      while (!statementEnds(q) && CharAt(EditText, q) != ',') ++q;
      if (statementEnds(q)) return;
      p = q + 1;
    }
  }
  while (!statementEnds(p) && !(CharAt(EditText, p) >= '0' && CharAt(EditText, p) <= '9')) ++p;
  if (statementEnds(p)) return;
  int end = p;
  while (!statementEnds(end)) ++end;
  info.FindLineExpression = EditText.substr(static_cast<size_t>(p - 1), static_cast<size_t>(end - p));
}

void ListingEditor::TokeniseKeyword(const PopupInfo& info) {
  if (!info.HasKeyword || info.KeywordIndex < 0 || PopupTokenStart < 1) return;
  SaveUndo();
  if (info.TokenByte) {
    const std::string text(basic::TokenKeyword(163 + info.KeywordIndex));
    DeleteAt(PopupTokenStart, 1);
    InsertAt(PopupTokenStart, text);
    if (CursorPos >= PopupTokenStart) CursorPos += TextLength(text) - 1;
  } else {
    DeleteAt(PopupTokenStart, PopupTokenLength);
    InsertAt(PopupTokenStart, std::string(1, static_cast<char>(163 + info.KeywordIndex)));
    if (CursorPos > PopupTokenStart)
      CursorPos = std::max(PopupTokenStart, CursorPos - (PopupTokenLength - 1));
  }
  LineEdited = true;
  TokeniseEditText(false);
  UpdateCursorPos(CursorPos, false);
  DrawListing(true);
}

// ---- String operations -------------------------------------------------------------------------------------------

void ListingEditor::WordWrap(int start, int count, int mode) {
  if (start < 1 || CharAt(EditText, start) != '"') return;
  const int n = TextLength(EditText);
  // The literal's content as it stands (a doubled quote kept doubled) up to
  // its closing quote.
  int end = start + 1;
  while (end <= n && CharAt(EditText, end) != '\r') {
    if (CharAt(EditText, end) == '"') {
      if (CharAt(EditText, end + 1) == '"') {
        end += 2;
        continue;
      }
      break;
    }
    ++end;
  }
  (void)count;
  std::string data = EditText.substr(static_cast<size_t>(start), static_cast<size_t>(end - start - 1));
  const int oldLength = TextLength(data);
  std::string result;
  if (mode == 1) {
    // The word that crosses the end of a 32-column screen row moves to the
    // start of the next row.
    for (size_t p = 32; p < data.size(); p += 32) {
      if (data[p - 1] == ' ') continue;
      const size_t blank = data.rfind(' ', p - 1);
      if (blank == std::string::npos) continue;
      data.insert(blank + 1, p - 1 - blank, ' ');
    }
    result = "\"" + data + "\"";
  } else {
    result = "\"";
    while (data.size() > 32) {
      const size_t blank = data.rfind(' ', 31);
      if (blank != std::string::npos) {
        result += data.substr(0, blank);
        data.erase(0, blank + 1);
      } else {
        result += data.substr(0, 32);
        data.erase(0, 32);
      }
      result += "\"'\"";
      while (!data.empty() && data.front() == ' ') data.erase(data.begin());
    }
    if (data.empty() && result.size() >= 3 && result.compare(result.size() - 3, 3, "\"'\"") == 0)
      result.resize(result.size() - 2);
    else
      result += data + "\"";
  }
  SaveUndo();
  const int oldTotal = end - start + (end <= n && CharAt(EditText, end) == '"' ? 1 : 0);
  DeleteAt(start, oldTotal);
  InsertAt(start, result);
  LineEdited = true;
  TokeniseEditText(false);
  host_->PlayClick(2);
  if (CursorPos > start) CursorPos += TextLength(result) - 2 - oldLength;
  DrawListing(false);
  ScrollToCursor();
}

void ListingEditor::TokeniseString() {
  if (StringOpStart < 1) return;
  SaveUndo();
  const std::string content = EditText.substr(static_cast<size_t>(StringOpStart),
                                              static_cast<size_t>(StringOpLength));
  const std::string changed = basic::TokeniseLine(content, true);
  if (CursorPos >= StringOpStart) CursorPos += TextLength(changed) - TextLength(content);
  DeleteAt(StringOpStart + 1, StringOpLength);
  InsertAt(StringOpStart + 1, changed);
  StringOpLength = TextLength(changed);
  host_->PlayClick(2);
  LineEdited = true;
  TokeniseEditText(false);
  UpdateCursorPos(CursorPos, false);
  DrawListing(true);
  ScrollToCursor();
}

void ListingEditor::DeTokeniseString() {
  if (StringOpStart < 1) return;
  const std::string content = EditText.substr(static_cast<size_t>(StringOpStart),
                                              static_cast<size_t>(StringOpLength));
  const std::string changed = basic::DeTokeniseLine(content, true);
  if (CursorPos >= StringOpStart) CursorPos += TextLength(changed) - TextLength(content);
  SaveUndo();
  DeleteAt(StringOpStart + 1, StringOpLength);
  InsertAt(StringOpStart + 1, changed);
  StringOpLength = TextLength(changed);
  host_->PlayClick(2);
  LineEdited = true;
  TokeniseEditText(false);
  UpdateCursorPos(CursorPos, false);
  DrawListing(true);
  ScrollToCursor();
}

}  // namespace talvoc::ide
