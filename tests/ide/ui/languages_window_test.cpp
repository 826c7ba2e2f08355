// The interface languages on the main window's menus.
#include <QAction>
#include <QMenu>

#include "desktop_fixture.h"
#include "ide/languages.h"
#include "ide/ui/main_commands.h"

namespace talvoc::test {
namespace {

QString Caption(ui::TTalvoOutput& main, std::string_view name) {
  QAction* item = main.Item(QString::fromLatin1(name.data(), static_cast<int>(name.size())));
  EXPECT_TRUE(item) << name;
  return item ? item->text().section('\t', 0, 0) : QString();
}

TEST_F(Desktop, EachLanguageRenamesEveryMenuItemAndBack) {
  ui::TMainCommands& commands = *Main().Commands;
  const std::string version = TALVOC_VERSION_TEXT;
  const QString popupShortcut = Main().Item("ToggleBreakpoint1")->text().section('\t', 1);
  for (const char* language : {"Türkçe", "Deutsch", "Spanish", "English"}) {
    SCOPED_TRACE(language);
    commands.ApplyLanguage(language);
    const auto captions = ide::LanguageCaptions(language);
    int renamed = 0;
    for (size_t i = 0; i < ide::kLanguageRowCount; ++i) {
      if (captions[i] == "-") continue;  // separators stay separators
      EXPECT_EQ(Caption(Main(), ide::LanguageRowNames[i]).toStdString(), captions[i])
          << ide::LanguageRowNames[i];
      ++renamed;
    }
    EXPECT_EQ(renamed, 155 - 19);  // 19 of the rows are separators
    EXPECT_EQ(Main().windowTitle().toStdString(), version);
    // A shortcut shown beside a popup item stays.
    EXPECT_EQ(Main().Item("ToggleBreakpoint1")->text().section('\t', 1), popupShortcut);
    // Items outside the lists keep their designed captions.
    EXPECT_EQ(Caption(Main(), "ExportTap1"), "Export Tap...");
  }
  EXPECT_EQ(Caption(Main(), "File1"), "&File");
  // An unknown name or another spelling changes nothing.
  commands.ApplyLanguage("english");
  commands.ApplyLanguage("");
  EXPECT_EQ(Caption(Main(), "TalvoOptions1"), "TalvoC Options...");
}

TEST_F(Desktop, TurkishReachesTheAnimationPreviewAndStays) {
  ui::CreateLaterForms(Main());
  ui::TMainCommands& commands = *Main().Commands;
  commands.ApplyLanguage("Türkçe");
  ui::TForm* preview = ui::TApplication::Instance().Find("AnimPreviewWindow");
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->windowTitle(), QString::fromUtf8("Canlandırma Ön İzlemesi"));
  commands.ApplyLanguage("English");
  EXPECT_EQ(Caption(Main(), "File1"), "&File");
  EXPECT_EQ(preview->windowTitle(), QString::fromUtf8("Canlandırma Ön İzlemesi"));
}

}  // namespace
}  // namespace talvoc::test
