// The paint window from the main window: its command opens it, and the
// program's exit asks about its modified images.
#include <QTest>

#include "desktop_fixture.h"
#include "graphics/ui/scr_paint_form.h"
#include "ide/commands.h"
#include "ide/ui/main_commands.h"

using namespace talvoc;
using namespace talvoc::test;

TEST_F(Desktop, TheImageEditorCommandShowsThePaintWindowAndExitAsksAboutItsImages) {
  ASSERT_TRUE(Start());
  Main().Commands->Run(ide::Command::ImageEditor, 0, nullptr);
  auto* paint = ui::TApplication::Instance().MadeAs<ui::TScrPaintForm>(QStringLiteral("ScrPaintForm"));
  ASSERT_TRUE(paint);
  ASSERT_TRUE(WaitFor([&] { return paint->isVisible(); }));
  paint->Paint().CurrentImage().Pixel(3, 3) = 1;
  paint->Paint().CurrentImage().Modified = 1;

  // Cancel stops the exit and keeps the image.
  fileUi.questions.clear();
  fileUi.answer = MessageResult::Cancel;
  Main().close();
  EXPECT_TRUE(Main().isVisible());
  ASSERT_FALSE(fileUi.questions.empty());
  EXPECT_EQ(fileUi.questions.back().text.rfind("Save changes to image", 0), 0u);
  EXPECT_EQ(paint->Paint().CurrentImage().Pixel(3, 3), 1);

  // No lets it go.
  fileUi.answer = MessageResult::No;
  Main().close();
  EXPECT_FALSE(Main().isVisible());
}

// Save As gives the tab and the window's title the new file's name, so that
// a tab never shows a file it no longer writes; the dialog offers the .scr
// files the program writes. A new image is asked about by its tab's name.
TEST_F(Desktop, PaintSaveAsRenamesTheTabAndTheTitle) {
  ASSERT_TRUE(Start());
  Main().Commands->Run(ide::Command::ImageEditor, 0, nullptr);
  auto* paint = ui::TApplication::Instance().MadeAs<ui::TScrPaintForm>(QStringLiteral("ScrPaintForm"));
  ASSERT_TRUE(paint && WaitFor([&] { return paint->isVisible(); }));
  paint->Paint().CurrentImage().Pixel(3, 3) = 1;
  paint->Paint().CurrentImage().Modified = 1;
  for (const char* name : {"title.scr", "other.scr"}) {
    SCOPED_TRACE(name);
    fileUi.dialogs.clear();
    fileUi.dialogAnswer = {true, {(dir / name).string()}, 0};
    paint->Item(QStringLiteral("SaveAs1"))->trigger();
    ASSERT_TRUE(std::filesystem::exists(dir / name));
    EXPECT_EQ(paint->Tabs()->tabText(0).toStdString(), name);
    EXPECT_EQ(paint->windowTitle().toStdString().rfind(std::string("ZOVODO$ Vavivevi - ") + name + "  [", 0), 0u)
        << paint->windowTitle().toStdString();
    ASSERT_EQ(fileUi.dialogs.size(), 1u);
    bool screens = false;
    for (const FileFilter& f : fileUi.dialogs[0].Filters) screens = screens || f.Patterns == "*.scr";
    EXPECT_TRUE(screens);
  }

  paint->Item(QStringLiteral("New1"))->trigger();
  ASSERT_EQ(paint->Tabs()->count(), 2);
  paint->Paint().CurrentImage().Modified = 1;
  fileUi.questions.clear();
  fileUi.answer = MessageResult::Cancel;
  Main().close();
  EXPECT_TRUE(Main().isVisible());
  ASSERT_EQ(fileUi.questions.size(), 1u);
  EXPECT_EQ(fileUi.questions[0].text, "Save changes to image \r'" +
                                          paint->Tabs()->tabText(1).toStdString() + "'?");
  EXPECT_EQ(paint->Tabs()->tabText(1).toStdString().rfind("Untitled", 0), 0u);
  fileUi.answer = MessageResult::No;
  Main().close();
}

// A name typed without an extension in the Save Screen Image dialog gets the
// extension of the file type chosen, and under "All Supported Types" that of
// the screen file the window writes (.scr), not that of the list's first
// type.
TEST_F(Desktop, PaintSaveGivesANameWithoutExtensionTheTypeChosen) {
  ASSERT_TRUE(Start());
  Main().Commands->Run(ide::Command::ImageEditor, 0, nullptr);
  auto* paint = ui::TApplication::Instance().MadeAs<ui::TScrPaintForm>(QStringLiteral("ScrPaintForm"));
  ASSERT_TRUE(paint && WaitFor([&] { return paint->isVisible(); }));
  paint->Paint().CurrentImage().Pixel(3, 3) = 1;
  // The types the dialog offers, as the window asks for them.
  paint->Item(QStringLiteral("SaveAs1"))->trigger();
  ASSERT_EQ(fileUi.dialogs.size(), 1u);
  const std::vector<FileFilter> filters = fileUi.dialogs[0].Filters;
  ASSERT_FALSE(filters.empty());
  ASSERT_EQ(filters[0].Description.rfind("All Supported Types", 0), 0u);
  const auto indexOf = [&](const char* patterns) {
    for (size_t i = 0; i < filters.size(); ++i)
      if (filters[i].Patterns == patterns) return static_cast<int>(i);
    return -1;
  };
  struct Case {
    const char* typed;
    int filter;
    const char* written;
    size_t size;  // 0: any
  } cases[] = {
      {"allsupported", 0, "allsupported.scr", 6912},
      {"screen", indexOf("*.scr"), "screen.scr", 6912},
      {"picture", indexOf("*.gif"), "picture.gif", 0},
      {"bitmap", indexOf("*.bmp"), "bitmap.bmp", 0},
      {"named.scr", 0, "named.scr", 6912},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_GE(c.filter, 0);
    fileUi.dialogAnswer = {true, {(dir / c.typed).string()}, c.filter};
    paint->Item(QStringLiteral("SaveAs1"))->trigger();
    ASSERT_TRUE(std::filesystem::exists(dir / c.written));
    if (c.size) {
      EXPECT_EQ(std::filesystem::file_size(dir / c.written), c.size);
    }
    EXPECT_EQ(paint->Tabs()->tabText(0).toStdString(), c.written);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "allsupported.bin"));
}
