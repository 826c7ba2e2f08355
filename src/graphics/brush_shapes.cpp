/*
 * Encodes one-bit brushes as byte strings, reads size and cells back from them, and generates the
 * pen and fill tables. The tables are made in compact form from drawn rows, the dither matrix and
 * per-cell predicates, then kept in function-local statics that later calls share by reference.
 * The two converters widen a compact entry to a full shape string by adding zero high bytes to its
 * sizes. DefaultPens and DefaultFills run a whole table through them, keeping its order, and
 * return fresh copies.
 */
#include "graphics/brush_shapes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>

namespace talvoc::graphics {

namespace {

constexpr size_t kHead = 4;
constexpr int kTile = 16;

// Reads a little-endian word. The casts stop bytes from 0x80 up being sign-extended where char is
// signed. The caller must make sure that at + 1 lies inside s.
int Word(std::string_view s, size_t at) {
  return static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8);
}

// A compact pen from rows of '#' and '.'.
std::string Pen(std::initializer_list<std::string_view> rows) {
  // The first row alone sets the width, so there must be at least one row and the rows must be
  // equally long.
  const std::string_view first = *rows.begin();
  std::string s;
  s += static_cast<char>(first.size() - 1);
  s += static_cast<char>(rows.size() - 1);
  for (std::string_view r : rows)
    for (char c : r) s += c == '#' ? '\1' : '\0';
  return s;
}

std::string SolidPen(int side) {
  std::string s;
  s += static_cast<char>(side - 1);
  s += static_cast<char>(side - 1);
  s.append(static_cast<size_t>(side * side), '\1');
  return s;
}

// A 16 x 16 picture from rows of '#' and '.'.
using Picture = std::array<std::string_view, kTile>;

constexpr Picture kSmiley = {
    "....######......", "..##......##....", ".#..........#...", ".#..##..##..#...",
    "#...##..##...#..", "#............#..", "#.#........#.#..", "#..#......#..#..",
    ".#..######..#...", ".#..........#...", "..##......##....", "....######......",
    "................", "................", "................", "................"};
constexpr Picture kHeart = {
    "................", "..###....###....", ".#####..#####...", "#######.######..",
    "##############..", "##############..", ".############...", "..##########....",
    "...########.....", "....######......", ".....####.......", "......##........",
    "................", "................", "................", "................"};
constexpr Picture kTree = {
    ".......#........", "......###.......", ".....#####......", "....#######.....",
    "......###.......", ".....#####......", "....#######.....", "...#########....",
    "......###.......", "....#######.....", "..###########...", ".#############..",
    ".......#........", ".......#........", "......###.......", "................"};

// Remainder in 0..m-1 even for negative a, where plain % keeps the sign: Mod(-3, 8) goes -3, 5, 5.
int Mod(int a, int m) { return ((a % m) + m) % m; }

// Squared distance of (x, y) from the centre of a tile of side n, in half
// pixels.
int HalfDistance2(int x, int y, int n) {
  // Doubling keeps the centre of an even-sided tile in whole numbers: for n = 16, x runs from -15
  // to 15 in steps of 2, and the four middle cells each give 2.
  const int a = 2 * x - (n - 1), b = 2 * y - (n - 1);
  return a * a + b * b;
}

using Design = std::function<bool(int x, int y)>;

// Entries 17 to 70: the designs the table keeps at fixed numbers and our own
// tiles between them.
const std::array<Design, kDefaultFillCount - 17>& Designs() {
  static const std::array<Design, kDefaultFillCount - 17> designs = [] {
    static constexpr int kWave[kTile] = {4, 5, 6, 7, 7, 7, 6, 5, 4, 3, 2, 1, 1, 1, 2, 3};
    // The returned lambda holds a reference to the picture, so pass only pictures that outlive the
    // table, as the namespace constants do.
    auto picture = [](const Picture& p) { return [&p](int x, int y) { return p[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#'; }; };
    std::array<Design, kDefaultFillCount - 17> d;
    // Maps an entry number to its slot: 17 is slot 0, 70 is slot 53. Each slot needs a predicate,
    // since calling an empty std::function throws.
    auto at = [&](int entry) -> Design& { return d[static_cast<size_t>(entry - 17)]; };
    at(17) = [](int x, int y) { return (x + y) % 8 == 7; };
    at(18) = [](int x, int y) { return Mod(x - y, 8) == 0; };
    at(19) = [](int x, int) { return x % 8 == 4; };
    at(20) = [](int, int y) { return y % 8 == 3; };
    at(21) = [](int x, int) { return x % 4 == 0; };
    at(22) = [](int, int y) { return y % 4 == 3; };
    at(23) = [](int x, int y) { return (x + y) % 4 == 3; };
    at(24) = [](int x, int y) { return x % 4 == 0 || y % 4 == 3; };
    at(25) = [](int x, int y) { return Mod(x - y, 4) == 0; };
    at(26) = [](int x, int y) { return (x + y) % 8 == 7 || Mod(x - y, 8) == 0; };
    at(27) = [](int x, int y) { return (x / 4 + y / 4) % 2 == 0; };
    at(28) = [](int x, int y) { return (x % 8 == 0 && y % 8 == 0) || (x % 8 == 4 && y % 8 == 4); };
    at(29) = [](int x, int y) { return (x % 4 == 1 && y % 4 < 3) || (y % 4 == 1 && x % 4 < 3); };
    at(30) = [](int x, int y) { return x % 8 < 2 && y % 8 < 2; };
    // Half-pixel radii 11 to 13, a ring between 5.5 and 6.5 pixels from the centre.
    at(31) = [](int x, int y) { const int r = HalfDistance2(x, y, kTile); return r >= 121 && r <= 169; };
    at(32) = [](int x, int y) { const int r = HalfDistance2(x % 8, y % 8, 8); return r >= 25 && r <= 49; };
    // Rows 3, 7, 11 and 15 are joints; the upright joints shift by 4 columns from one course to
    // the next.
    at(33) = [](int x, int y) { return y % 4 == 3 || (x % 8 == 0 && (y / 4) % 2 == 0) || (x % 8 == 4 && (y / 4) % 2 == 1); };
    at(34) = [](int x, int y) { return y % 8 == 7 || (x == 0 && y < 8) || (x == 8 && y >= 8); };
    at(35) = [](int x, int y) { return (x / 4 + y / 4) % 2 == 0 ? (y % 4 == 1 || y % 4 == 2) : (x % 4 == 1 || x % 4 == 2); };
    at(36) = [](int x, int y) { return y % 8 == std::abs(x % 8 - 4); };
    at(37) = [](int x, int y) { return x % 8 == std::abs(y % 8 - 4); };
    at(38) = [](int, int y) { return y % 4 < 2; };
    at(39) = [](int x, int) { return x % 4 < 2; };
    at(40) = [](int x, int y) { return x % 8 == 0 || y % 8 == 7; };
    // Both terms are odd, so their sum is even; accepting 14 and 16 makes the diamond's outline
    // two cells thick along a row.
    at(41) = [](int x, int y) { const int r = std::abs(2 * x - 15) + std::abs(2 * y - 15); return r == 14 || r == 16; };
    at(42) = [](int x, int y) {
      const int a = x % 8, b = y % 8;
      return (a == 3 && b >= 1 && b <= 5) || (b == 3 && a >= 1 && a <= 5);
    };
    at(43) = [](int x, int y) { const int a = x % 8, b = y % 8; return a < 7 && b < 7 && (a == b || a == 6 - b); };
    at(44) = [](int x, int y) { return HalfDistance2(x, y, kTile) <= 100; };
    // Only x is centred; b is measured from the top row of each 8 x 8 block, so just the lower
    // half of each ring shows, as an arc.
    at(45) = [](int x, int y) { const int a = 2 * (x % 8) - 7, b = 2 * (y % 8); return a * a + b * b >= 40 && a * a + b * b <= 72; };
    at(46) = [](int, int y) { return y % 2 == 0; };
    at(47) = [](int x, int) { return x % 2 == 0; };
    at(48) = [](int x, int y) { return x % 8 == 0 && y % 8 == 0; };
    // kWave is indexed by x unwrapped, so x must stay below 16. Its last value, 3, leads back to
    // its first, 4, so the wave joins across tiles.
    at(49) = [](int x, int y) { return y % 8 == kWave[x]; };
    at(50) = [](int x, int y) { return (x / 2 + y / 2) % 2 == 0; };
    at(51) = [](int x, int y) { return (x / 8 + y / 8) % 2 == 0; };
    at(52) = [](int x, int y) { return y % 8 >= x % 8; };
    at(53) = [](int x, int y) { return (x / 2 + y) % 2 == 0; };
    at(54) = [](int x, int y) { return (x + y) % 8 < 3; };
    // Mod matters here: at (0, 1) a plain % would give -1 and pass the test, while Mod gives 7 and
    // leaves the cell clear.
    at(55) = [](int x, int y) { return Mod(x - y, 8) < 3; };
    at(56) = [](int x, int y) { return x % 8 == 0 || x % 8 == 5 || (y % 4 == 0 && x % 8 < 5); };
    at(57) = [](int x, int y) { return HalfDistance2(x % 8, y % 8, 8) <= 25; };
    at(58) = [](int x, int y) { return (x + y) % 4 == 0 || Mod(x - y, 4) == 0; };
    at(59) = [](int x, int y) { return y % 8 == 0 || x % 8 == 4; };
    at(60) = [](int x, int y) { return y % 4 == 0 && x % 4 < 2; };
    at(61) = [](int x, int y) { return x % 4 == 0 && y % 4 < 2; };
    at(62) = [](int x, int y) { return y % 8 == (x / 2) % 8; };
    at(63) = picture(kSmiley);
    at(64) = picture(kHeart);
    at(65) = picture(kTree);
    // Halving numbers the square rings 0 to 7 outwards; 0, 3 and 6 are set, giving a 2 x 2 centre
    // and two outlines.
    at(66) = [](int x, int y) { return (std::max(std::abs(2 * x - 15), std::abs(2 * y - 15)) / 2) % 3 == 0; };
    at(67) = [](int x, int y) {
      // Counts up to the integer square root, the radius in half pixels. A corner has 450, so r is
      // 21, r / 2 is 10 and the cell stays clear.
      int r = 0;
      while ((r + 1) * (r + 1) <= HalfDistance2(x, y, kTile)) ++r;
      return (r / 2) % 3 == 0;
    };
    at(68) = [](int x, int y) { return (x / 4 + y / 4) % 2 == 0 ? x % 2 == 0 : y % 2 == 0; };
    // Since 7 is invertible modulo 16, each row has exactly one set cell, at x = 5y mod 16.
    at(69) = [](int x, int y) { return (x * 7 + y * 13) % 16 == 0; };
    at(70) = [](int x, int y) { return (x * 5 + y * 3) % 11 == 0; };
    return d;
  }();
  return designs;
}

// The 4 x 4 ordered-dither index matrix.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Samples the predicate row by row over 0..15 in both directions. Cell 0 goes into the head after
// the two sizes less one, and the other 255 form the tail.
CompactFill FillFrom(const std::function<bool(int, int)>& set) {
  std::string cells;
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) cells += set(x, y) ? '\1' : '\0';
  return {std::string{'\x0F', '\x0F', cells[0]}, cells.substr(1)};
}

}  // namespace

std::string MakeShapeString(int width, int height, std::span<const uint8_t> cells) {
  std::string s;
  // Width goes first, low byte before high: 300 is stored as 299, bytes 2B 01. Storing one less
  // lets 65536 fit in a word.
  for (int v : {width - 1, height - 1}) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  }
  // Multiplied as size_t because the largest permitted sizes overflow int.
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  s.resize(kHead + n, '\0');
  // Surplus input cells are ignored; where input runs short, the zeros from resize remain.
  std::copy_n(cells.begin(), std::min(n, cells.size()), s.begin() + kHead);
  return s;
}

int ShapeWidth(std::string_view shape) { return shape.size() < kHead ? 0 : Word(shape, 0) + 1; }
int ShapeHeight(std::string_view shape) { return shape.size() < kHead ? 0 : Word(shape, 2) + 1; }

// The span points into shape's own bytes, so it is valid only as long as they are. Its length
// follows from the string's length, not from width x height.
std::span<const uint8_t> ShapeCells(std::string_view shape) {
  if (shape.size() < kHead) return {};
  return {reinterpret_cast<const uint8_t*>(shape.data()) + kHead, shape.size() - kHead};
}

bool ShapeHasSetCell(std::string_view shape) {
  const std::span<const uint8_t> cells = ShapeCells(shape);
  return std::any_of(cells.begin(), cells.end(), [](uint8_t c) { return c != 0; });
}

// The character list keeps embedded zero bytes, which a C string literal would end at. A 3 x 3 pen
// starting 02 02 becomes 02 00 02 00 followed by its nine cells.
std::string ConvertPenEntry(std::string_view compact) {
  if (compact.size() < 2) return {};
  std::string s = {compact[0], '\0', compact[1], '\0'};
  s.append(compact.substr(2));
  return s;
}

// Cell 0 comes from the head's third byte, so the tail must follow directly. A 16 x 16 style gives
// 4 + 256 = 260 bytes.
std::string ConvertFillStyle(const CompactFill& fill) {
  if (fill.Head.size() < 3) return {};
  std::string s = {fill.Head[0], '\0', fill.Head[1], '\0', fill.Head[2]};
  s += fill.Tail;
  return s;
}

const std::vector<std::string>& DefaultPenShapes() {
  static const std::vector<std::string> pens = {
      Pen({"#"}),
      Pen({".#.", "###", ".#."}),
      Pen({".##.", "####", "####", ".##."}),
      Pen({".####.", "######", "######", "######", "######", ".####."}),
      Pen({"..####..", ".######.", "########", "########", "########", "########", ".######.", "..####.."}),
      SolidPen(3),
      SolidPen(4),
      SolidPen(6),
      SolidPen(8),
      Pen({"...#", "..#.", ".#..", "#..."}),
      Pen({"...##", "..##.", ".##..", "##..."}),
      Pen({"#...", ".#..", "..#.", "...#"}),
      Pen({"##...", ".##..", "..##.", "...##"}),
  };
  return pens;
}

const std::vector<CompactFill>& DefaultFillStyles() {
  // Push order fixes the entry numbers: 0 is empty, 1 to 16 are dither levels and the designs
  // follow from 17, 71 in all as kDefaultFillCount states.
  static const std::vector<CompactFill> fills = [] {
    std::vector<CompactFill> t;
    t.push_back(FillFrom([](int, int) { return false; }));
    // Level k sets k cells of each 4 x 4 block and keeps those of the level below. For k = 4,
    // indices 0 to 3 set every other cell of every other row; k = 16 sets all.
    for (int k = 1; k <= 16; ++k) t.push_back(FillFrom([k](int x, int y) { return kBayer[y % 4][x % 4] < k; }));
    for (const Design& d : Designs()) t.push_back(FillFrom(d));
    return t;
  }();
  return fills;
}

std::vector<std::string> DefaultPens() {
  std::vector<std::string> out;
  for (const std::string& p : DefaultPenShapes()) out.push_back(ConvertPenEntry(p));
  return out;
}

std::vector<std::string> DefaultFills() {
  std::vector<std::string> out;
  for (const CompactFill& f : DefaultFillStyles()) out.push_back(ConvertFillStyle(f));
  return out;
}

}  // namespace talvoc::graphics
