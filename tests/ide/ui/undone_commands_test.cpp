// Commands that change the program in memory, undone and redone from the
// listing as the user does it (Ctrl+Z, Ctrl+Y): after each, the program the
// listing shows is the one File > Save As and File > Export Tap write and a
// typed RUN runs.
#include <QLineEdit>
#include <QPushButton>

#include "basic/program_area.h"
#include "ide/ui/add_code_window.h"
#include "ide/ui/renumber_form.h"
#include "ide/ui/replace_form.h"
#include "platform/file_io.h"
#include "tape_desktop.h"

namespace talvoc::test {
namespace {

class UndoneCommands : public TapeDesktop {
 protected:
  std::vector<std::string> Shown() { return ListingRows(Main().Editor().EditText); }
  std::vector<std::string> InMemory() { return ListingRows(ide::ProgramListingText(M())); }
  std::string FileText(const std::filesystem::path& file) {
    const auto bytes = platform::ReadWholeFile(file);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(not written)");
  }
  // The program block of a tape image with one program on it.
  std::vector<uint8_t> TapedProgram(const std::filesystem::path& file) {
    const auto bytes = platform::ReadWholeFile(file);
    if (!bytes) return {};
    const auto entries = ReadTapeImageFile(fileUi, file.string(), *bytes);
    if (!entries || entries->empty()) return {};
    const auto data = PairData(entries->front());
    return {data.begin(), data.end()};
  }
  // File > Export Tap..., the dialog answered with file.
  void ExportTap(const std::filesystem::path& file) {
    fileUi.dialogAnswer = {true, {file.string()}, 0};
    Main().Item("ExportTap1")->trigger();
  }
  // The text on a row of the emulated screen from its first column.
  bool RowShows(int row, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i)
      if (!CellShows(M(), row, static_cast<int>(i), text[i])) return false;
    return true;
  }
  // A command's window opened as the user opens it and filled in once it
  // shows.
  template <typename Form>
  void UseWindow(const char* name, const std::function<void(Form&)>& open, const std::function<void(Form&)>& fill) {
    auto* form = ui::TApplication::Instance().FindAs<Form>(name);
    ASSERT_NE(form, nullptr) << name;
    EXPECT_TRUE(CheckWhenShown(form, [&] { open(*form); }, [&] { fill(*form); })) << name;
  }
  // RUN typed on a fresh row below the program; true once the editor has
  // the machine back.
  bool TypedRun() {
    QTest::keyClick(Main().Listing(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(Main().Listing(), Qt::Key_Return);
    const int returns = Main().EditorReturns;
    TypeLine("RUN");
    return WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000);
  }
};

// The line that runs PRINTs its own number (PPC), so what a run shows names
// the program that ran.
TEST_F(UndoneCommands, UndoGivesBackTheProgramTheListingShowsAndRedoTheCommandsResult) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.Opt_Predictive = false;
  settings.ErrorNotify[0] = false;  // "0 OK" stays on the emulated screen
  const std::vector<const char*> program = {"10 PRINT PEEK 23621+256*PEEK 23622", "20 GO TO 40",
                                            "30 PRINT \"skipped\"", "40 PRINT \"one\""};
  struct Case {
    const char* name;
    std::function<void()> command;
    std::vector<std::string> result;
  };
  const Case cases[] = {
      {"renumber",
       [&] {
         UseWindow<ui::TRenumberForm>(
             "RenumberForm", [&](auto&) { Desktop::Choose("Renumber1"); },
             [](ui::TRenumberForm& form) {
               form.StartBox()->setText("100");
               form.StepBox()->setText("10");
               form.OkButton()->click();
             });
       },
       {"100 PRINT PEEK 23621+256*PEEK 23622", "110 GO TO 130", "120 PRINT \"skipped\"", "130 PRINT \"one\""}},
      {"replace all",
       [&] {
         UseWindow<ui::TReplaceForm>(
             "ReplaceForm", [&](auto&) { Desktop::Choose("Replace1"); },
             [](ui::TReplaceForm& form) {
               form.Term()->setEditText("one");
               form.Replacement()->setEditText("two");
               form.ReplaceAllButton()->click();
               form.close();
             });
       },
       {"10 PRINT PEEK 23621+256*PEEK 23622", "20 GO TO 40", "30 PRINT \"skipped\"", "40 PRINT \"two\""}},
      {"add program lines",
       [&] {
         UseWindow<ui::TAddCodeWindow>(
             "AddCodeWindow",
             [&](ui::TAddCodeWindow& form) {
               form.ClearLines();
               form.AddLines({"5 REM added", "50 PRINT \"merged\""});
               Main().Commands->ShowAddProgramLines();
             },
             [](ui::TAddCodeWindow& form) { form.OkButton()->click(); });
       },
       {"5 REM added", "10 PRINT PEEK 23621+256*PEEK 23622", "20 GO TO 40", "30 PRINT \"skipped\"",
        "40 PRINT \"one\"", "50 PRINT \"merged\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    fileUi.answer = MessageResult::No;  // the last case's program is not saved
    int returns = Main().EditorReturns;
    Main().Item("New1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000));
    ASSERT_TRUE(Activate());
    for (const char* line : program) TypeLine(line);
    const std::vector<std::string> before = InMemory();
    ASSERT_EQ(before.size(), program.size());
    ASSERT_EQ(Shown(), before);
    ExportTap(dir / (name + " before.tap"));
    SaveAs(dir / (name + " before.bas"));
    const std::vector<uint8_t> taped = TapedProgram(dir / (name + " before.tap"));
    ASSERT_FALSE(taped.empty());

    c.command();
    ASSERT_TRUE(Activate());  // back from the command's window
    ASSERT_EQ(Shown(), c.result);
    ASSERT_EQ(InMemory(), c.result);

    // Undo: the program as it was, on show and in memory, and so in the
    // files and in a run.
    QTest::keyClick(Main().Listing(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(InMemory(), before);
    ExportTap(dir / (name + " undone.tap"));
    EXPECT_EQ(TapedProgram(dir / (name + " undone.tap")), taped);
    SaveAs(dir / (name + " undone.bas"));
    EXPECT_EQ(FileText(dir / (name + " undone.bas")), FileText(dir / (name + " before.bas")));
    ASSERT_TRUE(TypedRun());
    EXPECT_TRUE(RowShows(0, "10 ")) << "the number of the line that ran first";
    EXPECT_TRUE(RowShows(1, "one"));
    EXPECT_FALSE(RowShows(2, "merged"));

    // Redo: the command's result again, on show and in memory; the keys
    // typed where the user types them, the run's display window gone back.
    ASSERT_TRUE(Activate());
    QTest::keyClick(Main().Listing(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Shown(), c.result);
    EXPECT_EQ(InMemory(), c.result);
  }
}

}  // namespace
}  // namespace talvoc::test
