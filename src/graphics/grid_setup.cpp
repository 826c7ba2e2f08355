#include "graphics/grid_setup.h"

#include <cmath>
#include <cstdint>

namespace talvoc::graphics {

const char* GridSetupTitle(int mode) {
  switch (mode) {
    case kGridEditing: return "Editing Grid Setup";
    case kGridPaint: return "Set Grid Size";
    case kGridSelection: return "Set Selection";
    default: return "Character Count Setup";
  }
}

const char* GridSetupHeading(int mode) {
  switch (mode) {
    case kGridEditing:
    case kGridPaint: return "Grid Size Options";
    case kGridSelection: return "Selection Options";
    default: return "Character Set Options";
  }
}

GridSetupCheck CheckGridSetup(const NumberEvaluator& evaluate, int mode, const GridSetupTexts& texts) {
  GridSetupCheck c;
  // Runs one check; false (and the failure recorded) when the value is out of range.
  auto check = [&c](int box, int32_t value, int32_t low, int32_t high, const char* text, const char* caption) {
    if (value >= low && value <= high) return true;
    c.FailedBox = box;
    c.Text = text;
    c.Caption = caption;
    return false;
  };
  if (mode == kGridCharacters) {
    const long double count = evaluate ? evaluate(texts.Count, -1) : -1;
    const char* countText = "Valid character counts are in the range 1 to 2147483647";
    if (!std::isfinite(count) || count > INT32_MAX) {
      c.FailedBox = kBoxCount;
      c.Text = countText;
      c.Caption = "Invalid character count";
      return c;
    }
    const int32_t n = EvaluateBox(evaluate, texts.Count);
    if (!check(kBoxCount, n, 1, INT32_MAX, countText, "Invalid character count")) return c;
    const int32_t address = EvaluateBox(evaluate, texts.Address);
    if (!check(kBoxAddress, address, 0, kMaxCharSetAddress, "Valid start addresses are in the range 0 to 65528",
               "Invalid start address"))
      return c;
    c.CharCount = n;
    c.StartAddress = address;
    return c;
  }
  const int32_t width = EvaluateBox(evaluate, texts.Width);
  const int32_t height = EvaluateBox(evaluate, texts.Height);
  if (mode == kGridEditing) {
    const char* text = "Valid grid sizes are in the range 1 to 15";
    if (!check(kBoxWidth, width, 1, 15, text, "Invalid grid size")) return c;
    if (!check(kBoxHeight, height, 1, 15, text, "Invalid grid size")) return c;
  } else if (mode == kGridPaint) {
    if (!check(kBoxWidth, width, 1, 255, "Valid grid X-Sizes are in the range 1 to 255", "Invalid grid size"))
      return c;
    if (!check(kBoxHeight, height, 1, 191, "Valid grid Y-Sizes are in the range 1 to 191", "Invalid grid size"))
      return c;
  } else {
    const int32_t left = EvaluateBox(evaluate, texts.Left);
    const int32_t top = EvaluateBox(evaluate, texts.Top);
    if (!check(kBoxWidth, width, 1, 256, "Valid selection widths are in the range 1 to 256 pixels",
               "Invalid selection size"))
      return c;
    if (!check(kBoxHeight, height, 1, 192, "Valid selection heights are in the range 1 to 192",
               "Invalid selection size"))
      return c;
    if (!check(kBoxLeft, left, 0, 255, "Valid selection Left coordinates are in\rthe range 0 to 255 pixels",
               "Invalid selection offset"))
      return c;
    if (!check(kBoxTop, top, 0, 191, "Valid selection Top coordinates are in\rthe range 0 to 191 pixels",
               "Invalid selection offset"))
      return c;
    c.OffsetX = left;
    c.OffsetY = top;
  }
  c.SizeX = width;
  c.SizeY = height;
  return c;
}

}  // namespace talvoc::graphics
