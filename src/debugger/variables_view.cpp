/*
 * Turns the bytes of the BASIC variables area into rows of text and writes edited values back into
 * machine memory. ListVariables walks the records and stores absolute addresses in the rows; the
 * edit functions rely on them, so the rows have to be listed afresh once memory has moved. Edit
 * text goes through the evaluator first, and a refusal comes back as a DialogMessage before memory
 * is touched. SpecialVarEdit keeps a record's start, its layout and a backup: EditArray or
 * EditFORVariable has to succeed before its other methods mean anything, and Restore copies the
 * backup back.
 */
#include "debugger/variables_view.h"

#include <cctype>
#include <cmath>

#include "basic/char_codes.h"
#include "basic/evaluator.h"
#include "basic/program_area.h"
#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "core/machine.h"
#include "core/system_variables.h"
#include "debugger/debug_log.h"
#include "ide/window_helpers.h"

namespace talvoc::debugger {

namespace {

std::string NumberAt(const Machine& m, uint32_t address) {
  std::string bytes(5, '\0');
  // The address wraps at 64 KB, so a number starting at 0xFFFE takes its last three bytes from 0,
  // 1 and 2.
  for (int i = 0; i < 5; ++i) bytes[i] = static_cast<char>(m.Memory[(address + i) & 0xFFFF]);
  return FloatToStrDot(static_cast<double>(basic::SpectrumToFloat(bytes)));
}

std::string DimsText(const std::vector<uint16_t>& dims, const char* separator) {
  std::string text;
  for (size_t i = 0; i < dims.size(); ++i) {
    if (i) text += separator;
    text += std::to_string(dims[i]);
  }
  return text;
}

// Stops at the end of memory instead of wrapping, so the result can be shorter than length.
std::string Bytes(const Machine& m, uint32_t address, uint32_t length) {
  std::string s;
  s.reserve(length);
  for (uint32_t i = 0; i < length && address + i < 0x10000; ++i) s.push_back(static_cast<char>(m.Memory[address + i]));
  return s;
}

void WriteBytes(Machine& m, uint32_t address, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size() && address + i < 0x10000; ++i)
    m.Memory[address + i] = static_cast<uint8_t>(bytes[i]);
}

// Evaluates text for a numeric edit: the value, or the refusal.
DialogMessage EvaluateNumber(basic::ExpressionEvaluator* evaluator, Machine& m, std::string_view text,
                             long double& value) {
  // On a refusal value keeps what it held; an empty DialogMessage means the text was accepted.
  const EvaluatedText v = EvaluateToText(evaluator, m, text);
  if (v.isError) return {v.text, "Input Error"};
  if (!v.isNumber) return {"Numeric value required", "Type error"};
  value = v.value;
  return {};
}

// Evaluates text for a string edit: the Spectrum codes, or the refusal.
DialogMessage EvaluateString(basic::ExpressionEvaluator* evaluator, Machine& m, std::string_view text,
                             std::string& codes) {
  const EvaluatedText v = EvaluateToText(evaluator, m, text);
  if (v.isError) return {v.text, "Input Error"};
  if (v.isNumber) return {"String value required", "Type error"};
  // The evaluator's text is in escaped form; turning it back into codes here makes the size the
  // callers use a count of Spectrum bytes.
  codes = basic::UnescapeSpectrumText(v.text);
  return {};
}

}  // namespace

std::vector<VariableRow> ListVariables(const Machine& m) {
  std::vector<VariableRow> rows;
  if (m.EmuState == esStarting) return rows;
  const std::span<const uint8_t> area = basic::VariablesArea(m);
  const uint32_t base = m.GetWord(sysvar::VARS);
  for (const basic::VariableRecord& v : basic::VariableRecords(area)) {
    VariableRow row;
    row.Name = v.name;
    row.Kind = v.kind;
    row.Address = static_cast<uint16_t>(base + v.offset);
    // Kept in 32 bits, because a record that ends at the top of memory has End 65536, which would
    // become 0 in 16 bits.
    row.End = base + v.offset + v.length;
    const uint32_t data = base + v.data;
    switch (v.kind) {
      case basic::VarKind::String:
        row.Type = "String";
        row.Contents = "\"" + basic::EscapeSpectrumText(Bytes(m, data, v.dataLength)) + "\"";
        break;
      case basic::VarKind::Number:
      case basic::VarKind::LongNumber:
        row.Type = "Numeric";
        row.Contents = NumberAt(m, data);
        break;
      case basic::VarKind::NumberArray: {
        row.Type = "NumArray (" + DimsText(v.dims, ", ") + ")";
        // Only the elements the record holds, whatever its sizes claim.
        for (uint32_t p = 0; p + 5 <= v.dataLength; p += 5) {
          if (p) row.Contents += ", ";
          row.Contents += NumberAt(m, data + p);
        }
        break;
      }
      case basic::VarKind::CharArray:
        row.Type = "StrArray (" + DimsText(v.dims, ", ") + ")";
        row.Contents = basic::EscapeSpectrumText("\"" + Bytes(m, data, v.dataLength) + "\"");
        break;
      case basic::VarKind::ForLoop:
        row.Type = "FOR Var";
        // Value, limit and step take five bytes each, then come the line number, low byte first,
        // and the statement. Bytes 10, 0 and 2 after the step print as [10:2].
        row.Contents = NumberAt(m, data) + " TO " + NumberAt(m, data + 5) + " STEP " + NumberAt(m, data + 10) +
                       " [" + std::to_string(m.Memory[(data + 15) & 0xFFFF] | m.Memory[(data + 16) & 0xFFFF] << 8) +
                       ":" + std::to_string(m.Memory[(data + 17) & 0xFFFF]) + "]";
        break;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

namespace {

// Only "$", digits and upper-case letters of a name count.
std::string KeptName(std::string_view name) {
  std::string kept;
  for (char c : name)
    if (c == '$' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) kept.push_back(c);
  return kept;
}


}  // namespace

bool VarExists(const std::vector<VariableRow>& rows, std::string_view name) {
  // The rows' names are upper-cased but the sought name is merely filtered, so it has to arrive in
  // upper case: "A $" finds the row a$.
  const std::string kept = KeptName(name);
  for (const VariableRow& row : rows)
    if (basic::UpperAsciiText(row.Name) == kept) return true;
  return false;
}

void VariableNames::Build(const std::vector<VariableRow>& rows) {
  // Clearing first makes the set mirror the latest rows alone; it does not follow later changes
  // until Build runs again.
  upper_.clear();
  for (const VariableRow& row : rows) upper_.insert(basic::UpperAsciiText(row.Name));
}

bool VariableNames::Exists(std::string_view name) const { return upper_.count(KeptName(name)) != 0; }

std::string EditStartText(const VariableRow& row) {
  return row.Contents;  // numbers as shown; strings already between quotes
}

// The row must be a plain number. In a FOR record the last five bytes are the end of the step, the
// line and the statement.
DialogMessage EditNumberVariable(basic::ExpressionEvaluator* evaluator, Machine& m, const VariableRow& row,
                                 std::string_view text) {
  long double value = 0;
  if (DialogMessage refused = EvaluateNumber(evaluator, m, text, value); refused.Refused()) return refused;
  const std::string bytes = basic::FloatToSpectrum(value);
  // A result of another length means the value has no five-byte form, so it is refused before the
  // record is touched.
  if (bytes.size() != 5) return {"6 Number too big", "Input Error"};
  // The value is the record's last five bytes (after the letter or the name).
  WriteBytes(m, static_cast<uint32_t>(row.End) - 5, bytes);
  return {};
}

DialogMessage EditStringVariable(basic::ExpressionEvaluator* evaluator, Machine& m, const VariableRow& row,
                                 std::string_view text) {
  std::string codes;
  if (DialogMessage refused = EvaluateString(evaluator, m, text, codes); refused.Refused()) return refused;
  if (codes.size() > 0xFFFF) return {std::string(kOutOfMemory), "Input Error"};
  // The string's length word follows the letter, and its text starts at Address + 3. Going from
  // "abc" to "hello" gives a distance of 2; a shorter text gives a negative one.
  const int32_t oldLength = m.GetWord(static_cast<uint16_t>(row.Address + 1));
  const int32_t distance = static_cast<int32_t>(codes.size()) - oldLength;
  // Room is adjusted before the text is written: otherwise a longer text would overwrite the next
  // record, and a refusal would come too late to leave the string as it was.
  if (distance != 0 && !basic::MakeRoom(m, static_cast<uint16_t>(row.End), distance)) return {std::string(kOutOfMemory), "Input Error"};
  WriteBytes(m, row.Address + 3u, codes);
  m.PutWord(static_cast<uint16_t>(row.Address + 1), static_cast<uint16_t>(codes.size()));
  return {};
}

// The address must be the first byte of an array record. Members are set after the last check, so
// a false return leaves an earlier target in place.
bool SpecialVarEdit::EditArray(const Machine& m, uint16_t address) {
  const uint16_t vars = m.GetWord(sysvar::VARS);
  if (address < vars) return false;
  const std::span<const uint8_t> area = basic::VariablesArea(m);
  for (const basic::VariableRecord& v : basic::VariableRecords(area)) {
    if (vars + v.offset != address) continue;
    if (v.kind != basic::VarKind::NumberArray && v.kind != basic::VarKind::CharArray) return false;
    isFor_ = false;
    numeric_ = v.kind == basic::VarKind::NumberArray;
    title_ = v.name.substr(0, 1) + (numeric_ ? "(" : "$(") + DimsText(v.dims, ",") + ")";
    start_ = static_cast<uint16_t>(vars + v.data);
    // The last dimension of a character array is the length of its strings: a$(3,4) with 12 data
    // bytes gives 3 elements of 4. The fallback to 1 keeps the division below from dividing by
    // zero.
    elementLength_ = numeric_ ? 5 : (v.dims.empty() || v.dims.back() == 0 ? 1 : v.dims.back());
    const uint32_t count = v.dataLength / elementLength_;
    length_ = count * elementLength_;
    backup_.assign(m.Memory.begin() + start_, m.Memory.begin() + start_ + length_);
    rows_.clear();
    for (uint32_t i = 0; i < count; ++i) rows_.push_back(ElementText(m, static_cast<int>(i)));
    return true;
  }
  return false;
}

bool SpecialVarEdit::EditFORVariable(const Machine& m, uint16_t address) {
  // The 19 bytes of the record must fit below 64 KB, so 65517 is the last possible start. The top
  // three bits, all set, mark a FOR variable.
  if (address > 0x10000 - 19 || (m.Memory[address] >> 5) != 7) return false;
  isFor_ = true;
  numeric_ = true;
  // The low five bits hold the letter: 0xE9 gives 9, and 9 + 0x60 is "i".
  title_ = std::string(1, static_cast<char>((m.Memory[address] & 0x1F) + 0x60));
  start_ = address;
  length_ = 19;
  elementLength_ = 19;
  backup_.assign(m.Memory.begin() + address, m.Memory.begin() + address + 19);
  // FOR fields are read from memory by ForField, not cached. With no rows, SetElement also ignores
  // calls for a FOR variable.
  rows_.clear();
  return true;
}

std::string SpecialVarEdit::ElementText(const Machine& m, int row) const {
  const uint32_t at = start_ + elementLength_ * static_cast<uint32_t>(row);
  if (numeric_) return NumberAt(m, at);
  return "\"" + basic::EscapeSpectrumText(Bytes(m, at, elementLength_)) + "\"";
}

std::string SpecialVarEdit::ForField(const Machine& m, int which) const {
  switch (which) {
    case 1: return NumberAt(m, start_ + 1u);
    case 2: return NumberAt(m, start_ + 6u);
    case 3: return NumberAt(m, start_ + 11u);
    case 4: return std::to_string(m.GetWord(static_cast<uint16_t>(start_ + 16)));
    default: return std::to_string(m.Memory[static_cast<uint16_t>(start_ + 18)]);
  }
}

DialogMessage SpecialVarEdit::SetElement(basic::ExpressionEvaluator* evaluator, Machine& m, int row,
                                         std::string_view text) {
  // A row out of range writes nothing, yet returns the same empty message as a success.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  const uint32_t at = start_ + elementLength_ * static_cast<uint32_t>(row);
  if (numeric_) {
    long double value = 0;
    if (DialogMessage refused = EvaluateNumber(evaluator, m, text, value); refused.Refused()) return refused;
    const std::string bytes = basic::FloatToSpectrum(value);
    if (bytes.size() != 5) return {"6 Number too big", "Input Error"};
    WriteBytes(m, at, bytes);
  } else {
    std::string codes;
    if (DialogMessage refused = EvaluateString(evaluator, m, text, codes); refused.Refused()) return refused;
    // Elements have a fixed length, so the text is padded or cut to fit: with length 4, "ab" gains
    // two spaces and "abcdef" becomes "abcd".
    codes.resize(elementLength_, ' ');
    WriteBytes(m, at, codes);
  }
  // Read back from memory, so the row shows the value as stored, not as typed.
  rows_[row] = ElementText(m, row);
  return {};
}

DialogMessage SpecialVarEdit::UpdateFORParameter(basic::ExpressionEvaluator* evaluator, Machine& m, int which,
                                                 std::string_view text) {
  long double value = 0;
  if (DialogMessage refused = EvaluateNumber(evaluator, m, text, value); refused.Refused()) return refused;
  if (which >= 1 && which <= 3) {
    const std::string bytes = basic::FloatToSpectrum(value);
    if (bytes.size() != 5) return {"6 Number too big", "Input Error"};
    WriteBytes(m, start_ + 1u + 5u * static_cast<uint32_t>(which - 1), bytes);
    return {};
  }
  // Line and statement keep their low 16 and 8 bits, whatever the size of
  // the value.
  const double modulus = which == 4 ? 65536.0 : 256.0;
  // Rounds first, then wraps: statement 300 becomes 44, and line -1 becomes 65535 once the modulus
  // is added.
  double wrapped = std::fmod(std::nearbyint(static_cast<double>(value)), modulus);
  if (wrapped < 0) wrapped += modulus;
  // An infinite value turns into NaN in fmod, and converting that to an integer is undefined.
  if (!std::isfinite(wrapped)) wrapped = 0;
  const auto n = static_cast<uint32_t>(wrapped);
  if (which == 4)
    m.PutWord(static_cast<uint16_t>(start_ + 16), static_cast<uint16_t>(n));
  else
    m.Memory[static_cast<uint16_t>(start_ + 18)] = static_cast<uint8_t>(n);
  return {};
}

// Copies to the original addresses, so the record must not have moved since the editor opened. The
// edits of this class keep its size.
void SpecialVarEdit::Restore(Machine& m) const {
  for (size_t i = 0; i < backup_.size(); ++i) m.Memory[static_cast<uint16_t>(start_ + i)] = backup_[i];
}

}  // namespace talvoc::debugger
