// The image importer's interactive steps, each on its whole workload: one
// slider step (the colour effects and the conversion) for every dithering
// method (limit 5 ms), opening a 12-megapixel JPEG to its first preview
// (400 ms; libjpeg's decoding alone beside it) and one crop-drag preview
// step on that picture (25 ms).
//
// And the same picture opened with Floyd-Steinberg dithering onto the
// Spectrum's colours against ImageMagick's convert doing a like reduction,
// each a whole process, interleaved (see kHowTheWorkDiffers).
#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_ui.h"
#include "graphics/image_import.h"
#include "graphics/picture_decode.h"
#include "interleaved.h"
#include "table.h"
#include "platform/file_io.h"

using namespace talvoc;
using namespace talvoc::graphics;
using talvoc::bench::Median;
using talvoc::bench::RunProcess;

namespace {

// A picture with gradients and detail in every channel.
platform::TFastDIB Synthetic(int w, int h) {
  platform::TFastDIB dib(w, h, 32);
  for (int y = 0; y < h; ++y) {
    // Red rises from left to right and blue from top to bottom, while x ^ y gives green fine
    // detail. At width 4000 the last column has red 3999 * 255 / 4000 = 254.
    uint32_t* row = dib.ScanLine32(y);
    for (int x = 0; x < w; ++x)
      row[x] = platform::Rgb(static_cast<uint8_t>(x * 255 / w), static_cast<uint8_t>((x ^ y) & 255),
                             static_cast<uint8_t>(y * 255 / h));
  }
  return dib;
}

// A 4000 x 3000 JPEG (quality 90) written once into the temporary folder.
const std::string& BigJpeg() {
  // The initialiser of a static local runs on the first call only, and the reference returned
  // stays valid until the program ends. Callers fetch the path before their timed loops, so
  // encoding is never timed.
  static const std::string path = [] {
    const int w = 4000, h = 3000;
    const platform::TFastDIB dib = Synthetic(w, h);
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The error handler must be in place before jpeg_create_compress, which already reports
    // through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null pointer and size 0, libjpeg allocates the output buffer itself and enlarges it
    // as needed.
    jpeg_mem_dest(&info, &out, &size);
    // The colour space has to be set before jpeg_set_defaults, which chooses its settings from it.
    info.image_width = w, info.image_height = h, info.input_components = 3, info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
      const uint32_t* in = dib.ScanLine32(static_cast<int>(info.next_scanline));
      // libjpeg expects three bytes a pixel in the order red, green, blue, so each 32-bit pixel is
      // repacked.
      for (int x = 0; x < w; ++x)
        row[3 * x] = platform::RedOf(in[x]), row[3 * x + 1] = platform::GreenOf(in[x]), row[3 * x + 2] = platform::BlueOf(in[x]);
      JSAMPROW r = row.data();
      jpeg_write_scanlines(&info, &r, 1);
    }
    // Finishing writes out the last data and sets the final out and size, so it must come before
    // the file is written.
    jpeg_finish_compress(&info);
    const std::string name = (std::filesystem::temp_directory_path() / "talvoc_bench_12mp.jpg").string();
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
      std::fwrite(out, 1, size, f);
      std::fclose(f);
    }
    // The buffer from jpeg_mem_dest belongs to the caller and is not released by
    // jpeg_destroy_compress.
    std::free(out);
    jpeg_destroy_compress(&info);
    return name;
  }();
  return path;
}

void BM_SliderStep(benchmark::State& s) {
  ImageImporter im;
  FileUi ui;
  // The picture and the method are set first; OpenPicture then gets the name for a pasted picture
  // instead of a path, so no file is involved.
  im.SourceImage = Synthetic(640, 480);
  im.Dither = static_cast<int>(s.range(0));
  im.OpenPicture(ui, kPastedPictureName);
  int step = 0;
  for (auto _ : s) {
    // The value alternates between 10 and -10, so each step is a real change from the one before.
    im.Effects.Lightness = (++step % 2) ? 10 : -10;
    im.EffectsChanged();
  }
  // If all 49152 pixels of the result have index 0, nothing was converted.
  if (!im.ImageLoaded || std::count(im.Result.PixelIndex.begin(), im.Result.PixelIndex.end(), 0) == 49152)
    s.SkipWithError("no conversion");
  s.SetLabel(kDitherNames[s.range(0)]);
}
// DenseRange includes its upper end, hence the - 1. Each method gets its own benchmark, named by
// its number.
BENCHMARK(BM_SliderStep)->DenseRange(0, kDitherMethods - 1)->Unit(benchmark::kMillisecond);

void BM_OpenTwelveMegapixelJpeg(benchmark::State& s) {
  const std::string& path = BigJpeg();
  FileUi ui;
  for (auto _ : s) {
    // A new importer for each pass means that no state is carried over from the last one. Its
    // construction and destruction are timed too.
    ImageImporter im;
    if (!im.OpenPicture(ui, path) || im.SourceImage.Width() != 4000) s.SkipWithError("not opened");
    benchmark::DoNotOptimize(im.Result.PixelIndex.data());
  }
}
BENCHMARK(BM_OpenTwelveMegapixelJpeg)->Unit(benchmark::kMillisecond);

// The peer: the same file read and decoded, nothing else.
void BM_DecodeTwelveMegapixelJpegPeer(benchmark::State& s) {
  // The bytes are read before the loop, so the time covers decoding alone. An unreadable file
  // becomes an empty vector.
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
  // The drag starts once, outside the loop; each timed step is one mouse move with the button
  // held.
  im.CropMouseDown(20, 20);
  int step = 0;
  for (auto _ : s) {
    ++step;
    // The corner alternates between (201, 149) and (200, 150), so the crop differs at every step.
    im.CropMouseMove(200 + step % 2, 150 - step % 2);
  }
  im.CropMouseUp();
  // The mouse travels only about 180 units, so a width of 2000 or more must be in pixels of the
  // 4000-pixel source.
  if (im.CropRect.Width < 2000) s.SkipWithError("the crop did not follow the drag");
}
BENCHMARK(BM_CropDragStepOnTwelveMegapixels)->Unit(benchmark::kMillisecond);

// --- Against ImageMagick's convert ------------------------------------------------------

constexpr const char* kHowTheWorkDiffers =
    "  both whole processes, their starts included: ours (picture_reader) decodes all 12 megapixels with libjpeg,\n"
    "  fits them to 256 x 192 bilinearly and dithers them with Floyd-Steinberg onto the 15 Spectrum colours within\n"
    "  the screen's 8 x 8 attribute cells (two colours a cell), as the importer window opens a picture; convert\n"
    "  decodes in full, resizes with its default filter to 256 x 192 and remaps with Floyd-Steinberg onto the same\n"
    "  15 colours with no attribute cells, written as PPM.\n";

// Set by the benchmark below and handed to RunWithGoals by address, as the text does not exist
// until the benchmarks have run.
std::string convertSummary;
bool convertFailed = false;
// The measure of its row.
constexpr const char* kConvertRow = "12 MP JPEG to a Floyd-Steinberg screen, whole process against whole process";

// Prepares a palette file and the JPEG, times three commands in turn for seven rounds, then turns
// the medians and the ratio into the summary text and its row. A failed run sets convertFailed and
// the rounds go on.
void BM_FloydSteinbergOpenAgainstConvert(benchmark::State& s) {
  // ImageMagick's own convert (not a stand-in of the same name).
  const std::string convert = "/usr/bin/convert";
  // The process id in the name keeps two benches running at once out of each other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("talvoc_bench_convert_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The 15 colours as a picture for -remap.
  const std::string palette = (dir / "palette.ppm").string();
  {
    // A binary PPM header for 15 x 1 pixels with a maximum of 255; 15 * 3 = 45 bytes of colour
    // follow.
    std::string ppm = "P6\n15 1\n255\n";
    const auto& colours = ImportPalette();
    for (int i = 0; i < 16; ++i) {
      if (i == 8) continue;  // bright black is black
      ppm += static_cast<char>(platform::RedOf(colours[i]));
      ppm += static_cast<char>(platform::GreenOf(colours[i]));
      ppm += static_cast<char>(platform::BlueOf(colours[i]));
    }
    platform::WriteFileAtomic(palette, ppm);
  }
  const std::string out = (dir / "out.ppm").string();
  // Fetched here so that the JPEG exists before the first process is timed.
  const std::string& jpeg = BigJpeg();
  // The opening process is a program of its own beside this one.
  const std::string reader = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "picture_reader").string();
  // Each round adds one sample to each list, so equal positions come from the same round.
  std::vector<double> ours, peer, peerStart;
  for (auto _ : s) {
    // Running the commands in turn spreads slow spells of the computer over all of them.
    for (int round = 0; round < 7; ++round) {
      bool ok = false;
      // RunProcess sets ok afresh on each call, so one flag can be reused while convertFailed
      // remembers a failure from any round.
      ours.push_back(RunProcess({reader, jpeg}, &ok));
      if (!ok) convertFailed = true;

      std::error_code ec;
      // Any size read below is then that of this round's output, not an older one. The first round
      // has nothing to delete, which is no error for remove.
      std::filesystem::remove(out, ec);
      peer.push_back(RunProcess({convert, jpeg, "-resize", "256x192", "-dither", "FloydSteinberg", "-remap", palette,
                                 "ppm:" + out},
                                &ok));
      // 256 x 192 pixels of 3 bytes and the header.
      if (!ok || std::filesystem::file_size(out, ec) < 256 * 192 * 3) convertFailed = true;
      // What convert's start alone costs: the palette picture copied.
      peerStart.push_back(RunProcess({convert, palette, "ppm:" + out}, &ok));
      if (!ok) convertFailed = true;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  // The median keeps a single slow run from moving the result.
  const double o = Median(ours), p = Median(peer), ps = Median(peerStart);
  const talvoc::bench::Figure ratio = talvoc::bench::RatioFigure(ours, peer);
  char line[400];
  std::snprintf(line, sizeof line,
                "12-megapixel JPEG to a Floyd-Steinberg Spectrum screen, whole processes, median of %zu interleaved "
                "runs: ours %.0f ms, convert %.0f ms (of which about %.0f ms its start alone), ours/convert %.2f "
                "(%.2f-%.2f)\n",
                ours.size(), o * 1e3, p * 1e3, ps * 1e3, ratio.value, ratio.low, ratio.high);
  // A ratio of at most 1 means that our process takes no longer than convert.
  talvoc::bench::Row row{kConvertRow, talvoc::bench::TimeText(o), talvoc::bench::TimeText(p) + " convert",
                         talvoc::bench::RatioOf(ratio.value), ratio, talvoc::bench::AtMost(1, "at most 1")};
  convertSummary = std::string(line) + kHowTheWorkDiffers + talvoc::bench::RowText(row);
  s.counters["ours_ms"] = o * 1e3;
  s.counters["convert_ms"] = p * 1e3;
  // Reported last, so the summary and the counters are filled in even when a run failed.
  if (convertFailed) s.SkipWithError("a conversion did not give a picture (is ImageMagick installed?)");
}
// One iteration is enough, as it already holds seven rounds. Real time is needed because the work
// happens in child processes, whose CPU time is not counted as this one's.
BENCHMARK(BM_FloydSteinbergOpenAgainstConvert)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  using talvoc::bench::Goal;
  std::vector<Goal> goals;
  // The names follow the library's pattern for arguments, so method 0 is BM_SliderStep/0.
  for (int method = 0; method < kDitherMethods; ++method)
    goals.push_back({"BM_SliderStep/" + std::to_string(method),
                     std::string("Importer: one slider step, ") + kDitherNames[method], 5e-3});
  goals.push_back({"BM_OpenTwelveMegapixelJpeg", "Importer: 12 MP JPEG opened to its first preview", 400e-3,
                   "BM_DecodeTwelveMegapixelJpegPeer", "libjpeg decoding alone"});
  goals.push_back({"BM_CropDragStepOnTwelveMegapixels", "Importer: one crop-drag preview step on 12 MP", 25e-3});
  // The comparison with convert has no entry in goals: its row comes with the summary text, and
  // its measure is passed separately.
  return talvoc::bench::RunWithGoals(argc, argv, goals, &convertSummary, &convertFailed, {kConvertRow});
}
