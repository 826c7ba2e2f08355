// The instruction encoder. A statement is rewritten into a canonical key in
// which registers, conditions and register-indirect operands stay as written
// (upper-cased) and every value becomes "$NN" ("($NN)" for an address in
// parentheses); the key is looked up among the instruction templates, and the
// template's number and marker give the bytes.
#include "assembler/asm_tables.h"
#include "assembler/asm_text.h"
#include "assembler/assembler.h"

namespace talvoc {
namespace {

using namespace asmtext;

// Turns one parsed statement into at most four bytes of Z80 code. Encode copies the operands into
// key_ character by character and remembers where an expression starts; once that expression is
// complete, its text is evaluated and cut off the key again, a placeholder or digit takes its
// place, and the number waits in value or displacement. The finished key selects a template, whose
// marker then tells which of the two numbers follow the opcode and in what form. WriteOutput is
// the last step, so a statement that returns early with an error emits no bytes.
constexpr size_t npos = std::string::npos;


// The apostrophe counts as part of a word, so AF' is read whole instead of its last character
// opening a quoted string.
bool IsWordChar(char c) {
  return AsmClassOf(c) == kClassLetter || IsDigit(c) || c == '$' || c == '%' || c == '&' ||
         c == '.' || c == '\'';
}

enum class Item : uint8_t { Open, Close, Plus, Minus, Value, Keyword };

struct HistoryItem {
  Item kind;
  int32_t token;
  // Offset in the key where the item starts; filled in for Open and Keyword items and left 0 for
  // the rest.
  size_t keyPos;
};

// The last four items of an operand.
struct History {
  HistoryItem items[4];
  int count = 0;
  void Push(Item kind, int32_t token = 0, size_t keyPos = 0) {
    // The two low bits of count choose the slot, so the fifth item overwrites the first. Back(k)
    // therefore needs k below both 4 and count.
    items[count & 3] = {kind, token, keyPos};
    ++count;
  }
  const HistoryItem& Back(int k) const { return items[(count - 1 - k) & 3]; }
};

}  // namespace

// State that belongs to one operand (depth, exprStart, history) starts afresh after each comma,
// while value, valueKnown and displacement last for the whole statement. That lets LD (IX+5),9
// collect 5 from its first operand and 9 from its second.
void TZ80Assembler::Encode(const LineParts& p) {
  const int32_t tok = p.token;
  if (tok < 0) {
    AddError(asmerr::UnrecognisedInstruction, false, p.mnemonic);
    return;
  }
  if (inStruct_) {
    AddError(asmerr::NotInStruct);
    return;
  }
  // Set while the next expression is a bit number. Such a number becomes a digit of the key
  // itself, as in "BIT 3, (HL)", because it selects the opcode instead of following it.
  bool bitPending = tok == asmtok::Bit || tok == asmtok::Res || tok == asmtok::Set;
  std::string& key = key_;
  key.clear();
  for (char c : p.mnemonic) key.push_back(AsmUpper(c));
  const size_t mnemonicLength = key.size();

  int32_t value = 0;
  bool valueKnown = false;
  uint8_t displacement = 0;
  const std::string_view ops = p.operands;
  const size_t n = ops.size();
  size_t pos = 0;

  // Evaluates key[from, to) through a view into the key, so callers cut the key back only after
  // the call. A result of 0 means the value is good.
  auto evaluateKey = [&](size_t from, size_t to, int32_t& v) {
    int32_t flags = 0;
    Evaluate(std::string_view(key).substr(from, to - from), v, flags);
    return flags;
  };

  if (n > 0) {
    key.push_back(' ');
    for (;;) {
      while (pos < n && IsBlank(ops[pos])) ++pos;
      int depth = 0;
      size_t exprStart = npos;
      bool outside = false;      // part of the expression stands outside all parentheses
      bool regIndirect = false;  // a form such as (HL) was recognised
      bool dispOpen = false;
      size_t dispStart = 0;
      bool negative = false;
      char quote = 0;
      History history;

      while (pos < n) {
        const char c = ops[pos];
        // Quoted text is copied unchanged, so a comma, parenthesis or lower-case letter inside it
        // has no effect on the parsing.
        if (quote) {
          key.push_back(c);
          if (c == quote) quote = 0;
          ++pos;
          continue;
        }
        if (c == ',') break;
        if (c == '\'' || c == '"') {
          quote = c;
          if (exprStart == npos) exprStart = key.size();
          if (depth == 0) outside = true;
          history.Push(Item::Value);
          key.push_back(c);
          ++pos;
          continue;
        }
        const uint8_t cls = AsmClassOf(c);
        if (cls == kClassLetter) {
          const size_t keyPos = key.size();
          while (pos < n && IsWordChar(ops[pos])) key.push_back(AsmUpper(ops[pos++]));
          const int32_t kw = LookupKeyword(std::string_view(key).substr(keyPos));
          // A keyword leaves exprStart alone: a register on its own stays in the key as text,
          // while a keyword inside a running expression is evaluated with it.
          if (kw >= 0) {
            if (kw == asmtok::Bit || kw == asmtok::Res || kw == asmtok::Set) {
              bitPending = true;
              exprStart = key.size();  // the bit number follows the word
            }
            history.Push(Item::Keyword, kw, keyPos);
          } else {
            if (exprStart == npos) exprStart = keyPos;
            if (depth == 0) outside = true;
            history.Push(Item::Value);
          }
          continue;
        }
        if (cls == kClassNumber) {
          if (exprStart == npos) exprStart = key.size();
          if (depth == 0) outside = true;
          key.push_back(AsmUpper(ops[pos++]));
          while (pos < n && (AsmClassOf(ops[pos]) == kClassLetter || AsmClassOf(ops[pos]) == kClassNumber)) {
            key.push_back(AsmUpper(ops[pos++]));
          }
          history.Push(Item::Value);
          continue;
        }
        if (c == '+' || c == '-') {
          const Item sign = c == '+' ? Item::Plus : Item::Minus;
          // Only a sign directly after "(IX" or "(IY" starts a displacement; any other sign is
          // part of an ordinary expression.
          const bool index = history.count >= 2 && history.Back(1).kind == Item::Open &&
                             history.Back(0).kind == Item::Keyword &&
                             (history.Back(0).token == asmtok::IX || history.Back(0).token == asmtok::IY);
          if (index) {
            // "(IX+" or "(IY+": an index displacement follows.
            const size_t openPos = history.Back(1).keyPos;
            if (dispOpen || depth != 1) {
              AddError(asmerr::MalformedLine);
              return;
            }
            negative = c == '-';
            const std::string reg = key.substr(openPos + 1, 2);
            if (exprStart != npos && exprStart < openPos) {
              // LD r, RES b (IX+d) and its kin: the expression so far is the bit number.
              if (!bitPending) {
                AddError(asmerr::MalformedLine);
                return;
              }
              int32_t bit = 0;
              if (evaluateKey(exprStart, openPos, bit) != 0) {
                AddError(asmerr::BadBitExpression);
                return;
              }
              if (static_cast<uint32_t>(bit) >= 8) {
                AddError(asmerr::BitOutOfRange);
                return;
              }
              // With "LD B, RES 3 (IX+5)" the key is cut back to "LD B, RES" and rebuilt as "LD B,
              // RES 3 (IX+", ready for the displacement.
              key.resize(exprStart);
              key.push_back(' ');
              key.push_back(static_cast<char>('0' + bit));
              key.append(" (").append(reg).push_back('+');
              bitPending = false;
            } else {
              // Drops the blank kept after the register, so "(IX +5)" and "(IX+5)" give the same
              // key. The key gets '+' for either sign; negative remembers a minus.
              if (key.back() == ' ') key.pop_back();
              key.push_back('+');
            }
            dispOpen = true;
            dispStart = key.size();
            // Counting restarts at 0 inside the displacement: parentheses within it nest on their
            // own, and the ')' met at depth 0 closes the operand.
            depth = 0;
            exprStart = npos;
            outside = false;
            history.Push(sign);
            ++pos;
            continue;
          }
          if (exprStart == npos) exprStart = key.size();
          if (depth == 0) outside = true;
          key.push_back(c);
          history.Push(sign);
          ++pos;
          continue;
        }
        if (c == '(') {
          if (depth == 0) {
            if (exprStart == npos) {
              exprStart = key.size();
            } else {
              outside = true;  // a second group: not one pair around the whole
            }
          }
          ++depth;
          history.Push(Item::Open, 0, key.size());
          key.push_back('(');
          ++pos;
          continue;
        }
        if (c == ')') {
          if (!key.empty() && key.back() == ' ') key.pop_back();
          if (depth == 0) {
            if (!dispOpen) {
              AddError(asmerr::UnbalancedParenthesis);
              return;
            }
            size_t first = dispStart;
            while (first < key.size() && IsBlank(key[first])) ++first;
            if (first == key.size()) {
              AddError(asmerr::SymbolDeclarationRequired);
              return;
            }
            int32_t d = 0;
            int32_t flags = evaluateKey(dispStart, key.size(), d);
            if (flags & kEvalUndefined) {
              AddError(asmerr::UndefinedSymbol, true);
              // An undefined symbol counts as 0 and encoding goes on, so the statement still
              // yields all its bytes.
              d = 0;
            } else if (flags != 0) {
              AddError(asmerr::BadExpression);
              return;
            }
            // The sign is applied before the range test, so (IX-128) is accepted and (IX+128) is
            // not. Negating as unsigned avoids signed overflow for the smallest int32_t.
            if (negative) d = static_cast<int32_t>(0u - static_cast<uint32_t>(d));
            if (d < -128 || d > 127) {
              AddError(asmerr::BadDisplacement);
              return;
            }
            displacement = static_cast<uint8_t>(d);
            // For LD A,(IX-3) the key becomes "LD A, (IX+$NN)" and displacement holds 0xFD.
            key.resize(dispStart);
            key.append("$NN)");
            dispOpen = false;
            exprStart = npos;
            outside = false;
            history.Push(Item::Close);
            ++pos;
            continue;
          }
          // Exactly two items, an opening parenthesis and a keyword, so slots 0 and 1 cannot have
          // been overwritten yet.
          if (history.count == 2 && history.items[0].kind == Item::Open &&
              history.items[1].kind == Item::Keyword && exprStart == history.items[0].keyPos) {
            exprStart = npos;  // (HL), (BC), (C), (IX)...: a register, not an address
            regIndirect = true;
          }
          --depth;
          key.push_back(')');
          history.Push(Item::Close);
          ++pos;
          continue;
        }
        if (IsBlank(c)) {
          // Kept between words and numbers only, so that "5 AND 3" stays apart.
          if (!key.empty() && (AsmClassOf(key.back()) == kClassLetter || IsDigit(key.back()))) {
            key.push_back(' ');
          }
          ++pos;
          continue;
        }
        if (depth == 0 && exprStart != npos) outside = true;  // an operator between groups
        key.push_back(c);
        ++pos;
      }

      // End of the operand.
      if (dispOpen) {
        AddError(asmerr::UnbalancedParenthesis);
        return;
      }
      if (!key.empty() && key.back() == ' ') key.pop_back();
      if (exprStart != npos) {
        int32_t v = 0;
        int32_t flags = evaluateKey(exprStart, key.size(), v);
        if (bitPending) {
          if (flags & kEvalUndefined) {
            AddError(asmerr::UndefinedSymbol, true);
            v = 0;
          } else if (flags != 0) {
            AddError(asmerr::BadBitExpression);
            return;
          } else if (static_cast<uint32_t>(v) >= 8) {
            AddError(asmerr::BitOutOfRange);
            return;
          }
          // The digit replaces the expression, so BIT 2+1,A gives the key "BIT 3, A".
          key.resize(exprStart);
          key.push_back(static_cast<char>('0' + v));
        } else if (regIndirect) {
          // Something followed a register in parentheses, as in (HL)+1, which is neither an
          // address nor a plain value.
          AddError(asmerr::MalformedLine);
          return;
        } else {
          bool known = true;
          if (flags & kEvalUndefined) {
            AddError(asmerr::UndefinedSymbol, true);
            v = 0;
            known = false;
          } else if (flags != 0) {
            AddError(asmerr::BadExpression);
            return;
          }
          key.resize(exprStart);
          // The interrupt mode is written into the key as a digit, so each mode is looked up as
          // its own template.
          if (tok == asmtok::Im) {
            if (v < 0 || v > 2) {
              AddError(asmerr::InvalidInterruptMode);
              return;
            }
            key.push_back(static_cast<char>('0' + v));
          } else {
            value = v;
            valueKnown = known;
            // (5+1) is an address and gives "($NN)", but (5)+1 has a part outside the parentheses
            // and gives "$NN".
            key.append(outside ? "$NN" : "($NN)");
          }
        }
      }
      if (pos < n && ops[pos] == ',') {
        key.append(", ");
        ++pos;
        // The bit number belongs to one operand only; an expression after the comma is an ordinary
        // value again.
        bitPending = false;
        continue;
      }
      break;
    }
  }

  int32_t t;
  if (auto cached = templateCache_.find(std::string_view(key)); cached != templateCache_.end()) {
    t = cached->second;
  } else {
    t = LookupTemplate(key);
    // Only keys that matched are cached, so mistyped statements do not make the cache grow.
    if (t >= 0) templateCache_.emplace(key, t);
  }
  if (t < 0) {
    // Tells the two errors apart: if the mnemonic alone is a template, as with NOP 5, the operands
    // are what is wrong.
    bool bare = LookupTemplate(std::string_view(key).substr(0, mnemonicLength)) >= 0;
    AddError(bare ? asmerr::TakesNoOperands : asmerr::InvalidCombination);
    return;
  }

  uint8_t bytes[4];
  int count = 0;
  // The template number holds the table above its low eight bits and the opcode in them.
  const auto table = static_cast<Z80Table>(t >> 8);
  uint8_t code = static_cast<uint8_t>(t & 0xFF);
  const char marker = TemplateMarker(t);
  switch (table) {
    case Z80Table::Main: break;
    case Z80Table::CB: bytes[count++] = 0xCB; break;
    case Z80Table::DD: bytes[count++] = 0xDD; break;
    case Z80Table::FD: bytes[count++] = 0xFD; break;
    case Z80Table::ED: bytes[count++] = 0xED; break;
    case Z80Table::DDCB:
    case Z80Table::FDCB:
      bytes[count++] = table == Z80Table::DDCB ? 0xDD : 0xFD;
      bytes[count++] = 0xCB;
      // In these two groups the displacement stands before the opcode: DD CB d op.
      bytes[count++] = displacement;
      break;
  }
  if (marker == '.') {
    // Allows 0, 8, 16 and so on up to 0x38, and the value is added into the opcode: RST 28H gives
    // 0xC7 + 0x28 = 0xEF.
    if (value < 0 || value >= 0x40 || (value & 7) != 0) {
      AddError(asmerr::InvalidRst);
      return;
    }
    code = static_cast<uint8_t>(0xC7 + value);
  }
  bytes[count++] = code;
  if (table == Z80Table::Main || table == Z80Table::DD || table == Z80Table::FD ||
      table == Z80Table::ED) {
    auto byteValue = [&]() {
      // Accepts signed and unsigned readings of a byte; -1 and 255 both give 0xFF.
      if (value < -128 || value > 255) {
        AddError(asmerr::ByteOutOfRange);
        return false;
      }
      bytes[count++] = static_cast<uint8_t>(value);
      return true;
    };
    switch (marker) {
      case '@':
      case '=':
      case '%':
      case '&':
        if (value < -32768 || value > 65535) {
          AddError(asmerr::WordOutOfRange);
          return;
        }
        // Low byte first: 0x1234 is stored as 34 12, and -1 as FF FF.
        bytes[count++] = static_cast<uint8_t>(value);
        bytes[count++] = static_cast<uint8_t>(value >> 8);
        break;
      case '!':
      case '<':
      case '>':
        if (!byteValue()) return;
        break;
      case '?':
        bytes[count++] = displacement;
        break;
      case '/':
        // Displacement first, then the value: LD (IX+5),9 ends in 05 09 and fills all four places
        // of bytes.
        bytes[count++] = displacement;
        if (!byteValue()) return;
        break;
      case '#': {
        const int32_t next = pc_ + 2;
        const int32_t target = valueKnown ? value : next;
        // The difference wraps at 16 bits, so a jump from 0xFFFA to 0x0005 has offset 9.
        const auto offset = static_cast<int16_t>(static_cast<uint16_t>(target - next));
        if (offset < -128 || offset > 127) {
          AddError(asmerr::JumpOutOfRange);
          return;
        }
        bytes[count++] = static_cast<uint8_t>(offset);
        break;
      }
      default:
        break;
    }
  }
  // A label on a SET instruction is defined here, with the current address, once the bytes are
  // known to be valid; if that fails, nothing is written.
  if (p.hasLabel && tok == asmtok::Set && !DefineSymbol(p.label, pc_, false)) return;
  WriteOutput(bytes, static_cast<uint32_t>(count), asmerr::PageBounds);
}

}  // namespace talvoc
