// Selection files (.tvl): what decodes floats over a picture as Selection >
// Load... puts it, is merged into the picture as a drop would, and is
// written back to the same bytes.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "fuzz_input.h"
#include "graphics/paint_navigator.h"
#include "graphics/selection_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc::graphics;
  const std::span<const uint8_t> bytes = talvoc::fuzz::Bytes(data, size);
  SelectionFileData loaded;
  std::string why;
  if (!DecodeSelectionFile(bytes, loaded, why)) {
    if (why.empty()) std::abort();
    return 0;
  }
  auto image = std::make_unique<TScrImage>();
  image->SelX = loaded.X;
  image->SelY = loaded.Y;
  image->SelWidth = loaded.Width;
  image->SelHeight = loaded.Height;
  image->SelMask = std::move(loaded.Mask);
  image->SelPixels = std::move(loaded.Pixels);
  image->SelAttrs = std::move(loaded.Attrs);
  image->HasSelection = 1;
  auto merged = std::make_unique<TScrImage>();
  MergeSelectionInto(*image, true, 0xFF, *merged);
  const std::vector<uint8_t> written = EncodeSelectionFile(*image);
  if (written.size() > bytes.size() || !std::equal(written.begin(), written.end(), bytes.begin())) std::abort();
  return 0;
}
