/*
 * Draws text over the current picture as a preview that can be redone after each change. Open
 * keeps a copy of the picture, and each render restores that copy before drawing, so changes do
 * not pile up. The text is first drawn into a raster of its own, turned if needed and measured,
 * then either plotted with the pen or made a floating selection. Fonts come from two lists matched
 * by index, which GatherSinclairFonts fills and ChooseSinclairFont searches.
 */
#include "graphics/text_tool.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

#include "files/font_files.h"

namespace talvoc::graphics {

namespace {

std::string Lower(std::string s) {
  // Taking the character as unsigned matters: tolower is undefined for negative values other than
  // EOF, and the font entries sorted with this contain the byte 0xFF.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

void TextTool::Open() {
  InitScrImage(BackupImage);
  CopyScrImage(paint_.CurrentImage(), BackupImage);
  TextPending = true;
  RenderTextToImage();
}

// While TextPending is set, the picture goes back to BackupImage; the drawn text stays only if the
// flag was cleared beforehand. The result tells the caller whether the text was made as a
// selection.
bool TextTool::Close() {
  paint_.CurrentTool = 18;
  if (TextPending && paint_.CurrentTab >= 0) CopyScrImage(BackupImage, paint_.CurrentImage());
  TextPending = false;
  if (AsSelection) paint_.CurrentTool = 13;
  paint_.Services().Render(paint_);
  paint_.Services().PushUndo(paint_, "Text", true);
  return AsSelection;
}

void TextTool::SetDialAngle(int x, int y, int width, int height) {
  const double a = std::atan2(y - height / 2, x - width / 2) * 180.0 / std::numbers::pi;
  // Screen rows grow downwards, so the angle is reversed to run anticlockwise. A point straight
  // above the centre gives atan2 -90 and TextAngle 450, which DrawnText reduces to 90.
  TextAngle = 360 - static_cast<int>(std::lround(a));
  RenderTextToImage();
}

// Draws 8 x 8 characters side by side from (x, y), clipped to the raster. Zero bits are written
// too, so each character overwrites its whole square.
void TextTool::DrawSinclairText(TextRaster& raster, int x, int y, std::string_view text, const SpectrumFont& font) {
  for (size_t i = 0; i < text.size(); ++i) {
    int c = static_cast<unsigned char>(text[i]);
    // The font starts at character 32 with eight bytes for each, so 'A' (65) begins at (65 - 32) *
    // 8 = 264. Characters outside 32 to 127 are drawn as '?'.
    if (c < 32 || c > 127) c = 63;
    for (int j = 0; j < 8; ++j) {
      const uint8_t bits = font[static_cast<size_t>((c - 32) * 8 + j)];
      for (int n = 7; n >= 0; --n) {
        const int px = x + 8 * static_cast<int>(i) + 7 - n, py = y + j;
        if (px >= 0 && py >= 0 && px < raster.Width && py < raster.Height)
          raster.At(px, py) = (bits >> n) & 1 ? 7 : 0;
      }
    }
  }
}

// Turns the source about (cx, cy) into a raster large enough for the whole result. origin receives
// the source coordinates of the result's top-left pixel. Set pixels come out as 1, whatever their
// source value.
TextRaster TextTool::RotateText(const TextRaster& source, int angle, int cx, int cy, Point& origin) {
  // Turning anticlockwise on the screen is a negative turn in rows-down
  // coordinates; each target pixel samples the source point it came from.
  const double t = angle * std::numbers::pi / 180.0, c = std::cos(t), s = std::sin(t);
  // The target covers where every corner of the source goes.
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (int corner = 0; corner < 4; ++corner) {
    const double x = (corner & 1) ? source.Width : 0, y = (corner & 2) ? source.Height : 0;
    const double dx = x - cx, dy = y - cy;
    const double rx = cx + c * dx + s * dy, ry = cy - s * dx + c * dy;
    minX = std::min(minX, rx), maxX = std::max(maxX, rx), minY = std::min(minY, ry), maxY = std::max(maxY, ry);
  }
  origin = {static_cast<int>(std::floor(minX)) - 1, static_cast<int>(std::floor(minY)) - 1};
  TextRaster out;
  out.Width = static_cast<int>(std::ceil(maxX)) + 2 - origin.X;
  out.Height = static_cast<int>(std::ceil(maxY)) + 2 - origin.Y;
  out.Pixels.assign(static_cast<size_t>(out.Width * out.Height), 0);
  // Source positions are kept in 16.16 fixed point. One target pixel to the right moves the source
  // point by (c, s): at 90 degrees that is (0, 65536), so a target row reads down a source column.
  // Each row starts from a fresh calculation, so rounding errors do not carry over between rows.
  const int64_t stepX = std::llround(c * 65536), stepY = std::llround(s * 65536);
  for (int y = 0; y < out.Height; ++y) {
    const int ty = origin.Y + y, tx = origin.X;
    int64_t sx = std::llround((cx + c * (tx - cx) - s * (ty - cy)) * 65536);
    int64_t sy = std::llround((cy + s * (tx - cx) + c * (ty - cy)) * 65536);
    for (int x = 0; x < out.Width; ++x) {
      const int64_t ux = sx >> 16, uy = sy >> 16;  // floor: negative points fall outside
      if (ux >= 0 && uy >= 0 && ux < source.Width && uy < source.Height &&
          source.Pixels[static_cast<size_t>(uy * source.Width + ux)])
        out.Pixels[static_cast<size_t>(y * out.Width + x)] = 1;
      sx += stepX;
      sy += stepY;
    }
  }
  return out;
}

// Draws the lines, turns them and finds the inclusive bounds of the set pixels. With nothing
// drawn, maxX and maxY stay -1, which callers test for.
TextRaster TextTool::DrawnText(int& minX, int& minY, int& maxX, int& maxY) const {
  TextRaster t{kRasterWidth, kRasterHeight, std::vector<uint8_t>(static_cast<size_t>(kRasterWidth * kRasterHeight))};
  if (SinclairType) {
    int y = TextY;
    for (const std::string& line : Lines) {
      // TextY is the row just below the first line, which fills TextY - 8 to TextY - 1.
      DrawSinclairText(t, TextX, y - 8, line, SinclairFont);
      y += 8;
    }
  } else if (DrawDesktopText) {
    DrawDesktopText(*this, t, TextX, TextY);
  }

  Point origin{0, 0};
  // Brings any angle into 0 to 359, also negative ones: -90 % 360 is -90, and adding 360 gives
  // 270.
  const int angle = ((TextAngle % 360) + 360) % 360;
  // The origin is not passed on, because RenderTextToImage places the text by its measured bounds.
  TextRaster r = angle ? RotateText(t, angle, 2 * TextX, 2 * TextY, origin) : t;

  minX = r.Width, minY = r.Height, maxX = -1, maxY = -1;
  for (int y = 0; y < r.Height; ++y)
    for (int x = 0; x < r.Width; ++x)
      if (r.At(x, y)) minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  return r;
}

int TextTool::TextRows() const {
  int minX, minY, maxX, maxY;
  DrawnText(minX, minY, maxX, maxY);
  return maxY < 0 ? 0 : maxY - minY + 1;
}

void TextTool::RenderTextToImage() {
  if (paint_.CurrentTab < 0) return;
  TScrImage& im = paint_.CurrentImage();
  // Removes the text of the previous render, so this has to come before any drawing.
  CopyScrImage(BackupImage, im);

  int minX, minY, maxX, maxY;
  const TextRaster r = DrawnText(minX, minY, maxX, maxY);

  // The text's pixels on the screen, its left column at TextX + 2 and its
  // bottom row at TextY - 1.
  std::vector<uint8_t> screen(static_cast<size_t>(kScrWidth * kScrHeight), 0);
  bool any = false;
  int sx0 = kScrWidth, sy0 = kScrHeight, sx1 = -1, sy1 = -1;
  if (maxX >= 0) {
    // Shifts the measured bounds to their place on the screen. With TextX = 10 and minX = 14, dx
    // is -2 and the leftmost column lands at 12.
    const int dx = TextX + 2 - minX, dy = TextY - 1 - maxY;
    for (int y = minY; y <= maxY; ++y)
      for (int x = minX; x <= maxX; ++x) {
        if (!r.At(x, y)) continue;
        const int px = x + dx, py = y + dy;
        if (!TScrImage::OnScreen(px, py)) continue;
        screen[static_cast<size_t>(py * kScrWidth + px)] = 1;
        any = true;
        sx0 = std::min(sx0, px), sx1 = std::max(sx1, px), sy0 = std::min(sy0, py), sy1 = std::max(sy1, py);
      }
  }

  if (!AsSelection) {
    for (int y = 0; y < kScrHeight; ++y)
      for (int x = 0; x < kScrWidth; ++x)
        if (screen[static_cast<size_t>(y * kScrWidth + x)]) paint_.PlotWithPen(x, y, kPlotPixel, 1);
  } else {
    // Merges a selection that came with the restored copy into the picture before its fields are
    // reused.
    paint_.DropSelection();
    if (any) {
      const int w = sx1 - sx0 + 1, h = sy1 - sy0 + 1;
      im.SelX = sx0, im.SelY = sy0, im.SelWidth = w, im.SelHeight = h;
      im.HasSelection = 1;
      im.SelMask.assign(static_cast<size_t>(w * h), 0);
      im.SelPixels.assign(static_cast<size_t>(w * h), 0);
      im.SelAttrs.assign(static_cast<size_t>(w * h), 0);
      // In other paint modes the selection's attributes stay 0.
      const bool attrs = paint_.PaintMode == 0 || paint_.PaintMode == 2;
      for (int y = sy0; y <= sy1; ++y)
        for (int x = sx0; x <= sx1; ++x) {
          if (!screen[static_cast<size_t>(y * kScrWidth + x)]) continue;
          const size_t i = static_cast<size_t>((y - sy0) * w + (x - sx0));
          im.SelPixels[i] = 1;
          im.SelMask[i] = 1;
          if (attrs) im.SelAttrs[i] = paint_.ComposeCurrentAttr(im.SelAttrs[i]);
        }
    }
  }
  paint_.Services().Render(paint_);
}

// Rebuilds both font lists. Entries start as the name, a 0xFF byte and the path, so that sorting
// goes by name without regard to case; afterwards each is reduced to its path. The names returned
// are cut at their first dot.
std::vector<std::string> TextTool::GatherSinclairFonts(const std::filesystem::path& folder) {
  const FontTree tree = GatherFonts(folder);
  SinclairFontFiles.clear();
  for (const std::string& entry : tree.FontFileList) {
    const std::string name = entry == kDefaultSinclair ? entry : std::filesystem::path(entry).filename().string();
    SinclairFontFiles.push_back(name + '\xFF' + entry);
  }
  std::stable_sort(SinclairFontFiles.begin(), SinclairFontFiles.end(),
                   [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  std::vector<std::string>& names = SinclairFontNames;
  names.clear();
  for (std::string& entry : SinclairFontFiles) {
    const size_t mark = entry.find('\xFF');
    const std::string name = entry.substr(0, mark), path = entry.substr(mark + 1);
    // The built-in font's entry keeps its 0xFF byte, by which ChooseSinclairFont recognises it.
    if (path == kDefaultSinclair) {
      names.push_back(kDefaultSinclair);
    } else {
      names.push_back(name.substr(0, name.find('.')));
      entry = path;
    }
  }
  return names;
}

// Picks a font by its listed name; of equal names the first is taken. An unknown name falls back
// to the first entry, and an empty list to the built-in font.
bool TextTool::ChooseSinclairFont(const std::string& name) {
  const auto it = std::find(SinclairFontNames.begin(), SinclairFontNames.end(), name);
  const size_t index = it == SinclairFontNames.end() ? 0 : static_cast<size_t>(it - SinclairFontNames.begin());
  const std::string entry = index < SinclairFontFiles.size() ? SinclairFontFiles[index] : std::string();
  if (entry.empty() || entry.find('\xFF') != std::string::npos) {
    SinclairFontName = kDefaultSinclair;
    SinclairFont = BuiltInFont;
    return true;
  }
  // Opened before anything is changed, so a file that cannot be opened leaves the former name and
  // font in use.
  std::ifstream in(entry, std::ios::binary);
  if (!in) return false;
  SinclairFontName = SinclairFontNames[index];
  // A short file fills only the bytes it has.
  in.read(reinterpret_cast<char*>(SinclairFont.data()), static_cast<std::streamsize>(SinclairFont.size()));
  return true;
}

}  // namespace talvoc::graphics
