#include "graphics/gradient.h"

namespace talvoc::graphics {

GradientBuilder::GradientBuilder() {
  for (int k = 0; k < 512; ++k) GradientRamp[k] = static_cast<uint8_t>(k < 256 ? k : 511 - k);
}

void DitherGradient(LevelMap&, int, std::mt19937&) {}

void GradientBuilder::BuildGradient(LevelMap&, int, int, int, bool, int) {}

void GradientBuilder::BuildGradientPattern(int, int repeats) { GradientPatternRepeats = repeats; }

}  // namespace talvoc::graphics
