// The look of the main window, its menus and the dialogs in each interface
// language: every menu title fits on the menu bar, every caption is shown
// whole, every control of a dialog lies inside it with room for its text.
// The pictures are saved (build/screenshots/<language>/, or in
// TALVOC_SCREENSHOT_DIR) for a person to look at.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "desktop_fixture.h"
#include "ide/find_replace.h"
#include "ide/languages.h"
#include "ide/status_bar.h"
#include "ide/ui/forms.h"
#include "ide/ui/main_commands.h"
#include "ui/message_form.h"
#include "ide/ui/query_window.h"

namespace talvoc::test {
namespace {

namespace fs = std::filesystem;

// Folder names in plain letters.
std::string FolderOf(std::string_view language) { return language == "Türkçe" ? "Turkce" : std::string(language); }

fs::path PictureFolder() {
  static const fs::path folder = [] {
    const char* set = std::getenv("TALVOC_SCREENSHOT_DIR");
    // Beside the build's ROM folder, whatever the current folder.
    return set && *set ? fs::path(set) : fs::path(TALVOC_ROM_DIR).parent_path() / "screenshots";
  }();
  return folder;
}

// Saves a picture of a widget; false when it is blank (one colour only).
bool Picture(QWidget* w, const fs::path& file) {
  const QImage image = w->grab().toImage();
  fs::create_directories(file.parent_path());
  image.save(QString::fromStdString(file.string()));
  std::set<QRgb> colours;
  for (int y = 0; y < image.height() && colours.size() < 2; y += 3)
    for (int x = 0; x < image.width() && colours.size() < 2; x += 3) colours.insert(image.pixel(x, y));
  return colours.size() > 1;
}

// The text a control shows; empty for other widgets.
QString ShownText(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->wordWrap() ? QString() : l->text();
  return {};
}

// Every visible control lies inside the window and is at least as wide as
// its text needs.
void ExpectControlsFit(QWidget* window) {
  const QRect inside = window->rect();
  // What lies in a scrolled view is clipped to it and scrolls into sight.
  const auto scrolled = [window](QWidget* w) {
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
      if (auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
        return true;
    return false;
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || w->isWindow() || scrolled(w)) continue;
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    EXPECT_TRUE(inside.contains(r)) << window->objectName().toStdString() << ": "
                                    << w->objectName().toStdString() << " lies outside";
    const QString text = ShownText(w);
    if (text.isEmpty() || text.startsWith('<')) continue;  // rich text wraps by itself
    // A push or tool button drawn as a glyph only needs room for it; every
    // other control needs the room its style asks for.
    int need = w->minimumSizeHint().width();
    if (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w)) {
      QString plain = text;
      plain.remove('&');
      need = std::min(need, w->fontMetrics().horizontalAdvance(plain) + 8);
    }
    EXPECT_GE(w->width(), need) << window->objectName().toStdString() << ": '" << text.toStdString()
                                << "' is cut (" << w->width() << " wide)";
  }
}

class Look : public Desktop {};

TEST_F(Look, MainWindowAndMenusInEachLanguage) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  Main().resize(640, 480);
  // The status bar's figures come with the second's refresh.
  EXPECT_TRUE(WaitFor([&] { return Main().StatusText(1).toStdString() == MemoryFiguresText(M()); }, 30000));
  ui::TMainCommands& commands = *Main().Commands;
  QMenuBar* bar = Main().menuBar();
  auto* popup = Main().findChild<QMenu*>(QStringLiteral("PopupMenu1"));
  ASSERT_TRUE(popup);
  // The editor has the machine: the menus are open to the mouse.
  for (QAction* top : bar->actions()) EXPECT_TRUE(top->isEnabled()) << top->text().toStdString();
  for (const char* language : {"English", "Türkçe", "Deutsch", "Spanish"}) {
    SCOPED_TRACE(language);
    commands.ApplyLanguage(language);
    QCoreApplication::processEvents();
    const fs::path folder = PictureFolder() / FolderOf(language);
    // Run and Continue read in the language while the program is edited.
    const auto captions = ide::LanguageCaptions(language);
    for (size_t i = 0; i < ide::kLanguageRowCount; ++i)
      if (ide::LanguageRowNames[i] == "Run2" || ide::LanguageRowNames[i] == "Continue1") {
        const QAction* item = Main().Item(QString::fromLatin1(ide::LanguageRowNames[i].data()));
        EXPECT_EQ(item->text().toStdString(), captions[i]);
      }
    EXPECT_TRUE(Picture(&Main(), folder / "main_window.png"));
    // Every menu title is on the bar itself, none pushed into an overflow.
    QStringList titles;
    for (QAction* top : bar->actions()) {
      if (!top->isVisible()) continue;
      titles << top->text();
      EXPECT_TRUE(bar->rect().contains(bar->actionGeometry(top))) << top->text().toStdString();
    }
    EXPECT_EQ(titles.size(), 7);
    // Nothing of the toolbar is pushed into an overflow list.
    auto* toolbar = Main().findChild<QToolBar*>(QStringLiteral("CoolBar1"));
    ASSERT_TRUE(toolbar);
    for (QToolButton* more : toolbar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
      EXPECT_FALSE(more->isVisible()) << "the toolbar overflows";
    std::vector<QMenu*> menus;
    for (QAction* top : bar->actions())
      if (top->menu()) menus.push_back(top->menu());
    menus.push_back(popup);
    for (QMenu* menu : menus) {
      menu->popup(QPoint(0, 0));
      ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 2000));
      for (QAction* a : menu->actions()) {
        if (!a->isVisible() || a->isSeparator()) continue;
        EXPECT_FALSE(a->text().isEmpty()) << a->objectName().toStdString();
        // The caption and its shortcut are drawn whole within the menu.
        const QRect r = menu->actionGeometry(a);
        EXPECT_TRUE(menu->rect().contains(r)) << a->objectName().toStdString();
        QString caption = a->text().section('\t', 0, 0);
        caption.remove('&');
        EXPECT_LT(menu->fontMetrics().horizontalAdvance(caption), r.width()) << caption.toStdString();
      }
      std::string name = menu->objectName().toStdString();
      EXPECT_TRUE(Picture(menu, folder / ("menu_" + name + ".png"))) << name;
      menu->hide();
    }
  }
  commands.ApplyLanguage("English");
}

TEST_F(Look, DialogsAreWholeAndInOrder) {
  ASSERT_TRUE(Start());
  // The dialogs keep their own English texts in every language; the
  // language is switched to show they are untouched by it.
  for (const char* language : {"English", "Türkçe"}) {
    SCOPED_TRACE(language);
    Main().Commands->ApplyLanguage(language);
    for (const char* name : {"FindForm", "ReplaceForm", "RenumberForm", "QueryWindow", "AddCodeWindow",
                             "AboutBox", "NotesWindow", "TokenForm", "MessageForm", "TalvonetWindow"}) {
      SCOPED_TRACE(name);
      ui::TForm* form = ui::TApplication::Instance().Find(QString::fromLatin1(name));
      ASSERT_TRUE(form);
      const fs::path file = PictureFolder() / FolderOf(language) / (std::string(name) + ".png");
      const auto check = [&] {
        ExpectControlsFit(form);
        EXPECT_FALSE(form->windowTitle().isEmpty());
        EXPECT_TRUE(Picture(form, file));
      };
      if (auto* query = qobject_cast<ui::TQueryWindow*>(form)) {
        // As Go to Line asks.
        QTimer::singleShot(0, [&] {
          check();
          query->close();
        });
        query->Ask(QStringLiteral("Go To Line..."), QStringLiteral("Line No. to Edit:"), QStringLiteral("Okay"),
                   QStringLiteral("Cancel"), {QStringLiteral("10")});
        continue;
      }
      if (auto* busy = qobject_cast<ui::TMessageForm*>(form)) {
        // As Replace All shows it.
        busy->ShowBusy(QStringLiteral("Busy"), QStringLiteral("Searching\nPlease Wait..."));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        check();
        busy->HideBusy();
        continue;
      }
      if (auto* password = form->findChild<QLineEdit*>(QStringLiteral("TalvonetPwd"))) {
        EXPECT_EQ(password->echoMode(), QLineEdit::Password) << "the password never shows";
      }
      form->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
      check();
      form->hide();
    }
  }
}

// Every dialog opened as the user opens it (its menu item), in each
// language: it opens at its layout's size (not Qt's default 640x480), its
// controls and its caption fit. So do a message box's caption and the
// toolbar's project text at the main window's default size.
TEST_F(Look, DialogsOpenAtTheirOwnSizeThroughTheProgram) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.Opt_Predictive = false;
  QTest::keyClicks(Main().Listing(), "10 REM look");
  QTest::keyClick(Main().Listing(), Qt::Key_Return);
  const std::pair<const char*, const char*> dialogs[] = {
      {"Find1", "FindForm"},         {"Replace1", "ReplaceForm"}, {"GotoLineNumber1", "QueryWindow"},
      {"Renumber1", "RenumberForm"}, {"About1", "AboutBox"},      {"ErrorHelp1", "ErrorDescriptions"},
      {"TokenTable1", "TokenForm"},
  };
  const auto captionFits = [](QWidget* w) {
    return w->fontMetrics().horizontalAdvance(w->windowTitle()) + 100 <= w->frameGeometry().width();
  };
  for (const char* language : {"English", "Türkçe", "Deutsch", "Spanish"}) {
    SCOPED_TRACE(language);
    Main().Commands->ApplyLanguage(language);
    for (const auto& dialog : dialogs) {
      const char* item = dialog.first;
      const char* name = dialog.second;
      SCOPED_TRACE(name);
      ui::TForm* form = ui::TApplication::Instance().Find(QString::fromLatin1(name));
      ASSERT_TRUE(form);
      const bool seen = CheckWhenShown(
          form, [&] { Main().Item(QString::fromLatin1(item))->trigger(); },
          [&] {
            const QSize natural = form->sizeHint().expandedTo(form->minimumSizeHint());
            EXPECT_TRUE(form->size() != QSize(640, 480) || natural == QSize(640, 480)) << "Qt's default size";
            EXPECT_GE(form->width(), form->minimumSizeHint().width());
            EXPECT_GE(form->height(), form->minimumSizeHint().height());
            // Not stretched: no more than its layout asks for, or its own design size.
            EXPECT_LE(form->width(), std::max(natural.width(), 640 - 1)) << form->width();
            ExpectControlsFit(form);
            EXPECT_TRUE(captionFits(form)) << form->windowTitle().toStdString();
            EXPECT_TRUE(
                Picture(form, PictureFolder() / FolderOf(language) / ("shown_" + std::string(name) + ".png")));
            form->close();
          });
      EXPECT_TRUE(seen);
      form->hide();
    }
  }
  Main().Commands->ApplyLanguage("English");

  // A message box is as wide as its caption.
  bool boxSeen = false;
  QTimer::singleShot(100, [&] {
    if (auto* box = qobject_cast<QWidget*>(QApplication::activeModalWidget())) {
      boxSeen = true;
      EXPECT_TRUE(captionFits(box)) << box->width();
      box->close();
    }
  });
  fileUi.QtFileUi::ShowMessage("Not found", ide::kReplaceFinishedCaption, MessageIcon::Information);
  EXPECT_TRUE(boxSeen);

  // The toolbar's project text is whole at the default size.
  Main().resize(640, 480);
  auto* project = Main().findChild<QToolBar*>(QStringLiteral("CoolBar1"))->findChild<QLabel*>(QStringLiteral("Label1"));
  ASSERT_TRUE(project);
  // Laid out at that size.
  WaitFor([&] { return project->width() >= project->fontMetrics().horizontalAdvance(project->text()); }, 30000);
  EXPECT_GE(project->width(), project->fontMetrics().horizontalAdvance(project->text()))
      << project->text().toStdString();
  // The pointer rests on it: a whole text has no tooltip; a text longer
  // than the bar ends in an ellipsis and is whole in its tooltip.
  const auto hover = [&] {
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), project->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(project, &help);
    return project->toolTip();
  };
  EXPECT_TRUE(hover().isEmpty());
  Main().Project.ProjectName = std::string(80, 'W');
  Main().SetCaption();
  EXPECT_EQ(hover(), project->text());
  EXPECT_TRUE(Picture(project, PictureFolder() / "English" / "long_project_text.png"));
}

// Every window the program makes by name, opened the way the user opens it
// (its menu item; the program's show routine for windows other windows
// open), in each language: its caption fits its frame and every control lies
// inside it with room for its text.
TEST_F(Look, EveryWindowIsWholeAsTheProgramShowsIt) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.Opt_Predictive = false;
  QTest::keyClicks(Main().Listing(), "10 REM look");
  QTest::keyClick(Main().Listing(), Qt::Key_Return);
  // The menu item that opens a window; the others are opened by windows.
  const std::map<std::string, const char*> items = {
      {"ScrPaintForm", "ScreenPaintbox1"},   {"NotesWindow", "ProjectNotes1"},
      {"EvaluationWindow", "ExpressionEvaluator1"}, {"QueryWindow", "GotoLineNumber1"},
      {"BreakpointsWindow", "Breakpoints1"}, {"LogWindow", "LogWindow1"},
      {"WatchWindow", "Watches1"},           {"VariablesWindow", "Variables1"},
      {"SysVarsWindow", "SystemVariables1"}, {"HexWindow", "MemoryViewer1"},
      {"AboutBox", "About1"},                {"CommandWindow", "CommandHistory1"},
      {"FindForm", "Find1"},                 {"ReplaceForm", "Replace1"},
      {"ErrorForm", "LastError1"},           {"TokenForm", "TokenTable1"},
      {"TapeWindow", "TapeCreator1"},        {"MemMapWindow", "MemoryMap1"},
      {"UDGWindow", "UDGEditor1"},           {"RenumberForm", "Renumber1"},
      {"OptionsWindow", "TalvoOptions1"},    {"GOSUBWindow", "GOSUBStack1"},
      {"BEEPWindow", "BEEPComposer1"},       {"ErrorDescriptions", "ErrorHelp1"},
      {"PrinterForm", "ZXPrinterOutput1"},   {"PrintForm", "Print1"},
      {"ProfileForm", "ProfileResults1"},    {"ProgInfoForm", "ProgramInformation1"},
      {"CPUWindow", "CPUWindow1"},           {"ASMEditorWindow", "Assembler1"},
      {"MemManagerForm", "MemoryEditor1"},   {"UlaColoursWindow", "UlaPlusPalette1"},
      {"TalvonetWindow", "TalvoCNetworkDrive1"},
  };
  std::vector<std::string> names;
  for (const char* name : ui::StartFormNames()) names.emplace_back(name);
  for (const char* name : ui::LaterFormNames()) names.emplace_back(name);
  for (const char* language : {"English", "Türkçe", "Deutsch", "Spanish"}) {
    SCOPED_TRACE(language);
    Main().Commands->ApplyLanguage(language);
    for (const std::string& name : names) {
      if (name == "TalvoOutput") continue;  // the main window has its own test
      SCOPED_TRACE(name);
      ui::TForm* form = ui::TApplication::Instance().Find(QString::fromStdString(name));
      ASSERT_TRUE(form);
      form->hide();
      const auto item = items.find(name);
      QAction* action = item == items.end() ? nullptr : Main().Item(QString::fromLatin1(item->second));
      const bool seen = CheckWhenShown(
          form,
          [&] {
            Main().UpdateMenu();
            if (auto* busy = qobject_cast<ui::TMessageForm*>(form))
              busy->ShowBusy(QStringLiteral("Busy"), QStringLiteral("Searching\nPlease Wait..."));  // as Replace All
            else if (action && action->isEnabled()) action->trigger();
            else ui::ShowForm(form, false);
          },
          [&] {
            const int title = form->fontMetrics().horizontalAdvance(form->windowTitle());
            EXPECT_LE(title + 100, form->frameGeometry().width()) << "the caption '"
                << form->windowTitle().toStdString() << "' is cut at " << form->frameGeometry().width();
            ExpectControlsFit(form);
            EXPECT_TRUE(Picture(form, PictureFolder() / FolderOf(language) / ("window_" + name + ".png")));
            if (auto* busy = qobject_cast<ui::TMessageForm*>(form)) busy->HideBusy();
            form->close();
            if (form->isVisible()) form->hide();
          });
      EXPECT_TRUE(seen);
      // Windows another one brought along go too.
      for (ui::TForm* other : ui::TApplication::Instance().Forms())
        if (other != &Main() && other != &Display() && other->isVisible()) other->hide();
    }
  }
  Main().Commands->ApplyLanguage("English");
}

}  // namespace
}  // namespace talvoc::test
