// The BASIC variables as the Variables window lists them, and their edits:
// numbers and strings in place (a string that grows makes room the way the
// ROM does), array elements and FOR loop fields in the special editor,
// which can put every byte it changed back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "basic/variables_area.h"
#include "debugger/basic_breakpoints.h"

namespace talvoc {
class Machine;
}
namespace talvoc::basic {
class ExpressionEvaluator;
}

namespace talvoc::debugger {

struct VariableRow {
  std::string Name;      // "a$", "total"
  std::string Type;      // "String", "Numeric", "NumArray (3, 4)", "StrArray (2)", "FOR Var"
  std::string Contents;
  basic::VarKind Kind = basic::VarKind::Number;
  uint16_t Address = 0;  // of the record's first byte
  uint32_t End = 0;      // of the byte after it
};

// The variables from VARS, walked no further than the edit line or the end
// of memory; empty while the ROM starts up.
std::vector<VariableRow> ListVariables(const Machine& m);
// Whether a variable of that name is listed (only "$", digits and letters
// of name count; compared in upper case).
bool VarExists(const std::vector<VariableRow>& rows, std::string_view name);

// The listed names, upper-cased, for the listing's many look-ups.
class VariableNames {
 public:
  void Build(const std::vector<VariableRow>& rows);
  bool Exists(std::string_view name) const;

 private:
  std::unordered_set<std::string> upper_;
};

inline constexpr std::string_view kOutOfMemory = "4 Out of memory";

// A new value for a number or a string row (the text a BASIC expression).
// Nothing is written when it is refused.
DialogMessage EditNumberVariable(basic::ExpressionEvaluator* evaluator, Machine& m, const VariableRow& row,
                                 std::string_view text);
DialogMessage EditStringVariable(basic::ExpressionEvaluator* evaluator, Machine& m, const VariableRow& row,
                                 std::string_view text);
// The first text of the edit: the number's contents, or the string between
// quotes.
std::string EditStartText(const VariableRow& row);

// The special editor of an array or a FOR control variable.
class SpecialVarEdit {
 public:
  // Prepare from the record at address (false when it is neither).
  bool EditArray(const Machine& m, uint16_t address);
  bool EditFORVariable(const Machine& m, uint16_t address);

  bool IsFor() const { return isFor_; }
  bool Numeric() const { return numeric_; }
  // "a$(3,4)", "b(2)", or the FOR variable's letter.
  const std::string& Title() const { return title_; }
  // Array rows: the elements' texts (string elements between quotes).
  const std::vector<std::string>& Rows() const { return rows_; }
  // FOR fields 1-5: value, limit, step, line, statement.
  std::string ForField(const Machine& m, int which) const;

  // Enter on an array row; the row's new text on success.
  DialogMessage SetElement(basic::ExpressionEvaluator* evaluator, Machine& m, int row, std::string_view text);
  DialogMessage UpdateFORParameter(basic::ExpressionEvaluator* evaluator, Machine& m, int which,
                                   std::string_view text);
  // Cancel: every byte back as it was when the editor opened.
  void Restore(Machine& m) const;

  uint16_t Start() const { return start_; }
  uint32_t Length() const { return length_; }

 private:
  std::string ElementText(const Machine& m, int row) const;

  bool isFor_ = false;
  bool numeric_ = false;
  std::string title_;
  std::vector<std::string> rows_;
  uint16_t start_ = 0;
  uint32_t length_ = 0;
  uint32_t elementLength_ = 1;
  std::vector<uint8_t> backup_;
};

}  // namespace talvoc::debugger
