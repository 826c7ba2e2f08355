// The memory block manager without its window: the table of named memory
// blocks, their list rows, and the ruler picture of the 64 KB address space
// with the Spectrum's fixed regions drawn on it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/fast_dib.h"

namespace talvoc::ide {

enum class MemBlockKind : int32_t { Raw = 0, Screen = 1, Code = 2, Udg = 3, Chars = 4, Map = 5 };

struct TMBlock {
  bool Used = false;
  bool Checked = false;
  MemBlockKind Kind = MemBlockKind::Raw;
  int32_t Value1 = 0;  // stored, not read
  std::string Name;
  int32_t Location = -1;  // negative: none
  int32_t Length = 0;
  uint8_t Status = 0;  // 0 "Not in memory", 1 "Intact", 2 "Modified"
  uint8_t Value2 = 0;  // stored, not read
};

// Slots 0..254 are filled; AddBlock answers kNoMemBlockSlot when all are used.
inline constexpr size_t kMemBlockSlots = 256;
inline constexpr uint8_t kNoMemBlockSlot = 255;

struct MemBlockRow {
  uint8_t Slot = 0;
  bool Checked = false;
  std::string Filename, Type, Location, Length, Status;
};

class MemBlockTable {
 public:
  std::array<TMBlock, kMemBlockSlots> MemBlocks{};

  uint8_t AddBlock(const std::string& name, int32_t location, int32_t length, MemBlockKind kind,
                   int32_t value1, uint8_t value2, bool checked);
  void DeleteBlock(uint8_t slot);
  // The list's rows from the used slots, in slot order.
  std::vector<MemBlockRow> Rows() const;
};

// A fixed region of the ruler.
struct RulerBar {
  std::string Name;
  int X = 0;      // first column
  int Width = 0;  // columns
  int ColourKind = 0;
};

// The ruler's scale: bytes a pixel for an image that wide; 0 while the image
// is too narrow to hold a scale.
int RulerScale(int imageWidth);
// The fixed regions as bars for an image that wide; "Basic" only when the
// program area has a positive length (E_LINE - PROG - 1).
std::vector<RulerBar> RulerBars(int imageWidth, uint16_t prog, uint16_t eLine);
// The address under a mouse at x (nullopt outside the scale).
std::optional<int> RulerAddressAt(int imageWidth, int x);

// Draws the ruler into a 24-bit image: ground, bars, ticks, the mouse line
// (when mouseX is inside) and the frame. Nothing when the image is too narrow.
// fontScale spaces the ticks (8 x fontScale pixels).
void DrawRuler(platform::TFastDIB& image, uint16_t prog, uint16_t eLine, int fontScale,
               std::optional<int> mouseX);

}  // namespace talvoc::ide
