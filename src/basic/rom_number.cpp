#include "basic/rom_number.h"

#include <algorithm>
#include <cstring>

#include "basic/rom_machine.h"
#include "core/machine.h"

namespace talvoc::basic {

namespace {

// ROM routine and system variables used.
constexpr uint16_t kDecToFp = 0x2C9B;
constexpr uint16_t kErrNr = 0x5C3A, kErrSp = 0x5C3D, kChAdd = 0x5C5D, kStkBot = 0x5C63,
                   kStkEnd = 0x5C65, kMem = 0x5C68, kMemBot = 0x5C92, kFlags = 0x5C3B;

// Our own layout in RAM.
constexpr uint16_t kCallStub = 0x8000;   // CALL DEC-TO-FP, then the stop address
constexpr uint16_t kDone = kCallStub + 3;
constexpr uint16_t kErrorStop = 0x8010;  // where an error report returns to
constexpr uint16_t kLiteral = 0x8100;    // the literal's text, then 13
constexpr uint16_t kCalcStack = 0x9000;  // calculator stack
constexpr uint16_t kErrSpSlot = 0xFEF0;  // holds kErrorStop
constexpr uint16_t kMachineStack = 0xFF00;

constexpr size_t kMaxLiteral = 0x0E00;           // room up to the calculator stack
constexpr uint64_t kMaxTStates = 20'000'000;     // far beyond any literal's need

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

RomLiteralConverter::RomLiteralConverter(std::span<const uint8_t> rom)
    : machine_(MakeRomMachine(rom)) {}

RomLiteralConverter::~RomLiteralConverter() = default;

std::string RomLiteralConverter::Convert(std::string_view literal) {
  if (!IsDecimalLiteral(literal)) return {};
  // Up to 65535 a run of digits stays a small integer all the way through
  // the ROM's arithmetic.
  if (AllDigits(literal) && literal.size() <= 10) {
    unsigned long long v = std::stoull(std::string(literal));
    if (v <= 65535) return FloatToSpectrum(static_cast<long double>(v));
  }
  auto it = cache_.find(std::string(literal));
  if (it != cache_.end()) return it->second;
  std::string bytes = RunRom(literal);
  cache_.emplace(literal, bytes);
  return bytes;
}

std::string RomLiteralConverter::RunRom(std::string_view literal) {
  if (literal.empty() || literal.size() > kMaxLiteral) return {};
  Machine& m = *machine_;
  std::memcpy(m.Memory.data() + kLiteral, literal.data(), literal.size());
  m.Memory[kLiteral + literal.size()] = 13;
  const uint8_t stub[] = {0xCD, kDecToFp & 0xFF, kDecToFp >> 8, 0x76};
  std::memcpy(m.Memory.data() + kCallStub, stub, sizeof stub);
  m.Memory[kErrorStop] = 0x76;
  m.PutWord(kErrSpSlot, kErrorStop);
  m.PutWord(kErrSp, kErrSpSlot);
  m.PutWord(kChAdd, kLiteral);
  m.PutWord(kStkBot, kCalcStack);
  m.PutWord(kStkEnd, kCalcStack);
  m.PutWord(kMem, kMemBot);
  m.PutByte(kErrNr, 0xFF);
  m.PutByte(kFlags, 0);

  TCPUState& c = m.CPU;
  c.PC = kCallStub;
  c.SP = kMachineStack;
  c.IY = kErrNr;
  c.A = static_cast<uint8_t>(literal[0]);
  c.HL = kLiteral;
  c.IFF = c.IFF2 = 0;
  c.Halted = 0;
  uint64_t tstates = 0;
  while (c.PC != kDone && c.PC != kErrorStop && tstates < kMaxTStates)
    tstates += m.ExecuteInstruction();
  if (c.PC != kDone || m.GetByte(kErrNr) != 0xFF) return {};
  uint16_t end = m.GetWord(kStkEnd);
  if (end != kCalcStack + 5) return {};
  return std::string(reinterpret_cast<const char*>(m.Memory.data() + kCalcStack), 5);
}

namespace {

constexpr uint16_t kPrintFp = 0x2DE3;
constexpr uint16_t kPrintA2 = 0x15F2;  // where RST 10 and OUT-CODE print A
constexpr size_t kMaxCachedTexts = 1 << 16;
constexpr uint64_t kMaxPrintTStates = 2'000'000;  // far beyond PRINT-FP's need

}  // namespace

RomNumberPrinter::RomNumberPrinter(std::span<const uint8_t> rom) {
  // Only a 48K ROM with RST 10 and PRINT-FP where they belong is run.
  if (rom.size() >= 0x4000 && rom[0x10] == 0xC3 && rom[0x11] == (kPrintA2 & 0xFF) &&
      rom[0x12] == (kPrintA2 >> 8) && rom[kPrintFp] == 0xEF)
    machine_ = MakeRomMachine(rom);
}

RomNumberPrinter::~RomNumberPrinter() = default;

std::string RomNumberPrinter::Print(std::string_view bytes) {
  if (bytes.size() != 5 || !machine_) return {};
  // A small integer prints as its digits.
  const uint8_t sign = static_cast<uint8_t>(bytes[1]);
  if (bytes[0] == 0 && bytes[4] == 0 && (sign == 0 || sign == 0xFF)) {
    const long word = static_cast<uint8_t>(bytes[2]) | (static_cast<uint8_t>(bytes[3]) << 8);
    const long value = sign ? word - 65536 : word;
    if (value != -65536) return std::to_string(value);
  }
  auto it = cache_.find(std::string(bytes));
  if (it != cache_.end()) return it->second;
  std::string text = RunRom(bytes);
  if (cache_.size() >= kMaxCachedTexts) cache_.clear();
  cache_.emplace(bytes, text);
  return text;
}

std::string RomNumberPrinter::RunRom(std::string_view bytes) {
  Machine& m = *machine_;
  std::memcpy(m.Memory.data() + kCalcStack, bytes.data(), 5);
  const uint8_t stub[] = {0xCD, kPrintFp & 0xFF, kPrintFp >> 8, 0x76};
  std::memcpy(m.Memory.data() + kCallStub, stub, sizeof stub);
  m.PutWord(kStkBot, kCalcStack);
  m.PutWord(kStkEnd, kCalcStack + 5);
  m.PutWord(kMem, kMemBot);
  m.PutByte(kErrNr, 0xFF);

  TCPUState& c = m.CPU;
  c.PC = kCallStub;
  c.SP = kMachineStack;
  c.IY = kErrNr;
  c.IFF = c.IFF2 = 0;
  c.Halted = 0;
  std::string text;
  uint64_t tstates = 0;
  while (c.PC != kDone && tstates < kMaxPrintTStates) {
    if (c.PC == kPrintA2) {
      // The character goes to our text instead of a channel.
      text.push_back(static_cast<char>(c.A));
      c.PC = m.GetWord(c.SP);
      c.SP = static_cast<uint16_t>(c.SP + 2);
      if (text.size() > 32) break;
      continue;
    }
    tstates += m.ExecuteInstruction();
  }
  return c.PC == kDone ? text : std::string();
}

}  // namespace talvoc::basic
