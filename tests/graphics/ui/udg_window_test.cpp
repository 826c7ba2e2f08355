// The UDG editor window, its dialogs and the animation preview as a user
// meets them: mouse and keys to the controls, dialogs answered through their
// own buttons, the main window's side played by a small fake.
#include "graphics/ui/udg_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <memory>

#include "core/machine.h"
#include "files/test_util.h"
#include "graphics/ui/anim_preview_window.h"
#include "graphics/ui/fast_img.h"
#include "graphics/ui/udg_dialogs.h"
#include "ide/ui/desktop_fixture.h"
#include "ui/ide_services.h"

namespace talvoc::ui {
namespace {

using talvoc::test::RecordingUi;
using Bytes = std::vector<uint8_t>;
namespace colour = graphics::udg_colour;

// Stands in for the main window behind IdeServices. It owns the machine and the recording UI,
// keeps what the editor hands over (exports, help pages) for the tests to read, and answers the
// remaining calls with nothing or null. There is no listing editor and no evaluator here, which is
// why the dialogs get their own Evaluate.
class FakeServices : public IdeServices {
 public:
  std::unique_ptr<Machine> machine = std::make_unique<Machine>();
  RecordingUi ui;
  std::string find;
  std::vector<std::string> help;
  // One call of ExportToBinaryWindow, with its arguments copied so they can be checked after the
  // call has returned.
  struct Export {
    std::string name;
    Bytes data;
    int type, address;
    std::string caption;
  };
  std::vector<Export> exports;
  TEditorFont font{};
  TSpectrumColours colours{};

  Machine& M() override { return *machine; }
  ide::ListingEditor* Editor() override { return nullptr; }
  basic::ExpressionEvaluator* Evaluator() override { return nullptr; }
  FileUi& Ui() override { return ui; }
  void UpdateMenu() override {}
  std::string& LastFindText() override { return find; }
  void ShowHelp(std::string_view page) override { help.emplace_back(page); }
  void AddLogLine(std::string_view) override {}
  void ShowLogWindow() override {}
  void FocusMainWindow() override {}
  void TypeIntoMachine(uint8_t) override {}
  const TEditorFont& EditorFont() override { return font; }
  const TSpectrumColours& Colours() override { return colours; }
  // Opens no window: it notes the arguments in call order and reports success, so the numbering of
  // object names can be read back from exports.
  bool ExportToBinaryWindow(const std::string& name, const Bytes& data, int type, int address,
                            const std::string& caption) override {
    exports.push_back({name, data, type, address, caption});
    return true;
  }
};

// Numbers only, as the dialogs' injected evaluator.
long double Plain(std::string_view text, int def) {
  // The view need not end in a zero byte, which strtold needs, so the text is copied first.
  const std::string s(text);
  char* end = nullptr;
  const long double v = std::strtold(s.c_str(), &end);
  // Text with anything left over after the number, such as "x", gives def. Empty text is tested by
  // itself because strtold would stop at once on the closing zero and look like a clean 0. A large
  // value such as 99999999999 parses well and is left for the dialog's own range check.
  return s.empty() || *end ? def : v;
}

// Gives each test a shown editor over a machine with known memory, together with the dialogs that
// the editor's commands open. A test queues its answer first and then calls the command, which
// does not return until the dialog has closed.
class UdgWindowTest : public ::testing::Test {
 protected:
  // The services come first because the windows use them, and memory and EmuState are set before
  // show() because the first show loads the graphics from memory.
  void SetUp() override {
    test::EnsureApp();
    SetServices(&services);
    // 13 is odd, so the 256 bytes of a page all differ, and i >> 8 shifts the pattern by one from
    // page to page. Neighbouring graphics therefore never look alike: address 65368 holds 119, and
    // the next graphic, at 65376, starts with 223.
    for (size_t i = 0; i < services.machine->Memory.size(); ++i)
      services.machine->Memory[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    // With esStarting the first show would leave the set blank and pending.
    services.machine->EmuState = esNormal;
    newSet = std::make_unique<TUDGNew>();
    grab = std::make_unique<TUDGGrabWindow>();
    preview = std::make_unique<TAnimPreviewWindow>();
    newSet->Evaluate = grab->Evaluate = Plain;
    window = std::make_unique<TUDGWindow>();
    window->resize(700, 480);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  // The editor goes while the services are still set. The dialogs are members and are destroyed
  // later, after the services have been cleared.
  void TearDown() override {
    window.reset();
    SetServices(nullptr);
  }

  // Answers the next modal dialog with fn once it shows.
  void Answer(std::function<void()> fn) { QTimer::singleShot(0, fn); }

  TFastIMG* img1() { return window->EditorImage(); }
  // Sends the move straight to the widget with the left button held, so it is handled before the
  // call returns and counts as part of a stroke.
  void Move(QWidget* w, QPoint p) {
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  // A drag out of the strip, delivered to the strip as the grabbed mouse.
  void DragFromStrip(int graphic, QWidget* target, QPoint at, Qt::MouseButton button) {
    TFastIMG* strip = window->StripImage();
    // The distance from one strip cell to the next: the graphic's pixels plus 7, so 15 x 15 for an
    // 8 x 8 graphic.
    const int cw = 8 * window->Set.GraphicWidth + 7, ch = window->Set.GraphicHeight + 7;
    const int index = graphic - 1;
    // A point 5 pixels inside the graphic's cell. With 16 columns graphic 3 is pressed at (35, 5),
    // and graphic 17, the first of the second row, at (5, 20).
    const QPoint from(index % window->Set.StripColumns * cw + 5, index / window->Set.StripColumns * ch + 5);
    QTest::mousePress(strip, button, Qt::NoModifier, from);
    const QPoint global = target->mapToGlobal(at);
    // Two moves: a short one that stays near the press, then one at the target. Both are given in
    // the strip's coordinates, which may lie far outside it when the target is another widget.
    for (QPoint g : {strip->mapToGlobal(from + QPoint(3, 3)), global}) {
      QMouseEvent move(QEvent::MouseMove, strip->mapFromGlobal(g), g, Qt::NoButton, button, Qt::NoModifier);
      QApplication::sendEvent(strip, &move);
    }
    // On a release the button is the one that changed and no longer counts as held, hence NoButton
    // for the buttons.
    QMouseEvent up(QEvent::MouseButtonRelease, strip->mapFromGlobal(global), global, button, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(strip, &up);
  }

  // Declared before the windows and so destroyed after them; the machine and the recorded messages
  // outlive everything that uses them.
  FakeServices services;
  std::unique_ptr<TUDGNew> newSet;
  std::unique_ptr<TUDGGrabWindow> grab;
  std::unique_ptr<TAnimPreviewWindow> preview;
  std::unique_ptr<TUDGWindow> window;
};

TEST_F(UdgWindowTest, TheFirstShowLoadsTheUdgsAndWaitsForAStartingMachine) {
  const Machine& m = *services.machine;
  EXPECT_FALSE(window->Set.InitPending);
  EXPECT_FALSE(window->Set.UndoAvailable);
  // 65368 to the end of memory is 168 bytes, that is 21 graphics of 8.
  EXPECT_EQ(window->Set.GraphicBytes, Bytes(m.Memory.begin() + 65368, m.Memory.end()));
  EXPECT_EQ(window->StatusLine(), QStringLiteral(" Editing 21 graphic(s) from address 65368-65535"));

  // A machine still starting: the blank set stays until the editor returns.
  TUDGWindow waiting(true);
  // Set before show(), since that is when the window decides whether it can load.
  services.machine->EmuState = esStarting;
  waiting.show();
  EXPECT_TRUE(waiting.Set.InitPending);
  EXPECT_EQ(waiting.Set.GraphicCount, 19);
  EXPECT_EQ(waiting.Set.GraphicBytes, Bytes(19 * 8, 0));
  services.machine->EmuState = esNormal;
  // The window is already visible, so the handler is called directly to play the editor's return.
  waiting.FormShow();
  EXPECT_FALSE(waiting.Set.InitPending);
  EXPECT_FALSE(waiting.Set.UndoAvailable);
  // The load fills the 19 graphics the window was built with, 152 bytes, and does not widen the
  // set to the 21 that memory could give. Nor does it count as a step to undo.
  EXPECT_EQ(waiting.Set.GraphicBytes, Bytes(m.Memory.begin() + 65368, m.Memory.begin() + 65368 + 19 * 8));
}

TEST_F(UdgWindowTest, EditorImageLayoutAndRedBoundaries) {
  window->EditorPanel()->resize(265, 249);
  // Eight cells of 28 pixels and a closing line make 224 + 1 = 225.
  EXPECT_EQ(img1()->geometry(), QRect(8, 8, 225, 225));
  EXPECT_EQ(window->CellWidth, 28);
  EXPECT_EQ(window->PreviewImage()->geometry(), QRect(247, 8, 10, 10));
  // The overlay preview sits below the 10-pixel preview with a gap of 8: 8 + 10 + 8 = 26.
  EXPECT_EQ(window->OverlayImage()->y(), 26);

  window->EditorPanel()->resize(400, 300);
  // Looks down the whole column x and tells whether a single red pixel is in it.
  const auto red = [&](int x) {
    for (int y = 0; y < img1()->Bitmap.Height(); ++y)
      if (img1()->Bitmap.Pixel(x, y) == colour::Red) return true;
    return false;
  };
  bool any = false;
  for (int x = 0; x < img1()->Bitmap.Width(); ++x) any = any || red(x);
  EXPECT_FALSE(any) << "one graphic: no boundary";
  window->Set.SetupGrid(2, 1, 1, 8);
  // The grid was changed in the set, behind the window's back, so the layout has to be asked for.
  window->FormResize();
  // The boundary stands where the second graphic begins, after the 8 cells of the first.
  EXPECT_TRUE(red(8 * window->CellWidth));
  EXPECT_TRUE(window->Button(11)->isVisible());
  EXPECT_FALSE(window->Button(11)->isHidden());
}

TEST_F(UdgWindowTest, PointerAndStrokesByMouse) {
  window->Set.SetupGrid(2, 2, 1, 8);
  window->FormResize();
  const int cw = window->CellWidth, ch = window->CellHeight;
  // (85, 15) at 10 pixels a cell: graphic 2, byte 0, bit 7, row 1.
  QTest::mouseMove(img1(), QPoint(8 * cw + cw / 2, ch + ch / 2));
  EXPECT_EQ(window->Set.CursorGraphic, 2);
  EXPECT_EQ(window->Set.CursorBit, 7);
  EXPECT_EQ(window->Set.CursorRow, 1);
  // The last pixel of the image may be its closing line. In an image of 225 with cells of 28 it is
  // x = 224, and 224 / 28 = 8 is one cell too many, so the pointer has to be held to the last
  // cell: bit 0, row 7.
  QTest::mouseMove(img1(), QPoint(img1()->width() - 1, img1()->height() - 1));
  EXPECT_EQ(window->Set.CursorGraphic, 4);
  EXPECT_EQ(window->Set.CursorBit, 0);
  EXPECT_EQ(window->Set.CursorRow, 7);

  // A stroke along row 0 of graphic 1 from a clear pixel sets the pixels.
  window->Set.GraphicData(1)[0] = 0;
  const QPoint start(cw / 2, ch / 2);
  QTest::mouseMove(img1(), start);
  QTest::mousePress(img1(), Qt::LeftButton, Qt::NoModifier, start);
  // One move to the middle of each of the next three cells; the press itself has already set the
  // first.
  for (int x = 1; x < 4; ++x) Move(img1(), QPoint(x * cw + cw / 2, ch / 2));
  QTest::mouseRelease(img1(), Qt::LeftButton, Qt::NoModifier, QPoint(3 * cw + cw / 2, ch / 2));
  // Pixels 0 to 3 from the left are bits 7 to 4: 0x80 + 0x40 + 0x20 + 0x10 = 0xF0.
  EXPECT_EQ(window->Set.GraphicData(1)[0], 0xF0);
  EXPECT_EQ(img1()->Bitmap.Pixel(cw + cw / 2, ch / 2), colour::DarkGrey);
  // Undo through its shortcut.
  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  // A single undo clears all four pixels, so the stroke is one step however many moves it took.
  EXPECT_EQ(window->Set.GraphicData(1)[0], 0);
}

TEST_F(UdgWindowTest, StripLayoutSelectionAndDragAndDrop) {
  // 21 graphics of 8 x 8 in a 257-pixel client area: 16 columns, 241 x 31.
  EXPECT_EQ(window->StripImage()->Bitmap.Width(), 241);
  // 21 graphics fill one row of 16 and part of a second: 2 * 15 + 1 = 31 high, and 16 * 15 + 1 =
  // 241 wide.
  EXPECT_EQ(window->StripImage()->Bitmap.Height(), 31);
  EXPECT_EQ(window->Set.StripColumns, 16);
  const int client = window->StripBox()->width() - 2 * window->StripBox()->frameWidth();
  // The two halves are rounded down separately, and the order matters. For a client width of 258
  // this gives 129 - 120 = 9, where (258 - 241) / 2 would give 8.
  EXPECT_EQ(window->StripImage()->pos(), QPoint(client / 2 - 241 / 2, 8)) << "centred, 8 pixels down";
  // A click selects; with a 1 x 1 grid the cell shows it.
  QTest::mouseClick(window->StripImage(), Qt::LeftButton, Qt::NoModifier, QPoint(2 * 15 + 5, 5));
  EXPECT_EQ(window->Set.CurrentGraphic, 3);
  EXPECT_EQ(window->Set.GridCells[0], 3);
  // Choosing a graphic changes no bytes and so leaves nothing to undo.
  EXPECT_FALSE(window->Set.UndoAvailable);
  // Left-dragging 3 onto 5 copies it; Undo brings 5 back, still current.
  const Bytes five(window->Set.GraphicData(5), window->Set.GraphicData(6));
  DragFromStrip(3, window->StripImage(), QPoint(4 * 15 + 5, 5), Qt::LeftButton);
  // The target of the drop becomes the current graphic.
  EXPECT_EQ(window->Set.CurrentGraphic, 5);
  // Guards the next check: had 3 and 5 been equal to begin with, a drop that did nothing would
  // pass it.
  EXPECT_TRUE(std::equal(five.begin(), five.end(), window->Set.GraphicData(5)) == false);
  EXPECT_TRUE(std::equal(window->Set.GraphicData(3), window->Set.GraphicData(4), window->Set.GraphicData(5)));
  // The picture that follows the mouse must be gone once the button is up.
  EXPECT_FALSE(window->DragImage()->isVisible());
  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(std::equal(five.begin(), five.end(), window->Set.GraphicData(5)));
  EXPECT_EQ(window->Set.CurrentGraphic, 5);
  // Dropping on the overlay preview sets the onion skin.
  DragFromStrip(7, window->OverlayImage(), QPoint(3, 3), Qt::LeftButton);
  // The overlay refers to the graphic by its number; it holds no copy of the bytes.
  EXPECT_EQ(window->Set.OverlayCells[0], 7);
}

TEST_F(UdgWindowTest, FrameStripKeysDropZonesThumbAndPaging) {
  // 496 pixels are 31 frame slots of 16, a fixed width that the sums for the thumb and the scroll
  // range below depend on.
  window->FramesImage()->setFixedWidth(496);
  // Lets the new width reach the window before anything is measured by it.
  QApplication::processEvents();
  window->Set.CurrentGraphic = 5;
  // With no frames there is nothing to play.
  EXPECT_FALSE(window->Button(21)->isEnabled());
  // The middle press comes with Shift and must add a frame all the same, giving three frames of
  // graphic 5.
  for (int i = 0; i < 3; ++i) QTest::keyClick(window.get(), i == 1 ? Qt::Key_A : Qt::Key_A, i == 1 ? Qt::ShiftModifier : Qt::NoModifier);
  EXPECT_EQ(window->Set.FrameCount(), 3);
  EXPECT_TRUE(window->Button(21)->isEnabled());
  // Drops: before frame 0, over frame 1 (replace), on the empty slot (add).
  DragFromStrip(9, window->FramesImage(), QPoint(1, 10), Qt::LeftButton);
  // The drop before this one hit the left edge of slot 0 and inserted, giving 9, 5, 5, 5. This one
  // lands in the middle of slot 1 (x = 24) and replaces, giving 9, 8, 5, 5. The next, at x = 72,
  // meets the empty slot 4 and adds.
  DragFromStrip(8, window->FramesImage(), QPoint(16 + 8, 10), Qt::LeftButton);
  DragFromStrip(7, window->FramesImage(), QPoint(16 * 4 + 8, 10), Qt::LeftButton);
  std::vector<int> frames;
  for (const auto& f : window->Set.Frames) frames.push_back(f.Graphic);
  // The closing 0 is the empty slot. It is an entry of Frames but is not counted by FrameCount().
  EXPECT_EQ(frames, (std::vector<int>{9, 8, 5, 5, 7, 0}));
  EXPECT_EQ(window->Strip.FrameDropTarget, 0);
  // A click on a frame deletes it.
  QTest::mouseClick(window->FramesImage(), Qt::LeftButton, Qt::NoModifier, QPoint(16 + 5, 10));
  // x = 21 falls in slot 1, so five frames become four.
  EXPECT_EQ(window->Set.FrameCount(), 4);
  // 100 frames: a thumb of 152, paging right to 1120 at the end.
  for (int i = window->Set.FrameCount(); i < 100; ++i) QTest::keyClick(window.get(), Qt::Key_A);
  // 100 frames and the empty slot take 101 * 16 = 1616 pixels, of which 496 show: 496 * 496 / 1616
  // = 152, rounded down.
  EXPECT_EQ(window->Strip.ThumbWidth, 152);
  window->Strip.FrameScroll = 1000;
  // FrameScroll was set directly, so the strip is drawn again before the click is aimed at it.
  window->RenderFrames(false);
  // Near the right end of the scroll bar, beyond the thumb, which asks for one page further. A
  // full page from 1000 would run past the end, so the scroll stops at 1616 - 496 = 1120.
  QTest::mouseClick(window->FramesImage(), Qt::LeftButton, Qt::NoModifier, QPoint(495, 33));
  EXPECT_EQ(window->Strip.FrameScroll, 1120);
}

TEST_F(UdgWindowTest, MenusFollowTheSetAndTheGridKeysTurnTheGrid) {
  // The menu items are enabled or disabled here, as a menu opens, so the call has to be repeated
  // after the set changes and before an item is looked at.
  window->OnEnterMenuLoop();
  EXPECT_FALSE(window->Item(QStringLiteral("Paste1"))->isEnabled());
  EXPECT_FALSE(window->Item(QStringLiteral("Fill1"))->isEnabled());
  EXPECT_FALSE(window->Item(QStringLiteral("Animator1"))->isEnabled());
  window->Set.SetupGrid(2, 1, 1, 8);
  window->FormResize();
  window->OnEnterMenuLoop();
  EXPECT_TRUE(window->Item(QStringLiteral("N90Right2"))->isEnabled());
  const Bytes one(window->Set.GraphicData(1), window->Set.GraphicData(2));
  const Bytes two(window->Set.GraphicData(2), window->Set.GraphicData(3));
  // A quarter turn swaps the sides of the grid: 2 wide and 1 high becomes 1 wide and 2 high.
  QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(window->Set.GridWidth, 1);
  EXPECT_EQ(window->Set.GridHeight, 2);
  // A 1 x 16 graphic cannot turn.
  window->Set.SetupGrid(2, 1, 1, 16);
  window->FormResize();
  // The grid as a whole measures 16 x 16 pixels and is square, yet the turn is refused, because
  // each graphic is 8 x 16 and would come out as 16 x 8.
  EXPECT_FALSE(window->Button(1)->isEnabled());
  EXPECT_FALSE(window->Button(15)->isEnabled());
}

TEST_F(UdgWindowTest, NewOpenAndExportThroughTheirDialogs) {
  // New: 257 beeps and keeps the dialog open; then 2 graphics of 2 x 16.
  Answer([this] {
    newSet->CountBox()->setText(QStringLiteral("257"));
    // One more than the 256 a set can hold. The refusal must leave the dialog open with the focus
    // on the box to correct, so the same answer can go on and try again.
    newSet->Okay();
    EXPECT_TRUE(newSet->isVisible());
    EXPECT_EQ(newSet->focusWidget(), newSet->CountBox());
    newSet->CountBox()->setText(QStringLiteral("2"));
    newSet->WidthBox()->setText(QStringLiteral("2"));
    newSet->HeightBox()->setText(QStringLiteral("16"));
    newSet->Okay();
  });
  window->New1Click();
  EXPECT_EQ(window->Set.GraphicCount, 2);
  // 2 graphics of 2 bytes by 16 rows are 64 bytes, all clear.
  EXPECT_EQ(window->Set.GraphicBytes, Bytes(64, 0));
  EXPECT_EQ(window->FramesImage()->Bitmap.Height(), 48);
  // Cancel changes nothing.
  Answer([this] { newSet->close(); });
  window->New1Click();
  // A count of 0 is how the dialog tells the editor that it was cancelled.
  EXPECT_EQ(newSet->GraphicCount, 0);
  EXPECT_EQ(window->Set.GraphicCount, 2);

  // Open a raw file of 20 bytes as 1 x 8: 2 graphics.
  talvoc::test::TempDir dir;
  const std::string path = (dir / "r.bin").string();
  // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
  // before the editor reads them. 20 bytes hold two whole graphics of 8; the last 4 are left out.
  std::ofstream(path, std::ios::binary) << std::string(20, '\x41');
  services.ui.dialogAnswer.Accepted = true;
  services.ui.dialogAnswer.Files = {path};
  Answer([this] {
    // A file has no memory address, so the address box is hidden here and the size of a graphic is
    // what remains to be asked.
    EXPECT_FALSE(grab->Box(0)->isVisible());
    grab->Box(2)->setText(QStringLiteral("1"));
    grab->Box(3)->setText(QStringLiteral("8"));
    grab->Okay();
  });
  window->Open1Click();
  EXPECT_EQ(window->Set.GraphicCount, 2);
  EXPECT_EQ(window->Set.GraphicBytes, Bytes(16, 0x41));

  // Export and Export Character name their objects in turn.
  window->Send1Click(true);
  window->Send1Click(false);
  window->Send1Click(true);
  // Stops the test here if a call is missing, since the lines below index the list.
  ASSERT_EQ(services.exports.size(), 3u);
  EXPECT_EQ(services.exports[0].name, "GraphicData1");
  EXPECT_EQ(services.exports[0].caption, "Export Graphics to Memory");
  EXPECT_EQ(services.exports[0].type, 4);
  EXPECT_EQ(services.exports[0].address, 65368);
  EXPECT_EQ(services.exports[1].name, "GraphicData2");
  // With false just one graphic goes out, 8 bytes at 1 x 8. Both kinds of export draw on the same
  // running number, hence GraphicData2 between 1 and 3.
  EXPECT_EQ(services.exports[1].data.size(), 8u);
  EXPECT_EQ(services.exports[2].name, "GraphicData3");
}

// File > Open of an empty file is refused before the grab dialog asks for a
// size; a file of 16,000,000 bytes at 1 x 1 gives the set's most, 256
// graphics, and says so.
TEST_F(UdgWindowTest, OpenRefusesAnEmptyFileAtOnceAndKeepsToTheSetsLimits) {
  talvoc::test::TempDir dir;
  const std::string empty = (dir / "empty.bin").string();
  // Opening the stream creates the file, and nothing is written to it.
  std::ofstream(empty, std::ios::binary).flush();
  services.ui.dialogAnswer.Accepted = true;
  services.ui.dialogAnswer.Files = {empty};
  bool asked = false;
  Answer([&] {
    // Without a dialog there is nothing to close, and asked stays false.
    if (!grab->isVisible()) return;
    asked = true;
    grab->close();
  });
  window->Open1Click();
  // When the file is refused no modal loop runs, so the queued answer is still waiting. It has to
  // run now, both to make asked mean something and so that it cannot fire inside the next dialog.
  QCoreApplication::processEvents();
  EXPECT_FALSE(asked);
  ASSERT_EQ(services.ui.messages.size(), 1u);
  EXPECT_EQ(services.ui.messages[0].text, "The file is empty: it holds no graphics");
  EXPECT_EQ(services.ui.messages[0].caption, "File Error");

  const std::string many = (dir / "many.bin").string();
  std::ofstream(many, std::ios::binary) << std::string(16000000, '\x41');
  services.ui.dialogAnswer.Files = {many};
  Answer([this] {
    grab->Box(2)->setText(QStringLiteral("1"));
    grab->Box(3)->setText(QStringLiteral("1"));
    grab->Okay();
  });
  window->Open1Click();
  EXPECT_EQ(window->Set.GraphicCount, 256);
  EXPECT_EQ(window->Set.GraphicBytes, Bytes(256, 0x41));
  // The messages add up over the test: the refusal is the first and the note about the limit the
  // second.
  ASSERT_EQ(services.ui.messages.size(), 2u);
  EXPECT_EQ(services.ui.messages[1].caption, "Load Code Block");
}

TEST_F(UdgWindowTest, SendToMemoryThroughTheGrabDialog) {
  // A value to recognise at the destination; it is changed in the set alone, so finding it in
  // memory proves that the set was written.
  window->Set.GraphicData(1)[0] = 0x5A;
  Answer([this] {
    // Sending uses the size the graphics already have, so the size box is hidden, the reverse of
    // opening a file.
    EXPECT_FALSE(grab->Box(2)->isVisible());
    EXPECT_EQ(grab->Heading()->text(), QStringLiteral("Send graphics To..."));
    grab->Box(0)->setText(QStringLiteral("40000"));
    grab->Box(1)->setText(QStringLiteral("500"));
    grab->Okay();
  });
  window->Button3Click();
  EXPECT_EQ(services.machine->Memory[40000], 0x5A);
  // 500 were asked for, but sending neither adds to the set nor shortens it. Its address does move
  // to the destination.
  EXPECT_EQ(window->Set.GraphicCount, 21);
  EXPECT_EQ(window->Set.Address, 40000);
}

// Grid > Setup and Characters > Set Character Count through the grid setup
// dialog; a count or address it refuses leaves it open with a warning.
TEST_F(UdgWindowTest, GridSetupAndCharacterCountThroughTheDialog) {
  // The editor opens this instance itself when the menu action is triggered, so it must exist
  // beforehand and live through all the cases.
  TGridSetUpWindow dialog;
  dialog.Evaluate = Plain;
  Answer([&] {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Editing Grid Setup"));
    EXPECT_EQ(dialog.Box(graphics::kBoxWidth)->text(), QStringLiteral("1"));  // the editor's grid
    dialog.Box(graphics::kBoxWidth)->setText(QStringLiteral("3"));
    dialog.Box(graphics::kBoxHeight)->setText(QStringLiteral("2"));
    dialog.Okay();
  });
  // The action is found by its object name and triggered as the menu would do it. The call returns
  // once the dialog has closed.
  window->findChild<QAction*>(QStringLiteral("Setup1"))->trigger();
  EXPECT_EQ(window->Set.GridWidth, 3);
  EXPECT_EQ(window->Set.GridHeight, 2);

  // The count granted can be lower than the count asked. 100 comes back as 96; from 65500 just 36
  // bytes are left, room for 4 whole graphics; 65528 is the last address with the 8 bytes that one
  // graphic needs.
  const struct {
    const char *count, *address;
    int32_t graphicCount, setAddress;
  } cases[] = {{"100", "60000", 96, 60000}, {"21", "65500", 4, 65500}, {"1", "65528", 1, 65528}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Answer([&] {
      EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Character Count Setup"));
      dialog.Box(graphics::kBoxCount)->setText(QString::fromLatin1(c.count));
      dialog.Box(graphics::kBoxAddress)->setText(QString::fromLatin1(c.address));
      dialog.Okay();
    });
    window->findChild<QAction*>(QStringLiteral("SetupCount1"))->trigger();
    EXPECT_EQ(window->Set.GraphicCount, c.graphicCount);
    EXPECT_EQ(window->Set.Address, c.setAddress);
    EXPECT_EQ(window->Set.GraphicBytes.size(), static_cast<size_t>(c.graphicCount) * 8);
    // The graphics are read afresh from the new address.
    EXPECT_EQ(window->Set.GraphicBytes[0], services.machine->Memory[static_cast<size_t>(c.setAddress)]);
  }
  // Three ways to be wrong: below the range, not a number, and too large for 32 bits, which must
  // be caught before it is narrowed to an int.
  for (const char* count : {"0", "x", "99999999999"}) {
    Answer([&] {
      dialog.Box(graphics::kBoxCount)->setText(QString::fromLatin1(count));
      dialog.Box(graphics::kBoxAddress)->setText(QStringLiteral("60000"));
      dialog.Okay();
      EXPECT_TRUE(dialog.isVisible()) << count;
      dialog.Box(graphics::kBoxCount)->setText(QStringLiteral("5"));
      // The count is good this time, but 65529 + 8 passes the end of memory by one byte.
      dialog.Box(graphics::kBoxAddress)->setText(QStringLiteral("65529"));
      dialog.Okay();
      EXPECT_TRUE(dialog.isVisible()) << count;
      dialog.close();
    });
    window->findChild<QAction*>(QStringLiteral("SetupCount1"))->trigger();
    EXPECT_EQ(window->Set.GraphicCount, 1);  // cancelled: as it was
  }
  // Two warnings for each of the three counts. The lowered counts above gave none, or there would
  // be more.
  ASSERT_EQ(services.ui.messages.size(), 6u);
  EXPECT_EQ(services.ui.messages[0].caption, "Invalid character count");
  EXPECT_EQ(services.ui.messages[1].caption, "Invalid start address");
}

TEST_F(UdgWindowTest, AssemblerTextToTheClipboardAndCutByItsKey) {
  window->Set.CurrentGraphic = 2;
  window->CopyASMdb1Click();
  // GraphicAsmText counts from 0 while CurrentGraphic counts from 1, so graphic 2 is index 1.
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), window->Set.GraphicAsmText(1));
  window->Copysetasasm1Click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), window->Set.SetAsmText());
  // Copied before the cut, because afterwards number 2 belongs to the graphic that followed.
  const Bytes two(window->Set.GraphicData(2), window->Set.GraphicData(3));
  QTest::keyClick(window.get(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(window->Set.GraphicCount, 20);
  EXPECT_EQ(window->Set.CopyBuffer, two);
  window->Set.CurrentGraphic = 5;
  QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
  // Pasting overwrites the current graphic and inserts nothing, so the count stays at 20 and the
  // last byte is 65368 + 160 - 1 = 65527.
  EXPECT_TRUE(std::equal(two.begin(), two.end(), window->Set.GraphicData(5)));
  EXPECT_EQ(window->StatusLine(), QStringLiteral(" Editing 20 graphic(s) from address 65368-65527"));
}

// Undo of Insert new or Delete gives the graphics back and keeps the frames
// and the overlay made since the step, each frame following its graphic
// back to its old number (a frame of the inserted graphic goes with it).
TEST_F(UdgWindowTest, UndoOfInsertOrDeleteKeepsTheFramesAndOverlayMadeSince) {
  using Frames = std::vector<graphics::UdgFrame>;
  for (const bool insert : {false, true}) {
    // One empty entry is how a strip without frames looks: the empty slot closes the list.
    window->Set.Frames.assign(1, {});
    window->RenderFrames(false);
    window->Set.CurrentGraphic = 4;
    const Bytes bytes = window->Set.GraphicBytes;
    const int count = window->Set.GraphicCount;
    const QString status = window->StatusLine();
    QTest::keyClick(window.get(), insert ? Qt::Key_Insert : Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_EQ(window->Set.GraphicCount, count + (insert ? 1 : -1));
    // Two frames and the overlay, made after the step: graphic 4 (the new
    // empty one, or the old 5) and graphic 6 (the old 5, or the old 7).
    QTest::keyClick(window.get(), Qt::Key_A);
    window->Set.CurrentGraphic = 6;
    QTest::keyClick(window.get(), Qt::Key_A);
    // Makes the overlay from what the editing grid now shows.
    QTest::keyClick(window.get(), Qt::Key_O);
    const std::vector<uint16_t> overlay = window->Set.OverlayCells;
    // The second value is the graphic's number, and the last entry is the empty slot.
    ASSERT_EQ(window->Set.Frames, (Frames{{0, 4}, {0, 6}, {}}));
    // An empty overlay would be equal before and after the undo and prove nothing.
    ASSERT_NE(overlay, std::vector<uint16_t>(overlay.size(), 0));
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->Set.GraphicCount, count) << insert;
    EXPECT_EQ(window->Set.GraphicBytes, bytes) << insert;
    EXPECT_EQ(window->Set.CurrentGraphic, 4) << insert;
    EXPECT_EQ(window->StatusLine(), status) << insert;
    // After a delete is undone, 4 and 6 move up to 5 and 7. After an insert is undone, the frame
    // of the new graphic 4 goes and 6 moves down to 5.
    const Frames kept = insert ? Frames{{0, 5}, {}} : Frames{{0, 5}, {0, 7}, {}};
    EXPECT_EQ(window->Set.Frames, kept) << insert;
    // Unlike the frames, the overlay keeps the very numbers it had before the undo.
    EXPECT_EQ(window->Set.OverlayCells, overlay) << insert;
    EXPECT_TRUE(window->Button(21)->isEnabled()) << "the animation can still be played";
    // The step itself keeps the frames, following their graphics, and its
    // undo gives them back as they were.
    QTest::keyClick(window.get(), insert ? Qt::Key_Insert : Qt::Key_Delete, Qt::ShiftModifier);
    // Undo left graphic 4 current, so the same step is repeated there. The insert moves 5 up to 6;
    // the delete moves 5 and 7 down to 4 and 6.
    EXPECT_EQ(window->Set.Frames, (insert ? Frames{{0, 6}, {}} : Frames{{0, 4}, {0, 6}, {}})) << insert;
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->Set.Frames, kept) << insert;
  }
}

TEST(UdgDialogWindows, GrabArrangementsAndTheBlockGrabber) {
  test::EnsureApp();
  FakeServices services;
  SetServices(&services);
  TUDGGrabWindow grab;
  grab.Evaluate = Plain;
  grab.Mode = 0;
  grab.SetBoxes(QStringLiteral("65528"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("8"));
  grab.show();
  // Showing the dialog marks it as cancelled, and an accepted Okay() clears the mark, so closing
  // it another way reads as a cancel.
  EXPECT_EQ(grab.Cancelled, 1);
  grab.Okay();
  // One graphic of 8 bytes at 65528 would end at 65536, which this dialog refuses. 65527 + 8 =
  // 65535, tried next, is the highest it takes.
  ASSERT_EQ(services.ui.messages.size(), 1u);
  EXPECT_EQ(services.ui.messages[0].caption, "Invalid Address");
  EXPECT_TRUE(grab.isVisible());
  grab.Box(0)->setText(QStringLiteral("65527"));
  grab.Okay();
  EXPECT_EQ(grab.Cancelled, 0);
  EXPECT_FALSE(grab.isVisible());

  TBinaryGrabWindow block;
  block.Evaluate = Plain;
  block.show();
  block.AddressBox()->setText(QStringLiteral("0"));
  block.SizeBox()->setText(QStringLiteral("65536"));
  // Return in a box does the work of the OK button.
  QTest::keyClick(block.AddressBox(), Qt::Key_Return);
  EXPECT_EQ(block.Cancelled, 1);
  EXPECT_EQ(services.ui.messages.back().caption, "Invalid block size");
  // The largest block the dialog takes, one byte short of the whole memory.
  block.SizeBox()->setText(QStringLiteral("65535"));
  QTest::keyClick(block.AddressBox(), Qt::Key_Return);
  EXPECT_EQ(block.Cancelled, 0);
  EXPECT_EQ(block.Size, 65535);
  // Cleared while the local services still exist, so no later test finds a pointer to them.
  SetServices(nullptr);
}

TEST_F(UdgWindowTest, AnimationPreviewPlaysAndSavesAGif) {
  for (int g = 1; g <= 4; ++g) {
    window->Set.CurrentGraphic = g;
    QTest::keyClick(window.get(), Qt::Key_A);
  }
  // 145 / 8 and 146 / 8 are both 18 when rounded down, so the fitted frame is 18 * 8 = 144 pixels
  // on each side.
  preview->Image()->setFixedSize(145, 146);
  Answer([this] {
    EXPECT_EQ(preview->SizeSlider()->maximum(), 33);
    EXPECT_EQ(preview->SizeLabel()->text(), QStringLiteral("Size: 144x144"));
    EXPECT_EQ(preview->SpeedLabel()->text(), QStringLiteral("1 Frame"));
    preview->SpeedSlider()->setValue(50);
    EXPECT_EQ(preview->SpeedLabel()->text(), QStringLiteral("50 Frames"));
    // One frame of speed lasts 20 ms: 50 * 20 = 1000.
    EXPECT_EQ(preview->Timer()->interval(), 1000);
    preview->SpeedSlider()->setValue(5);
    preview->PingPong()->setChecked(true);
    std::vector<int> order;
    for (int i = 0; i < 9; ++i) {
      order.push_back(preview->Animation.FrameIndex);
      // The tick is called by hand after the index is noted, so the order does not depend on real
      // time.
      preview->Timer1Timer();
    }
    // Played to and fro, the last frame shows twice before the way back, while the first shows
    // once at the turn.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 3, 2, 1, 0, 1}));
    preview->SpeedButton21Click();
    EXPECT_TRUE(preview->Timer()->isActive());
    preview->SizeSlider()->setValue(3);
    preview->Button2Click();
    EXPECT_TRUE(preview->Timer()->isActive()) << "playing again after the save";
    // The save puts the slider back to 0, the setting that fits the frame to its area.
    EXPECT_EQ(preview->SizeSlider()->value(), 0);
    preview->close();
  });
  talvoc::test::TempDir dir;
  const std::string gif = (dir / "anim.gif").string();
  services.ui.dialogAnswer.Accepted = true;
  services.ui.dialogAnswer.Files = {gif};
  // Returns when the answer above has closed the preview, which also has to stop its timer.
  window->Button(21)->click();
  EXPECT_FALSE(preview->Timer()->isActive());
  // No message is expected; one that does come is reported with its text, so a failed save says
  // why.
  for (const auto& m : services.ui.messages) ADD_FAILURE() << m.caption << ": " << m.text;
  ASSERT_TRUE(std::filesystem::exists(gif));
  if (!talvoc::test::HaveTool("giftext")) {
    // On a developer's machine a missing tool skips the rest, but the build server must have it,
    // or the GIF would go unchecked without notice.
    if (std::getenv("CI")) FAIL() << "giftext is not installed";
    GTEST_SKIP() << "giftext is not installed";
  }
  const auto text = talvoc::test::RunTool("giftext " + gif);
  // Size 3 on the slider means 3 * 8 = 24 pixels a side.
  EXPECT_NE(text.out.find("Width = 24, Height = 24"), std::string::npos) << text.out;
  size_t images = 0;
  // ++p steps past the hit just counted; without it find() would return the same place for ever.
  for (size_t p = 0; (p = text.out.find("Image #", p)) != std::string::npos; ++p) ++images;
  // Each frame is written once, although the preview was playing to and fro.
  EXPECT_EQ(images, 4u);
  // GIF delays count hundredths of a second: 5 frames of 20 ms are 100 ms, or 10.
  EXPECT_NE(text.out.find("DelayTime: 10"), std::string::npos);
}

TEST_F(UdgWindowTest, ThePreviewFitsTheFrameToItsAreaAndTellsTheSizeDrawn) {
  for (int g = 1; g <= 3; ++g) {
    window->Set.CurrentGraphic = g;
    QTest::keyClick(window.get(), Qt::Key_A);
  }
  // The frame drawn lies inside the area, at the largest whole size that
  // fits, and the label gives that size.
  const auto fitted = [this](const char* when) {
    TFastIMG* area = preview->Image();
    // The narrower side decides, in whole multiples of the 8-pixel graphic.
    const int k = std::min(area->width() / 8, area->height() / 8);
    EXPECT_EQ(area->Bitmap.Width(), 8 * k) << when;
    EXPECT_EQ(area->Bitmap.Height(), 8 * k) << when;
    EXPECT_EQ(preview->SizeLabel()->text(), QStringLiteral("Size: %1x%1").arg(8 * k)) << when;
  };
  // Set inside the answer and tested at the end, so the test cannot pass when the preview never
  // opened.
  bool shown = false;
  Answer([&] {
    shown = preview->isVisible();
    fitted("at the first show");
    // The user makes the window larger, then lower, and plays it.
    preview->resize(480, 420);
    QApplication::processEvents();
    fitted("after the window was made larger");
    preview->resize(480, 300);
    QApplication::processEvents();
    fitted("after the window was made lower");
    // Two ticks draw other frames, which must come out at the same fitted size.
    preview->Timer1Timer();
    preview->Timer1Timer();
    fitted("while playing");
    // A chosen size is drawn at that size and told; the window grows until
    // the area holds it.
    preview->SizeSlider()->setValue(5);
    EXPECT_EQ(preview->Image()->Bitmap.Width(), 40);
    EXPECT_EQ(preview->SizeLabel()->text(), QStringLiteral("Size: 40x40"));
    // The highest setting is 33, so 33 * 8 = 264.
    preview->SizeSlider()->setValue(preview->SizeSlider()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(preview->SizeLabel()->text(), QStringLiteral("Size: 264x264"));
    EXPECT_GE(preview->Image()->width(), 264);
    EXPECT_GE(preview->Image()->height(), 264);
    preview->close();
  });
  window->Button(21)->click();
  EXPECT_TRUE(shown);
}

// The editor as a user reaches it, Ctrl+U after a start: the booted
// machine's UDGs are the letters A to U. A, B and C are made frames with
// "a"; deleting B (Shift+Del), or inserting a graphic before it
// (Shift+Ins), leaves the frames of the graphics that remain, each still
// showing its graphic under its new number, and Ctrl+Z brings the frame
// strip back as it was.
class UdgEditorOfTheDesktop : public test::Desktop {
 protected:
  // Not owned here: the test looks it up in the application, and it is null until then.
  TUDGWindow* udg = nullptr;

  // Keys go to the control with the focus when it belongs to the editor, as they would for a user,
  // and otherwise to the window itself.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == udg ? focus : udg, key, modifiers);
  }
  void SelectInStrip(int graphic) {
    const int index = graphic - 1, columns = udg->Set.StripColumns;
    QTest::mouseClick(udg->StripImage(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(index % columns * 15 + 5, index / columns * 15 + 5));
  }
  // The 8 x 8 pictures the film strip shows, as the user sees them, one
  // for each frame before the empty slot.
  std::vector<Bytes> ShownFrames() {
    // Taken from the widget as drawn and not from the set, so a strip that was not redrawn after a
    // change is noticed.
    const QImage strip = udg->FramesImage()->grab().toImage();
    std::vector<Bytes> frames;
    for (int i = 0; i < udg->Set.FrameCount(); ++i) {
      Bytes picture(8, 0);
      // The picture of frame i begins at x = 16 * i + 4, y = 10. The mask drops the alpha byte,
      // black counts as a set pixel, and the leftmost column is bit 7 (0x80).
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
          if ((strip.pixel(16 * i + 4 + c, 10 + r) & 0xFFFFFF) == 0) picture[r] |= static_cast<uint8_t>(0x80 >> c);
      frames.push_back(picture);
    }
    return frames;
  }
  // A copy, so it can still be compared after the set has changed.
  Bytes Graphic(int g) { return Bytes(udg->Set.GraphicData(g), udg->Set.GraphicData(g) + 8); }
};

TEST_F(UdgEditorOfTheDesktop, InsertAndDeleteKeepTheFramesAndUndoBringsTheStripBack) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activate());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::ControlModifier);
  udg = TApplication::Instance().FindAs<TUDGWindow>(QStringLiteral("UDGWindow"));
  ASSERT_TRUE(udg);
  ASSERT_TRUE(test::WaitFor([&] { return udg->isVisible(); }));
  udg->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(udg));
  const Bytes A = Graphic(1), B = Graphic(2), C = Graphic(3);
  // If two letters were alike, a frame showing the wrong graphic could pass unnoticed.
  ASSERT_TRUE(A != B && B != C && A != C);
  ASSERT_NE(A, Bytes(8, 0));
  for (int g : {1, 2, 3}) {
    SelectInStrip(g);
    Key(Qt::Key_A);
  }
  const std::vector<Bytes> abc{A, B, C};
  ASSERT_EQ(ShownFrames(), abc);
  for (const bool insert : {false, true}) {
    const char* step = insert ? "Shift+Ins" : "Shift+Del";
    SelectInStrip(2);
    Key(insert ? Qt::Key_Insert : Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_EQ(udg->Set.GraphicCount, insert ? 22 : 20) << step;
    // The inserted graphic pushes B and C to numbers 3 and 4, yet the same three pictures show.
    // After the delete B's frame is gone and C's follows it down to number 2.
    EXPECT_EQ(ShownFrames(), insert ? abc : (std::vector<Bytes>{A, C})) << step;
    EXPECT_EQ(udg->Button(21)->isEnabled(), true) << step << ": the animation can be played";
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(udg->Set.GraphicCount, 21) << step;
    EXPECT_EQ(Graphic(2), B) << step;
    // The pictures alone would not show a wrong number on an equal graphic, so the numbers are
    // checked too, with the empty slot at the end.
    EXPECT_EQ(udg->Set.Frames, (std::vector<graphics::UdgFrame>{{0, 1}, {0, 2}, {0, 3}, {0, 0}})) << step;
    EXPECT_EQ(ShownFrames(), abc) << step << ", then Ctrl+Z";
  }
  udg->close();
}

}  // namespace
}  // namespace talvoc::ui
