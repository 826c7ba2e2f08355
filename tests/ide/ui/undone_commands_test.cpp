// Commands that change the program in memory, undone and redone from the
// listing as the user does it (Ctrl+Z, Ctrl+Y): after each, the program the
// listing shows is the one File > Save As and File > Export Tap write and
// F9 runs.
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>

#include "basic/program_area.h"
#include "emulation/headless.h"
#include "ide/ui/add_code_window.h"
#include "ide/ui/renumber_form.h"
#include "ide/ui/replace_form.h"
#include "platform/file_io.h"
#include "tape_desktop.h"

namespace talvoc::test {
namespace {

class UndoneCommands : public TapeDesktop {
 protected:
  // The rows of a listing, without the blank the listing of memory keeps
  // after a final keyword.
  static std::vector<std::string> Rows(std::string_view text) {
    std::vector<std::string> rows = ListingRows(text);
    for (std::string& row : rows)
      while (!row.empty() && row.back() == ' ') row.pop_back();
    return rows;
  }
  std::vector<std::string> Shown() { return Rows(Main().Editor().EditText); }
  std::vector<std::string> InMemory() { return Rows(ide::ProgramListingText(M())); }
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
  // Tools > Renumber, the whole program from start by step, Okay.
  void Renumber(const char* start, const char* step) {
    UseWindow<ui::TRenumberForm>(
        "RenumberForm", [&](auto&) { Desktop::Choose("Renumber1"); },
        [&](ui::TRenumberForm& form) {
          form.StartBox()->setText(QString::fromLatin1(start));
          form.StepBox()->setText(QString::fromLatin1(step));
          form.OkButton()->click();
        });
  }
  // Search > Replace, Replace All of term by replacement, the window closed.
  void ReplaceAll(const char* term, const char* replacement) {
    UseWindow<ui::TReplaceForm>(
        "ReplaceForm", [&](auto&) { Desktop::Choose("Replace1"); },
        [&](ui::TReplaceForm& form) {
          form.Term()->setEditText(QString::fromLatin1(term));
          form.Replacement()->setEditText(QString::fromLatin1(replacement));
          form.ReplaceAllButton()->click();
          form.close();
        });
  }
  // The program at a moment as the user meets it: the listing on show (which
  // must be the lines memory holds, every row entered), the file File >
  // Save As writes and the program block File > Export Tap writes.
  struct Moment {
    std::vector<std::string> listing;
    std::string bas;
    std::vector<uint8_t> tape;
    bool operator==(const Moment&) const = default;
  };
  Moment Now(const std::string& name) {
    Moment now{Shown(), {}, {}};
    EXPECT_EQ(now.listing, InMemory()) << name << ": the listing is not the program";
    SaveAs(dir / (name + ".bas"));
    now.bas = FileText(dir / (name + ".bas"));
    ExportTap(dir / (name + ".tap"));
    now.tape = TapedProgram(dir / (name + ".tap"));
    return now;
  }
  void ExpectNow(const std::string& name, const Moment& expected) {
    const Moment now = Now(name);
    EXPECT_EQ(now.listing, expected.listing) << name;
    EXPECT_EQ(now.bas, expected.bas) << name;
    EXPECT_EQ(now.tape, expected.tape) << name;
  }
  QWidget* L() { return Main().Listing(); }
  void Undo() { QTest::keyClick(L(), Qt::Key_Z, Qt::ControlModifier); }
  void Redo() { QTest::keyClick(L(), Qt::Key_Y, Qt::ControlModifier); }
  std::string Row(int row) { return ScreenRowText(M(), row); }
  // A fresh start, the program typed in.
  bool Typed(std::initializer_list<const char*> program) {
    if (!Start() || !Boot() || !Activate()) return false;
    settings.Opt_Predictive = false;
    settings.ErrorNotify.fill(false);  // reports stay on the emulated screen
    for (const char* line : program) TypeLine(line);
    return true;
  }
  // A fresh row below the program (Ctrl+End, then Enter when the cursor is
  // on a line).
  void FreshRow() {
    QTest::keyClick(L(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(L(), Qt::Key_Return);
  }
  // A direct command typed on a fresh row and entered, run to its end and
  // the listing back in charge.
  bool Command(const char* text) {
    FreshRow();
    const int returns = Main().EditorReturns;
    return EnterCommand(text) &&
           WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000) && Activate();
  }
  // Ctrl+End, F9: the program runs (no change to take back); true once the
  // editor has the machine back.
  bool RunWithF9() {
    QTest::keyClick(Main().Listing(), Qt::Key_End, Qt::ControlModifier);
    const int returns = Main().EditorReturns;
    QTest::keyClick(Main().Listing(), Qt::Key_F9);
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
       [&] { Renumber("100", "10"); },
       {"100 PRINT PEEK 23621+256*PEEK 23622", "110 GO TO 130", "120 PRINT \"skipped\"", "130 PRINT \"one\""}},
      {"replace all",
       [&] { ReplaceAll("one", "two"); },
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
    ASSERT_TRUE(RunWithF9());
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

// A line deleted by typing its number, undone: the line is back, and the
// row that deleted it is gone (it was typed, not entered), so the next Enter
// deletes nothing and the program runs.
TEST_F(UndoneCommands, AnUndoneDeletionBringsTheLineBackWithNoRowToEnter) {
  ASSERT_TRUE(Typed({"10 GO TO 30", "20 STOP", "30 PRINT \"thirty\"", "40 GO TO 20"}));
  const Moment whole = Now("whole");
  ASSERT_EQ(whole.listing.size(), 4u);
  TypeLine("20");
  const Moment deleted = Now("deleted");
  ASSERT_EQ(deleted.listing.size(), 3u);

  Undo();
  ExpectNow("undone", whole);
  QTest::keyClick(L(), Qt::Key_Return);
  EXPECT_EQ(InMemory(), whole.listing) << "Enter deleted a line";
  ASSERT_TRUE(RunWithF9());
  EXPECT_EQ(Row(0), "thirty");
  EXPECT_EQ(Row(23), "9 STOP statement, 20:1");

  ASSERT_TRUE(Activate());
  Redo();
  ExpectNow("redone", deleted);
}

// A typed command is one entered change: undone, its effect is gone and so
// is its row, and F9 runs the program (not the command again).
TEST_F(UndoneCommands, AnUndoneCommandLeavesNoRowAndF9RunsTheProgram) {
  ASSERT_TRUE(Typed({"10 REM abc", "20 PRINT \"twenty\""}));
  const Moment before = Now("before");
  ASSERT_TRUE(Command("POKE PEEK 23635+256*PEEK 23636+5,CODE \"Y\""));
  const Moment poked = Now("poked");
  ASSERT_EQ(poked.listing.front(), "10 REM Ybc");

  Undo();
  ExpectNow("undone", before);
  ASSERT_TRUE(RunWithF9());
  EXPECT_EQ(Row(0), "twenty");
  EXPECT_EQ(Row(23), "0 OK, 20:1");
  EXPECT_EQ(InMemory(), before.listing);

  ASSERT_TRUE(Activate());
  Redo();
  ExpectNow("redone", poked);
}

// Commands around a CLEAR, two of them undone: the machine of that moment
// comes back whole (its stack below the RAMTOP of then), the program runs
// its GO SUBs and keeps all its text; redone, the CLEAR is back.
TEST_F(UndoneCommands, UndoneCommandsPastAClearLeaveTheProgramWholeAndRunning) {
  ASSERT_TRUE(Typed({"10 GO SUB 100: PRINT \"back\"", "20 STOP", "100 PRINT \"sub\": GO SUB 200: RETURN",
                     "200 PRINT \"deep\": RETURN"}));
  const Moment program = Now("program");
  const uint16_t ramtop = M().GetWord(sysvar::RAMTOP);
  for (const char* command : {"PRINT 1", "CLEAR 30000", "PRINT 2"}) ASSERT_TRUE(Command(command)) << command;
  ASSERT_EQ(M().GetWord(sysvar::RAMTOP), 30000);

  Undo();
  EXPECT_EQ(M().GetWord(sysvar::RAMTOP), 30000) << "one Undo takes back PRINT 2 only";
  Undo();
  EXPECT_EQ(M().GetWord(sysvar::RAMTOP), ramtop);
  ExpectNow("undone", program);
  const auto runs = [&](const char* when) {
    ASSERT_TRUE(RunWithF9()) << when;
    EXPECT_EQ(Row(0), "sub") << when;
    EXPECT_EQ(Row(1), "deep") << when;
    EXPECT_EQ(Row(2), "back") << when;
    EXPECT_EQ(Row(23), "9 STOP statement, 20:1") << when;
    ExpectNow(when, program);
    ASSERT_TRUE(Activate());
  };
  runs("run after the Undos");

  Redo();
  Redo();
  EXPECT_EQ(M().GetWord(sysvar::RAMTOP), 30000);
  runs("run after the Redos");
}

// Five different changes, each one undo step: walked back one at a time and
// forward again, the listing, the saved file and the tape are those of each
// moment. Renumber, Replace All and the merge of pasted lines each take
// exactly one step, however many lines they enter.
TEST_F(UndoneCommands, FiveChangesWalkBackAndForwardOneAtATime) {
  ASSERT_TRUE(Typed({"10 REM abc", "20 PRINT \"two\""}));
  std::vector<Moment> moments{Now("0")};
  const std::function<void()> changes[] = {
      [&] { TypeLine("60 PRINT \"six\""); },
      [&] { Renumber("100", "10"); },
      [&] { ReplaceAll("two", "deux"); },
      [&] {
        QApplication::clipboard()->setText(QStringLiteral("130 PRINT \"p1\"\n140 PRINT \"p2\"\n"));
        UseWindow<ui::TAddCodeWindow>(
            "AddCodeWindow", [&](auto&) { QTest::keyClick(L(), Qt::Key_V, Qt::ControlModifier); },
            [](ui::TAddCodeWindow& form) { form.OkButton()->click(); });
      },
      [&] { ASSERT_TRUE(Command("POKE PEEK 23635+256*PEEK 23636+5,CODE \"Y\"")); },
  };
  for (const auto& change : changes) {
    change();
    ASSERT_TRUE(Activate());
    moments.push_back(Now(std::to_string(moments.size())));
  }
  ASSERT_EQ(moments[5].listing, (std::vector<std::string>{"100 REM Ybc", "110 PRINT \"deux\"", "120 PRINT \"six\"",
                                                         "130 PRINT \"p1\"", "140 PRINT \"p2\""}));
  for (size_t i = 1; i < moments.size(); ++i) ASSERT_NE(moments[i], moments[i - 1]) << i;

  for (int i = 4; i >= 0; --i) {
    Undo();
    ExpectNow("back to " + std::to_string(i), moments[static_cast<size_t>(i)]);
  }
  for (size_t i = 1; i <= 5; ++i) {
    Redo();
    ExpectNow("forward to " + std::to_string(i), moments[i]);
  }
  // The machine's own LIST lists it, and F9 runs it.
  ASSERT_TRUE(Command("LIST"));
  for (size_t i = 0; i < moments[5].listing.size(); ++i) {
    std::string row = Row(static_cast<int>(i));
    row.erase(0, row.find_first_not_of(' '));
    EXPECT_EQ(row, moments[5].listing[i]);
  }
  ASSERT_TRUE(RunWithF9());
  EXPECT_EQ(Row(0), "deux");
  EXPECT_EQ(Row(3), "p2");
}

// Ctrl+Z first walks back the keys of the row being typed, text only (a
// text pasted into it is one such step); entered, the whole line is one
// step of the program.
TEST_F(UndoneCommands, TheRowBeingTypedIsUndoneKeyByKeyAndEnteredAsOneStep) {
  ASSERT_TRUE(Typed({"10 REM one"}));
  const Moment one = Now("one");
  const std::string entered = Main().Editor().EditText;
  TypeKeys(L(), "20 PRINT 2");
  QApplication::clipboard()->setText(QStringLiteral("+3"));
  QTest::keyClick(L(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(Shown().back(), "20 PRINT 2+3");
  for (const char* row : {"20 PRINT 2", "20 PRINT ", "20 PRINT"}) {
    Undo();
    EXPECT_EQ(ListingRows(Main().Editor().EditText).back(), row);
    EXPECT_EQ(InMemory(), one.listing);
  }
  for (int i = 0; i < 3; ++i) Redo();
  EXPECT_EQ(Shown().back(), "20 PRINT 2+3");
  // Ten keys and the paste, then the line entered before.
  for (int i = 0; i < 11; ++i) Undo();
  EXPECT_EQ(Main().Editor().EditText, entered);
  Undo();
  EXPECT_TRUE(InMemory().empty());

  Redo();
  ExpectNow("redone", one);
  TypeLine("20 PRINT 2+3");
  const Moment two = Now("two");
  Undo();
  ExpectNow("entered line undone", one);
  Redo();
  ExpectNow("entered line redone", two);
}

// A row typed and not entered that a command writes into memory with the
// rest of the listing (Save As, the Renumber window opening) is entered by
// it: Undo takes it back whole, from the listing and memory together.
TEST_F(UndoneCommands, ARowACommandEntersIsUndoneWhole) {
  ASSERT_TRUE(Typed({"10 REM one"}));
  struct Case {
    const char* name;
    std::function<void()> command;
  };
  const Case cases[] = {
      {"save as", [&] { SaveAs(dir / "typed.bas"); }},
      {"renumber window",
       [&] {
         UseWindow<ui::TRenumberForm>(
             "RenumberForm", [&](auto&) { Desktop::Choose("Renumber1"); },
             [](ui::TRenumberForm& form) { form.close(); });
       }},
  };
  const Moment one = Now("one");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshRow();
    TypeKeys(L(), "20 PRINT 2");
    c.command();
    ASSERT_TRUE(Activate());
    ASSERT_EQ(InMemory().size(), 2u);
    Undo();
    ExpectNow("undone", one);
  }
}

// A program opened from a file (a .bas text, a tape, a snapshot) and then
// edited: Undo takes the edit back, then the opening, to the program before.
TEST_F(UndoneCommands, AnOpenedProgramAndItsEditsAreUndoneInTurn) {
  ASSERT_TRUE(Typed({"5 REM opened", "7 PRINT \"seven\""}));
  const std::vector<std::string> opened = Shown();
  for (const char* ext : {".bas", ".tap", ".sna"}) SaveAs(dir / (std::string("opened") + ext));
  // What Save As writes follows the file opened (its autostart): the listing
  // and the tape are the program's.
  const auto expect = [&](const std::string& when, const Moment& expected) {
    const Moment now = Now(when);
    EXPECT_EQ(now.listing, expected.listing) << when;
    EXPECT_EQ(now.tape, expected.tape) << when;
  };
  for (const char* ext : {".bas", ".tap", ".sna"}) {
    SCOPED_TRACE(ext);
    fileUi.answer = MessageResult::No;  // nothing saved at New
    int returns = Main().EditorReturns;
    Main().Item("New1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000));
    ASSERT_TRUE(Activate());
    TypeLine("10 REM typed first");
    const Moment first = Now("first");

    returns = Main().EditorReturns;
    Open(dir / (std::string("opened") + ext));
    ASSERT_TRUE(WaitFor([&] { return InMemory() == opened && Main().EditorReturns > returns && !M().CPU.Running; },
                        10000));
    ASSERT_TRUE(Activate());
    const Moment loaded = Now("loaded");
    ASSERT_EQ(loaded.listing, opened);
    FreshRow();
    TypeLine("9 PRINT \"edited\"");
    const Moment edited = Now("edited");

    Undo();
    expect("edit undone", loaded);
    Undo();
    expect("opening undone", first);
    Redo();
    expect("opening redone", loaded);
    Redo();
    expect("edit redone", edited);
  }
}

// An opening undone takes the opened file's name away with its program: a
// Save then asks for a name, and never writes the program before the opening
// over the file opened; redone, Save writes that file again.
TEST_F(UndoneCommands, AnUndoneOpeningTakesTheFilesNameWithIt) {
  ASSERT_TRUE(Typed({"5 REM theirs"}));
  for (const char* ext : {".bas", ".tap"}) {
    SCOPED_TRACE(ext);
    const auto theirs = dir / (std::string("theirs") + ext);
    const auto mine = dir / (std::string("mine") + ext);
    int returns = Main().EditorReturns;
    fileUi.answer = MessageResult::No;  // nothing saved at New
    Main().Item("New1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000));
    ASSERT_TRUE(Activate());
    TypeLine("5 REM theirs");
    SaveAs(theirs);
    const std::string theirsFile = FileText(theirs);
    returns = Main().EditorReturns;
    Main().Item("New1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000));
    ASSERT_TRUE(Activate());
    TypeLine("10 REM mine");
    const std::string untitled = Main().Project.ProjectName;

    returns = Main().EditorReturns;
    Open(theirs);
    ASSERT_TRUE(WaitFor([&] {
      return InMemory() == std::vector<std::string>{"5 REM theirs"} && Main().EditorReturns > returns &&
             !M().CPU.Running;
    }, 10000));
    ASSERT_TRUE(Activate());
    Undo();
    ASSERT_EQ(Shown(), (std::vector<std::string>{"10 REM mine"}));
    EXPECT_EQ(Main().Project.ProjectName, untitled);
    // File > Save: a program without a file is not saved into another's.
    fileUi.dialogAnswer = {true, {mine.string()}, 0};
    Main().Item("Save1")->trigger();
    EXPECT_EQ(FileText(theirs), theirsFile) << "the program before the opening was saved over the file opened";

    Redo();
    ASSERT_EQ(Shown(), (std::vector<std::string>{"5 REM theirs"}));
    EXPECT_EQ(Main().Project.ProjectName, "theirs");
  }
}

}  // namespace
}  // namespace talvoc::test
