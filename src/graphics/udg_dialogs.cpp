/*
 * Turns the text of dialog boxes into numbers and checks them against their ranges, then copies
 * out a block of memory. The checks go through EvaluateBox, which gives -1 for what cannot be used
 * as a number, a value below all the ranges here. They stop at the first bad box and report its
 * number, so the values of boxes not reached stay 0.
 */
#include "graphics/udg_dialogs.h"

#include <algorithm>
#include <cmath>

#include "core/machine.h"

namespace talvoc::graphics {

int32_t EvaluateBox(const NumberEvaluator& evaluate, std::string_view text) {
  const long double v = evaluate ? evaluate(text, -1) : -1;
  if (!std::isfinite(v)) return -1;
  // The limits are applied before the cast because converting an out-of-range floating value to an
  // integer is undefined. With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int32_t>(std::clamp<long double>(std::nearbyint(v), INT32_MIN, INT32_MAX));
}

NewSetCheck CheckNewSet(const NumberEvaluator& evaluate, std::string_view count, std::string_view width,
                        std::string_view height) {
  NewSetCheck c;
  c.GraphicCount = EvaluateBox(evaluate, count);
  if (c.GraphicCount < 1 || c.GraphicCount > 256) {
    c.FailedBox = 0;
    return c;
  }
  c.GraphicWidthBytes = EvaluateBox(evaluate, width);
  if (c.GraphicWidthBytes < 1 || c.GraphicWidthBytes > 9999) {
    c.FailedBox = 1;
    return c;
  }
  c.GraphicHeightRows = EvaluateBox(evaluate, height);
  if (c.GraphicHeightRows < 1 || c.GraphicHeightRows > 9999) c.FailedBox = 2;
  return c;
}

GrabCheck CheckGrab(const NumberEvaluator& evaluate, GrabMode mode, std::string_view address, std::string_view count,
                    std::string_view width, std::string_view height) {
  GrabCheck c;
  // The file-format arrangement hides the address and count: only what is
  // shown is checked.
  if (mode != GrabMode::Format) {
    c.Address = EvaluateBox(evaluate, address);
    if (c.Address < 0 || c.Address > 65527) {
      // The rejected address is kept in the result along with the message.
      c = {0, "Valid addresses range from 0 to 65527", "Invalid Address", c.Address};
      return c;
    }
    c.Count = EvaluateBox(evaluate, count);
    if (c.Count < 1) {
      c.FailedBox = 1;
      c.Text = "Number of graphics must be a minimum of 1";
      c.Caption = "Invalid Graphic Count";
      return c;
    }
  }
  if (mode != GrabMode::Send) {
    c.GraphicWidth = EvaluateBox(evaluate, width);
    // The height is evaluated only after a good width; otherwise it stays 0, and the choice below
    // names the width box first.
    if (c.GraphicWidth >= 1) c.GraphicHeight = EvaluateBox(evaluate, height);
    if (c.GraphicWidth < 1 || c.GraphicHeight < 1) {
      c.FailedBox = c.GraphicWidth < 1 ? 2 : 3;
      c.Text = "Valid Data formats must be 1 byte or more.";
      c.Caption = "Invalid Data Format";
    }
  }
  return c;
}

BlockGrabCheck CheckBlockGrab(const NumberEvaluator& evaluate, std::string_view address, std::string_view size) {
  BlockGrabCheck c;
  const int32_t a = EvaluateBox(evaluate, address);
  // A refusal returns a fresh result, so Address and Size are 0 in it.
  if (a < 0 || a > 65535) return {0, "Valid block addresses are in the range 0 to 65535", "Invalid Address"};
  const int32_t s = EvaluateBox(evaluate, size);
  if (s < 1 || s > 65535) return {1, "Valid block sizes are in the range 1 to 65535 bytes", "Invalid block size"};
  c.Address = a;
  c.Size = s;
  return c;
}

GrabbedBlock GrabBlock(const Machine& m, int32_t address, int32_t size) {
  const int32_t start = std::clamp(address, 0, 65535);
  // The size is cut to what is left of the 64K: address 65530 with size 10 takes 6 bytes and is
  // named "Memory Block (65530, 6)".
  const int32_t taken = std::clamp(size, 0, 65536 - start);
  GrabbedBlock b;
  b.Bytes.assign(m.Memory.begin() + start, m.Memory.begin() + start + taken);
  b.Name = "Memory Block (" + std::to_string(start) + ", " + std::to_string(taken) + ")";
  return b;
}

}  // namespace talvoc::graphics
