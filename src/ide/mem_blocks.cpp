/*
 * Keeps a fixed table of memory blocks and, separately, draws a ruler of the address space. Blocks
 * live in slots that AddBlock fills and DeleteBlock frees, and Rows turns the used ones into
 * display text. For the ruler, RulerScale gives the addresses per pixel on which RulerBars and
 * RulerAddressAt both rely, and DrawRuler paints the bars, ticks and mouse line. A scale of 0
 * means no ruler can be drawn.
 */
#include "ide/mem_blocks.h"

#include <algorithm>

#include "graphics/draw_ex.h"

namespace talvoc::ide {

namespace {

// Indexed by the value of MemBlockKind, so the order must follow that enum.
constexpr const char* kKindNames[] = {"Raw", "Screen", "Code", "Udg", "Chars", "Map"};
constexpr const char* kStatusNames[] = {"Not in memory", "Intact", "Modified"};

constexpr uint32_t kMapGround = 0xBBBDBB, kMapBlack = 0, kMapWhite = 0xFFFFFF, kMapMouseLine = 0x820000;
constexpr int kTopMargin = 12, kBottomMargin = 8;

struct KindColours {
  uint32_t main, second;
};
KindColours ColoursOf(int kind) {
  switch (kind) {
    case 0: return {0xBD8C8C, 0x938282};
    case 1: return {0x8CBD8C, 0x829682};
    case 2: return {0xBBBE8C, 0x969682};
    default: return {kMapBlack, kMapBlack};
  }
}

// Rectangles in rows from the top of a top-down image.
void Fill(platform::TFastDIB& image, int x1, int y1, int x2, int y2, uint32_t colour) {
  const int h = image.Height();
  graphics::FillRect24(image, x1, h - y1, x2, h - y2, colour);
}

}  // namespace

uint8_t MemBlockTable::AddBlock(const std::string& name, int32_t location, int32_t length, MemBlockKind kind,
                                int32_t value1, uint8_t value2, bool checked) {
  // Stops before kNoMemBlockSlot, since that number is the answer for a full table and cannot also
  // name a block.
  for (size_t slot = 0; slot < kNoMemBlockSlot; ++slot) {
    TMBlock& b = MemBlocks[slot];
    if (b.Used) continue;
    b = TMBlock{true, checked, kind, value1, name, location, length, 0, value2};
    return static_cast<uint8_t>(slot);
  }
  return kNoMemBlockSlot;
}

// Only the mark is cleared; the other fields stay until AddBlock overwrites the slot.
void MemBlockTable::DeleteBlock(uint8_t slot) { MemBlocks[slot].Used = false; }

std::vector<MemBlockRow> MemBlockTable::Rows() const {
  std::vector<MemBlockRow> rows;
  // Each row carries its slot because freed slots leave gaps: with slots 0 and 2 used, row 1 is
  // slot 2.
  for (size_t slot = 0; slot < kMemBlockSlots; ++slot) {
    const TMBlock& b = MemBlocks[slot];
    if (!b.Used) continue;
    const int kind = static_cast<int>(b.Kind);
    rows.push_back({static_cast<uint8_t>(slot), b.Checked, b.Name,
                    kind >= 0 && kind < 6 ? kKindNames[kind] : "",
                    b.Location < 0 ? "n/a" : std::to_string(b.Location), std::to_string(b.Length),
                    b.Status < 3 ? kStatusNames[b.Status] : ""});
  }
  return rows;
}

// Rounded down: a width of 514 gives 65535 / 512 = 127.
int RulerScale(int imageWidth) { return imageWidth > 2 ? 65535 / (imageWidth - 2) : 0; }

std::vector<RulerBar> RulerBars(int imageWidth, uint16_t prog, uint16_t eLine) {
  const int s = RulerScale(imageWidth);
  if (s == 0) return {};
  struct Region {
    const char* name;
    int location, length, kind;
  };
  std::vector<Region> regions = {{"ROM", 0, 16384, 0}, {"Screen$", 16384, 6144, 2}, {"Attr", 22528, 768, 2}};
  // Computed as int, so prog + 1 cannot wrap; an empty program gets no bar.
  if (eLine > prog + 1) regions.push_back({"Basic", prog, eLine - prog - 1, 0});
  regions.push_back({"UDG", 63200, 768, 1});
  regions.push_back({"Vars", 23552, 181, 1});
  std::vector<RulerBar> bars;
  for (const Region& r : regions) bars.push_back({r.name, r.location / s + 4, r.length / s, r.kind});
  return bars;
}

std::optional<int> RulerAddressAt(int imageWidth, int x) {
  const int s = RulerScale(imageWidth);
  if (s == 0 || x < 2 || x > imageWidth - 2) return std::nullopt;
  return std::min((x - 2) * s, 65535);
}

void DrawRuler(platform::TFastDIB& image, uint16_t prog, uint16_t eLine, int fontScale, std::optional<int> mouseX) {
  const int w = image.Width(), h = image.Height();
  if (image.Bpp() != 24 || RulerScale(w) == 0 || h < kTopMargin + kBottomMargin + 4) return;
  Fill(image, 0, 0, w - 1, h - 1, kMapGround);
  const int top = kTopMargin, bottom = h - 1 - kBottomMargin;
  for (const RulerBar& bar : RulerBars(w, prog, eLine)) {
    // A region smaller than one pixel has width 0 and is still drawn one pixel wide.
    const int x1 = bar.X, x2 = bar.X + std::max(bar.Width, 1) - 1;
    const KindColours c = ColoursOf(bar.ColourKind);
    Fill(image, x1, top, x2, bottom, c.main);
    Fill(image, x1, top, x2, top + (bottom - top) / 4, c.second);
    graphics::FrameRect24(image, x1 + 1, top + 1, x2 - 1, bottom - 1, kMapWhite);
    graphics::FrameRect24(image, x1, top, x2, bottom, kMapBlack);
  }
  const int spacing = 8 * std::max(fontScale, 1);
  // Ticks stand one character cell apart: 7 long at every eighth, otherwise 5 at even and 3 at odd
  // ones.
  for (int i = 0, x = 2; x < w - 1; ++i, x += spacing) {
    int length = 3;
    if (i % 2 == 0) length += 2;
    if (i % 8 == 0) length = 7;
    graphics::Line24(image, x, 1, x, 1 + length, kMapBlack);
  }
  if (mouseX && *mouseX >= 2 && *mouseX <= w - 2) graphics::Line24(image, *mouseX, 1, *mouseX, h - 1, kMapMouseLine);
  graphics::FrameRect24(image, 0, 0, w - 1, h - 1, kMapBlack);
}

}  // namespace talvoc::ide
