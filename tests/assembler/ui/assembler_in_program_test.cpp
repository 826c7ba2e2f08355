// The assembler window inside the whole program, reached through the main
// window's Tools menu: an assembly error said by the assembler window itself,
// To Tape blocks seen at once in an open Tape Image Builder, and the Compiler
// saying which statements it left out, compiling into one tab and asking at
// exit only about a compiled text the user changed.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

#include "assembler/ui/asm_editor_window.h"
#include "core/booted_spectrum.h"
#include "debugger/ui/cpu_window.h"
#include "ide/ui/desktop_fixture.h"
#include "ide/ui/main_commands.h"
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
  // An address or a name typed into the CPU monitor's address box, and Enter.
  static void GoTo(ui::TCPUWindow& cpu, const char* text) {
    auto* box = cpu.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    ASSERT_TRUE(box);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::fromLatin1(text));
    QTest::keyClick(box, Qt::Key_Return);
  }
  bool Logged(const std::string& line) {
    const auto& log = Main().Commands->LogLines;
    return std::find(log.begin(), log.end(), line) != log.end();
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

TEST_F(AssemblerInProgram, TheCompilerSaysWhatItLeftOutAndKeepsToOneTab) {
  ASSERT_TRUE(Start() && Boot());
  testing_rom::PutProgram(M(), {"10 FOR i=1 TO 10", "20 IF i>5 THEN GO TO 40", "30 POKE 30000+i,1", "35 NEXT i",
                                "40 PRINT \"done\": REM the end"});
  Main().Editor().RebuildListing();
  Choose(Main(), "Compiler1");
  ui::TASMEditorWindow* editor = Editor();
  ASSERT_TRUE(editor->isVisible());
  ASSERT_EQ(editor->TabCount(), 2);  // the empty Untitled1 and the compiled text
  EXPECT_EQ(editor->Current()->FileName, "CompiledBASIC.asm");
  ASSERT_EQ(fileUi.messages.size(), 1u) << "nothing said about the statements left out";
  EXPECT_EQ(fileUi.messages[0].caption, "Statements Not Compiled");
  EXPECT_EQ(fileUi.messages[0].text,
            "The compiled program runs without these statements,\rwhich the compiler does not translate:\r"
            "\r20:1 IF\r40:1 PRINT\r\rThey are marked [Uncompiled] in CompiledBASIC.asm.");
  EXPECT_EQ(fileUi.messages[0].owner, editor);
  EXPECT_TRUE(Logged("Not compiled: 20:1 IF"));
  EXPECT_TRUE(Logged("Not compiled: 40:1 PRINT"));

  // Compiling again (the assembler's own File > Compiler) uses the same tab.
  editor->SelectTab(0);
  Choose(*editor, "Compile1");
  EXPECT_EQ(editor->TabCount(), 2);
  EXPECT_EQ(editor->CurrentIndex(), 1);
  EXPECT_EQ(fileUi.messages.size(), 2u);

  // A compiled text the user changed is kept: the next compile takes a new tab.
  editor->View()->setFocus();
  QTest::keyClicks(editor->View(), "X");
  ASSERT_TRUE(editor->Current()->Modified);
  Choose(*editor, "Compile1");
  ASSERT_EQ(editor->TabCount(), 3);
  EXPECT_EQ(editor->File(1).Lines[0].substr(0, 1), "X");
  EXPECT_EQ(editor->CurrentIndex(), 2);

  // At exit only the changed text is asked about.
  fileUi.questions.clear();
  fileUi.answer = MessageResult::No;
  Main().close();
  std::vector<std::string> asked;
  for (const auto& q : fileUi.questions)
    if (q.text.find("CompiledBASIC") != std::string::npos) asked.push_back(q.text);
  EXPECT_EQ(asked, std::vector<std::string>{"Save changes to assembly text \r'CompiledBASIC'?"});
}

// A routine assembled at 40000 and called after CLEAR 39999, which leaves
// 3Eh (LD A,n) at 39999: in the CPU monitor a line starts at PC, where the
// breakpoint and the label are, with the byte above it shown as data, and a
// double click there takes the breakpoint away. The label typed into the
// address box is the user's, not the ROM's START. A second tab assembled
// over the same addresses, then the first again: the names are the last
// assembly's.
TEST_F(AssemblerInProgram, TheCpuMonitorShowsTheRoutineAtPCWithTheUsersLabels) {
  ASSERT_TRUE(Start() && Boot());
  OpenAssembler();
  Type({" ORG 40000", "start: LD HL,22528", " LD (HL),56", " RET"});
  QTest::keyClick(Editor()->View(), Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(M().Memory[40000], 0x21);
  Choose(Main(), "CPUWindow1");
  auto* cpu = ui::TApplication::Instance().FindAs<ui::TCPUWindow>(QStringLiteral("CPUWindow"));
  ASSERT_TRUE(cpu && QTest::qWaitForWindowExposed(cpu));
  const debugger::TCPUView& view = cpu->Monitor().View;
  const auto doubleClickCursorLine = [&] {
    QTest::mouseDClick(cpu->View(), Qt::LeftButton, Qt::NoModifier, QPoint(100, view.CursorRow * 8 + 4));
  };
  const auto rowOf = [&](int32_t address) {
    const auto at = std::find(view.LineAddrs.begin(), view.LineAddrs.end(), address);
    return at == view.LineAddrs.end() ? -1 : static_cast<int>(at - view.LineAddrs.begin());
  };
  GoTo(*cpu, "40000");
  ASSERT_EQ(view.CursorAddress, 40000);
  doubleClickCursorLine();
  ASSERT_EQ(M().CPUBreakpoints[40000], 1);

  ASSERT_TRUE(Activate());
  ASSERT_TRUE(EnterCommand("CLEAR 39999: PRINT USR 40000"));
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && M().CPU.PC == 40000 && cpu->isVisible(); }));
  ASSERT_EQ(M().Memory[39999], 0x3E);
  const int pcRow = rowOf(40000);
  ASSERT_GE(pcRow, 2) << "no line starts at PC";
  EXPECT_EQ(view.CursorAddress, 40000);
  EXPECT_EQ(view.LineAddrs[static_cast<size_t>(pcRow - 1)], -1) << "the label's row";
  EXPECT_EQ(view.LineAddrs[static_cast<size_t>(pcRow - 2)], 39999) << "the byte above, as data";
  doubleClickCursorLine();
  EXPECT_EQ(M().CPUBreakpoints[40000], 0);
  EXPECT_EQ(M().CPUBreakpoints[39999], 0);

  GoTo(*cpu, "start");
  EXPECT_EQ(view.CursorAddress, 40000) << "the ROM's START";
  EXPECT_GE(rowOf(40000), 0);

  // Another routine at 40000 in a second tab, then the first tab again.
  OpenAssembler();
  Choose(*Editor(), "New1");
  Editor()->View()->setFocus();
  Type({" ORG 40000", "other: LD A,1", "loop: JR loop"});
  QTest::keyClick(Editor()->View(), Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(M().Memory[40002], 0x18);
  Editor()->SelectTab(0);
  Editor()->View()->setFocus();
  QTest::keyClick(Editor()->View(), Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(M().Memory[40000], 0x21);
  const debugger::TAddressSymbols& names = Main().Debugger().Symbols;
  ASSERT_NE(names.NameAt(40000), nullptr);
  EXPECT_EQ(*names.NameAt(40000), "start");
  EXPECT_EQ(names.NameAt(40002), nullptr) << *names.NameAt(40002);
  const size_t said = fileUi.messages.size();
  GoTo(*cpu, "loop");
  ASSERT_EQ(fileUi.messages.size(), said + 1) << "the other tab's label is still taken";
  EXPECT_EQ(fileUi.messages.back().caption, "Value Error");
}

}  // namespace
}  // namespace talvoc::test
