// The desktop with the commands a user takes to open and save programs and
// to work the tape window, as the menus give them.
#pragma once

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

#include <filesystem>

#include "core/system_variables.h"
#include "desktop_fixture.h"
#include "files/tape.h"
#include "files/tape_image.h"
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

  // The program area as the ROM's SAVE takes it: PROG up to the variables'
  // end marker (empty when the pointers are out of order).
  std::vector<uint8_t> ProgramImage() {
    const uint16_t prog = M().GetWord(sysvar::PROG), eline = M().GetWord(sysvar::E_LINE);
    if (eline <= prog) return {};
    return {M().Memory.begin() + prog, M().Memory.begin() + (eline - 1)};
  }
  // A tape image holding one program block of these bytes (the program's
  // lines, then its variables), written to the file; the block it holds.
  TTapeEntry WriteProgramTape(const std::filesystem::path& tap, const std::vector<uint8_t>& image,
                              size_t programLength) {
    const TTapeEntry entry =
        *MakeProgramTapeEntry("protected", 32768, image, static_cast<uint16_t>(programLength));
    EXPECT_TRUE(SaveTapeImage(fileUi, tap.string(), std::span(&entry, 1)));
    return entry;
  }
};

}  // namespace talvoc::test
