// The grid setup dialog's checks, mode by mode, in their order.
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/grid_setup.h"

namespace talvoc::graphics {
namespace {

// Numbers, and products such as 8*4, as the BASIC evaluator gives them; -1
// for anything else.
long double Expression(std::string_view text, int def) {
  const std::string s(text);
  char* end = nullptr;
  long double v = std::strtold(s.c_str(), &end);
  if (s.empty() || end == s.c_str()) return def;
  while (*end == '*') {
    char* next = nullptr;
    const long double f = std::strtold(end + 1, &next);
    if (next == end + 1) return def;
    v *= f;
    end = next;
  }
  return *end ? def : v;
}

struct Case {
  int mode;
  GridSetupTexts texts;  // left, top, width, height, count, address
  int failedBox;
  const char* caption;
};

TEST(GridSetup, EachModeChecksItsFieldsInOrder) {
  const Case cases[] = {
      // Mode 0: the UDG editor's grid, 1 to 15 each way.
      {0, {"", "", "15", "1"}, -1, ""},
      {0, {"", "", "16", "1"}, kBoxWidth, "Invalid grid size"},
      {0, {"", "", "0", "99"}, kBoxWidth, "Invalid grid size"},
      {0, {"", "", "3", "16"}, kBoxHeight, "Invalid grid size"},
      {0, {"", "", "2*7", "2*7"}, -1, ""},
      // Mode 1: the paint grid.
      {1, {"", "", "255", "191"}, -1, ""},
      {1, {"", "", "256", "8"}, kBoxWidth, "Invalid grid size"},
      {1, {"", "", "8", "192"}, kBoxHeight, "Invalid grid size"},
      {1, {"", "", "eight", "8"}, kBoxWidth, "Invalid grid size"},
      {1, {"", "", "8*4", "7.5"}, -1, ""},
      // Mode 2: a selection; size first, then its corner.
      {2, {"255", "0", "256", "1"}, -1, ""},
      {2, {"0", "0", "0", "0"}, kBoxWidth, "Invalid selection size"},
      {2, {"0", "0", "1", "193"}, kBoxHeight, "Invalid selection size"},
      {2, {"256", "0", "1", "1"}, kBoxLeft, "Invalid selection offset"},
      {2, {"-1", "0", "1", "1"}, kBoxLeft, "Invalid selection offset"},
      {2, {"0", "192", "1", "1"}, kBoxTop, "Invalid selection offset"},
      // Mode 3: the character count (1 or more, within 32 bits) and an
      // address where one character still fits.
      {3, {"", "", "", "", "100", "60000"}, -1, ""},
      {3, {"", "", "", "", "1", "65528"}, -1, ""},
      {3, {"", "", "", "", "0", "60000"}, kBoxCount, "Invalid character count"},
      {3, {"", "", "", "", "lots", "60000"}, kBoxCount, "Invalid character count"},
      {3, {"", "", "", "", "4294967297", "60000"}, kBoxCount, "Invalid character count"},
      {3, {"", "", "", "", "2147483648", "60000"}, kBoxCount, "Invalid character count"},
      {3, {"", "", "", "", "21", "65529"}, kBoxAddress, "Invalid start address"},
      {3, {"", "", "", "", "21", "-8"}, kBoxAddress, "Invalid start address"},
      {3, {"", "", "", "", "21", "70000"}, kBoxAddress, "Invalid start address"},
  };
  for (const Case& c : cases) {
    const GridSetupCheck r = CheckGridSetup(Expression, c.mode, c.texts);
    SCOPED_TRACE(std::to_string(c.mode) + ": " + c.texts.Left + "/" + c.texts.Top + "/" + c.texts.Width + "/" +
                 c.texts.Height + "/" + c.texts.Count + "/" + c.texts.Address);
    EXPECT_EQ(r.FailedBox, c.failedBox);
    EXPECT_EQ(r.Caption, c.caption);
    EXPECT_EQ(r.Text.empty(), c.failedBox < 0);
  }
}

TEST(GridSetup, AcceptedValuesAndTheMessages) {
  GridSetupCheck r = CheckGridSetup(Expression, kGridPaint, {"", "", "8*4", "2.5"});
  EXPECT_EQ(r.SizeX, 32);
  EXPECT_EQ(r.SizeY, 2);  // halves to even
  r = CheckGridSetup(Expression, kGridSelection, {"3.5", "10", "20", "30"});
  EXPECT_EQ(r.OffsetX, 4);
  EXPECT_EQ(r.OffsetY, 10);
  EXPECT_EQ(r.SizeX, 20);
  EXPECT_EQ(r.SizeY, 30);
  r = CheckGridSetup(Expression, kGridCharacters, {"", "", "", "", "100", "60000"});
  EXPECT_EQ(r.CharCount, 100);  // as typed: the editor fits it
  EXPECT_EQ(r.StartAddress, 60000);
  EXPECT_EQ(CheckGridSetup(Expression, kGridEditing, {"", "", "16", "1"}).Text,
            "Valid grid sizes are in the range 1 to 15");
  EXPECT_EQ(CheckGridSetup(Expression, kGridPaint, {"", "", "1", "192"}).Text,
            "Valid grid Y-Sizes are in the range 1 to 191");
  EXPECT_EQ(CheckGridSetup(Expression, kGridSelection, {"0", "200", "1", "1"}).Text,
            "Valid selection Top coordinates are in\rthe range 0 to 191 pixels");
  EXPECT_STREQ(GridSetupTitle(kGridCharacters), "Character Count Setup");
  EXPECT_STREQ(GridSetupHeading(kGridSelection), "Selection Options");
}

}  // namespace
}  // namespace talvoc::graphics
