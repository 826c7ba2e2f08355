// Picture files made for the tests: PNGs written byte by byte (stored
// deflate blocks, so their size is what the test asks), JPEGs by libjpeg and
// GIFs by giflib, with helpers to rewrite the sizes their headers claim.
#pragma once

#include <gif_lib.h>
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace talvoc::graphics::test {

inline void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline uint32_t Crc32(const uint8_t* data, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc ^ 0xFFFFFFFFu;
}

inline void PngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBig32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored (uncompressed) blocks.
inline std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out{0x78, 0x01};
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<uint8_t>(n)), out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(~n)), out.push_back(static_cast<uint8_t>(~n >> 8));
    out.insert(out.end(), raw.begin() + static_cast<ptrdiff_t>(at), raw.begin() + static_cast<ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  PutBig32(out, (b << 16) | a);
  return out;
}

// An RGB PNG whose pixel (x, y) is colour(x, y) as 0xRRGGBB, its data
// stored: 8 bits a channel (a file of a little over 3 bytes a pixel), or
// 16 bits a channel with an alpha channel (8 bytes a pixel).
template <typename Colour>
std::vector<uint8_t> StoredPng(uint32_t w, uint32_t h, Colour colour, bool rgba16 = false) {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(h) * (1 + (rgba16 ? 8 : 3) * static_cast<size_t>(w)));
  for (uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t c = colour(x, y);
      for (int shift : {16, 8, 0}) {
        raw.push_back(static_cast<uint8_t>(c >> shift));
        if (rgba16) raw.push_back(static_cast<uint8_t>(c >> shift));
      }
      if (rgba16) raw.push_back(0xFF), raw.push_back(0xFF);
    }
  }
  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  std::vector<uint8_t> header;
  PutBig32(header, w), PutBig32(header, h);
  for (uint8_t v : {rgba16 ? 16 : 8, rgba16 ? 6 : 2, 0, 0, 0}) header.push_back(v);
  PngChunk(out, "IHDR", header);
  PngChunk(out, "IDAT", StoredZlib(raw));
  PngChunk(out, "IEND", {});
  return out;
}

// A PNG header claiming w x h (8-bit RGB) with only a few bytes of data.
inline std::vector<uint8_t> ShortPng(uint32_t w, uint32_t h) {
  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  std::vector<uint8_t> header;
  PutBig32(header, w), PutBig32(header, h);
  for (uint8_t v : {8, 2, 0, 0, 0}) header.push_back(v);
  PngChunk(out, "IHDR", header);
  PngChunk(out, "IDAT", StoredZlib(std::vector<uint8_t>(40, 0)));
  PngChunk(out, "IEND", {});
  return out;
}

// A grey JPEG of w x h by libjpeg (baseline, or its simple progression).
inline std::vector<uint8_t> GreyJpeg(int w, int h, bool progressive) {
  jpeg_compress_struct c{};
  jpeg_error_mgr e{};
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(w));
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < w; ++x) row[static_cast<size_t>(x)] = static_cast<JSAMPLE>((x * 7 + c.next_scanline * 3) & 0xFF);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  jpeg_destroy_compress(&c);
  return out;
}

// The JPEG with its frame header's size rewritten (the data stays).
inline std::vector<uint8_t> JpegClaiming(std::vector<uint8_t> jpeg, int w, int h) {
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = static_cast<uint8_t>(h >> 8), jpeg[i + 6] = static_cast<uint8_t>(h);
      jpeg[i + 7] = static_cast<uint8_t>(w >> 8), jpeg[i + 8] = static_cast<uint8_t>(w);
      return jpeg;
    }
  throw std::runtime_error("no frame header");
}

// The JPEG with its last scan repeated until it holds `scans` scans
// (counted from the scans it had).
inline std::vector<uint8_t> JpegWithScans(const std::vector<uint8_t>& jpeg, int had, int scans) {
  size_t last = 0;
  for (size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last = i;
  const std::vector<uint8_t> scan(jpeg.begin() + static_cast<ptrdiff_t>(last), jpeg.end() - 2);
  std::vector<uint8_t> out(jpeg.begin(), jpeg.end() - 2);
  for (int i = had; i < scans; ++i) out.insert(out.end(), scan.begin(), scan.end());
  out.push_back(0xFF), out.push_back(0xD9);
  return out;
}

inline int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// A GIF of one frame filling a w x h screen, every pixel index 1 of a
// two-colour table (red, blue), written by giflib.
inline std::vector<uint8_t> BlueGif(int w, int h) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  if (!gif) throw std::runtime_error("EGifOpen");
  GifColorType colours[2] = {{255, 0, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  EGifPutScreenDesc(gif, w, h, 1, 0, map);
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(w), 1);
  for (int y = 0; y < h; ++y) EGifPutLine(gif, line.data(), w);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// The GIF (as BlueGif writes it: a 2-colour table, then the frame) with its
// logical screen and frame sizes rewritten; the data stays.
inline std::vector<uint8_t> GifClaiming(std::vector<uint8_t> gif, int screenW, int screenH, int frameW, int frameH,
                                        bool interlaced) {
  auto put = [&](size_t at, int v) {
    gif[at] = static_cast<uint8_t>(v), gif[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put(6, screenW), put(8, screenH);
  const size_t frame = 13 + 6;  // after the header and the colour table
  if (gif[frame] != ',') throw std::runtime_error("no frame descriptor");
  put(frame + 5, frameW), put(frame + 7, frameH);
  gif[frame + 9] = static_cast<uint8_t>((gif[frame + 9] & ~0x40) | (interlaced ? 0x40 : 0));
  return gif;
}

}  // namespace talvoc::graphics::test
