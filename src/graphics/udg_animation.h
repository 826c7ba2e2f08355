// The animation preview's frames: one 8-bit bitmap per frame of a UdgSet
// (0 paper, 1 ink), the loop and ping-pong play orders, the scale, and the
// looping GIF of the frames.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/dib_list.h"
#include "graphics/udg_set.h"

namespace talvoc::graphics {

class UdgAnimation {
 public:
  TFastDIBList FrameList;
  int FrameIndex = 0;
  int Direction = 1;
  int FrameWidth = 0, FrameHeight = 0;

  // A bitmap per frame of the set, in order; a frame naming no graphic of
  // the set is blank. Starts again at frame 0, forward.
  void Build(const UdgSet& set);
  int Count() const { return FrameList.Count(); }
  // Advances FrameIndex after a tick.
  void Step(bool pingPong);
  // Frame index scaled k times, as an 8-bit bitmap with the two colours.
  bool ScaledFrame(int index, int k, platform::TFastDIB& out) const;
  // The largest whole scale that fits an area, at least 1.
  int FitScale(int areaWidth, int areaHeight) const;
  // The size slider's largest value.
  static int SizeMaximum(const UdgSet& set);
  // The GIF: every frame scaled k times, shown for 2 x speed hundredths,
  // looping for ever. Empty when there is no frame.
  std::vector<uint8_t> EncodeGif(int k, int speed) const;
};

}  // namespace talvoc::graphics
