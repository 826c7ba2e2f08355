// The desktop with the commands a user takes to open and save programs and
// to work the tape window, as the menus give them.
#pragma once

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

#include <filesystem>

#include "desktop_fixture.h"
#include "files/tape.h"
#include "ide/ui/tape_window.h"

namespace talvoc::test {

class TapeDesktop : public Desktop {
 protected:
  // File > Open, the dialog answered with file.
  void Open(const std::filesystem::path& file) {
    fileUi.dialogAnswer = {true, {file.string()}, 0};
    Main().Item("Load1")->trigger();
  }
  // File > Save As, the dialog answered with file.
  void SaveAs(const std::filesystem::path& file) {
    fileUi.dialogAnswer = {true, {file.string()}, 0};
    Main().Item("SaveBASICas1")->trigger();
  }
  // Tools > Tape Creator... of the main menu; null when it did not show.
  ui::TTapeWindow* OpenTapeWindow() {
    Main().OnEnterMenuLoop();
    QAction* item = Main().Item("TapeCreator1");
    if (!item || !item->isEnabled()) return nullptr;
    item->trigger();
    Main().OnExitMenuLoop();
    auto* tape = ui::TApplication::Instance().MadeAs<ui::TTapeWindow>(QStringLiteral("TapeWindow"));
    return tape && WaitFor([&] { return tape->isVisible(); }, 2000) ? tape : nullptr;
  }
  // A command of the tape window's menus, chosen as the user does once its
  // menu has opened: false when the menu offers it disabled.
  static bool Choose(ui::TTapeWindow& tape, const char* menu, const char* item) {
    emit tape.Menu(QString::fromLatin1(menu))->aboutToShow();
    QAction* a = tape.Item(QString::fromLatin1(item));
    if (!a || !a->isEnabled()) return false;
    a->trigger();
    return true;
  }
  static void ClickRow(ui::TTapeWindow& tape, int row) {
    QTreeWidget* rows = tape.List();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->topLevelItem(row)).center());
  }
  TapeList& Tape() { return Main().Emu().Zx().Tapes; }
};

}  // namespace talvoc::test
