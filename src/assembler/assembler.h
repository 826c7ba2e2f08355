// The Z80 assembler: turns source text into machine code written straight
// into memory the caller hands over, running passes until forward references
// are resolved. It never shows anything: problems become error records with
// negative codes, read back with GetError.
//
// Typical use (one assembler per command):
//   TZ80Assembler a;
//   a.OnPassStart = ...; a.EmitProc = ...;         // optional
//   a.SetOutputMemory(bytesFor4000h);              // covers 4000h-FFFFh
//   a.AddSourceFile(otherTabLines, otherTabName);  // for INCLUDE, per tab
//   if (a.Assemble(lines, -1, "") == 0) { ...a.OutputBlock(), a.SymbolBuckets()... }
//   else { a.GetError(0, line, message, code, fileName); }
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace talvoc {

using AsmText = std::vector<std::string>;

// One output block: addresses StartAddr up to (not including) EndAddr live at
// Memory[a - StartAddr]. The memory belongs to the caller.
struct TZ80MemBlock {
  std::string Name;
  uint32_t StartAddr = 0;
  uint32_t EndAddr = 0;
  uint8_t* Memory = nullptr;
  int32_t LowestWritten = 0x10000;  // lowest address written, 0x10000 when none
  int32_t HighestWritten = 0;       // highest address written plus one, 0 when none
};

inline constexpr uint16_t kSymbolSetFlag = 0x8000;       // defined by SET, redefinable
inline constexpr uint16_t kSymbolPreviousPass = 0x4000;  // not yet defined in this pass

struct TAsmSymbol {
  std::string Name;        // as written where it was defined
  int32_t Value = 0;
  uint16_t Flags = 0;
  uint16_t FileIndex = 0;  // index into Sources() of the defining file
  TZ80MemBlock* Block = nullptr;
  int64_t DefinitionLine = 0;  // identity of the defining line (file and line index)
};

struct TAsmError {
  int32_t Code = 0;
  int32_t Line = 0;       // 1-based line number within its file
  int32_t FileIndex = 0;  // index into Sources()
  int32_t Reserved = 0;
  // What the message names, when known: the symbol not defined (-7), else
  // the text the assembler could not read (the word or character where an
  // expression stopped, the mnemonic, what follows an instruction).
  std::string Detail;
};

// A text the pass may read: entry 0 is the main source (empty name), then the
// registered tabs, then files INCLUDE loaded from disk. Key is the upper-cased
// name used for matching; Name is the spelling as given, used to open files.
struct TAsmSource {
  std::string Key;
  std::string Name;
  const AsmText* Text = nullptr;  // null once a file loaded from disk is freed
};

// Expression result flags.
inline constexpr int32_t kEvalBad = static_cast<int32_t>(0x80000000u);
inline constexpr int32_t kEvalUndefined = 0x40000000;

// Error codes the assembler records.
namespace asmerr {
inline constexpr int32_t JumpOutOfRange = -2, InvalidByteData = -3, BadDisplacement = -4,
                         InvalidWordData = -5, InvalidRst = -6, UndefinedSymbol = -7,
                         InvalidFilename = -8, UnrecognisedInstruction = -9, BadOrg = -10,
                         FileNotFound = -12, InvalidFileSize = -13, FileReadError = -14,
                         NoOrg = -16, SpuriousEndif = -17, ElseOutside = -18, EndifExpected = -19,
                         ElifOutside = -20, UnrecognisedDirective = -21, InvalidSymbolName = -22,
                         MalformedLine = -24, NestedMacro = -25, EndmOutside = -26,
                         InvalidPage = -27, LocalBeforeGlobal = -30, SymbolRedefined = -31,
                         BadExpression = -32, SymbolDeclarationRequired = -34,
                         BitOutOfRange = -36, BadBitExpression = -37, InstructionTooLong = -38,
                         UnbalancedParenthesis = -39, TakesNoOperands = -40,
                         InvalidCombination = -41, InvalidInterruptMode = -42,
                         ByteOutOfRange = -43, WordOutOfRange = -44, ExpressionExpected = -45,
                         PageBounds = -46, ImmediateDataExpected = -47, Garbage = -48,
                         MustEvaluate = -50, RecursiveInclude = -51, FilenameExpected = -52,
                         SourceReadError = -53, NoPages = -54, CannotChangeType = -55,
                         NestedStruct = -56, EndstructOutside = -57, NotInStruct = -58,
                         SymbolExpected = -59, TypeMismatch = -60, IfStackFull = -61,
                         InvalidAlign = -62, EndrExpected = -63, InvalidRepeatCount = -64,
                         BadRepeat = -65, NestedSingleRepeat = -66, RepeatStackFull = -67,
                         SpuriousEndr = -68;
}  // namespace asmerr

// The message of an error code; "Error" for a code without its own text.
const char* AsmErrorMessage(int32_t code);
// The message with what it names: "Undefined symbol: 'LOOPX'" (the message
// alone when detail is empty).
std::string AsmErrorText(int32_t code, std::string_view detail);

class TZ80Assembler {
 public:
  using PassEvent = std::function<void(TZ80Assembler& sender)>;
  // Called after every source line (and after every repetition of a
  // single-line REPEAT): the output address at which the line's bytes start,
  // the number of bytes it wrote, the block it started in, the include depth
  // (0 in the main source) and the 0-based line index within its file.
  using EmitFunction = std::function<void(TZ80Assembler& assembler, uint16_t address,
                                          uint16_t& length, TZ80MemBlock* block,
                                          int32_t fileDepth, int32_t line)>;

  TZ80Assembler();
  ~TZ80Assembler();
  TZ80Assembler(const TZ80Assembler&) = delete;
  TZ80Assembler& operator=(const TZ80Assembler&) = delete;

  uint8_t DefaultFill = 255;  // fill of DEFS without a fill value and of ALIGN
  PassEvent OnPassStart;
  PassEvent OnPassEnd;
  EmitFunction EmitProc;
  // When set and true, the pass ends before its next line and Assemble
  // returns at once with Stopped() true (another thread may set it).
  const std::atomic<bool>* StopFlag = nullptr;
  bool Stopped() const { return stopped_; }

  // Makes one output block for 4000h-FFFFh; memory points at the byte for 4000h.
  void SetOutputMemory(uint8_t* memory);
  // Registers another open text that INCLUDE can name; a second text under
  // the same name (letter case ignored) replaces the first.
  void AddSourceFile(const AsmText& text, const std::string& name);
  // Runs the passes. org < 0: the source must set an address with ORG.
  // Returns the number of errors of the last pass (0: success). The texts
  // must outlive the call.
  int32_t Assemble(const AsmText& source, int32_t org, const std::string& blockName);

  // Error record index: its 1-based line, message, code and file name (empty
  // for the main source, else the name as registered or written in INCLUDE).
  bool GetError(int32_t index, int32_t& line, std::string& message, int32_t& code,
                std::string& fileName) const;

  int32_t ErrorCount() const { return static_cast<int32_t>(errors_.size()); }
  const std::vector<TAsmError>& Errors() const { return errors_; }
  int32_t Pass() const { return pass_; }

  // Symbols. SymbolBuckets() groups the record numbers into 32 buckets
  // (bucket = sum of (character AND 0xDF) over the name, AND 31), each sorted
  // by name at the end of every pass: the order in which to hand them on.
  int32_t SymbolCount() const { return static_cast<int32_t>(symbols_.size()); }
  const std::vector<TAsmSymbol>& Symbols() const { return symbols_; }
  const std::array<std::vector<int32_t>, 32>& SymbolBuckets() const;
  const TAsmSymbol* FindSymbol(std::string_view name) const;  // letter case ignored
  static int BucketOf(std::string_view name);

  const std::vector<TAsmSource>& Sources() const { return sources_; }
  const std::vector<std::unique_ptr<TZ80MemBlock>>& Blocks() const { return blocks_; }
  TZ80MemBlock* OutputBlock() const { return blocks_.empty() ? nullptr : blocks_.front().get(); }

  // State of the pass, as seen from the pass events and the emit call.
  int32_t PC() const { return pc_; }
  int32_t OutputAddress() const { return outputAddress_; }
  int32_t LineStart() const { return lineStart_; }
  TZ80MemBlock* CurrentBlock() const { return currentBlock_; }
  TZ80MemBlock* LineBlock() const { return lineBlock_; }

  // Evaluates a whole expression: flags 0 and value written, or kEvalBad
  // (with kEvalUndefined when a symbol is not defined) and value untouched.
  void Evaluate(std::string_view text, int32_t& value, int32_t& flags) const;
  // Evaluates the first length characters; result in LastValue (0 when bad)
  // and LastFlags.
  void EvaluateSubstring(std::string_view text, size_t length);
  int32_t LastValue = 0;
  int32_t LastFlags = 0;

  // Position of the closeChar that closes an openChar standing just before
  // start (nesting and quoted text skipped), or npos.
  static size_t FindClosingBracket(std::string_view text, char closeChar, size_t start,
                                   char openChar);
  // Size of a regular file, -1 when it is missing, not regular or unreadable.
  static int32_t FileSizeOf(const std::string& name);

 private:
  struct Operand {
    enum Kind { Value, String, Error } kind = Error;
    int32_t value = 0;
    int32_t error = 0;
    std::string_view text;  // the characters of a string operand
  };
  struct LineParts {
    bool hasLabel = false;
    bool globalLabel = false;
    std::string label;  // full name (local labels completed)
    std::string_view statement;
    std::string_view mnemonic;
    std::string_view operands;
    int32_t token = 0;
  };
  struct IncludeFrame {
    std::string key;
    int32_t source = 0;
    int32_t returnLine = 0;
    size_t repeatBase = 0;
    size_t ifBase = 0;
  };
  struct IfLevel {
    bool active;
    bool elseAllowed;
  };
  struct RepeatEntry {
    int32_t line;
    int32_t remaining;
  };

  // Passes and lines (asm_pass.cpp).
  bool AssemblePass(const AsmText& source, int32_t org, const std::string& blockName);
  void RunLines();
  void ProcessLine();
  bool EndOfFile();
  int32_t SplitLine(std::string_view line, LineParts& parts);
  void SplitStatement(std::string_view statement, LineParts& parts);
  void ProcessStatement(LineParts& parts);
  void Emit(int32_t line, int32_t depth);
  void DoConditional(const LineParts& parts);
  void DoOrg(const LineParts& parts);
  void DoStruct(const LineParts& parts);
  void DoOffset(const LineParts& parts);
  void DoEndStruct(const LineParts& parts);
  void DoEqu(const LineParts& parts, bool isSet);
  void DoInclude(const LineParts& parts);
  void DoRepeat(LineParts& parts);
  void DoEndRepeat(const LineParts& parts);
  bool DefineSymbol(const std::string& name, int32_t value, bool isSet);
  bool ParseQuotedName(std::string_view operands, std::string_view& name);
  bool IsSetDirective(std::string_view operands) const;

  // Expressions (asm_expression.cpp).
  int32_t EvaluateRange(std::string_view text, int32_t& value, int depth) const;
  int32_t EvaluateNumber(std::string_view token, int32_t& value) const;
  Operand GetOperandValue(std::string_view operands, size_t& pos, bool stringsAllowed);
  void RecordOperandError(const Operand& op, bool counted);
  bool GetSingleValue(std::string_view operands, int32_t& value);

  // Instructions (asm_encoder.cpp).
  void Encode(const LineParts& parts);

  // Data directives and output (asm_data.cpp).
  void DoDefineData(const LineParts& parts, bool words);
  void DoDefineSpace(const LineParts& parts, int itemSize);
  void DoAlign(const LineParts& parts);
  void DoIncbin(const LineParts& parts);
  bool WriteOutput(const uint8_t* bytes, uint32_t count, int32_t errorCode, int fill = -1,
                   bool store = true);
  bool SelectBlock(uint32_t address);

  // Symbols and errors (assembler.cpp).
  int32_t FindSymbolIndex(std::string_view name) const;
  int32_t AddSymbol(const std::string& name);
  void Rehash(size_t slots);
  void ClearSymbols();
  // Records an error at the current line. An expression's error without a
  // detail of its own names what the last evaluation stopped at.
  void AddError(int32_t code, bool counted = false, std::string_view detail = {});

  // Caller's set-up and results.
  std::vector<std::unique_ptr<TZ80MemBlock>> blocks_;
  std::vector<TAsmSource> registered_;  // AddSourceFile entries
  std::vector<TAsmSource> sources_;
  std::vector<std::unique_ptr<AsmText>> loaded_;  // texts INCLUDE read from disk
  std::vector<TAsmError> errors_;
  std::vector<TAsmSymbol> symbols_;
  std::vector<uint32_t> symbolHashes_;
  std::vector<std::string> symbolKeys_;  // upper-cased names, for sorting
  std::vector<int32_t> slots_;  // open-addressing table of symbol numbers, -1 empty
  // Buckets are sorted when read (the order is the same as sorting at the
  // end of every pass).
  mutable std::array<std::vector<int32_t>, 32> buckets_;
  mutable std::array<bool, 32> bucketDirty_{};
  int32_t pass_ = 0;
  bool stopped_ = false;
  int32_t prevUndefinedCount_ = 0;
  std::string globalLabelText_;  // for .name references; kept across passes
  // After an evaluation that failed: the name not defined, or the text it
  // could not read (empty after a success). The evaluator is const.
  mutable std::string evalDetail_;

  // Addresses.
  TZ80MemBlock* currentBlock_ = nullptr;
  TZ80MemBlock* lineBlock_ = nullptr;
  int32_t outputAddress_ = 0;
  int32_t pc_ = 0;
  int32_t lineStart_ = 0;
  int32_t emitStart_ = 0;  // output address where the current line's bytes start

  // State of one pass.
  const AsmText* text_ = nullptr;
  int32_t fileIndex_ = 0;
  int32_t lineIndex_ = 0;
  std::vector<IncludeFrame> includeStack_;
  bool orgValid_ = false;
  std::string blockName_;
  bool active_ = true;
  bool elseAllowed_ = false;
  std::vector<IfLevel> ifStack_;
  size_t ifBase_ = 0;
  bool inMacro_ = false;
  bool inStruct_ = false;
  uint16_t structOffset_ = 0;
  std::string globalLabel_;      // label that completes local labels in this pass
  std::string prevGlobalLabel_;  // the one before it, restored by ENDSTRUCT
  std::vector<RepeatEntry> repeatStack_;
  size_t repeatBase_ = 0;
  int32_t singleRepeat_ = 0;
  int32_t countedUndefined_ = 0;
  bool passEnded_ = false;
  bool endRequested_ = false;  // END met: the current file ends
  bool redirected_ = false;    // the line moved reading elsewhere
  LineParts parts_;
  std::string key_;  // the encoder's canonical text, reused
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  // Keys already found among the templates (at most one per template).
  std::unordered_map<std::string, int32_t, KeyHash, std::equal_to<>> templateCache_;
};

}  // namespace talvoc
