// The BASIC compiler: turns a small subset of the BASIC program in memory
// into commented Z80 assembly text for the assembler editor. It never
// assembles or runs anything itself.
//
// Compiled: BORDER, FOR, GO TO (a number), LET, NEXT, PAUSE and POKE, with
// expressions of numbers, string constants, simple variables, + - * / ^,
// the numeric comparisons, AND, OR, NOT, unary minus and the functions RND,
// PI, INT, PEEK and CHR$. A statement is compiled only when its first
// keyword is one of those and every token after it is understood and used;
// any other statement keeps its label and listing comment and gets no code.
//
// The output runs on a 48K Spectrum above RAMTOP: CLEAR 39999, load the
// code at 40000 and call it (RANDOMIZE USR 40000). Numbers live on the ROM's
// calculator stack; variables are real Spectrum variables in the VARS area,
// created by the program at start and reached through a jump table.
//
//   auto result = CompileProgram(machine);
//   if (!result.Ok) show(kCompilerErrorCaption, result.Message);
//   else openTab(kCompiledBasicName, result.Lines);
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/assembler.h"

namespace talvoc {

class Machine;

inline constexpr std::string_view kCompiledBasicName = "CompiledBASIC.asm";
inline constexpr std::string_view kCompilerErrorCaption = "Compiler Error";
inline constexpr std::string_view kNoProgramMessage = "There is currently no BASIC program\nin memory.";
inline constexpr int kCompiledOrg = 40000;

// A statement the compiler left out: the compiled program runs without it.
struct UncompiledStatement {
  int Line = 0;
  int Statement = 1;    // 1-based, as the ROM counts them
  std::string Keyword;  // "PRINT"; empty when it begins with no keyword
};

struct CompiledBasic {
  bool Ok = false;
  std::string Message;  // why nothing was compiled
  AsmText Lines;
  // The statements left out, in program order (a REM, which does nothing,
  // is not one of them).
  std::vector<UncompiledStatement> Uncompiled;
};

inline constexpr std::string_view kUncompiledCaption = "Statements Not Compiled";
// The box after a compile that left statements out: it lists them (the
// first ones, when there are many: the log has them all).
std::string UncompiledMessage(const std::vector<UncompiledStatement>& statements);
// "Not compiled: 20:1 IF", one line per statement, for the log.
std::vector<std::string> UncompiledLogLines(const std::vector<UncompiledStatement>& statements);

// The program between PROG and VARS of the machine; kNoProgramMessage when
// there is none.
CompiledBasic CompileProgram(const Machine& m);
// The same from the bytes of a program area (line records).
CompiledBasic CompileProgramArea(std::string_view programArea);

// One item of an expression in reverse Polish order.
struct RpnItem {
  enum class Kind : uint8_t { Number, String, Variable, Operator };
  Kind kind = Kind::Operator;
  std::string bytes;  // Number: its 5 bytes
  int index = 0;      // String: index of the constant in CompilerStrings
  std::string name;   // Variable: "a", "total", "a_str"
  int op = 0;         // Operator: a character, a token code or kUnaryMinus
};

// The operator code of a minus that negates (the ROM's priority 9).
inline constexpr int kUnaryMinus = 256;

class TBasicCompiler {
 public:
  // Compiles the line records of a program area into CompilerOutput.
  void Compile(std::string_view programArea);

  // ---- Front end ----
  // The statements of one line body (without its closing 13): token form,
  // blanks and control codes removed, letters outside strings in lower
  // case, every hidden number kept after its literal. IF and REM take the
  // rest of their line.
  static std::vector<std::string> SplitStatements(std::string_view body);
  // Letters and digits from pos on; "$" is written "_str", and "_array" is
  // added to a numeric name followed by "(" (not consumed).
  static std::string ReadVariableName(std::string_view text, size_t& pos);
  // An unsigned decimal literal at pos and its 5 bytes: the hidden number
  // stored after it, else the literal converted by its value. Empty when no
  // digit stands there.
  static std::string ReadNumberLiteral(std::string_view text, size_t& pos);
  // A quoted literal ("" inside is one quotation mark) added to
  // CompilerStrings; its index, the first entry equal to it.
  int ReadStringLiteral(std::string_view text, size_t& pos);
  // Precedence of an operator: 11 functions, 10 ^, 9 unary minus, 8 * /,
  // 6 + -, 5 comparisons, 4 NOT, 3 AND, 2 OR; -1 for anything else.
  static int OperatorPrecedence(int op);
  // Reads an expression from pos and leaves pos on the character that ended
  // it. False when what was read is no complete expression.
  bool ExpressionToRPN(std::string_view text, size_t& pos, std::vector<RpnItem>& items);

  // ---- Code generation ----
  // The code of an expression and the type of its result ('#' number, '$'
  // string). False, with no flags set, for an expression it cannot compile
  // (an operator without its operands, mixed types, a string comparison).
  bool RPNToCode(const std::vector<RpnItem>& items, std::string& code, char& type);
  // The block of one statement: its label line with the listing as comment,
  // then the code, or "[Uncompiled ...]" when the statement is not compiled.
  // index is the statement's place in CompilerStatements.
  std::string CompileStatement(size_t index);

  // Which run-time routines the output needs (basic_runtime.h).
  std::array<uint8_t, 16> RuntimeFlags{};
  // "*" + name (plain variable) or "F" + name (FOR variable), in order.
  std::vector<std::string> CompilerVars;
  std::vector<std::string> CompilerStatements;
  std::vector<std::string> CompilerLabels;  // "10", "10_1", ...
  std::vector<std::string> CompilerStrings;
  AsmText CompilerOutput;
  // The statements left out by the last Compile.
  std::vector<UncompiledStatement> Uncompiled;

 private:
  struct Generated {
    bool compiled = false;
    std::string code;
    std::string assigned;            // LET target
    std::string forName;             // FOR variable
    std::string next;                // NEXT variable
    std::vector<std::string> reads;  // variables its expressions read
  };
  Generated Generate(size_t index);
  std::string BlockText(size_t index, const Generated& g) const;
  bool Expression(std::string_view text, size_t& pos, char wantType, std::string& code);
  bool GenerateFor(size_t index, Generated& g);
  int MatchingNext(size_t forIndex, const std::string& name) const;
  bool IsForVariable(const std::string& name) const;
  void AddVariable(const Generated& g);
  void EmitRuntimeRoutines();
  void EmitVariableAllocator();
  void EmitStringConstants();
  void AlignComments();

  std::vector<std::string> reads_;  // variables read by the statement being generated
  std::vector<int> lineNumbers_;    // of the program, ascending
};

// The 5 bytes of -x as the ROM's negate leaves them (zero stays zero).
std::string NegateSpectrumBytes(std::string_view bytes);

// The DEFB operand lists of a string constant: its length as two bytes,
// then the text, printable characters quoted and ";", quotation marks,
// backslashes and codes outside 32..126 as numbers; split over several
// lines when long.
std::vector<std::string> DefbOperands(std::string_view text);

}  // namespace talvoc
