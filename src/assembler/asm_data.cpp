// Data directives (DEFB, DEFW, DEFS, ALIGN, INCBIN) and writing bytes into
// the output blocks.
#include <algorithm>
#include <cstring>

#include "assembler/assembler.h"
#include "assembler/asm_text.h"
#include "platform/file_io.h"

namespace talvoc {
namespace {

using namespace asmtext;

}  // namespace

// The first block with the current name whose range holds the address becomes the current one;
// EndAddr itself lies outside the block. When none fits, currentBlock_ keeps its old value.
bool TZ80Assembler::SelectBlock(uint32_t address) {
  for (auto& b : blocks_) {
    if (b->Name == blockName_ && b->StartAddr <= address && address < b->EndAddr) {
      currentBlock_ = b.get();
      return true;
    }
  }
  return false;
}

// Writes count bytes at OutputAddress (from bytes, or the fill byte when
// bytes is null), moving on to the next block at a block's end. With store
// false only the addresses and the written range move (INCBIN after pass 1).
bool TZ80Assembler::WriteOutput(const uint8_t* bytes, uint32_t count, int32_t errorCode, int fill,
                                bool store) {
  uint32_t done = 0;
  while (done < count) {
    const uint32_t address = static_cast<uint32_t>(outputAddress_);
    // The current block stays in use for as long as it holds the address, so blocks are searched
    // just when the address leaves it or none is set.
    if (!currentBlock_ || address < currentBlock_->StartAddr || address >= currentBlock_->EndAddr) {
      if (!SelectBlock(address)) {
        // Bytes written before this point stay, and the addresses stand at the first byte that
        // found no block.
        AddError(errorCode);
        orgValid_ = false;
        return false;
      }
    }
    TZ80MemBlock* b = currentBlock_;
    // This is at least 1, as the address lies below EndAddr here, so the loop moves on. With 4
    // bytes left in the block, a count of 10 writes 4, then looks for a block that holds the next
    // address for the other 6.
    const uint32_t k = std::min(count - done, b->EndAddr - address);
    if (store && b->Memory) {
      uint8_t* dest = b->Memory + (address - b->StartAddr);
      if (bytes) {
        std::memcpy(dest, bytes + done, k);
      } else {
        std::memset(dest, fill, k);
      }
    }
    b->LowestWritten = std::min<int32_t>(b->LowestWritten, static_cast<int32_t>(address));
    outputAddress_ += static_cast<int32_t>(k);
    pc_ += static_cast<int32_t>(k);
    // Taken after the move, so it is one past the last byte: a first write of 3 bytes at 100 sets
    // LowestWritten to 100 and HighestWritten to 103.
    b->HighestWritten = std::max<int32_t>(b->HighestWritten, outputAddress_);
    done += k;
  }
  return true;
}

// Each item is written as soon as it is read, so the items before a faulty one stay in the output.
void TZ80Assembler::DoDefineData(const LineParts& p, bool words) {
  if (inStruct_) {
    AddError(asmerr::NotInStruct);
    return;
  }
  const std::string_view ops = p.operands;
  if (ops.empty()) {
    AddError(asmerr::ImmediateDataExpected);
    return;
  }
  size_t pos = 0;
  for (;;) {
    Operand op = GetOperandValue(ops, pos, true);
    if (op.kind == Operand::String) {
      if (!op.text.empty() &&
          !WriteOutput(reinterpret_cast<const uint8_t*>(op.text.data()),
                       static_cast<uint32_t>(op.text.size()), asmerr::PageBounds)) {
        return;
      }
    } else {
      int32_t v = 0;
      if (op.kind == Operand::Error) {
        // An undefined symbol does not end the line: its item still takes one or two bytes, which
        // keeps the addresses after it the same from pass to pass.
        if (op.error != asmerr::UndefinedSymbol) {
          AddError(op.error);
          return;
        }
        AddError(asmerr::UndefinedSymbol, true);  // written as 0; the next pass fills it in
      } else {
        v = op.value;
      }
      // Low byte first, as the Z80 reads words: 0x1234 gives 34 12.
      uint8_t out[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
      // Signed and unsigned values are both taken, so -1 and 255 each give FF, while -129 and 256
      // are refused.
      if (!words && (v < -128 || v > 255)) {
        AddError(asmerr::InvalidByteData);
        return;
      }
      if (words && (v < -32768 || v > 65535)) {
        AddError(asmerr::InvalidWordData);
        return;
      }
      if (!WriteOutput(out, words ? 2 : 1, asmerr::PageBounds)) return;
    }
    pos = SkipBlanks(ops, pos);
    if (pos >= ops.size()) return;
    // A comma must have an item after it, so a trailing one is reported along with the rest of the
    // line.
    if (ops[pos] != ',' || SkipBlanks(ops, pos + 1) >= ops.size()) {
      AddError(asmerr::Garbage, false, ops.substr(pos));
      return;
    }
    ++pos;
  }
}

void TZ80Assembler::DoDefineSpace(const LineParts& p, int itemSize) {
  const std::string_view ops = p.operands;
  if (ops.empty()) {
    AddError(asmerr::ExpressionExpected);
    return;
  }
  size_t pos = 0;
  Operand count = GetOperandValue(ops, pos, false);
  if (count.kind == Operand::Error) {
    RecordOperandError(count, false);
    return;
  }
  if (count.kind == Operand::String || count.value < 0) {
    AddError(asmerr::BadExpression);
    return;
  }
  int fill = DefaultFill;
  pos = SkipBlanks(ops, pos);
  if (pos < ops.size()) {
    if (ops[pos] != ',' || SkipBlanks(ops, pos + 1) >= ops.size()) {
      AddError(asmerr::Garbage, false, ops.substr(pos));
      return;
    }
    ++pos;
    Operand f = GetOperandValue(ops, pos, false);
    if (f.kind == Operand::Error) {
      RecordOperandError(f, false);
      return;
    }
    if (f.kind == Operand::String) {
      AddError(asmerr::BadExpression);
      return;
    }
    if (SkipBlanks(ops, pos) < ops.size()) {
      AddError(asmerr::Garbage, false, TrimBlanks(ops.substr(pos)));
      return;
    }
    // Just the low byte counts: 256 fills with 0 and -1 with 255.
    fill = f.value & 0xFF;
  }
  const uint32_t total = static_cast<uint32_t>(count.value) * static_cast<uint32_t>(itemSize);
  // Inside a structure nothing is written; the space just moves the offset of the next member, and
  // a fill value has no effect.
  if (inStruct_) {
    structOffset_ = static_cast<uint16_t>(structOffset_ + total);
    return;
  }
  WriteOutput(nullptr, total, asmerr::PageBounds, fill);
}

void TZ80Assembler::DoAlign(const LineParts& p) {
  const std::string_view ops = p.operands;
  if (ops.empty()) {
    AddError(asmerr::ExpressionExpected);
    return;
  }
  size_t pos = 0;
  Operand op = GetOperandValue(ops, pos, false);
  if (op.kind == Operand::Error && op.error == asmerr::UndefinedSymbol) {
    AddError(asmerr::UndefinedSymbol);
    return;
  }
  if (op.kind != Operand::Value) {
    AddError(asmerr::MustEvaluate);
    return;
  }
  if (SkipBlanks(ops, pos) < ops.size()) {
    AddError(asmerr::Garbage, false, TrimBlanks(ops.substr(pos)));
    return;
  }
  const int32_t n = op.value;
  if (n < 1 || n > 65536) {
    AddError(asmerr::InvalidAlign);
    return;
  }
  const uint32_t un = static_cast<uint32_t>(n);
  // Inside a structure the member offset is aligned instead: offset 5 with ALIGN 4 has remainder 1
  // and moves on by 3 to 8.
  if (inStruct_) {
    uint32_t rem = structOffset_ % un;
    if (rem != 0) structOffset_ = static_cast<uint16_t>(structOffset_ + (un - rem));
    return;
  }
  // Labels take PC, so PC is what gets aligned (it differs from the output
  // address only after BASE or LOAD).
  uint32_t rem = static_cast<uint32_t>(pc_) % un;
  // With PC at 0x8003, ALIGN 16 has remainder 3 and writes 13 fill bytes up to 0x8010. An aligned
  // PC writes nothing.
  if (rem != 0) WriteOutput(nullptr, un - rem, asmerr::PageBounds, DefaultFill);
}

void TZ80Assembler::DoIncbin(const LineParts& p) {
  if (inStruct_) {
    AddError(asmerr::NotInStruct);
    return;
  }
  std::string_view name;
  if (!ParseQuotedName(p.operands, name)) return;
  const std::string fileName(name);
  // The size is asked for in each pass, as the addresses after the directive depend on it even
  // when the bytes are not read again.
  const int32_t size = FileSizeOf(fileName);
  if (size < 0) {
    AddError(asmerr::FileNotFound);
    return;
  }
  if (size > 65535) {
    AddError(asmerr::InvalidFileSize);
    return;
  }
  if (size == 0) return;
  if (pass_ == 1) {
    auto bytes = platform::ReadWholeFile(fileName, 65535);
    // A file whose length changed between the size check and the read is refused, as the addresses
    // count on the first size.
    if (!bytes || bytes->size() != static_cast<size_t>(size)) {
      AddError(asmerr::FileReadError);
      return;
    }
    WriteOutput(bytes->data(), static_cast<uint32_t>(size), asmerr::InvalidPage);
  } else {
    // The bytes of pass 1 stay; only the addresses move on.
    WriteOutput(nullptr, static_cast<uint32_t>(size), asmerr::InvalidPage, 0, false);
  }
}

}  // namespace talvoc
