// What the user made is not lost without a question: NEW typed in the
// listing, the program's exit, a program that did not load whole, a file
// that may not be written, a file another program changed, a file the
// running program would write over; and what is saved comes back whole.
#include <QAction>
#include <QLabel>
#include <QPushButton>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "desktop_fixture.h"
#include "assembler/ui/asm_editor_window.h"
#include "basic/program_area.h"
#include "basic/variables_area.h"
#include "core/system_variables.h"
#include "emulation/headless.h"
#include "files/tape.h"
#include "files/tape_image.h"
#include "graphics/paint_view.h"
#include "graphics/ui/paint_view_point.h"
#include "graphics/ui/scr_paint_form.h"
#include "ide/status_bar.h"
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

// Puts text in place of file as cp -p and rsync -t do: another file of
// the same length, given the old file's times.
bool ReplaceKeepingTheTime(const fs::path& file, std::string_view text) {
  struct stat old {};
  if (::stat(file.c_str(), &old) != 0 || static_cast<size_t>(old.st_size) != text.size()) return false;
  const fs::path other = file.string() + ".new";
  if (!platform::WriteFileAtomic(other, text)) return false;
  const struct timespec times[2] = {old.st_atim, old.st_mtim};
  if (::utimensat(AT_FDCWD, other.c_str(), times, 0) != 0) return false;
  std::error_code ec;
  fs::rename(other, file, ec);
  return !ec;
}

class UnsavedWork : public Desktop {
 protected:
  QWidget* L() { return Main().Listing(); }
  std::string Listing() { return Main().Editor().EditText; }
  int ProgramLines() { return basic::CountProgramLines(M()); }
  void TypeLine(const char* text) {
    TypeKeys(L(), text);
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
  // File > Open of a session: the machine stops in the session's state
  // (the ROM's editor is not entered); true once the program has lines.
  bool OpenSession(const fs::path& file, int lines) {
    fileUi.dialogAnswer = {true, {file.string()}, 0};
    const size_t dialogs = fileUi.dialogs.size();
    Main().MenuItemClick(2, nullptr);
    const bool loaded = WaitFor([&] {
      return fileUi.dialogs.size() > dialogs && !M().CPU.Running && ProgramLines() == lines;
    }, 20000);
    fileUi.dialogAnswer = {};
    return loaded;
  }
  void CtrlS() {
    QTest::keyClick(L(), Qt::Key_S, Qt::ControlModifier);
    QTest::qWait(50);
  }
  // The project as the main window's status line names it.
  std::string ProjectShown() {
    auto* status = Main().findChild<QLabel*>(QStringLiteral("Label1"));
    return status ? status->text().toStdString() : std::string();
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
  // The editor has the machine again, the cursor on the empty line as after
  // any command: a line typed next is entered as it stands.
  TypeLine("30 PRINT 3");
  EXPECT_GE(basic::FindLineAddress(M(), 30), 0) << Listing();
  EXPECT_NE(Listing().find("20 GO TO 10\r30 PRINT 3"), std::string::npos) << Listing();

  fileUi.answer = MessageResult::Yes;
  fileUi.dialogAnswer = {true, {(dir / "kept.bas").string()}, 0};
  ASSERT_TRUE(Command("NEW"));
  EXPECT_EQ(fileUi.questions.size(), 2u);
  EXPECT_NE(FileText(dir / "kept.bas").find("20 GO TO 10"), std::string::npos) << FileText(dir / "kept.bas");
  EXPECT_TRUE(WaitFor([&] { return ProgramLines() == 0; }, 10000));
}

// NEW run by the program and answered Cancel stops the run there as STOP
// does ("9 STOP statement" at the NEW, CONTINUE going on after it): every
// line, those typed since the last command or the open too, the variables
// and the screen stay, and the listing shows the program. F9 runs it again
// at once and a typed command works.
struct NewWay {
  const char* name;
  const char* command;  // typed before the lines, or null
  bool opened;          // lines 10 and 20 opened from a file, line 30 typed
};
void PrintTo(const NewWay& way, std::ostream* os) { *os << way.name; }
class NewRunByTheProgram : public UnsavedWork, public ::testing::WithParamInterface<NewWay> {};

TEST_P(NewRunByTheProgram, CancelStopsTheRunThereKeepingEverything) {
  const NewWay& way = GetParam();
  ASSERT_TRUE(Ready());
  if (way.opened) {
    ASSERT_TRUE(platform::WriteFileAtomic(dir / "prog.bas", std::string("10 LET a=7: PRINT a\r\n20 NEW\r\n")));
    ASSERT_TRUE(Open(dir / "prog.bas"));
    ASSERT_TRUE(Activate());
    QTest::keyClick(L(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(L(), Qt::Key_Return);
  }
  if (way.command) {
    ASSERT_TRUE(Command(way.command));
  }
  if (!way.opened) {
    TypeLine("10 LET a=7: PRINT a");
    TypeLine("20 NEW");
  }
  TypeLine("30 LET b=a*6");
  // The listing shows every line.
  const auto listed = [&] {
    for (const char* line : {"10 LET a=7: PRINT a\r", "20 NEW", "30 LET b=a*6\r"})
      if (Listing().find(line) == std::string::npos) return false;
    return true;
  };
  ASSERT_TRUE(listed()) << Listing();

  fileUi.questions.clear();
  fileUi.answer = MessageResult::Cancel;
  ReportWindowCloser reports;
  // F9, the question answered Cancel, the report box closed: true once the
  // editor has the machine again. The main window is given the keyboard
  // first, as a click on it does (which window has it once a report box
  // closes is no matter here).
  const auto runCancelled = [&](size_t asked) {
    if (!Activate()) return false;
    reports.Reported.clear();
    const int returns = Main().EditorReturns;
    QTest::keyClick(L(), Qt::Key_F9);
    return WaitFor([&] {
      return fileUi.questions.size() == asked && !reports.Reported.empty() && Main().EditorReturns > returns &&
             !M().CPU.Running;
    }, 20000);
  };
  EXPECT_TRUE(runCancelled(1));
  ASSERT_EQ(fileUi.questions.size(), 1u);
  EXPECT_EQ(fileUi.questions[0].text.rfind("Save changes to project", 0), 0u) << fileUi.questions[0].text;
  EXPECT_EQ(reports.Reported, "9 STOP statement, 20:1");
  EXPECT_EQ(ProgramLines(), 3);
  EXPECT_EQ(basic::GetVariableValueText(M(), "a"), "7");
  EXPECT_EQ(ScreenRowText(M(), 0), "7");
  EXPECT_FALSE(M().ProgramActive);
  EXPECT_TRUE(listed()) << Listing();
  EXPECT_TRUE(WaitFor([&] { return Main().StatusText(1).toStdString() == MemoryFiguresText(M()); }));
  EXPECT_NE(Main().StatusText(1).toStdString().find(" Kb available to BASIC"), std::string::npos)
      << Main().StatusText(1).toStdString();
  EXPECT_TRUE(Main().Item("Run2")->isEnabled());

  // F9 runs the program again, to the same question; CONTINUE typed goes on
  // after the NEW.
  EXPECT_TRUE(runCancelled(2)) << "F9 did not run the program again";
  EXPECT_EQ(reports.Reported, "9 STOP statement, 20:1");
  ASSERT_TRUE(Command("CONTINUE"));
  EXPECT_EQ(basic::GetVariableValueText(M(), "b"), "42");
  EXPECT_EQ(ProgramLines(), 3);
  EXPECT_TRUE(listed()) << Listing();
}

INSTANTIATE_TEST_SUITE_P(UnsavedWork, NewRunByTheProgram,
                         ::testing::Values(NewWay{"Typed", nullptr, false},
                                           NewWay{"TypedAfterACommand", "PRINT 5", false},
                                           NewWay{"Opened", nullptr, true},
                                           NewWay{"OpenedThenACommand", "PRINT 5", true}),
                         [](const ::testing::TestParamInfo<NewWay>& info) { return std::string(info.param.name); });

// File > Exit asks every question before anything goes: a Cancel at any of
// them (the program, the assembler's text, the image, the tape's blocks)
// keeps all as it was and the program open. No to all of them ends it.
TEST_F(UnsavedWork, ExitAsksEveryQuestionBeforeClosingAnything) {
  ASSERT_TRUE(Ready());
  TypeLine("10 REM changed");
  ui::TApplication& app = ui::TApplication::Instance();
  Main().MenuItemClick(11, nullptr);  // Tools > Assembler
  auto* sources = app.MadeAs<ui::TASMEditorWindow>(QStringLiteral("ASMEditorWindow"));
  ASSERT_TRUE(sources && WaitFor([&] { return sources->isVisible(); }));
  if (sources->TabCount() == 0) sources->Item(QStringLiteral("New1"))->trigger();
  QTest::keyClicks(sources->View(), " NOP");
  ASSERT_TRUE(sources->Current() && sources->Current()->Modified);
  Main().MenuItemClick(107, nullptr);  // Tools > Image Editor...
  auto* paint = app.MadeAs<ui::TScrPaintForm>(QStringLiteral("ScrPaintForm"));
  ASSERT_TRUE(paint && WaitFor([&] { return paint->isVisible(); }));
  paint->Paint().CurrentImage().Pixel(3, 3) = 1;
  paint->Paint().CurrentImage().Modified = 1;
  Main().MenuItemClick(62, nullptr);  // Tools > Tape Creator...
  auto* tape = app.MadeAs<ui::TTapeWindow>(QStringLiteral("TapeWindow"));
  ASSERT_TRUE(tape);
  tape->Item(QStringLiteral("Program1"))->trigger();  // Block > Add From Current... > Program
  TapeList& tapes = Main().Emu().Zx().Tapes;
  ASSERT_EQ(tapes.TapeEntries.size(), 1u);

  const std::vector<std::string> asked = {"Save changes to project \r'Untitled'?",
                                          "Save changes to assembly text \r'Untitled1'?",
                                          "Save changes to image \r'Untitled1'?",
                                          "The Tape Image Builder holds blocks that have not been saved.\r"
                                          "Save them as a tape image?"};
  for (size_t cancelled = 0; cancelled < asked.size(); ++cancelled) {
    SCOPED_TRACE(asked[cancelled]);
    fileUi.questions.clear();
    fileUi.answers.assign(cancelled, MessageResult::No);
    fileUi.answers.push_back(MessageResult::Cancel);
    Main().close();
    ASSERT_TRUE(Main().isVisible());
    ASSERT_EQ(fileUi.questions.size(), cancelled + 1);
    for (size_t i = 0; i <= cancelled; ++i) EXPECT_EQ(fileUi.questions[i].text, asked[i]);
    EXPECT_EQ(ProgramLines(), 1);
    ASSERT_EQ(sources->TabCount(), 1);
    EXPECT_TRUE(sources->Current()->Modified);
    EXPECT_NE(sources->windowTitle().toStdString().find("Untitled1"), std::string::npos)
        << sources->windowTitle().toStdString();
    EXPECT_EQ(paint->Paint().CurrentImage().Pixel(3, 3), 1);
    EXPECT_EQ(tapes.TapeEntries.size(), 1u);
    EXPECT_TRUE(tapes.HasUnsavedEntries());
  }

  // Yes to the tape saves it as an image (the dialog asks where); then No to
  // the rest ends the program.
  fileUi.questions.clear();
  fileUi.answers = {MessageResult::No, MessageResult::No, MessageResult::No, MessageResult::Yes};
  fileUi.dialogAnswer = {true, {(dir / "blocks.tap").string()}, 0};
  Main().close();
  EXPECT_FALSE(Main().isVisible());
  EXPECT_EQ(fileUi.questions.size(), 4u);
  EXPECT_TRUE(fs::exists(dir / "blocks.tap"));
}

// A load that lost lines says so at once (how many, and that the log has
// them), keeps what fits, and Ctrl+S asks for a file name instead of
// writing over the file it came from: a line too long for memory, and a
// program larger than the memory left (which the ROM would refuse whole
// with "4 Out of memory", the program before it gone; its variables said to
// start inside its last line, which is left out, start after the lines kept).
TEST_F(UnsavedWork, ALoadThatLostLinesSaysSoAndSaveLeavesItsFile) {
  ASSERT_TRUE(Ready());
  std::string many = "# Variables start 5 bytes before the end of the lines\r\n";
  for (int n = 1; n <= 5000; ++n) many += std::to_string(n) + " PRINT \"line " + std::to_string(n) + "\"\r\n";
  struct Case {
    const char* file;
    std::string text;
    int lines;       // in the file
    const char* log;  // the start of the log line naming what was left out
  } cases[] = {
      {"longrem.bas", "10 PRINT 1\r\n20 REM " + std::string(100000, 'a') + "\r\n30 PRINT 3\r\n", 3,
       "Loading BAS file - Program too large at line 20"},
      {"many.bas", many, 5000, "Loading BAS file - No room in memory for lines "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(platform::WriteFileAtomic(dir / c.file, c.text));
    fileUi.messages.clear();
    Main().Commands->LogLines.clear();
    ASSERT_TRUE(Open(dir / c.file));
    const int loaded = ProgramLines();
    const int lost = c.lines - loaded;
    EXPECT_GT(loaded, 0);
    ASSERT_GT(lost, 0);
    EXPECT_EQ(M().GetWord(sysvar::VARS), basic::ProgramEnd(M()));
    const std::string them = lost == 1 ? "it" : "them";
    ASSERT_EQ(fileUi.messages.size(), 1u);
    EXPECT_EQ(fileUi.messages[0].text, std::to_string(lost) + (lost == 1 ? " line of " : " lines of ") + c.file +
                                           " could not be loaded; the Log Window lists " + them + ".\rSave asks for "
                                           "a file name, so that " + c.file + " is not written over without " +
                                           them + ".");
    EXPECT_EQ(fileUi.messages[0].caption, "File Error");
    bool logged = false;
    for (const std::string& line : Main().Commands->LogLines) logged = logged || line.rfind(c.log, 0) == 0;
    EXPECT_TRUE(logged);

    ASSERT_TRUE(Activate());
    fileUi.dialogs.clear();
    CtrlS();
    ASSERT_EQ(fileUi.dialogs.size(), 1u) << "Save did not ask for a file";
    EXPECT_EQ(fileUi.dialogs[0].Title, "Save BASIC Program");
    EXPECT_EQ(FileText(dir / c.file), c.text);
  }
}

// A program LOAD from the tape that ends in a report after the ROM removed
// the program in memory ("4 Out of memory" for a program that passed the
// ROM's first room test but not the second, as on the machine) leaves a
// program that is not the file's: Ctrl+S asks for a file name and the file
// stays as it was.
TEST_F(UnsavedWork, ATapeLoadThatRemovedTheProgramLeavesItsFile) {
  ASSERT_TRUE(Ready());
  settings.ErrorNotify[4] = false;  // "4 Out of memory" is printed by the ROM
  const std::string kept = "10 PRINT \"kept\"\r\n";
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "prog.bas", kept));
  ASSERT_TRUE(Open(dir / "prog.bas"));
  ASSERT_EQ(ProgramLines(), 1);

  // A one-line program of the size that LOAD "" refuses only after it
  // reclaimed the program in memory: the ROM's first room test counts the
  // old program as gone and the second, after the reclaim, has the LOAD's
  // stack 6 bytes deeper; with the workspace and stack of LOAD "", 134
  // bytes less than there is from PROG to RAMTOP.
  const size_t size = M().GetWord(sysvar::RAMTOP) - M().GetWord(sysvar::PROG) - 134;
  std::string line = {0x00, 0x0A, 0, 0, static_cast<char>(0xEA)};  // 10 REM
  line += std::string(size - line.size() - 1, 'a') + "\r";
  line[2] = static_cast<char>((size - 4) & 0xFF);
  line[3] = static_cast<char>((size - 4) >> 8);
  const auto entry = MakeProgramTapeEntry("big", 32768, std::span(reinterpret_cast<const uint8_t*>(line.data()), size),
                                          static_cast<uint16_t>(size));
  ASSERT_TRUE(entry);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "big.tap", BuildTapImage(std::vector<TTapeEntry>{*entry})));
  // File > Attach Tape Image...
  fileUi.dialogAnswer = {true, {(dir / "big.tap").string()}, 0};
  Main().Item("ImportfromTapeImage1")->trigger();
  fileUi.dialogAnswer = {};
  ASSERT_EQ(Main().Emu().Zx().Tapes.TapeEntries.size(), 1u);

  // LOAD "" typed on a new line below the program.
  ReportWindowCloser closer;
  ASSERT_TRUE(Activate());
  QTest::keyClick(L(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(L(), Qt::Key_Return);
  ASSERT_TRUE(Command("LOAD \"\""));
  ASSERT_EQ(Main().Emu().Zx().Traps.LastReportCode, 4) << "4 Out of memory " << closer.Reported;
  ASSERT_EQ(ProgramLines(), 0) << "the program in memory was removed";

  ASSERT_TRUE(Activate());
  fileUi.dialogs.clear();
  CtrlS();
  ASSERT_EQ(fileUi.dialogs.size(), 1u) << "Save did not ask for a file";
  EXPECT_EQ(fileUi.dialogs[0].Title, "Save BASIC Program");
  EXPECT_EQ(FileText(dir / "prog.bas"), kept);
}

// A file that may not be written (mode 0444, in a folder that may) is
// refused with the reason, by a SAVE typed in the listing and by Save As
// (without the question about overwriting it); the file stays as it was.
TEST_F(UnsavedWork, AReadOnlyFileIsRefusedWithTheReason) {
  ASSERT_TRUE(Ready());
  settings.ErrorNotify[27] = false;  // "R Save Failed" is printed by the ROM
  TypeLine("10 PRINT 1");
  // Saved once: the folder is the program's, where a typed SAVE writes.
  fileUi.dialogAnswer = {true, {(dir / "first.bas").string()}, 0};
  Main().Item("SaveBASICas1")->trigger();
  ASSERT_TRUE(fs::exists(dir / "first.bas"));
  const std::string old = "10 REM not to be written over\r\n";
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "ro.bas", old));
  ASSERT_EQ(::chmod((dir / "ro.bas").c_str(), 0444), 0);

  const std::string refusal = "Could not write the file:\rro.bas\rThe file is read-only.";
  struct Case {
    const char* how;
    std::function<void()> save;
  } cases[] = {
      {"Save As", [&] {
         fileUi.dialogAnswer = {true, {(dir / "ro.bas").string()}, 0};
         Main().Item("SaveBASICas1")->trigger();
       }},
      {"SAVE \"ro\"", [&] {
         fileUi.dialogAnswer = {};
         ASSERT_TRUE(Command("SAVE \"ro\""));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    fileUi.messages.clear();
    fileUi.questions.clear();
    c.save();
    ASSERT_EQ(fileUi.messages.size(), 1u);
    EXPECT_EQ(fileUi.messages[0].text, refusal);
    EXPECT_EQ(fileUi.messages[0].caption, "File Error");
    EXPECT_TRUE(fileUi.questions.empty()) << fileUi.questions[0].text;
    EXPECT_EQ(FileText(dir / "ro.bas"), old);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "ro.bas").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
  }
}

// Save asks before writing over a file that another program changed since
// it was opened or last saved; No leaves the file as the other program left
// it, Yes writes, and then Save asks no more.
TEST_F(UnsavedWork, SaveAsksWhenTheFileChangedOnDisk) {
  ASSERT_TRUE(Ready());
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "prog.bas", std::string("10 PRINT 1\r\n")));
  ASSERT_TRUE(Open(dir / "prog.bas"));
  ASSERT_EQ(ProgramLines(), 1);
  ASSERT_TRUE(Activate());
  fileUi.questions.clear();
  CtrlS();  // unchanged on disk: saved without a question
  EXPECT_TRUE(fileUi.questions.empty()) << fileUi.questions[0].text;

  std::ofstream(dir / "prog.bas", std::ios::app) << "20 PRINT 2\r\n";
  const std::string changed = FileText(dir / "prog.bas");
  ASSERT_NE(changed.find("20 PRINT 2"), std::string::npos);
  fileUi.answers = {MessageResult::No};
  CtrlS();
  ASSERT_EQ(fileUi.questions.size(), 1u);
  EXPECT_EQ(fileUi.questions[0].text, "prog.bas was changed by another program since it was opened or saved.\r"
                                      "Saving now writes over those changes.\r\rSave anyway?");
  EXPECT_EQ(fileUi.questions[0].caption, "Overwrite file?");
  EXPECT_EQ(FileText(dir / "prog.bas"), changed);

  fileUi.answers = {MessageResult::Yes};
  CtrlS();
  EXPECT_EQ(fileUi.questions.size(), 2u);
  EXPECT_EQ(FileText(dir / "prog.bas").find("20 PRINT 2"), std::string::npos);
  CtrlS();
  EXPECT_EQ(fileUi.questions.size(), 2u) << "written by this program: nothing to ask";
}

// A tape that holds no whole program, opened with File > Open over a typed
// program: a CODE block alone (as pasmo --tap writes it), a tape cut after
// its program header (as head -c cuts zmakebas's), one with a byte of its
// data block changed, and ones that keep the program's data, or its header
// too, in turbo speed data blocks that the ROM's loader does not read. One
// box names the file and the missing, damaged or unreadable block; the
// program, the project's name and the machine stay as they were.
// The CODE tape stays attached: LOAD "" CODE takes its block, and LOAD "",
// finding no program on it, stops at BREAK as on the machine.
TEST_F(UnsavedWork, ATapeWithoutAWholeProgramLeavesTheProgramInMemory) {
  for (const char* tool : {"pasmo", "zmakebas"})
    if (!HaveTool(tool)) MISSING_TEST_INPUT() << tool << " is not installed";
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "code.asm", std::string_view("\torg 40000\n\tld hl,16384\n\tret\n")));
  ASSERT_EQ(RunTool("cd '" + dir.path().string() + "' && pasmo --tap code.asm code.tap").status, 0);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "prog10.bas", std::string_view("10 PRINT \"prog\"\n20 GO TO 10\n")));
  ASSERT_EQ(RunTool("cd '" + dir.path().string() + "' && zmakebas -a 10 -n prog10 -o p.tap prog10.bas").status, 0);
  const auto whole = platform::ReadWholeFile(dir / "p.tap");
  ASSERT_TRUE(whole && whole->size() > 33);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "cut.tap", std::vector<uint8_t>(whole->begin(), whole->begin() + 33)));
  std::vector<uint8_t> flipped = *whole;
  flipped[21 + 3 + 6] ^= 0x01;  // a letter of line 10's text
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "flipped.tap", flipped));
  // The program's header as a standard-speed block, its data as a turbo
  // speed one (ID 11h) of a turbo loader's timings, which the ROM's loader
  // does not read: pilot 1200, sync 400 and 400, bits of 450 and 900 T-states.
  const std::vector<uint8_t> turboTimings = {0x11, 0xB0, 0x04, 0x90, 0x01, 0x90, 0x01, 0xC2, 0x01, 0x84, 0x03, 0x98, 0x1F, 8,
                                             0xE8, 0x03};
  const auto turboBlock = [&](std::vector<uint8_t>& tape, std::span<const uint8_t> block) {
    tape.insert(tape.end(), turboTimings.begin(), turboTimings.end());
    tape.insert(tape.end(), {static_cast<uint8_t>(block.size()), static_cast<uint8_t>(block.size() >> 8), 0});
    tape.insert(tape.end(), block.begin(), block.end());
  };
  std::vector<uint8_t> turbo = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20, 0x10, 0xE8, 0x03};
  turbo.insert(turbo.end(), whole->begin(), whole->begin() + 21);
  turboBlock(turbo, std::span<const uint8_t>(*whole).subspan(23));
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "turbo.tzx", turbo));
  // Both blocks in turbo speed data blocks of those timings.
  std::vector<uint8_t> turboHeader = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
  turboBlock(turboHeader, std::span<const uint8_t>(*whole).subspan(2, 19));
  turboBlock(turboHeader, std::span<const uint8_t>(*whole).subspan(23));
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "turbo-header.tzx", turboHeader));

  ASSERT_TRUE(Ready());
  ReportWindowCloser closer;
  TypeLine("10 PRINT \"KEEP ME\"");
  ASSERT_EQ(ProgramLines(), 1);
  const std::string line = "10 PRINT \"KEEP ME\"\r";
  const uint32_t program = basic::ProgramChecksum(M());
  const struct {
    const char* file;
    std::string why;
  } tapes[] = {
      {"cut.tap", "The data block of program \"prog10\" is missing: the tape ends after its header."},
      {"flipped.tap", "The data block of program \"prog10\" is damaged: its checksum does not agree with its bytes."},
      {"turbo.tzx", "The data block of program \"prog10\" cannot be loaded: it is a turbo speed data block of " +
                        std::to_string(whole->size() - 23) +
                        " bytes, and only blocks at the ROM's own timings are read."},
      {"turbo-header.tzx", "The header of program \"prog10\" cannot be loaded: it is a turbo speed data block of 19 "
                           "bytes, and only blocks at the ROM's own timings are read."},
      {"code.tap", "The tape holds no program."},
  };
  for (const auto& tape : tapes) {
    SCOPED_TRACE(tape.file);
    fileUi.messages.clear();
    fileUi.dialogAnswer = {true, {(dir / tape.file).string()}, 0};
    Main().MenuItemClick(2, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !fileUi.messages.empty() && !M().CPU.Running; }, 10000)) << "no message";
    fileUi.dialogAnswer = {};
    QTest::qWait(200);  // a second box would have come by now
    ASSERT_EQ(fileUi.messages.size(), 1u) << fileUi.messages[1].text;
    EXPECT_EQ(fileUi.messages[0].caption, "File Error");
    EXPECT_EQ(fileUi.messages[0].text, "Could not open the file:\r" + std::string(tape.file) + "\r" + tape.why);
    EXPECT_EQ(basic::ProgramChecksum(M()), program);
    EXPECT_EQ(Listing().substr(0, line.size()), line);
    EXPECT_EQ(Main().Project.ProjectName, "Untitled");
    EXPECT_EQ(ProjectShown().rfind("Project Untitled", 0), 0u) << ProjectShown();
  }
  EXPECT_EQ(closer.Reported, "") << "the machine's report shows";
  // The machine takes commands.
  const auto newLine = [&] {
    ASSERT_TRUE(Activate());
    QTest::keyClick(L(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(L(), Qt::Key_Return);
  };
  newLine();
  ASSERT_TRUE(Command("LET k=7")) << closer.Reported;
  EXPECT_EQ(basic::GetVariableValueText(M(), "k"), "7");

  // The CODE tape, attached: LOAD "" CODE reads its block.
  newLine();
  ASSERT_TRUE(Command("LOAD \"\" CODE")) << closer.Reported;
  const auto code = platform::ReadWholeFile(dir / "code.tap");
  ASSERT_TRUE(code && code->size() == 21 + 2 + 1 + 4 + 1);
  EXPECT_EQ(std::vector<uint8_t>(M().Memory.begin() + 40000, M().Memory.begin() + 40004),
            std::vector<uint8_t>(code->begin() + 24, code->begin() + 28));
  // LOAD "" passes its CODE header by, again and again, until BREAK.
  newLine();
  TypeLine("LOAD \"\"");
  // LOAD "" CODE printed one "Bytes: code.tap": the search prints more.
  const auto bytesRows = [&] {
    int rows = 0;
    for (int row = 0; row < 22; ++row) rows += CellShows(M(), row, 0, 'B') && CellShows(M(), row, 1, 'y');
    return rows;
  };
  ASSERT_TRUE(WaitFor([&] { return bytesRows() >= 3 && M().ProgramActive && M().CPU.Running; }, 10000))
      << "no \"Bytes: code.tap\" again and again";
  QWidget* display = FocusDisplay();
  ASSERT_TRUE(display);
  QTest::keyClick(display, Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running; }, 5000)) << "LOAD \"\" did not stop at BREAK";
  EXPECT_EQ(Main().Emu().Zx().Traps.LastReportCode, 13) << "D BREAK - CONT repeats " << closer.Reported;
  EXPECT_EQ(basic::ProgramChecksum(M()), program);
  Display().close();

  // The next Open asks about the project as it was.
  fileUi.questions.clear();
  fileUi.answer = MessageResult::Cancel;
  Main().MenuItemClick(2, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !fileUi.questions.empty(); }, 10000));
  EXPECT_EQ(fileUi.questions[0].text, "Save changes to project \r'Untitled'?");
}

// After Save As, Save writes the file just saved, whatever its kind, and
// the project is named by it; the file the program came from stays as it
// was. The file saved gives the program back, with the line added.
TEST_F(UnsavedWork, SaveAfterSaveAsWritesTheFileJustSaved) {
  ASSERT_TRUE(Ready());
  settings.SnapshotSaveMode = ssAlways48k;  // snapshots are not asked about as 48K or 128K
  TypeLine("10 PRINT 1");
  fileUi.dialogAnswer = {true, {(dir / "t48.z80").string()}, 0};
  Main().Item("SaveBASICas1")->trigger();
  ASSERT_TRUE(fs::exists(dir / "t48.z80"));
  for (const char* kind : {".z80", ".sna", ".tvs", ".tap", ".bas"}) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(Open(dir / "t48.z80"));
    ASSERT_EQ(ProgramLines(), 1);
    EXPECT_EQ(ProjectShown().rfind("Project t48", 0), 0u) << ProjectShown();
    const std::string before = FileText(dir / "t48.z80");
    const fs::path saved = dir / (std::string("e48") + kind);
    fileUi.dialogAnswer = {true, {saved.string()}, 0};
    Main().Item("SaveBASICas1")->trigger();
    fileUi.dialogAnswer = {};
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(ProjectShown().rfind("Project e48", 0), 0u) << ProjectShown();
    const std::string first = FileText(saved);

    ASSERT_TRUE(Activate());
    QTest::keyClick(L(), Qt::Key_End, Qt::ControlModifier);  // a new line below the program
    QTest::keyClick(L(), Qt::Key_Return);
    TypeLine("20 PRINT 2");
    ASSERT_TRUE(WaitFor([&] { return ProgramLines() == 2; })) << Listing();
    fileUi.dialogs.clear();
    fileUi.questions.clear();
    CtrlS();
    EXPECT_TRUE(fileUi.dialogs.empty()) << "Save asked for a file";
    EXPECT_TRUE(fileUi.questions.empty()) << fileUi.questions[0].text;
    EXPECT_EQ(ProjectShown().rfind("Project e48", 0), 0u) << ProjectShown();
    EXPECT_EQ(FileText(dir / "t48.z80"), before) << "the file opened was written";
    EXPECT_NE(FileText(saved), first) << "the file saved as was not";
    if (saved.extension() == ".tvs") {
      EXPECT_TRUE(OpenSession(saved, 2));
    } else {
      ASSERT_TRUE(Open(saved));
      EXPECT_EQ(ProgramLines(), 2);
    }
    fs::remove(saved);
  }
}

// A session opened as a file gives back its project, name and file, and
// the program's saved state: the exit asks nothing until an edit, then
// asks about that project. Saved as the program, the session is the
// project's file.
TEST_F(UnsavedWork, ASessionGivesBackItsProject) {
  ASSERT_TRUE(Ready());
  TypeLine("10 PRINT 1");
  fileUi.dialogAnswer = {true, {(dir / "work.tvs").string()}, 0};
  Main().Item("SaveBASICas1")->trigger();
  ASSERT_TRUE(fs::exists(dir / "work.tvs"));
  const int returns = Main().EditorReturns;
  Main().Item("New1")->trigger();  // File > New
  ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000));
  ASSERT_EQ(ProgramLines(), 0);
  ASSERT_EQ(Main().Project.ProjectName, "Untitled");

  fileUi.questions.clear();
  ASSERT_TRUE(OpenSession(dir / "work.tvs", 1));
  EXPECT_EQ(Main().Project.ProjectName, "work");
  EXPECT_EQ(Main().Project.ProjectFileName, (dir / "work.tvs").string());
  EXPECT_EQ(ProjectShown().rfind("Project work", 0), 0u) << ProjectShown();

  // An edit is asked about, under the project's name.
  ASSERT_TRUE(Activate());
  QTest::keyClick(L(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(L(), Qt::Key_Return);
  TypeLine("20 PRINT 2");
  fileUi.answers = {MessageResult::Cancel};
  Main().close();
  ASSERT_TRUE(Main().isVisible());
  ASSERT_EQ(fileUi.questions.size(), 1u);
  EXPECT_EQ(fileUi.questions[0].text, "Save changes to project \r'work'?");

  // Opened again (the edit let go), the exit asks nothing.
  fileUi.answers = {MessageResult::No};
  ASSERT_TRUE(OpenSession(dir / "work.tvs", 1));
  fileUi.questions.clear();
  Main().close();
  EXPECT_FALSE(Main().isVisible());
  EXPECT_TRUE(fileUi.questions.empty()) << fileUi.questions[0].text;
}

// Every editor that saves asks before writing over a file that another
// program replaced since it was opened, though the new file has the old
// one's length and time (cp -p, rsync -t): the program, an assembler text
// and a paint image. No leaves the other program's file; Yes writes.
TEST_F(UnsavedWork, EveryEditorAsksBeforeWritingOverAFileReplacedOnDisk) {
  ASSERT_TRUE(Ready());
  ui::TApplication& app = ui::TApplication::Instance();
  const std::string screen(6912, '\0');
  std::string otherScreen = screen;
  otherScreen[100] = '\x55';
  struct Case {
    const char* file;
    std::string text, other;
    std::function<void()> open, edit, save;
  } cases[] = {
      {"prog.bas", "10 PRINT 1\r\n", "10 PRINT 2\r\n",
       [&] { ASSERT_TRUE(Open(dir / "prog.bas")); },
       [&] {
         ASSERT_TRUE(Activate());
         TypeLine("20 PRINT 3");
       },
       [&] { CtrlS(); }},
      {"a.asm", " NOP\n", " RET\n",
       [&] {
         Main().MenuItemClick(11, nullptr);  // Tools > Assembler
         auto* sources = app.MadeAs<ui::TASMEditorWindow>(QStringLiteral("ASMEditorWindow"));
         ASSERT_TRUE(sources && WaitFor([&] { return sources->isVisible(); }));
         fileUi.dialogAnswer = {true, {(dir / "a.asm").string()}, 0};
         sources->Item(QStringLiteral("Open1"))->trigger();
         fileUi.dialogAnswer = {};
         ASSERT_TRUE(sources->Current() && sources->Current()->FileName == (dir / "a.asm").string());
       },
       [&] {
         auto* sources = app.MadeAs<ui::TASMEditorWindow>(QStringLiteral("ASMEditorWindow"));
         QTest::keyClick(sources->View(), Qt::Key_End);
         QTest::keyClick(sources->View(), Qt::Key_Return);
         QTest::keyClicks(sources->View(), " HALT");
         ASSERT_TRUE(sources->Current()->Modified);
       },
       [&] {
         // Ctrl+S reaches the window the user works in: the active one.
         auto* sources = app.MadeAs<ui::TASMEditorWindow>(QStringLiteral("ASMEditorWindow"));
         sources->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(sources));
         QTest::keyClick(sources->View(), Qt::Key_S, Qt::ControlModifier);
       }},
      {"pic.scr", screen, otherScreen,
       [&] {
         Main().MenuItemClick(107, nullptr);  // Tools > Image Editor...
         auto* paint = app.MadeAs<ui::TScrPaintForm>(QStringLiteral("ScrPaintForm"));
         ASSERT_TRUE(paint && WaitFor([&] { return paint->isVisible() && !paint->View().FirstTick; }));
         fileUi.dialogAnswer = {true, {(dir / "pic.scr").string()}, 0};
         paint->Action(QStringLiteral("Open1"))->trigger();
         fileUi.dialogAnswer = {};
         ASSERT_EQ(paint->Paint().CurrentImage().FileName, (dir / "pic.scr").string());
       },
       [&] {
         // A stroke of the pen across the view.
         auto* paint = app.MadeAs<ui::TScrPaintForm>(QStringLiteral("ScrPaintForm"));
         QWidget* port = paint->ViewArea()->viewport();
         const auto at = [&](int x, int y) { return PaintViewPoint(*paint, x, y); };
         QTest::mousePress(port, Qt::LeftButton, {}, at(10, 10));
         QTest::mouseMove(port, at(30, 20));
         QTest::mouseRelease(port, Qt::LeftButton, {}, at(30, 20));
         ASSERT_TRUE(paint->Paint().CurrentImage().Modified);
       },
       [&] {
         app.MadeAs<ui::TScrPaintForm>(QStringLiteral("ScrPaintForm"))->Action(QStringLiteral("Save1"))->trigger();
       }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = dir / c.file;
    ASSERT_TRUE(platform::WriteFileAtomic(file, c.text));
    c.open();
    c.edit();
    ASSERT_TRUE(ReplaceKeepingTheTime(file, c.other));
    fileUi.questions.clear();
    fileUi.answers = {MessageResult::No};
    c.save();
    ASSERT_EQ(fileUi.questions.size(), 1u);
    EXPECT_EQ(fileUi.questions[0].text, std::string(c.file) + " was changed by another program since it was opened "
                                        "or saved.\rSaving now writes over those changes.\r\rSave anyway?");
    EXPECT_EQ(FileText(file), c.other);
    fileUi.answers = {MessageResult::Yes};
    c.save();
    EXPECT_EQ(fileUi.questions.size(), 2u);
    EXPECT_NE(FileText(file), c.other);
    c.save();
    EXPECT_EQ(fileUi.questions.size(), 2u) << "written by this program: nothing to ask";
  }
}

// An assembler text opened a second time shows the tab it is open in: two
// tabs of one file would write over each other's saves.
TEST_F(UnsavedWork, AnAssemblerTextOpenedTwiceShowsItsTab) {
  ASSERT_TRUE(Ready());
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "a.asm", std::string(" NOP\n")));
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "b.asm", std::string(" RET\n")));
  Main().MenuItemClick(11, nullptr);  // Tools > Assembler
  auto* sources = ui::TApplication::Instance().MadeAs<ui::TASMEditorWindow>(QStringLiteral("ASMEditorWindow"));
  ASSERT_TRUE(sources && WaitFor([&] { return sources->isVisible(); }));
  const auto open = [&](const fs::path& file) {
    fileUi.dialogAnswer = {true, {file.string()}, 0};
    sources->Item(QStringLiteral("Open1"))->trigger();
    fileUi.dialogAnswer = {};
  };
  open(dir / "a.asm");
  QTest::keyClicks(sources->View(), "X");
  open(dir / "b.asm");
  const int tabs = sources->TabCount();
  ASSERT_EQ(sources->Current()->FileName, (dir / "b.asm").string());
  // The same file by another way to its name.
  fs::create_symlink(dir / "a.asm", dir / "link.asm");
  for (const fs::path& again : {dir / "a.asm", dir / "link.asm"}) {
    SCOPED_TRACE(again.filename().string());
    open(again);
    EXPECT_EQ(sources->TabCount(), tabs);
    ASSERT_TRUE(sources->Current());
    EXPECT_EQ(sources->Current()->FileName, (dir / "a.asm").string());
    EXPECT_TRUE(sources->Current()->Modified) << "the edit was read over";
    open(dir / "b.asm");
  }
}

// The Tape Image Builder's Clear asks about blocks not saved, as its Exit
// does: Cancel keeps them, Yes saves them first, No lets them go.
TEST_F(UnsavedWork, TheTapeBuildersClearAsksAboutBlocksNotSaved) {
  ASSERT_TRUE(Ready());
  TypeLine("10 PRINT 1");
  Main().MenuItemClick(62, nullptr);  // Tools > Tape Creator...
  auto* tape = ui::TApplication::Instance().MadeAs<ui::TTapeWindow>(QStringLiteral("TapeWindow"));
  ASSERT_TRUE(tape);
  auto* clear = tape->findChild<QPushButton*>(QStringLiteral("Button3"));
  ASSERT_TRUE(clear);
  TapeList& tapes = Main().Emu().Zx().Tapes;
  const std::string asked = "The Tape Image Builder holds blocks that have not been saved.\rSave them as a tape image?";
  struct Case {
    MessageResult answer;
    size_t left;
    bool saved;
  } cases[] = {{MessageResult::Cancel, 1, false}, {MessageResult::Yes, 0, true}, {MessageResult::No, 0, false}};
  int line = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    if (tapes.TapeEntries.empty()) {
      // A program not on any tape saved yet.
      ASSERT_TRUE(Activate());
      TypeLine((std::to_string(line++) + " REM more").c_str());
      tape->Item(QStringLiteral("Program1"))->trigger();  // Block > Add From Current > Program
    }
    ASSERT_EQ(tapes.TapeEntries.size(), 1u);
    fs::remove(dir / "blocks.tap");
    fileUi.questions.clear();
    fileUi.answers = {c.answer};
    fileUi.dialogAnswer = {true, {(dir / "blocks.tap").string()}, 0};
    QTest::mouseClick(clear, Qt::LeftButton);
    fileUi.dialogAnswer = {};
    ASSERT_EQ(fileUi.questions.size(), 1u);
    EXPECT_EQ(fileUi.questions[0].text, asked);
    EXPECT_EQ(tapes.TapeEntries.size(), c.left);
    EXPECT_EQ(fs::exists(dir / "blocks.tap"), c.saved);
  }
  // Nothing left to lose: Clear asks nothing.
  fileUi.questions.clear();
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_TRUE(fileUi.questions.empty());
}

// A SAVE typed in the listing asks before it writes over a file that this
// run neither read nor wrote; over a file it wrote itself it asks nothing.
TEST_F(UnsavedWork, ATypedSaveAsksBeforeWritingOverAFileOfTheUsers) {
  ASSERT_TRUE(Ready());
  TypeLine("10 PRINT 1");
  // Saved once: the folder is the program's, where a typed SAVE writes.
  fileUi.dialogAnswer = {true, {(dir / "first.bas").string()}, 0};
  Main().Item("SaveBASICas1")->trigger();
  fileUi.dialogAnswer = {};
  ASSERT_TRUE(fs::exists(dir / "first.bas"));
  const std::string theirs = "10 REM the user's own\r\n";
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "victim.bas", theirs));
  const std::string asked = "File victim.bas already exists.\rAre you sure you want to overwrite it?";

  fileUi.questions.clear();
  fileUi.answers = {MessageResult::No};
  ASSERT_TRUE(Command("SAVE \"victim\""));
  ASSERT_EQ(fileUi.questions.size(), 1u);
  EXPECT_EQ(fileUi.questions[0].text, asked);
  EXPECT_EQ(FileText(dir / "victim.bas"), theirs);

  fileUi.answers = {MessageResult::Yes};
  ASSERT_TRUE(Command("SAVE \"victim\""));
  ASSERT_EQ(fileUi.questions.size(), 2u);
  EXPECT_NE(FileText(dir / "victim.bas").find("10 PRINT 1"), std::string::npos);
  // Written by this run: saved again without a question, as is the file
  // Save As wrote.
  ASSERT_TRUE(Command("SAVE \"victim\""));
  ASSERT_TRUE(Command("SAVE \"first\""));
  EXPECT_EQ(fileUi.questions.size(), 2u) << fileUi.questions.back().text;
}

}  // namespace
}  // namespace talvoc::test
