/*
 * Moves text between the edit line and escaped clipboard text. Copying reads the bytes straight
 * from emulated memory, and cutting copies before it deletes. A single pasted line is inserted in
 * place; of several, the first replaces the edit line and the others wait in PasteLines. Key codes
 * are queued after the line is written, since a write empties the queue.
 */
#include "basic/edit_clipboard.h"

#include <algorithm>

#include "basic/edit_line.h"
#include "basic/spectrum_text.h"
#include "core/system_variables.h"
#include "core/machine.h"

namespace talvoc::basic {
namespace {

constexpr uint8_t kCodeCursorRight = 9, kCodeEnter = 13;

// Lines of decoded text split at CR; a last line without CR counts when it
// is not empty.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\r', pos);
    if (eol == std::string_view::npos) {
      lines.emplace_back(text.substr(pos));
      break;
    }
    lines.emplace_back(text.substr(pos, eol - pos));
    pos = eol + 1;
  }
  return lines;
}

}  // namespace

std::string CopyEditLine(const Machine& m) {
  const EditLineSpan span = GetEditLineSpan(m);
  uint16_t lo = span.start, hi = span.end;
  const EditSelectionRange sel = EditSelection(m);
  if (!sel.empty()) {
    // Clamping keeps the copy inside the line; a selection wholly outside it gives an empty text.
    lo = std::clamp(sel.lo, span.start, span.end);
    hi = std::clamp(sel.hi, span.start, span.end);
  }
  return EscapeSpectrumText(std::string_view(reinterpret_cast<const char*>(m.Memory.data()) + lo, hi - lo));
}

std::string CutEditLine(Machine& m) {
  std::string text = CopyEditLine(m);
  DeleteEditSelection(m);
  return text;
}

void PasteIntoEditLine(Machine& m, std::string_view clipboardText) {
  m.PasteLines.clear();
  std::vector<std::string> lines = SplitLines(UnescapePastedText(clipboardText));
  if (lines.empty()) return;

  if (lines.size() == 1) {
    const std::string& line = lines.front();
    if (line.empty()) return;
    if (!EditSelection(m).empty()) RemoveEditSelection(m);
    const uint16_t k = m.GetWord(sysvar::K_CUR);
    if (!InsertIntoEditLine(m, line, GetEditCursorOffset(m) + 1u)) return;
    // The write can move K_CUR, so this counts from the k read before it, one short because the
    // queued cursor-right adds the last step: k = 100 and 4 characters give 103, then 104.
    const uint16_t cursor = static_cast<uint16_t>(k + line.size() - 1);
    m.PutWord(sysvar::K_CUR, cursor);
    m.EditAnchor = cursor;
    QueueTypedChar(m, kCodeCursorRight);
    return;
  }

  m.PasteLines.assign(lines.begin() + 1, lines.end());
  m.PasteLines.emplace_back();
  SetEditLineText(m, lines.front());
  QueueTypedChar(m, kCodeEnter);
}

}  // namespace talvoc::basic
