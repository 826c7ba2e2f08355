// The character and UDG editor's graphic set: fitting, set-up, primitives,
// grid commands, files, undo, the pen and the refusals that keep the set
// whole.
#include "graphics/udg_set.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>

#include "core/machine.h"
#include "core/system_variables.h"
#include "files/test_util.h"
#include "graphics/udg_fixture.h"

namespace talvoc::graphics {
namespace {

using talvoc::test::RecordingUi;
using talvoc::test::TempDir;
using T = UdgSet::Transform;
using Bytes = std::vector<uint8_t>;

// The loop the count was once fitted with, as the reference of FitCount.
int64_t FitByLoop(int64_t address, int64_t count, int64_t b, int64_t m) {
  while (address + count * b - 1 > 65535 || count > m) --count;
  // The loop cannot go below 0 for these addresses: with a count of 0 the tested end is address -
  // 1, which is under 65536, and the limit m is at least 1.
  return count;
}

// The fixed seed makes a failing round repeatable. The fitted count is the smallest of the count
// asked for, the limit and the whole graphics that fit from the address up to 65535.
TEST(UdgFit, DirectFitEqualsTheLoopAndNeverOverflows) {
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    const int64_t address = rng() % 65536, count = rng() % 400, b = 1 + rng() % 600, m = 1 + rng() % 300;
    ASSERT_EQ(FitCount(address, count, b, m), FitByLoop(address, count, b, m)) << address << " " << count << " " << b;
  }
  // A count with no upper bound and the largest graphic: no 32-bit product.
  EXPECT_EQ(FitCount(0, INT32_MAX, int64_t{9999} * 9999, 255), 0);
  // Address 65535 has room for exactly one byte, so one graphic remains from the largest 32-bit
  // count.
  EXPECT_EQ(FitCount(65535, INT32_MAX, 1, INT32_MAX), 1);
  // From 60000 there is room for 692 graphics of 8 bytes, so the limit of 96 decides. At 64000
  // there is room for 192, so the 50 asked for are kept.
  EXPECT_EQ(FitCount(60000, 100, 8, 96), 96);
  EXPECT_EQ(FitCount(64000, 50, 8, 96), 50);
}

// The fill makes misplaced reads visible. The term i * 7 changes from byte to byte but repeats
// every 256 bytes, and adding i >> 8 makes neighbouring pages differ too.
struct Memory {
  std::unique_ptr<Machine> m = std::make_unique<Machine>();
  RecordingUi ui;
  Memory() {
    for (size_t i = 0; i < m->Memory.size(); ++i) m->Memory[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  }
};

// The last case is limited by memory: 65536 - 64000 = 1536 bytes hold 48 graphics of 32 bytes. At
// 65500 the 36 bytes left hold four of 8. The empty message list shows that a load is cut without
// a box.
TEST(UdgFit, LoadsFitTheirCountsBelow65536) {
  struct Case {
    const char* what;
    int address, count, w, h;
    int expected;
  };
  const Case cases[] = {
      {"the UDGs end at 65535", 65368, 21, 1, 8, 21},
      {"at 65500 four fit", 65500, 21, 1, 8, 4},
      {"300 are cut to 255", 0, 300, 1, 8, 255},
      {"50 of 2 x 16 at 64000", 64000, 50, 2, 16, 48},
  };
  for (const Case& c : cases) {
    Memory mem;
    UdgSet set;
    ASSERT_TRUE(set.FromAddress(*mem.m, mem.ui, c.address, c.count, c.w, c.h)) << c.what;
    EXPECT_EQ(set.GraphicCount, c.expected) << c.what;
    EXPECT_EQ(set.GraphicBytes, Bytes(mem.m->Memory.begin() + c.address,
                                      mem.m->Memory.begin() + c.address + c.expected * c.w * c.h))
        << c.what;
    EXPECT_TRUE(mem.ui.messages.empty()) << c.what;
  }
  Memory mem;
  UdgSet set;
  // FromUdgs takes its address from the system variable, so moving UDG to 65500 leaves room for
  // only four graphics.
  mem.m->PutWord(sysvar::UDG, 65500);
  ASSERT_TRUE(set.FromUdgs(*mem.m, mem.ui));
  EXPECT_EQ(set.GraphicCount, 4);
  // CHARS points 256 bytes below the first shape, because codes 0 to 31 have none. So 15360 gives
  // 15616, and 96 shapes of 8 bytes end at 16383.
  mem.m->PutWord(sysvar::CHARS, 15360);
  ASSERT_TRUE(set.FromCurrentChars(*mem.m, mem.ui));
  EXPECT_EQ(set.Address, 15616);
  EXPECT_EQ(set.GraphicCount, 96);
}

// When not even one graphic fits, the address is blamed: 32 bytes from 65527 would end at 65558.
// Only a count of 0 blames the count.
TEST(UdgFit, RequestsThatWouldLeaveNoGraphicAreRefusedAndChangeNothing) {
  struct Case {
    const char* what;
    int64_t address, count;
    int w, h;
    const char* caption;
  };
  const Case cases[] = {
      {"32 bytes at 65527", 65527, 1, 4, 8, "Invalid Address"},
      {"a count of 0", 0, 0, 1, 8, "Invalid Graphic Count"},
      {"a huge count of huge graphics", 0, INT32_MAX, 9999, 9999, "Invalid Address"},
  };
  for (const Case& c : cases) {
    Memory mem;
    UdgSet set;
    // A value set by hand, so that a refused load which reset the current graphic would show.
    // UndoAvailable is checked as well, since a refusal must not leave an undo step behind.
    set.CurrentGraphic = 3;
    const Bytes before = set.GraphicBytes;
    EXPECT_FALSE(set.FromAddress(*mem.m, mem.ui, c.address, c.count, c.w, c.h)) << c.what;
    ASSERT_EQ(mem.ui.messages.size(), 1u) << c.what;
    EXPECT_EQ(mem.ui.messages[0].caption, c.caption) << c.what;
    EXPECT_EQ(set.GraphicBytes, before);
    EXPECT_EQ(set.GraphicCount, 21);
    EXPECT_EQ(set.Address, 65368);
    EXPECT_EQ(set.GraphicWidth, 1);
    EXPECT_EQ(set.CurrentGraphic, 3);
    EXPECT_FALSE(set.UndoAvailable);
  }
}

TEST(UdgSetUp, GridFillsInReadingOrderAndSquareGraphicsRotate) {
  UdgSet set;
  set.GraphicCount = 4;
  // The bytes must agree with the count before the grid is set up: 4 graphics of 1 x 8 need 32
  // bytes.
  set.GraphicBytes.resize(32);
  set.CopyBuffer = {1, 2, 3, 4, 5, 6, 7, 8};
  set.OverlayCells = {5};
  set.SetupGrid(2, 3, 1, 8);
  // Six cells and four graphics: the numbering runs row by row and starts again at 1 after graphic
  // 4.
  EXPECT_EQ(set.GridCells, (std::vector<uint16_t>{1, 2, 3, 4, 1, 2}));
  EXPECT_EQ(set.OverlayCells, std::vector<uint16_t>(6, 0));
  EXPECT_TRUE(set.GridCommandsShown());
  set.SetupGrid(1, 1, 2, 3);
  // The copy buffer is resized to one graphic, 2 x 3 = 6 bytes here, and keeps its leading bytes.
  EXPECT_EQ(set.CopyBuffer, (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(set.GridCommandsShown());
  // Width counts bytes and height counts pixel rows, so a graphic is square when the height is
  // eight times the width.
  const struct {
    int w, h;
    bool square;
  } shapes[] = {{1, 8, true}, {2, 16, true}, {1, 16, false}, {2, 8, false}};
  for (auto s : shapes) {
    set.SetupGrid(1, 1, s.w, s.h);
    EXPECT_EQ(set.Square(), s.square) << s.w << " x " << s.h;
  }
}

using test::SetOf;

// Each operation runs on a set of one graphic and takes its number, which starts at 1. The carry
// cases treat a row as one long string of bits: 0x81 0x80 shifted left becomes 0x03 0x01, the top
// bit of the first byte coming back at the end of the second.
TEST(UdgPrimitives, EachGivesItsPicture) {
  struct Case {
    const char* what;
    int w, h;
    Bytes before;
    void (UdgSet::*op)(int);
    Bytes after;
  };
  const Bytes top80 = {0x80, 0, 0, 0, 0, 0, 0, 0};
  const Bytes topFF = {0xFF, 0, 0, 0, 0, 0, 0, 0};
  const Case cases[] = {
      {"shift left wraps", 1, 8, top80, &UdgSet::ShiftGraphicLeft, {0x01, 0, 0, 0, 0, 0, 0, 0}},
      {"shift right", 1, 8, top80, &UdgSet::ShiftGraphicRight, {0x40, 0, 0, 0, 0, 0, 0, 0}},
      {"shift up wraps", 1, 8, top80, &UdgSet::ShiftGraphicUp, {0, 0, 0, 0, 0, 0, 0, 0x80}},
      {"shift down", 1, 8, top80, &UdgSet::ShiftGraphicDown, {0, 0x80, 0, 0, 0, 0, 0, 0}},
      {"flip horizontal over two bytes", 2, 1, {0xF0, 0x00}, &UdgSet::FlipGraphicHorizontal, {0x00, 0x0F}},
      {"flip vertical", 1, 3, {1, 2, 3}, &UdgSet::FlipGraphicVertical, {3, 2, 1}},
      {"rotate right", 1, 8, topFF, &UdgSet::RotateGraphicRight, Bytes(8, 0x01)},
      {"rotate left", 1, 8, topFF, &UdgSet::RotateGraphicLeft, Bytes(8, 0x80)},
      {"rotate needs a square", 1, 4, {0xFF, 0, 0, 0}, &UdgSet::RotateGraphicRight, {0xFF, 0, 0, 0}},
      {"invert", 1, 2, {0x0F, 0xFF}, &UdgSet::InvertGraphic, {0xF0, 0x00}},
      {"clear", 1, 2, {0x0F, 0xFF}, &UdgSet::ClearGraphic, {0, 0}},
      {"shift left carries across bytes", 2, 1, {0x81, 0x80}, &UdgSet::ShiftGraphicLeft, {0x03, 0x01}},
      {"shift right carries across bytes", 2, 1, {0x01, 0x01}, &UdgSet::ShiftGraphicRight, {0x80, 0x80}},
  };
  for (const Case& c : cases) {
    UdgSet set = SetOf(c.w, c.h, c.before);
    (set.*c.op)(1);
    EXPECT_EQ(set.GraphicBytes, c.after) << c.what;
  }
  // Four quarter turns give the graphic back.
  std::mt19937 rng(3);
  // 32 bytes make one graphic of 2 x 16, which is square, so the rotations act on it, and they
  // have to move pixels between the two bytes of a row.
  Bytes random(32);
  for (auto& b : random) b = static_cast<uint8_t>(rng());
  UdgSet set = SetOf(2, 16, random);
  for (int i = 0; i < 4; ++i) set.RotateGraphicRight(1);
  EXPECT_EQ(set.GraphicBytes, random);
  for (int i = 0; i < 4; ++i) set.RotateGraphicLeft(1);
  EXPECT_EQ(set.GraphicBytes, random);
}

// The grid's picture: W x H pixels.
struct Picture {
  int W = 0, H = 0;
  std::vector<bool> p;
  // There is no range check, so callers must keep x below W and y below H.
  bool at(int x, int y) const { return p[static_cast<size_t>(y * W + x)]; }
  bool operator==(const Picture&) const = default;
};

// Builds the picture from the cells in reading order: cell k stands in column k % GridWidth and
// row k / GridWidth. On a 2 x 1 grid of 1 x 8 graphics, cell 1 therefore starts at pixel 8 of a
// picture 16 wide. Pixels are read through the set, so the result shows both its bytes and its
// grid size.
Picture Compose(const UdgSet& set) {
  const int w = set.GraphicWidth, h = set.GraphicHeight;
  Picture pic{set.GridWidth * 8 * w, set.GridHeight * h, {}};
  pic.p.resize(static_cast<size_t>(pic.W * pic.H));
  for (int k = 0; k < static_cast<int>(set.GridCells.size()); ++k)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 8 * w; ++x)
        pic.p[static_cast<size_t>(((k / set.GridWidth) * h + y) * pic.W + (k % set.GridWidth) * 8 * w + x)] =
            set.Pixel(set.GridCells[static_cast<size_t>(k)], x, y);
  return pic;
}

// Works backwards: for each pixel of the result it looks up the source pixel, so none is missed or
// written twice. This gives the grid commands a reference that knows nothing of bytes or cells.
Picture Expected(const Picture& P, T t) {
  const int W = P.W, H = P.H;
  Picture out = P;
  // A quarter turn exchanges the sides, so a 16 x 8 picture becomes 8 x 16. Turned left, its pixel
  // (0, 0) comes from (15, 0), the old top right corner.
  if (t == T::RotateLeft || t == T::RotateRight) std::swap(out.W, out.H);
  for (int y = 0; y < out.H; ++y)
    for (int x = 0; x < out.W; ++x) {
      bool v = false;
      switch (t) {
        case T::Clear: v = false; break;
        case T::Invert: v = !P.at(x, y); break;
        case T::FlipH: v = P.at(W - 1 - x, y); break;
        case T::FlipV: v = P.at(x, H - 1 - y); break;
        case T::RotateLeft: v = P.at(W - 1 - y, x); break;
        case T::RotateRight: v = P.at(y, H - 1 - x); break;
        case T::ShiftLeft: v = P.at((x + 1) % W, y); break;
        // Adding W before the remainder keeps the index from going negative: at x = 0 it reads
        // column W - 1.
        case T::ShiftRight: v = P.at((x - 1 + W) % W, y); break;
        case T::ShiftUp: v = P.at(x, (y + 1) % H); break;
        case T::ShiftDown: v = P.at(x, (y - 1 + H) % H); break;
      }
      out.p[static_cast<size_t>(y * out.W + x)] = v;
    }
  return out;
}

TEST(UdgGridCommands, EveryCommandTransformsTheComposedPicture) {
  std::mt19937 rng(11);
  const T all[] = {T::Clear, T::Invert, T::FlipH, T::FlipV, T::RotateLeft,
                   T::RotateRight, T::ShiftLeft, T::ShiftRight, T::ShiftUp, T::ShiftDown};
  // Even rounds use square graphics, so the rotations are tested there, and the odd rounds skip
  // them. Up to two more graphics than cells are made, so some sets hold graphics that the grid
  // does not show.
  for (int round = 0; round < 40; ++round) {
    const int gw = 1 + static_cast<int>(rng() % 4), gh = 1 + static_cast<int>(rng() % 3);
    const bool square = round % 2 == 0;
    const int w = 1 + static_cast<int>(rng() % 2), h = square ? 8 * w : 1 + static_cast<int>(rng() % 9);
    const int n = gw * gh + static_cast<int>(rng() % 3);
    Bytes bytes(static_cast<size_t>(n * w * h));
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    for (T t : all) {
      if (!square && (t == T::RotateLeft || t == T::RotateRight)) continue;
      UdgSet set = SetOf(w, h, bytes);
      set.SetupGrid(gw, gh, w, h);
      // Each graphic once, in a shuffled order.
      std::vector<uint16_t> cells(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) cells[static_cast<size_t>(i)] = static_cast<uint16_t>(i + 1);
      std::shuffle(cells.begin(), cells.end(), rng);
      // Cutting the shuffled list to the grid's size leaves distinct numbers. With a repeated
      // graphic, one change would appear in several cells and the composed picture could not
      // follow the simple model.
      cells.resize(static_cast<size_t>(gw * gh));
      set.GridCells = cells;
      const Picture before = Compose(set);
      set.TransformGrid(t);
      // The cell list stays in the same order even after a turn, so it is the bytes that move
      // between graphics, while Compose must find the grid's width and height exchanged.
      EXPECT_EQ(set.GridCells, cells) << "the cells keep their numbers";
      ASSERT_EQ(Compose(set), Expected(before, t)) << "transform " << static_cast<int>(t) << " on " << gw << " x "
                                                    << gh << " of " << w << " x " << h;
      set.RestoreUndo();
      EXPECT_EQ(set.GraphicBytes, bytes);
    }
  }
}

TEST(UdgGridCommands, RepeatedAndMissingGraphics) {
  // Flip on a 3 x 1 grid of one graphic mirrors it three times; Invert once.
  UdgSet set = SetOf(1, 8, {0xF0, 1, 2, 3, 4, 5, 6, 7});
  set.SetupGrid(3, 1, 1, 8);
  set.Fill();
  set.TransformGrid(T::FlipH);
  // Two mirrorings cancel out, so three have the same result as one: 0xF0 becomes 0x0F.
  EXPECT_EQ(set.GraphicBytes[0], 0x0F);
  set.TransformGrid(T::Invert);
  EXPECT_EQ(set.GraphicBytes[0], 0xF0);
  // A cell naming a graphic beyond the count is skipped by every step.
  UdgSet gone = SetOf(1, 8, Bytes(16, 0x81));
  gone.SetupGrid(2, 2, 1, 8);
  // The set has two graphics numbered from 1, so cells 9 and 0 both name nothing. The byte count
  // after each command shows that none of them grew the set to reach graphic 9.
  gone.GridCells = {1, 9, 2, 0};
  for (T t : {T::Clear, T::Invert, T::FlipH, T::FlipV, T::RotateLeft, T::ShiftLeft, T::ShiftRight, T::ShiftUp,
              T::ShiftDown}) {
    gone.TransformGrid(t);
    EXPECT_EQ(gone.GraphicBytes.size(), 16u);
  }
  // Shift left on a 2 x 1 grid: pixel (0, 0) of the left graphic goes to
  // (7, 0) of the right one; shift right moves it to (1, 0).
  UdgSet two = SetOf(1, 8, Bytes(16, 0));
  two.SetupGrid(2, 1, 1, 8);
  two.GraphicBytes[0] = 0x80;
  two.TransformGrid(T::ShiftLeft);
  // The right graphic's top row is byte 8, and 0x01 is its last pixel: the one that left the
  // picture on the left came back at the far right.
  EXPECT_EQ(two.GraphicBytes, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0}));
  // Without this undo the right shift would only carry the pixel back to (0, 0), giving 0x80
  // instead of 0x40.
  two.RestoreUndo();
  two.TransformGrid(T::ShiftRight);
  EXPECT_EQ(two.GraphicBytes[0], 0x40);
}

TEST(UdgFiles, CodeHeaderRawFilesAndShortFiles) {
  TempDir dir;
  RecordingUi ui;
  UdgSet set;
  // 168 different values, so bytes that were lost, repeated or out of order would show when the
  // file is compared.
  for (int i = 0; i < 168; ++i) set.GraphicBytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  // The extension is in upper case, yet the header checks below expect a CODE file, so the choice
  // of format must ignore case.
  const std::string tvc = (dir / "sprites.TVC").string();
  ASSERT_TRUE(set.SaveFile(ui, tvc));
  std::ifstream in(tvc, std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), {});
  // A CODE file is a 17-byte header followed by the data: one type byte, the name padded to ten
  // characters, the length and the address with the low byte first, then two spaces.
  ASSERT_EQ(file.size(), 17u + 168u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 11), " sprites   ");
  EXPECT_EQ(file[11] | file[12] << 8, 168);
  EXPECT_EQ(file[13] | file[14] << 8, 65368);
  EXPECT_EQ(file[15], ' ');
  EXPECT_EQ(file[16], ' ');
  EXPECT_EQ(Bytes(file.begin() + 17, file.end()), set.GraphicBytes);
  // The name is cut to ten characters, "a_very_lon", so its last letter is at index 10, after the
  // type byte.
  EXPECT_EQ(set.SaveBytes(ui, "a_very_long_name.tvc")[10], 'n');
  // Another extension gives the plain bytes without a header.
  EXPECT_EQ(set.SaveBytes(ui, "x.specchr"), set.GraphicBytes);

  struct Case {
    const char* what;
    std::string name;
    Bytes content;
    int count;  // 0: refused with a File Error box
  };
  // The header announces 40 bytes and the address 0x7530, which is 30000.
  Bytes code(17 + 40, 9);
  code[11] = 40;
  code[12] = 0;
  code[13] = 0x30;
  code[14] = 0x75;
  Bytes shortCode = code;
  // One byte less than the header announces, which must be refused rather than padded.
  shortCode.resize(17 + 39);
  const Case cases[] = {
      {"20 raw bytes give 2 graphics", "r.bin", Bytes(20, 1), 2},
      {"a 40-byte CODE file gives 5", "c.tvc", code, 5},
      {"a CODE file under its header", "h.tvc", Bytes(16, 0), 0},
      {"a CODE file shorter than it says", "s.tvc", shortCode, 0},
      {"a raw file under one graphic", "t.bin", Bytes(7, 1), 0},
      {"an empty raw file", "e.bin", Bytes(), 0},
      {"a CODE file announcing no bytes", "z.tvc", Bytes(17, ' '), 0},
  };
  for (const Case& c : cases) {
    const std::string path = (dir / c.name).string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // OpenFile reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.content.data()),
                                                static_cast<std::streamsize>(c.content.size()));
    RecordingUi seen;
    UdgSet opened;
    // The address must survive each load: even the valid CODE file, whose header says 30000,
    // leaves 1234 in place.
    opened.Address = 1234;
    EXPECT_EQ(opened.OpenFile(seen, path, 1, 8), c.count > 0) << c.what;
    // A refused file leaves the new set's 21 graphics. Of 20 raw bytes only the two whole graphics
    // of 8 count, and the last four bytes are dropped.
    EXPECT_EQ(opened.GraphicCount, c.count ? c.count : 21) << c.what;
    EXPECT_EQ(opened.Address, 1234) << c.what;
    EXPECT_EQ(seen.messages.size(), c.count ? 0u : 1u) << c.what;
    if (!c.count) {
      EXPECT_EQ(seen.messages[0].caption, "File Error") << c.what;
    }
  }
  // A missing file is a File Error box, not a Spectrum report.
  RecordingUi seen;
  EXPECT_FALSE(set.OpenFile(seen, (dir / "none.tvc").string(), 1, 8));
  ASSERT_EQ(seen.messages.size(), 1u);
  EXPECT_EQ(seen.messages[0].caption, "File Error");
  // An unwritable place likewise.
  EXPECT_FALSE(set.SaveFile(seen, (dir / "no" / "such" / "x.tvc").string()));
  EXPECT_EQ(seen.messages.back().caption, "File Error");
}

TEST(UdgFiles, SavingNeverCutsTheSetAndRefusesWhatACodeFileCannotHold) {
  RecordingUi ui;
  // 300 graphics: the file holds 255, the set keeps 300, a box says so.
  UdgSet big = SetOf(1, 8, Bytes(300 * 8, 3));
  const Bytes raw = big.SaveBytes(ui, "big.bin");
  EXPECT_EQ(raw.size(), 255u * 8u);
  EXPECT_EQ(big.GraphicCount, 300);
  EXPECT_EQ(big.GraphicBytes.size(), 300u * 8u);
  ASSERT_EQ(ui.messages.size(), 1u);
  // The box names the number of graphics left out, 300 - 255 = 45.
  EXPECT_NE(ui.messages[0].text.find("45"), std::string::npos);
  // 255 graphics of 512 bytes: no 64-byte CODE file, the whole raw file.
  RecordingUi seen;
  // 255 graphics of 64 x 8 bytes make 130560 bytes. The CODE header has only 16 bits for the
  // length, at most 65535, while a raw file has no such field.
  UdgSet wide = SetOf(64, 8, Bytes(255 * 512, 5));
  EXPECT_TRUE(wide.SaveBytes(seen, "w.tvc").empty());
  ASSERT_EQ(seen.messages.size(), 1u);
  EXPECT_EQ(seen.messages[0].caption, "File Error");
  EXPECT_EQ(wide.SaveBytes(seen, "w.bin").size(), 255u * 512u);
}

TEST(UdgMemory, SendingWritesWhatFitsAndLeavesTheSetWhole) {
  Memory mem;
  UdgSet set = SetOf(1, 8, Bytes(21 * 8, 0xAA));
  // More than the set holds, and past 65535: the set's 21, cut to 4.
  EXPECT_EQ(set.SendToMemory(*mem.m, mem.ui, 65500, 200), 4);
  EXPECT_EQ(set.GraphicCount, 21);
  EXPECT_EQ(set.GraphicBytes.size(), 168u);
  EXPECT_EQ(mem.m->Memory[65531], 0xAA);
  EXPECT_NE(mem.m->Memory[65532], 0xAA);
  // The ROM area is skipped.
  const uint8_t below = mem.m->Memory[16383];
  // The eight bytes would go to 16380 to 16387. The first four fall in the ROM and are dropped,
  // the other four reach the screen memory, and the graphic still counts as sent.
  EXPECT_EQ(set.SendToMemory(*mem.m, mem.ui, 16380, 1), 1);
  EXPECT_EQ(mem.m->Memory[16383], below);
  EXPECT_EQ(mem.m->Memory[16384], 0xAA);
  EXPECT_EQ(mem.m->Memory[16387], 0xAA);
  EXPECT_NE(mem.m->Memory[16388], 0xAA);
  // A count of 0 sends nothing and shows a box, the only one in this test.
  EXPECT_EQ(set.SendToMemory(*mem.m, mem.ui, 100, 0), 0);
  EXPECT_EQ(mem.ui.messages.size(), 1u);
}

TEST(UdgUndo, StripCommandsAndTheirUndo) {
  UdgSet set = SetOf(1, 8, Bytes(21 * 8, 0));
  // Graphic numbers start at 1, and each graphic carries its own number in its first byte, so
  // later checks can tell which one stands at a position.
  for (int g = 1; g <= 21; ++g) set.GraphicData(g)[0] = static_cast<uint8_t>(g);
  set.CurrentGraphic = 4;
  set.AddFrame();
  // The new blank graphic takes number 4 and the old graphic 4 moves to 5. The frame list always
  // ends with an empty frame here, after the one just added.
  ASSERT_TRUE(set.InsertNew());
  EXPECT_EQ(set.GraphicCount, 22);
  EXPECT_EQ(set.GraphicData(4)[0], 0);
  EXPECT_EQ(set.GraphicData(5)[0], 4);
  EXPECT_EQ(set.Frames, (std::vector<UdgFrame>{{0, 5}, {}})) << "the frame follows its graphic";
  // 22 graphics of 8 bytes are 176, and 65368 + 176 - 1 = 65543: the status line does not cut the
  // end at 65535.
  EXPECT_EQ(set.StatusText(), " Editing 22 graphic(s) from address 65368-65543");
  ASSERT_TRUE(set.RestoreUndo());
  EXPECT_EQ(set.GraphicCount, 21);
  EXPECT_EQ(set.GraphicData(4)[0], 4);
  EXPECT_EQ(set.Frames, (std::vector<UdgFrame>{{0, 4}, {}}));
  set.CurrentGraphic = 21;
  ASSERT_TRUE(set.DeleteCurrent());
  // Graphic 21 no longer exists, so the current number steps back to the new last one.
  EXPECT_EQ(set.CurrentGraphic, 20);
  // Copy and paste, then undo the paste.
  set.CurrentGraphic = 2;
  set.Copy();
  set.CurrentGraphic = 7;
  ASSERT_TRUE(set.Paste());
  EXPECT_EQ(set.GraphicData(7)[0], 2);
  set.RestoreUndo();
  EXPECT_EQ(set.GraphicData(7)[0], 7);
  // A one-graphic set cannot lose its graphic; 255 cannot grow.
  UdgSet one = SetOf(1, 8, Bytes(8, 0));
  EXPECT_FALSE(one.DeleteCurrent());
  UdgSet full = SetOf(1, 1, Bytes(255, 0));
  EXPECT_FALSE(full.InsertNew());
}

// What the frames show, by the first byte of each frame's graphic (graphic
// g of the sets below starts with byte g).
std::vector<int> FrameMarks(const UdgSet& set) {
  // FrameCount leaves out the empty frame at the end of the list, which shows no graphic and so
  // has no mark.
  std::vector<int> marks;
  for (int i = 0; i < set.FrameCount(); ++i) marks.push_back(set.GraphicData(set.Frames[i].Graphic)[0]);
  return marks;
}

// Insert new and Delete keep the frames of the graphics that remain, each
// showing its graphic under the new number (a deleted graphic's frames go);
// Undo gives the frames back as they were, or, when frames were added or
// removed since, moves each back with its graphic.
TEST(UdgUndo, FramesFollowTheirGraphicsThroughInsertDeleteAndUndo) {
  const struct Case {
    const char* what;
    std::vector<uint16_t> frames;
    int current;
    bool insert;
    // A frame of the current graphic added after the step, and the frames
    // the undo then leaves (0: none added; undo gives back the frames).
    std::vector<uint16_t> afterAddedUndo;
  } cases[] = {
      {"delete with frames of it", {1, 2, 3, 2, 21}, 2, false, {}},
      {"insert before a framed graphic", {1, 2, 3, 2, 21}, 2, true, {}},
      {"delete the first", {1, 2, 1}, 1, false, {}},
      {"insert before the first", {21, 1}, 1, true, {}},
      {"delete the last", {21, 20, 21}, 21, false, {}},
      {"delete, add, undo", {1, 2, 3}, 2, false, {1, 3, 3}},
      {"insert, add the new one, undo", {1, 2, 3}, 2, true, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    UdgSet set = SetOf(1, 8, Bytes(21 * 8, 0));
    for (int g = 1; g <= 21; ++g) set.GraphicData(g)[0] = static_cast<uint8_t>(g);
    set.Frames.clear();
    for (uint16_t g : c.frames) set.Frames.push_back({0, g});
    // The hand-made list needs its closing empty frame too.
    set.Frames.push_back({});
    const std::vector<UdgFrame> before = set.Frames;
    std::vector<int> marks = FrameMarks(set);
    set.CurrentGraphic = c.current;
    ASSERT_TRUE(c.insert ? set.InsertNew() : set.DeleteCurrent()) << c.what;
    // A mark is the graphic's old number, so removing the deleted number leaves what the remaining
    // frames must show. Insert new leaves the marks alone, because only the numbers behind them
    // change.
    if (!c.insert) std::erase(marks, c.current);
    EXPECT_EQ(FrameMarks(set), marks) << c.what;
    EXPECT_EQ(set.Frames.back(), UdgFrame{}) << c.what;
    if (!c.afterAddedUndo.empty()) {
      // The frame gets the current number, as it is after the step. When graphic 2 of {1, 2, 3}
      // was deleted, that is the old graphic 3, so undo gives {1, 3, 3}. After an insert it is the
      // new blank graphic, which undo removes together with its frame.
      set.AddFrame();
      ASSERT_TRUE(set.RestoreUndo()) << c.what;
      std::vector<UdgFrame> want;
      for (uint16_t g : c.afterAddedUndo) want.push_back({0, g});
      want.push_back({});
      EXPECT_EQ(set.Frames, want) << c.what;
      continue;
    }
    ASSERT_TRUE(set.RestoreUndo()) << c.what;
    EXPECT_EQ(set.Frames, before) << c.what;
    // Restoring again (the snapshot stays) leaves the frames where they are.
    ASSERT_TRUE(set.RestoreUndo()) << c.what;
    EXPECT_EQ(set.Frames, before) << c.what;
  }
  // Another step since: its undo gives back only its own change.
  UdgSet set = SetOf(1, 8, Bytes(21 * 8, 0));
  set.CurrentGraphic = 3;
  set.AddFrame();
  ASSERT_TRUE(set.DeleteCurrent());
  // The inversion takes its own snapshot in place of the one from Delete, so the deleted graphic
  // and its frame can no longer be brought back.
  set.TransformCurrent(UdgSet::Transform::Invert);
  ASSERT_TRUE(set.RestoreUndo());
  EXPECT_EQ(set.GraphicCount, 20);
  EXPECT_EQ(set.FrameCount(), 0);
}

TEST(UdgUndo, RestoresTheSizeAndACurrentGraphicPast255) {
  RecordingUi ui;
  UdgSet set = SetOf(1, 1, Bytes(300, 0));
  // 290 does not fit in one byte, so the snapshot has to store the current number in something
  // wider.
  set.CurrentGraphic = 290;
  // Two graphics of 2 x 16 take 64 bytes. Undo must bring back the count and graphic size along
  // with the bytes, and the copy buffer must return to one byte.
  ASSERT_TRUE(set.NewSet(ui, 2, 2, 16));
  EXPECT_EQ(set.GraphicBytes.size(), 64u);
  ASSERT_TRUE(set.RestoreUndo());
  EXPECT_EQ(set.GraphicCount, 300);
  EXPECT_EQ(set.GraphicWidth, 1);
  EXPECT_EQ(set.GraphicHeight, 1);
  EXPECT_EQ(set.CurrentGraphic, 290);
  EXPECT_EQ(set.CopyBuffer.size(), 1u);
  // New refuses a set over 16 MiB and keeps the old one.
  EXPECT_FALSE(set.NewSet(ui, 256, 9999, 9999));
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(set.GraphicCount, 300);
}

TEST(UdgPen, PointerMappingStrokesAndCellsBeyondTheCount) {
  UdgSet set = SetOf(1, 8, Bytes(4 * 8, 0));
  set.SetupGrid(2, 2, 1, 8);
  // 2 x 2 grid of 8 x 8 at 10 pixels: the image is 161 x 161.
  set.MapPointer(85, 15, 161, 161, 10, 10);
  EXPECT_EQ(set.CursorGraphic, 2);
  EXPECT_EQ(set.CursorByte, 0);
  EXPECT_EQ(set.CursorBit, 7);
  EXPECT_EQ(set.CursorRow, 1);
  // The image has one extra line after its 160 pixels. Coordinate 160 would be pixel 16, so it
  // counts as the last one, 15. At 161 the pointer is outside and CursorGraphic becomes -1.
  set.MapPointer(160, 160, 161, 161, 10, 10);
  EXPECT_EQ(set.CursorGraphic, 4);
  EXPECT_EQ(set.CursorBit, 0);
  EXPECT_EQ(set.CursorRow, 7);
  set.MapPointer(161, 0, 161, 161, 10, 10);
  EXPECT_EQ(set.CursorGraphic, -1);

  // A stroke sets clear pixels and leaves set ones; undo takes it back.
  set.GraphicData(1)[0] = 0x20;
  set.MapPointer(5, 5, 161, 161, 10, 10);
  // The first pixel decides the whole stroke: it is clear, so the stroke sets pixels, and
  // StrokeClears stays false until the pen goes up.
  set.PenDown(true);
  EXPECT_FALSE(set.StrokeClears);
  // Several points fall in the same pixel: 5 and 7 in the first, 35 and 38 in the fourth. They
  // must not toggle it back, and the third pixel, set beforehand, stays set, which gives 0xF0.
  for (int x : {7, 15, 25, 35, 38}) set.PenMove(x, 5, 161, 161, 10, 10);
  set.PenUp();
  EXPECT_EQ(set.GraphicData(1)[0], 0xF0);
  set.MapPointer(15, 5, 161, 161, 10, 10);
  // This stroke starts on a set pixel, so it clears: the second and third pixels go and 0xF0
  // becomes 0x90. One undo takes back the whole stroke.
  set.PenDown(true);
  EXPECT_TRUE(set.StrokeClears);
  set.PenMove(25, 5, 161, 161, 10, 10);
  set.PenUp();
  EXPECT_EQ(set.GraphicData(1)[0], 0x90);
  set.RestoreUndo();
  EXPECT_EQ(set.GraphicData(1)[0], 0xF0);
  // A right press draws nothing but can be undone.
  set.UndoAvailable = false;
  set.PenDown(false);
  EXPECT_TRUE(set.UndoAvailable);
  EXPECT_FALSE(set.Drawing);

  // After Delete a cell names graphic 4 of a set of 3: the pen finds no pixel
  // there and writes nothing.
  set.CurrentGraphic = 4;
  // Delete leaves the grid's cells as they are, which is how the fourth cell comes to name a
  // graphic that is gone.
  ASSERT_TRUE(set.DeleteCurrent());
  const Bytes before = set.GraphicBytes;
  set.MapPointer(150, 150, 161, 161, 10, 10);
  EXPECT_EQ(set.CursorGraphic, -1);
  set.PenDown(true);
  set.PenMove(140, 150, 161, 161, 10, 10);
  EXPECT_FALSE(set.ToggleCursorPixel());
  EXPECT_EQ(set.GraphicBytes, before);
}

TEST(UdgText, AssemblerTextAndExportNames) {
  UdgSet set = SetOf(2, 2, {255, 0, 1, 128, 24, 60, 126, 255});
  const std::string prefix = "                  db    %";
  // GraphicAsmText counts graphics from 0, unlike GraphicData. Each pixel row becomes one db line
  // with all its bytes, ended by a carriage return and line feed.
  EXPECT_EQ(set.GraphicAsmText(0), prefix + "11111111, %00000000\r\n" + prefix + "00000001, %10000000\r\n");
  EXPECT_EQ(set.SetAsmText(), set.GraphicAsmText(0) + "\r\n" + set.GraphicAsmText(1));
  EXPECT_EQ(set.NextExportName(), "GraphicData1");
  EXPECT_EQ(set.NextExportName(), "GraphicData2");
  // The counter holds the next number to hand out, so it is at 3 after two names.
  EXPECT_EQ(set.ExportCounter, 3);
}

// pasmo assembles the set's text into exactly the set's bytes.
TEST(UdgText, PasmoAssemblesTheSetsBytes) {
  if (!talvoc::test::HaveTool("pasmo")) {
    if (std::getenv("CI")) FAIL() << "pasmo is not installed";
    GTEST_SKIP() << "pasmo is not installed";
  }
  TempDir dir;
  std::mt19937 rng(5);
  // Three graphics of 2 x 5 bytes, so the text has several rows per graphic and blank lines
  // between graphics.
  Bytes bytes(3 * 2 * 5);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  UdgSet set = SetOf(2, 5, bytes);
  std::ofstream((dir / "set.asm").string()) << set.SetAsmText();
  const auto run = talvoc::test::RunTool("pasmo " + (dir / "set.asm").string() + " " + (dir / "set.bin").string());
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream in((dir / "set.bin").string(), std::ios::binary);
  EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(in)), {}), bytes);
}

TEST(UdgFrames, KeysFramesAndTheOverlay) {
  UdgSet set = SetOf(1, 8, Bytes(21 * 8, 0));
  set.CurrentGraphic = 5;
  for (int i = 0; i < 3; ++i) set.AddFrame();
  // AddFrame puts the current graphic before the closing empty frame, so three calls leave four
  // entries.
  EXPECT_EQ(set.Frames, (std::vector<UdgFrame>{{0, 5}, {0, 5}, {0, 5}, {0, 0}}));
  set.GridCells = {3};
  set.GridToOverlay();
  EXPECT_EQ(set.OverlayCells, (std::vector<uint16_t>{3}));
}

// Damaged CODE and raw files: either refused with a box or opened as a whole
// set of graphics, never read past their end.
// A file holds more graphics than a set may have: the first 256 come in and
// a box says how many the file held. A graphic wider or higher than New
// allows is refused. An empty file is refused before its size is asked.
TEST(UdgFiles, OpenKeepsToTheSetsLimits) {
  RecordingUi ui;
  UdgSet set;
  // Read as 1 x 1 graphics this is sixteen million of them, far above the 256 a set may hold. The
  // box gives the real number.
  const Bytes many(16000000, 0x5A);
  ASSERT_TRUE(set.OpenData(ui, many, 1, 1));
  EXPECT_EQ(set.GraphicCount, 256);
  EXPECT_EQ(set.GraphicBytes, Bytes(256, 0x5A));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "The file holds 16000000 graphics of 1 byte; a set holds at most 256, so the first 256 were loaded");
  EXPECT_EQ(ui.messages[0].caption, "Load Code Block");
  // The end shown is 65368 + 256 - 1 = 65623.
  EXPECT_EQ(set.StatusText(), " Editing 256 graphic(s) from address 65368-65623");

  EXPECT_FALSE(set.OpenData(ui, many, 10000, 1));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].text, "A graphic may be 1 to 9999 bytes wide and 1 to 9999 pixels high");
  EXPECT_EQ(ui.messages[1].caption, "Range error");
  EXPECT_EQ(set.GraphicCount, 256);

  std::span<const uint8_t> data;
  // data is only a view of the bytes passed in. The vector here is a temporary, so the view must
  // not be read after this call.
  EXPECT_FALSE(UdgSet::SetFileData(ui, Bytes(), ".bin", data));
  EXPECT_EQ(ui.messages.back().text, "The file is empty: it holds no graphics");
}

TEST(UdgFiles, DamagedFilesKeepTheSetWhole) {
  std::mt19937 rng(9);
  Bytes code(17 + 40, 7);
  code[11] = 40;
  for (int round = 0; round < talvoc::test::FuzzRounds(2000); ++round) {
    // The file must stay alive as long as data, which points into it once SetFileData succeeds.
    const Bytes file = talvoc::test::Mutate(code, rng);
    RecordingUi ui;
    UdgSet set;
    std::span<const uint8_t> data;
    const char* ext = round % 2 ? ".tvc" : ".bin";
    // Each refusal must tell the user exactly once, so neither a silent failure nor a second box
    // passes.
    if (!UdgSet::SetFileData(ui, file, ext, data)) {
      EXPECT_EQ(ui.messages.size(), 1u);
      continue;
    }
    ASSERT_LE(data.size(), file.size());
    // Sizes vary from 1 x 1 to 3 x 9 bytes, so the data is often no whole multiple of a graphic
    // and can be shorter than one.
    const int w = 1 + static_cast<int>(rng() % 3), h = 1 + static_cast<int>(rng() % 9);
    if (set.OpenData(ui, data, w, h)) {
      EXPECT_GE(set.GraphicCount, 1);
      EXPECT_EQ(set.GraphicBytes.size(), static_cast<size_t>(set.GraphicCount * w * h));
    } else {
      // A refused open must leave the new set's 21 graphics of 8 bytes, with nothing half
      // replaced.
      EXPECT_EQ(set.GraphicCount, 21);
      EXPECT_EQ(set.GraphicBytes.size(), 168u);
    }
  }
}

}  // namespace
}  // namespace talvoc::graphics
