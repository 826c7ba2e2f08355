/*
 * Turns queued binary objects into BASIC lines or bytes in memory. Process works on the front
 * object: ValidateImportOptions checks its option texts and rewrites them as plain decimals, the
 * generator for its type gets the data, and the object leaves the queue before the callbacks run.
 * The check has to come first, because U16 parses the texts without any range test.
 */
#include "files/binary_queue.h"

#include <cmath>

#include "basic/loaders.h"

namespace talvoc {

namespace {

constexpr std::string_view kAddressMessage = "Valid Addresses range from 16384 to 65535";

// Evaluates one option box; stores the accepted value back in decimal.
bool CheckOption(std::string& text, long lo, long hi, const NumberEvaluator& evaluate) {
  const long double v = evaluate(text);
  // NaN has to be caught here: it compares false with both limits and would pass the range test
  // below.
  if (!std::isfinite(v)) return false;
  // Rounded before the range test, halves away from zero: with a limit of 255, 255.4 is accepted
  // as 255 and 255.5 is refused as 256. The evaluator's -1 for a text that is no number fails too,
  // as the lower limits used here are 1 or more.
  const long double r = std::round(v);
  if (r < lo || r > hi) return false;
  // Written on success only, so a refused box keeps what the user typed.
  text = std::to_string(static_cast<long>(r));
  return true;
}

// std::stol throws on a text that does not start with a number, so pass only boxes that
// CheckOption has accepted; their limits also fit 16 bits.
uint16_t U16(const std::string& decimal) { return static_cast<uint16_t>(std::stol(decimal)); }

}  // namespace

std::vector<std::string> BasicBinaryGenerators::DecimalDataLines(std::string_view data, const DataLinesArgs& a) {
  return basic::MakeDecimalDataLines(data, a.WithLoader, a.BytesPerLine, a.StartLine, a.Step, a.Address);
}

std::vector<std::string> BasicBinaryGenerators::HexDataLines(std::string_view data, const DataLinesArgs& a) {
  return basic::MakeHexDataLines(data, a.WithLoader, a.BytesPerLine, a.StartLine, a.Step, a.Address);
}

std::vector<std::string> BasicBinaryGenerators::RemCodeLine(std::string_view data, const RemLineArgs& a) {
  // The single line is wrapped in a list so that Process can treat it like the other text results.
  return {basic::MakeRemCodeLine(data, a.AddStub, a.LineNumber, a.Address, a.ForceJump).line};
}

std::vector<std::string> BasicBinaryGenerators::ImageToText(std::string_view data) {
  return basic::ProgramImageToText(data);
}

// memory_ is a view and owns nothing, so the memory must outlive this object.
void BasicBinaryGenerators::Poke(std::string_view data, uint16_t address) { basic::PokeBytes(data, address, memory_); }

std::optional<BinaryOptionError> ValidateImportOptions(BinaryImportOptions& o, const NumberEvaluator& evaluate) {
  using F = BinaryOptionField;
  const auto fail = [](std::string_view message, std::string_view caption, F field) {
    return BinaryOptionError{std::string(message), std::string(caption), field};
  };
  // The first refused box ends the check; boxes accepted before it already hold their rounded
  // values.
  switch (o.Type) {
    case BinaryImportType::DataDecimal:
    case BinaryImportType::DataHex:
      if (!CheckOption(o.BytesPerLine, 1, 255, evaluate))
        return fail("A valid Byte Count ranges from 1 to 255", "Invalid Byte count", F::BytesPerLine);
      if (!CheckOption(o.Step, 1, 255, evaluate))
        return fail("Valid Step Values range from 1 to 255", "Invalid Step", F::Step);
      if (!CheckOption(o.StartLine, 1, 9999, evaluate))
        return fail("Valid Start Lines range from 1 to 9999", "Invalid Start Line", F::StartLine);
      // Without Flag the address box is neither checked nor changed, and Process passes 0 instead
      // of parsing it.
      if (o.Flag && !CheckOption(o.Address, 16384, 65535, evaluate))
        return fail(kAddressMessage, "Invalid Address", F::Address);
      break;
    case BinaryImportType::Rem:
      if (!CheckOption(o.StartLine, 1, 9999, evaluate))
        return fail("Valid Line Numbers range from 1 to 9999", "Invalid Line Number", F::StartLine);
      // Checked whatever Flag says, since Process parses the address of every REM object.
      if (!CheckOption(o.Address, 16384, 65535, evaluate))
        return fail(kAddressMessage, "Invalid Address", F::Address);
      break;
    case BinaryImportType::Memory:
      if (!CheckOption(o.Address, 16384, 65535, evaluate))
        return fail(kAddressMessage, "Invalid Address", F::Address);
      break;
    case BinaryImportType::ExtractBasic: break;
  }
  return std::nullopt;
}

void BinaryQueue::AddBinaryObject(std::string name, std::string data) {
  // The default options hold "0" in each box, below the lower limits, so for types that check them
  // the boxes must be filled in before processing.
  Objects.push_back({std::move(name), std::move(data), {}});
}

void BinaryQueue::AddTypedBinaryObject(std::string name, std::string data, BinaryImportType type,
                                       uint16_t address) {
  BinaryObject o{std::move(name), std::move(data), {}};
  o.Options.Type = type;
  // Kept as text like a typed address, so it goes through the same check in Process.
  o.Options.Address = std::to_string(address);
  Objects.push_back(std::move(o));
}

void BinaryQueue::DeleteBinaryObject(size_t index) {
  // An index past the end is ignored.
  if (index < Objects.size()) Objects.erase(Objects.begin() + static_cast<ptrdiff_t>(index));
}

BinaryQueue::ProcessResult BinaryQueue::Process(
    const NumberEvaluator& evaluate, BinaryGenerators& gen,
    const std::function<void(const std::vector<std::string>&)>& addLines, const std::function<void()>& afterEach) {
  ProcessResult result;
  const size_t count = Objects.size();
  // The count is fixed at the start, so objects that a callback appends wait for the next call.
  // The empty test guards front() in case a callback removed objects.
  for (size_t i = 0; i < count && !Objects.empty(); ++i) {
    BinaryObject& o = Objects.front();
    if (auto error = ValidateImportOptions(o.Options, evaluate)) {
      // Objects done before this one stay done and counted; after the box is corrected, another
      // call goes on from here.
      result.Error = std::move(error);
      return result;
    }
    const BinaryImportOptions& p = o.Options;
    std::vector<std::string> lines;
    bool text = true;
    switch (p.Type) {
      case BinaryImportType::DataDecimal:
      case BinaryImportType::DataHex: {
        const DataLinesArgs args{p.Flag, U16(p.BytesPerLine), U16(p.StartLine), U16(p.Step),
                                 p.Flag ? U16(p.Address) : uint16_t{0}};
        lines = p.Type == BinaryImportType::DataDecimal ? gen.DecimalDataLines(o.Data, args)
                                                        : gen.HexDataLines(o.Data, args);
        break;
      }
      case BinaryImportType::Rem:
        lines = gen.RemCodeLine(o.Data, {p.Flag, U16(p.StartLine), U16(p.Address), p.ForceJump});
        break;
      case BinaryImportType::ExtractBasic: lines = gen.ImageToText(o.Data); break;
      case BinaryImportType::Memory:
        gen.Poke(o.Data, U16(p.Address));
        text = false;
        break;
    }
    // This ends the life of o and p, so everything needed from them is already in lines. Erasing
    // before the callbacks lets afterEach see the shortened queue.
    Objects.erase(Objects.begin());
    ++result.Processed;
    if (afterEach) afterEach();
    // Memory objects produce no text and skip this; the other types report their lines even when
    // the list is empty.
    if (text && addLines) addLines(lines);
  }
  return result;
}

}  // namespace talvoc
