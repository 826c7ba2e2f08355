// Windows bitmap files: core (12-byte) and info (40 bytes and its later
// versions) headers; 1, 4, 8, 16, 24 and 32 bits; uncompressed, bit fields,
// RLE8 and RLE4; bottom-up and top-down. Every size, offset, count and run is
// checked against the file before it is used.
#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "graphics/picture_decode.h"

namespace talvoc::graphics {

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

uint32_t U16(std::span<const uint8_t> b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t U32(std::span<const uint8_t> b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

// One channel of a bit-fields pixel scaled to 0..255 (v x 255 / largest,
// truncated, as netpbm's reader does).
struct Field {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;
  explicit Field(uint32_t mask = 0) : Mask(mask) {
    if (!mask) return;
    Shift = std::countr_zero(mask);
    Max = mask >> Shift;
  }
  uint8_t Of(uint32_t pixel) const {
    if (!Max) return 0;
    const uint64_t v = (pixel & Mask) >> Shift;
    return static_cast<uint8_t>(v * 255 / Max);
  }
};

bool Fail(std::string& error, const char* why) {
  error = why;
  return false;
}

// Decodes RLE8 (bits 8) or RLE4 (bits 4) data into one palette index per
// pixel, rows bottom-up as the file stores them. Pixels the data skips stay
// 0; pixels a run puts beyond the row (some writers fill rows to their
// padded length) or above the top row are dropped. Data ending before the
// end-of-bitmap mark is an error.
bool DecodeRle(std::span<const uint8_t> data, int bits, int width, int height, std::vector<uint8_t>& index,
               std::string& error) {
  index.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  size_t at = 0;
  int x = 0, y = 0;  // x stays within 0..width, y within 0..height
  auto put = [&](uint8_t value) {
    if (x < width && y < height) index[static_cast<size_t>(y) * static_cast<size_t>(width) + x] = value;
    x = std::min(x + 1, width);
  };
  while (true) {
    if (at + 2 > data.size()) return Fail(error, "RLE data ends early");
    const int count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(bits == 8 ? value : (i & 1) ? (value & 15) : (value >> 4));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      y = std::min(y + 1, height);
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // delta
      if (at + 2 > data.size()) return Fail(error, "RLE data ends early");
      x = std::min(x + data[at], width);
      y = std::min(y + data[at + 1], height);
      at += 2;
    } else {  // absolute run of value pixels, padded to a 16-bit boundary
      const size_t bytes = bits == 8 ? static_cast<size_t>(value) : (static_cast<size_t>(value) + 1) / 2;
      if (at + bytes > data.size()) return Fail(error, "RLE data ends early");
      for (int i = 0; i < value; ++i)
        put(bits == 8 ? data[at + i] : (i & 1) ? (data[at + i / 2] & 15) : (data[at + i / 2] >> 4));
      at += (bytes + 1) & ~size_t{1};
    }
  }
}

}  // namespace

bool DecodeBmp(std::span<const uint8_t> bytes, platform::TFastDIB& picture, std::string& error, uint64_t maxPixels) {
  picture.SetSize(0, 0, 32);
  if (bytes.size() < 14 + 12 || bytes[0] != 'B' || bytes[1] != 'M') return Fail(error, "Not a BMP file");
  const uint32_t pixelOffset = U32(bytes, 10);
  const uint32_t headerSize = U32(bytes, 14);
  const bool core = headerSize == 12;
  if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
    return Fail(error, "Unknown BMP header");
  if (14 + uint64_t{headerSize} > bytes.size()) return Fail(error, "BMP header cut short");
  int64_t width, height;
  uint32_t bits, compression = kRgb, colourCount = 0;
  if (core) {
    width = U16(bytes, 18);
    height = U16(bytes, 20);
    bits = U16(bytes, 24);
  } else {
    width = static_cast<int32_t>(U32(bytes, 18));
    height = static_cast<int32_t>(U32(bytes, 22));
    bits = U16(bytes, 28);
    compression = U32(bytes, 30);
    colourCount = U32(bytes, 46);
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0) return Fail(error, "Empty BMP picture");
  if (!PictureSizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height), maxPixels)) {
    error = PictureSizeRefusal(static_cast<uint64_t>(width), static_cast<uint64_t>(height), maxPixels);
    return false;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return Fail(error, "Unsupported BMP depth");
  if (compression == kAlphaBitFields) compression = kBitFields;
  const bool rle = compression == kRle8 || compression == kRle4;
  if ((compression == kRle8 && bits != 8) || (compression == kRle4 && bits != 4) ||
      (compression == kBitFields && bits != 16 && bits != 32) || compression > kBitFields)
    return Fail(error, "Unsupported BMP compression");
  if (rle && topDown) return Fail(error, "Top-down RLE bitmap");

  // Bit fields: inside the later headers, or after a 40-byte header.
  Field red, green, blue;
  if (bits == 16 && compression == kRgb) {
    red = Field(0x7C00), green = Field(0x03E0), blue = Field(0x001F);
  } else if (bits == 32 && compression == kRgb) {
    red = Field(0xFF0000), green = Field(0xFF00), blue = Field(0xFF);
  }
  size_t tableAt = 14 + headerSize;
  if (compression == kBitFields) {
    size_t masksAt = 14 + 40;
    if (headerSize == 40) {
      if (tableAt + 12 > bytes.size()) return Fail(error, "BMP masks cut short");
      tableAt += 12;
    }
    red = Field(U32(bytes, masksAt)), green = Field(U32(bytes, masksAt + 4)), blue = Field(U32(bytes, masksAt + 8));
  }

  // The colour table.
  std::array<uint32_t, 256> colours{};
  if (bits <= 8) {
    const uint32_t most = 1u << bits;
    const uint32_t count = colourCount ? colourCount : most;
    if (count > most) return Fail(error, "Bad BMP colour count");
    const size_t entry = core ? 3 : 4;
    if (tableAt + count * entry > bytes.size() || tableAt + count * entry > pixelOffset)
      return Fail(error, "BMP colour table cut short");
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = tableAt + i * entry;
      colours[i] = platform::Rgb(bytes[at + 2], bytes[at + 1], bytes[at]);
    }
  }
  if (pixelOffset < tableAt || pixelOffset > bytes.size()) return Fail(error, "Bad BMP pixel offset");
  const std::span<const uint8_t> data = bytes.subspan(pixelOffset);

  const int w = static_cast<int>(width), h = static_cast<int>(height);
  std::vector<uint8_t> rleIndex;
  const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  if (rle) {
    if (!DecodeRle(data, bits, w, h, rleIndex, error)) return false;
  } else if (stride * static_cast<uint64_t>(height) > data.size()) {
    return Fail(error, "BMP pixels cut short");
  }

  picture.SetSize(w, h, 32);
  for (int row = 0; row < h; ++row) {
    const int fileRow = topDown ? row : h - 1 - row;
    uint32_t* out = picture.ScanLine32(row);
    if (rle) {
      const uint8_t* in = rleIndex.data() + static_cast<size_t>(fileRow) * w;
      for (int x = 0; x < w; ++x) out[x] = colours[in[x]];
      continue;
    }
    const uint8_t* in = data.data() + stride * static_cast<uint64_t>(fileRow);
    for (int x = 0; x < w; ++x) {
      switch (bits) {
        case 1: out[x] = colours[(in[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: out[x] = colours[(x & 1) ? (in[x >> 1] & 15) : (in[x >> 1] >> 4)]; break;
        case 8: out[x] = colours[in[x]]; break;
        case 24: out[x] = platform::Rgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]); break;
        default: {
          const uint32_t p = bits == 16 ? U16(std::span(in, stride), 2 * static_cast<size_t>(x))
                                        : U32(std::span(in, stride), 4 * static_cast<size_t>(x));
          out[x] = platform::Rgb(red.Of(p), green.Of(p), blue.Of(p));
        }
      }
    }
  }
  return true;
}

}  // namespace talvoc::graphics
