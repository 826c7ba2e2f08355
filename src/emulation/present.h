// Presenting the emulated screen: the 320 x 240 picture (8 bits, palette)
// scaled into the display window's 32-bit image by one of six methods, with
// optional scanlines; and the display window's geometry (where the image
// lies in the window, the sizes of the zoom commands, the rounded outline).
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "magnify/magnify.h"
#include "platform/fast_dib.h"

namespace talvoc {

// Opt_RenderMethod.
enum RenderMethod : int {
  rmStretch = 0,     // the plain stretch: nearest pixel or averaging
  rmBilinear = 1,    // smooth
  rmScale2x = 2,     // Scale2x / 3x / 4x
  rmHq = 3,          // hq2x / 3x / 4x
  rmSuper2xSaI = 4,
  rmSuperEagle = 5,
};

// The methods that magnify by whole factors (the image is then a whole
// multiple of the picture and keeps its aspect).
inline bool IsMagnifierMethod(int method) { return method >= rmScale2x && method <= rmSuperEagle; }

struct PresentOptions {
  int Method = rmStretch;
  bool Scanlines = false;
  bool NearestStretch = true;  // Opt_8BitStretch: the plain stretch takes the nearest pixel
};

// The Scale2x family over the 320 x 240 picture (paper at 32, 24): target
// becomes 640 x 480, 960 x 720 or 1280 x 960, 8 bits, with the picture's
// colour table; everything outside the magnified paper is the border index.
void Scale2x(const platform::TFastDIB& source, platform::TFastDIB& target, uint8_t border);
void Scale3x(const platform::TFastDIB& source, platform::TFastDIB& target, uint8_t border);
void Scale4x(const platform::TFastDIB& source, platform::TFastDIB& target, uint8_t border,
             platform::TFastDIB& intermediate);

// Turns pictures into images. One presenter belongs to one thread: it keeps
// the scratch bitmaps of the magnifiers.
class DisplayPresenter {
 public:
  // Fills image (32 bits; its size is the layout's) from picture (8 bits,
  // 320 x 240, colour table set). border: the colour index of the border.
  // An image of 2 pixels or less in either direction is left alone. The
  // magnifying methods filter at the image's whole scale where they have
  // that factor, else at a lower one enlarged to it (Scale2x and hq at 6
  // times: 3 times, doubled; the 2xSaI family always at 2).
  void Present(const platform::TFastDIB& picture, uint8_t border, platform::TFastDIB& image,
               const PresentOptions& options);

 private:
  platform::TFastDIB scaled_, intermediate_;
  MagnifyBuffers filters_;
  std::array<uint16_t, 256> palette15_{}, palette16_{};
};

// --- Geometry -------------------------------------------------------------------------------

struct TRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TRect&) const = default;
};

struct DisplayLayoutOptions {
  int Method = rmStretch;
  bool IntegerScaling = false;
  bool MaintainAspect = true;
  bool ClipCorners = false;
};

// Where the image lies inside a panel of the given size (the image may be
// larger than the panel, which then crops it evenly).
TRect FitDisplayImage(int panelWidth, int panelHeight, const DisplayLayoutOptions& options);

// The whole scale factor of an image (1 at 100 %).
inline int DisplayScaleOf(int imageWidth) { return imageWidth / 320 > 0 ? imageWidth / 320 : 1; }

// The image size of a zoom command: percent 0 keeps the current width's percentage.
std::pair<int, int> ImageSizeForScale(int percent, int currentImageWidth);
// A zoom's image made to fit the room the screen leaves it (the screen less
// the window around the image): as it is when it fits, else the largest
// image of its shape that fits, a whole multiple of the picture where the
// image must be one (the magnifiers, integer scaling); never below 100 %.
std::pair<int, int> FitImageToRoom(int width, int height, int roomWidth, int roomHeight,
                                   const DisplayLayoutOptions& options);

// A panel smaller than the paper plus its margin keeps its old size.
bool PanelWidthAllowed(int panelWidth);
bool PanelHeightAllowed(int panelHeight);

// The rounded outline of a panel: 80 points, four quarter circles of radius
// min(width, height) / 2 joined by straight edges.
std::vector<std::pair<int, int>> ClipCornerPolygon(int width, int height);

}  // namespace talvoc
