// Sets of graphics for the UDG editor's tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/udg_set.h"

namespace talvoc::graphics::test {

// The graphics of w x h that bytes hold, in a 1 x 1 grid.
inline UdgSet SetOf(int w, int h, std::vector<uint8_t> bytes) {
  UdgSet set;
  set.GraphicCount = static_cast<int>(bytes.size()) / (w * h);
  set.GraphicBytes = std::move(bytes);
  set.SetupGrid(1, 1, w, h);
  return set;
}

}  // namespace talvoc::graphics::test
