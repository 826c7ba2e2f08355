/*
 * Keeps separate copies of bitmaps in an indexed list. Adding and reading a frame both go through
 * one pixel copy, and deleting a frame moves the later ones down by one index.
 */
#include "graphics/dib_list.h"

#include <cstring>

namespace talvoc::graphics {

namespace {

void CopyPixels(const platform::TFastDIB& from, platform::TFastDIB& to) {
  // Sizing first gives both buffers the same rows, so one block copy moves them all.
  to.SetSize(from.Width(), from.Height(), from.Bpp(), from.BottomUp());
  if (!from.Empty()) std::memcpy(to.Bits(), from.Bits(), from.BytesPerLine() * static_cast<size_t>(from.Height()));
}

}  // namespace

void TFastDIBList::Add(const platform::TFastDIB& bmp) {
  auto frame = std::make_unique<platform::TFastDIB>();
  CopyPixels(bmp, *frame);
  Frames.push_back(std::move(frame));
}

bool TFastDIBList::GetFrame(platform::TFastDIB& dest, int index) const {
  if (index < 0 || index >= Count()) return false;
  CopyPixels(*Frames[static_cast<size_t>(index)], dest);
  return true;
}

void TFastDIBList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  Frames.erase(Frames.begin() + index);
}

void TFastDIBList::Clear() {
  while (!Frames.empty()) Frames.pop_back();
}

}  // namespace talvoc::graphics
