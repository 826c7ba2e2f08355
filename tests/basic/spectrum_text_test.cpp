/*
 * Checks the escaped text form of Spectrum character codes in both directions, then the helpers
 * that prepare the bytes of a BASIC line. Tables fix the exact spelling and the handling of bad
 * escapes, while exhaustive and random round trips make sure that escaping loses no byte. The line
 * helpers add, remove or reserve the hidden numbers that follow a marker byte of 14.
 */
#include "basic/spectrum_text.h"

#include <gtest/gtest.h>

#include <random>
#include "bytes.h"

using namespace talvoc::basic;
using talvoc::testing::B;

TEST(Escape, SingleCodes) {
  struct Case {
    int code;
    const char* text;
  };
  // Block graphics 128 to 143 show the left and right halves as two characters: a quote mark for
  // the top, a dot for the bottom, a colon for both. Thus 136, with only the lower left quarter
  // set, is a dot and a blank. Codes 144 to 164 become the letters a to u, and codes without a
  // form of their own get three decimal digits.
  const Case cases[] = {{65, "A"},     {128, "\\  "},   {143, "\\::"}, {144, "\\a"},
                        {164, "\\u"},  {96, "\\`"},     {127, "\\*"},  {13, "\\#013"},
                        {64, "\\@"},   {92, "\\\\"},    {0, "\\#000"}, {165, "\\#165"},
                        {255, "\\#255"}, {16, "\\#016"}, {136, "\\. "}, {131, "\\''"}};
  for (const Case& c : cases) EXPECT_EQ(EscapeSpectrumText(B({c.code})), c.text) << c.code;
}

TEST(Escape, ControlGroups) {
  // Neighbouring controls share one pair of braces, so ink 2 and paper 7 become i2p7.
  EXPECT_EQ(EscapeSpectrumText(B({16, 2, 17, 7, 'X'})), "\\{i2p7}X");
  EXPECT_EQ(EscapeSpectrumText(B({22, 5, 3})), "\\{a5,3}");
  EXPECT_EQ(EscapeSpectrumText(B({22, 200, 255})), "\\{a200,255}");
  EXPECT_EQ(EscapeSpectrumText(B({20, 1})), "\\{vi}");
  EXPECT_EQ(EscapeSpectrumText(B({20, 0})), "\\{vn}");
  EXPECT_EQ(EscapeSpectrumText(B({20, 2})), "\\{v2}");
  EXPECT_EQ(EscapeSpectrumText(B({18, 8, 19, 8, 21, 2})), "\\{f8b8o2}");
  // TAB has two parameter bytes, but only the first goes into the braces; the second follows as a
  // code of its own.
  EXPECT_EQ(EscapeSpectrumText(B({23, 5, 0})), "\\{t5}\\#000");
  EXPECT_EQ(EscapeSpectrumText(B({16, 12})), "\\#016\\#012");
  // A parameter out of range ends the group: ink 2 is kept, then 17 is written as a number and 65
  // as a plain A.
  EXPECT_EQ(EscapeSpectrumText(B({16, 2, 17, 65})), "\\{i2}\\#017A");
  EXPECT_EQ(EscapeSpectrumText(B({23, 20, 0})), "\\#023\\#020\\#000");
  // A control whose parameter bytes are missing adds none.
  EXPECT_EQ(EscapeSpectrumText(B({'a', 22, 5})), "a\\#022\\#005");
  // A parameter byte that is itself a control code is not grouped.
  EXPECT_EQ(EscapeSpectrumText(B({16, 17})), "\\#016\\#017");
}

TEST(Unescape, Forms) {
  struct Case {
    const char* text;
    std::string codes;
  };
  const Case cases[] = {
      {"\\{i2p7}X", B({16, 2, 17, 7, 'X'})},
      {"\\{a5,3}", B({22, 5, 3})},
      {"\\{I2}", B({16, 2})},
      {"\\{f2}", B({18, 2})},  // any digit for FLASH, BRIGHT, OVER, INVERSE
      {"\\{v7}", B({20, 7})},
      {"\\{VI}", B({20, 1})},
      {"\\{t12}", B({23, 12})},
      {"\\#300", B({44})},
      {"\\#7", B({7})},
      {"\\A\\u\\*\\`", B({144, 164, 127, 96})},
      {"\\v", "v"},
      {"\\\\\\@", "\\@"},
      {"\\'x", "'x"},  // not a block graphic: both characters kept
      {"a\tb\nc\rd", "abc\rd"},
      {"\xC2\xA3 \xC2\xA9", B({96, ' ', 127})},
      {"tail\\", "tail\\"},
  };
  for (const Case& c : cases) {
    std::vector<EscapeError> errors;
    EXPECT_EQ(UnescapeSpectrumText(c.text, &errors), c.codes) << c.text;
    EXPECT_TRUE(errors.empty()) << c.text;
  }
}

TEST(Unescape, ErrorsAreReturnedAndDecodingGoesOn) {
  struct Case {
    const char* text;
    std::string codes;
    const char* log;
    const char* report;
    size_t position;
  };
  // The first error ends the group and the rest is decoded as ordinary text. In the first case ink
  // 1 is already stored when the 2 at index 4 is refused, so "2}z" follows as text. The video mode
  // error has a report text but an empty log text.
  const Case cases[] = {
      {"\\{i12}z", B({16, 1}) + "2}z", "Invalid Escape code - invalid colour", "BAS: Invalid colour", 4},
      {"\\{ix}", "x}", "Invalid Escape code - invalid colour (Out of Range)", "BAS: Colour out of range", 2},
      {"\\{a5}", "5}", "Invalid Escape code - invalid AT Control", "BAS: Invalid AT control", 2},
      {"\\{vx}", "x}", "", "BAS: Invalid Video Mode", 2},
      // Numbers no whole number holds are refused, not converted.
      {"\\{t1e35}", "1e35}", "Invalid Escape code - invalid colour (Out of Range)", "BAS: Colour out of range", 2},
      {"\\{a1e300,1}", "1e300,1}", "Invalid Escape code - invalid colour (Out of Range)", "BAS: Colour out of range", 2},
      {"\\{a1,1e300}", "1,1e300}", "Invalid Escape code - invalid AT Control", "BAS: Invalid AT control", 2},
  };
  for (const Case& c : cases) {
    std::vector<EscapeError> errors;
    EXPECT_EQ(UnescapeSpectrumText(c.text, &errors), c.codes) << c.text;
    ASSERT_EQ(errors.size(), 1u) << c.text;
    EXPECT_EQ(errors[0].logText, c.log);
    EXPECT_EQ(errors[0].reportText, c.report);
    EXPECT_EQ(errors[0].position, c.position) << c.text;
  }
  // Without an error list the same text decodes the same way.
  EXPECT_EQ(UnescapeSpectrumText("\\{i12}z"), B({16, 1}) + "2}z");
}

TEST(EscapeRoundTrip, EverySingleByte) {
  for (int b = 0; b < 256; ++b) {
    std::string s = B({b});
    EXPECT_EQ(UnescapeSpectrumText(EscapeSpectrumText(s)), s) << b;
  }
}

TEST(EscapeRoundTrip, EveryControlWithEveryParameter) {
  for (int control = 16; control <= 23; ++control) {
    // AT and TAB, 22 and 23, take a second parameter byte; for the others the inner loop runs once
    // and q stays unused.
    int second = control >= 22 ? 256 : 1;
    for (int p = 0; p < 256; ++p) {
      for (int q = 0; q < second; ++q) {
        std::string s = B({control, p});
        if (control >= 22) s += static_cast<char>(q);
        std::string escaped = EscapeSpectrumText(s);
        std::vector<EscapeError> errors;
        ASSERT_EQ(UnescapeSpectrumText(escaped, &errors), s) << control << " " << p << " " << q;
        ASSERT_TRUE(errors.empty()) << escaped;
        // And inside text, next to other controls.
        std::string framed = "x" + s + B({16, 3, 'y'});
        // The control that follows may join the same group, so this also checks that a group is
        // split again at the right place.
        ASSERT_EQ(UnescapeSpectrumText(EscapeSpectrumText(framed)), framed) << escaped;
      }
    }
  }
}

TEST(EscapeRoundTrip, RandomTexts) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> len(0, 24), byte(0, 255), low(0, 40);
  for (int n = 0; n < 20000; ++n) {
    std::string s;
    int l = len(rng);
    // Mix plain random bytes with runs of small codes (controls and digits).
    for (int k = 0; k < l; ++k) s += static_cast<char>(k % 3 ? byte(rng) : low(rng) + 8);
    std::string escaped = EscapeSpectrumText(s);
    // Escaped text must be printable ASCII whatever the bytes were; codes from 128 up fail this
    // test whether char is signed or not.
    for (char c : escaped) ASSERT_TRUE(c >= 32 && c < 127) << escaped;
    ASSERT_EQ(UnescapeSpectrumText(escaped), s) << escaped;
  }
}

TEST(LineHelpers, InsertHiddenNumbers) {
  ExactLiteralConverter conv;
  const std::string ten = B({14, 0, 0, 10, 0, 0});
  struct Case {
    std::string line, result;
  };
  // A digit inside a name, as in var2, starts no number, and neither do digits in a string or
  // after REM (234). After BIN (196) the digits are binary, so 101 hides 5, and BIN without digits
  // hides 0. A number that already has its hidden bytes gets no second set.
  const Case cases[] = {
      {"a1", "a1"},
      {"10", "10" + ten},
      {B({236}) + "10", B({236}) + "10" + ten},
      {"x = 10 ", "x =10" + ten},  // blanks after a name stay in it,
      {"my var2=10", "my var2=10" + ten},
      {"\"10 x\"", "\"10 x\""},
      {B({234}) + " 10 a", B({234}) + " 10 a"},
      {B({196}) + "101", B({196}) + "101" + B({14, 0, 0, 5, 0, 0})},
      {B({196}), B({196, 14, 0, 0, 0, 0, 0})},
      {"0.5", "0.5" + B({14, 128, 0, 0, 0, 0})},
      {"1E3", "1E3" + B({14, 0, 0, 0xE8, 3, 0})},
      {"10" + ten, "10" + ten},
      {"1.", "1." + B({14, 0, 0, 1, 0, 0})},
      {"a.b", "a.b"},
  };
  for (const Case& c : cases) {
    auto r = InsertHiddenNumbers(c.line, conv);
    ASSERT_TRUE(r) << c.line;
    EXPECT_EQ(*r, c.result) << c.line;
    EXPECT_EQ(StripHiddenNumbers(*r), StripHiddenNumbers(c.result));
  }
  // On failure the result is empty and this receives the literal that could not be converted, not
  // the whole line.
  std::string bad;
  EXPECT_FALSE(InsertHiddenNumbers("1+1E39", conv, &bad));
  EXPECT_EQ(bad, "1E39");
  // Seventeen binary ones exceed the 16 bits that BIN can hold.
  EXPECT_FALSE(InsertHiddenNumbers(B({196}) + "11111111111111111", conv, &bad));
}

TEST(LineHelpers, StripAndCopy) {
  const std::string hidden = B({14, 0, 0, 10, 0, 0});
  // A 14 inside quotes is text, not a marker, so it and what follows must stay.
  EXPECT_EQ(StripHiddenNumbers("10" + hidden + "+\"" + B({14}) + "\""), "10+\"" + B({14}) + "\"");
  // Outside quotes blanks and the control code go, and the last character is dropped whatever it
  // is, as "ab" shows. Callers must therefore pass a line that still has its terminator.
  EXPECT_EQ(StripSpaces("a b \" c \"" + B({16}) + "\r"), "ab\" c \"");
  EXPECT_EQ(StripSpaces("ab"), "a");
  EXPECT_EQ(StripSpaces(""), "");
  size_t pos = 0;
  EXPECT_EQ(CopyUntilChar("abc,def", pos, ','), "abc");
  // The position stops on the separator, not after it, so a caller has to step over the comma
  // before copying the next part.
  EXPECT_EQ(pos, 3u);
  pos = 4;
  EXPECT_EQ(CopyUntilChar("abc,def", pos, ','), "def");
  EXPECT_EQ(pos, 7u);
}

TEST(LineHelpers, DefFnPlaceholders) {
  const std::string ph = B({14, 0, 0, 0, 0, 0});
  // Each parameter gets a marker and five zero bytes as room for its value, after the $ in a
  // string name. The second DEF FN (206) shows that the search goes on past the first statement.
  std::string line = B({206}) + "a(x,y)=x+y:" + B({206}) + "b$(s$)=s$";
  ConvertDefFnParams(line);
  EXPECT_EQ(line, B({206}) + "a(x" + ph + ",y" + ph + ")=x+y:" + B({206}) + "b$(s$" + ph + ")=s$");
  // No list, an empty list and text in strings or after REM are left alone.
  std::string other = B({206}) + "c()=1:PRINT \"" + B({206}) + "d(x)\":" + B({234}) + B({206}) + "e(x)";
  std::string before = other;
  ConvertDefFnParams(other);
  EXPECT_EQ(other, before);
}
