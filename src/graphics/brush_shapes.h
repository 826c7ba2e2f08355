// Brush shape strings and the built-in pens and fill styles.
//
// A shape string is a one-bit brush as bytes: width - 1 and height - 1 as
// 16-bit little-endian words, then width x height cells of 0 or 1, row by
// row from the top. The brush library, its records and the pen history keep
// brushes in this form; the paint program keeps the cells and the size apart.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc::graphics {

// The shape string of a width x height brush (both 1..65536); cells beyond
// the span are 0.
std::string MakeShapeString(int width, int height, std::span<const uint8_t> cells);
// The size from the head (0 for a string shorter than its head).
int ShapeWidth(std::string_view shape);
int ShapeHeight(std::string_view shape);
// The cells after the head (empty for a string shorter than its head).
std::span<const uint8_t> ShapeCells(std::string_view shape);
// True when any cell is 1.
bool ShapeHasSetCell(std::string_view shape);

// The compact forms of the built-in tables: a pen is width - 1, height - 1
// (one byte each) and its cells; a fill style is a head of width - 1,
// height - 1 and cell 0, and a tail of cells 1..255.
struct CompactFill {
  std::string Head, Tail;
};
std::string ConvertPenEntry(std::string_view compact);
std::string ConvertFillStyle(const CompactFill& fill);

inline constexpr int kDefaultPenCount = 13;
inline constexpr int kDefaultFillCount = 71;
// The built-in pens (dots, discs, squares and diagonals) and fill styles
// (empty, the 16 levels of the 4 x 4 ordered dither, then line, dot, ring,
// brick, weave, zigzag and picture tiles), compact, in table order.
const std::vector<std::string>& DefaultPenShapes();
const std::vector<CompactFill>& DefaultFillStyles();
// The same converted to shape strings, in table order.
std::vector<std::string> DefaultPens();
std::vector<std::string> DefaultFills();

}  // namespace talvoc::graphics
