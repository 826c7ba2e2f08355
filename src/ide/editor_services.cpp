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
// Relies on UpperAscii folding case, so the letter test needs just the A to Z range. Token bytes
// and Spectrum control codes fall outside both ranges and end a name.
bool IsAlphaNum(char c) { return (c >= '0' && c <= '9') || (basic::UpperAscii(c) >= 'A' && basic::UpperAscii(c) <= 'Z'); }
}  // namespace

// ---- Syntax Helper ---------------------------------------------------------------------------------

void ListingEditor::UpdateParseText() {
  // With the Syntax Helper switched off nothing below runs, so the texts, LastParseError and the
  // dirty flag keep their values.
  if (!settings_.Opt_ShowingSyntax) return;
  std::string line1;
  // Bit 5 of FLAGX is set while the ROM takes an INPUT. The machine then looks like it is editing,
  // but the program is still running, so the chain below treats it as such.
  const bool inInput = (m_.GetByte(sysvar::FLAGX) & 0x20) != 0;
  // Code 10h is the Spectrum's INK control and the byte after it is the colour: 4 for green, 0 for
  // black. The strings are built from single characters because a plain literal would end at the
  // zero byte.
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
    // The state drops back to normal as soon as the message is composed, so the next update falls
    // through to the parsing branch and the helper describes the statement again.
    m_.EmuState = esNormal;
  } else {
    // Two sources of text: with the machine running it is the ROM's own edit line in emulated
    // memory, otherwise it is the row under the listing's cursor. The cursor mode is worked out
    // for the second case alone.
    if (MachineRunning()) {
      // The user types into the ROM's own editor: its current statement.
      const basic::EditLineSpan span = basic::GetEditLineSpan(m_);
      // The length falls to 0 when the end is not above the start, since the subtraction would
      // otherwise give a negative size.
      const std::string text = basic::MemoryToString(m_, span.start,
                                                     span.end > span.start ? span.end - span.start : 0);
      const uint16_t offset = basic::GetEditCursorOffset(m_);
      LastParseError =
          checker_.ParseLine(basic::DeTokeniseLine(basic::GetEditStatementText(text, offset)));
    } else {
      LastParseError = checker_.ParseLine(GetCurrentEditorLine() + " ");
      const std::string statementMark = std::string{'\x10', '\x01'} + "Statement";
      // The tests below run in order of priority: an error cursor hides graphics mode, which hides
      // the indeterminate mark, which hides K. The K mode is recognised by the INK 1 highlight
      // directly before "Statement" in the template, meaning a statement is what comes next.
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
    // An error gets its statement number in place of the full stop: "Expecting Keyword." in
    // statement 2 would read "Expecting Keyword in Statement 2". Other messages only lose a
    // trailing comma and blank.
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

namespace {

constexpr size_t kPageSize = 0x4000;
// RAM 4000h-FFFFh as three pages, then the 128K bank store.
constexpr size_t kAddressPages = 3, kBankPages = 8;

// Gives 3 pages without the 128K ROM loaded and 11 with it. A record made under one setup
// therefore differs in size from the other, which SameMachine and RestoreRecord both allow for.
size_t PageCount(const Machine& m) { return kAddressPages + (m.Rom128Loaded ? kBankPages : 0); }

// Memory starts at address 0 with the ROM, hence i + 1: page 0 is 4000h, page 2 is C000h. From
// index 3 on the pages come from the bank store, so index 3 is bank 0 and index 10 is bank 7.
const uint8_t* LivePage(const Machine& m, size_t i) {
  return i < kAddressPages ? m.Memory.data() + kPageSize * (i + 1) : m.RamBanks.data() + kPageSize * (i - kAddressPages);
}

// The cast takes away just the const that as_const added for the call, as m itself is not const
// here.
uint8_t* LivePage(Machine& m, size_t i) {
  return const_cast<uint8_t*>(LivePage(std::as_const(m), i));
}

// An empty pointer matches nothing, which makes the first record copy each page. Equal addresses
// settle the question without comparing 16K, the usual case when two records share a page.
bool SamePage(const RamPage& page, const uint8_t* bytes) {
  return page && (page->data() == bytes || std::memcmp(page->data(), bytes, kPageSize) == 0);
}

// Whether a record holds these pages of RAM and this paging (what selects
// the ROM, the bank at C000h and the screen shown).
bool SameMachine(const UndoRecord& r, std::span<const uint8_t* const> pages, const TPagingSnapshot& paging) {
  // Must come first: the loop below indexes both lists with one counter.
  if (r.Pages.size() != pages.size()) return false;
  for (size_t i = 0; i < pages.size(); ++i)
    if (!SamePage(r.Pages[i], pages[i])) return false;
  const TPagingSnapshot& p = r.Paging;
  return p.RamBank == paging.RamBank && p.Last7FFD == paging.Last7FFD && p.Rom1Selected == paging.Rom1Selected &&
         p.Rom128Paged == paging.Rom128Paged && p.PagingLocked == paging.PagingLocked &&
         p.ShadowScreen == paging.ShadowScreen;
}

// The bytes from..to (4000h and above) of a record's RAM as addressed.
bool SameBytes(const UndoRecord& r, uint32_t from, uint32_t to, const uint8_t* live) {
  // The record's pages are separate blocks, so the range is compared in pieces that stop at page
  // ends, while live is one run starting at 4000h. For 7FF0h to 8010h that is 16 bytes at offset
  // 3FF0h of page 0, then 16 at offset 0 of page 1.
  while (from < to) {
    const size_t page = (from - 0x4000) / kPageSize, offset = (from - 0x4000) % kPageSize;
    const size_t n = std::min<size_t>(to - from, kPageSize - offset);
    if (std::memcmp(r.Pages[page]->data() + offset, live + (from - 0x4000), n) != 0) return false;
    from += static_cast<uint32_t>(n);
  }
  return true;
}

// Reads a little-endian word from the record, not from live memory. Each byte finds its own page,
// so a word may straddle two pages; addr must be 4000h or above, or the page index wraps.
uint16_t RecordWord(const UndoRecord& r, uint16_t addr) {
  const auto byte = [&](uint32_t a) { return (*r.Pages[(a - 0x4000) / kPageSize])[(a - 0x4000) % kPageSize]; };
  return static_cast<uint16_t>(byte(addr) | byte(addr + 1u) << 8);
}

// Whether a listing holds the lines of another: the same rows, but for
// empty ones and the blanks that end a row.
bool SameRows(std::string_view text, std::string_view listing) {
  // Reduces a listing to its filled rows: "10 CLS  \r\r20 RUN\r" becomes "10 CLS\r20 RUN\r".
  // Blanks are dropped when the row's \r arrives, so a last row without one keeps them.
  const auto filled = [](std::string_view t) {
    std::string rows;
    for (char c : t) {
      if (c == '\r') {
        while (!rows.empty() && rows.back() == ' ') rows.pop_back();
        if (rows.empty() || rows.back() == '\r') continue;
      }
      rows.push_back(c);
    }
    return rows;
  };
  return filled(text) == filled(listing);
}

// Every undo and redo list here grows through this, so none exceeds kUndoLimit; the oldest entry
// at the front is the one given up.
template <typename T>
void PushCapped(std::deque<T>& list, T item) {
  list.push_back(std::move(item));
  if (list.size() > kUndoLimit) list.pop_front();
}

}  // namespace

EditorView ListingEditor::CurrentView() const {
  return {ListingCopy, EditText, CursorPos, TopRow, LeftColumn, SelAnchor, SelLength, PredictionShown, LineEdited};
}

// While a row has edits not yet entered, this is the view from before the first of them. A record
// taken then shows the listing that matches the memory stored with it, not the half-typed row.
EditorView ListingEditor::EnteredView() const { return rowBase_ ? *rowBase_ : CurrentView(); }

UndoRecord ListingEditor::MakeUndoRecord() {
  UndoRecord r;
  r.View = EnteredView();
  const size_t count = PageCount(m_);
  // lastPages_ holds the pages of the latest record or restore. A resize that adds entries leaves
  // them empty, and SamePage treats those as changed.
  lastPages_.resize(count);
  r.Pages.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* bytes = LivePage(m_, i);
    if (!SamePage(lastPages_[i], bytes)) {
      // A changed page gets a fresh block instead of being overwritten, because older records may
      // still share the previous one. If one byte of the screen changes, the new record costs a
      // single 16K page and shares the rest.
      auto page = std::make_shared<std::array<uint8_t, kPageSize>>();
      std::memcpy(page->data(), bytes, kPageSize);
      lastPages_[i] = std::move(page);
    }
    r.Pages[i] = lastPages_[i];
  }
  m_.SavePagingState(r.Paging);
  // Registers are stored just when the machine waits in the editor; otherwise Regs stays empty and
  // RestoreRecord leaves the CPU's registers alone.
  if (basic::WaitsInEditor(m_)) WriteRegsRecord(m_.CPU, r.Regs.emplace());
  r.Owner = host_->Owner();
  return r;
}

// To be called before the row is altered, since it stores the view as it stands. The first call
// after ForgetRowEdits also fixes rowBase_, which EnteredView hands to records until the row edits
// are forgotten.
void ListingEditor::SaveUndo() {
  if (!rowBase_) rowBase_ = CurrentView();
  PushCapped(rowUndo_, CurrentView());
  // A new edit: what was undone before it is not brought back.
  rowRedo_.clear();
  redo_.clear();
}

void ListingEditor::SaveRedo() { PushCapped(redo_, MakeUndoRecord()); }

// For a new change to the program. TakeStep uses PushCapped directly instead, because clearing
// redo_ while stepping would destroy the list it is moving through.
void ListingEditor::PushUndo(UndoRecord r) {
  PushCapped(undo_, std::move(r));
  redo_.clear();
}

// The base goes with the two lists: left behind, it would make EnteredView return an outdated
// listing for later records.
void ListingEditor::ForgetRowEdits() {
  rowUndo_.clear();
  rowRedo_.clear();
  rowBase_.reset();
}

// Compares by address and content without copying, so asking whether anything changed costs no new
// pages.
bool ListingEditor::MachineAsIn(const UndoRecord& r) const {
  std::vector<const uint8_t*> pages(PageCount(m_));
  for (size_t i = 0; i < pages.size(); ++i) pages[i] = LivePage(m_, i);
  TPagingSnapshot now;
  m_.SavePagingState(now);
  return SameMachine(r, pages, now);
}

bool ListingEditor::ProgramAsIn(const UndoRecord& r) const {
  // RecordWord and SameBytes index the three address pages without checking, so a record lacking
  // them is turned away here.
  if (r.Pages.size() < kAddressPages) return false;
  // The program's lines, PROG up to VARS.
  const uint32_t prog = RecordWord(r, sysvar::PROG), vars = RecordWord(r, sysvar::VARS);
  // Different pointers already mean the program was moved or resized; the bytes need comparing
  // only when both agree.
  if (prog != m_.GetWord(sysvar::PROG) || vars != m_.GetWord(sysvar::VARS)) return false;
  // Pointers out of order point at no program to compare.
  return prog < 0x4000 || vars < prog || SameBytes(r, prog, vars, m_.Memory.data() + 0x4000);
}

void ListingEditor::Settle() {
  // settled_ is the state that RecordMachineChange later measures against. It is not taken inside
  // a step or while a command is pending, as the change in progress would then become part of the
  // baseline.
  if (stepDepth_ == 0 && !pending_ && basic::WaitsInEditor(m_)) settled_ = MakeUndoRecord();
}

// Waits until the ROM is back in its editor, so a run is recorded as one step. A pending command
// is judged on the whole machine, while a settled state is judged on the program lines alone: a
// changed screen by itself makes no step there.
void ListingEditor::RecordMachineChange() {
  if (stepDepth_ > 0 || !basic::WaitsInEditor(m_)) return;
  if (pending_) {
    // A command taken back whole (Force BREAK) changed nothing.
    if (!MachineAsIn(*pending_)) PushUndo(std::move(*pending_));
    pending_.reset();
  } else if (settled_ && !ProgramAsIn(*settled_)) {
    PushUndo(std::move(*settled_));
    // The record has been moved into the undo list, so the baseline is emptied; a new one comes
    // from Settle or TakeStep.
    settled_.reset();
  }
}

void ListingEditor::BeginUndoStep() {
  if (stepDepth_ == 0) {
    // A command among lines being merged has run: its own step comes first.
    if (pending_) RecordMachineChange();
    stepStart_ = MakeUndoRecord();
  }
  // Steps may nest. Just the outermost one takes a record, so an operation that calls another
  // undoable operation still gives one undo entry.
  ++stepDepth_;
}

void ListingEditor::EndUndoStep() {
  // The order of the tests matters: the depth is lowered only if it is above 0, and an inner end
  // leaves here before touching stepStart_.
  if (stepDepth_ == 0 || --stepDepth_ > 0 || !stepStart_) return;
  UndoRecord start = std::move(*stepStart_);
  stepStart_.reset();
  // A command entered in the step has still to run: the step's change is
  // what came before it (the command is a step of its own once it has run).
  bool changed = !MachineAsIn(start);
  if (pending_) {
    // The pending record stands in for live memory in the comparison. Pages it shares with the
    // start record have the same address and compare equal at once.
    std::vector<const uint8_t*> pages;
    for (const RamPage& page : pending_->Pages) pages.push_back(page->data());
    changed = !SameMachine(start, pages, pending_->Paging);
  }
  if (changed) {
    PushUndo(std::move(start));
    // The program step now covers the typing that led to it. Kept, the row edits would be undone
    // first and bring back rows from before the change.
    ForgetRowEdits();
  }
  Settle();
}

// Pages shared between records are counted once: two records of three pages with two in common
// hold four blocks, or 64K. Sorting brings equal addresses together, which unique needs.
size_t ListingEditor::UndoBytesHeld() const {
  std::vector<const void*> seen;
  const auto count = [&](const UndoRecord& r) {
    for (const RamPage& p : r.Pages) seen.push_back(p.get());
  };
  for (const auto* list : {&undo_, &redo_})
    for (const UndoRecord& r : *list) count(r);
  for (const auto* r : {&settled_, &pending_, &stepStart_})
    if (*r) count(**r);
  std::sort(seen.begin(), seen.end());
  return static_cast<size_t>(std::unique(seen.begin(), seen.end()) - seen.begin()) * kPageSize;
}

void ListingEditor::RestoreView(const EditorView& v) {
  ListingCopy = v.ListingCopy;
  // The text must hold at least one character, as the clamps below need a range from 1 to n that
  // is not empty.
  EditText = v.EditText.empty() ? std::string("\r") : v.EditText;
  const int n = TextLength(EditText);
  CursorPos = std::clamp(v.CursorPos, 1, n);
  TopRow = v.TopRow;
  LeftColumn = v.LeftColumn;
  SelAnchor = std::clamp(v.SelAnchor, 1, n);
  // The length is signed, negative for a selection running back from its anchor. With the anchor
  // at 5 in 10 characters it may be from -4 to 6, so neither end leaves the text.
  SelLength = std::clamp(v.SelLength, 1 - SelAnchor, n + 1 - SelAnchor);
  PredictionShown = v.PredictionShown;
  LineEdited = v.LineEdited;
  // The line and statement are worked out from the restored position, not stored in the view, so
  // they agree with the text and the clamped cursor.
  const StatementAt at = StatementAtPos(EditText, CursorPos);
  CursorLine = at.Line;
  CursorStatement = at.Statement;
  SetStatusText(at.StatementStart);
  host_->ScrollPositionChanged(Cell() * LeftColumn, Cell() * TopRow);
  DrawListing(false);
  ScrollToCursor();
  // The helper describes the statement now under the cursor.
  UpdateParseText();
}

void ListingEditor::RestoreRecord(const UndoRecord& r) {
  // The RAM of that moment, its paging with it: each bank gets its own bytes.
  m_.RestorePagingState(r.Paging, true);
  // The record may come from a machine with a different number of pages; the smaller count keeps
  // the copy inside both.
  const size_t count = std::min(r.Pages.size(), PageCount(m_));
  for (size_t i = 0; i < count; ++i) std::memcpy(LivePage(m_, i), r.Pages[i]->data(), kPageSize);
  // The memory now equals these pages, so the next record shares them instead of copying them
  // again.
  lastPages_ = r.Pages;
  ++m_.StatesRestored;
  // The machine stopped in the editor takes the registers of the moment
  // too: its stack is where that memory has it.
  if (r.Regs && !m_.CPU.Running && !m_.ProgramActive) ReadRegsRecord(m_.CPU, *r.Regs);
  basic::ScanProgramFor128K(m_);
  if (r.Owner) host_->RestoreOwner(*r.Owner);
  // The listing is the program that memory holds, never a row not entered.
  EditorView view = r.View;
  view.ListingCopy = ProgramListingText(m_);
  // If the rows agree, the stored text stays with its empty rows and blanks, and the view's
  // positions still fit. If not, the listing made from memory wins and RestoreView clamps the
  // positions to it.
  if (!SameRows(view.EditText, view.ListingCopy)) view.EditText = view.ListingCopy;
  view.LineEdited = false;
  // Must precede the next record: a leftover rowBase_ would describe a row of the state just left.
  ForgetRowEdits();
  host_->RenderAndPresent();
  m_.CPU.FrameReady = 0;
  RestoreView(view);
  host_->MenuChanged();
}

// One step back (or forward): the row's own while it has one, else the
// program's; the moment left goes onto the other list.
void ListingEditor::TakeStep(std::deque<EditorView>& rowFrom, std::deque<EditorView>& rowTo,
                             std::deque<UndoRecord>& from, std::deque<UndoRecord>& to) {
  // The machine is the program's while it runs or a run is paused.
  if (MachineRunning() || ProgramActive()) return;
  // Row edits are newer than any program step, since a program step clears them, so they are taken
  // back first. This path touches the editor view and not the machine.
  if (!rowFrom.empty()) {
    PushCapped(rowTo, CurrentView());
    const EditorView v = std::move(rowFrom.back());
    rowFrom.pop_back();
    RestoreView(v);
    return;
  }
  if (from.empty()) return;
  UndoRecord r = std::move(from.back());
  from.pop_back();
  // The record of the present moment has to be made before RestoreRecord overwrites memory, or the
  // step could not be reversed.
  PushCapped(to, MakeUndoRecord());
  RestoreRecord(r);
  // The restored state becomes the baseline, so RecordMachineChange does not take the undo itself
  // for a new edit, which would clear the redo list.
  settled_ = std::move(r);
}

void ListingEditor::Undo() { TakeStep(rowUndo_, rowRedo_, undo_, redo_); }

// The same walk with the lists exchanged: what Undo puts onto the redo lists, this takes from them
// and puts back.
void ListingEditor::Redo() { TakeStep(rowRedo_, rowUndo_, redo_, undo_); }

// ---- Search ---------------------------------------------------------------------------------------------

namespace {
// Positions count from 1, as elsewhere in the editor. A match that would run past the end is
// refused before any character is read.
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
    // For whole words any neighbour from code 33 up blocks the match, punctuation and tokens
    // included. "A" is found in "LET A = 1" but not in "LET A=1". The cast matters because token
    // bytes could be negative as plain char.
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
  // A start below 1 is raised to 1. The search does not wrap round; 0 means no match, as positions
  // begin at 1.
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
  // The point is not on a name character, so there is no name. Otherwise the search widens both
  // ways: pointing at the a of "LET a$" gives "A$".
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
    // Breaks after each 75 characters regardless of words; the i > 0 test prevents a break before
    // the first.
    if (i > 0 && i % 75 == 0) out.push_back('\r');
    out.push_back(whole[i]);
  }
  return out;
}

// ---- Prediction -------------------------------------------------------------------------------------------

void ListingEditor::AcceptPrediction() {
  // The accepted prediction is the selected text, so the cursor goes just behind it. Stepping back
  // over \r keeps it at the end of that row rather than on the next.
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
  // The anchor is set after the deletion, so the empty selection starts from wherever the cursor
  // ended up.
  SelAnchor = CursorPos;
  SelLength = 0;
  PredictionShown = false;
}

// ---- Markers ------------------------------------------------------------------------------------------------

void ListingEditor::SetMarker(int index) {
  if (index < 0 || index > 9) return;
  // Stores line and statement numbers, not a text position, so inserting text above does not by
  // itself change what the marker refers to. Setting a used marker replaces it.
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
  // The inner max keeps the upper bound at 1 for an empty text, because clamp needs a range in
  // order.
  pos = std::clamp(pos, 1, std::max(1, n));
  const int lineStart = LineStartOf(EditText, pos);
  // The literal holding pos.
  StringOpStart = 0;
  StringOpLength = 0;
  {
    // The scan starts at the beginning of the row, since whether a quote opens or closes depends
    // on those before it. After REM quotes are plain text.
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
    // open can also belong to a literal that closed before pos, so the literal is walked again to
    // find its end. One without a closing quote extends to the end of the row.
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
  // Codes 163 and 164 are the tokens SPECTRUM and PLAY in 128K mode; in 48K mode they are
  // user-defined graphics, so keywords start at 165.
  const int firstToken = m_.Is128KMode ? 163 : 165;
  if (here >= firstToken) {
    info.HasKeyword = true;
    info.TokenByte = true;
    info.KeywordIndex = here - 163;
    info.Keyword = std::string(basic::TokenKeyword(here));
    PopupTokenStart = pos;
    PopupTokenLength = 1;
  } else {
    // A spelled-out keyword is sought at each start that still covers pos, and the longest wins:
    // on LLIST both LIST and LLIST fit, and the 5 letters beat the 4.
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
    // The first statement of a line may begin with its line number, which must be skipped to reach
    // the keyword.
    if (at.Statement == 1) {
      while (CharAt(EditText, q) >= '0' && CharAt(EditText, q) <= '9') ++q;
    }
    while (CharAt(EditText, q) == ' ') ++q;
    // Splitting puts an apostrophe between the pieces, a new-line separator that PRINT and INPUT
    // items accept; in other statements the result would not be valid BASIC.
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
    // The name must belong to a FOR loop variable, as an ordinary number has no loop point to look
    // up.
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
      // A stream without a comma names no line, so "LIST #3" leaves the find entry empty instead
      // of taking the 3 for a line number.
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
  // Works on the token position left by PreparePopup, so the text must not have changed since that
  // call.
  if (!info.HasKeyword || info.KeywordIndex < 0 || PopupTokenStart < 1) return;
  // The listing goes into memory: an undo step of the program.
  UndoStep step(*this);
  if (info.TokenByte) {
    const std::string text(basic::TokenKeyword(163 + info.KeywordIndex));
    DeleteAt(PopupTokenStart, 1);
    InsertAt(PopupTokenStart, text);
    // One byte became several characters, so the cursor moves by the difference: 4 for PRINT.
    // Below, the reverse case pulls it back but not in front of the token.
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
  // start must be the position of the opening quote; anything else leaves the text untouched.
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
  // start counts from 1 and substr from 0, so it already points behind the opening quote. With
  // quotes at 7 and 13 this takes the 5 characters at 8 to 12.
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
      // Looks for the last blank within the first 32 characters, indexes 0 to 31. The piece ends
      // before it and the blank is dropped; without one the piece is cut at 32.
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
    // Nothing may be left after the last separator, as with 32 letters and a trailing blank.
    // Dropping the final two characters removes the apostrophe and the opening quote, so no empty
    // string follows.
    if (data.empty() && result.size() >= 3 && result.compare(result.size() - 3, 3, "\"'\"") == 0)
      result.resize(result.size() - 2);
    else
      result += data + "\"";
  }
  UndoStep step(*this);
  // The closing quote counts only if there is one; a literal ended by the row's \r must not take
  // that \r with it.
  const int oldTotal = end - start + (end <= n && CharAt(EditText, end) == '"' ? 1 : 0);
  DeleteAt(start, oldTotal);
  InsertAt(start, result);
  LineEdited = true;
  TokeniseEditText(false);
  host_->PlayClick(2);
  // The 2 stands for the quotes in result, which oldLength does not include, so the cursor moves
  // by the growth of the content.
  if (CursorPos > start) CursorPos += TextLength(result) - 2 - oldLength;
  DrawListing(false);
  ScrollToCursor();
}

void ListingEditor::TokeniseString() {
  // PreparePopup sets this to 0 when the position it was given lies in no literal.
  if (StringOpStart < 1) return;
  UndoStep step(*this);
  const std::string content = EditText.substr(static_cast<size_t>(StringOpStart),
                                              static_cast<size_t>(StringOpLength));
  const std::string changed = basic::TokeniseLine(content, true);
  if (CursorPos >= StringOpStart) CursorPos += TextLength(changed) - TextLength(content);
  DeleteAt(StringOpStart + 1, StringOpLength);
  InsertAt(StringOpStart + 1, changed);
  // Kept in step with the new text, so a following operation on the same literal sees its present
  // length.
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
  UndoStep step(*this);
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
