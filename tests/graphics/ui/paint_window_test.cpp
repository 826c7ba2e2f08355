// The paint window offscreen: menus and their states, the attribute mask
// panel, the pointer choice, tabs, recent files, the text window and a
// drawing session by mouse events on the view.
#include "graphics/ui/scr_paint_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <fstream>

#include <signal.h>

#include "core/luts.h"
#include "core/booted_spectrum.h"
#include "emulation/headless.h"
#include "files/rom_files.h"
#include "files/test_util.h"
#include "files/ui/qt_file_ui.h"
#include "graphics/ui/image_import_form.h"
#include "graphics/ui/paint_view_point.h"
#include "ide/ui/desktop_fixture.h"
#include "graphics/ui/scr_preview_form.h"
#include "platform/bmp_file.h"
#include "graphics/ui/text_form.h"

namespace talvoc::ui {
namespace {

using graphics::Point;

class PaintWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApp();
    std::string why;
    zx = HeadlessSpectrum::Create(testing_rom::Images(), false, &why);
    ASSERT_TRUE(zx) << why;
    form = std::make_unique<TScrPaintForm>(zx->Zx(), settings, ui);
    text = std::make_unique<TTextForm>(*form);
    preview = std::make_unique<TScrPreviewForm>(*form);
    form->resize(700, 520);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The first timer tick fits the zoom to the view: the tests start after it.
    ASSERT_TRUE(test::WaitFor([&] { return !form->View().FirstTick; }, 30000));
  }
  void TearDown() override {
    preview.reset();
    text.reset();
    form.reset();
  }

  graphics::ScrPaint& Paint() { return form->Paint(); }
  graphics::TScrImage& Image() { return Paint().CurrentImage(); }
  QWidget* Port() { return form->ViewArea()->viewport(); }
  // Where image point p shows in the view's viewport.
  QPoint At(int x, int y) { return test::PaintViewPoint(*form, x, y); }
  void Drag(Point from, Point to, Qt::MouseButton button = Qt::LeftButton,
            Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mousePress(Port(), button, mods, At(from.X, from.Y));
    QTest::mouseMove(Port(), At((from.X + to.X) / 2, (from.Y + to.Y) / 2));
    QTest::mouseMove(Port(), At(to.X, to.Y));
    QTest::mouseRelease(Port(), button, mods, At(to.X, to.Y));
  }
  void Trigger(const char* name) {
    QAction* a = form->Action(QString::fromLatin1(name));
    ASSERT_TRUE(a) << name;
    a->trigger();
  }
  void ChooseTool(int button, const char* caption) {
    QToolButton* b = form->ToolButton(button);
    ASSERT_TRUE(b);
    if (!b->menu()) {
      b->click();
      return;
    }
    for (QAction* a : b->menu()->actions())
      if (a->text() == QLatin1String(caption)) return a->trigger();
    FAIL() << caption;
  }
  bool Enabled(const char* name) {
    form->OnEnterMenuLoop();
    return form->Action(QString::fromLatin1(name))->isEnabled();
  }

  std::unique_ptr<HeadlessSpectrum> zx;
  Settings settings;
  test::RecordingUi ui;
  std::unique_ptr<TScrPaintForm> form;
  std::unique_ptr<TTextForm> text;
  std::unique_ptr<TScrPreviewForm> preview;
};

TEST_F(PaintWindow, ShowingStartsAnImageWithFreehand) {
  EXPECT_EQ(Paint().ImageCount(), 1);
  EXPECT_EQ(form->Tools().Tool(), 2);
  EXPECT_TRUE(form->ToolButton(1)->isChecked());
  EXPECT_TRUE(form->Timer1().isActive());
  EXPECT_EQ(form->windowTitle().toStdString(), "ZOVODO$ Vavivevi - Untitled1  [" + std::to_string(Image().Zoom) + ":1]");
  EXPECT_FALSE(form->View().Bitmap.empty());
}

TEST_F(PaintWindow, MenuStatesAndCaptions) {
  EXPECT_FALSE(Enabled("Close1"));
  EXPECT_FALSE(Enabled("Save1"));
  EXPECT_FALSE(Enabled("Cut1"));
  EXPECT_FALSE(Enabled("Paste1"));
  EXPECT_EQ(form->Action(QStringLiteral("Undo1"))->text(), QStringLiteral("Undo"));
  Drag({10, 10}, {40, 30});  // freehand
  EXPECT_TRUE(Enabled("Save1"));
  EXPECT_EQ(form->Action(QStringLiteral("Undo1"))->text(), QStringLiteral("Undo Freehand drawing"));
  EXPECT_TRUE(form->Action(QStringLiteral("Undo1"))->isEnabled());
  Trigger("Selectall1");
  EXPECT_TRUE(Enabled("Cut1"));
  EXPECT_TRUE(Enabled("Selectnone1"));
  Trigger("Copy1");
  EXPECT_TRUE(Enabled("Paste1"));
  Trigger("New1");
  EXPECT_EQ(form->Tabs()->count(), 2);
  EXPECT_TRUE(Enabled("Close1"));
  EXPECT_EQ(form->Tabs()->tabText(1), QStringLiteral("Untitled2"));
  Trigger("Grid1");
  form->OnEnterMenuLoop();
  EXPECT_TRUE(form->Action(QStringLiteral("Grid1"))->isChecked());
  EXPECT_TRUE(form->Action(QStringLiteral("SpeedGrid"))->isChecked());
  const int zoom = Image().Zoom;
  Trigger("Zoomin1");
  EXPECT_EQ(Image().Zoom, zoom + 1);
  EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral("[%1:1]").arg(zoom + 1)));
}

// At its first size every button of both tool bars shows, whichever item
// the drop-down buttons hold: none is left behind an overflow arrow.
TEST_F(PaintWindow, AtItsFirstSizeEveryToolBarButtonShows) {
  TScrPaintForm fresh(zx->Zx(), settings, ui);
  fresh.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
  auto shows = [&](QWidget* w) {
    const QWidget* bar = w->parentWidget();
    return w->isVisible() && w->geometry().right() < bar->width();
  };
  auto* top = fresh.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
  ASSERT_TRUE(top);
  QWidget* optimise = top->widgetForAction(fresh.Action(QStringLiteral("SpeedOptimise")));
  ASSERT_TRUE(optimise);
  EXPECT_TRUE(shows(optimise));
  for (int n : {1, 2, 4, 5, 6, 7, 8, 10, 11, 12}) EXPECT_TRUE(shows(fresh.ToolButton(n))) << n;
  for (int n : {12, 1, 5, 8}) {
    const QList<QAction*> items = fresh.ToolButton(n)->menu()->actions();
    for (QAction* item : items) {
      if (item->isSeparator() || !item->property("tag").isValid()) continue;
      fresh.ChooseToolItem(item);
      EXPECT_TRUE(shows(fresh.ToolButton(10))) << item->text().toStdString();
    }
  }
}

TEST_F(PaintWindow, MaskPanelAndPaintModes) {
  auto clickMask = [&](int x) { QTest::mouseClick(form->MaskPanel(), Qt::LeftButton, {}, QPoint(x, 5)); };
  struct Step {
    std::function<void()> act;
    int mask, mode;
  };
  const Step steps[] = {
      {[&] { clickMask(5); }, 14, 2},             // INK off
      {[&] { clickMask(15); }, 12, 2},            // PAPER off
      {[&] { Trigger("Bright1"); }, 8, 2},        // through the menu
      {[&] { clickMask(35); }, 0, 1},             // all off: pixels only
      {[&] { clickMask(25); }, 4, 2},             // one on again: both
      {[&] { Trigger("Pixels1"); }, 4, 0},        // attributes only
      {[&] { Trigger("Pixels1"); }, 4, 2},
      {[&] { clickMask(25); }, 0, 1},
      {[&] { Trigger("All1"); }, 15, 2},          // the mode follows "All"
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].act();
    EXPECT_EQ(Paint().AttrMask, steps[i].mask) << i;
    EXPECT_EQ(Paint().PaintMode, steps[i].mode) << i;
  }
  // Showing the window again sets all four, and the mode with them.
  Trigger("Ink1");
  Paint().AttrMask = 0;
  Paint().PaintMode = 1;
  form->hide();
  form->show();
  EXPECT_EQ(Paint().AttrMask, 15);
  EXPECT_EQ(Paint().PaintMode, 2);
  form->OnEnterMenuLoop();
  EXPECT_TRUE(form->Action(QStringLiteral("Ink1"))->isChecked());
}

TEST_F(PaintWindow, ColourPanelClicks) {
  QTest::mouseClick(form->ColourPanel(), Qt::LeftButton, {}, QPoint(5, 2 * 15 + 3));
  QTest::mouseClick(form->ColourPanel(), Qt::RightButton, {}, QPoint(30, 5 * 15 + 3));
  QTest::mouseClick(form->ColourPanel(), Qt::LeftButton, {}, QPoint(5, 155));
  EXPECT_EQ(Paint().CurInk, 2);
  EXPECT_EQ(Paint().CurPaper, 5);
  EXPECT_EQ(Paint().CurBright, 1);
  EXPECT_EQ(Paint().CurFlash, 1);
}

TEST_F(PaintWindow, NonePointerTurnsThePenOutlineOn) {
  Trigger("SpeedPens");
  EXPECT_FALSE(form->View().ShowPenShapes);
  Trigger("None1");
  EXPECT_EQ(settings.Opt_MouseImage, 0);
  EXPECT_TRUE(form->View().ShowPenShapes);
  EXPECT_TRUE(form->Action(QStringLiteral("SpeedPens"))->isChecked());
  QTest::mouseMove(Port(), At(50, 50));
  EXPECT_EQ(Port()->cursor().shape(), Qt::BlankCursor);
  Trigger("Crosshair1");
  QTest::mouseMove(Port(), At(51, 50));
  EXPECT_EQ(Port()->cursor().shape(), Qt::CrossCursor);
}

TEST_F(PaintWindow, ClosingAModifiedTabAsks) {
  Trigger("New1");
  Drag({10, 10}, {20, 20});
  ASSERT_TRUE(Image().Modified);
  ui.answer = MessageResult::Cancel;
  Trigger("Close1");
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(form->Tabs()->count(), 2);
  ui.answer = MessageResult::No;
  Trigger("Close1");
  EXPECT_EQ(form->Tabs()->count(), 1);
  EXPECT_FALSE(Enabled("Close1"));
  Trigger("Close1");  // the last tab stays
  EXPECT_EQ(form->Tabs()->count(), 1);
}

TEST_F(PaintWindow, AskingAboutEveryModifiedImage) {
  EXPECT_TRUE(form->AskSaveAllImages());
  EXPECT_TRUE(ui.questions.empty());
  Drag({10, 10}, {20, 20});
  Trigger("New1");
  Drag({10, 10}, {20, 20});
  ui.answer = MessageResult::No;
  EXPECT_TRUE(form->AskSaveAllImages());
  EXPECT_EQ(ui.questions.size(), 2u);
  ui.answer = MessageResult::Cancel;
  EXPECT_FALSE(form->AskSaveAllImages());
}

TEST_F(PaintWindow, ADeletedRecentFileDisappears) {
  test::TempDir dir;
  const std::string kept = (dir / "kept.scr").string(), gone = (dir / "gone.scr").string();
  std::ofstream(kept) << std::string(6912, '\0');
  Paint().RecentFiles = {gone, kept};
  form->OnEnterMenuLoop();
  EXPECT_EQ(Paint().RecentFiles, std::vector<std::string>{kept});
  EXPECT_EQ(settings.ScrRecentFiles, std::vector<std::string>{kept});
  QAction* item = form->Action(QStringLiteral("Item1"));
  EXPECT_TRUE(item->isVisible());
  EXPECT_TRUE(item->text().startsWith(QStringLiteral("&1 ")));
  EXPECT_TRUE(item->text().endsWith(QStringLiteral("kept.scr")));
  EXPECT_FALSE(form->Action(QStringLiteral("Item2"))->isVisible());
  item->trigger();  // opens it into the current tab
  EXPECT_EQ(form->Tabs()->tabText(0), QStringLiteral("kept.scr"));
  Paint().RecentFiles.clear();
  form->OnEnterMenuLoop();
  EXPECT_FALSE(form->Menu(QStringLiteral("Recent1"))->isEnabled());
}

// Opening into a modified tab asks first; undoing the Open gives the tab its
// own file back, so Save then writes the drawing there and the file just
// opened is left as it was. Redo opens it again.
TEST_F(PaintWindow, OpenAsksAndUndoingItGivesTheTabItsOwnFileBack) {
  test::TempDir dir;
  const std::string opened = (dir / "a.scr").string(), mine = (dir / "b.scr").string();
  std::vector<char> screen(6912);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<char>(i * 13 + 1);
  std::ofstream(opened, std::ios::binary).write(screen.data(), static_cast<std::streamsize>(screen.size()));
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  };
  ui.dialogAnswer.Accepted = true;

  Drag({10, 10}, {40, 30});
  ui.dialogAnswer.Files = {mine};
  Trigger("SaveAs1");
  ASSERT_EQ(Image().FileName, mine);
  Drag({50, 50}, {90, 60});
  const auto drawing = Image().Pixels;
  ASSERT_TRUE(Image().Modified);

  ui.dialogAnswer.Files = {opened};
  ui.answer = MessageResult::Cancel;
  const size_t dialogs = ui.dialogs.size();
  Trigger("Open1");
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0].caption, "Save changes?");
  EXPECT_EQ(ui.dialogs.size(), dialogs);  // cancelled before the dialog
  EXPECT_EQ(Image().Pixels, drawing);
  ui.answer = MessageResult::No;
  Trigger("Open1");
  ASSERT_EQ(Image().FileName, opened);
  EXPECT_EQ(form->Tabs()->tabText(0), QStringLiteral("a.scr"));

  QTest::keyClick(form->ViewArea(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Image().Pixels, drawing);
  EXPECT_EQ(Image().FileName, mine);
  EXPECT_TRUE(Image().Modified) << "the drawing is not saved";
  // The tab's own file by its name, as Save As left it.
  EXPECT_EQ(form->Tabs()->tabText(0), QStringLiteral("b.scr"));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("ZOVODO$ Vavivevi - b.scr  [%1:1]").arg(Image().Zoom));
  Trigger("Save1");
  EXPECT_EQ(bytes(opened), screen);
  const std::vector<char> saved = bytes(mine);
  ASSERT_EQ(saved.size(), 6912u);
  graphics::TScrImage fromMine;
  graphics::LoadScreenBytes(std::span(reinterpret_cast<const uint8_t*>(saved.data()), saved.size()), fromMine);
  EXPECT_EQ(fromMine.Pixels, drawing);

  Trigger("Redo1");
  EXPECT_EQ(Image().FileName, opened);
  EXPECT_EQ(form->Tabs()->tabText(0), QStringLiteral("a.scr"));
}

// A screen file opened through File > Open is the file as it is: nothing
// to undo or redo, nothing to save, so the next Open and leaving ask
// nothing. A drawing after it is a change that leaving asks about.
TEST_F(PaintWindow, OpeningAScreenIsNoChange) {
  test::TempDir dir;
  const std::string first = (dir / "first.scr").string(), second = (dir / "second.scr").string();
  std::ofstream(first, std::ios::binary) << std::string(6912, '\x55');
  std::ofstream(second, std::ios::binary) << std::string(6912, '\x0F');
  // A drawing undone: only Redo has a step, for a picture the file replaces.
  Drag({10, 10}, {20, 20});
  Trigger("Undo1");
  ASSERT_TRUE(Enabled("Redo1"));
  ui.dialogAnswer.Accepted = true;
  ui.dialogAnswer.Files = {first};
  Trigger("Open1");
  ASSERT_EQ(Image().FileName, first);
  EXPECT_FALSE(Enabled("Undo1"));
  EXPECT_FALSE(Enabled("Redo1"));
  EXPECT_FALSE(Enabled("Save1"));
  ui.questions.clear();
  ui.dialogAnswer.Files = {second};
  Trigger("Open1");
  ASSERT_EQ(Image().FileName, second);
  EXPECT_TRUE(form->AskSaveAllImages());
  EXPECT_TRUE(ui.questions.empty()) << ui.questions[0].text;
  Drag({10, 10}, {20, 20});
  EXPECT_TRUE(Enabled("Undo1"));
  ui.answer = MessageResult::No;
  EXPECT_TRUE(form->AskSaveAllImages());
  EXPECT_EQ(ui.questions.size(), 1u);
}

// A .scr file that is not a screen's 6912 bytes, nor the 6144 of its
// bitmap alone, is refused with its size named, and the picture, its file
// and its history stay as they were; the bitmap alone opens, its
// attributes blank.
TEST_F(PaintWindow, AScreenFileOfAnotherSizeIsRefused) {
  test::TempDir dir;
  ui.dialogAnswer.Accepted = true;
  Drag({10, 10}, {40, 30});
  const auto pixels = Image().Pixels;
  const auto attrs = Image().Attrs;
  const auto undo = Image().UndoList;
  const std::string caption = Image().TabCaption;
  const struct {
    const char* name;
    size_t size;
  } refused[] = {{"empty.scr", 0}, {"cut.scr", 3000}, {"large.scr", 100000}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    std::ofstream(path, std::ios::binary) << std::string(c.size, '\xAA');
    ui.dialogAnswer.Files = {path};
    ui.messages.clear();
    ui.answer = MessageResult::No;
    Trigger("Open1");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Could not open the file:\r" + std::string(c.name) + "\rIt holds " +
                                       std::to_string(c.size) + " bytes; a screen file holds 6912 bytes, or 6144 "
                                       "without its attributes.");
    EXPECT_EQ(ui.messages[0].caption, "File Error");
    EXPECT_EQ(Image().Pixels, pixels);
    EXPECT_EQ(Image().Attrs, attrs);
    EXPECT_EQ(Image().UndoList, undo);
    EXPECT_EQ(Image().TabCaption, caption);
    EXPECT_TRUE(Image().Modified);
    EXPECT_TRUE(Paint().RecentFiles.empty());
  }
  const std::string bitmap = (dir / "bitmap.scr").string();
  std::ofstream(bitmap, std::ios::binary) << std::string(6144, '\xFF');
  ui.dialogAnswer.Files = {bitmap};
  ui.messages.clear();
  Trigger("Open1");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(Image().FileName, bitmap);
  EXPECT_EQ(Image().Pixel(255, 191), 1);
  EXPECT_EQ(Image().CellAttr(0, 0), 56);
}

TEST_F(PaintWindow, DrawingSessionByMouseEvents) {
  // Lines from the drop-down menu.
  ChooseTool(4, "Lines");
  Drag({20, 20}, {60, 20});
  for (int x = 20; x <= 60; ++x) EXPECT_EQ(Image().Pixel(x, 20), 1) << x;
  EXPECT_EQ(graphics::UndoRecordName(Image().UndoList.back()), "Line drawing");
  // A filled rectangle painted in PAPER with the right button.
  Image().Pixels.fill(0);
  ChooseTool(6, "Rectangle");
  Drag({100, 100}, {110, 110});
  EXPECT_EQ(Image().Pixel(105, 105), 1);
  Drag({104, 104}, {106, 106}, Qt::RightButton);
  EXPECT_EQ(Image().Pixel(105, 105), 0);
  // A selection moved by dragging it.
  ChooseTool(8, "Select");
  Drag({98, 98}, {113, 113});
  ASSERT_TRUE(Image().HasSelection);
  QTest::mouseMove(Port(), At(105, 105));
  EXPECT_EQ(Port()->cursor().shape(), Qt::PointingHandCursor);
  Drag({105, 105}, {125, 115});
  EXPECT_EQ(form->Tools().Tool(), 13);
  EXPECT_EQ(Image().SelX, 118);
  EXPECT_EQ(Image().SelY, 108);
  EXPECT_EQ(graphics::UndoRecordName(Image().UndoList.back()), "Move Selection");
  // The status bar follows the pointer.
  QTest::mouseMove(Port(), At(7, 9));
  EXPECT_EQ(form->StatusPanel(0)->text(), QStringLiteral(" Select Rectangle"));
  EXPECT_EQ(form->StatusPanel(1)->text(), QStringLiteral(" 7, 9"));
  // Dropped by the right button: the rectangle lands at its new place.
  Drag({5, 5}, {5, 5}, Qt::RightButton);
  EXPECT_FALSE(Image().HasSelection);
  EXPECT_EQ(Image().Pixel(120, 110), 1);
  EXPECT_EQ(Image().Pixel(100, 100), 0);
  // The wheel zooms.
  const int zoom = Image().Zoom;
  QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(Port(), &wheel);
  EXPECT_EQ(Image().Zoom, zoom + 1);
}

TEST_F(PaintWindow, TextToolWritesPreviewsAndCancels) {
  ChooseTool(7, "Text");
  ASSERT_EQ(form->Tools().Tool(), 18);
  QTest::mouseClick(Port(), Qt::LeftButton, {}, At(100, 50));
  ASSERT_TRUE(text->isVisible());
  EXPECT_EQ(form->Tools().Tool(), 19);
  EXPECT_FALSE(form->ToolButton(1)->isEnabled());
  text->FontType()->setCurrentIndex(1);  // Sinclair
  EXPECT_EQ(text->FontName()->currentText(), QStringLiteral("Default Sinclair"));
  QTest::keyClicks(text->Memo(), "Hi");
  auto inkCorner = [&] {
    int left = 256, bottom = -1;
    for (int x = 0; x < 256; ++x)
      for (int y = 0; y < 192; ++y)
        if (Image().Pixel(x, y)) left = std::min(left, x), bottom = std::max(bottom, y);
    return std::pair(left, bottom);
  };
  EXPECT_EQ(inkCorner(), std::pair(102, 49));
  // Clicking in the view moves the text.
  QTest::mouseClick(Port(), Qt::LeftButton, {}, At(10, 100));
  EXPECT_EQ(inkCorner(), std::pair(12, 99));
  for (int x = 100; x < 120; ++x)
    for (int y = 0; y < 192; ++y) ASSERT_EQ(Image().Pixel(x, y), 0) << x << "," << y;
  text->close();  // Cancel
  EXPECT_EQ(std::count(Image().Pixels.begin(), Image().Pixels.end(), 1), 0);
  EXPECT_TRUE(form->ToolButton(1)->isEnabled());
  EXPECT_EQ(form->Tools().Tool(), 18);

  // Okay keeps it; a tab change closes the window as Cancel does.
  QTest::mouseClick(Port(), Qt::LeftButton, {}, At(100, 50));
  text->Okay();
  EXPECT_GT(std::count(Image().Pixels.begin(), Image().Pixels.end(), 1), 0);
  EXPECT_EQ(graphics::UndoRecordName(Image().UndoList.back()), "Text");
  QTest::mouseClick(Port(), Qt::LeftButton, {}, At(30, 150));
  ASSERT_TRUE(text->isVisible());
  Trigger("New1");
  EXPECT_FALSE(text->isVisible());
  EXPECT_EQ(std::count(Paint().Images[1]->Pixels.begin(), Paint().Images[1]->Pixels.end(), 1), 0);
}

TEST_F(PaintWindow, DesktopFontSmoke) {
  graphics::TextTool& t = form->Text();
  graphics::TextRaster raster{graphics::TextTool::kRasterWidth, graphics::TextTool::kRasterHeight,
                              std::vector<uint8_t>(graphics::TextTool::kRasterWidth * graphics::TextTool::kRasterHeight)};
  t.Size = 16;
  t.Lines = {"Hello", "World"};
  DrawDesktopText(t, raster, 10, 10);
  int top = 384, bottom = -1;
  for (int y = 0; y < raster.Height; ++y)
    for (int x = 0; x < raster.Width; ++x)
      if (raster.At(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
  ASSERT_GE(bottom, 0) << "no text drawn";
  EXPECT_GE(top, 10);
  EXPECT_GT(bottom - top, 16);  // two lines
  // Placed by its ink as Spectrum text is.
  t.SinclairType = false;
  t.TextX = 100, t.TextY = 50;
  t.Open();
  int left = 256, low = -1;
  for (int x = 0; x < 256; ++x)
    for (int y = 0; y < 192; ++y)
      if (Image().Pixel(x, y)) left = std::min(left, x), low = std::max(low, y);
  EXPECT_EQ(left, 102);
  EXPECT_EQ(low, 49);
}

// Import: the picture chosen in the importer, Okay, lands in the current
// image as one undo step.
TEST_F(PaintWindow, ImportWritesThePictureIntoTheCurrentImage) {
  TBMPImportForm importer;
  importer.Ui = &ui;
  test::TempDir dir;
  platform::TFastDIB dib(256, 192, 24);
  dib.Fill(platform::Rgb(255, 255, 255));
  const std::vector<uint8_t> bytes = platform::EncodeBmp24(dib);
  const std::string file = (dir / "white.bmp").string();
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  Image().Pixels.fill(0);
  Image().Attrs.fill(0);
  QTimer::singleShot(0, [&] {
    importer.TransferFileName = file;
    importer.Button1Click(false);
    QTest::mouseClick(importer.findChild<QPushButton*>(QStringLiteral("Button4")), Qt::LeftButton);
  });
  form->MenuItemClick(5, nullptr);
  EXPECT_FALSE(importer.isVisible());
  ASSERT_FALSE(Image().UndoList.empty());
  EXPECT_EQ(graphics::UndoRecordName(Image().UndoList.back()), "Image import");
  EXPECT_NE(Image().Attrs, decltype(Image().Attrs){});
}

// With the program's own dialogs (the main window their fallback owner): the
// file dialogs of the paint window's menu and the importer open over the
// paint window, and the paint window is active again when they close.
TEST(PaintWindowDialogs, OpenOverThePaintWindowAndGiveItTheFocusBack) {
  test::EnsureApp();
  std::string why;
  auto zx = HeadlessSpectrum::Create(testing_rom::Images(), false, &why);
  ASSERT_TRUE(zx) << why;
  QWidget mainWindow;  // the program's main window
  mainWindow.setGeometry(600, 450, 150, 100);
  mainWindow.show();
  QtFileUi fileUi(&mainWindow);
  Settings settings;
  TScrPaintForm form(zx->Zx(), settings, fileUi);
  TBMPImportForm importer;
  importer.Ui = &fileUi;
  form.setGeometry(0, 0, 560, 420);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto activate = [&] {
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
  };
  // Runs the item; the first modal window it shows is noted (whether it is
  // a file dialog, and its parent) and closed.
  struct Shown {
    QWidget* window = nullptr;  // gone once closed, if the item made it
    bool fileDialog = false;
    QWidget* parent = nullptr;
  };
  auto shownBy = [&](const char* item, const std::function<void(QWidget*)>& close) {
    Shown shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (shown.window || !modal) return;
      shown = {modal, qobject_cast<QFileDialog*>(modal) != nullptr, modal->parentWidget()};
      close(modal);
    });
    poll.start(10);
    form.Action(QString::fromLatin1(item))->trigger();
    return shown;
  };
  for (const char* item : {"Open1", "SaveAs1"}) {
    SCOPED_TRACE(item);
    ASSERT_TRUE(activate());
    const Shown dialog = shownBy(item, [](QWidget* w) { w->close(); });
    EXPECT_TRUE(dialog.fileDialog);
    EXPECT_EQ(dialog.parent, &form);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));
  }
  ASSERT_TRUE(activate());
  const Shown shown = shownBy("Import1", [](QWidget* w) {
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("Button4")), Qt::LeftButton);
  });
  EXPECT_EQ(shown.window, &importer);
  EXPECT_FALSE(importer.isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));
}

TEST_F(PaintWindow, NavigatorScrollsTheView) {
  Image().Zoom = 4;
  form->RenderPaintImage();
  const graphics::PaintView& v = form->View();
  ASSERT_GT(v.ScrollMaxX(), 0);
  form->ShowNavigator();
  ASSERT_TRUE(preview->isVisible());
  const graphics::NavRect r = form->Navigator().Visible;
  EXPECT_GT(r.Left, 0);
  QTest::mousePress(preview->ImageControl(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(v.ScrollX, 0);
  EXPECT_EQ(v.ScrollY, 0);
  EXPECT_EQ(form->ViewArea()->horizontalScrollBar()->value(), 0);
  QTest::mouseMove(preview->ImageControl(), QPoint(255, 191));
  EXPECT_EQ(v.ScrollX, (256 - form->Navigator().ViewWidth) * 4);
  EXPECT_EQ(v.ScrollY, (192 - form->Navigator().ViewHeight) * 4);
  EXPECT_EQ(form->Navigator().Visible.Right, 255);
  QTest::mouseRelease(preview->ImageControl(), Qt::LeftButton, {}, QPoint(255, 191));
  EXPECT_FALSE(preview->isVisible());
}

// A picture drawn here (a shape, a moved selection, Spectrum text) and saved
// as a .scr file shows on the real ROM's screen as packed.
TEST_F(PaintWindow, ThePictureDrawnHereLoadsInTheRom) {
  test::RomFiles rom;
  ASSERT_TRUE(rom.zx) << "ROM images or the built data archive not found";
  QTest::mouseClick(form->ColourPanel(), Qt::LeftButton, {}, QPoint(5, 2 * 15 + 3));  // INK 2
  ChooseTool(6, "Rectangle");
  Drag({20, 20}, {60, 50});
  ChooseTool(8, "Select");
  Drag({16, 16}, {64, 56});
  Drag({30, 30}, {70, 60});  // moved by (40, 30), still floating
  ASSERT_TRUE(Image().HasSelection);
  ChooseTool(7, "Text");
  QTest::mouseClick(Port(), Qt::LeftButton, {}, At(100, 150));
  text->FontType()->setCurrentIndex(1);
  QTest::keyClicks(text->Memo(), "PAINT 48");
  text->Okay();
  graphics::ScreenBytes packed;
  Paint().PackScreenBytes(Paint().CurrentTab, packed);
  ASSERT_GT(std::count(packed.begin(), packed.begin() + 6144, 0), 0);

  const std::string file = (std::filesystem::current_path() / "p.scr").string();
  ui.dialogAnswer.Accepted = true;
  ui.dialogAnswer.Files = {file};
  Trigger("SaveAs1");
  ASSERT_TRUE(std::filesystem::exists(file));
  auto upper = [](auto bytes) {  // the ROM's report goes to rows 22 and 23
    std::string kept;
    for (size_t i = 0; i < graphics::kScreenBytes; ++i)
      if (i < graphics::kBitmapBytes ? PixelRows[i] < 176 : i < graphics::kBitmapBytes + 22 * 32)
        kept += static_cast<char>(bytes[i]);
    return kept;
  };
  ASSERT_TRUE(rom.Command("LOAD \"p.scr\" SCREEN$"));
  EXPECT_EQ(upper(rom.Bytes(16384, 16384 + 6912)), upper(packed));
}

TEST_F(PaintWindow, UndoAndRedoNameTheStepTheyTake) {
  auto caption = [this](const char* name) {
    form->OnEnterMenuLoop();
    QAction* a = form->Action(QString::fromLatin1(name));
    return std::pair(a->isEnabled(), (name[0] == 'S' ? a->toolTip() : a->text()).toStdString());
  };
  using Shown = std::pair<bool, std::string>;
  EXPECT_EQ(caption("Undo1"), Shown(false, "Undo"));
  EXPECT_EQ(caption("SpeedUndo"), Shown(false, "Undo"));
  EXPECT_EQ(caption("Redo1"), Shown(false, "Redo"));
  Drag({10, 10}, {40, 30});
  const auto drawn = Image().Pixels;
  Trigger("Flip1");
  EXPECT_EQ(Image().Pixel(10, 181), 1);
  EXPECT_EQ(caption("Undo1"), Shown(true, "Undo Flip Image"));
  EXPECT_EQ(caption("SpeedUndo"), Shown(true, "Undo Flip Image"));
  Image().Modified = 0;
  QTest::keyClick(form->ViewArea(), Qt::Key_Z, Qt::ControlModifier);  // the item's shortcut
  EXPECT_EQ(Image().Pixels, drawn);
  EXPECT_EQ(caption("Undo1"), Shown(true, "Undo Freehand drawing"));
  EXPECT_EQ(caption("Redo1"), Shown(true, "Redo Flip Image"));
  EXPECT_EQ(caption("SpeedRedo"), Shown(true, "Redo Flip Image"));
  Trigger("SpeedRedo");
  EXPECT_EQ(Image().Pixel(10, 181), 1);
  EXPECT_EQ(caption("Undo1"), Shown(true, "Undo Flip Image"));
  EXPECT_EQ(caption("Redo1"), Shown(false, "Redo"));
  EXPECT_EQ(Image().Modified, 0);
  Trigger("Undo1");
  Trigger("Undo1");
  EXPECT_EQ(caption("Undo1"), Shown(false, "Undo"));
  EXPECT_EQ(caption("Redo1"), Shown(true, "Redo Freehand drawing"));
}

TEST_F(PaintWindow, ImageCommandsAndDragToolsAreOneStepEach) {
  Drag({10, 10}, {40, 30});
  for (const char* item : {"Mirror1", "Invertpixels1", "InvertINKPAPER1", "RemoveBRIGHT1", "RemoveFLASH1",
                           "Optimisefortape1", "SpeedOptimise"})
    EXPECT_TRUE(Enabled(item)) << item;
  Trigger("Mirror1");
  EXPECT_EQ(Image().Pixel(255 - 10, 10), 1);
  EXPECT_EQ(graphics::UndoRecordName(Image().UndoList.back()), "Mirror Image");
  Trigger("InvertINKPAPER1");
  EXPECT_EQ(Image().Attrs[0], 7);
  Trigger("Invertpixels1");
  EXPECT_EQ(Image().Pixel(0, 0), 1);
  Trigger("SpeedOptimise");  // cells of more than 32 set pixels turn over
  EXPECT_EQ(graphics::UndoRecordName(Image().UndoList.back()), "Optimise for tape");
  EXPECT_EQ(Image().Pixel(0, 0), 0);
  EXPECT_EQ(Image().Attrs[0], 56);

  ASSERT_TRUE(form->ToolButton(12)->isEnabled());
  ChooseTool(12, "Rotate with Attrs");
  EXPECT_EQ(form->Tools().Tool(), 25);
  const auto before = Image().Pixels;
  const size_t steps = Image().UndoList.size();
  Drag({128, 96}, {98, 96});
  EXPECT_NE(Image().Pixels, before);
  ASSERT_EQ(Image().UndoList.size(), steps + 1);
  EXPECT_EQ(graphics::UndoRecordName(Image().UndoList.back()), "Colour Rotation");
  Trigger("Undo1");
  EXPECT_EQ(Image().Pixels, before);
}

TEST_F(PaintWindow, OneOfOutlineAndFilledStaysOn) {
  auto* outline = form->findChild<QAction*>(QStringLiteral("DrawOutline1"));
  auto* filled = form->findChild<QAction*>(QStringLiteral("Filled1"));
  ASSERT_TRUE(outline && filled);
  EXPECT_TRUE(outline->isChecked() && filled->isChecked());
  filled->trigger();
  EXPECT_FALSE(Paint().Filled);
  EXPECT_TRUE(Paint().DrawOutline);
  outline->trigger();  // the last one off: Filled comes back on
  EXPECT_FALSE(Paint().DrawOutline);
  EXPECT_TRUE(Paint().Filled);
  EXPECT_FALSE(outline->isChecked());
  EXPECT_TRUE(filled->isChecked());
  filled->trigger();
  EXPECT_TRUE(Paint().DrawOutline);
  EXPECT_FALSE(Paint().Filled);
  EXPECT_TRUE(outline->isChecked());
}

// The Create Text window from a fresh start, as a user meets it: Tools >
// Image Editor (Ctrl+I), the Text tool, a click at (100, 50) and a word
// typed, at zooms 1 to 4: the whole window, its frame and title bar as the
// window system has them, lies below the rows the text takes. Where the
// screen has no room below the text it opens above it. It is always on the
// screen. Under a window manager (under_window_manager.sh names it) the
// manager is held while the window opens, so that its frame comes after
// the placement's first checks, as on a loaded machine.
using CreateTextWindow = test::Desktop;

// Holds the window manager from now until a second has passed in the
// event loop (or the hold goes), when the test names one.
class WindowManagerHold {
 public:
  WindowManagerHold() {
    const char* named = std::getenv("TALVOC_TEST_WINDOW_MANAGER");
    manager_ = named ? static_cast<pid_t>(std::atoi(named)) : 0;
    if (manager_ <= 0) return;
    ::kill(manager_, SIGSTOP);
    QTimer::singleShot(1000, [manager = manager_] { ::kill(manager, SIGCONT); });
  }
  ~WindowManagerHold() {
    if (manager_ > 0) ::kill(manager_, SIGCONT);
  }

 private:
  pid_t manager_ = 0;
};

TEST_F(CreateTextWindow, LeavesTheTextItPlacesInSight) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activate());
  QTest::keyClick(Main().Listing(), Qt::Key_I, Qt::ControlModifier);
  auto* paint = TApplication::Instance().MadeAs<TScrPaintForm>(QStringLiteral("ScrPaintForm"));
  ASSERT_TRUE(paint && test::WaitFor([&] { return paint->isVisible() && !paint->View().FirstTick; }));
  // The paint window as the user sees it before clicking in it: where it
  // was placed, framed, with its title bar.
  const bool framed = QGuiApplication::platformName() == QLatin1String("xcb");
  if (framed) {
    ASSERT_TRUE(test::WaitFor([&] { return paint->geometry().top() - paint->frameGeometry().top() > 10; }, 30000))
        << "no title bar: no window manager?";
  }
  graphics::TScrImage& image = paint->Paint().CurrentImage();
  QWidget* port = paint->ViewArea()->viewport();
  // Where image point (x, y) shows in the viewport.
  const auto at = [&](int x, int y) { return test::PaintViewPoint(*paint, x, y); };
  // The screen rows the text's ink takes: first and one past the last.
  const auto textRows = [&] {
    int top = 192, bottom = -1;
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 256; ++x)
        if (image.Pixel(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
    const graphics::PaintView& v = paint->View();
    const auto screenRow = [&](int y) {
      return port->mapToGlobal(QPoint(0, v.ControlTop + y * image.Zoom - v.ScrollY)).y();
    };
    return std::pair(bottom < 0 ? 0 : screenRow(top), bottom < 0 ? 0 : screenRow(bottom + 1));
  };
  QTest::mouseClick(paint->ToolButton(7), Qt::LeftButton);
  ASSERT_EQ(paint->Tools().Tool(), 18);
  auto* zoomOut = paint->findChild<QToolButton*>(QStringLiteral("ToolButton11"));
  auto* zoomIn = paint->findChild<QToolButton*>(QStringLiteral("ToolButton10"));
  while (image.Zoom > 1) QTest::mouseClick(zoomOut, Qt::LeftButton);

  // Types into the window opened by a click at (x, y); the window's frame
  // and the text's rows on the screen.
  TTextForm* text = nullptr;
  const auto typeAt = [&](int x, int y) {
    EXPECT_TRUE(port->rect().contains(at(x, y))) << "zoom " << image.Zoom;
    const WindowManagerHold held;
    QTest::mouseClick(port, Qt::LeftButton, {}, at(x, y));
    text = TApplication::Instance().MadeAs<TTextForm>(QStringLiteral("TextForm"));
    if (!text) {
      ADD_FAILURE() << "no Create Text window";
      return std::pair(QRect(), std::pair(0, 0));
    }
    EXPECT_TRUE(test::WaitFor([&] { return text->isVisible() && QApplication::focusWidget() == text->Memo(); }));
    QTest::keyClicks(text->Memo(), "Spectrum");
    // However late the window manager frames the window, it stands where it
    // was placed, with its own frame, once it has.
    if (framed) {
      EXPECT_TRUE(test::WaitFor([&] { return text->geometry().top() - text->frameGeometry().top() > 10; }, 30000))
          << "no title bar at zoom " << image.Zoom;
    }
    return std::pair(text->frameGeometry(), textRows());
  };
  const auto cancel = [&] {
    QTest::keyClick(text->Memo(), Qt::Key_Escape);
    ASSERT_TRUE(test::WaitFor([&] { return !text->isVisible(); }));
  };
  // The paint window at the screen's top, clicks near the picture's top:
  // the window opens below the text.
  {
    const QRect room = paint->screen()->availableGeometry();
    paint->move(room.left() + 20, room.top());
    ASSERT_TRUE(test::WaitFor([&] { return paint->frameGeometry().top() == room.top(); }));
  }
  for (int zoom = 1; zoom <= 4; ++zoom) {
    ASSERT_EQ(image.Zoom, zoom);
    const auto [frame, rows] = typeAt(100, 50);
    ASSERT_TRUE(text && text->isVisible());
    ASSERT_LT(rows.first, rows.second) << "no text at zoom " << zoom;
    EXPECT_GE(frame.top(), rows.second) << "zoom " << zoom << ": the window's frame reaches the text's rows";
    EXPECT_TRUE(text->screen()->availableGeometry().contains(frame)) << "zoom " << zoom;
    cancel();
    QTest::mouseClick(zoomIn, Qt::LeftButton);
  }

  // The paint window at the screen's bottom, a click near the picture's
  // bottom: the window opens above the text.
  while (image.Zoom > 2) QTest::mouseClick(zoomOut, Qt::LeftButton);
  const QRect room = paint->screen()->availableGeometry();
  paint->move(room.left() + 20, room.bottom() + 1 - paint->frameGeometry().height());
  ASSERT_TRUE(test::WaitFor([&] { return paint->frameGeometry().bottom() == room.bottom(); }));
  const int y = std::min(188, (paint->View().ScrollY + port->height() - paint->View().ControlTop) / image.Zoom - 2);
  const auto [frame, rows] = typeAt(100, y);
  ASSERT_TRUE(text && text->isVisible());
  ASSERT_LT(rows.first, rows.second);
  EXPECT_LT(frame.bottom(), rows.first) << "the window's frame reaches the text's rows";
  EXPECT_TRUE(room.contains(frame));
  cancel();
}

}  // namespace
}  // namespace talvoc::ui
