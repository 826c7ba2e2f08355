// The image importer's interactive steps, each on its whole workload: one
// slider step (the colour effects and the conversion) for every dithering
// method (limit 5 ms), opening a 12-megapixel JPEG to its first preview
// (400 ms; libjpeg's decoding alone beside it) and one crop-drag preview
// step on that picture (25 ms).
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <cstdio>
#include <filesystem>

#include "files/file_ui.h"
#include "graphics/image_import.h"
#include "graphics/picture_decode.h"
#include "platform/file_io.h"

using namespace talvoc;
using namespace talvoc::graphics;

namespace {

// A picture with gradients and detail in every channel.
platform::TFastDIB Synthetic(int w, int h) {
  platform::TFastDIB dib(w, h, 32);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = dib.ScanLine32(y);
    for (int x = 0; x < w; ++x)
      row[x] = platform::Rgb(static_cast<uint8_t>(x * 255 / w), static_cast<uint8_t>((x ^ y) & 255),
                             static_cast<uint8_t>(y * 255 / h));
  }
  return dib;
}

// A 4000 x 3000 JPEG (quality 90) written once into the temporary folder.
const std::string& BigJpeg() {
  static const std::string path = [] {
    const int w = 4000, h = 3000;
    const platform::TFastDIB dib = Synthetic(w, h);
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = w, info.image_height = h, info.input_components = 3, info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    while (info.next_scanline < info.image_height) {
      const uint32_t* in = dib.ScanLine32(static_cast<int>(info.next_scanline));
      for (int x = 0; x < w; ++x)
        row[3 * x] = platform::RedOf(in[x]), row[3 * x + 1] = platform::GreenOf(in[x]), row[3 * x + 2] = platform::BlueOf(in[x]);
      JSAMPROW r = row.data();
      jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    const std::string name = (std::filesystem::temp_directory_path() / "talvoc_bench_12mp.jpg").string();
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
      std::fwrite(out, 1, size, f);
      std::fclose(f);
    }
    std::free(out);
    jpeg_destroy_compress(&info);
    return name;
  }();
  return path;
}

void BM_SliderStep(benchmark::State& s) {
  ImageImporter im;
  FileUi ui;
  im.SourceImage = Synthetic(640, 480);
  im.Dither = static_cast<int>(s.range(0));
  im.OpenPicture(ui, kPastedPictureName);
  int step = 0;
  for (auto _ : s) {
    im.Effects.Lightness = (++step % 2) ? 10 : -10;
    im.EffectsChanged();
  }
  if (!im.ImageLoaded || std::count(im.Result.PixelIndex.begin(), im.Result.PixelIndex.end(), 0) == 49152)
    s.SkipWithError("no conversion");
  s.SetLabel(kDitherNames[s.range(0)]);
}
BENCHMARK(BM_SliderStep)->DenseRange(0, kDitherMethods - 1)->Unit(benchmark::kMillisecond);

void BM_OpenTwelveMegapixelJpeg(benchmark::State& s) {
  const std::string& path = BigJpeg();
  FileUi ui;
  for (auto _ : s) {
    ImageImporter im;
    if (!im.OpenPicture(ui, path) || im.SourceImage.Width() != 4000) s.SkipWithError("not opened");
    benchmark::DoNotOptimize(im.Result.PixelIndex.data());
  }
}
BENCHMARK(BM_OpenTwelveMegapixelJpeg)->Unit(benchmark::kMillisecond);

// The peer: the same file read and decoded, nothing else.
void BM_DecodeTwelveMegapixelJpegPeer(benchmark::State& s) {
  const std::vector<uint8_t> bytes = platform::ReadWholeFile(BigJpeg()).value_or(std::vector<uint8_t>{});
  for (auto _ : s) {
    platform::TFastDIB picture;
    std::string error;
    if (!DecodeJpeg(bytes, picture, error)) s.SkipWithError("not decoded");
    benchmark::DoNotOptimize(picture.Bits());
  }
}
BENCHMARK(BM_DecodeTwelveMegapixelJpegPeer)->Unit(benchmark::kMillisecond);

void BM_CropDragStepOnTwelveMegapixels(benchmark::State& s) {
  ImageImporter im;
  FileUi ui;
  if (!im.OpenPicture(ui, BigJpeg())) s.SkipWithError("not opened");
  im.CropMouseDown(20, 20);
  int step = 0;
  for (auto _ : s) {
    ++step;
    im.CropMouseMove(200 + step % 2, 150 - step % 2);
  }
  im.CropMouseUp();
  if (im.CropRect.Width < 2000) s.SkipWithError("the crop did not follow the drag");
}
BENCHMARK(BM_CropDragStepOnTwelveMegapixels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
