// The assembler window inside the whole program, reached through the main
// window's Tools menu: an assembly error said by the assembler window itself,
// and To Tape blocks seen at once in an open Tape Image Builder.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QTreeWidget>

#include "assembler/ui/asm_editor_window.h"
#include "ide/ui/desktop_fixture.h"
#include "ide/ui/tape_window.h"

namespace talvoc::test {
namespace {

class AssemblerInProgram : public Desktop {
 protected:
  ui::TASMEditorWindow* Editor() {
    return ui::TApplication::Instance().FindAs<ui::TASMEditorWindow>(QStringLiteral("ASMEditorWindow"));
  }
  // A menu item of a window, as a click on it.
  static void Choose(ui::TForm& window, const char* item) {
    QAction* a = window.Item(QString::fromLatin1(item));
    ASSERT_NE(a, nullptr) << item;
    if (auto* editor = dynamic_cast<ui::TASMEditorWindow*>(&window)) editor->UpdateMenuStates();
    ASSERT_TRUE(a->isEnabled()) << item;
    a->trigger();
  }
  // Tools > Assembler, then the keyboard in its text area.
  void OpenAssembler() {
    Choose(Main(), "Assembler1");
    ASSERT_TRUE(Editor()->isVisible());
    Editor()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Editor()));
    Editor()->View()->setFocus();
  }
  void Type(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      QTest::keyClicks(Editor()->View(), QString::fromStdString(line));
      QTest::keyClick(Editor()->View(), Qt::Key_Return);
    }
  }
};

TEST_F(AssemblerInProgram, TheErrorBoxBelongsToTheAssemblerAndNamesWhatItCouldNotRead) {
  ASSERT_TRUE(Start() && Boot());
  OpenAssembler();
  Type({" ORG 32768", " LD A,1", " JP LOOPX", " RET"});
  QTest::keyClick(Editor()->View(), Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(fileUi.messages.size(), 1u);
  EXPECT_EQ(fileUi.messages[0].caption, "Assembly Error");
  EXPECT_EQ(fileUi.messages[0].text, "Assembly failed at line 3 with error:\r\rUndefined symbol: 'LOOPX'");
  EXPECT_EQ(fileUi.messages[0].owner, Editor()) << "the box raised the main window over the assembler";
  EXPECT_EQ(Editor()->Current()->CursorLine, 3);

  // A register inside an address is no symbol waiting for its definition.
  Choose(*Editor(), "New1");
  Type({" ORG 32768", " LD A,(BC+2)"});
  QTest::keyClick(Editor()->View(), Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(fileUi.messages.size(), 2u);
  EXPECT_EQ(fileUi.messages[1].text, "Assembly failed at line 2 with error:\r\rBad expression: 'BC'");
  EXPECT_EQ(fileUi.messages[1].owner, Editor());
  EXPECT_EQ(Editor()->Current()->CursorLine, 2);
}

TEST_F(AssemblerInProgram, ToTapeBlocksAppearsInTheOpenTapeWindow) {
  ASSERT_TRUE(Start() && Boot());
  Choose(Main(), "TapeCreator1");
  auto* tape = ui::TApplication::Instance().FindAs<ui::TTapeWindow>(QStringLiteral("TapeWindow"));
  ASSERT_TRUE(tape && tape->isVisible());
  ASSERT_EQ(tape->List()->topLevelItemCount(), 0);
  OpenAssembler();
  Type({" ORG 32768", " LD A,1", " RET"});
  Choose(*Editor(), "ToTape1");
  ASSERT_EQ(Main().Emu().Zx().Tapes.TapeEntries.size(), 1u);
  ASSERT_EQ(tape->List()->topLevelItemCount(), 1) << "the tape window was not refreshed";
  EXPECT_EQ(tape->List()->topLevelItem(0)->text(1).toStdString(), "Bytes: Assembly CODE 32768,3");
  // A second block joins it.
  Choose(*Editor(), "ToTape1");
  EXPECT_EQ(tape->List()->topLevelItemCount(), 2);
}

}  // namespace
}  // namespace talvoc::test
