// The paint program's whole-image operations (flip, mirror, the inversions,
// removing BRIGHT or FLASH, optimising for tape) and its drag transforms
// (pan, rotate, skew). Each works on the floating selection when the image
// has one and on the whole image otherwise; optimising always works on the
// whole image.
#pragma once

#include <cstdint>

#include "graphics/scr_image.h"

namespace talvoc::graphics {

class ScrPaint;
struct Point;

// INK and PAPER exchanged, BRIGHT and FLASH kept.
constexpr uint8_t SwappedInkPaper(uint8_t a) {
  return static_cast<uint8_t>((a & 192) | ((a & 7) << 3) | ((a & 56) >> 3));
}

// Top to bottom; a selection turns over with its mask.
void FlipImage(TScrImage& image);
// Left to right; a selection turns over with its mask.
void MirrorImage(TScrImage& image);
// Pixels (of the selection: where its mask is set) become their opposite.
void InvertImagePixels(TScrImage& image);
void SwapInkPaper(TScrImage& image);
// Clears bit (64 BRIGHT, 128 FLASH) in the attributes.
void ClearAttrBit(TScrImage& image, uint8_t bit);
// Every character cell with more than 32 of its 64 pixels set is inverted
// with INK and PAPER exchanged, which shows the same in both FLASH phases and
// saves faster to tape. The selection is neither used nor changed.
void OptimiseForTape(TScrImage& image);

// Runs the Image menu's command of tag (20 optimise, 23 flip, 24 mirror,
// 26 invert pixels, 27 invert INK/PAPER, 28 remove BRIGHT, 29 remove FLASH)
// on the current image: marks it modified, redraws it and records the undo
// step. False for any other tag.
bool RunImageCommand(ScrPaint& paint, int tag);

// Shifts by (dx, dy) pixels: the whole image (its attributes by whole cells,
// dx / 8 and dy / 8, with withAttrs), or the selection's contents inside its
// own shape. What is pushed out is lost, or with wrap comes in at the other
// side. Vacated selection cells take currentAttr under attrMask.
void PanImage(TScrImage& image, int dx, int dy, bool withAttrs, bool wrap, uint8_t currentAttr, uint8_t attrMask);
// Turns by angle degrees (anticlockwise on the screen for a positive angle)
// about (cx, cy), or the selection about its own centre with its attributes.
// Cells that nothing turns into take currentAttr.
void RotateImage(TScrImage& image, int angle, int cx, int cy, bool withAttrs, uint8_t currentAttr);
// Shears about the origin: rows 192 rows away shift dx pixels sideways and
// columns 256 columns away dy pixels down; a selection grows to hold the
// sheared shape.
void SkewImage(TScrImage& image, int originX, int originY, int dx, int dy, bool wrap, bool withAttrs,
               uint8_t currentAttr);

// One step of a drag of the pan, rotate and skew tools (codes 22 to 27) on
// the current image, which the caller has restored to its state at the
// press: down is the press point (image pixels), downViewX its x in view
// pixels, now and viewX the pointer's; the right button pans with wrap.
void DragTransform(ScrPaint& paint, int tool, Point down, int downViewX, Point now, int viewX, bool rightButton);

}  // namespace talvoc::graphics
