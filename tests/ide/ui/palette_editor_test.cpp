// The palette editor opened from the Tools menu: its status line as it
// opens, and its exported line going through Add Program Lines into the
// program.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "desktop_fixture.h"
#include "graphics/ui/palette_window.h"
#include "graphics/ula_palette.h"
#include "ide/listing_editor.h"
#include "ide/ui/add_code_window.h"

namespace talvoc::test {
namespace {

class PaletteEditor : public Desktop {};

TEST_F(PaletteEditor, ToolsCommandOpensItAndExportMergesTheLine) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  Main().MenuItemClick(110, nullptr);  // Tools, UlaPlus Palette Editor...
  auto* window = ui::TApplication::Instance().FindAs<ui::TUlaColoursWindow>("UlaColoursWindow");
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());

  talvoc::Display& screen = Main().Emu().Zx().Screen;
  for (int e = 0; e < 64; ++e) screen.SetUlaPlusColour(M(), e, 0);
  QTest::mouseClick(window->Picture(), Qt::LeftButton, Qt::NoModifier, QPoint(2 * 32 + 10, 10));  // entry 2
  QTest::mouseClick(window->Picture(), Qt::LeftButton, Qt::NoModifier, QPoint(303 + 16 * 12 + 5, 16 + 5));  // 28
  EXPECT_EQ(screen.UlaPlusColours[2], 28);

  window->StartLineBox()->setText(QStringLiteral("30"));
  auto* add = ui::TApplication::Instance().FindAs<ui::TAddCodeWindow>("AddCodeWindow");
  ASSERT_TRUE(add);
  std::vector<std::string> offered;
  QTimer::singleShot(50, [&] {
    offered = add->Lines();
    add->OkButton()->click();
  });
  window->ExportButton()->click();  // Add Program Lines is shown modally
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].rfind("30 RESTORE 30: FOR F=0 TO 63: READ A: OUT 48955, F: OUT 65339, A: NEXT F: DATA 0,0,28,0,", 0),
            0u);
  Main().Editor().RebuildListing();
  // As the program lists it (no spaces after the commas).
  std::string listed = "30 RESTORE 30: FOR F=0 TO 63: READ A: OUT 48955,F: OUT 65339,A: NEXT F: DATA 0,0,28";
  for (int e = 3; e < 64; ++e) listed += ",0";
  EXPECT_EQ(ide::ProgramListingText(M()), listed + "\r");
  window->close();
}

// Opened from the Tools menu, the editor shows entry 0 selected, and its
// status line tells of that entry and its colour; so again after another
// entry was chosen and the window closed and opened.
TEST_F(PaletteEditor, OpensWithTheStatusOfTheEntryItShowsSelected) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  QAction* item = Main().Item(QStringLiteral("UlaPlusPalette1"));
  ASSERT_TRUE(item);
  item->trigger();
  auto* window = ui::TApplication::Instance().FindAs<ui::TUlaColoursWindow>("UlaColoursWindow");
  ASSERT_TRUE(window && window->isVisible());
  talvoc::Display& screen = Main().Emu().Zx().Screen;
  const auto describes = [&](int entry) {
    return graphics::EntryText(entry, graphics::FindColour(screen.UlaPlusPalette[static_cast<size_t>(entry)]));
  };
  EXPECT_EQ(window->SelectedEntry, 0);
  EXPECT_EQ(window->StatusLine()->text().toStdString(), describes(0));
  EXPECT_EQ(describes(0), "0 > INK 0;  (RGB:000)") << "entry 0 is black on a fresh start";
  // Entry 30 given colour 122, then the window closed and opened again.
  QTest::mouseClick(window->Picture(), Qt::LeftButton, Qt::NoModifier, QPoint(6 * 32 + 10, 3 * 32 + 10));
  QTest::mouseClick(window->Picture(), Qt::LeftButton, Qt::NoModifier, QPoint(303 + 16 * 10 + 5, 16 * 7 + 5));
  ASSERT_EQ(screen.UlaPlusColours[30], 122);
  screen.SetUlaPlusColour(M(), 0, 28);  // and entry 0 red, as a program's OUT makes it
  window->close();
  item->trigger();
  ASSERT_TRUE(window->isVisible());
  EXPECT_EQ(window->SelectedEntry, 0);
  EXPECT_EQ(window->StatusLine()->text().toStdString(), "0 > INK 0;  (RGB:700)");
  window->close();
}

}  // namespace
}  // namespace talvoc::test
