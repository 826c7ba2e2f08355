// The picture decoders against netpbm's and ImageMagick's own readers, on
// fixtures those tools make from one synthetic picture; hand-made BMPs for
// what the tools do not write; and damaged, cut and oversized files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "core/testdata.h"
#include "files/test_util.h"
#include "graphics/picture_decode.h"
#include "platform/file_io.h"

namespace talvoc::graphics {
namespace {

using platform::TFastDIB;
using talvoc::test::FuzzRounds;
using talvoc::test::FindTool;
using talvoc::test::Mutate;
using talvoc::test::RunTool;
using talvoc::test::TempDir;

constexpr int kW = 37, kH = 23;  // odd sizes: every row of every depth is padded

std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
  return platform::ReadWholeFile(p).value_or(std::vector<uint8_t>{});
}

// A picture with many colours and gradients, as a binary PPM.
std::string BasePicture() {
  std::ostringstream out;
  out << "P6\n" << kW << " " << kH << "\n255\n";
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) out << static_cast<char>(x * 7) << static_cast<char>(y * 11) << static_cast<char>(x * y);
  return out.str();
}

// A binary PPM (maxval 255) as 0xFFRRGGBB pixels, rows from the top.
std::vector<uint32_t> ParsePpm(const std::string& text, int& w, int& h) {
  std::istringstream in(text);
  std::string magic;
  int maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  std::vector<uint32_t> pixels;
  if (magic != "P6" || maxval != 255) return pixels;
  for (int i = 0; i < w * h; ++i) {
    const int r = in.get(), g = in.get(), b = in.get();
    if (!in) return {};
    pixels.push_back(platform::Rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
  }
  return pixels;
}

std::vector<uint32_t> PixelsOf(const TFastDIB& dib) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < dib.Height(); ++y)
    for (int x = 0; x < dib.Width(); ++x) pixels.push_back(dib.ScanLine32(y)[x] | 0xFF000000u);
  return pixels;
}

struct ToolFixture {
  const char* file;  // its extension picks the decoder
  const char* make;  // run in the fixture folder; base.ppm, q16.ppm, q200.ppm and mask.pgm exist
  const char* reference;  // a command printing the file as a binary PPM of maxval 255
};

const ToolFixture kToolFixtures[] = {
    {"rgb.png", "pnmtopng base.ppm > rgb.png", "pngtopnm rgb.png"},
    {"grey.png", "ppmtopgm base.ppm | pnmtopng > grey.png", "pngtopnm grey.png | ppmtoppm"},
    {"bilevel.png", "ppmtopgm base.ppm | pgmtopbm | pnmtopng > bilevel.png", "pngtopnm bilevel.png | ppmtoppm"},
    {"palette.png", "pnmtopng q16.ppm > palette.png", "pngtopnm palette.png"},
    {"deep.png", "convert base.ppm -depth 16 PNG48:deep.png", "pngtopnm deep.png | pnmdepth 255"},
    {"interlaced.png", "pnmtopng -interlace base.ppm > interlaced.png", "pngtopnm interlaced.png"},
    {"alpha.png", "pnmtopng -alpha=mask.pgm base.ppm > alpha.png", "pngtopnm alpha.png"},
    {"baseline.jpg", "pnmtojpeg base.ppm > baseline.jpg", "jpegtopnm baseline.jpg"},
    {"progressive.jpeg", "pnmtojpeg --progressive base.ppm > progressive.jpeg", "jpegtopnm progressive.jpeg"},
    {"grey.jpg", "ppmtopgm base.ppm | pnmtojpeg > grey.jpg", "jpegtopnm grey.jpg | ppmtoppm"},
    {"plain.gif", "ppmtogif q16.ppm > plain.gif", "giftopnm plain.gif"},
    {"interlaced.gif", "ppmtogif -interlace q200.ppm > interlaced.gif", "giftopnm interlaced.gif"},
    {"b1.bmp", "convert base.ppm -colors 2 -type Palette BMP3:b1.bmp", "bmptopnm b1.bmp | ppmtoppm"},
    {"b4.bmp", "convert q16.ppm -type Palette BMP3:b4.bmp", "bmptopnm b4.bmp"},
    {"b8.bmp", "convert q200.ppm -type Palette -compress None BMP3:b8.bmp", "bmptopnm b8.bmp"},
    {"b16.bmp", "convert base.ppm -define bmp:subtype=RGB565 BMP:b16.bmp", "bmptopnm b16.bmp"},
    {"b24.bmp", "convert base.ppm BMP3:b24.bmp", "bmptopnm b24.bmp"},
    {"b32.bmp", "convert base.ppm -alpha set -define bmp:format=bmp4 BMP:b32.bmp", "bmptopnm b32.bmp"},
    // ImageMagick fills RLE rows to their padded length, which bmptopnm refuses.
    {"rle8.bmp", "convert q200.ppm -type Palette -compress RLE BMP3:rle8.bmp", "convert rle8.bmp ppm:-"},
    {"core.bmp", "ppmtobmp -os2 -bpp=8 q200.ppm > core.bmp", "bmptopnm core.bmp"},
};

// FNV-1a, for the name of the fixtures' folder.
uint64_t Hash(uint64_t h, std::string_view bytes) {
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

const char* const kTools[] = {"pnmtopng", "pngtopnm", "pnmtojpeg", "jpegtopnm", "ppmtogif", "giftopnm", "bmptopnm",
                              "ppmtobmp", "pnmquant", "convert", "ppmtopgm", "pnmdepth", "ppmtoppm", "pgmtopbm"};

// The fixtures and each one's reference (<file>.ref, .ref.err, .ref.status)
// are made once for the build, beside the test program, and shared by every
// process that runs these tests (ctest runs each test in its own): the
// folder's name holds a hash of the commands, the base picture and the tools'
// files, so a change to any of them makes a new one. The first process makes
// it while the others wait on a lock; a folder whose tools failed is not
// shared but kept by its process alone, so the tests fail as they would.
class ToolFixtures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string key;
    for (const char* tool : kTools) {
      const std::string path = FindTool(tool);
      if (path.empty()) missing_ += std::string(" ") + tool;
      std::error_code ec;
      key += path + std::to_string(std::filesystem::file_size(path, ec)) +
             std::to_string(std::filesystem::last_write_time(path, ec).time_since_epoch().count());
    }
    if (!missing_.empty()) return;
    const std::string base = BasePicture();
    key += base + kPrepare;
    for (const ToolFixture& f : kToolFixtures) key += std::string(f.file) + f.make + f.reference;
    char name[40];
    std::snprintf(name, sizeof name, "picture_tools-%016llx", static_cast<unsigned long long>(Hash(0xCBF29CE484222325ull, key)));
    std::error_code ec;
    const std::filesystem::path shared = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "shared_fixtures";
    std::filesystem::create_directories(shared, ec);
    const int lock = ::open((shared / (std::string(name) + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    if (std::filesystem::exists(shared / name / "made")) {
      dir_ = shared / name;
    } else {
      private_ = new TempDir;
      dir_ = private_->path();
      Make(base);
      // Shared only when every fixture was made and read back.
      bool whole = true;
      for (const ToolFixture& f : kToolFixtures)
        whole = whole && !Fixture(f.file).empty() && ReadText(f.file + std::string(".ref.status")) == "0\n";
      if (whole && lock >= 0) {
        std::ofstream(dir_ / "made") << "made\n";
        std::filesystem::rename(dir_, shared / name, ec);
        if (!ec) {
          std::filesystem::create_directories(dir_, ec);  // for the TempDir to remove
          dir_ = shared / name;
        }
      }
    }
    if (lock >= 0) ::close(lock);
  }
  static void TearDownTestSuite() {
    delete private_;
    private_ = nullptr;
  }

  static constexpr const char* kPrepare =
      "pnmquant 16 base.ppm > q16.ppm && pnmquant 200 base.ppm > q200.ppm && ppmtopgm base.ppm > mask.pgm";

  // All the tools' runs in one shell.
  static void Make(const std::string& base) {
    std::ofstream(dir_ / "base.ppm", std::ios::binary) << base;
    std::string script = "cd '" + dir_.string() + "'\n" + kPrepare + "\n";
    for (const ToolFixture& f : kToolFixtures) script += std::string(f.make) + "\n";
    for (const ToolFixture& f : kToolFixtures)
      script += std::string("{ ") + f.reference + "; } > " + f.file + ".ref 2> " + f.file + ".ref.err; echo $? > " +
                f.file + ".ref.status\n";
    RunTool(script);
  }

  static std::vector<uint8_t> Fixture(const std::string& name) { return ReadAll(dir_ / name); }
  static std::string ReadText(const std::string& name) {
    const std::vector<uint8_t> bytes = Fixture(name);
    return std::string(bytes.begin(), bytes.end());
  }

  static std::filesystem::path dir_;
  static TempDir* private_;
  static std::string missing_;
};
std::filesystem::path ToolFixtures::dir_;
TempDir* ToolFixtures::private_ = nullptr;
std::string ToolFixtures::missing_;

std::string Extension(const std::string& name) { return name.substr(name.rfind('.')); }

TEST_F(ToolFixtures, DecodedPixelsEqualTheToolsOwnReaders) {
  if (!missing_.empty()) MISSING_TEST_INPUT() << "tools missing:" << missing_;
  for (const ToolFixture& f : kToolFixtures) {
    SCOPED_TRACE(f.file);
    const std::vector<uint8_t> bytes = Fixture(f.file);
    ASSERT_FALSE(bytes.empty()) << "the tool made no file";
    const std::string ref = f.file + std::string(".ref");
    ASSERT_EQ(ReadText(ref + ".status"), "0\n") << ReadText(ref + ".err");
    int w = 0, h = 0;
    const std::vector<uint32_t> expected = ParsePpm(ReadText(ref), w, h);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kW * kH));
    TFastDIB picture;
    std::string error;
    ASSERT_TRUE(DecodePicture(bytes, Extension(f.file), picture, error)) << error;
    EXPECT_EQ(picture.Bpp(), 32);
    EXPECT_FALSE(picture.BottomUp());
    EXPECT_EQ(PixelsOf(picture), expected);
  }
}

// Every fixture cut short is refused; with random damage it decodes or is
// refused, never crashes (the sanitizer build runs this ten times longer).
TEST_F(ToolFixtures, FuzzCutAndDamagedFilesAreRefusedSafely) {
  if (!missing_.empty()) MISSING_TEST_INPUT() << "tools missing:" << missing_;
  std::mt19937 rng(21);
  for (const ToolFixture& f : kToolFixtures) {
    SCOPED_TRACE(f.file);
    const std::vector<uint8_t> bytes = Fixture(f.file);
    ASSERT_FALSE(bytes.empty());
    const std::string ext = Extension(f.file);
    // A GIF's closing trailer byte is not needed for its first picture.
    const size_t whole = ext == ".gif" ? bytes.size() - 1 : bytes.size();
    TFastDIB picture;
    std::string error;
    for (size_t cut = 0; cut < whole; cut += std::max<size_t>(1, whole / 97)) {
      const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_FALSE(DecodePicture(part, ext, picture, error)) << "cut at " << cut;
      EXPECT_TRUE(picture.Empty());
    }
    for (size_t cut = whole - std::min<size_t>(whole, 8); cut < whole; ++cut)
      EXPECT_FALSE(DecodePicture(std::span(bytes.data(), cut), ext, picture, error)) << "cut at " << cut;
    for (int round = 0; round < FuzzRounds(150); ++round) {
      const std::vector<uint8_t> damaged = Mutate(bytes, rng);
      if (DecodePicture(damaged, ext, picture, error)) {
        EXPECT_TRUE(PictureSizeAllowed(static_cast<uint64_t>(picture.Width()), static_cast<uint64_t>(picture.Height())));
      }
    }
  }
}

// --- Hand-made BMPs --------------------------------------------------------------------

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v)), b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, v & 0xFFFF), Put16(b, v >> 16); }

// A file header and 40-byte info header; the colour table and pixels follow.
std::vector<uint8_t> BmpHead(int32_t w, int32_t h, int bits, uint32_t compression, uint32_t colours,
                             uint32_t pixelOffset) {
  std::vector<uint8_t> b{'B', 'M'};
  Put32(b, 0), Put32(b, 0), Put32(b, pixelOffset);
  Put32(b, 40), Put32(b, static_cast<uint32_t>(w)), Put32(b, static_cast<uint32_t>(h)), Put16(b, 1), Put16(b, bits);
  Put32(b, compression), Put32(b, 0), Put32(b, 0), Put32(b, 0), Put32(b, colours), Put32(b, 0);
  return b;
}

TEST(HandMadeBmp, TopDownRowsComeFirst) {
  // 2 x 2, 24 bits, height -2: the first stored row is the top one.
  std::vector<uint8_t> b = BmpHead(2, -2, 24, 0, 0, 54);
  for (uint8_t v : {0, 0, 255, 0, 255, 0, 0, 0}) b.push_back(v);        // red, green, padding
  for (uint8_t v : {255, 0, 0, 255, 255, 255, 0, 0}) b.push_back(v);    // blue, white, padding
  TFastDIB picture;
  std::string error;
  ASSERT_TRUE(DecodeBmp(b, picture, error)) << error;
  EXPECT_EQ(PixelsOf(picture), (std::vector<uint32_t>{platform::Rgb(255, 0, 0), platform::Rgb(0, 255, 0),
                                                      platform::Rgb(0, 0, 255), platform::Rgb(255, 255, 255)}));
}

TEST(HandMadeBmp, Rle4RunsAbsoluteRunsAndDeltas) {
  // 6 x 3, four colours. Bottom row: a run of 5 alternating 1 and 2, then
  // index 3. Middle row: a delta of (2, 0), then an absolute run 3, 1, 2.
  // The top row is left out by the end-of-bitmap mark (index 0).
  std::vector<uint8_t> b = BmpHead(6, 3, 4, 2, 4, 54 + 16);
  const uint32_t table[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  for (uint32_t c : table) Put32(b, c);  // blue, green, red, 0 as bytes
  for (uint8_t v : {5, 0x12, 1, 0x30, 0, 0, 0, 2, 2, 0, 0, 3, 0x31, 0x20, 0, 0, 0, 1}) b.push_back(v);
  TFastDIB picture;
  std::string error;
  ASSERT_TRUE(DecodeBmp(b, picture, error)) << error;
  auto c = [&](int i) { return platform::Rgb(static_cast<uint8_t>(table[i] >> 16), static_cast<uint8_t>(table[i] >> 8),
                                             static_cast<uint8_t>(table[i])); };
  EXPECT_EQ(PixelsOf(picture), (std::vector<uint32_t>{c(0), c(0), c(0), c(0), c(0), c(0),  //
                                                      c(0), c(0), c(3), c(1), c(2), c(0),  //
                                                      c(1), c(2), c(1), c(2), c(1), c(3)}));
  // Cut before the end-of-bitmap mark: refused.
  b.resize(b.size() - 2);
  EXPECT_FALSE(DecodeBmp(b, picture, error));
}

// Sizes and counts that would make a reader allocate or read too much are
// refused before any pixel is touched.
TEST(HandMadeBmp, HostileHeadersAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> tooWide = BmpHead(16385, 1, 24, 0, 0, 54);
  std::vector<uint8_t> tooMany = BmpHead(16384, 4097, 24, 0, 0, 54);
  std::vector<uint8_t> hugeFlipped = BmpHead(16384, -16384, 24, 0, 0, 54);
  std::vector<uint8_t> badCount = BmpHead(1, 1, 4, 0, 17, 54 + 68);
  std::vector<uint8_t> badOffset = BmpHead(1, 1, 24, 0, 0, 0x7FFFFFF0);
  std::vector<uint8_t> rleTopDown = BmpHead(1, -1, 8, 1, 1, 58);
  std::vector<uint8_t> shortPixels = BmpHead(4, 4, 24, 0, 0, 54);
  std::vector<uint8_t> negativeWidth = BmpHead(-4, 4, 24, 0, 0, 54);
  std::vector<uint8_t> badHeader = BmpHead(4, 4, 24, 0, 0, 54);
  badHeader[14] = 41;
  for (std::vector<uint8_t>* b : {&tooWide, &tooMany, &hugeFlipped, &badCount, &badOffset, &rleTopDown, &negativeWidth,
                                  &badHeader})
    b->resize(b->size() + 128, 0);
  shortPixels.resize(shortPixels.size() + 47, 0);  // needs 48
  const Case cases[] = {{"16385 wide", tooWide},         {"over 64 megapixels", tooMany},
                        {"top-down 16384 square", hugeFlipped}, {"17 colours at 4 bits", badCount},
                        {"pixels past the end", badOffset}, {"top-down RLE", rleTopDown},
                        {"pixels cut short", shortPixels},  {"negative width", negativeWidth},
                        {"unknown header size", badHeader}};
  for (const Case& c : cases) {
    TFastDIB picture;
    std::string error;
    EXPECT_FALSE(DecodeBmp(c.bytes, picture, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(PictureLimits, OversizedPngAndGifAreRefusedFromTheirHeaders) {
  // A PNG signature and IHDR of 16385 x 1, and a GIF screen of 16385 x 1
  // with one 1 x 1 frame: the decoders stop at the header.
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                           0,    0,   0x40, 0x01, 0, 0, 0, 1, 8, 2, 0, 0, 0};
  uint32_t crc = 0xFFFFFFFFu;  // over the chunk type and data
  for (size_t i = 12; i < png.size(); ++i) {
    crc ^= png[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc ^= 0xFFFFFFFFu;
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(crc >> shift));
  std::vector<uint8_t> gif{'G', 'I', 'F', '8', '9', 'a', 0x01, 0x40, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                           ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, ';'};
  TFastDIB picture;
  std::string error;
  EXPECT_FALSE(DecodePng(png, picture, error));
  EXPECT_EQ(error, "Picture too large: 16385 x 1 pixels (the limit is 16384 pixels a side and 67108864 pixels in all)");
  EXPECT_FALSE(DecodeGif(gif, picture, error));
  EXPECT_EQ(error, "Picture too large: 16385 x 1 pixels (the limit is 16384 pixels a side and 67108864 pixels in all)");
  gif[7] = 0;  // 1 wide: the same file decodes
  gif[6] = 1;
  EXPECT_TRUE(DecodeGif(gif, picture, error)) << error;
  EXPECT_EQ(picture.Width(), 1);
  EXPECT_FALSE(DecodePicture(gif, ".tif", picture, error));
}

}  // namespace
}  // namespace talvoc::graphics
