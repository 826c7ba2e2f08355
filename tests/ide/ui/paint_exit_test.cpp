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
