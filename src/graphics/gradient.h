// Gradient fills of the paint program: the grey-level map of a Linear,
// Rectangular, Circular or Radial gradient, and the fifteen methods that
// dither such a map to the two values 0 and 255.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace talvoc::graphics {

// A map of grey levels, one byte per pixel. Rows are in storage order: row 0
// is the bottom row as the map is shown, row Height - 1 the top.
struct LevelMap {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Levels;  // index row * Width + column

  LevelMap() = default;
  LevelMap(int w, int h) : Width(w), Height(h), Levels(static_cast<size_t>(w) * static_cast<size_t>(h), 0) {}
  uint8_t& At(int column, int row) { return Levels[static_cast<size_t>(row) * Width + column]; }
  uint8_t At(int column, int row) const { return Levels[static_cast<size_t>(row) * Width + column]; }
};

// The dithering methods, in the order of the selector's list.
inline constexpr int kDitherMethodCount = 15;

// Replaces every level of the map by 0 or 255 with the given method; a method
// outside 0..14 leaves the map alone. Random Dot draws its thresholds from rng.
void DitherGradient(LevelMap& map, int method, std::mt19937& rng);

// The gradient builder with the pattern cache of the Rectangular and Circular
// styles. One lives in the brush selector.
class GradientBuilder {
 public:
  GradientBuilder();

  // Fills map (its Width and Height set, both above 0) with the gradient;
  // dithers it with ditherMethod when dither is set. Style 0 Linear,
  // 1 Rectangular, 2 Circular, 3 Radial; rotation 0..359; repeats 0..100.
  void BuildGradient(LevelMap& map, int style, int rotation, int repeats, bool dither, int ditherMethod);

  // Forgets the cached pattern (a change of style does this).
  void InvalidatePattern() { GradientPatternRepeats = -1; }
  int PatternRepeats() const { return GradientPatternRepeats; }

  std::array<uint8_t, 512> GradientRamp{};
  std::vector<uint8_t> GradientPattern;  // 512 x 512, row-major
  int GradientPatternRepeats = -1;
  std::mt19937 Rng{0x5eed};

 private:
  static int Period(int repeats);
  void BuildLinear(LevelMap& map, int rotation, int repeats);
  void BuildRadial(LevelMap& map, int rotation, int repeats);
  void BuildRectangular(LevelMap& map, int rotation, int repeats);
  // Builds the pattern unless the cache holds this kind for these repeats.
  void EnsurePattern(int kind, int repeats);
  void BuildGradientPattern(int kind, int repeats);
  void DitherDoubled(LevelMap& map, int method);

  // The style the cached pattern was built for (1 Rectangular, 2 Circular):
  // a caller that does not invalidate on a change of style still gets the
  // picture of the style it asks for.
  int GradientPatternKind = 0;
};

}  // namespace talvoc::graphics
