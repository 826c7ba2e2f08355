// Image tabs, image files, the recent list and the transfers with the
// machine and the tape; read back by outside tools and by the real ROM.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "core/luts.h"
#include "files/rom_files.h"
#include "files/tape_image.h"
#include "graphics/paint_navigator.h"
#include "paint_fixture.h"
#include "platform/file_io.h"

namespace talvoc::graphics {
namespace {

using test::PaintBench;
using talvoc::test::TempDir;
using talvoc::test::RunTool;

std::vector<uint8_t> ReadAll(const std::filesystem::path& p) { return platform::ReadWholeFile(p).value_or(std::vector<uint8_t>{}); }

// A picture with a few set pixels and coloured cells.
void DrawSample(TScrImage& image) {
  for (int i = 0; i < 192; ++i) image.Pixel(i, i) = 1;
  image.Pixel(255, 0) = 1;
  image.Attrs[0] = 0x4A;  // BRIGHT, PAPER 1, INK 2
  image.Attrs[31 * 24 + 23] = 0x16;
}

TEST(PaintTabs, NewImagesCloseAndAskToSave) {
  PaintBench b;
  EXPECT_EQ(b.image().TabCaption, "Untitled1");
  EXPECT_EQ(b.paint.Caption, "ZOVODO$ Vavivevi - Untitled1  [1:1]");
  EXPECT_FALSE(b.paint.CloseScrImage(0));  // the last tab stays
  b.paint.NewScrImage();
  EXPECT_EQ(b.paint.CurrentTab, 1);
  EXPECT_EQ(b.image().Attrs[100], kBlankAttr);
  EXPECT_EQ(b.image().Relayout, 1);

  // A modified tab asks; Cancel, and Yes with a cancelled save dialog, keep it.
  b.image().Modified = 1;
  b.image().FileName = "/x/pic.scr";
  b.ui.answer = MessageResult::Cancel;
  EXPECT_FALSE(b.paint.CloseScrImage(1));
  ASSERT_EQ(b.ui.questions.size(), 1u);
  EXPECT_EQ(b.ui.questions[0].text, "Save changes to image \r'pic'?");
  EXPECT_EQ(b.ui.questions[0].caption, "Save changes?");
  b.image().FileName.clear();
  b.ui.answer = MessageResult::Yes;
  EXPECT_FALSE(b.paint.CloseScrImage(1));
  EXPECT_EQ(b.ui.dialogs.size(), 1u);
  EXPECT_EQ(b.ui.dialogs[0].Title, "Save Screen Image as...");
  EXPECT_EQ(b.paint.ImageCount(), 2);
  b.ui.answer = MessageResult::No;
  EXPECT_TRUE(b.paint.CloseScrImage(1));
  EXPECT_EQ(b.paint.ImageCount(), 1);
  EXPECT_EQ(b.paint.CurrentTab, 0);
  EXPECT_EQ(b.paint.Caption, "ZOVODO$ Vavivevi - Untitled1  [1:1]");
}

TEST(PaintFiles, TvcHeaderAndRawScreens) {
  PaintBench b;
  TempDir dir;
  DrawSample(b.image());
  ScreenBytes packed;
  b.paint.PackScreenBytes(0, packed);
  EXPECT_EQ(packed, ScreenBytesOf(b.image()));

  const std::string tvc = (dir / "abcde.tvc").string();
  b.image().Modified = 1;
  b.image().FileName = tvc;
  ASSERT_TRUE(b.paint.SaveImage(0, false));
  EXPECT_EQ(b.image().Modified, 0);
  std::vector<uint8_t> file = ReadAll(tvc);
  ASSERT_EQ(file.size(), 17u + 6912u);
  const std::vector<uint8_t> header(file.begin(), file.begin() + 17);
  EXPECT_EQ(header, (std::vector<uint8_t>{' ', 'a', 'b', 'c', 'd', 'e', ' ', ' ', ' ', ' ', ' ', 0x00, 0x1B, 0x00,
                                          0x40, ' ', ' '}));
  EXPECT_EQ(b.transfer.TransferHeader, header);
  EXPECT_TRUE(std::equal(packed.begin(), packed.end(), file.begin() + 17));

  // Raw names: .SCR enters the recent list, .bin does not.
  for (const char* name : {"shot.SCR", "shot.bin", "noext"}) {
    b.transfer.TransferFileName = (dir / name).string();
    ASSERT_TRUE(b.paint.SaveScrImage(0)) << name;
    EXPECT_EQ(ReadAll(dir / name), std::vector<uint8_t>(packed.begin(), packed.end())) << name;
  }
  EXPECT_EQ(b.paint.RecentFiles, (std::vector<std::string>{(dir / "shot.SCR").string()}));
}

// A floating selection goes into the packed screen as it would merged into
// the picture first: whole bytes and the odd pixels at its edges, its mask's
// holes, the parts off the screen and its cells' attributes.
TEST(PaintFiles, PackedSelectionEqualsTheMergedPicture) {
  struct Case {
    int x, y, width, height;
  } cases[] = {{0, 0, 256, 192}, {3, 5, 37, 20}, {8, 16, 64, 8}, {-5, -3, 20, 11}, {250, 185, 17, 19}, {1, 0, 7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
    PaintBench b;
    DrawSample(b.image());
    TScrImage& image = b.image();
    image.HasSelection = 1;
    image.SelX = c.x, image.SelY = c.y, image.SelWidth = c.width, image.SelHeight = c.height;
    const size_t cells = static_cast<size_t>(c.width * c.height);
    image.SelMask.assign(cells, 1);
    image.SelPixels.assign(cells, 0);
    image.SelAttrs.assign(cells, 0);
    std::mt19937 rng(static_cast<unsigned>(c.x * 31 + c.width));
    for (size_t i = 0; i < cells; ++i) {
      image.SelMask[i] = rng() % 5 ? 1 : 0;  // holes keep the picture's pixel
      image.SelPixels[i] = rng() % 2 ? 1 : 0;
      image.SelAttrs[i] = static_cast<uint8_t>(rng());
    }
    TScrImage merged = image;
    MergeSelectionInto(image, true, b.paint.AttrMask, merged);
    ScreenBytes packed;
    b.paint.PackScreenBytes(0, packed);
    EXPECT_EQ(packed, ScreenBytesOf(merged));
  }
}

TEST(PaintFiles, OpenRules) {
  TempDir dir;
  std::mt19937 rng(7);
  ScreenBytes screen;
  for (uint8_t& v : screen) v = static_cast<uint8_t>(rng());
  auto write = [&](const std::string& name, std::vector<uint8_t> bytes) {
    ASSERT_TRUE(platform::WriteFileAtomic(dir / name, bytes));
  };
  auto blankAfter = [&](size_t n) {
    ScreenBytes e{};
    std::copy(screen.begin(), screen.begin() + static_cast<ptrdiff_t>(n), e.begin());
    std::fill(e.begin() + static_cast<ptrdiff_t>(std::max(n, kBitmapBytes)), e.end(), kBlankAttr);
    return e;
  };
  std::vector<uint8_t> tvc(17, ' ');
  tvc[11] = 100, tvc[12] = 0;  // the header's length: 100 bytes taken
  tvc.insert(tvc.end(), screen.begin(), screen.end());
  write("short.tvc", tvc);
  std::vector<uint8_t> longTvc(17, ' ');
  longTvc[11] = 0xFF, longTvc[12] = 0xFF;  // more than the file holds
  longTvc.insert(longTvc.end(), screen.begin(), screen.begin() + 3000);
  write("long.tvc", longTvc);
  write("pic.scr", std::vector<uint8_t>(screen.begin(), screen.end()));
  std::vector<uint8_t> big(screen.begin(), screen.end());
  big.resize(9000, 0x11);
  write("big.bin", big);
  write("stub.tvc", std::vector<uint8_t>(12, ' '));

  struct Case {
    std::string name;  // as typed
    std::string opened;
    ScreenBytes expected;
  };
  const Case cases[] = {
      {"short.tvc", "short.tvc", blankAfter(100)},
      {"long.tvc", "long.tvc", blankAfter(3000)},
      {"short", "short.tvc", blankAfter(100)},  // the default extension
      {"pic.scr", "pic.scr", screen},
      {"big.bin", "big.bin", screen},
  };
  for (const Case& c : cases) {
    PaintBench b;
    b.image().UndoList = {"earlier"};
    b.transfer.TransferFileName = (dir / c.name).string();
    b.paint.Open1Click(false);
    EXPECT_EQ(ScreenBytesOf(b.image()), c.expected) << c.name;
    EXPECT_EQ(b.image().Modified, 0);
    EXPECT_EQ(b.image().FileName, (dir / c.opened).string());
    EXPECT_EQ(b.image().TabCaption, c.opened);
    EXPECT_EQ(b.services.undoNames, (std::vector<std::string>{"Load Screen"}));
    EXPECT_TRUE(b.ui.messages.empty());
    EXPECT_EQ(b.paint.RecentFiles.size(), c.opened == "pic.scr" ? 1u : 0u);
  }
  // Refused: a missing file and a .tvc too short for its length; nothing changes.
  for (const char* name : {"missing.scr", "stub.tvc"}) {
    PaintBench b;
    b.transfer.TransferFileName = (dir / name).string();
    b.paint.Open1Click(false);
    ASSERT_EQ(b.ui.messages.size(), 1u) << name;
    EXPECT_EQ(b.ui.messages[0].caption, "File Error");
    EXPECT_EQ(b.image().Modified, 0);
    EXPECT_EQ(b.image().FileName, "");
    EXPECT_TRUE(b.services.undoNames.empty());
  }
  // The dialog: its title, and cancelling changes nothing.
  PaintBench b;
  b.paint.Open1Click(true);
  ASSERT_EQ(b.ui.dialogs.size(), 1u);
  EXPECT_EQ(b.ui.dialogs[0].Title, "Load screen image");
  EXPECT_EQ(b.image().Modified, 0);
}

TEST(PaintFiles, RecentListKeepsTenScreensWithoutDuplicates) {
  PaintBench b;
  for (int i = 0; i < 12; ++i) b.paint.AddRecentScreen("/p/" + std::to_string(i) + ".scr");
  b.paint.AddRecentScreen("/p/5.scr");
  b.paint.AddRecentScreen("/p/x.tvc");
  ASSERT_EQ(b.paint.RecentFiles.size(), 10u);
  EXPECT_EQ(b.paint.RecentFiles[0], "/p/5.scr");
  EXPECT_EQ(b.paint.RecentFiles[1], "/p/11.scr");
  EXPECT_EQ(std::count(b.paint.RecentFiles.begin(), b.paint.RecentFiles.end(), "/p/5.scr"), 1);
  EXPECT_EQ(b.paint.RecentFiles[9], "/p/2.scr");
}

// A failed write returns false with a File Error box (no report raised: the
// machine is not involved) and the image stays modified, for every format.
TEST(PaintFiles, FailedWritesReturnFalseAndKeepModified) {
  for (const char* ext : {".scr", ".tvc", ".bmp", ".gif"}) {
    PaintBench b;
    b.image().Modified = 1;
    b.image().FileName = std::string("/nonexistent-folder/x") + ext;
    EXPECT_FALSE(b.paint.SaveImage(0, false)) << ext;
    EXPECT_EQ(b.image().Modified, 1);
    ASSERT_EQ(b.ui.messages.size(), 1u) << ext;
    EXPECT_EQ(b.ui.messages[0].caption, "File Error");
  }
  PaintBench cancelled;
  cancelled.image().Modified = 1;
  EXPECT_FALSE(cancelled.paint.SaveImage(0, true));  // the dialog was cancelled
  EXPECT_EQ(cancelled.image().Modified, 1);
}

// Saving merges the selection into a copy: the image, its selection and the
// tools' scratch records are as they were (a pending curve keeps its
// snapshot).
TEST(PaintFiles, SavingWithASelectionChangesNothing) {
  PaintBench b;
  TempDir dir;
  TScrImage& image = b.image();
  image.HasSelection = 1;
  image.SelX = 250, image.SelY = 0, image.SelWidth = 10, image.SelHeight = 2;
  image.SelMask.assign(20, 1);
  image.SelPixels.assign(20, 1);
  image.SelAttrs.assign(20, 0x0A);
  b.paint.AttrMask = 1;  // INK only from the selection
  b.paint.ToolSnapshot.Pixel(9, 9) = 1;
  const TScrImage before = image;
  const auto snapshot = b.paint.ToolSnapshot.Pixels;

  b.transfer.TransferFileName = (dir / "sel.scr").string();
  ASSERT_TRUE(b.paint.SaveScrImage(0));
  EXPECT_EQ(image.Pixels, before.Pixels);
  EXPECT_EQ(image.Attrs, before.Attrs);
  EXPECT_EQ(image.SelPixels, before.SelPixels);
  EXPECT_EQ(image.HasSelection, 1);
  EXPECT_EQ(b.paint.ToolSnapshot.Pixels, snapshot);

  std::vector<uint8_t> file = ReadAll(dir / "sel.scr");
  ASSERT_EQ(file.size(), 6912u);
  EXPECT_EQ(file[31], 0x3F);        // x 250..255 of row 0: only the on-screen part
  EXPECT_EQ(file[256 + 31], 0x3F);  // row 1
  EXPECT_EQ(file[6144 + 31], 0x3A);  // INK 2 from the selection, PAPER 7 kept
  EXPECT_EQ(file[6144 + 30], kBlankAttr);
}

// --- Outside tools -------------------------------------------------------------------

// The frames of a P6 stream (giftopnm --image=all writes one after another).
std::vector<std::vector<uint32_t>> ReadPpms(const std::string& data, int& width, int& height) {
  std::vector<std::vector<uint32_t>> frames;
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  while (in >> magic >> width >> height >> maxval) {
    in.get();
    std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
    for (uint32_t& p : pixels) {
      unsigned char rgb[3];
      in.read(reinterpret_cast<char*>(rgb), 3);
      p = platform::Rgb(rgb[0], rgb[1], rgb[2]);
    }
    if (magic != "P6" || !in) break;
    frames.push_back(std::move(pixels));
  }
  return frames;
}

// What each pixel must show: the cell's INK or PAPER (BRIGHT adds 8).
std::vector<uint32_t> Expected(const ScrPaint& paint, const TScrImage& image, bool flashSwapped) {
  std::vector<uint32_t> out;
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint8_t a = image.CellAttr(x, y);
      int ink = a & 7, paper = (a >> 3) & 7;
      if (flashSwapped && (a & 128)) std::swap(ink, paper);
      const int bright = a & 64 ? 8 : 0;
      out.push_back(paint.Palette[static_cast<size_t>((image.Pixel(x, y) ? ink : paper) + bright)] | 0xFF000000u);
    }
  return out;
}

TEST(PaintToolsCheck, GifAndBmpDecodeToThePaletteColours) {
  REQUIRE_TOOL("giftopnm");
  REQUIRE_TOOL("identify");
  REQUIRE_TOOL("bmptopnm");
  PaintBench b;
  TempDir dir;
  DrawSample(b.image());
  const std::string plain = (dir / "plain.gif").string(), bmp = (dir / "plain.bmp").string();
  b.transfer.TransferFileName = plain;
  ASSERT_TRUE(b.paint.SaveScrImage(0));
  b.transfer.TransferFileName = bmp;
  ASSERT_TRUE(b.paint.SaveScrImage(0));
  b.image().Attrs[40] |= 128;  // one FLASH cell
  const std::string flash = (dir / "flash.gif").string();
  b.transfer.TransferFileName = flash;
  ASSERT_TRUE(b.paint.SaveScrImage(0));

  int w = 0, h = 0;
  auto gif = RunTool("giftopnm --image=all " + plain);
  ASSERT_EQ(gif.status, 0) << gif.err;
  auto frames = ReadPpms(gif.out, w, h);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 192);
  b.image().Attrs[40] &= 127;
  EXPECT_EQ(frames[0], Expected(b.paint, b.image(), false));

  auto bmpOut = RunTool("bmptopnm " + bmp);
  ASSERT_EQ(bmpOut.status, 0) << bmpOut.err;
  auto bmpFrames = ReadPpms(bmpOut.out, w, h);
  ASSERT_EQ(bmpFrames.size(), 1u);
  EXPECT_EQ(bmpFrames[0], Expected(b.paint, b.image(), false));

  b.image().Attrs[40] |= 128;
  gif = RunTool("giftopnm --image=all " + flash);
  ASSERT_EQ(gif.status, 0) << gif.err;
  frames = ReadPpms(gif.out, w, h);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], Expected(b.paint, b.image(), false));
  EXPECT_EQ(frames[1], Expected(b.paint, b.image(), true));
  EXPECT_NE(frames[0], frames[1]);
  auto delays = RunTool("identify -format \"%T \" " + flash);
  ASSERT_EQ(delays.status, 0) << delays.err;
  EXPECT_EQ(delays.out, "32 32 ");
}

TEST(PaintToolsCheck, SendToTapeListsAScreenCodeBlock) {
  REQUIRE_TOOL("tzxlist");
  PaintBench b;
  TempDir dir;
  DrawSample(b.image());
  TapeList tapes;
  b.paint.SendToTape(tapes);
  EXPECT_EQ(b.services.tapeShown, 1);
  EXPECT_EQ(b.services.tapeUpdates, 1);
  ASSERT_EQ(tapes.TapeEntries.size(), 1u);
  ScreenBytes packed;
  b.paint.PackScreenBytes(0, packed);
  EXPECT_EQ(b.transfer.FileBuffer, std::vector<uint8_t>(packed.begin(), packed.end()));
  EXPECT_EQ(b.transfer.TransferHeader, std::vector<uint8_t>(19, 128));
  const std::string tap = (dir / "t.tap").string();
  ASSERT_TRUE(SaveTapeImage(b.ui, tap, tapes.TapeEntries));
  auto list = RunTool("tzxlist " + tap);
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("Bytes: \"Unnamed   \""), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("16384, 6912"), std::string::npos) << list.out;
  EXPECT_EQ(talvoc::test::CountOf(list.out, "(PASS)"), 2u) << list.out;
}

TEST(PaintMachine, GrabAndSendTheScreenMemory) {
  PaintBench b;
  std::vector<uint8_t> memory(65536, 0);
  std::mt19937 rng(3);
  for (size_t i = 16384; i < 16384 + 6912; ++i) memory[i] = static_cast<uint8_t>(rng());
  b.paint.GrabFromDisplay(memory);
  EXPECT_TRUE(std::equal(memory.begin() + 16384, memory.begin() + 16384 + 6912, ScreenBytesOf(b.image()).begin()));
  EXPECT_EQ(b.image().Modified, 1);
  EXPECT_EQ(b.services.undoNames, (std::vector<std::string>{"Screen import"}));
  b.image().Pixel(0, 0) ^= 1;
  b.paint.SendToCurrentScreen(memory);
  EXPECT_TRUE(std::equal(memory.begin() + 16384, memory.begin() + 16384 + 6912, ScreenBytesOf(b.image()).begin()));
  EXPECT_EQ(memory[16383], 0);
  EXPECT_EQ(memory[16384 + 6912], 0);
  EXPECT_EQ(b.services.screensSent, 1);
}

// Saved here, loaded by the real ROM: LOAD "" CODE for the .tvc, LOAD "x.scr"
// SCREEN$ for the raw screen; the screen memory holds the packed bytes.
TEST(PaintMachine, RomLoadsWhatPaintSaves) {
  talvoc::test::RomFiles rom;
  if (!rom.zx) {
    if (std::getenv("CI")) FAIL() << "ROM images or the built data archive not found";
    GTEST_SKIP() << "ROM images or the built data archive not found";
  }
  PaintBench b;
  DrawSample(b.image());
  b.image().Attrs[77] = 0x9C;
  ScreenBytes packed;
  b.paint.PackScreenBytes(0, packed);
  const std::filesystem::path folder = std::filesystem::current_path();
  b.transfer.TransferFileName = (folder / "pic.tvc").string();
  ASSERT_TRUE(b.paint.SaveScrImage(0));
  b.transfer.TransferFileName = (folder / "x.scr").string();
  ASSERT_TRUE(b.paint.SaveScrImage(0));
  // The ROM prints its report in the lower screen (rows 22 and 23): the
  // rest must hold the packed bytes.
  auto upper = [](auto bytes) {
    std::string kept;
    for (size_t i = 0; i < kScreenBytes; ++i)
      if (i < kBitmapBytes ? PixelRows[i] < 176 : i < kBitmapBytes + 22 * 32) kept += static_cast<char>(bytes[i]);
    return kept;
  };
  auto screen = [&] { return upper(rom.Bytes(16384, 16384 + 6912)); };
  const std::string expected = upper(packed);

  rom.ui.dialogAnswer.Accepted = true;
  rom.ui.dialogAnswer.Files = {(folder / "pic.tvc").string()};
  ASSERT_TRUE(rom.Command("LOAD \"\" CODE"));
  EXPECT_EQ(screen(), expected);
  ASSERT_TRUE(rom.Command("CLS"));
  ASSERT_NE(screen(), expected);
  ASSERT_TRUE(rom.Command("LOAD \"x.scr\" SCREEN$"));
  EXPECT_EQ(screen(), expected);
}

}  // namespace
}  // namespace talvoc::graphics
