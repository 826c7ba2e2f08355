/*
 * Checks how blocks of bytes waiting in a BinaryQueue become BASIC lines or bytes in memory.
 * Options hold their numbers as text: ValidateImportOptions works each one out through the
 * evaluator it is given, checks its range and stores the result back as decimal. Process takes the
 * same evaluator, passes the objects in queue order to the generator their type picks, and hands
 * the lines made to a callback. RecordingGenerators stands in for the real generators so that
 * their arguments can be compared as text, while the last test runs BasicBinaryGenerators on a 64K
 * array.
 */
#include "files/binary_queue.h"

#include <gtest/gtest.h>

#include <charconv>

using namespace talvoc;

namespace {

// Sums of decimal numbers ("9000+10") as the expression evaluator would give
// them; -1 for anything else.
long double Evaluate(std::string_view text) {
  long double sum = 0;
  // For "9000+10" the first pass adds 9000 and drops the plus, the second adds 10, giving 9010.
  // Empty text never enters the loop and gives 0.
  while (!text.empty()) {
    long v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Text such as "junk" ends here. The -1 lies below every range the options allow, so it fails
    // the range check like any number that is too small.
    if (ec != std::errc()) return -1;
    sum += v;
    text.remove_prefix(static_cast<size_t>(p - text.data()));
    if (!text.empty()) {
      if (text[0] != '+') return -1;
      text.remove_prefix(1);
    }
  }
  return sum;
}

// Records every generator call with its arguments by name.
class RecordingGenerators : public BinaryGenerators {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> DecimalDataLines(std::string_view data, const DataLinesArgs& a) override {
    return Record("dec", data, a);
  }
  std::vector<std::string> HexDataLines(std::string_view data, const DataLinesArgs& a) override {
    return Record("hex", data, a);
  }
  std::vector<std::string> RemCodeLine(std::string_view data, const RemLineArgs& a) override {
    calls.push_back("rem " + std::string(data) + " stub=" + std::to_string(a.AddStub) + " line=" +
                    std::to_string(a.LineNumber) + " address=" + std::to_string(a.Address) +
                    " jump=" + std::to_string(a.ForceJump));
    // The line returned names its generator, so a test can tell whose lines reached the callback.
    return {"rem line"};
  }
  std::vector<std::string> ImageToText(std::string_view data) override {
    calls.push_back("basic " + std::string(data));
    return {"basic line"};
  }
  void Poke(std::string_view data, uint16_t address) override {
    calls.push_back("poke " + std::string(data) + " at " + std::to_string(address));
  }

 private:
  std::vector<std::string> Record(const char* kind, std::string_view data, const DataLinesArgs& a) {
    calls.push_back(std::string(kind) + " " + std::string(data) + " loader=" + std::to_string(a.WithLoader) +
                    " per=" + std::to_string(a.BytesPerLine) + " start=" + std::to_string(a.StartLine) +
                    " step=" + std::to_string(a.Step) + " address=" + std::to_string(a.Address));
    return {std::string(kind) + " line"};
  }
};

// Type is left at its default, which Process sends to DecimalDataLines. The numbers are passed as
// text because the options may hold sums that are not yet worked out.
BinaryImportOptions Data(const char* per, const char* start, const char* step, bool pokes, const char* address) {
  BinaryImportOptions o;
  o.BytesPerLine = per;
  o.StartLine = start;
  o.Step = step;
  o.Flag = pokes;
  o.Address = address;
  return o;
}

}  // namespace

TEST(BinaryQueue, OptionChecksInTheirOrder) {
  // With data lines the address counts just when Flag is set: 16383 is refused with it, while
  // "junk" passes without it.
  struct Case {
    BinaryImportOptions options;
    const char* message;  // nullptr: accepted
    const char* caption;
  } cases[] = {
      {BinaryImportOptions{}, "A valid Byte Count ranges from 1 to 255", "Invalid Byte count"},
      {Data("8", "10", "0", false, "0"), "Valid Step Values range from 1 to 255", "Invalid Step"},
      {Data("8", "10000", "10", false, "0"), "Valid Start Lines range from 1 to 9999", "Invalid Start Line"},
      {Data("8", "10", "10", true, "16383"), "Valid Addresses range from 16384 to 65535", "Invalid Address"},
      {Data("8", "10", "10", false, "junk"), nullptr, nullptr},
      {Data("256", "10", "10", false, "0"), "A valid Byte Count ranges from 1 to 255", "Invalid Byte count"},
      {Data("x", "10", "10", false, "0"), "A valid Byte Count ranges from 1 to 255", "Invalid Byte count"},
  };
  // The reference is not const because validation writes the evaluated numbers back into the
  // options.
  for (Case& c : cases) {
    const auto error = ValidateImportOptions(c.options, Evaluate);
    if (!c.message) {
      EXPECT_FALSE(error);
      continue;
    }
    // An ASSERT leaves the test at once, which keeps the lines below from dereferencing an empty
    // error.
    ASSERT_TRUE(error) << c.message;
    EXPECT_EQ(error->Message, c.message);
    EXPECT_EQ(error->Caption, c.caption);
  }
  // The byte count stays at the default that the first case above refuses, yet the error expected
  // here is the address.
  BinaryImportOptions rem;
  rem.Type = BinaryImportType::Rem;
  rem.StartLine = "10";
  rem.Flag = false;  // the address is checked even without the stub
  const auto error = ValidateImportOptions(rem, Evaluate);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Caption, "Invalid Address");
  EXPECT_EQ(error->Field, BinaryOptionField::Address);
  BinaryImportOptions basic;
  basic.Type = BinaryImportType::ExtractBasic;
  EXPECT_FALSE(ValidateImportOptions(basic, Evaluate));
}

TEST(BinaryQueue, ExpressionsAreStoredBackAsDecimal) {
  for (bool pokes : {false, true}) {
    BinaryImportOptions o = Data("4+4", "9000+10", "5+5", pokes, "30000+1");
    EXPECT_FALSE(ValidateImportOptions(o, Evaluate));
    EXPECT_EQ(o.StartLine, "9010");
    EXPECT_EQ(o.BytesPerLine, "8");
    EXPECT_EQ(o.Step, "10");
    // Without pokes the address is not evaluated, so its text keeps the sum as typed.
    EXPECT_EQ(o.Address, pokes ? "30001" : "30000+1");
  }
}

// Every generator gets its arguments by name, from the right option.
TEST(BinaryQueue, GeneratorsGetTheirArguments) {
  BinaryQueue q;
  q.AddBinaryObject("d", "AB");
  q.Objects[0].Options = Data("8", "100", "5", true, "40000");
  q.AddBinaryObject("h", "CD");
  // Flag is off here, so the 40000 must not reach the generator: the call recorded below has
  // address=0.
  q.Objects[1].Options = Data("16", "200", "2", false, "40000");
  q.Objects[1].Options.Type = BinaryImportType::DataHex;
  q.AddTypedBinaryObject("r", "EF", BinaryImportType::Rem, 50000);
  q.Objects[2].Options.StartLine = "1";
  q.Objects[2].Options.Flag = true;
  q.Objects[2].Options.ForceJump = true;
  q.AddTypedBinaryObject("b", "GH", BinaryImportType::ExtractBasic, 0);
  q.AddTypedBinaryObject("m", "IJ", BinaryImportType::Memory, 30000);
  RecordingGenerators gen;
  std::vector<std::vector<std::string>> added;
  int refreshes = 0;
  const auto result = q.Process(Evaluate, gen, [&](const auto& lines) { added.push_back(lines); },
                                [&] { ++refreshes; });
  EXPECT_FALSE(result.Error);
  // Five objects are processed and five refreshes counted, but four sets of lines arrive, since
  // Poke returns none.
  EXPECT_EQ(result.Processed, 5u);
  EXPECT_TRUE(q.Objects.empty());
  EXPECT_EQ(refreshes, 5);
  EXPECT_EQ(gen.calls, (std::vector<std::string>{
                           "dec AB loader=1 per=8 start=100 step=5 address=40000",
                           "hex CD loader=0 per=16 start=200 step=2 address=0",
                           "rem EF stub=1 line=1 address=50000 jump=1",
                           "basic GH",
                           "poke IJ at 30000",
                       }));
  // The memory type opens no Add Program Lines window.
  EXPECT_EQ(added, (std::vector<std::vector<std::string>>{{"dec line"}, {"hex line"}, {"rem line"}, {"basic line"}}));
}

TEST(BinaryQueue, ProcessingStopsAtTheFirstObjectThatFails) {
  BinaryQueue q;
  for (const char* n : {"first", "second", "third"}) {
    q.AddBinaryObject(n, "x");
    q.Objects.back().Options = Data("8", "10", "10", false, "0");
  }
  // 300 is above the limit of 255, so the second object fails after the first has gone through.
  q.Objects[1].Options.Step = "300";
  RecordingGenerators gen;
  int windows = 0;
  const auto result = q.Process(Evaluate, gen, [&](const auto&) { ++windows; });
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(result.Processed, 1u);
  ASSERT_TRUE(result.Error);
  EXPECT_EQ(result.Error->Caption, "Invalid Step");
  // The failing object stays at the front of the queue with the later one behind it; just the
  // finished one is gone.
  ASSERT_EQ(q.Objects.size(), 2u);
  EXPECT_EQ(q.Objects[0].Name, "second");
  EXPECT_EQ(q.Objects[1].Name, "third");
}

TEST(BinaryQueue, NamesAndBytesStayApartAndPaired) {
  BinaryQueue q;
  // The length 5 is needed because the data holds a zero byte; without it the string would end
  // after "x|y".
  q.AddBinaryObject("/tmp/a|b.bin", std::string("x|y\0z", 5));
  q.AddBinaryObject("second", "2");
  // Indexes count from 0, so this removes "second", and "third" then takes its place at index 1.
  q.DeleteBinaryObject(1);
  q.AddBinaryObject("third", "3");
  ASSERT_EQ(q.Objects.size(), 2u);
  EXPECT_EQ(q.Objects[0].Name, "/tmp/a|b.bin");
  EXPECT_EQ(q.Objects[0].Data, std::string("x|y\0z", 5));
  EXPECT_EQ(q.Objects[1].Name, "third");
  EXPECT_EQ(q.Objects[1].Data, "3");
  // A typed object: its address in decimal, the rest at the defaults.
  q.AddTypedBinaryObject("udg", "u", BinaryImportType::Memory, 65368);
  EXPECT_EQ(q.Objects[2].Options.Type, BinaryImportType::Memory);
  EXPECT_EQ(q.Objects[2].Options.Address, "65368");
  EXPECT_EQ(q.Objects[2].Options.StartLine, "0");
  EXPECT_FALSE(q.Objects[2].Options.Flag);
}

// The start line is the REM line's number and the address is shared: a type
// switch keeps them (slots 2, 4 and 5).
TEST(BinaryQueue, ATypeSwitchKeepsTheSharedOptions) {
  BinaryImportOptions o = Data("8", "9010", "10", true, "40000");
  o.Type = BinaryImportType::Rem;
  EXPECT_FALSE(ValidateImportOptions(o, Evaluate));
  EXPECT_EQ(o.StartLine, "9010");
  EXPECT_EQ(o.Address, "40000");
  EXPECT_TRUE(o.Flag);
}

TEST(BinaryQueue, TheRealGeneratorsPokeIntoMemory) {
  std::array<uint8_t, 0x10000> memory{};
  BasicBinaryGenerators gen(memory);
  // The literal's length is found by its closing zero, so bytes given this way cannot include a
  // zero.
  gen.Poke("\x01\x02", 40000);
  EXPECT_EQ(memory[40000], 1);
  EXPECT_EQ(memory[40001], 2);
  const auto lines = gen.DecimalDataLines("\x05\x06", {true, 8, 10, 10, 40000});
  ASSERT_FALSE(lines.empty());
  // Searching backwards from position 0 can match just at the start, so this asks whether the
  // first line begins with line number 10 and a blank.
  EXPECT_EQ(lines[0].rfind("10 ", 0), 0u);
}
