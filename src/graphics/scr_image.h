// A SCREEN$ image as the paint program edits it: one byte per pixel and one
// attribute per cell, both column by column, with a floating selection
// beside them; and its conversion to and from the 6912-byte display file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "files/transfer.h"

namespace talvoc::graphics {

inline constexpr int kScrWidth = 256, kScrHeight = 192;
inline constexpr int kScrColumns = 32, kScrRows = 24;
inline constexpr size_t kScreenBytes = 6912, kBitmapBytes = 6144;
// A blank image's attribute: INK 0, PAPER 7.
inline constexpr uint8_t kBlankAttr = 56;

using ScreenBytes = std::array<uint8_t, kScreenBytes>;

struct TScrImage {
  std::array<uint8_t, kScrWidth * kScrHeight> Pixels{};  // x * 192 + y; 0 paper, 1 ink
  std::array<uint8_t, kScrColumns * kScrRows> Attrs{};   // column * 24 + row
  // The floating selection, SelWidth * SelHeight cells each, index sx + sy * SelWidth.
  std::vector<uint8_t> SelMask, SelPixels, SelAttrs;
  int32_t Zoom = 1;
  uint8_t Relayout = 0;
  uint8_t HasSelection = 0;
  int32_t SelX = 0, SelY = 0;  // may lie off the screen after a move
  int32_t SelWidth = 0, SelHeight = 0;
  uint8_t Modified = 0;
  uint8_t HasFlash = 0;
  std::vector<std::string> UndoList, RedoList;
  std::string FileName;
  std::string TabCaption;  // "Untitled" and a number, or the name of the file opened
  // The file as it was read or last saved (a save asks before writing over
  // another program's changes); undo leaves it alone.
  FileRecord Disk;

  static constexpr bool OnScreen(int x, int y) { return x >= 0 && y >= 0 && x < kScrWidth && y < kScrHeight; }
  uint8_t& Pixel(int x, int y) { return Pixels[static_cast<size_t>(x * kScrHeight + y)]; }
  uint8_t Pixel(int x, int y) const { return Pixels[static_cast<size_t>(x * kScrHeight + y)]; }
  // The attribute of the cell holding pixel (x, y).
  uint8_t& CellAttr(int x, int y) { return Attrs[static_cast<size_t>((x / 8) * kScrRows + y / 8)]; }
  uint8_t CellAttr(int x, int y) const { return Attrs[static_cast<size_t>((x / 8) * kScrRows + y / 8)]; }
  // Selection cell (sx, sy) as an index into the three arrays.
  size_t SelIndex(int sx, int sy) const { return static_cast<size_t>(sx + sy * SelWidth); }
  bool SelInside(int x, int y) const {
    return x >= SelX && y >= SelY && x < SelX + SelWidth && y < SelY + SelHeight;
  }
};

// Empties the selection arrays and both lists.
void InitScrImage(TScrImage& image);
// Copies everything but the selection arrays that are empty in the source
// (those keep the target's).
void CopyScrImage(const TScrImage& source, TScrImage& target);
// A new image: no pixels, attributes 56, nothing else set.
void ClearScrImage(TScrImage& image);

// Unpacks display-file bytes into the image and sets Modified. Fewer than
// 6912 bytes leave the rest as a blank image has it (pixels 0, attributes 56).
void LoadScreenBytes(std::span<const uint8_t> bytes, TScrImage& image);
// The image (without its selection) as a display file.
ScreenBytes ScreenBytesOf(const TScrImage& image);

}  // namespace talvoc::graphics
