// The queue of binary objects that the binary import window turns into BASIC
// text or bytes in memory: each object has a name, its bytes and its import
// options (kept as the user typed them until they are checked). Name and bytes
// are separate fields, so a name may hold any character.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc {

enum class BinaryImportType : uint8_t { DataDecimal = 0, DataHex = 1, Rem = 2, ExtractBasic = 3, Memory = 4 };
inline constexpr int kBinaryImportTypeCount = 5;

// The "Import As" column's texts and the type menu's items, by type.
inline constexpr std::array<std::string_view, kBinaryImportTypeCount> kImportTypeNames = {
    "DATA Dec", "DATA Hex", "REM", "Basic", "Memory"};
inline constexpr std::array<std::string_view, kBinaryImportTypeCount> kImportTypeMenuItems = {
    "DATA Decimal", "DATA Hex", "REM statement", "Extract BASIC", "Send to Memory"};

// One object's options. StartLine is also the REM line's number, Address and
// Flag are shared between the types, so switching the type keeps them.
struct BinaryImportOptions {
  BinaryImportType Type = BinaryImportType::DataDecimal;
  std::string BytesPerLine = "0";
  std::string StartLine = "0";
  std::string Step = "0";
  std::string Address = "0";
  bool Flag = false;       // "Include POKEs" (DATA) or "Add stub" (REM)
  bool ForceJump = false;  // REM
};

struct BinaryObject {
  std::string Name;
  std::string Data;
  BinaryImportOptions Options;
};

// The generators' arguments, by name.
struct DataLinesArgs {
  bool WithLoader = false;
  uint16_t BytesPerLine = 0;
  uint16_t StartLine = 0;
  uint16_t Step = 0;
  uint16_t Address = 0;
};
struct RemLineArgs {
  bool AddStub = false;
  uint16_t LineNumber = 0;
  uint16_t Address = 0;
  bool ForceJump = false;
};

// What processing an object calls; the real one is BasicBinaryGenerators.
class BinaryGenerators {
 public:
  virtual ~BinaryGenerators() = default;
  virtual std::vector<std::string> DecimalDataLines(std::string_view data, const DataLinesArgs& args) = 0;
  virtual std::vector<std::string> HexDataLines(std::string_view data, const DataLinesArgs& args) = 0;
  virtual std::vector<std::string> RemCodeLine(std::string_view data, const RemLineArgs& args) = 0;
  virtual std::vector<std::string> ImageToText(std::string_view data) = 0;
  virtual void Poke(std::string_view data, uint16_t address) = 0;
};

// The BASIC services' generators, poking into memory.
class BasicBinaryGenerators : public BinaryGenerators {
 public:
  explicit BasicBinaryGenerators(std::span<uint8_t, 0x10000> memory) : memory_(memory) {}
  std::vector<std::string> DecimalDataLines(std::string_view data, const DataLinesArgs& args) override;
  std::vector<std::string> HexDataLines(std::string_view data, const DataLinesArgs& args) override;
  std::vector<std::string> RemCodeLine(std::string_view data, const RemLineArgs& args) override;
  std::vector<std::string> ImageToText(std::string_view data) override;
  void Poke(std::string_view data, uint16_t address) override;

 private:
  std::span<uint8_t, 0x10000> memory_;
};

// The option box a failed check concerns.
enum class BinaryOptionField { BytesPerLine, Step, StartLine, Address };

struct BinaryOptionError {
  std::string Message;
  std::string Caption;
  BinaryOptionField Field = BinaryOptionField::BytesPerLine;
};

// A numeric expression's value (rounded), -1 when the text is not one.
using NumberEvaluator = std::function<long double(std::string_view text)>;

// Checks an object's options for its type, in the order of the checks; the
// values that pass are written back in decimal. nullopt when all pass.
std::optional<BinaryOptionError> ValidateImportOptions(BinaryImportOptions& options,
                                                       const NumberEvaluator& evaluate);

class BinaryQueue {
 public:
  std::vector<BinaryObject> Objects;

  void AddBinaryObject(std::string name, std::string data);
  void AddTypedBinaryObject(std::string name, std::string data, BinaryImportType type, uint16_t address);
  void ClearBinaryObjects() { Objects.clear(); }
  void DeleteBinaryObject(size_t index);

  struct ProcessResult {
    size_t Processed = 0;
    std::optional<BinaryOptionError> Error;  // the first object left failed its check
  };
  // Processes the objects in order, removing each one done; text results go
  // to addLines (the Add Program Lines window). Stops at the first object
  // that fails its check, which stays first in the queue. afterEach runs
  // after each object left the queue (the window refreshes its list).
  ProcessResult Process(const NumberEvaluator& evaluate, BinaryGenerators& generators,
                        const std::function<void(const std::vector<std::string>&)>& addLines,
                        const std::function<void()>& afterEach = {});
};

}  // namespace talvoc
