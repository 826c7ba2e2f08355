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
