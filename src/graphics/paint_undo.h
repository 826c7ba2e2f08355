// Undo and redo of the paint program. An undo record is a byte string: the
// action's name, the byte 255, then one part per changed piece of the image
// in rising code order, each a code byte and the piece's old content:
//   1 pixels, 2 selection pixels, 3 selection attributes, 4 selection mask,
//   5 attributes: a byte array (see EncodeUndoDiff);
//   6 HasSelection: one byte;
//   7 SelX, 8 SelY, 9 SelWidth, 10 SelHeight: the low 16 bits, little-endian;
//   11 the file the tab shows: its file name, then its tab caption, each a
//      32-bit length and the bytes (an Open changes both).
// A record is made by comparing the image with the undo snapshot, a copy of
// the image as it was when the previous record was made.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/scr_image.h"

namespace talvoc::graphics {

class ScrPaint;

enum UndoPart : uint8_t {
  kUndoPixels = 1,
  kUndoSelPixels = 2,
  kUndoSelAttrs = 3,
  kUndoSelMask = 4,
  kUndoAttrs = 5,
  kUndoHasSelection = 6,
  kUndoSelX = 7,
  kUndoSelY = 8,
  kUndoSelWidth = 9,
  kUndoSelHeight = 10,
  kUndoFile = 11,
};

// The old content of one byte array, or an empty string when the two are
// equal. Same lengths: the span form, 16-bit count 1 then one span (16-bit
// 1-based start, 16-bit length, the old bytes from the first to the last
// changed byte). Different lengths, or a span past 65535: the whole form,
// 16-bit 0, 32-bit length and all the old bytes. Numbers are little-endian.
std::string EncodeUndoDiff(std::span<const uint8_t> oldBytes, std::span<const uint8_t> newBytes);

// The record under action that takes image back to snapshot (empty when
// they are the same); navigator is set when the picture or the selection's
// place changed. UndoParts is the same without the name and separator.
std::string MakeUndoRecord(std::string_view action, const TScrImage& snapshot, const TScrImage& image, bool& navigator);
std::string UndoParts(const TScrImage& snapshot, const TScrImage& image, bool& navigator);

// Writes the old contents a record holds back into image. Damaged or short
// records are applied as far as they hold whole parts; a span reaching past
// its array is skipped.
void ApplyUndo(std::string_view record, TScrImage& image);

// Copies the picture (pixels, attributes, the selection's arrays and fields)
// into snapshot; its lists and other fields are left alone. The tools
// restore a drag's start with it.
void CopyImageContents(const TScrImage& image, TScrImage& snapshot);
// Copies all a record compares into the undo snapshot: the picture and the
// file the tab shows.
void TakeUndoSnapshot(const TScrImage& image, TScrImage& snapshot);

// The name of the step an Open makes. Undoing or redoing it counts as a
// change: the picture it gives back may be one that was never saved.
inline constexpr std::string_view kOpenUndoName = "Load Screen";

// The current image's step under action, on its undo list, when it differs
// from the undo snapshot; the snapshot is then taken again, clearRedo empties
// the redo list, and the navigator is refreshed when the picture changed.
void PushUndo(ScrPaint& paint, std::string_view action, bool clearRedo);
// The same comparison recorded on the redo list; no list is emptied and the
// navigator is left alone.
void PushRedo(ScrPaint& paint, std::string_view action);

// Edit > Undo and Edit > Redo on the current image: the newest record of one
// list is applied and its counterpart goes onto the other list. The view is
// redrawn; false when the list was empty.
bool UndoStep(ScrPaint& paint);
bool RedoStep(ScrPaint& paint);

}  // namespace talvoc::graphics
