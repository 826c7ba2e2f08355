// Copies of bitmaps kept as the frames of an animation.
#pragma once

#include <memory>
#include <vector>

#include "platform/fast_dib.h"

namespace talvoc::graphics {

class TFastDIBList {
 public:
  std::vector<std::unique_ptr<platform::TFastDIB>> Frames;

  // Appends a copy of bmp's size, depth, row order and pixels (not its
  // colour table).
  void Add(const platform::TFastDIB& bmp);
  int Count() const { return static_cast<int>(Frames.size()); }
  // Makes dest frame index's size, depth and row order and copies its pixels.
  // An index out of range leaves dest as it was and returns false.
  bool GetFrame(platform::TFastDIB& dest, int index) const;
  void Delete(int index);
  void Clear();
};

}  // namespace talvoc::graphics
