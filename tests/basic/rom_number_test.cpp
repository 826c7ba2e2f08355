// Literals converted by the ROM's own routine, checked against what the ROM
// stores when a line holding them is ENTERed on the booted machine.
#include "basic/rom_number.h"

#include <gtest/gtest.h>

#include "basic/keywords.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"
#include "spectrum48.h"
#include "bytes.h"
#include "core/testdata.h"

using namespace talvoc::basic;
using talvoc::testing::B;
using talvoc::testing::LoadRom48;
using talvoc::testing::Spectrum48;

namespace {

// The 5-byte numbers that follow markers in a line body, in order.
std::vector<std::string> HiddenNumbers(const std::string& body) {
  std::vector<std::string> numbers;
  for (size_t i = 0; i + 5 < body.size(); ++i)
    if (body[i] == kNumberMarker) {
      numbers.push_back(body.substr(i + 1, 5));
      i += 5;
    }
  return numbers;
}

// The body of the first program line.
std::string FirstLineBody(const std::string& program) {
  if (program.size() < 5) return {};
  size_t length = static_cast<uint8_t>(program[2]) | (static_cast<uint8_t>(program[3]) << 8);
  return program.substr(4, length - 1);
}

// The ROM makes room for the value of each DEF FN parameter but leaves
// whatever bytes were there; only its marker 14 is meaningful.
std::string ClearDefFnValues(std::string body) {
  size_t def = body.find('\xCE');
  if (def == std::string::npos) return body;
  for (size_t i = body.find('(', def); i < body.size() && body[i] != ')'; ++i)
    if (body[i] == kNumberMarker)
      for (size_t k = 1; k <= 5 && i + k < body.size(); ++k) body[i + k] = 0;
  return body;
}

class RomNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    rom_ = LoadRom48();
    if (!rom_) MISSING_TEST_INPUT() << "48.rom not found (TALVOC_ROM_DIR)";
    conv_ = std::make_unique<RomLiteralConverter>(*rom_);
  }
  std::optional<std::vector<uint8_t>> rom_;
  std::unique_ptr<RomLiteralConverter> conv_;
};

}  // namespace

TEST_F(RomNumbers, KnownForms) {
  struct Case {
    const char* literal;
    std::string bytes;
  };
  const Case cases[] = {
      {"0", B({0, 0, 0, 0, 0})},
      {"65535", B({0, 0, 255, 255, 0})},
      {"65536", B({145, 0, 0, 0, 0})},
      {"123456789", B({155, 107, 121, 162, 160})},
      {"1E3", B({0, 0, 0xE8, 3, 0})},
      // Fractions as the ROM's own arithmetic leaves them.
      {"0.5", B({127, 127, 255, 255, 255})},
      {"0.25", B({126, 127, 255, 255, 255})},
      {"0.1", B({125, 76, 204, 204, 204})},
      {"1E-20", B({62, 60, 229, 8, 100})},
      {"1E38", B({255, 22, 118, 153, 81})},
      {"1e-39", B({0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) EXPECT_EQ(conv_->Convert(c.literal), c.bytes) << c.literal;
  for (const char* bad : {"", "1E39", "1E200", "1+2", "-1", "E5", "."})
    EXPECT_EQ(conv_->Convert(bad), "") << bad;
  // The same literal twice gives the same bytes (the second from the cache),
  // and a refused literal leaves nothing behind for the next one.
  EXPECT_EQ(conv_->Convert("0.1"), conv_->Convert("0.1"));
  EXPECT_EQ(conv_->Convert("1E39"), "");
  EXPECT_EQ(conv_->Convert("0.3"), B({127, 25, 153, 153, 153}));
}

TEST_F(RomNumbers, DisplayAndShortestText) {
  // 0.5 as the ROM stores it is a shade below 0.5; the display shows ten
  // digits, the shortest text that gives the same bytes again is "0.5".
  std::string half = conv_->Convert("0.5");
  EXPECT_EQ(FormatSpectrumNumber(SpectrumToFloat(half)), "0.4999999999");
  EXPECT_EQ(ShortestNumberText(half, *conv_), "0.5");
  EXPECT_EQ(FormatSpectrumNumber(SpectrumToFloat(conv_->Convert("1E-20"))), "9.999999998E-21");
  for (const char* lit : {"0.1", "1E-20", "3.14159265", "0.7", "12345.678", "2.5E+10"}) {
    bool exact = false;
    std::string text = ShortestNumberText(conv_->Convert(lit), *conv_, &exact);
    EXPECT_TRUE(exact) << lit;
    EXPECT_EQ(conv_->Convert(text), conv_->Convert(lit)) << lit << " " << text;
  }
}

TEST_F(RomNumbers, SameAsTheRomStoresForTypedLines) {
  Spectrum48 spectrum(*rom_);
  ASSERT_TRUE(spectrum.Boot());
  const std::vector<std::string> literals = {
      "0.5", "0.1", "1E-20", "1E38", "65535", "65536", "123456789", "0.3", "3.14159265",
      "1.5", ".25", "2.", "1e-3", "2.5E+10", "0.0001", "99999.99", "4294967295", "1E-38",
      "0", "1", "9", "10", "255", "256", "1000", "9999", "10000", "32767", "32768", "65534",
      "0.7", "0.999999999", "12345.678", "1E10", "7E-5", "0.123456789012"};
  // Several lines, each a PRINT of a few literals separated by ";".
  for (size_t first = 0; first < literals.size(); first += 6) {
    std::string typed = "PRINT ";
    std::vector<std::string> some;
    for (size_t k = first; k < std::min(literals.size(), first + 6); ++k) {
      typed += (some.empty() ? "" : ";") + literals[k];
      some.push_back(literals[k]);
    }
    std::string tokens = TokeniseLine(typed);
    ASSERT_TRUE(spectrum.EnterLine("10" + tokens)) << typed;
    std::string stored = FirstLineBody(spectrum.Program());
    std::vector<std::string> romNumbers = HiddenNumbers(stored);
    ASSERT_EQ(romNumbers.size(), some.size()) << typed;
    for (size_t k = 0; k < some.size(); ++k)
      EXPECT_EQ(conv_->Convert(some[k]), romNumbers[k]) << some[k];
    // The whole line as we would store it is the line the ROM stored.
    EXPECT_EQ(InsertHiddenNumbers(tokens, *conv_), stored) << typed;
  }
}

TEST_F(RomNumbers, RomDiffersFromExactRounding) {
  // The reason for running the ROM: its arithmetic does not round exactly.
  ExactLiteralConverter exact;
  int differ = 0;
  for (const char* lit : {"0.5", "0.1", "0.3", "0.7", "1E-20", "3.14159265", "0.123456789012"})
    differ += conv_->Convert(lit) != exact.Convert(lit);
  EXPECT_GT(differ, 0);
}

TEST_F(RomNumbers, WholeLinesEnteredThroughTheRom) {
  // Typed lines, tokenised by us and ENTERed (without hidden numbers); the
  // ROM's stored line equals ours, DEF FN placeholders included.
  Spectrum48 spectrum(*rom_);
  ASSERT_TRUE(spectrum.Boot());
  const char* lines[] = {
      "FOR n=1 TO 10 STEP 0.5: NEXT n",
      "IF a>=1.5 THEN GO TO 20",
      "LET x=BIN 101+VAL \"2.5\"*SIN (PI/4)",
      "DEF FN f(x,y$)=x*2.5+LEN y$",
      "PRINT AT 21,0;\"a 1.5\";TAB 7;1E5",
      "REM 1.5 is not a number here",
      "DATA 1,0.25,-3.75,1E-3",
  };
  for (const char* typed : lines) {
    auto ours = InsertHiddenNumbers(TokeniseLine(typed), *conv_);
    ASSERT_TRUE(ours) << typed;
    ASSERT_TRUE(spectrum.EnterLine("10" + StripHiddenNumbers(*ours))) << typed;
    EXPECT_EQ(ClearDefFnValues(FirstLineBody(spectrum.Program())), *ours) << typed;
  }
}
