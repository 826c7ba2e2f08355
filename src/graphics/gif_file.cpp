// GIF writing through giflib, into memory (the caller writes the file
// atomically).
#include <gif_lib.h>

#include <cstring>

#include "graphics/scr_paint.h"

namespace talvoc::graphics {

namespace {

// giflib's write callback: UserData is the vector handed to EGifOpen, and returning the full
// length reports success.
int AppendBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

}  // namespace

// GIF delays count hundredths of a second, so 32 shows each frame for 0.32 seconds.
std::vector<uint8_t> EncodeGif(const std::vector<platform::TFastDIB>& frames) {
  return EncodeGifAnimation(frames, 32, false);
}

std::vector<uint8_t> EncodeGifAnimation(const std::vector<platform::TFastDIB>& frames, int delay, bool alwaysLoop) {
  std::vector<uint8_t> out;
  // An empty result is how failure is reported to the caller.
  if (frames.empty() || frames[0].Bpp() != 8 || frames[0].Empty()) return out;
  const int w = frames[0].Width(), h = frames[0].Height();
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendBytes, &error);
  if (!gif) return {};
  bool ok = true;
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (int i = 0; i < 256; ++i) {
    // Frame 0's colours become the global table. Every image is written without a table of its
    // own, so later frames' pixels index these colours too.
    const uint32_t c = frames[0].Colors()[static_cast<size_t>(i)];
    map->Colors[i] = {platform::RedOf(c), platform::GreenOf(c), platform::BlueOf(c)};
  }
  // Selects GIF89a, which the extension blocks need; it must precede the screen descriptor, which
  // writes the header.
  EGifSetGifVersion(gif, true);
  ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK;
  if (ok && (alwaysLoop || frames.size() > 1)) {
    // NETSCAPE2.0: loop for ever.
    static const GifByteType kApp[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoop[] = {1, 0, 0};
    ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof kApp, kApp) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof kLoop, kLoop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
  }
  std::vector<GifPixelType> row(static_cast<size_t>(w));
  for (const platform::TFastDIB& frame : frames) {
    if (!ok) break;
    if (frame.Width() != w || frame.Height() != h || frame.Bpp() != 8) {
      ok = false;
      break;
    }
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    const size_t extLength = EGifGCBToExtension(&control, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extLength), ext) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int row_y = 0; ok && row_y < h; ++row_y) {
      const int y = frame.BottomUp() ? h - 1 - row_y : row_y;
      // EGifPutLine takes a writable buffer and may mask it, so it gets a copy of the const
      // frame's row.
      std::memcpy(row.data(), frame.ScanLine(y), row.size());
      ok = EGifPutLine(gif, row.data(), w) == GIF_OK;
    }
  }
  GifFreeMapObject(map);
  // Closing also frees gif, so it runs after a failure too. It can still append to out, hence the
  // clearing comes afterwards.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) out.clear();
  return out;
}

}  // namespace talvoc::graphics
