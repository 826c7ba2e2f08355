// A paint engine and its tools whose undo steps are really recorded, with
// the names kept too, and a readable form of an image's state.
#pragma once

#include <tuple>
#include <vector>

#include "graphics/paint_tools.h"
#include "graphics/paint_undo.h"
#include "paint_fixture.h"

namespace talvoc::graphics::test {

class UndoServices : public RecordingServices {
 public:
  void PushUndo(ScrPaint& paint, std::string_view name, bool clearRedo) override {
    RecordingServices::PushUndo(paint, name, clearRedo);
    graphics::PushUndo(paint, name, clearRedo);
  }
};

struct UndoBench {
  RecordingUi ui;
  TransferState transfer;
  UndoServices services;
  ScrPaint paint{ui, transfer, &services};
  PaintView view{paint};
  PaintTools tools{paint, view};
  UndoBench() { paint.NewScrImage(); }
  TScrImage& image() { return paint.CurrentImage(); }
  void Drag(int tag, int x0, int y0, int x1, int y1, int button = 0) {
    tools.SelectTool(tag);
    tools.MouseDown(button, false, false, x0, y0);
    tools.MouseMove(false, false, x1, y1);
    tools.MouseUp(x1, y1);
  }
};

// What undo must give back: the picture and the selection (its arrays only
// while it exists, since undoing a new selection leaves them in place).
inline auto State(const TScrImage& im) {
  const bool sel = im.HasSelection != 0;
  return std::tuple(im.Pixels, im.Attrs, im.HasSelection, im.SelX, im.SelY, im.SelWidth, im.SelHeight,
                    sel ? im.SelMask : std::vector<uint8_t>{}, sel ? im.SelPixels : std::vector<uint8_t>{},
                    sel ? im.SelAttrs : std::vector<uint8_t>{});
}

// A picture that is not symmetric in any way, with every attribute different.
inline void FillPattern(TScrImage& im) {
  for (int x = 0; x < kScrWidth; ++x)
    for (int y = 0; y < kScrHeight; ++y) im.Pixel(x, y) = static_cast<uint8_t>((x * 7 + y * 3 + x * y) % 5 == 0);
  for (size_t i = 0; i < im.Attrs.size(); ++i) im.Attrs[i] = static_cast<uint8_t>(i * 37 + 5);
}

}  // namespace talvoc::graphics::test
