// Selection files (.tvl): a floating selection with its position, so a part
// of one picture can be kept and floated over another later.
//
// All numbers little-endian: x and y of the top-left corner (16-bit two's
// complement), width and height (16-bit unsigned), then three bytes per cell
// (mask, pixel, attribute) running down the columns: x outer, y inner. Cell
// (x, y) is element x + y * width of the selection's arrays.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graphics/scr_image.h"

namespace talvoc::graphics {

// Sizes a selection file may declare: undo records keep a selection's size
// in 16 signed bits, and a selection stays below 16 M cells.
inline constexpr int64_t kMaxSelectionSide = 32767;
inline constexpr int64_t kMaxSelectionCells = int64_t{16} << 20;
inline constexpr size_t kSelectionHeaderBytes = 8;

struct SelectionFileData {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  std::vector<uint8_t> Mask, Pixels, Attrs;  // Width * Height each, index x + y * Width
};

// The file of the image's floating selection.
std::vector<uint8_t> EncodeSelectionFile(const TScrImage& image);

// Reads a selection file. False, with why set to the reason, for a file
// shorter than its header or its cells, or one declaring a size beyond the
// limits above; extra bytes after the cells are ignored.
bool DecodeSelectionFile(std::span<const uint8_t> file, SelectionFileData& out, std::string& why);

}  // namespace talvoc::graphics
