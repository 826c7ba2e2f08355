// What the user made is not lost without a question: NEW typed in the
// listing, the program's exit, a program that did not load whole, a file
// that may not be written, and a file another program changed.
#include <QAction>
#include <QPushButton>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop_fixture.h"
#include "assembler/ui/asm_editor_window.h"
#include "basic/program_area.h"
#include "basic/variables_area.h"
#include "graphics/ui/scr_paint_form.h"
#include "ide/ui/main_commands.h"
#include "ide/ui/tape_window.h"
#include "platform/file_io.h"

namespace talvoc::test {
namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& file) {
  const auto bytes = platform::ReadWholeFile(file);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

class UnsavedWork : public Desktop {
 protected:
  QWidget* L() { return Main().Listing(); }
  std::string Listing() { return Main().Editor().EditText; }
  int ProgramLines() { return basic::CountProgramLines(M()); }
  void TypeLine(const char* text) {
    QTest::keyClicks(L(), text);
    QTest::keyClick(L(), Qt::Key_Return);
  }
  // Types a direct command and waits until the editor has the machine again.
  bool Command(const char* text) {
    const int returns = Main().EditorReturns;
    settings.Opt_Predictive = false;
    TypeLine(text);
    return WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000);
  }
  // File > Open of a file, chosen in the dialog; true once it is in memory
  // and the editor has the machine.
  bool Open(const fs::path& file) {
    const int returns = Main().EditorReturns;
    fileUi.dialogAnswer = {true, {file.string()}, 0};
    Main().MenuItemClick(2, nullptr);
    const bool loaded = WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 20000);
    fileUi.dialogAnswer = {};
    return loaded;
  }
  void CtrlS() {
    QTest::keyClick(L(), Qt::Key_S, Qt::ControlModifier);
    QTest::qWait(50);
  }
  bool Ready() {
    if (!Start() || !Boot() || !Activate()) return false;
    settings.Opt_Predictive = false;
    settings.ErrorNotify[0] = false;  // "0 OK" is printed by the ROM, not shown in a window
    return true;
  }
};

// NEW typed in the listing asks as File > New does. Cancel keeps the
// program, its listing and its variables, and the editor goes on; Yes saves
// first (the name asked for) and then NEW clears the program.
TEST_F(UnsavedWork, NewTypedInTheListingAsksFirst) {
  ASSERT_TRUE(Ready());
  TypeLine("10 PRINT \"hello\"");
  TypeLine("20 GO TO 10");
  ASSERT_TRUE(Command("LET v=42"));
  ASSERT_EQ(ProgramLines(), 2);
  ASSERT_EQ(basic::GetVariableValueText(M(), "v"), "42");

  fileUi.questions.clear();
  fileUi.answer = MessageResult::Cancel;
  ASSERT_TRUE(Command("NEW"));
  ASSERT_EQ(fileUi.questions.size(), 1u);
  EXPECT_EQ(fileUi.questions[0].text, "Save changes to project \r'Untitled'?");
  EXPECT_EQ(fileUi.questions[0].caption, "Save changes?");
  EXPECT_EQ(ProgramLines(), 2);
  EXPECT_EQ(basic::GetVariableValueText(M(), "v"), "42");
  EXPECT_NE(Listing().find("10 PRINT \"hello\""), std::string::npos) << Listing();
  EXPECT_NE(Listing().find("20 GO TO 10"), std::string::npos) << Listing();
  // The editor has the machine again (the listing as memory holds it, the
  // cursor on its last line): a line typed on a new line is entered.
  QTest::keyClick(L(), Qt::Key_Return);
  TypeLine("30 REM more");
  EXPECT_GE(basic::FindLineAddress(M(), 30), 0) << Listing();

  fileUi.answer = MessageResult::Yes;
  fileUi.dialogAnswer = {true, {(dir / "kept.bas").string()}, 0};
  ASSERT_TRUE(Command("NEW"));
  EXPECT_EQ(fileUi.questions.size(), 2u);
  EXPECT_NE(FileText(dir / "kept.bas").find("20 GO TO 10"), std::string::npos) << FileText(dir / "kept.bas");
  EXPECT_TRUE(WaitFor([&] { return ProgramLines() == 0; }, 10000));
}

}  // namespace
}  // namespace talvoc::test
