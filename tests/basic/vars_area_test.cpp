/*
 * Builds variables areas byte by byte and checks the names and value texts read back from them,
 * also where an entry is damaged or breaks off. Layout puts the bytes in place; ListVariableNames
 * and GetVariableValueText then read them through b.m.
 */
#include "basic/variables_area.h"

#include <gtest/gtest.h>

#include "basic/spectrum_number.h"
#include "program_fixture.h"

namespace talvoc::basic {
namespace {

using testing::BasicAreas;

std::string Num(long double v) { return FloatToSpectrum(v); }
std::string Word(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// One variable of every kind, as the ROM stores them.
std::string EveryKind() {
  // The top three bits of an entry's first byte give its kind, the low five its letter: 'a' - 32
  // is 41h, a string, and 'a' + 32 is 81h, a number array.
  std::string s;
  s += std::string{'a' - 32} + Word(3) + "h\x10\x02";                 // a$ = "h" INK 2
  s += "n" + Num(1.5);                                                 // n = 1.5
  s += std::string{static_cast<char>('t' + 64)} + "OtA" + static_cast<char>('L' + 128) + Num(-7);
  // The length counts the bytes after it: 1 for the number of dimensions, 2 for the size and 3 * 5
  // for the values make 18.
  s += std::string{static_cast<char>('a' + 32)} + Word(18) + "\x01" + Word(3) + Num(1) + Num(2) + Num(1e-20);
  s += std::string{static_cast<char>('b' + 96)} + Word(11) + "\x02" + Word(2) + Word(3) + "abcdef";
  s += std::string{static_cast<char>('i' + 128)} + Num(3) + Num(10) + Num(1) + Word(20) + "\x02";
  return s;
}

TEST(VariablesAreaTest, NamesAndValuesOfEveryKind) {
  BasicAreas b;
  b.Layout("", EveryKind(), "");
  EXPECT_EQ(ListVariableNames(b.m),
            (std::vector<std::string>{"a$", "n", "total", "a", "b$", "i"}));
  struct Case { const char* name; const char* text; };
  // Case is ignored in the name asked for, so "Total" finds the entry spelled with mixed letters.
  for (Case c : {Case{"A$", "\"h\\{i2}\""}, Case{"n", "1.5"}, Case{"Total", "-7"},
                 Case{"a", "1, 2, 1E-20"}, Case{"b$", "\"abcdef\""},
                 Case{"i", "3 TO 10 STEP 1 [20:2]"}, Case{"x", "Variable not found"},
                 Case{"a$(", "Variable not found"}})
    EXPECT_EQ(GetVariableValueText(b.m, c.name), c.text) << c.name;
}

TEST(VariablesAreaTest, ArrayNamedLikeANumberComesInAreaOrder) {
  BasicAreas b;
  // The array comes first, so its 5 is found and the plain number's 9 is not.
  b.Layout("", std::string{static_cast<char>('a' + 32)} + Word(8) + "\x01" + Word(1) + Num(5) + "a" + Num(9), "");
  EXPECT_EQ(GetVariableValueText(b.m, "a"), "5");
}

TEST(VariablesAreaTest, EmptyAndDamagedAreas) {
  BasicAreas b;
  b.Layout("", "", "");
  EXPECT_TRUE(ListVariableNames(b.m).empty());
  EXPECT_EQ(GetVariableValueText(b.m, "a"), "Variable not found");

  // A first byte below 64 ends the walk with the names so far.
  b.Layout("", "n" + Num(1) + "\x05" + "zzzzz", "");
  EXPECT_EQ(ListVariableNames(b.m), std::vector<std::string>{"n"});
  // A string whose length runs past the area is not read.
  b.Layout("", "n" + Num(1) + std::string{'a' - 32} + Word(60000) + "x", "");
  EXPECT_EQ(ListVariableNames(b.m), std::vector<std::string>{"n"});
  // A long name without its last-character mark.
  b.Layout("", std::string{static_cast<char>('t' + 64)} + "otal", "");
  // No byte after the first has bit 7 set, so the name never ends and is not listed.
  EXPECT_TRUE(ListVariableNames(b.m).empty());
}

}  // namespace
}  // namespace talvoc::basic
