#include "ide/listing_editor.h"

#include <algorithm>

#include "basic/program_area.h"
#include "basic/spectrum_number.h"
#include "core/system_variables.h"
#include "basic/tokeniser.h"
#include "core/machine.h"
#include "files/settings.h"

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

bool ListingEditor::RunHasTheKeys() const { return MachineRunning() && m_.EmuState != esStarting; }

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

std::optional<std::pair<int, int>> ListingEditor::LineAtCursor() const {
  // A row that starts with a number (line 0 of a loader too) is its line;
  // on an empty row the cursor's line is the one above, which it is not on.
  if (ide::LineNumberAt(EditText, ide::LineStartOf(EditText, CursorPos)) >= 0)
    return std::pair{CursorLine, CursorStatement};
  return std::nullopt;
}

std::optional<std::pair<int, int>> ListingEditor::BreakpointLineAtCursor() const {
  if (const auto at = LineAtCursor()) return at;
  if (const int above = ide::NumberedLineAbove(EditText, CursorPos); above > 0) return std::pair{above, 1};
  return std::nullopt;
}

int ListingEditor::StatementStartOfCursor() const {
  return StatementAtPos(EditText, CursorPos).StatementStart;
}

// ---- Rebuilding from memory -----------------------------------------------------------

std::string ProgramListingText(const Machine& m) {
  std::string text;
  for (const basic::LineRecord& r : basic::ProgramLines(m)) {
    // The body with its 13 (one is added to a line that has none): the
    // detokeniser keeps what stands before it.
    std::string body(m.Memory.begin() + r.body(), m.Memory.begin() + r.bodyEnd);
    body += '\r';
    text += std::to_string(r.number);
    text += ' ';
    text += basic::DeTokeniseLine(body);
  }
  if (text.empty()) text = "\r";
  if (text.back() != '\r') text += '\r';
  return text;
}

void ListingEditor::RebuildListing() {
  StatementRows = true;
  EditText = ProgramListingText(m_);
  // The text is what memory holds: moving off a line must not write it
  // back (that would re-store numbers that were not typed).
  LineEdited = false;
  UpdateParseText();
  ErrorCursor = false;
  host_->RefreshBreakpoints();
  ListingCopy = EditText;
  // The rows typed are gone: the text is what memory holds.
  ForgetRowEdits();
  Settle();
}

}  // namespace talvoc::ide
