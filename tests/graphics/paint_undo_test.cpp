// Paint undo and redo: the record bytes, which parts each kind of edit
// records, undo and redo round trips through selections moved past the
// edges, arrays of more than 65535 cells, and damaged records.
#include <gtest/gtest.h>

#include "graphics/paint_transform.h"
#include "graphics/paint_undo.h"
#include "undo_fixture.h"

namespace talvoc::graphics {
namespace {

using test::FillPattern;
using test::State;
using test::UndoBench;
using Bytes = std::vector<uint8_t>;
using Cmd = ScrPaint::SelectionCommand;

// Takes ints so that a braced list can hold values such as 0xFF without a narrowing error, and
// appends byte by byte so that zero bytes stay in the string instead of ending it.
std::string ByteString(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// A record's parts as (code, whole form, bytes held), read from its format.
struct Part {
  // Codes up to 5 are arrays, 11 is the pair of texts, and the others read here are small
  // fixed-size fields. Length counts the data bytes of an array without its 6-byte header, but for
  // code 11 it includes the two length fields.
  int Code = 0;
  bool Whole = false;
  size_t Length = 0;
  bool operator==(const Part&) const = default;
};

// Decodes a record without the engine's own reader, so that an encoder and decoder sharing one
// mistake cannot agree with each other. Parts have no common length field: each code decides how
// far to step, so a wrong step garbles all the parts after it.
std::vector<Part> Parts(const std::string& record) {
  std::vector<Part> parts;
  size_t i = record.find('\xFF') + 1;
  // The detour through uint8_t keeps bytes above 127 from turning negative, and at() throws on a
  // record that ends too early instead of reading past it.
  auto byte = [&](size_t at) { return static_cast<size_t>(static_cast<uint8_t>(record.at(at))); };
  auto word = [&](size_t at) { return byte(at) | byte(at + 1) << 8; };
  while (i < record.size()) {
    Part p;
    p.Code = static_cast<int>(byte(i++));
    if (p.Code <= 5) {
      // The first word counts spans. Zero marks the whole form, followed by a 32-bit length and
      // the entire old array; otherwise come a 16-bit start, a 16-bit length and the bytes.
      if (word(i) == 0) {
        p.Whole = true;
        p.Length = word(i + 2) | word(i + 4) << 16;
        i += 6 + p.Length;
      } else {
        EXPECT_EQ(word(i), 1u) << "the encoder writes one span";
        p.Length = word(i + 4);
        i += 6 + p.Length;
      }
    } else if (p.Code == 11) {  // two texts
      // Each text has its own 32-bit length in front, so the second length can only be found once
      // the first is known: it lies 4 + name bytes on.
      const size_t name = word(i) | word(i + 2) << 16;
      p.Length = 8 + name + (word(i + 4 + name) | word(i + 6 + name) << 16);
      i += p.Length;
    } else {
      p.Length = p.Code == 6 ? 1 : 2;
      i += p.Length;
    }
    parts.push_back(p);
  }
  // A last part that claims more bytes than the record has would carry i past the end, and this
  // catches it.
  EXPECT_EQ(i, record.size());
  return parts;
}

TEST(PaintUndo, AFreehandDotIsRecordedAsOneByteOfOnePart) {
  UndoBench b;
  b.Drag(1, 1, 2, 1, 2);  // the freehand tool, one pixel at (1, 2)
  ASSERT_EQ(b.image().UndoList.size(), 1u);
  // After the separator: part 1, one span, start 0x00C3, length 1, old value 0. Pixel (1, 2) gives
  // 1 * 192 + 2 = 194, stored as 195 because starts count from 1, so the pixels are numbered down
  // the columns. The byte held is the value before the dot, not the new one.
  EXPECT_EQ(b.image().UndoList[0], "Freehand drawing" + ByteString({0xFF, 0x01, 0x01, 0x00, 0xC3, 0x00, 0x01, 0x00, 0x00}));
  EXPECT_EQ(UndoRecordName(b.image().UndoList[0]), "Freehand drawing");
}

TEST(PaintUndo, EncodeUndoDiffKeepsTheChangedStretchOrTheWholeArray) {
  struct Case {
    const char* name;
    Bytes old, now;
    std::string expected;
  };
  // A span runs from the first changed byte to the last and holds the old values, unchanged ones
  // between them included. Arrays of different lengths cannot be patched by a span, so the old one
  // is kept whole, even when it is empty.
  const Case cases[] = {
      {"equal", {1, 2, 3}, {1, 2, 3}, ""},
      {"one byte", {1, 2, 3}, {1, 9, 3}, ByteString({1, 0, 2, 0, 1, 0, 2})},
      {"first to last", {1, 2, 3, 4}, {0, 2, 3, 0}, ByteString({1, 0, 1, 0, 4, 0, 1, 2, 3, 4})},
      {"longer", {7, 8}, {7, 8, 9}, ByteString({0, 0, 2, 0, 0, 0, 7, 8})},
      {"was empty", {}, {5}, ByteString({0, 0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeUndoDiff(c.old, c.now), c.expected) << c.name;

  // Spans have 16-bit starts and counts: past 65535 the whole array is kept.
  struct Big {
    size_t size, first, last;
    bool whole;
  };
  // Start and count must each fit 16 bits, but the end need not. 0..65534 has count 65535 and
  // fits, 0..65535 has 65536 and does not. A change at index 65535 would need start 65536, while
  // 65533..65540 is start 65534 with count 8 and stays a span.
  for (const Big& big : {Big{90000, 0, 65534, false}, Big{90000, 0, 65535, true}, Big{90000, 65535, 65540, true},
                         Big{90000, 65533, 65540, false}}) {
    Bytes old(big.size, 3), now = old;
    now[big.first] = now[big.last] = 4;
    const std::string diff = EncodeUndoDiff(old, now);
    const bool whole = diff[0] == 0 && diff[1] == 0;
    EXPECT_EQ(whole, big.whole) << big.first << ".." << big.last;
    // Both forms have a 6-byte header. For 65533..65540 the span takes 6 + 8 = 14 bytes, against
    // 90006 for the whole array.
    EXPECT_EQ(diff.size(), big.whole ? 6 + big.size : 6 + big.last - big.first + 1);
  }
}

TEST(PaintUndo, EachKindOfEditRecordsThePartsItChanged) {
  struct Case {
    const char* name;
    std::function<void(UndoBench&)> setup, edit;
    std::vector<Part> parts;  // empty: no record
  };
  // The ink pixel lies inside the 20 x 20 rectangle, so selecting changes the image as well as the
  // selection's arrays. On a blank image the lifting would leave part 1 out of the record.
  auto selection = [](UndoBench& b) {
    b.image().Pixel(12, 22) = 1;
    b.paint.SelectRectangle(10, 20, 30, 40, 0);
  };
  const Case cases[] = {
      {"pixel", {}, [](UndoBench& b) { b.Drag(1, 5, 5, 5, 5); }, {{1, false, 1}}},
      {"attribute",
       {},
       [](UndoBench& b) {
         b.paint.CurInk = 2;
         b.Drag(19, 9, 9, 9, 9);
       },
       {{5, false, 1}}},
      {"new selection",
       [](UndoBench& b) { b.image().Pixel(12, 22) = 1; },
       [](UndoBench& b) { b.paint.SelectRectangle(10, 20, 30, 40, 0); },
       {{1, false, 1}, {2, true, 0}, {3, true, 0}, {4, true, 0}, {6, false, 1}, {7, false, 2}, {8, false, 2},
        {9, false, 2}, {10, false, 2}}},
      {"moved past the corner",
       selection,
       [](UndoBench& b) { b.image().SelX = -10, b.image().SelY = -10; },
       {{7, false, 2}, {8, false, 2}}},
      {"cleared selection",
       selection,
       [](UndoBench& b) { b.paint.RunSelectionCommand(Cmd::Clear); },
       {{2, true, 400}, {3, true, 400}, {4, true, 400}, {6, false, 1}, {7, false, 2}, {8, false, 2}, {9, false, 2},
        {10, false, 2}}},
      {"selection pixels", selection, [](UndoBench& b) { RunImageCommand(b.paint, 26); }, {{2, false, 400}}},
      {"whole flip", [](UndoBench& b) { FillPattern(b.image()); }, [](UndoBench& b) { RunImageCommand(b.paint, 23); },
       {{1, false, 49152}, {5, false, 768}}},
      {"nothing to remove", {}, [](UndoBench& b) { RunImageCommand(b.paint, 28); }, {}},
      {"a file opened",
       {},
       [](UndoBench& b) {
         // One changed pixel gives part 1. The name and the caption share part 11, which holds the
         // old texts: lengths 0 and 9 plus two 4-byte length fields make 17.
         b.image().Pixel(0, 0) = 1;
         b.image().FileName = "/p/a.scr";
         b.image().TabCaption = "a.scr";
       },
       {{1, false, 1}, {11, false, 8 + 0 + 9}}},  // "" and "Untitled1"
  };
  for (const Case& c : cases) {
    UndoBench b;
    if (c.setup) {
      c.setup(b);
      // Closes the setup in a record of its own. Otherwise the edit's record would be compared
      // with the state before the setup and show the setup's parts too.
      PushUndo(b.paint, "Setup", true);
    }
    const size_t before = b.image().UndoList.size();
    c.edit(b);
    // A drag has already pushed its own record by now, so this call finds nothing changed and adds
    // none. That is why one more record is right for every case that expects parts.
    PushUndo(b.paint, "Edit", true);
    const std::vector<std::string>& undo = b.image().UndoList;
    if (c.parts.empty()) {
      EXPECT_EQ(undo.size(), before) << c.name;
      continue;
    }
    ASSERT_EQ(undo.size(), before + 1) << c.name;
    EXPECT_EQ(Parts(undo.back()), c.parts) << c.name;
  }
}

TEST(PaintUndo, UndoAndRedoGoBackAndForthThroughSelectionsPastTheEdges) {
  UndoBench b;
  TScrImage& im = b.image();
  FillPattern(im);
  PushUndo(b.paint, "Load Screen", true);
  using Edit = std::pair<const char*, std::function<void()>>;
  const Edit edits[] = {
      {"Rectangular Selection", [&] { b.paint.SelectRectangle(40, 30, 90, 70, 0); }},
      {"Move Selection", [&] { im.SelX = -5, im.SelY = -7; }},
      {"Move Selection", [&] { im.SelX = -300, im.SelY = 200; }},
      {"Rotate", [&] { RotateImage(im, 30, 0, 0, false, 56); }},
      {"Skew", [&] { SkewImage(im, 0, 0, 13, -9, false, false, 56); }},
      {"Flip Image", [&] { RunImageCommand(b.paint, 23); }},
      {"Clear Selection", [&] { b.paint.RunSelectionCommand(Cmd::Clear); }},
      {"Freehand drawing", [&] { b.Drag(1, 100, 100, 140, 120); }},
  };
  // states[0] is the loaded picture and states[i] the picture after edits[i - 1], so undoing edit
  // i - 1 must give states[i - 1] and redoing it states[i].
  std::vector<decltype(State(im))> states{State(im)};
  for (const auto& [name, edit] : edits) {
    edit();
    b.services.PushUndo(b.paint, name, true);
    states.push_back(State(im));
  }
  // One record for each state: the load has its own, and each edit must add exactly one even where
  // its command may have pushed by itself.
  ASSERT_EQ(im.UndoList.size(), states.size());
  EXPECT_EQ(std::get<3>(states[3]), -300);
  im.Modified = 0;
  // Stops before the load's own record, so the picture is still filled when the redo loop starts.
  for (size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(UndoStep(b.paint));
    EXPECT_EQ(State(im), states[i - 1]) << "undo of " << edits[i - 1].first;
    // The record that moves to the redo list keeps the name of the edit it came from.
    EXPECT_EQ(UndoRecordName(im.RedoList.back()), edits[i - 1].first);
  }
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(RedoStep(b.paint));
    EXPECT_EQ(State(im), states[i]) << "redo of " << edits[i - 1].first;
  }
  EXPECT_FALSE(RedoStep(b.paint));
  EXPECT_EQ(im.Modified, 0);

  // Undo, then a new change: the redo history ends.
  ASSERT_TRUE(UndoStep(b.paint));
  EXPECT_EQ(im.RedoList.size(), 1u);
  b.Drag(1, 3, 3, 3, 3);
  EXPECT_TRUE(im.RedoList.empty());
  // A change that changes nothing keeps what there is.
  ASSERT_TRUE(UndoStep(b.paint));
  // Taken after the undo of the dot, when one redo record is waiting. The stroke below leaves
  // every pixel as it was, so it must neither add a record nor drop that redo.
  const size_t undo = im.UndoList.size();
  b.paint.PaintMode = 1;
  b.Drag(1, 3, 3, 3, 3, 1);  // paper over paper
  EXPECT_EQ(b.services.undoNames.back(), "Freehand drawing");
  EXPECT_EQ(im.UndoList.size(), undo);
  EXPECT_EQ(im.RedoList.size(), 1u);
}

TEST(PaintUndo, SelectionsOfMoreThan65535CellsComeBackWhole) {
  UndoBench b;
  TScrImage& im = b.image();
  FillPattern(im);
  b.paint.RunSelectionCommand(Cmd::SelectAll);
  // The second undo below has to land here, which needs Select All to have pushed its own record.
  // Without one, the rotation's record would reach back to before the selection.
  const auto all = State(im);
  RotateImage(im, 45, 0, 0, false, 56);
  PushUndo(b.paint, "Rotate", true);
  // The full image is 256 * 192 = 49152 cells, which still fits 16 bits. Only the larger box
  // around the turned selection passes the limit this test is about.
  ASSERT_GT(im.SelMask.size(), 65535u);
  const auto rotated = State(im);
  // One cell changed far into the arrays: its position does not fit a span.
  im.SelPixels[70000] ^= 1;
  im.SelAttrs[im.SelAttrs.size() - 1] ^= 7;
  PushUndo(b.paint, "Invert pixels", true);
  const auto changed = State(im);
  // A change at index 70000 would need start 70001, so both arrays are kept whole although one
  // byte differs in each. The mask did not change and has no part.
  EXPECT_EQ(Parts(im.UndoList.back()), (std::vector<Part>{{2, true, im.SelPixels.size()}, {3, true, im.SelAttrs.size()}}));

  ASSERT_TRUE(UndoStep(b.paint));
  EXPECT_EQ(State(im), rotated);
  ASSERT_TRUE(UndoStep(b.paint));
  EXPECT_EQ(State(im), all);
  ASSERT_TRUE(RedoStep(b.paint));
  ASSERT_TRUE(RedoStep(b.paint));
  EXPECT_EQ(State(im), changed);
}

TEST(PaintUndo, DamagedRecordsAreAppliedOnlyAsFarAsTheyHold) {
  struct Case {
    const char* name;
    std::string parts;
    int pixel0, selX;
  };
  // A span that does not fit the image still has a known length, so it is passed over and part 7
  // after it applies. Start 0xC000 is 49152, the last pixel, and two cells from there run one past
  // the end. When the data is cut short or the code is unknown, the next part cannot be found and
  // reading stops.
  const Case cases[] = {
      {"whole", ByteString({1, 1, 0, 1, 0, 1, 0, 1, 7, 5, 0}), 1, 5},
      {"span past the end", ByteString({1, 1, 0, 0x00, 0xC0, 2, 0, 1, 1, 7, 5, 0}), 0, 5},
      {"span start 0", ByteString({1, 1, 0, 0, 0, 1, 0, 1, 7, 5, 0}), 0, 5},
      {"short span", ByteString({1, 1, 0, 1, 0, 9, 0, 1}), 0, 0},
      {"short whole form", ByteString({5, 0, 0, 0xFF, 0xFF, 0, 0, 1}), 0, 0},
      {"unknown part", ByteString({42, 1, 7, 5, 0}), 0, 0},
      {"one byte left", ByteString({7, 5, 0, 8}), 0, 5},
      {"truncated field", ByteString({7, 5, 0, 8, 3}), 0, 5},
  };
  for (const Case& c : cases) {
    TScrImage im;
    ClearScrImage(im);
    ApplyUndo("x\xFF" + c.parts, im);
    EXPECT_EQ(im.Pixels[0], c.pixel0) << c.name;
    EXPECT_EQ(im.SelX, c.selX) << c.name;
    EXPECT_EQ(im.SelY, 0) << c.name;
    EXPECT_EQ(im.Attrs[0], kBlankAttr) << c.name;
  }
  // The file part: both texts, or neither when the record ends inside it.
  const std::string file = ByteString({11, 2, 0, 0, 0}) + "/a" + ByteString({1, 0, 0, 0}) + "a";
  // The full part is 1 + 4 + 2 + 4 + 1 = 12 bytes. Cuts of 7 to 11 hold the first text complete,
  // and still the file name must not change without the caption.
  for (size_t cut = 1; cut <= file.size(); ++cut) {
    TScrImage im;
    im.FileName = "/b", im.TabCaption = "b";
    ApplyUndo("x\xFF" + file.substr(0, cut), im);
    const bool whole = cut == file.size();
    EXPECT_EQ(im.FileName, whole ? "/a" : "/b") << cut;
    EXPECT_EQ(im.TabCaption, whole ? "a" : "b") << cut;
  }
  TScrImage im;
  ClearScrImage(im);
  ApplyUndo(ByteString({1, 1, 0, 1, 0, 1, 0, 1}), im);  // no separator: no parts
  EXPECT_EQ(im.Pixels[0], 0);
  // Positions come back signed; an empty old array never empties one.
  im.SelMask = {1, 1};
  // 0xFFF6 read as a signed 16-bit value is -10 and 0x8000 is -32768, the lowest a record can
  // hold. Part 4 comes in the whole form with length 0.
  ApplyUndo("x\xFF" + ByteString({4, 0, 0, 0, 0, 0, 0, 7, 0xF6, 0xFF, 8, 0x00, 0x80}), im);
  EXPECT_EQ(im.SelMask, (Bytes{1, 1}));
  EXPECT_EQ(im.SelX, -10);
  EXPECT_EQ(im.SelY, -32768);
}

}  // namespace
}  // namespace talvoc::graphics
