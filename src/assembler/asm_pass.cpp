// One assembly pass: the line loop, labels and symbols, and the directives
// that shape the pass (ORG, conditionals, structures, EQU/SET, INCLUDE,
// REPEAT, END).
#include <algorithm>

#include "assembler/asm_tables.h"
#include "assembler/asm_text.h"
#include "assembler/assembler.h"
#include "platform/file_io.h"

namespace talvoc {
namespace {

using namespace asmtext;

constexpr size_t kMaxIfDepth = 62;
constexpr size_t kMaxRepeatDepth = 63;
constexpr size_t kMaxIncludeDepth = 192;
// Counts the dot of a local label, but not the global name that is put in front of it later.
constexpr size_t kMaxLabelLength = 126;
constexpr size_t kMaxStatementSpan = 253;

// Position of the first c outside quotes, or npos.
size_t FindOutsideQuotes(std::string_view s, char c) {
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (quote) {
      // Only the kind of quote that opened the text closes it, so an apostrophe within double
      // quotes is plain text. An unclosed quote hides the rest of the line.
      if (s[i] == quote) quote = 0;
    } else if (s[i] == '\'' || s[i] == '"') {
      quote = s[i];
    } else if (s[i] == c) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Splits file contents into lines at CR LF, LF or CR.
std::unique_ptr<AsmText> SplitLines(const std::vector<uint8_t>& bytes) {
  auto lines = std::make_unique<AsmText>();
  std::string current;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = static_cast<char>(bytes[i]);
    if (c == '\r' || c == '\n') {
      lines->push_back(std::move(current));
      // A moved-from string has no guaranteed content, so it must be cleared before it is filled
      // again.
      current.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      current.push_back(c);
    }
  }
  // A last line without a line end is kept, while a file that ends with one gets no extra empty
  // line. An empty file gives no lines at all.
  if (!current.empty()) lines->push_back(std::move(current));
  return lines;
}

}  // namespace

// Runs one pass from a fresh state and returns true when another pass may resolve more symbols.
// Symbol values survive from pass to pass; that is what makes forward references work.
bool TZ80Assembler::AssemblePass(const AsmText& source, int32_t org, const std::string& blockName) {
  if (OnPassStart) OnPassStart(*this);
  errors_.clear();
  countedUndefined_ = 0;
  // Later passes must not do this: they need the values found before, and a cleared table would
  // leave each forward reference undefined again.
  if (pass_ == 1) {
    for (auto& b : blocks_) {
      b->LowestWritten = 0x10000;
      b->HighestWritten = 0;
    }
    ClearSymbols();
    prevUndefinedCount_ = 0;
  }
  includeStack_.clear();
  // The bottom frame stands for the main source. EndOfFile takes a stack of one frame as the end
  // of the pass, so this entry must be there before any line is read.
  includeStack_.push_back({});
  text_ = &source;
  fileIndex_ = 0;
  lineIndex_ = 0;
  outputAddress_ = pc_ = lineStart_ = emitStart_ = org;
  orgValid_ = false;
  blockName_ = blockName;
  currentBlock_ = lineBlock_ = nullptr;
  active_ = true;
  elseAllowed_ = false;
  ifStack_.clear();
  ifBase_ = 0;
  inMacro_ = inStruct_ = false;
  structOffset_ = 0;
  globalLabel_.clear();
  prevGlobalLabel_.clear();
  repeatStack_.clear();
  repeatBase_ = 0;
  singleRepeat_ = 0;
  passEnded_ = endRequested_ = false;

  // A negative org means no start address: orgValid_ stays false, and the source needs an ORG
  // before its first ordinary label or instruction.
  if (org >= 0) {
    if (SelectBlock(static_cast<uint32_t>(org))) {
      orgValid_ = true;
    } else {
      AddError(asmerr::InvalidPage);
      passEnded_ = true;
    }
  }
  if (!passEnded_) {
    // Marks the symbols as not yet seen in this pass. DefineSymbol takes the mark off again, and
    // IFDEF and SET symbols depend on the difference.
    for (TAsmSymbol& s : symbols_) s.Flags |= kSymbolPreviousPass;
    RunLines();
  }

  // End of pass: the buckets are sorted by name when next read.
  const int32_t u = countedUndefined_;
  // Another pass is worth it only if the counted undefined symbols are the sole errors and their
  // number has changed. With counts of 5, 2 and 2 the third pass is the last, so a symbol that is
  // defined nowhere does not keep the passes going.
  const bool another = u > 0 && u != prevUndefinedCount_ && ErrorCount() == u;
  prevUndefinedCount_ = u;
  if (!another) {
    // A register or other reserved word where a value belongs is no symbol
    // still to be defined: the expression cannot be read there.
    for (TAsmError& e : errors_)
      if (e.Code == asmerr::UndefinedSymbol && LookupKeyword(e.Detail) >= 0) e.Code = asmerr::BadExpression;
    bool others = std::any_of(errors_.begin(), errors_.end(),
                              [](const TAsmError& e) { return e.Code != asmerr::UndefinedSymbol; });
    // Once there are errors of another kind, the undefined symbols are dropped and those errors
    // alone are reported. If undefined symbols are all there is, they stay in the list.
    if (others) {
      errors_.erase(std::remove_if(errors_.begin(), errors_.end(),
                                   [](const TAsmError& e) { return e.Code == asmerr::UndefinedSymbol; }),
                    errors_.end());
    }
  }
  if (OnPassEnd) OnPassEnd(*this);
  return another;
}

void TZ80Assembler::RunLines() {
  while (!passEnded_) {
    if (StopFlag && StopFlag->load(std::memory_order_relaxed)) {
      stopped_ = passEnded_ = true;
      return;
    }
    if (endRequested_ || lineIndex_ >= static_cast<int32_t>(text_->size())) {
      // Reading has run past the last line, so the index is moved back onto it for an error that
      // EndOfFile may record; an empty file uses 0. After END the index already stands on the END
      // line.
      if (!endRequested_) lineIndex_ = std::max<int32_t>(0, static_cast<int32_t>(text_->size()) - 1);
      endRequested_ = false;
      // True means that an included file was closed and reading goes on in the file that included
      // it. END therefore finishes just the file it stands in.
      if (!EndOfFile()) return;
      continue;
    }
    ProcessLine();
  }
}

// The end of the current file: open IF levels or REPEAT blocks of this file
// end the pass; an included file returns to the line after its INCLUDE.
bool TZ80Assembler::EndOfFile() {
  if (ifStack_.size() > ifBase_) {
    AddError(asmerr::EndifExpected);
    passEnded_ = true;
    return false;
  }
  if (repeatStack_.size() > repeatBase_) {
    AddError(asmerr::EndrExpected);
    passEnded_ = true;
    return false;
  }
  if (includeStack_.size() <= 1) return false;
  // The frame is moved out first because its saved values are still needed after the pop. The file
  // to go on with is named by the frame that is then on top.
  IncludeFrame frame = std::move(includeStack_.back());
  includeStack_.pop_back();
  repeatBase_ = frame.repeatBase;
  ifBase_ = frame.ifBase;
  fileIndex_ = includeStack_.back().source;
  // The text is fetched through sources_, so the main source needs an entry there holding its
  // lines too, or reading could not return to it.
  text_ = sources_[static_cast<size_t>(fileIndex_)].Text;
  lineIndex_ = frame.returnLine + 1;
  return true;
}

void TZ80Assembler::ProcessLine() {
  // Line and depth are taken before the statement runs: an INCLUDE changes both lineIndex_ and the
  // stack, yet its own line must be reported to EmitProc.
  const int32_t line = lineIndex_;
  const int32_t depth = static_cast<int32_t>(includeStack_.size()) - 1;
  redirected_ = false;
  evalDetail_.clear();
  // These two differ after BASE: pc_ is the address the code is assembled for, outputAddress_ the
  // one its bytes are stored at.
  lineStart_ = pc_;
  emitStart_ = outputAddress_;
  lineBlock_ = currentBlock_;
  int32_t error = SplitLine((*text_)[static_cast<size_t>(line)], parts_);
  if (error != 0) {
    AddError(error);
  } else {
    ProcessStatement(parts_);
  }
  if (passEnded_) return;
  Emit(line, depth);
  // A single-line REPEAT: each repetition is a statement of its own, with its
  // own start address and byte count.
  while (singleRepeat_ > 0 && !passEnded_) {
    if (StopFlag && StopFlag->load(std::memory_order_relaxed)) {
      stopped_ = passEnded_ = true;
      return;
    }
    if (redirected_) {  // INCLUDE, ENDR or END moved reading elsewhere
      singleRepeat_ = 0;
      break;
    }
    --singleRepeat_;
    lineStart_ = pc_;
    emitStart_ = outputAddress_;
    ProcessStatement(parts_);
    if (passEnded_) return;
    Emit(line, depth);
  }
  // When a statement has moved reading elsewhere, lineIndex_ already holds the next line, or the
  // END line, and must not be overwritten.
  if (!redirected_) lineIndex_ = line + 1;
}

// Reports a statement's bytes as the distance outputAddress_ has moved since emitStart_. Lines
// that wrote nothing are reported with length 0, so the receiver has to expect that.
void TZ80Assembler::Emit(int32_t line, int32_t depth) {
  if (!EmitProc) return;
  uint16_t address = static_cast<uint16_t>(emitStart_);
  uint16_t length = static_cast<uint16_t>(outputAddress_ - emitStart_);
  EmitProc(*this, address, length, lineBlock_, depth, line);
}

// Fills p from one source line and returns 0 or an error code without recording it; ProcessLine
// does that. After an error p may be partly filled and must not be processed.
int32_t TZ80Assembler::SplitLine(std::string_view line, LineParts& p) {
  p.hasLabel = p.globalLabel = false;
  p.label.clear();
  size_t i = 0;
  const size_t n = line.size();
  // Only text starting in the first column can be a label; an indented line goes straight to its
  // mnemonic.
  if (n > 0 && !IsBlank(line[0]) && line[0] != ';') {
    const bool local = line[0] == '.';
    size_t j = local ? 1 : 0;
    if (j >= n || AsmClassOf(line[j]) != kClassLetter) return asmerr::InvalidSymbolName;
    while (j < n && !IsBlank(line[j]) && line[j] != ':' && line[j] != ';') {
      char c = line[j];
      if (AsmClassOf(c) != kClassLetter && !(c >= '0' && c <= '9')) return asmerr::InvalidSymbolName;
      ++j;
    }
    if (j > kMaxLabelLength) return asmerr::InvalidSymbolName;
    std::string_view name = line.substr(local ? 1 : 0, j - (local ? 1 : 0));
    const bool colon = j < n && line[j] == ':';
    // A colon or a leading dot settles that the word is a label, even when it is also a keyword.
    if (!local && !colon && LookupKeyword(name) >= 0) {
      i = 0;  // a keyword in column 1 is the mnemonic
    } else {
      p.hasLabel = true;
      // Within a structure plain labels are fields: x inside SPRITE becomes SPRITE.x. globalLabel
      // stays false for it, so the field does not take over as the owner of the names that follow.
      if (inStruct_ || local) {
        if (globalLabel_.empty()) return asmerr::LocalBeforeGlobal;
        p.label.assign(globalLabel_).append(".").append(name);
      } else {
        p.label.assign(name);
        p.globalLabel = true;
      }
      i = colon ? j + 1 : j;
    }
  }
  while (i < n && IsBlank(line[i])) ++i;
  size_t end = line.find(';', i);
  std::string_view statement = line.substr(i, end == std::string_view::npos ? n - i : end - i);
  while (!statement.empty() && IsBlank(statement.back())) statement.remove_suffix(1);
  // Measured after the label, the comment and trailing blanks have been removed.
  if (statement.size() > kMaxStatementSpan) return asmerr::InstructionTooLong;
  SplitStatement(statement, p);
  return 0;
}

// Leaves the label parts of p alone, because DoRepeat calls it again for the statement behind the
// comma while the line's label still applies.
void TZ80Assembler::SplitStatement(std::string_view statement, LineParts& p) {
  p.statement = statement;
  size_t m = 0;
  while (m < statement.size() && !IsBlank(statement[m])) ++m;
  p.mnemonic = statement.substr(0, m);
  size_t o = m;
  while (o < statement.size() && IsBlank(statement[o])) ++o;
  p.operands = statement.substr(o);
  if (p.mnemonic.empty()) {
    p.token = asmtok::NoMnemonic;
  } else if (p.mnemonic == "=") {
    // The sign has to stand as a word of its own, so "X = 5" is an EQU.
    p.token = asmtok::Equ;
  } else {
    p.token = LookupKeyword(p.mnemonic);
  }
}

// The order of the checks matters: macro bodies are skipped first, then the label is defined, then
// conditionals run, and other statements follow only in active code. Nothing after the inMacro_
// test, not even an IF, has an effect inside a macro.
void TZ80Assembler::ProcessStatement(LineParts& p) {
  lineBlock_ = currentBlock_;
  const int32_t tok = p.token;
  // Macro definitions are skipped, never expanded.
  if (tok == asmtok::Macro) {
    if (inMacro_) {
      AddError(asmerr::NestedMacro);
    } else {
      inMacro_ = true;
    }
    return;
  }
  if (tok == asmtok::Endm) {
    if (!inMacro_) {
      AddError(asmerr::EndmOutside);
    } else {
      inMacro_ = false;
    }
    return;
  }
  if (inMacro_) return;

  // The label is defined before its statement runs, so an instruction can refer to its own line.
  // Code switched off by a conditional defines nothing.
  if (active_ && p.hasLabel) {
    // Without this comparison a repeated line would store its own label as the previous one, and
    // ENDSTRUCT would then return to the wrong name.
    if (p.globalLabel && p.label != globalLabel_) {
      prevGlobalLabel_ = globalLabel_;
      globalLabel_ = p.label;
      globalLabelText_ = p.label;
    }
    if (inStruct_) {
      if (!DefineSymbol(p.label, structOffset_, false)) return;
    } else if (tok != asmtok::Equ && tok != asmtok::Offset && tok != asmtok::Struct &&
               tok != asmtok::Set) {
      // Ending the pass here yields a single error instead of one for each line that follows.
      if (!orgValid_) {
        AddError(asmerr::NoOrg);
        passEnded_ = true;
        return;
      }
      if (!DefineSymbol(p.label, pc_, false)) return;
    }
  }

  // Conditionals are handled even in inactive code, because nested IF and ENDIF lines must still
  // be paired to find where that code ends.
  switch (tok) {
    case asmtok::If:
    case asmtok::Ifeq:
    case asmtok::Ifne:
    case asmtok::Ifdef:
    case asmtok::Ifndef:
    case asmtok::Else:
    case asmtok::Elif:
    case asmtok::Endif:
      DoConditional(p);
      return;
    default:
      break;
  }
  if (tok == asmtok::NoMnemonic || !active_) return;

  switch (tok) {
    case asmtok::Org:
    case asmtok::Base:
      DoOrg(p);
      return;
    case asmtok::Struct:
      DoStruct(p);
      return;
    case asmtok::Offset:
      DoOffset(p);
      return;
    case asmtok::Endstruct:
      DoEndStruct(p);
      return;
    case asmtok::Equ:
      DoEqu(p, false);
      return;
    case asmtok::Include:
      DoInclude(p);
      return;
    default:
      break;
  }
  // SET is both a directive and a Z80 instruction. A comma outside quotes tells them apart: "SET
  // 0,A" is encoded, while "count SET 5" assigns a symbol.
  if (tok == asmtok::Set && IsSetDirective(p.operands)) {
    DoEqu(p, true);
    return;
  }
  // The directives above write no bytes and work without an ORG. From here on a valid output
  // address is required.
  if (!orgValid_) {
    AddError(asmerr::NoOrg);
    passEnded_ = true;
    return;
  }
  switch (tok) {
    case asmtok::End:
      endRequested_ = true;
      // Keeps ProcessLine from moving to the next line, so that RunLines sees the request with the
      // index still on the END line.
      redirected_ = true;
      return;
    case asmtok::Defb:
    case asmtok::Defm:
      DoDefineData(p, false);
      return;
    case asmtok::Defw:
      DoDefineData(p, true);
      return;
    case asmtok::Defs:
    case asmtok::Ds:
      DoDefineSpace(p, 1);
      return;
    case asmtok::Defsw:
      DoDefineSpace(p, 2);
      return;
    case asmtok::Align:
      DoAlign(p);
      return;
    case asmtok::Incbin:
      DoIncbin(p);
      return;
    case asmtok::Repeat:
      DoRepeat(p);
      return;
    case asmtok::Endr:
      DoEndRepeat(p);
      return;
    default:
      Encode(p);
      return;
  }
}

bool TZ80Assembler::DefineSymbol(const std::string& name, int32_t value, bool isSet) {
  const int64_t lineId = (static_cast<int64_t>(fileIndex_) << 32) | static_cast<uint32_t>(lineIndex_);
  int32_t n = FindSymbolIndex(name);
  if (n < 0) {
    n = AddSymbol(name);
    // The reference is taken after AddSymbol, since adding an element can move the table's
    // contents.
    TAsmSymbol& s = symbols_[static_cast<size_t>(n)];
    s.Value = value;
    s.Flags = isSet ? kSymbolSetFlag : 0;
    s.FileIndex = static_cast<uint16_t>(fileIndex_);
    s.Block = currentBlock_;
    s.DefinitionLine = lineId;
    return true;
  }
  TAsmSymbol& s = symbols_[static_cast<size_t>(n)];
  // A SET symbol accepts a new value from any line, but only through SET; a label or EQU of the
  // same name is an error.
  if (s.Flags & kSymbolSetFlag) {
    if (!isSet) {
      AddError(asmerr::CannotChangeType);
      return false;
    }
    s.Value = value;
    // Clearing the mark makes the symbol usable again in EvaluateRange, which refuses a SET symbol
    // not yet assigned in this pass.
    s.Flags &= static_cast<uint16_t>(~kSymbolPreviousPass);
    return true;
  }
  // The same line defines its label again in every later pass and in each round of a REPEAT, so
  // this is no redefinition. The same name on a different line is.
  if (s.DefinitionLine == lineId) {
    s.Flags &= static_cast<uint16_t>(~kSymbolPreviousPass);  // a label keeps its first value
    return true;
  }
  AddError(asmerr::SymbolRedefined);
  return false;
}

bool TZ80Assembler::IsSetDirective(std::string_view operands) const {
  return !operands.empty() && FindOutsideQuotes(operands, ',') == std::string_view::npos;
}

void TZ80Assembler::DoConditional(const LineParts& p) {
  const int32_t tok = p.token;
  const std::string_view ops = p.operands;
  if (tok == asmtok::Else || tok == asmtok::Elif) {
    // ifBase_ is the depth at which the current file began, so an included file cannot switch or
    // close an IF of the file that included it.
    if (ifStack_.size() <= ifBase_) {
      AddError(tok == asmtok::Else ? asmerr::ElseOutside : asmerr::ElifOutside);
    } else if (!elseAllowed_) {
      AddError(asmerr::EndifExpected);
    } else {
      // The other branch becomes active only if the enclosing code is. Inside a skipped block both
      // branches stay off.
      active_ = ifStack_.back().active && !active_;
      // Each level allows one change of branch; a second ELSE then reports that ENDIF was
      // expected.
      elseAllowed_ = false;
    }
    return;
  }
  if (tok == asmtok::Endif) {
    if (ifStack_.size() <= ifBase_) {
      AddError(asmerr::SpuriousEndif);
    } else {
      active_ = ifStack_.back().active;
      elseAllowed_ = ifStack_.back().elseAllowed;
      ifStack_.pop_back();
    }
    return;
  }

  // Opening a level: IF, IFEQ, IFNE, IFDEF, IFNDEF.
  const bool enclosing = active_;
  const bool full = ifStack_.size() >= kMaxIfDepth;
  if (full) AddError(asmerr::IfStackFull);
  // The level is pushed even when inactive or beyond the limit, so that its ENDIF finds a partner
  // and restores the right state.
  ifStack_.push_back({active_, elseAllowed_});
  elseAllowed_ = true;
  if (!enclosing || full) return;  // inactive stays inactive; an error keeps the state

  if (tok == asmtok::Ifdef || tok == asmtok::Ifndef) {
    if (ops.empty()) {
      AddError(asmerr::SymbolExpected);
      return;
    }
    std::string_view name, rest;
    char first = ops[0];
    if (first == '\'' || first == '"' || first == '<') {
      // A quoted name ends at the same quote, and one opened with < ends at >.
      char close = first == '<' ? '>' : first;
      size_t end = ops.find(close, 1);
      if (end == std::string_view::npos) {
        AddError(asmerr::SymbolExpected);
        return;
      }
      name = ops.substr(1, end - 1);
      rest = ops.substr(end + 1);
    } else {
      size_t comma = ops.find(',');
      name = ops.substr(0, comma);
      // The comma stays part of the rest, so an unquoted name followed by one is reported as
      // having text left over.
      rest = comma == std::string_view::npos ? std::string_view() : ops.substr(comma);
    }
    if (name.empty()) {
      AddError(asmerr::SymbolExpected);
      return;
    }
    if (!TrimBlanks(rest).empty()) {
      AddError(asmerr::Garbage, false, TrimBlanks(rest));
      return;
    }
    int32_t n = FindSymbolIndex(name);
    // A symbol known only from an earlier pass counts as undefined. IFDEF thus gives the same
    // answer in each pass for a symbol defined further down, and the passes assemble the same
    // lines.
    bool defined = n >= 0 && !(symbols_[static_cast<size_t>(n)].Flags & kSymbolPreviousPass);
    active_ = tok == asmtok::Ifdef ? defined : !defined;
    return;
  }

  if (ops.empty()) {
    AddError(asmerr::ExpressionExpected);
    return;
  }
  size_t pos = 0;
  Operand op = GetOperandValue(ops, pos, false);
  if (op.kind == Operand::String) {
    AddError(asmerr::TypeMismatch);
    return;
  }
  if (op.kind == Operand::Error) {
    // Not counted, so an undefined symbol in a condition stops further passes: the total of errors
    // then no longer equals the counted ones.
    RecordOperandError(op, false);
    return;
  }
  active_ = tok == asmtok::Ifne ? op.value == 0 : op.value != 0;
}

void TZ80Assembler::DoOrg(const LineParts& p) {
  if (inStruct_) {
    AddError(asmerr::NotInStruct);
    return;
  }
  std::string_view ops = p.operands;
  if (ops.empty()) {
    AddError(asmerr::ExpressionExpected);
    return;
  }
  std::string_view expr = ops;
  size_t colon = FindOutsideQuotes(ops, ':');
  if (colon != std::string_view::npos) {
    std::string name = UpperCopy(TrimBlanks(ops.substr(0, colon)));
    // A page name makes sense only if there is more than one block to choose from, so with a
    // single block it ends the pass.
    if (!name.empty() && blocks_.size() == 1) {
      AddError(asmerr::NoPages);
      passEnded_ = true;
      return;
    }
    blockName_ = name;
    expr = ops.substr(colon + 1);
  }
  expr = TrimBlanks(expr);
  if (expr.empty()) {
    AddError(asmerr::BadOrg);
    return;
  }
  int32_t v = 0, flags = 0;
  Evaluate(expr, v, flags);
  if (flags != 0) {
    // The operand must be known at once: an undefined symbol here is not counted and does not ask
    // for another pass.
    AddError((flags & kEvalUndefined) ? asmerr::MustEvaluate : asmerr::BadOrg);
    return;
  }
  if (!SelectBlock(static_cast<uint32_t>(v))) {
    AddError(asmerr::InvalidPage);
    orgValid_ = false;
    passEnded_ = true;
    return;
  }
  orgValid_ = true;
  // ORG moves both addresses and BASE moves pc_ alone. After ORG 8000h and BASE 6000h the bytes
  // still go to 8000h, while labels count from 6000h.
  if (p.token == asmtok::Org) outputAddress_ = v;
  pc_ = v;
  lineStart_ = outputAddress_;
  // Without this, Emit would take the jump for written bytes: an ORG from 8000h to 9000h would be
  // reported as 4096 bytes.
  emitStart_ = outputAddress_;
}

void TZ80Assembler::DoStruct(const LineParts& p) {
  if (inStruct_) {
    AddError(asmerr::NestedStruct);
    return;
  }
  if (!p.hasLabel) {
    AddError(asmerr::SymbolDeclarationRequired);
    return;
  }
  int32_t offset = 0;
  // The operand is optional and gives the offset of the first field, otherwise 0. If it is wrong,
  // the structure is not opened.
  if (!p.operands.empty() && !GetSingleValue(p.operands, offset)) return;
  // A global label has already become the current one in ProcessStatement. For a local one it is
  // done here, because field names are built from globalLabel_.
  if (!p.globalLabel) {  // a local label names the structure as well
    prevGlobalLabel_ = globalLabel_;
    globalLabel_ = p.label;
    globalLabelText_ = p.label;
  }
  inStruct_ = true;
  structOffset_ = static_cast<uint16_t>(offset);
}

void TZ80Assembler::DoOffset(const LineParts& p) {
  if (!inStruct_) {
    AddError(asmerr::UnrecognisedDirective);
    return;
  }
  if (p.operands.empty()) {
    AddError(asmerr::ExpressionExpected);
    return;
  }
  int32_t offset = 0;
  // The offset is cut to 16 bits, so 65537 becomes 1. A label on the OFFSET line itself has
  // already received the old offset.
  if (GetSingleValue(p.operands, offset)) structOffset_ = static_cast<uint16_t>(offset);
}

// An operand that must be one value with nothing after it; errors are
// recorded (an undefined symbol does not count for another pass).
bool TZ80Assembler::GetSingleValue(std::string_view operands, int32_t& value) {
  size_t pos = 0;
  Operand op = GetOperandValue(operands, pos, false);
  if (op.kind != Operand::Value) {
    RecordOperandError(op, false);
    return false;
  }
  if (!TrimBlanks(operands.substr(pos)).empty()) {
    AddError(asmerr::Garbage, false, TrimBlanks(operands.substr(pos)));
    return false;
  }
  value = op.value;
  return true;
}

void TZ80Assembler::DoEndStruct(const LineParts&) {
  if (!inStruct_) {
    AddError(asmerr::EndstructOutside);
    return;
  }
  inStruct_ = false;
  // The offset reached at the end is stored as the structure's size, so SPRITE gets SPRITE.sizeof.
  // It includes a starting offset given to STRUCT.
  DefineSymbol(globalLabel_ + ".sizeof", structOffset_, false);
  // Local labels after the structure belong to the earlier global label again. One saved name is
  // enough because nested structures are refused.
  globalLabel_ = prevGlobalLabel_;
  globalLabelText_ = globalLabel_;
}

void TZ80Assembler::DoEqu(const LineParts& p, bool isSet) {
  if (p.operands.empty()) {
    AddError(asmerr::ExpressionExpected);
    return;
  }
  size_t pos = 0;
  Operand op = GetOperandValue(p.operands, pos, false);
  if (op.kind == Operand::Error && op.error == asmerr::UndefinedSymbol) {
    // Counted, so an EQU may refer to a symbol defined further down: the line fails in this pass
    // and is tried again in the next.
    AddError(asmerr::UndefinedSymbol, true);
    return;
  }
  if (op.kind != Operand::Value) {
    AddError(asmerr::MustEvaluate);
    return;
  }
  if (!TrimBlanks(p.operands.substr(pos)).empty()) {
    AddError(asmerr::Garbage, false, TrimBlanks(p.operands.substr(pos)));
    return;
  }
  if (!p.hasLabel) {
    AddError(asmerr::SymbolDeclarationRequired);
    return;
  }
  DefineSymbol(p.label, op.value, isSet);
}

bool TZ80Assembler::ParseQuotedName(std::string_view ops, std::string_view& name) {
  if (ops.empty()) {
    AddError(asmerr::FilenameExpected);
    return false;
  }
  char q = ops[0];
  size_t close = (q == '"' || q == '\'') ? ops.find(q, 1) : std::string_view::npos;
  // A closing quote at position 1 means an empty name, which is refused like a missing quote.
  if (close == std::string_view::npos || close == 1) {
    AddError(asmerr::InvalidFilename);
    return false;
  }
  if (!TrimBlanks(ops.substr(close + 1)).empty()) {
    AddError(asmerr::Garbage);
    return false;
  }
  name = ops.substr(1, close - 1);
  return true;
}

void TZ80Assembler::DoInclude(const LineParts& p) {
  std::string_view name;
  if (!ParseQuotedName(p.operands, name)) return;
  // Names are compared in upper case, so the same file written in different case is still
  // recognised as already open.
  std::string key = UpperCopy(name);
  if (includeStack_.size() - 1 >= kMaxIncludeDepth) {
    AddError(asmerr::RecursiveInclude);
    return;
  }
  // Starts at 1 because the bottom frame belongs to the main source and has no name. Only files
  // still open count, so a file may be included again once it has ended.
  for (size_t i = 1; i < includeStack_.size(); ++i) {
    if (includeStack_[i].key == key) {
      AddError(asmerr::RecursiveInclude);
      return;
    }
  }
  int32_t index = -1;
  // Sources already registered come before the disk, so an open tab is used instead of the saved
  // file of that name.
  for (size_t i = 1; i < sources_.size(); ++i) {
    if (sources_[i].Key == key && sources_[i].Text) {
      index = static_cast<int32_t>(i);
      break;
    }
  }
  if (index < 0) {
    std::string fileName(name);
    if (FileSizeOf(fileName) < 0) {
      AddError(asmerr::FileNotFound);
      return;
    }
    auto bytes = platform::ReadWholeFile(fileName);
    if (!bytes) {
      AddError(asmerr::SourceReadError);
      return;
    }
    // loaded_ owns the lines and sources_ just points at them. As each text is allocated
    // separately, the pointers stay valid when loaded_ grows. A later INCLUDE of this name finds
    // the entry in the loop above and does not read the file again.
    loaded_.push_back(SplitLines(*bytes));
    sources_.push_back({key, fileName, loaded_.back().get()});
    index = static_cast<int32_t>(sources_.size()) - 1;
  }
  // Must come before the changes below: the frame keeps the INCLUDE line and the old bases that
  // EndOfFile restores.
  includeStack_.push_back({key, index, lineIndex_, repeatBase_, ifBase_});
  repeatBase_ = repeatStack_.size();
  ifBase_ = ifStack_.size();
  fileIndex_ = index;
  text_ = sources_[static_cast<size_t>(index)].Text;
  lineIndex_ = 0;
  redirected_ = true;
}

void TZ80Assembler::DoRepeat(LineParts& p) {
  if (singleRepeat_ > 0) {
    AddError(asmerr::NestedSingleRepeat);
    return;
  }
  const std::string_view ops = p.operands;
  if (ops.empty()) {
    AddError(asmerr::ImmediateDataExpected);
    return;
  }
  size_t pos = 0;
  Operand op = GetOperandValue(ops, pos, false);
  if (op.kind != Operand::Value) {
    // Counted, so a repeat count defined further down can be resolved in another pass.
    RecordOperandError(op, true);
    // A block whose count is not known yet still opens, once, so that its
    // ENDR finds it and the next pass can use the count.
    if (op.kind == Operand::Error && op.error == asmerr::UndefinedSymbol &&
        TrimBlanks(ops.substr(pos)).empty() && repeatStack_.size() < kMaxRepeatDepth) {
      repeatStack_.push_back({lineIndex_, 1});
    }
    return;
  }
  if (op.value < 1 || op.value > 65536) {
    AddError(asmerr::InvalidRepeatCount);
    return;
  }
  while (pos < ops.size() && IsBlank(ops[pos])) ++pos;
  if (pos >= ops.size()) {
    if (repeatStack_.size() >= kMaxRepeatDepth) {
      AddError(asmerr::RepeatStackFull);
      return;
    }
    // The entry holds the REPEAT line and the rounds still to run, including the one about to
    // start. With a count of 3, ENDR goes back twice and then removes the entry.
    repeatStack_.push_back({lineIndex_, op.value});
    return;
  }
  if (ops[pos] != ',') {
    AddError(asmerr::Garbage, false, ops.substr(pos));
    return;
  }
  std::string_view statement = TrimBlanks(ops.substr(pos + 1));
  if (statement.empty()) {
    AddError(asmerr::BadRepeat);
    return;
  }
  // One less than the count, because ProcessStatement below carries out the first repetition. It
  // is set beforehand so that a REPEAT inside the statement is refused.
  singleRepeat_ = op.value - 1;
  // p is ProcessLine's own parts_, so this replaces REPEAT with the inner statement for the
  // remaining rounds as well.
  SplitStatement(statement, p);
  ProcessStatement(p);
}

void TZ80Assembler::DoEndRepeat(const LineParts& p) {
  if (!p.operands.empty()) {
    AddError(asmerr::Garbage, false, p.operands);
    return;
  }
  // As with IF, the base keeps an included file from ending a REPEAT block that was opened outside
  // it.
  if (repeatStack_.size() <= repeatBase_) {
    AddError(asmerr::SpuriousEndr);
    return;
  }
  RepeatEntry& top = repeatStack_.back();
  if (--top.remaining > 0) {
    // Goes back to the line after REPEAT, so the count is not evaluated again.
    lineIndex_ = top.line + 1;
    redirected_ = true;
  } else {
    repeatStack_.pop_back();
  }
}

}  // namespace talvoc
