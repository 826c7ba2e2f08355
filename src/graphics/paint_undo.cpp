/*
 * Keeps undo and redo steps as byte strings that hold the old values of whatever changed. PushUndo
 * and PushRedo compare the image with paint.UndoSnapshot, append a record to a list and renew the
 * snapshot, so a push has to come after the change it names. UndoStep and RedoStep take the newest
 * record, write its old values into the image and push the counterpart on the other list. A record
 * is the action name, a separator byte and then parts, each starting with a code.
 */
#include "graphics/paint_undo.h"

#include <algorithm>
#include <cstring>

#include "graphics/scr_paint.h"

namespace talvoc::graphics {

namespace {

// Only the first such byte ends the name, so the parts may contain it freely. An action name must
// not, or its rest would be read as parts.
constexpr char kSeparator = '\xFF';
constexpr size_t kSpanLimit = 0xFFFF;  // a span's start and length are 16-bit
constexpr size_t kBlock = 64;

// Low byte first, as Reader expects: 0x1234 is written as 34 12. Higher bits are dropped, so
// callers must make sure that the value fits.
void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutBytes(std::string& out, const uint8_t* p, size_t n) { out.append(reinterpret_cast<const char*>(p), n); }

void PutText(std::string& out, const std::string& text) {
  Put32(out, static_cast<uint32_t>(text.size()));
  out += text;
}

// The first index where a and b differ (n when none); blocks are compared
// with memcmp, which is much faster than a byte loop on whole images.
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t n) {
  // Whole blocks are skipped while equal, then single bytes. With a first difference at 100, block
  // 0 to 63 is skipped and the byte loop walks from 64 to 100.
  size_t i = 0;
  while (i + kBlock <= n && std::memcmp(a + i, b + i, kBlock) == 0) i += kBlock;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The last index at or after from where a and b differ; one exists.
size_t LastDifference(const uint8_t* a, const uint8_t* b, size_t n, size_t from) {
  // Works backwards from the end. The limit from + kBlock keeps a block from starting before from,
  // where a difference is known to exist and the byte loop must stop.
  size_t end = n;
  while (end >= from + kBlock && std::memcmp(a + end - kBlock, b + end - kBlock, kBlock) == 0) end -= kBlock;
  size_t j = end - 1;
  while (j > from && a[j] == b[j]) --j;
  return j;
}

// The little-endian reader of a record; every read checks what is left.
class Reader {
 public:
  explicit Reader(std::string_view s, size_t pos) : s_(s), pos_(pos) {}
  // pos_ must not pass the end, or this subtraction would wrap to a huge number. The read methods
  // test nothing themselves, so each caller asks Has first.
  size_t Left() const { return s_.size() - pos_; }
  bool Has(size_t n) const { return Left() >= n; }
  uint8_t U8() { return static_cast<uint8_t>(s_[pos_++]); }
  uint16_t U16() {
    // Two statements fix the order of the reads. In a single expression the compiler could take
    // the high byte first.
    const uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  // Returns a pointer into the record itself, valid only as long as the record's text lives.
  const uint8_t* Bytes(size_t n) {
    const auto* p = reinterpret_cast<const uint8_t*>(s_.data() + pos_);
    pos_ += n;
    return p;
  }

 private:
  std::string_view s_;
  size_t pos_;
};

// Reads a text field into text; false (text unchanged) when the record ends
// inside it.
bool ApplyText(Reader& r, std::string& text) {
  if (!r.Has(4)) return false;
  const size_t length = r.U32();
  if (!r.Has(length)) return false;
  text.assign(reinterpret_cast<const char*>(r.Bytes(length)), length);
  return true;
}

// Applies one byte-array part; false when the record ends inside it.
template <typename Component, typename Resize>
bool ApplyComponent(Reader& r, Component& component, Resize resize) {
  if (!r.Has(2)) return false;
  // A count of zero marks the other form, a whole array with a 32-bit length. WriteDiff writes one
  // span at most, but any number is read here.
  const uint16_t spans = r.U16();
  if (spans > 0) {
    for (uint16_t k = 0; k < spans; ++k) {
      if (!r.Has(4)) return false;
      const size_t start = r.U16(), count = r.U16();
      if (!r.Has(count)) return false;
      const uint8_t* bytes = r.Bytes(count);
      // Starts count from 1. A span that does not fit the present array is skipped, yet its bytes
      // are already consumed, so the parts after it are still read correctly.
      if (start >= 1 && start - 1 + count <= component.size()) std::copy_n(bytes, count, component.begin() + static_cast<std::ptrdiff_t>(start - 1));
    }
    return true;
  }
  if (!r.Has(4)) return false;
  const size_t length = r.U32();
  if (!r.Has(length)) return false;
  const uint8_t* bytes = r.Bytes(length);
  // An empty old array never empties the present one.
  if (length == 0) return true;
  // For the fixed-size image arrays resize does nothing, which is why the copy below is limited to
  // the smaller of the two lengths.
  resize(length);
  std::copy_n(bytes, std::min(length, component.size()), component.begin());
  return true;
}

// Where one byte array differs from its old content, and how that is
// written: nothing, one span of the changed stretch, or the whole old array.
struct ComponentDiff {
  enum Form { kSame, kSpan, kWhole } Kind = kSame;
  size_t First = 0, Count = 0;
  // Both forms have a six-byte head: count, start and length at two bytes each for a span, or a
  // two-byte zero and a four-byte length for a whole array.
  size_t Size() const { return Kind == kSame ? 0 : 6 + Count; }
};

ComponentDiff Compare(std::span<const uint8_t> oldBytes, std::span<const uint8_t> newBytes) {
  // Arrays of different size have no common positions to compare, so the complete old one is
  // stored. Its count may be zero.
  if (oldBytes.size() != newBytes.size()) return {ComponentDiff::kWhole, 0, oldBytes.size()};
  const size_t n = oldBytes.size();
  const size_t i = FirstDifference(oldBytes.data(), newBytes.data(), n);
  if (i == n) return {};
  const size_t j = LastDifference(oldBytes.data(), newBytes.data(), n, i);
  // Selection arrays can hold more than 65535 cells: a span there would not
  // fit its 16-bit fields.
  if (i + 1 > kSpanLimit || j - i + 1 > kSpanLimit) return {ComponentDiff::kWhole, 0, n};
  return {ComponentDiff::kSpan, i, j - i + 1};
}

void WriteDiff(std::string& out, std::span<const uint8_t> oldBytes, const ComponentDiff& d) {
  if (d.Kind == ComponentDiff::kWhole) {
    Put16(out, 0);
    Put32(out, static_cast<uint32_t>(d.Count));
  } else {
    // If bytes 10 to 12 changed, this writes 1, 11 and 3, followed by the three old bytes. Equal
    // bytes between the first and last change are stored too.
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(d.First + 1));
    Put16(out, static_cast<uint32_t>(d.Count));
  }
  PutBytes(out, oldBytes.data() + d.First, d.Count);
}

// Only 16 bits are kept and ApplyUndo reads them back as signed, so -5 returns as -5. Values have
// to lie between -32768 and 32767 to survive.
void AppendField(std::string& parts, uint8_t code, int32_t old, int32_t now) {
  if (old == now) return;
  parts += static_cast<char>(code);
  Put16(parts, static_cast<uint32_t>(old) & 0xFFFF);
}

// Makes a record of the current image on list; true when one was made.
bool Record(ScrPaint& paint, std::vector<std::string> TScrImage::*list, std::string_view action, bool& navigator) {
  if (paint.CurrentTab < 0) return false;
  TScrImage& im = paint.CurrentImage();
  // An action that changed nothing gives an empty record: the list stays as it is and the caller
  // learns this from false.
  std::string record = MakeUndoRecord(action, paint.UndoSnapshot, im, navigator);
  if (record.empty()) return false;
  (im.*list).push_back(std::move(record));
  // The next record must start from this state, or it would contain this step's changes again.
  TakeUndoSnapshot(im, paint.UndoSnapshot);
  return true;
}

// Applies the newest record of from and makes its counterpart with push.
template <typename Push>
bool Step(ScrPaint& paint, std::vector<std::string> TScrImage::*from, Push push) {
  if (paint.CurrentTab < 0) return false;
  TScrImage& im = paint.CurrentImage();
  if ((im.*from).empty()) return false;
  // The state before the step becomes the base of the comparison, so push finds exactly what
  // ApplyUndo changed and stores it for the way back.
  TakeUndoSnapshot(im, paint.UndoSnapshot);
  // Held in a local string because name is a view into it and is used after the list entry is
  // gone.
  const std::string record = std::move((im.*from).back());
  (im.*from).pop_back();
  ApplyUndo(record, im);
  paint.Services().RefreshNavigator(paint);
  const std::string_view name = std::string_view(record).substr(0, record.find(kSeparator));
  if (name == kOpenUndoName) im.Modified = 1;
  // The counterpart carries the same name. Undoing a flip restores the old pixels and puts the
  // flipped ones on the redo list, again as a flip.
  push(name);
  paint.SetWindowCaption();
  paint.Services().Render(paint);
  TakeUndoSnapshot(im, paint.UndoSnapshot);
  return true;
}

}  // namespace

std::string EncodeUndoDiff(std::span<const uint8_t> oldBytes, std::span<const uint8_t> newBytes) {
  const ComponentDiff d = Compare(oldBytes, newBytes);
  std::string out;
  if (d.Kind == ComponentDiff::kSame) return out;
  out.reserve(d.Size());
  WriteDiff(out, oldBytes, d);
  return out;
}

std::string UndoParts(const TScrImage& snapshot, const TScrImage& image, bool& navigator) {
  std::string parts = MakeUndoRecord("", snapshot, image, navigator);
  // With an empty action the record starts with the separator, and this cuts it off.
  return parts.empty() ? parts : parts.substr(1);
}

std::string MakeUndoRecord(std::string_view action, const TScrImage& snapshot, const TScrImage& image, bool& navigator) {
  // The arrays in code order; each is compared once, and the record is
  // written at its final size, since whole-image steps hold ~50 KB.
  const std::span<const uint8_t> olds[] = {snapshot.Pixels, snapshot.SelPixels, snapshot.SelAttrs, snapshot.SelMask,
                                           snapshot.Attrs};
  // Must list the same arrays in the same order as olds, since the position k also gives the
  // part's code, kUndoPixels + k.
  const std::span<const uint8_t> news[] = {image.Pixels, image.SelPixels, image.SelAttrs, image.SelMask, image.Attrs};
  ComponentDiff diffs[5];
  size_t size = action.size() + 1 + 16;
  for (size_t k = 0; k < 5; ++k) {
    diffs[k] = Compare(olds[k], news[k]);
    size += diffs[k].Size() + 1;
  }
  std::string parts;
  parts.reserve(size);
  parts.append(action);
  parts += kSeparator;
  const size_t empty = parts.size();
  for (size_t k = 0; k < 5; ++k) {
    if (diffs[k].Kind == ComponentDiff::kSame) continue;
    parts += static_cast<char>(kUndoPixels + k);
    WriteDiff(parts, olds[k], diffs[k]);
    // The flag is only ever set here, never cleared, so the caller has to start it as false.
    // Changed array contents or a moved selection set it; a new size or file name alone does not.
    navigator = true;
  }
  if (snapshot.HasSelection != image.HasSelection) {
    parts += static_cast<char>(kUndoHasSelection);
    parts += static_cast<char>(snapshot.HasSelection ? 1 : 0);
  }
  if (snapshot.SelX != image.SelX || snapshot.SelY != image.SelY) navigator = true;
  AppendField(parts, kUndoSelX, snapshot.SelX, image.SelX);
  AppendField(parts, kUndoSelY, snapshot.SelY, image.SelY);
  AppendField(parts, kUndoSelWidth, snapshot.SelWidth, image.SelWidth);
  AppendField(parts, kUndoSelHeight, snapshot.SelHeight, image.SelHeight);
  if (snapshot.FileName != image.FileName || snapshot.TabCaption != image.TabCaption) {
    parts += static_cast<char>(kUndoFile);
    PutText(parts, snapshot.FileName);
    PutText(parts, snapshot.TabCaption);
  }
  // Nothing after the separator means no difference, and callers recognise that by an empty
  // record.
  if (parts.size() == empty) parts.clear();
  return parts;
}

void ApplyUndo(std::string_view record, TScrImage& image) {
  const size_t separator = record.find(kSeparator);
  if (separator == std::string_view::npos) return;
  // Parts are applied as they are read. If the record ends early, the ones before that point stay
  // applied and the rest of the image is left alone.
  Reader r(record, separator + 1);
  auto fixed = [](size_t) {};
  while (r.Has(1)) {
    const uint8_t code = r.U8();
    bool whole = true;
    switch (code) {
      case kUndoPixels: whole = ApplyComponent(r, image.Pixels, fixed); break;
      case kUndoAttrs: whole = ApplyComponent(r, image.Attrs, fixed); break;
      case kUndoSelPixels: case kUndoSelAttrs: case kUndoSelMask: {
        std::vector<uint8_t>& a =
            code == kUndoSelPixels ? image.SelPixels : code == kUndoSelAttrs ? image.SelAttrs : image.SelMask;
        // Selection arrays go back to their old length, unlike the fixed image arrays above.
        whole = ApplyComponent(r, a, [&a](size_t n) { a.resize(n); });
        break;
      }
      case kUndoHasSelection:
        if (!r.Has(1)) return;
        image.HasSelection = r.U8();
        break;
      case kUndoSelX: case kUndoSelY: case kUndoSelWidth: case kUndoSelHeight: {
        if (!r.Has(2)) return;
        const int32_t v = static_cast<int16_t>(r.U16());
        (code == kUndoSelX ? image.SelX : code == kUndoSelY ? image.SelY : code == kUndoSelWidth ? image.SelWidth
                                                                                                   : image.SelHeight) = v;
        break;
      }
      case kUndoFile: {
        // Both texts or neither: a name without its caption would mislead.
        std::string name = image.FileName, caption = image.TabCaption;
        whole = ApplyText(r, name) && ApplyText(r, caption);
        if (whole) image.FileName = std::move(name), image.TabCaption = std::move(caption);
        break;
      }
      default: return;  // an unknown part: its length cannot be known
    }
    if (!whole) return;
  }
}

// Copies the picture and selection but neither the names nor the undo and redo lists, so a
// snapshot does not carry the history along.
void CopyImageContents(const TScrImage& image, TScrImage& snapshot) {
  if (&image == &snapshot) return;
  snapshot.Pixels = image.Pixels;
  snapshot.Attrs = image.Attrs;
  snapshot.SelMask = image.SelMask;
  snapshot.SelPixels = image.SelPixels;
  snapshot.SelAttrs = image.SelAttrs;
  snapshot.HasSelection = image.HasSelection;
  snapshot.SelX = image.SelX;
  snapshot.SelY = image.SelY;
  snapshot.SelWidth = image.SelWidth;
  snapshot.SelHeight = image.SelHeight;
}

void TakeUndoSnapshot(const TScrImage& image, TScrImage& snapshot) {
  CopyImageContents(image, snapshot);
  if (&image == &snapshot) return;
  snapshot.FileName = image.FileName;
  snapshot.TabCaption = image.TabCaption;
}

void PushUndo(ScrPaint& paint, std::string_view action, bool clearRedo) {
  bool navigator = false;
  if (!Record(paint, &TScrImage::UndoList, action, navigator)) return;
  // Reached only when a record was made, so an action without effect keeps the steps that can
  // still be redone.
  if (clearRedo) paint.CurrentImage().RedoList.clear();
  if (navigator) paint.Services().RefreshNavigator(paint);
}

void PushRedo(ScrPaint& paint, std::string_view action) {
  bool navigator = false;
  // The navigator flag is dropped: Step has already refreshed the navigator before it pushes.
  Record(paint, &TScrImage::RedoList, action, navigator);
}

bool UndoStep(ScrPaint& paint) {
  return Step(paint, &TScrImage::UndoList, [&paint](std::string_view name) { PushRedo(paint, name); });
}

bool RedoStep(ScrPaint& paint) {
  // Passes false for clearRedo, because the steps still waiting on the redo list must outlive this
  // one.
  return Step(paint, &TScrImage::RedoList, [&paint](std::string_view name) { PushUndo(paint, name, false); });
}

}  // namespace talvoc::graphics
