// Windows that open by themselves, not at the user's command, on a real X
// server with a window manager: they leave the main window's title and menu
// bars in reach.
#include <algorithm>
#include <string>
#include <vector>

#include "files/tape.h"
#include "files/tape_image.h"
#include "platform/file_io.h"
#include "x_desktop.h"
#include "x_frames.h"

namespace talvoc::test {
namespace {

class UnaskedOnX : public XDesktop {
 protected:
  // The main window's frame from its top to its menu bar's bottom, on the
  // screen, as the window manager placed it.
  std::optional<XBox> MainBars() {
    const std::optional<XBox> frame = frames.FrameOf(Main().winId());
    const std::optional<XBox> area = frames.AreaOf(Main().winId());
    if (!frame || !area) return std::nullopt;
    const int barsBottom = area->y + Main().menuBar()->geometry().bottom() + 1;
    return XBox{frame->x, frame->y, frame->width, barsBottom - frame->y};
  }

  // The names of the program's windows stacked above the main window whose
  // frames cover its bars.
  std::vector<std::string> CoveringTheBars() {
    std::vector<std::string> covering;
    const std::optional<XBox> bars = MainBars();
    if (!bars) return {"(the main window has no frame)"};
    const std::vector<XInput::XWindow> stack = x.ClientWindows(true);
    const auto main = std::find(stack.begin(), stack.end(), Main().winId());
    if (main == stack.end()) return {"(the main window is not managed)"};
    for (auto w = main + 1; w != stack.end(); ++w) {
      const std::optional<XBox> frame = frames.FrameOf(*w);
      if (frame && frame->Overlaps(*bars)) covering.push_back(x.NameOf(*w));
    }
    return covering;
  }
};

// A tape of a CODE block attached with File > Attach Tape Image..., and
// MERGE "" typed into the listing: the header read opens the tape window by
// itself, while MERGE goes on looking for a program past the tape's end.
// The window leaves the main window's title and menu bars uncovered, and
// Run > Force BREAK is clicked there with the mouse: the machine stops.
TEST_F(UnaskedOnX, TheTapeWindowOpenedByALoadLeavesTheMenuBarInReach) {
  settings.ErrorNotify.fill(false);
  settings.Opt_Predictive = false;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  const std::vector<uint8_t> code(16, 0xC9);
  const auto entry = MakeCodeTapeEntry("code", 32768, code);
  ASSERT_TRUE(entry);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "code.tap", BuildTapImage(std::vector<TTapeEntry>{*entry})));
  fileUi.dialogAnswer = {true, {(dir / "code.tap").string()}, 0};
  Main().Item("ImportfromTapeImage1")->trigger();
  fileUi.dialogAnswer = {};
  ASSERT_EQ(Main().Emu().Zx().Tapes.TapeEntries.size(), 1u);

  ASSERT_TRUE(TypeLine("MERGE \"\""));
  x.Tap(XK_Return);
  ui::TForm* tape = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    tape = ui::TApplication::Instance().Made(QStringLiteral("TapeWindow"));
    return tape && tape->isVisible();
  })) << "the header read did not open the tape window";
  // Framed and mapped by the window manager, and where the program put it.
  ASSERT_TRUE(WaitFor([&] {
    const std::optional<XBox> frame = frames.FrameOf(tape->winId());
    const TRect placed = tape->Bounds();
    return x.OnScreen(tape->winId()) && frame &&
           TRect{frame->x, frame->y, frame->width, frame->height} == placed;
  })) << "the tape window's frame is not where the program put it: " << [&] {
    const std::optional<XBox> frame = frames.FrameOf(tape->winId());
    const TRect placed = tape->Bounds();
    std::string said = "placed " + std::to_string(placed.Left) + "," + std::to_string(placed.Top) + " " +
                       std::to_string(placed.Width) + "x" + std::to_string(placed.Height) + ", on screen " +
                       std::to_string(x.OnScreen(tape->winId()));
    if (frame)
      said += ", framed " + std::to_string(frame->x) + "," + std::to_string(frame->y) + " " +
              std::to_string(frame->width) + "x" + std::to_string(frame->height);
    return said;
  }();
  EXPECT_TRUE(M().CPU.Running && M().ProgramActive) << "MERGE stopped looking";
  // The display window comes to the front as the run starts, where the user
  // put it; the tape window that opened by itself keeps clear of the bars.
  const std::vector<std::string> covering = CoveringTheBars();
  EXPECT_EQ(std::count(covering.begin(), covering.end(), x.NameOf(tape->winId())), 0)
      << "the main window's bars are covered by the tape window";

  QMenu* run = OpenMenu(Main(), "Run1");
  ASSERT_TRUE(run) << "a click on the Run menu's title did not open it";
  QAction* forceBreak = Main().Item(QStringLiteral("ForceBREAK1"));
  ASSERT_TRUE(forceBreak->isEnabled());
  ClickItem(run, forceBreak);
  EXPECT_TRUE(WaitFor([&] { return !M().CPU.Running && !M().ProgramActive; })) << "Force BREAK did not stop MERGE";
  tape->close();
}

}  // namespace
}  // namespace talvoc::test
