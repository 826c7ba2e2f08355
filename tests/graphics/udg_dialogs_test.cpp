// The checks of the new-set, graphics grab and memory block dialogs, with a
// plain number reader in place of the evaluator, and once with the real one.
#include "graphics/udg_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "basic/evaluator.h"
#include "core/machine.h"
#include "basic/spectrum48.h"
#include "core/booted_spectrum.h"
#include "emulation/headless.h"

namespace talvoc::graphics {
namespace {

// Numbers and "a-b" only; anything else is the default.
long double Plain(std::string_view text, int def) {
  if (text.empty()) return def;
  // strtold needs a terminated string, which a string_view does not promise, so the text is copied
  // first.
  const std::string s(text);
  char* end = nullptr;
  const long double a = std::strtold(s.c_str(), &end);
  if (end == s.c_str()) return def;
  // A minus here follows a complete number: "65535-167" gives 65368. A leading minus was already
  // taken by strtold, so "-1" stays a plain negative number.
  if (*end == '-') {
    char* end2 = nullptr;
    const long double b = std::strtold(end + 1, &end2);
    return *end2 ? def : a - b;
  }
  return *end ? def : a;
}

// FailedBox is 0 for the count, 1 for the width, 2 for the height and -1 when all pass. The count
// may be 1 to 256 and the height at most 9999. Empty or unreadable text yields a default that the
// box refuses. Only single boxes are judged here: 256 graphics of 9999 x 9999 pass, and
// UdgSet::NewSet refuses that total.
TEST(UdgDialogs, NewSetRanges) {
  const struct {
    const char *count, *width, *height;
    int failed;
  } cases[] = {
      {"21", "1", "8", -1}, {"0", "1", "8", 0},      {"257", "1", "8", 0}, {"256", "9999", "9999", -1},
      {"2", "", "8", 1},    {"2", "abc", "8", 1},    {"2", "1", "10000", 2}, {"2.4", "1", "8", -1},
  };
  for (const auto& c : cases) {
    const NewSetCheck r = CheckNewSet(Plain, c.count, c.width, c.height);
    EXPECT_EQ(r.FailedBox, c.failed) << c.count << " " << c.width << " " << c.height;
  }
  const NewSetCheck ok = CheckNewSet(Plain, "256", "2", "16");
  EXPECT_EQ(ok.GraphicCount, 256);
  EXPECT_EQ(ok.GraphicWidthBytes, 2);
  EXPECT_EQ(ok.GraphicHeightRows, 16);
}

// Boxes count from 0: address, count, width, height. Each mode checks only the boxes it uses: Send
// passes with a width and height of 0, and Format passes with address 70000 and a count of 0. An
// 8-byte graphic is accepted at 65527 and refused at 65528.
TEST(UdgDialogs, GrabChecksByArrangement) {
  const struct {
    GrabMode mode;
    const char *address, *count, *width, *height;
    int failed;
    const char* caption;
  } cases[] = {
      {GrabMode::Grab, "65527", "1", "1", "8", -1, ""},
      {GrabMode::Grab, "65528", "1", "1", "8", 0, "Invalid Address"},
      {GrabMode::Grab, "-1", "1", "1", "8", 0, "Invalid Address"},
      {GrabMode::Grab, "100", "0", "1", "8", 1, "Invalid Graphic Count"},
      {GrabMode::Grab, "100", "3", "0", "8", 2, "Invalid Data Format"},
      {GrabMode::Grab, "100", "3", "1", "", 3, "Invalid Data Format"},
      {GrabMode::Send, "100", "3", "0", "0", -1, ""},
      {GrabMode::Format, "70000", "0", "2", "16", -1, ""},
      {GrabMode::Format, "0", "1", "2", "0", 3, "Invalid Data Format"},
  };
  for (const auto& c : cases) {
    const GrabCheck r = CheckGrab(Plain, c.mode, c.address, c.count, c.width, c.height);
    EXPECT_EQ(r.FailedBox, c.failed) << c.address << " " << c.count << " " << c.width << " " << c.height;
    EXPECT_EQ(r.Caption, c.caption);
  }
  // 65535-167 is 65368, and 21 graphics of 8 bytes fill the 168 bytes from there to 65535.
  const GrabCheck r = CheckGrab(Plain, GrabMode::Grab, "65535-167", "21", "1", "8");
  EXPECT_EQ(r.FailedBox, -1);
  EXPECT_EQ(r.Address, 65368);
  EXPECT_EQ(CheckGrab(Plain, GrabMode::Grab, "1", "0", "1", "8").Text, "Number of graphics must be a minimum of 1");
}

// Size runs from 1 to 65535 and the address up to 65535. A block that passes may still run over
// the end of memory: 1000 bytes from 65000 are accepted, and only 65536 - 65000 = 536 are grabbed.
// The name shows the cut size, not the requested one.
TEST(UdgDialogs, MemoryBlockGrabberAndTheCutAt65535) {
  const struct {
    const char *address, *size;
    int failed;
  } cases[] = {{"0", "65535", -1}, {"0", "0", 1}, {"0", "65536", 1}, {"65536", "1", 0}, {"65000", "1000", -1}};
  for (const auto& c : cases) EXPECT_EQ(CheckBlockGrab(Plain, c.address, c.size).FailedBox, c.failed) << c.address;
  auto m = std::make_unique<Machine>();
  m->Memory[65000] = 7;
  m->Memory[65535] = 9;
  const BlockGrabCheck c = CheckBlockGrab(Plain, "65000", "1000");
  const GrabbedBlock b = GrabBlock(*m, c.Address, c.Size);
  EXPECT_EQ(b.Bytes.size(), 536u);
  EXPECT_EQ(b.Bytes.front(), 7);
  EXPECT_EQ(b.Bytes.back(), 9);
  EXPECT_EQ(b.Name, "Memory Block (65000, 536)");
  EXPECT_EQ(GrabBlock(*m, 0, 65535).Name, "Memory Block (0, 65535)");
}

// The dialogs read their boxes with the BASIC evaluator itself.
TEST(UdgDialogs, TheRealEvaluatorReadsExpressions) {
  std::string why;
  const auto rom = talvoc::testing::LoadRom48();
  auto zx = HeadlessSpectrum::Create(testing_rom::Images(), false, &why);
  // A missing ROM skips the test on a developer's machine but fails it under CI, where a skip
  // could go unnoticed.
  if (!zx || !rom) {
    if (std::getenv("CI")) FAIL() << "48K ROM not found: " << why;
    GTEST_SKIP() << "48K ROM not found: " << why;
  }
  ASSERT_TRUE(zx->BootToEditor());
  basic::ExpressionEvaluator evaluator(*rom);
  Machine& live = zx->M();
  // The lambda holds references to the evaluator and the live machine, so both must outlive each
  // check that calls it.
  const NumberEvaluator evaluate = [&](std::string_view text, int def) {
    return evaluator.EvaluateNumber(live, text, def);
  };
  const GrabCheck r = CheckGrab(evaluate, GrabMode::Grab, "65535-167", "3*7", "1", "8");
  EXPECT_EQ(r.FailedBox, -1);
  EXPECT_EQ(r.Address, 65368);
  EXPECT_EQ(r.Count, 21);
  EXPECT_EQ(CheckNewSet(evaluate, "", "1", "8").FailedBox, 0);
  // INT is a BASIC function that the plain reader cannot parse, so this count of 2 shows that the
  // ROM-based evaluator did the work.
  EXPECT_EQ(CheckNewSet(evaluate, "INT 2.7", "1", "8").GraphicCount, 2);
}

}  // namespace
}  // namespace talvoc::graphics
