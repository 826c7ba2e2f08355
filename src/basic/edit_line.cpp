/*
 * Reads and rewrites the ROM's edit line directly in emulated memory. No position is cached:
 * GetEditLineSpan finds the line anew from the system variables, for edit mode or INPUT. A change
 * builds the complete new line as a string and passes it to WriteEditLine, which resizes the area,
 * stores the bytes, drops the selection and empties the typed-character queue. Callers therefore
 * set their own cursor and queue key codes after a write, not before it.
 */
#include "basic/edit_line.h"

#include <algorithm>

#include "basic/char_codes.h"
#include "basic/program_area.h"
#include "core/system_variables.h"
#include "core/machine.h"

namespace talvoc::basic {
namespace {

// Editor codes the ROM understands.
constexpr uint8_t kCodeEdit = 7, kCodeCursorDown = 10, kCodeCursorUp = 11, kCodeDelete = 12,
                  kCodeRedisplay = 14, kNoCode = 255;
// PC while the ROM stands at the trap after EDIT copied a line down.
constexpr uint16_t kEditTrapPC = 0x0FF0;
constexpr size_t kMaxTypedChars = 5;

// The first 13 from start, hidden numbers skipped, never past limit nor the
// last byte of memory (damaged pointers: the line then runs up to there).
uint16_t ScanForEnd(const Machine& m, uint32_t start, uint32_t limit, bool skipNumbers) {
  // Callers pass 0x10000 when the upper pointer is unusable; the cap keeps the result within 16
  // bits.
  limit = std::min<uint32_t>(limit, 0xFFFF);
  uint32_t a = start;
  while (a < limit && m.Memory[a] != kEndOfLine) a += (skipNumbers && m.Memory[a] == kHiddenNumber) ? 6 : 1;
  // Skipping a number steps six bytes and can overshoot: with limit 100 and a marker at 98, a
  // becomes 104 and 100 is returned.
  return static_cast<uint16_t>(std::max(start, std::min(a, limit)));
}

// Writes the line; an empty text empties it (the public writer refuses that).
bool WriteEditLine(Machine& m, std::string_view text) {
  const bool edit = IsEditMode(m);
  std::string t(text);
  // The evaluator's expressions (".5*2") are never lines to be numbered.
  if (edit && !m.EvaluatorRunning && !t.empty() && t[0] == '.' &&
      (!m.AutoListOption || *m.AutoListOption))
    t = AutoLineNumber(m, t);
  const size_t textLength = t.size();
  t.push_back(static_cast<char>(kEndOfLine));
  if (edit) t.push_back(static_cast<char>(kEndMarker));

  const uint16_t start = m.GetWord(edit ? sysvar::E_LINE : sysvar::WORKSP);
  const uint16_t oldEnd = m.GetWord(edit ? sysvar::WORKSP : sysvar::STKBOT);
  if (oldEnd < start) return false;
  const int32_t delta = static_cast<int32_t>(t.size()) - (oldEnd - start);
  // The bytes above move before the copy, or a longer line would overwrite them. Replacing "ab" (4
  // bytes with 13 and 128) by five characters (7 bytes) gives delta 3.
  if (!MoveAreaAndPointers(m, oldEnd, delta, start + 1u)) return false;
  std::copy(t.begin(), t.end(), m.Memory.begin() + start);

  if (edit) {
    size_t cursor = textLength;
    if (m.CPU.PC == kEditTrapPC) {
      cursor = 0;
      while (cursor < textLength && t[cursor] >= '0' && t[cursor] <= '9') ++cursor;
    }
    m.PutWord(sysvar::K_CUR, static_cast<uint16_t>(start + cursor));
  }
  // Read back from K_CUR because the INPUT path sets no cursor here; equal addresses mean no
  // selection.
  m.EditAnchor = m.GetWord(sysvar::K_CUR);
  m.TypedChars.clear();
  if (!m.EvaluatorRunning) {
    m.Host().RaiseDisplayWindow(m);
    m.Host().PostMainMessage(MainMessage::StatusBar);
  }
  return true;
}

}  // namespace

// The end is never below the start: both direct tests demand room for the terminators, and
// ScanForEnd returns at least start. Callers rely on this when they subtract or clamp.
EditLineSpan GetEditLineSpan(const Machine& m) {
  EditLineSpan s;
  if (IsEditMode(m)) {
    s.start = m.GetWord(sysvar::E_LINE);
    const uint16_t worksp = m.GetWord(sysvar::WORKSP);
    // The line's own end (13, 128 before WORKSP) also holds when hidden
    // numbers inside the line contain the byte 13.
    if (worksp >= s.start + 2u && m.Memory[worksp - 1] == kEndMarker &&
        m.Memory[worksp - 2] == kEndOfLine)
      s.end = static_cast<uint16_t>(worksp - 2);
    else
      s.end = ScanForEnd(m, s.start, worksp > s.start ? worksp : 0x10000u, true);
  } else {
    s.start = m.GetWord(sysvar::WORKSP);
    const uint16_t stkbot = m.GetWord(sysvar::STKBOT);
    // INPUT has no 128 after its 13, so only the byte below STKBOT is tested.
    if (stkbot >= s.start + 1u && m.Memory[stkbot - 1] == kEndOfLine)
      s.end = static_cast<uint16_t>(stkbot - 1);
    else
      s.end = ScanForEnd(m, s.start, stkbot > s.start ? stkbot : 0x10000u, false);
  }
  return s;
}

std::string GetEditLineText(Machine& m) {
  const EditLineSpan s = GetEditLineSpan(m);
  m.TypedChars.clear();
  return std::string(m.Memory.begin() + s.start, m.Memory.begin() + std::max(s.start, s.end));
}

bool SetEditLineText(Machine& m, std::string_view text) {
  // Counts as success. Code that may leave the line empty, such as removing a selection, calls
  // WriteEditLine instead.
  if (text.empty()) return true;
  return WriteEditLine(m, text);
}

uint16_t GetEditCursorOffset(const Machine& m) {
  return static_cast<uint16_t>(m.GetWord(sysvar::K_CUR) - GetEditLineSpan(m).start);
}

std::string GetEditStatementText(std::string_view text, size_t cursorOffset) {
  if (text.empty()) return {};
  const size_t from = cursorOffset > 0 ? cursorOffset - 1 : 0;
  // For "A:B:C", offset 2 searches from 1 and gives "A"; offset 3 searches from 2 and gives "A:B".
  // With no colon found, the whole text is kept.
  std::string s(text.substr(0, text.find(':', from)));
  while (!s.empty() && s.back() == ':') s.pop_back();
  return s;
}

uint8_t EditLineCursorKey(Machine& m, int key, bool shift, bool ctrl,
                          const std::function<void(int)>& recall) {
  if (!m.TypedChars.empty()) return kNoCode;
  const bool edit = IsEditMode(m);
  uint16_t start = GetEditLineSpan(m).start;
  // One past the closing 13 in both modes, so last - 1 is the furthest cursor position.
  const uint16_t last = edit ? static_cast<uint16_t>(m.GetWord(sysvar::WORKSP) - 1)
                             : m.GetWord(sysvar::STKBOT);
  const uint16_t cur = m.GetWord(sysvar::K_CUR);
  uint16_t moved = cur;
  uint8_t code = kNoCode;
  bool keepAnchor = shift;

  switch (key) {
    case KeyUp:
      if (cur >= start + 32u) moved = static_cast<uint16_t>(cur - 32);
      code = kCodeCursorUp;
      break;
    case KeyDown:
      // A screen row holds 32 characters. With the 13 at 140, last is 141: the cursor goes from
      // 105 to 137, but from 110 to 140, as 142 would leave the line.
      moved = cur + 32u < last ? static_cast<uint16_t>(cur + 32) : static_cast<uint16_t>(last - 1);
      code = kCodeCursorDown;
      break;
    case KeyHome:
    case KeyEnd:
      if (ctrl) {
        const std::vector<LineRecord> lines = ProgramLines(m);
        if (!lines.empty()) {
          const bool home = key == KeyHome;
          m.PutWord(sysvar::E_PPC, home ? lines.front().number : lines.back().number);
          QueueTypedChar(m, home ? kCodeCursorUp : kCodeCursorDown);
        }
        // Leaves before K_CUR and the anchor are touched; the ROM gets its code from the queue,
        // not from the return value.
        return kNoCode;
      }
      moved = key == KeyHome ? start : static_cast<uint16_t>(last - 1);
      code = kCodeRedisplay;
      break;
    case KeyPageUp:
    case KeyPageDown:
      if (recall) recall(key == KeyPageUp ? -1 : +1);
      // The recall may have rewritten the line, so its start is read again. The old anchor
      // belonged to the previous text and is dropped even with Shift held.
      start = GetEditLineSpan(m).start;
      moved = start;
      code = kCodeRedisplay;
      keepAnchor = false;
      break;
    default:
      return kNoCode;
  }
  m.PutWord(sysvar::K_CUR, moved);
  if (!keepAnchor) m.EditAnchor = moved;
  return code;
}

EditSelectionRange EditSelection(const Machine& m) {
  const uint16_t cur = m.GetWord(sysvar::K_CUR);
  const uint16_t anchor = m.EditAnchor;
  return {std::min(cur, anchor), std::max(cur, anchor)};
}

bool IsEditCharSelected(const Machine& m, uint16_t address) {
  const EditSelectionRange r = EditSelection(m);
  return address >= r.lo && address < r.hi;
}

bool InsertIntoEditLine(Machine& m, std::string_view text, size_t pos) {
  std::string line = GetEditLineText(m);
  // Positions 0 and 1 both insert at the front, and one past the end appends: "C" at position 3 of
  // "ABD" gives "ABCD".
  const size_t at = std::min(pos > 0 ? pos - 1 : 0, line.size());
  line.insert(at, text);
  return SetEditLineText(m, line);
}

void ReplaceEditSelection(Machine& m, std::string_view text) {
  if (!IsLowerScreenActive(m)) return;
  const EditLineSpan span = GetEditLineSpan(m);
  if (span.end <= span.start) return;  // the line is empty
  const EditSelectionRange sel = EditSelection(m);
  if (sel.empty() || sel.lo < span.start || sel.hi > span.end) return;

  // Copied straight from memory, because GetEditLineText would empty the typed-character queue
  // even if the write then failed.
  const std::string line(m.Memory.begin() + span.start, m.Memory.begin() + span.end);
  const size_t lo = sel.lo - span.start;
  const size_t hi = sel.hi - span.start;
  std::string replaced = line.substr(0, lo);
  replaced.append(text);
  replaced.append(line, hi);
  if (!WriteEditLine(m, replaced)) return;
  // Set after the write, which puts the cursor at the end of the text in edit mode.
  m.PutWord(sysvar::K_CUR, sel.lo);
  m.EditAnchor = sel.lo;
}

void RemoveEditSelection(Machine& m) { ReplaceEditSelection(m, {}); }

void DeleteEditSelection(Machine& m) {
  if (!IsEditMode(m)) {
    // INPUT: the ROM's own keys. DELETE takes the selection (the editor's
    // trap removes it); EDIT clears the whole line, as on the machine.
    QueueTypedChar(m, EditSelection(m).empty() ? kCodeEdit : kCodeDelete);
    return;
  }
  if (EditSelection(m).empty()) {
    // SetEditLineText ignores an empty text, so the line becomes one space and the queued DELETE
    // takes that away.
    SetEditLineText(m, " ");
    QueueTypedChar(m, kCodeDelete);
    return;
  }
  RemoveEditSelection(m);
  // Drops the selection even when RemoveEditSelection returned without changing the line.
  m.EditAnchor = m.GetWord(sysvar::K_CUR);
  QueueTypedChar(m, kCodeRedisplay);
}

std::string GetPastedLine(const Machine& m, size_t i) {
  return i < m.PasteLines.size() ? m.PasteLines[i] : std::string();
}

std::string AutoLineNumber(const Machine& m, std::string_view text) {
  if (text.empty() || text[0] != '.') return std::string(text);
  const uint16_t prog = m.GetWord(sysvar::PROG);
  const uint16_t a = FindStatementAddress(m, m.GetWord(sysvar::E_PPC), 1, prog);
  // Stays -1 while no number fits, and the text then keeps its dot.
  int number = -1;
  LineRecord here;
  if (!ReadLineRecord(m, a, here)) {
    if (a >= m.GetWord(sysvar::VARS)) number = 10;  // empty program
  } else {
    const int l = here.number;
    LineRecord next;
    if (!ReadLineRecord(m, here.end(), next)) {
      // After the last line, 9980 gives 9990, but 9989 gives none because 9999 is not accepted.
      if (l + 10 < 9999) number = l + 10;
    } else if (next.number > l) {
      const int n = std::min(l + (next.number - l) / 2, l + 10);
      if (n != l && n != next.number) number = n;
    }
  }
  if (number < 0) return std::string(text);
  return std::to_string(number) + std::string(text.substr(1));
}

void QueueTypedChar(Machine& m, uint8_t c) {
  // With interrupts disabled only the last key stays. A frame ends with its
  // interrupt just taken (interrupts off at the handler's first
  // instruction): keys typed there, between frames, are all kept.
  const TCPUState& cpu = m.CPU;
  // In interrupt mode 2 the handler's address is read from the word at I * 256 + 255; the other
  // modes use 0038h.
  const uint16_t handler = cpu.IntMode == 2 ? m.GetWord(static_cast<uint16_t>((cpu.I << 8) | 0xFF)) : 0x0038;
  if (cpu.IFF == 0 && cpu.PC != handler) m.TypedChars.clear();
  m.TypedChars.push_back(static_cast<char>(c));
  // Cutting back to five drops the newest character, not the oldest.
  if (m.TypedChars.size() > kMaxTypedChars) m.TypedChars.resize(kMaxTypedChars);
}

}  // namespace talvoc::basic
