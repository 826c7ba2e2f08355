// What the new-graphic-set dialog, the graphics grab dialog and the memory
// block grabber check, apart from their windows: each box holds a BASIC
// numeric expression, evaluated by the function given (-1 for text that is
// no number) and rounded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc {
class Machine;
}

namespace talvoc::graphics {

using NumberEvaluator = std::function<long double(std::string_view text, int def)>;

// The value of a box, rounded half to even and kept to 32 bits.
int32_t EvaluateBox(const NumberEvaluator& evaluate, std::string_view text);

// "New...": count 1..256, width 1..9999, height 1..9999, checked in that
// order. FailedBox is the first box out of range (0 count, 1 width, 2
// height), -1 when all are valid; the values before it are read.
struct NewSetCheck {
  int FailedBox = -1;
  int32_t GraphicCount = 0, GraphicWidthBytes = 0, GraphicHeightRows = 0;
};
NewSetCheck CheckNewSet(const NumberEvaluator& evaluate, std::string_view count, std::string_view width,
                        std::string_view height);

// The graphics grab dialog: address 0..65527, count at least 1, and, where
// those boxes are shown, width and height at least 1. Boxes 0 address,
// 1 count, 2 width, 3 height.
enum class GrabMode { Grab = 0, Send = 1, Format = 2 };
struct GrabCheck {
  int FailedBox = -1;
  std::string Text, Caption;
  int32_t Address = 0, Count = 0, GraphicWidth = 0, GraphicHeight = 0;
};
GrabCheck CheckGrab(const NumberEvaluator& evaluate, GrabMode mode, std::string_view address, std::string_view count,
                    std::string_view width, std::string_view height);

// The memory block grabber: address 0..65535, size 1..65535 (boxes 0, 1).
struct BlockGrabCheck {
  int FailedBox = -1;
  std::string Text, Caption;
  int32_t Address = 0, Size = 0;
};
BlockGrabCheck CheckBlockGrab(const NumberEvaluator& evaluate, std::string_view address, std::string_view size);

// A grabbed block: the bytes from address, cut at 65535, named
// "Memory Block (address, size)" with the size taken.
struct GrabbedBlock {
  std::string Name;
  std::vector<uint8_t> Bytes;
};
GrabbedBlock GrabBlock(const Machine& m, int32_t address, int32_t size);

}  // namespace talvoc::graphics
