// JPEG, PNG and GIF through their libraries, each with its failures caught:
// libjpeg and libpng report through error hooks that jump back here (their
// default handlers would end the program), giflib through return codes.
#include "graphics/picture_decode.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace talvoc::graphics {

bool PictureSizeAllowed(uint64_t width, uint64_t height, uint64_t maxPixels) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= maxPixels;
}

std::string PictureSizeRefusal(uint64_t width, uint64_t height, uint64_t maxPixels) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width == 0 || height == 0) return "The picture has no pixels (" + size + ")";
  return "Picture too large: " + size + " (the limit is " + std::to_string(kMaxPictureSide) + " pixels a side and " +
         std::to_string(maxPixels) + " pixels in all)";
}

int CountJpegScans(std::span<const uint8_t> b) {
  const size_t n = b.size();
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return 0;
  int scans = 0;
  size_t at = 2;
  while (at + 1 < n) {
    if (b[at] != 0xFF) {  // stray bytes between segments
      ++at;
      continue;
    }
    const uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    at += 2;
    if (marker == 0xD9) break;  // end of image
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    if (at + 2 > n) break;
    const size_t length = (size_t{b[at]} << 8) | b[at + 1];
    if (length < 2) break;
    at += length;
    if (marker != 0xDA) continue;
    ++scans;
    // The scan's entropy-coded data: up to the next marker that is neither a
    // stuffed zero nor a restart marker.
    while (at + 1 < n) {
      const void* ff = std::memchr(b.data() + at, 0xFF, n - at - 1);
      if (!ff) {
        at = n;
        break;
      }
      at = static_cast<size_t>(static_cast<const uint8_t*>(ff) - b.data());
      const uint8_t next = b[at + 1];
      if (next != 0x00 && (next < 0xD0 || next > 0xD7)) break;
      at += 2;
    }
  }
  return scans;
}

namespace {

bool Fail(platform::TFastDIB& picture, std::string& error, std::string why) {
  picture.SetSize(0, 0, 32);
  error = std::move(why);
  return false;
}

// Why a file is refused whose header claims a picture its bytes cannot hold.
std::string TooShortFor(size_t bytes, uint64_t width, uint64_t height) {
  return std::to_string(bytes) + " bytes cannot hold a picture of " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels";
}

// --- JPEG ---------------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegFatal(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->Message);
  std::longjmp(e->Jump, 1);
}

// Warnings (level -1) are damaged data: a truncated or corrupt file is
// refused rather than shown half grey. Trace messages are dropped.
void JpegMessage(j_common_ptr info, int level) {
  if (level < 0) JpegFatal(info);
}

void JpegProgress(j_common_ptr info) {
  if (!info->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kMaxJpegScans) {
    auto* e = reinterpret_cast<JpegError*>(info->err);
    std::strcpy(e->Message, "Too many JPEG scans");
    std::longjmp(e->Jump, 1);
  }
}

// Everything the decoder touches after setjmp lives outside that function's
// frame, so a jump back leaves nothing undefined.
struct JpegState {
  jpeg_decompress_struct Info{};
  JpegError Error{};
  jpeg_progress_mgr Progress{};
  std::vector<uint8_t> Row;
};

// What a JPEG's header promises that its file cannot keep: too many scans
// for its size, or fewer bytes than its smallest component has blocks (with
// Huffman coding every block of a scan costs a bit at least, and a file that
// ends inside its first scan is refused). Empty when nothing is wrong.
std::string JpegHeaderRefusal(std::span<const uint8_t> bytes, const jpeg_decompress_struct& info) {
  const uint64_t pixels = uint64_t{info.image_width} * info.image_height;
  const int scans = CountJpegScans(bytes);
  if (scans > kMaxJpegScans)
    return "Too many JPEG scans: " + std::to_string(scans) + " (the limit is " + std::to_string(kMaxJpegScans) + ")";
  if (static_cast<uint64_t>(scans) * pixels > kMaxJpegScanPixels)
    return "Too many JPEG scans for a picture of this size: " + std::to_string(scans) + " scans of " +
           std::to_string(info.image_width) + " x " + std::to_string(info.image_height) + " pixels";
  if (!info.arith_code) {
    uint64_t fewest = UINT64_MAX;
    for (int c = 0; c < info.num_components; ++c)
      fewest = std::min<uint64_t>(fewest, uint64_t{info.comp_info[c].width_in_blocks} *
                                              info.comp_info[c].height_in_blocks);
    if (uint64_t{bytes.size()} * 8 < fewest) return "JPEG data cut short: " + TooShortFor(bytes.size(), info.image_width, info.image_height);
  }
  return {};
}

bool RunJpeg(std::span<const uint8_t> bytes, platform::TFastDIB& picture, JpegState& s, std::string& error,
             uint64_t maxPixels) {
  jpeg_decompress_struct& info = s.Info;
  if (setjmp(s.Error.Jump)) {
    error = s.Error.Message;
    return false;
  }
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (info.jpeg_color_space == JCS_GRAYSCALE) {
    info.out_color_space = JCS_GRAYSCALE;
  } else if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB) {
    // Straight into the bitmap's rows: blue, green, red and a filler byte.
    info.out_color_space = JCS_EXT_BGRX;
  } else {
    std::strcpy(s.Error.Message, "Unsupported JPEG colour space");
    return false;
  }
  if (!PictureSizeAllowed(info.image_width, info.image_height, maxPixels)) {
    error = PictureSizeRefusal(info.image_width, info.image_height, maxPixels);
    return false;
  }
  error = JpegHeaderRefusal(bytes, info);
  if (!error.empty()) return false;
  jpeg_start_decompress(&info);
  const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
  const bool grey = info.output_components == 1;
  // The first row decodes into a row of its own; the picture is taken once
  // it has come.
  s.Row.resize(static_cast<size_t>(w) * 4);
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    const bool own = grey || y == 0;
    JSAMPROW row = own ? s.Row.data() : reinterpret_cast<JSAMPROW>(picture.ScanLine32(y));
    if (jpeg_read_scanlines(&info, &row, 1) != 1) {
      std::strcpy(s.Error.Message, "JPEG data cut short");
      error = s.Error.Message;
      return false;
    }
    if (y == 0) picture.SetSize(w, h, 32);
    uint32_t* out = picture.ScanLine32(y);
    if (grey) {
      for (int x = 0; x < w; ++x) out[x] = platform::Rgb(s.Row[x], s.Row[x], s.Row[x]);
    } else if (own) {
      std::memcpy(out, s.Row.data(), static_cast<size_t>(w) * 4);
    }
  }
  jpeg_finish_decompress(&info);
  return true;
}

// --- PNG ------------------------------------------------------------------------------

struct PngInput {
  std::span<const uint8_t> Bytes;
  size_t At = 0;
  std::jmp_buf Jump;
  std::string Message;
};

[[noreturn]] void PngFatal(png_structp png, png_const_charp message) {
  auto* in = static_cast<PngInput*>(png_get_error_ptr(png));
  in->Message = message ? message : "PNG error";
  std::longjmp(in->Jump, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, size_t length) {
  auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
  if (length > in->Bytes.size() - in->At) png_error(png, "PNG data cut short");
  if (length == 0) return;
  std::memcpy(data, in->Bytes.data() + in->At, length);
  in->At += length;
}

struct PngState {
  PngInput Input;
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::vector<png_bytep> Rows;
  std::vector<uint8_t> Row;
};

// Deflate gives at most 1032 bytes for each byte it reads (a 258-byte match
// in two one-bit codes).
constexpr uint64_t kMaxDeflateRatio = 1032;

bool RunPng(platform::TFastDIB& picture, PngState& s, std::string& error, uint64_t maxPixels) {
  png_structp png = s.Png;
  png_infop info = s.Info;
  if (setjmp(s.Input.Jump)) {
    error = s.Input.Message;
    return false;
  }
  png_set_read_fn(png, &s.Input, PngRead);
  // Every size the format allows reaches the check below, which gives it
  // with the limits.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (!PictureSizeAllowed(w, h, maxPixels)) {
    error = PictureSizeRefusal(w, h, maxPixels);
    return false;
  }
  // The rows' bytes (with a filter byte each, unless interlaced) cannot come
  // from fewer bytes than deflate needs for them: a file too short for its
  // picture is refused before anything is allocated.
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  const uint64_t rowBits = uint64_t{w} * png_get_channels(png, info) * png_get_bit_depth(png, info);
  const uint64_t rawBytes = uint64_t{h} * (rowBits / 8 + (interlaced ? 0 : 1));
  if (rawBytes > (s.Input.Bytes.size() - s.Input.At + 1) * kMaxDeflateRatio) {
    error = "PNG data cut short: " + TooShortFor(s.Input.Bytes.size(), w, h);
    return false;
  }
  const int type = png_get_color_type(png, info);
  // Every colour type and depth becomes blue, green, red and a filler byte.
  png_set_expand(png);
  png_set_scale_16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) {
    error = "Unexpected PNG layout";
    return false;
  }
  if (passes == 1) {
    // The first row decodes into a row of its own; the picture is taken once
    // it has come.
    s.Row.resize(static_cast<size_t>(w) * 4);
    png_read_row(png, s.Row.data(), nullptr);
    picture.SetSize(static_cast<int>(w), static_cast<int>(h), 32);
    std::memcpy(picture.ScanLine(0), s.Row.data(), s.Row.size());
    for (png_uint_32 y = 1; y < h; ++y) png_read_row(png, picture.ScanLine(static_cast<int>(y)), nullptr);
  } else {
    picture.SetSize(static_cast<int>(w), static_cast<int>(h), 32);
    s.Rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) s.Rows[y] = picture.ScanLine(static_cast<int>(y));
    png_read_image(png, s.Rows.data());
  }
  png_read_end(png, nullptr);
  return true;
}

// --- GIF ------------------------------------------------------------------------------

struct GifInput {
  std::span<const uint8_t> Bytes;
  size_t At = 0;
};

int GifRead(GifFileType* gif, GifByteType* data, int length) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(std::max(length, 0)), in->Bytes.size() - in->At);
  if (n == 0) return 0;
  std::memcpy(data, in->Bytes.data() + in->At, n);
  in->At += n;
  return static_cast<int>(n);
}

std::string GifReason(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "GIF error";
}

constexpr int kPassStart[] = {0, 4, 2, 1}, kPassStep[] = {8, 8, 4, 2};

// How many rows of a frame height rows high are read, in the order the file
// stores them, to reach every one of its first visible rows.
int RowsToRead(int height, int visible, bool interlaced) {
  if (visible <= 0) return 0;
  if (!interlaced) return visible;
  int before = 0, last = 0;
  for (int pass = 0; pass < 4; ++pass) {
    const int start = kPassStart[pass], step = kPassStep[pass];
    if (visible > start) last = before + (visible - 1 - start) / step + 1;
    before += height > start ? (height - start + step - 1) / step : 0;
  }
  return last;
}

// Reads records up to the first image and decodes it into picture: the
// logical screen's size, the frame clipped to it, transparency ignored. The
// frame's rows are read only as far as the screen shows them, and no
// further than a picture at the pixel limit would need.
bool RunGif(GifFileType* gif, platform::TFastDIB& picture, std::string& error, uint64_t maxPixels) {
  GifRecordType record;
  while (true) {
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return Fail(picture, error, GifReason(gif->Error));
    if (record == TERMINATE_RECORD_TYPE) return Fail(picture, error, "GIF without a picture");
    if (record == IMAGE_DESC_RECORD_TYPE) break;
    if (record == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* block;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return Fail(picture, error, GifReason(gif->Error));
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return Fail(picture, error, GifReason(gif->Error));
    }
  }
  if (DGifGetImageDesc(gif) == GIF_ERROR) return Fail(picture, error, GifReason(gif->Error));
  const GifImageDesc& frame = gif->Image;
  if (frame.Width <= 0 || frame.Height <= 0) return Fail(picture, error, "GIF frame without pixels");
  int screenW = gif->SWidth, screenH = gif->SHeight;
  if (screenW <= 0 || screenH <= 0) screenW = frame.Left + frame.Width, screenH = frame.Top + frame.Height;
  if (!PictureSizeAllowed(static_cast<uint64_t>(screenW), static_cast<uint64_t>(screenH), maxPixels))
    return Fail(picture, error,
                PictureSizeRefusal(static_cast<uint64_t>(screenW), static_cast<uint64_t>(screenH), maxPixels));
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!map || map->ColorCount <= 0) return Fail(picture, error, "GIF without colours");
  const int visible = frame.Left < screenW ? std::clamp(screenH - frame.Top, 0, frame.Height) : 0;
  const int rows = RowsToRead(frame.Height, visible, frame.Interlace);
  if (uint64_t{static_cast<uint32_t>(rows)} * static_cast<uint32_t>(frame.Width) > maxPixels)
    return Fail(picture, error,
                "GIF frame too large: " + std::to_string(frame.Width) + " x " + std::to_string(frame.Height) +
                    " pixels on a screen of " + std::to_string(screenW) + " x " + std::to_string(screenH));
  // The background colour of the logical screen where the frame does not reach.
  uint32_t background = platform::Rgb(0, 0, 0);
  if (gif->SColorMap && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
    const GifColorType c = gif->SColorMap->Colors[gif->SBackGroundColor];
    background = platform::Rgb(c.Red, c.Green, c.Blue);
  }
  auto takePicture = [&] {
    picture.SetSize(screenW, screenH, 32);
    picture.Fill(background);
  };
  if (rows == 0) takePicture();
  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  int pass = 0, row = 0;
  for (int i = 0; i < rows; ++i) {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return Fail(picture, error, GifReason(gif->Error));
    if (i == 0) takePicture();  // once the first row has come
    int y = i;
    if (frame.Interlace) {
      while (row >= frame.Height && pass < 3) row = kPassStart[++pass];
      y = row;
      row += kPassStep[pass];
      if (y >= frame.Height) continue;
    }
    const int top = frame.Top + y;
    if (top < 0 || top >= screenH) continue;
    uint32_t* out = picture.ScanLine32(top);
    const int width = std::min(frame.Width, screenW - frame.Left);
    for (int x = 0; x < width; ++x) {
      const int index = line[static_cast<size_t>(x)];
      if (index >= map->ColorCount) {
        out[frame.Left + x] = platform::Rgb(0, 0, 0);
        continue;
      }
      const GifColorType c = map->Colors[index];
      out[frame.Left + x] = platform::Rgb(c.Red, c.Green, c.Blue);
    }
  }
  return true;
}

}  // namespace

bool DecodeJpeg(std::span<const uint8_t> bytes, platform::TFastDIB& picture, std::string& error,
                uint64_t maxPixels) {
  picture.SetSize(0, 0, 32);
  error.clear();
  if (bytes.empty()) return Fail(picture, error, "Empty JPEG file");
  JpegState s;
  s.Info.err = jpeg_std_error(&s.Error.Manager);
  s.Error.Manager.error_exit = JpegFatal;
  s.Error.Manager.emit_message = JpegMessage;
  std::strcpy(s.Error.Message, "JPEG error");
  jpeg_create_decompress(&s.Info);
  s.Progress.progress_monitor = JpegProgress;
  s.Info.progress = &s.Progress;
  const bool ok = RunJpeg(bytes, picture, s, error, maxPixels);
  jpeg_destroy_decompress(&s.Info);
  return ok || Fail(picture, error, error.empty() ? s.Error.Message : error);
}

bool DecodePng(std::span<const uint8_t> bytes, platform::TFastDIB& picture, std::string& error,
               uint64_t maxPixels) {
  picture.SetSize(0, 0, 32);
  error.clear();
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return Fail(picture, error, "Not a PNG file");
  // The size in the header chunk, which comes first: refused with the size
  // even when the rest of the file is damaged.
  if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
    const auto be32 = [&](size_t at) {
      return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
             bytes[at + 3];
    };
    if (be32(16) != 0 && be32(20) != 0 && !PictureSizeAllowed(be32(16), be32(20), maxPixels))
      return Fail(picture, error, PictureSizeRefusal(be32(16), be32(20), maxPixels));
  }
  PngState s;
  s.Input.Bytes = bytes;
  s.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s.Input, PngFatal, PngWarning);
  if (!s.Png) return Fail(picture, error, "Out of memory");
  s.Info = png_create_info_struct(s.Png);
  const bool ok = s.Info && RunPng(picture, s, error, maxPixels);
  png_destroy_read_struct(&s.Png, s.Info ? &s.Info : nullptr, nullptr);
  return ok || Fail(picture, error, error.empty() ? "PNG error" : error);
}

bool DecodeGif(std::span<const uint8_t> bytes, platform::TFastDIB& picture, std::string& error,
               uint64_t maxPixels) {
  picture.SetSize(0, 0, 32);
  GifInput input{bytes};
  int code = 0;
  GifFileType* gif = DGifOpen(&input, GifRead, &code);
  if (!gif) return Fail(picture, error, GifReason(code));
  const bool ok = RunGif(gif, picture, error, maxPixels);
  DGifCloseFile(gif, &code);
  return ok;
}

bool IsPictureExtension(std::string_view ext) {
  return ext == ".bmp" || ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".gif";
}

bool DecodePicture(std::span<const uint8_t> bytes, std::string_view ext, platform::TFastDIB& picture,
                   std::string& error, uint64_t maxPixels) {
  if (ext == ".bmp") return DecodeBmp(bytes, picture, error, maxPixels);
  if (ext == ".jpg" || ext == ".jpeg") return DecodeJpeg(bytes, picture, error, maxPixels);
  if (ext == ".png") return DecodePng(bytes, picture, error, maxPixels);
  if (ext == ".gif") return DecodeGif(bytes, picture, error, maxPixels);
  picture.SetSize(0, 0, 32);
  error = "Not a picture file";
  return false;
}

}  // namespace talvoc::graphics
