// Graphic set files for the UDG editor's File > Open: a CODE file (.tvc) or
// a raw file cut into graphics of a size the first two bytes give (the grab
// dialog's width and height, 1 to 40 bytes by 1 to 64 rows, or a size past
// the editor's limits), opened, drawn, saved and sent to memory as the
// editor does. The set keeps to its limits whatever the file holds.
#include <cstdlib>
#include <memory>

#include "core/machine.h"
#include "files/file_ui.h"
#include "fuzz_input.h"
#include "graphics/udg_set.h"
#include "graphics/udg_views.h"
#include "platform/fast_dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  using namespace talvoc::graphics;
  if (size < 3) return 0;
  static auto machine = std::make_unique<Machine>();
  FileUi ui;  // says nothing, answers no
  const bool tvc = data[0] & 0x80;
  const int width = (data[0] & 0x40) ? 10000 : 1 + (data[0] & 0x3F) % 40;
  const int height = 1 + data[1] % 64;
  UdgSet set;
  std::span<const uint8_t> file;
  if (!UdgSet::SetFileData(ui, fuzz::Bytes(data + 2, size - 2), tvc ? ".tvc" : ".bin", file)) return 0;
  if (!set.OpenData(ui, file, width, height)) return 0;
  if (set.GraphicCount < 1 || set.GraphicCount > kMaxUdgGraphics || set.GraphicWidth > kMaxUdgGraphicSide ||
      static_cast<int64_t>(set.GraphicBytes.size()) != int64_t{set.GraphicCount} * set.GraphicWidth * set.GraphicHeight)
    std::abort();
  static platform::TFastDIB strip(300, 200, 32);  // the strip as a small window shows it
  RenderStrip(set, UdgColours{}, strip);
  set.SaveBytes(ui, tvc ? "out.tvc" : "out.bin");
  set.SendToMemory(*machine, ui, set.Address, set.GraphicCount);
  return 0;
}
