#include "ide/listing_editor.h"

#include <algorithm>

#include "basic/program_area.h"
#include "basic/spectrum_number.h"
#include "core/system_variables.h"
#include "basic/tokeniser.h"
#include "core/machine.h"
#include "files/settings.h"
#include "platform/gcc_warnings.h"

namespace talvoc::ide {

ListingEditor::ListingEditor(Machine& m, Settings& settings, ListingEditorHost* host)
    : m_(m), settings_(settings), host_(host ? host : &nullHost_),
      exact_(std::make_unique<basic::ExactLiteralConverter>()) {
  UpdateEditorColours();
}

ListingEditor::~ListingEditor() = default;

void ListingEditor::SetHost(ListingEditorHost* host) { host_ = host ? host : &nullHost_; }

void ListingEditor::SetLiteralConverter(basic::LiteralConverter* literals) { literals_ = literals; }

basic::LiteralConverter& ListingEditor::Literals() { return literals_ ? *literals_ : *exact_; }

bool ListingEditor::ProgramActive() const { return m_.ProgramActive != 0; }

bool ListingEditor::MachineRunning() const { return m_.CPU.Running != 0; }

int ListingEditor::Cell() const { return 8 * std::max(1, settings_.Opt_FontScale); }

void ListingEditor::InsertAt(int pos, std::string_view text) {
  pos = std::clamp(pos, 1, TextLength(EditText) + 1);
  EditText.insert(static_cast<size_t>(pos - 1), text);
}

void ListingEditor::DeleteAt(int pos, int count) {
  const int n = TextLength(EditText);
  if (pos < 1 || pos > n || count <= 0) return;
  count = std::min(count, n - pos + 1);
  EditText.erase(static_cast<size_t>(pos - 1), static_cast<size_t>(count));
}

// ---- Cursor -----------------------------------------------------------------------

void ListingEditor::UpdateCursorPos(int pos, bool extend) {
  const int n = TextLength(EditText);
  pos = std::min(pos, n);
  pos = std::max(pos, 1);
  CursorPos = pos;
  const StatementAt at = StatementAtPos(EditText, pos);
  CursorLine = at.Line;
  CursorStatement = at.Statement;
  if (extend) {
    if (!ProgramActive()) SelLength = CursorPos - SelAnchor;
  } else {
    SelAnchor = CursorPos;
    SelLength = 0;
  }
  PredictionShown = false;
  SetStatusText(at.StatementStart);
}

void ListingEditor::SetStatusText(int statementStart) {
  const uint16_t line = static_cast<uint16_t>(std::clamp(CursorLine, 0, 65535));
  uint16_t address = basic::FindStatementAddress(m_, line, CursorStatement, 0);
  if (address < 16384) address = m_.GetWord(sysvar::PROG);
  const int column = CursorPos - statementStart + 1;
  StatusText = "Project " + host_->ProjectName() + ", Line " + std::to_string(CursorLine) + ":" +
               std::to_string(CursorStatement) + ", Char " + std::to_string(column) +
               ", Address " + std::to_string(address) + " ";
  host_->StatusTextChanged();
}

std::string ListingEditor::GetCurrentEditorLine() const {
  const int start = std::max(1, CursorLineStart);
  int stop = StatementEnd(EditText, start);
  if (PredictionShown) stop = std::min(stop, SelAnchor);
  std::string text;
  if (stop > start) text = EditText.substr(static_cast<size_t>(start - 1), static_cast<size_t>(stop - start));
  while (!text.empty() && text.front() == '\r') text.erase(text.begin());
  while (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

int ListingEditor::StatementStartOfCursor() const {
  return StatementAtPos(EditText, CursorPos).StatementStart;
}

// ---- Rebuilding from memory -----------------------------------------------------------

std::string ProgramListingText(const Machine& m) {
  std::string text;
  const uint32_t prog = m.GetWord(sysvar::PROG);
  const uint32_t vars = m.GetWord(sysvar::VARS);
  uint32_t a = prog;
  while (vars > prog && a + 4 <= vars) {
    const int number = m.Memory[a] * 256 + m.Memory[a + 1];
    const uint32_t length = m.Memory[a + 2] | (m.Memory[a + 3] << 8);
    const uint32_t bodyStart = a + 4;
    const uint32_t bodyEnd = std::min<uint32_t>(bodyStart + length, vars);
    std::string body(m.Memory.begin() + bodyStart, m.Memory.begin() + bodyEnd);
    text += std::to_string(number);
    text += ' ';
    // A damaged record (no closing 13, or running past VARS) ends the walk.
    if (body.empty() || body.back() != '\r' || bodyStart + length > vars) {
      text += body;
      break;
    }
    text += basic::DeTokeniseLine(body);
    a = bodyStart + length;
  }
  TALVOC_STD_FALSE_POSITIVES_OFF
  if (text.empty()) text = "\r";
  TALVOC_STD_FALSE_POSITIVES_ON
  if (text.back() != '\r') text += '\r';
  return text;
}

void ListingEditor::RebuildListing() {
  StatementRows = true;
  const std::string old = EditText;
  std::string text = ProgramListingText(m_);
  if (text != old && !old.empty()) {
    EditText = old;
    SaveUndo();
  }
  EditText = std::move(text);
  // The text is what memory holds: moving off a line must not write it
  // back (that would re-store numbers that were not typed).
  LineEdited = false;
  UpdateParseText();
  ErrorCursor = false;
  host_->RefreshBreakpoints();
  ListingCopy = EditText;
}

}  // namespace talvoc::ide
