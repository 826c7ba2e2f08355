/*
 * Drives the assembly passes and keeps the state they share: sources, symbols, errors and the
 * output block. Assemble lists the main source first and the files from AddSourceFile after it,
 * then repeats AssemblePass until it asks for no further pass or the assembly is stopped. Symbols
 * live in definition order, and both the hash slots and the name buckets refer to them by index.
 * Errors refer to their source by its position in the source list, so that list stays in place
 * afterwards for GetError.
 */
#include "assembler/assembler.h"
#include "assembler/asm_text.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvoc {
namespace {

using namespace asmtext;

struct MessageRow {
  int32_t code;
  const char* text;
};
const MessageRow kMessages[] = {
    {-1, "Error"},
    {-2, "Jump out of range"},
    {-3, "Invalid byte data"},
    {-4, "Bad index register displacement"},
    {-5, "Invalid word data"},
    {-6, "Invalid RST"},
    {-7, "Undefined symbol"},
    {-8, "Invalid filename"},
    {-9, "Unrecognised instruction"},
    {-10, "Bad ORG expression or ORG out of range"},
    {-11, "Value out of range"},
    {-12, "File not found"},
    {-13, "Invalid file size"},
    {-14, "File read error"},
    {-15, "Can't allocate memory"},
    {-16, "No ORG specified"},
    {-17, "Spurious ENDIF"},
    {-18, "ELSE outside conditional"},
    {-19, "ENDIF expected"},
    {-20, "ELIF outside conditional"},
    {-21, "Unrecognised directive"},
    {-22, "Invalid symbol name"},
    {-23, "Source expired prematurely"},
    {-24, "Malformed line"},
    {-25, "Nested macro definition"},
    {-26, "ENDM outside macro definition"},
    {-27, "Invalid PAGE or ORG out of range"},
    {-28, "Malformed label"},
    {-29, "Cannot use reserved word as label"},
    {-30, "Local label before global label"},
    {-31, "Symbol redefined"},
    {-32, "Bad expression"},
    {-33, "Expression result out of range"},
    {-34, "Symbol declaration required"},
    {-35, "Forward reference"},
    {-36, "Bit number out of range"},
    {-37, "Bad bit number expression"},
    {-38, "Instruction too long"},
    {-39, "Unbalanced parenthesis"},
    {-40, "Opcode takes no operands"},
    {-41, "Invalid combination of opcode and operands"},
    {-42, "Invalid interrupt mode"},
    {-43, "Byte value out of range"},
    {-44, "Word value out of range"},
    {-45, "Expression expected"},
    {-46, "Instruction violates page bounds"},
    {-47, "Immediate data expected"},
    {-48, "Garbage following instruction"},
    {-49, "ORG violates page bounds"},
    {-50, "Expression must evaluate"},
    {-51, "Recursive include"},
    {-52, "Filename expected"},
    {-53, "Error reading external source file"},
    {-54, "Current output mode does not support pages"},
    {-55, "Cannot change symbol type"},
    {-56, "Nested structure definition"},
    {-57, "ENDSTRUCT outside structure definition"},
    {-58, "Instruction/directive not allowed inside structure definition"},
    {-59, "Symbol expected"},
    {-60, "Expression type mismatch"},
    {-61, "IF Stack exceeds maximum length"},
    {-62, "Invalid ALIGN value"},
    {-63, "ENDR expected"},
    {-64, "Invalid REPEAT count"},
    {-65, "Bad REPEAT statement"},
    {-66, "Cannot nest single-line REPEATs"},
    {-67, "REPEAT stack overflow"},
    {-68, "Spurious ENDR"},
    {0x40000000, "Undefined Symbol"},
};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Folds case exactly as SameNameIgnoringCase does, so names that compare equal have equal hashes;
// the symbol lookup depends on that.
uint32_t HashName(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<uint8_t>(Upper(c))) * 16777619u;
  return h;
}

}  // namespace

const char* AsmErrorMessage(int32_t code) {
  for (const MessageRow& row : kMessages) {
    if (row.code == code) return row.text;
  }
  return "Error";
}

// For example, code -7 with detail "foo" gives "Undefined symbol: 'foo'"; an empty detail adds
// nothing, not even the colon.
std::string AsmErrorText(int32_t code, std::string_view detail) {
  std::string text = AsmErrorMessage(code);
  if (!detail.empty()) text.append(": '").append(detail).append("'");
  return text;
}

// The slots must exist before the first lookup, since FindSymbolIndex masks with the slot count
// minus one.
TZ80Assembler::TZ80Assembler() { Rehash(256); }

TZ80Assembler::~TZ80Assembler() = default;

// Replaces any earlier blocks with a single one from 0x4000 to 0x10000. The two block pointers are
// reset because they may still refer to a block just dropped.
void TZ80Assembler::SetOutputMemory(uint8_t* memory) {
  auto block = std::make_unique<TZ80MemBlock>();
  block->StartAddr = 0x4000;
  block->EndAddr = 0x10000;
  block->Memory = memory;
  blocks_.clear();
  blocks_.push_back(std::move(block));
  currentBlock_ = lineBlock_ = nullptr;
}

// Keeps only the address of the text, so the caller must keep it alive until Assemble is done.
// Registering a name again, in any letter case, replaces text and spelling but keeps the position.
void TZ80Assembler::AddSourceFile(const AsmText& text, const std::string& name) {
  std::string key = UpperCopy(name);
  for (TAsmSource& s : registered_) {
    if (s.Key == key) {
      s.Text = &text;
      s.Name = name;
      return;
    }
  }
  registered_.push_back({key, name, &text});
}

int32_t TZ80Assembler::Assemble(const AsmText& source, int32_t org, const std::string& blockName) {
  sources_.clear();
  loaded_.clear();
  sources_.push_back({"", "", &source});
  // Registered files take the positions from 1 on, and sources added during the passes follow.
  // With two registered files, the release loop below starts at 3.
  sources_.insert(sources_.end(), registered_.begin(), registered_.end());
  pass_ = 1;
  stopped_ = false;
  while (AssemblePass(source, org, blockName) && !stopped_) ++pass_;
  // Files read from disk are released; their names stay for the records.
  for (size_t i = 1 + registered_.size(); i < sources_.size(); ++i) sources_[i].Text = nullptr;
  loaded_.clear();
  // A stopped assembly is never a success, even before its first error.
  return stopped_ ? std::max<int32_t>(1, ErrorCount()) : ErrorCount();
}

// The index counts from 0; when it is out of range the outputs stay untouched. The message is the
// plain text for the code, without the stored detail.
bool TZ80Assembler::GetError(int32_t index, int32_t& line, std::string& message, int32_t& code,
                             std::string& fileName) const {
  if (index < 0 || index >= ErrorCount()) return false;
  const TAsmError& e = errors_[static_cast<size_t>(index)];
  // Position 0 is the main source, which has no name, so its errors report an empty file name.
  fileName = (e.FileIndex < 1 || e.FileIndex >= static_cast<int32_t>(sources_.size()))
                 ? std::string()
                 : sources_[static_cast<size_t>(e.FileIndex)].Name;
  code = e.Code;
  line = e.Line;
  message = AsmErrorMessage(e.Code);
  return true;
}

// Returns -1 when the file cannot be opened or is not regular. O_NONBLOCK lets the open of a FIFO
// return at once, before its type is checked.
int32_t TZ80Assembler::FileSizeOf(const std::string& name) {
  // Only regular files: a FIFO or a device could block or never end.
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  int32_t size = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // Clamped because a size of 3,000,000,000 bytes would otherwise turn negative and look like a
    // failure.
    size = st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(st.st_size);
  }
  ::close(fd);
  return size;
}

void TZ80Assembler::AddError(int32_t code, bool counted, std::string_view detail) {
  // These codes fall back on evalDetail_ when the caller gives no detail; for other codes an empty
  // detail stays empty.
  const bool fromExpression = code == asmerr::UndefinedSymbol || code == asmerr::BadExpression ||
                              code == asmerr::MustEvaluate || code == asmerr::BadOrg ||
                              code == asmerr::BadBitExpression;
  if (detail.empty() && fromExpression) detail = evalDetail_;
  errors_.push_back({code, lineIndex_ + 1, fileIndex_, 0, std::string(detail)});
  if (counted && code == asmerr::UndefinedSymbol) ++countedUndefined_;
}

// Symbols: records in definition order, an open-addressing hash table over
// the upper-cased names for lookups, and the 32 buckets for the hand-off.

int TZ80Assembler::BucketOf(std::string_view name) {
  // Clearing bit 5 makes both cases of a letter add the same value: "ab" and "AB" sum to 0x41 +
  // 0x42 = 131, which gives bucket 3.
  unsigned sum = 0;
  for (char c : name) sum += static_cast<uint8_t>(c) & 0xDF;
  return static_cast<int>(sum & 31);
}

// Probes linearly from the hashed slot. The loop ends because AddSymbol keeps at least half of the
// slots empty.
int32_t TZ80Assembler::FindSymbolIndex(std::string_view name) const {
  uint32_t h = HashName(name);
  size_t mask = slots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    int32_t n = slots_[i];
    if (n < 0) return -1;
    if (symbolHashes_[static_cast<size_t>(n)] == h &&
        SameNameIgnoringCase(symbols_[static_cast<size_t>(n)].Name, name)) {
      return n;
    }
  }
}

const TAsmSymbol* TZ80Assembler::FindSymbol(std::string_view name) const {
  int32_t n = FindSymbolIndex(name);
  return n < 0 ? nullptr : &symbols_[static_cast<size_t>(n)];
}

// Sorts only the buckets changed since the last call, by upper-cased name. Although const, it
// reorders buckets and clears flags, so concurrent calls need outside locking.
const std::array<std::vector<int32_t>, 32>& TZ80Assembler::SymbolBuckets() const {
  for (size_t b = 0; b < buckets_.size(); ++b) {
    if (!bucketDirty_[b]) continue;
    std::sort(buckets_[b].begin(), buckets_[b].end(), [this](int32_t x, int32_t y) {
      return symbolKeys_[static_cast<size_t>(x)] < symbolKeys_[static_cast<size_t>(y)];
    });
    bucketDirty_[b] = false;
  }
  return buckets_;
}

// The slot count must be a power of two, for the mask, and larger than the number of symbols, or
// the probe finds no free slot.
void TZ80Assembler::Rehash(size_t slots) {
  slots_.assign(slots, -1);
  size_t mask = slots - 1;
  for (size_t n = 0; n < symbols_.size(); ++n) {
    size_t i = symbolHashes_[n] & mask;
    while (slots_[i] >= 0) i = (i + 1) & mask;
    slots_[i] = static_cast<int32_t>(n);
  }
}

// Does not look for an existing symbol of that name; callers that need unique names must call
// FindSymbolIndex first.
int32_t TZ80Assembler::AddSymbol(const std::string& name) {
  // Grows before the new record is added, since Rehash enters all recorded symbols and this one
  // would get two slots. With 256 slots the 128th symbol still fits; the 129th doubles the table
  // to 512.
  if ((symbols_.size() + 1) * 2 > slots_.size()) Rehash(slots_.size() * 2);
  int32_t n = static_cast<int32_t>(symbols_.size());
  TAsmSymbol s;
  s.Name = name;
  symbols_.push_back(std::move(s));
  uint32_t h = HashName(name);
  symbolHashes_.push_back(h);
  symbolKeys_.push_back(UpperCopy(name));
  size_t mask = slots_.size() - 1;
  size_t i = h & mask;
  while (slots_[i] >= 0) i = (i + 1) & mask;
  slots_[i] = n;
  int b = BucketOf(name);
  buckets_[static_cast<size_t>(b)].push_back(n);
  bucketDirty_[static_cast<size_t>(b)] = true;
  return n;
}

void TZ80Assembler::ClearSymbols() {
  symbols_.clear();
  symbolHashes_.clear();
  symbolKeys_.clear();
  for (auto& b : buckets_) b.clear();
  bucketDirty_.fill(false);
  // Must follow symbols_.clear(), or the old records would be entered again.
  Rehash(256);
}

}  // namespace talvoc
