#include "graphics/paint_undo.h"

#include <algorithm>
#include <cstring>

#include "graphics/scr_paint.h"

namespace talvoc::graphics {

namespace {

constexpr char kSeparator = '\xFF';
constexpr size_t kSpanLimit = 0xFFFF;  // a span's start and length are 16-bit
constexpr size_t kBlock = 64;

void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutBytes(std::string& out, const uint8_t* p, size_t n) { out.append(reinterpret_cast<const char*>(p), n); }

std::string WholeForm(std::span<const uint8_t> old) {
  std::string out;
  out.reserve(old.size() + 6);
  Put16(out, 0);
  Put32(out, static_cast<uint32_t>(old.size()));
  PutBytes(out, old.data(), old.size());
  return out;
}

// The first index where a and b differ (n when none); blocks are compared
// with memcmp, which is much faster than a byte loop on whole images.
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
  while (i + kBlock <= n && std::memcmp(a + i, b + i, kBlock) == 0) i += kBlock;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The last index at or after from where a and b differ; one exists.
size_t LastDifference(const uint8_t* a, const uint8_t* b, size_t n, size_t from) {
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
  size_t Left() const { return s_.size() - pos_; }
  bool Has(size_t n) const { return Left() >= n; }
  uint8_t U8() { return static_cast<uint8_t>(s_[pos_++]); }
  uint16_t U16() {
    const uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  const uint8_t* Bytes(size_t n) {
    const auto* p = reinterpret_cast<const uint8_t*>(s_.data() + pos_);
    pos_ += n;
    return p;
  }

 private:
  std::string_view s_;
  size_t pos_;
};

// Applies one byte-array part; false when the record ends inside it.
template <typename Component, typename Resize>
bool ApplyComponent(Reader& r, Component& component, Resize resize) {
  if (!r.Has(2)) return false;
  const uint16_t spans = r.U16();
  if (spans > 0) {
    for (uint16_t k = 0; k < spans; ++k) {
      if (!r.Has(4)) return false;
      const size_t start = r.U16(), count = r.U16();
      if (!r.Has(count)) return false;
      const uint8_t* bytes = r.Bytes(count);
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
  resize(length);
  std::copy_n(bytes, std::min(length, component.size()), component.begin());
  return true;
}

void AppendComponent(std::string& parts, uint8_t code, std::span<const uint8_t> old, std::span<const uint8_t> now,
                     bool& navigator) {
  std::string diff = EncodeUndoDiff(old, now);
  if (diff.empty()) return;
  parts += static_cast<char>(code);
  parts += diff;
  navigator = true;
}

void AppendField(std::string& parts, uint8_t code, int32_t old, int32_t now) {
  if (old == now) return;
  parts += static_cast<char>(code);
  Put16(parts, static_cast<uint32_t>(old) & 0xFFFF);
}

// Makes a record of the current image on list; true when one was made.
bool Record(ScrPaint& paint, std::vector<std::string> TScrImage::*list, std::string_view action, bool& navigator) {
  if (paint.CurrentTab < 0) return false;
  TScrImage& im = paint.CurrentImage();
  const std::string parts = UndoParts(paint.UndoSnapshot, im, navigator);
  if (parts.empty()) return false;
  std::string record;
  record.reserve(action.size() + 1 + parts.size());
  record.append(action);
  record += kSeparator;
  record += parts;
  (im.*list).push_back(std::move(record));
  CopyImageContents(im, paint.UndoSnapshot);
  return true;
}

// Applies the newest record of from and makes its counterpart with push.
template <typename Push>
bool Step(ScrPaint& paint, std::vector<std::string> TScrImage::*from, Push push) {
  if (paint.CurrentTab < 0) return false;
  TScrImage& im = paint.CurrentImage();
  if ((im.*from).empty()) return false;
  CopyImageContents(im, paint.UndoSnapshot);
  const std::string record = std::move((im.*from).back());
  (im.*from).pop_back();
  ApplyUndo(record, im);
  paint.Services().RefreshNavigator(paint);
  push(std::string_view(record).substr(0, record.find(kSeparator)));
  paint.Services().Render(paint);
  CopyImageContents(im, paint.UndoSnapshot);
  return true;
}

}  // namespace

std::string EncodeUndoDiff(std::span<const uint8_t> oldBytes, std::span<const uint8_t> newBytes) {
  if (oldBytes.size() != newBytes.size()) return WholeForm(oldBytes);
  const size_t n = oldBytes.size();
  const size_t i = FirstDifference(oldBytes.data(), newBytes.data(), n);
  if (i == n) return {};
  const size_t j = LastDifference(oldBytes.data(), newBytes.data(), n, i);
  const size_t start = i + 1, count = j - i + 1;
  // Selection arrays can hold more than 65535 cells: a span there would not
  // fit its 16-bit fields.
  if (start > kSpanLimit || count > kSpanLimit) return WholeForm(oldBytes);
  std::string out;
  out.reserve(count + 6);
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(start));
  Put16(out, static_cast<uint32_t>(count));
  PutBytes(out, oldBytes.data() + i, count);
  return out;
}

std::string UndoParts(const TScrImage& snapshot, const TScrImage& image, bool& navigator) {
  std::string parts;
  AppendComponent(parts, kUndoPixels, snapshot.Pixels, image.Pixels, navigator);
  AppendComponent(parts, kUndoSelPixels, snapshot.SelPixels, image.SelPixels, navigator);
  AppendComponent(parts, kUndoSelAttrs, snapshot.SelAttrs, image.SelAttrs, navigator);
  AppendComponent(parts, kUndoSelMask, snapshot.SelMask, image.SelMask, navigator);
  AppendComponent(parts, kUndoAttrs, snapshot.Attrs, image.Attrs, navigator);
  if (snapshot.HasSelection != image.HasSelection) {
    parts += static_cast<char>(kUndoHasSelection);
    parts += static_cast<char>(snapshot.HasSelection ? 1 : 0);
  }
  if (snapshot.SelX != image.SelX || snapshot.SelY != image.SelY) navigator = true;
  AppendField(parts, kUndoSelX, snapshot.SelX, image.SelX);
  AppendField(parts, kUndoSelY, snapshot.SelY, image.SelY);
  AppendField(parts, kUndoSelWidth, snapshot.SelWidth, image.SelWidth);
  AppendField(parts, kUndoSelHeight, snapshot.SelHeight, image.SelHeight);
  return parts;
}

void ApplyUndo(std::string_view record, TScrImage& image) {
  const size_t separator = record.find(kSeparator);
  if (separator == std::string_view::npos) return;
  Reader r(record, separator + 1);
  auto fixed = [](size_t) {};
  while (r.Has(2)) {
    const uint8_t code = r.U8();
    bool whole = true;
    switch (code) {
      case kUndoPixels: whole = ApplyComponent(r, image.Pixels, fixed); break;
      case kUndoAttrs: whole = ApplyComponent(r, image.Attrs, fixed); break;
      case kUndoSelPixels: case kUndoSelAttrs: case kUndoSelMask: {
        std::vector<uint8_t>& a =
            code == kUndoSelPixels ? image.SelPixels : code == kUndoSelAttrs ? image.SelAttrs : image.SelMask;
        whole = ApplyComponent(r, a, [&a](size_t n) { a.resize(n); });
        break;
      }
      case kUndoHasSelection: image.HasSelection = r.U8(); break;
      case kUndoSelX: case kUndoSelY: case kUndoSelWidth: case kUndoSelHeight: {
        const int32_t v = static_cast<int16_t>(r.U16());
        (code == kUndoSelX ? image.SelX : code == kUndoSelY ? image.SelY : code == kUndoSelWidth ? image.SelWidth
                                                                                                   : image.SelHeight) = v;
        break;
      }
      default: return;  // an unknown part: its length cannot be known
    }
    if (!whole) return;
  }
}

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

void PushUndo(ScrPaint& paint, std::string_view action, bool clearRedo) {
  bool navigator = false;
  if (!Record(paint, &TScrImage::UndoList, action, navigator)) return;
  if (clearRedo) paint.CurrentImage().RedoList.clear();
  if (navigator) paint.Services().RefreshNavigator(paint);
}

void PushRedo(ScrPaint& paint, std::string_view action) {
  bool navigator = false;
  Record(paint, &TScrImage::RedoList, action, navigator);
}

bool UndoStep(ScrPaint& paint) {
  return Step(paint, &TScrImage::UndoList, [&paint](std::string_view name) { PushRedo(paint, name); });
}

bool RedoStep(ScrPaint& paint) {
  return Step(paint, &TScrImage::RedoList, [&paint](std::string_view name) { PushUndo(paint, name, false); });
}

}  // namespace talvoc::graphics
