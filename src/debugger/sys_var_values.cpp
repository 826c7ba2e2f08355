/*
 * Turns the system variables in emulated memory into text for display and writes edited values
 * back. Every function takes a row index into SysVarTable, which supplies the address and the
 * size, and the size decides both the format and whether a row can be edited as a number. Values
 * are read from memory at each call and nothing is cached. EditSysVar is the one function here
 * that writes to the machine itself.
 */
#include "debugger/sys_var_values.h"

#include <array>
#include <cmath>

#include "core/machine.h"
#include "debugger/debug_log.h"
#include "debugger/sys_var_table.h"

namespace talvoc::debugger {

namespace {

// One sentence for each row of SysVarTable, in the same order. The compiler rejects too many
// entries, but with too few the last rows would silently get an empty text.
constexpr std::array<std::string_view, 71> kDescriptions = {
    "Used in reading the keyboard.",
    "Stores newly pressed key.",
    "Time (in 50ths of a second) that a key must be held down before it repeats.",
    "Delay (in 50ths of a second) between successive repeats of a key held down.",
    "Address of arguments of a user-defined function being evaluated, else 0.",
    "Stores the second byte of colour controls entered from the keyboard.",
    "Stores bytes of colour, AT and TAB controls going to the television.",
    "Addresses of channels attached to streams.",
    "256 less than the address of the character set.",
    "Length of the warning buzz.",
    "Length of the keyboard click.",
    "One less than the report code.",
    "Various flags to control the BASIC system.",
    "Flags associated with the television.",
    "Address of the item on the machine stack to be used as the error return.",
    "Address of the return address from the automatic listing.",
    "Specifies K, L, C, E or G cursor.",
    "Line to be jumped to.",
    "Statement number in the line to be jumped to.",
    "Line number of the statement currently being executed.",
    "Number within the line of the statement being executed.",
    "Border colour times 8; also the attributes of the lower screen.",
    "Number of the current line (with the program cursor).",
    "Address of variables.",
    "Address of the variable in an assignment.",
    "Address of channel data.",
    "Address of the information currently used for input and output.",
    "Address of the BASIC program.",
    "Address of the next line in the program.",
    "Address of the terminator of the last DATA item.",
    "Address of the command being typed in.",
    "Address of the cursor.",
    "Address of the next character to be interpreted.",
    "Address of the character after the ? marker.",
    "Address of the temporary work space.",
    "Address of the bottom of the calculator stack.",
    "Address of the start of spare space.",
    "Calculator's b register.",
    "Address of the area used for the calculator's memory.",
    "More flags.",
    "The number of lines (including one blank line) in the lower part of the screen.",
    "The number of the top program line in automatic listings.",
    "Line number to which CONTINUE jumps.",
    "Number within the line of the statement to which CONTINUE jumps.",
    "Various flags used by INPUT.",
    "Length of the string type destination in an assignment.",
    "Address of the next item in the syntax table.",
    "The seed for RND.",
    "Counts the frames displayed on the television.",
    "Address of the first user-defined graphic.",
    "x-coordinate of the last point plotted.",
    "y-coordinate of the last point plotted.",
    "Column number of the printer position.",
    "Less significant byte of the address of the next position for LPRINT to print at.",
    "Not used.",
    "Column and line number of the end of the input buffer.",
    "Address in the display file of the PRINT position.",
    "Like DF_CC for the lower part of the screen.",
    "Column number for the PRINT position.",
    "Line number for the PRINT position.",
    "Like S_POSN for the lower part of the screen.",
    "Counts scrolls: it is always 1 more than the number of scrolls that will be done before stopping with scroll?",
    "Present colours, as set by INK, PAPER, FLASH and BRIGHT.",
    "Used for transparent colours.",
    "Temporary current colours.",
    "Like MASK_P, but temporary.",
    "More flags.",
    "Calculator's memory area, used to store numbers that cannot be put on the calculator stack.",
    "Not used.",
    "Address of the last byte of the BASIC system area.",
    "Address of the last byte of physical RAM.",
};

// Every choice but the first also follows the program's stops, so the timed ones refresh on both
// occasions.
constexpr std::array<SysVarUpdateChoice, 7> kChoices = {{
    {"Do not Update", 0, false},
    {"Update on Step", 0, true},
    {"Update Every 1 Sec", 1000, true},
    {"Update Every 5 Sec", 5000, true},
    {"Update Every 10 Secs", 10000, true},
    {"Update Every 30 Secs", 30000, true},
    {"Update Every Minute", 60000, true},
}};

// Any size other than 1 or 2 gets the 24-bit limit, so the result is meaningful only for rows that
// SysVarEditsAsNumber accepts.
uint32_t MaxOf(int size) { return size == 1 ? 255u : size == 2 ? 65535u : 16777215u; }

}  // namespace

std::string SysVarValueText(const Machine& m, int row) {
  // A row outside the table gives an empty text. The address, plain value and edit functions below
  // have no such test and need a valid row.
  if (row < 0 || row >= static_cast<int>(SysVarTable().size())) return {};
  const TSysVar& v = SysVarTable()[row];
  const auto byte = [&](int i) { return static_cast<uint32_t>(m.Memory[static_cast<uint16_t>(v.Address + i)]); };
  switch (v.Size) {
    case 1: return std::to_string(byte(0));
    case 2:
      // The low byte comes first in memory: 203 and 92 make 203 + 92 * 256 = 23755.
      return std::to_string(byte(0) | byte(1) << 8) + " (" + std::to_string(byte(0)) + "," +
             std::to_string(byte(1)) + ")";
    case 3: return std::to_string(byte(0) | byte(1) << 8 | byte(2) << 16);
    // STRMS is the one row of this size; its bytes are paired into 19 words.
    case 38: {
      std::string text;
      for (int i = 0; i < 38; i += 2) {
        if (i) text += ", ";
        text += std::to_string(byte(i) | byte(i + 1) << 8);
      }
      return text;
    }
    // Reached by KSTATE with 8 bytes and MEMBOT with 30, listed byte by byte.
    default: {
      std::string text;
      for (int i = 0; i < v.Size; ++i) {
        if (i) text += ", ";
        text += std::to_string(byte(i));
      }
      return text;
    }
  }
}

std::string SysVarAddressText(int row) {
  const TSysVar& v = SysVarTable()[row];
  return std::to_string(v.Address) + " [" + std::to_string(v.Size) + "]";
}

std::string_view SysVarDescription(int row) {
  return row >= 0 && row < static_cast<int>(kDescriptions.size()) ? kDescriptions[row] : std::string_view();
}

bool SysVarEditsAsNumber(int row) {
  const int size = SysVarTable()[row].Size;
  return size >= 1 && size <= 3;
}

std::string SysVarPlainValue(const Machine& m, int row) {
  const TSysVar& v = SysVarTable()[row];
  uint32_t value = 0;
  // Goes from the highest byte down, so each step shifts what it has and adds the next lower byte.
  // For 203, 92 the value is first 92, then 92 * 256 + 203 = 23755.
  for (int i = v.Size - 1; i >= 0; --i) value = value << 8 | m.Memory[static_cast<uint16_t>(v.Address + i)];
  return std::to_string(value);
}

// Nothing is written until every check has passed, so a refusal leaves the variable as it was. An
// empty message means the value was stored.
DialogMessage EditSysVar(basic::ExpressionEvaluator* evaluator, Machine& m, int row, std::string_view text) {
  const TSysVar& v = SysVarTable()[row];
  const EvaluatedText value = EvaluateToText(evaluator, m, text);
  if (value.isError) return {value.text, "Input Error"};
  if (!value.isNumber) return {"Numeric value required", "Type error"};
  const uint32_t max = MaxOf(v.Size);
  // Built once because two tests return it. The first is written as a negated condition so that a
  // value that is not a number, which fails every comparison, is refused too.
  const DialogMessage range{"Value Must be 0 to " + std::to_string(max), "Range error"};
  // Tested before rounding, so no value can overflow.
  if (!(value.value >= -0.5 && value.value <= max + 0.5L)) return range;
  // Halves round to even, so the range is tested again: for a one-byte variable 255.5 passes the
  // first test but becomes 256 and is refused, while -0.5 becomes 0 and is accepted.
  const long long r = std::llrint(static_cast<double>(value.value));
  if (r < 0 || r > static_cast<long long>(max)) return range;
  // Writes the low byte first and exactly Size bytes, so 23755 is stored as 203, 92 and the
  // neighbouring variables stay untouched.
  for (int i = 0; i < v.Size; ++i) m.Memory[static_cast<uint16_t>(v.Address + i)] = static_cast<uint8_t>(r >> (8 * i));
  return {};
}

std::span<const SysVarUpdateChoice> SysVarUpdateChoices() { return kChoices; }

}  // namespace talvoc::debugger
