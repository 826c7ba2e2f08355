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

bool PictureSizeAllowed(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

namespace {

bool Fail(platform::TFastDIB& picture, std::string& error, std::string why) {
  picture.SetSize(0, 0, 32);
  error = std::move(why);
  return false;
}

// --- JPEG ---------------------------------------------------------------------------

// A progressive file may hold any number of scans; more than this is taken
// as hostile (each scan costs a pass over the whole picture).
constexpr int kMaxJpegScans = 1000;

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

bool RunJpeg(std::span<const uint8_t> bytes, platform::TFastDIB& picture, JpegState& s, std::string& error) {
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
  if (!PictureSizeAllowed(info.image_width, info.image_height)) {
    std::strcpy(s.Error.Message, "Picture too large");
    error = s.Error.Message;
    return false;
  }
  jpeg_start_decompress(&info);
  const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
  const bool grey = info.output_components == 1;
  if (grey) s.Row.resize(static_cast<size_t>(w));
  picture.SetSize(w, h, 32);
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    uint32_t* out = picture.ScanLine32(y);
    JSAMPROW row = grey ? s.Row.data() : reinterpret_cast<JSAMPROW>(out);
    if (jpeg_read_scanlines(&info, &row, 1) != 1) {
      std::strcpy(s.Error.Message, "JPEG data cut short");
      error = s.Error.Message;
      return false;
    }
    if (grey)
      for (int x = 0; x < w; ++x) out[x] = platform::Rgb(s.Row[x], s.Row[x], s.Row[x]);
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
};

bool RunPng(platform::TFastDIB& picture, PngState& s, std::string& error) {
  png_structp png = s.Png;
  png_infop info = s.Info;
  if (setjmp(s.Input.Jump)) {
    error = s.Input.Message;
    return false;
  }
  png_set_read_fn(png, &s.Input, PngRead);
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (!PictureSizeAllowed(w, h)) {
    error = "Picture too large";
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
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) {
    error = "Unexpected PNG layout";
    return false;
  }
  picture.SetSize(static_cast<int>(w), static_cast<int>(h), 32);
  s.Rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) s.Rows[y] = picture.ScanLine(static_cast<int>(y));
  png_read_image(png, s.Rows.data());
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

// Reads records up to the first image and decodes it into picture: the
// logical screen's size, the frame clipped to it, transparency ignored.
bool RunGif(GifFileType* gif, platform::TFastDIB& picture, std::string& error) {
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
  int screenW = gif->SWidth, screenH = gif->SHeight;
  if (screenW <= 0 || screenH <= 0) screenW = frame.Left + frame.Width, screenH = frame.Top + frame.Height;
  if (frame.Width <= 0 || frame.Height <= 0 || !PictureSizeAllowed(static_cast<uint64_t>(screenW),
                                                                   static_cast<uint64_t>(screenH)))
    return Fail(picture, error, "Bad GIF size");
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!map || map->ColorCount <= 0) return Fail(picture, error, "GIF without colours");
  picture.SetSize(screenW, screenH, 32);
  // The background colour of the logical screen where the frame does not reach.
  if (gif->SColorMap && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
    const GifColorType c = gif->SColorMap->Colors[gif->SBackGroundColor];
    picture.Fill(platform::Rgb(c.Red, c.Green, c.Blue));
  } else {
    picture.Fill(platform::Rgb(0, 0, 0));
  }
  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  static constexpr int kPassStart[] = {0, 4, 2, 1}, kPassStep[] = {8, 8, 4, 2};
  int pass = 0, row = 0;
  for (int i = 0; i < frame.Height; ++i) {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return Fail(picture, error, GifReason(gif->Error));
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
    for (int x = 0; x < frame.Width; ++x) {
      const int left = frame.Left + x;
      if (left < 0 || left >= screenW) continue;
      const int index = line[static_cast<size_t>(x)];
      if (index >= map->ColorCount) {
        out[left] = platform::Rgb(0, 0, 0);
        continue;
      }
      const GifColorType c = map->Colors[index];
      out[left] = platform::Rgb(c.Red, c.Green, c.Blue);
    }
  }
  return true;
}

}  // namespace

bool DecodeJpeg(std::span<const uint8_t> bytes, platform::TFastDIB& picture, std::string& error) {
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
  const bool ok = RunJpeg(bytes, picture, s, error);
  jpeg_destroy_decompress(&s.Info);
  return ok || Fail(picture, error, error.empty() ? s.Error.Message : error);
}

bool DecodePng(std::span<const uint8_t> bytes, platform::TFastDIB& picture, std::string& error) {
  picture.SetSize(0, 0, 32);
  error.clear();
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return Fail(picture, error, "Not a PNG file");
  PngState s;
  s.Input.Bytes = bytes;
  s.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s.Input, PngFatal, PngWarning);
  if (!s.Png) return Fail(picture, error, "Out of memory");
  s.Info = png_create_info_struct(s.Png);
  const bool ok = s.Info && RunPng(picture, s, error);
  png_destroy_read_struct(&s.Png, s.Info ? &s.Info : nullptr, nullptr);
  return ok || Fail(picture, error, error.empty() ? "PNG error" : error);
}

bool DecodeGif(std::span<const uint8_t> bytes, platform::TFastDIB& picture, std::string& error) {
  picture.SetSize(0, 0, 32);
  GifInput input{bytes};
  int code = 0;
  GifFileType* gif = DGifOpen(&input, GifRead, &code);
  if (!gif) return Fail(picture, error, GifReason(code));
  const bool ok = RunGif(gif, picture, error);
  DGifCloseFile(gif, &code);
  return ok;
}

bool IsPictureExtension(std::string_view ext) {
  return ext == ".bmp" || ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".gif";
}

bool DecodePicture(std::span<const uint8_t> bytes, std::string_view ext, platform::TFastDIB& picture,
                   std::string& error) {
  if (ext == ".bmp") return DecodeBmp(bytes, picture, error);
  if (ext == ".jpg" || ext == ".jpeg") return DecodeJpeg(bytes, picture, error);
  if (ext == ".png") return DecodePng(bytes, picture, error);
  if (ext == ".gif") return DecodeGif(bytes, picture, error);
  picture.SetSize(0, 0, 32);
  error = "Not a picture file";
  return false;
}

}  // namespace talvoc::graphics
