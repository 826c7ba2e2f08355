// The main window's commands on the running program: New, Open, Save, Save
// As and Exit with their questions, the session kept over an exit and a new
// start, and the windows the commands show.
#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "basic/program_area.h"
#include "basic/spectrum_text.h"
#include "basic/variables_area.h"
#include "core/booted_spectrum.h"
#include "debugger/ui/mem_map_window.h"
#include "debugger/ui/prog_info_form.h"
#include "debugger/ui/profile_form.h"
#include "desktop_fixture.h"
#include "ide/ui/binary_window.h"
#include "ide/listing_editor.h"
#include "ide/external_utility.h"
#include "ide/session_file.h"
#include "ide/ui/add_code_window.h"
#include "ide/ui/help_window.h"
#include "graphics/ui/udg_dialogs.h"
#include "graphics/ui/udg_window.h"
#include "ide/ui/main_commands.h"
#include "ui/message_form.h"
#include "ide/ui/notes_window.h"
#include "ide/ui/query_window.h"
#include "ide/ui/token_form.h"
#include "ide/ui/print_form.h"
#include "files/snapshot.h"
#include "platform/file_io.h"

namespace talvoc::test {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Ram(const Machine& m) { return {m.Memory.begin() + 0x4000, m.Memory.end()}; }
std::vector<uint8_t> Ram(const TMachineSnapshot& s) { return {s.Mem.begin() + 0x4000, s.Mem.end()}; }

class MainCommands : public Desktop {
 protected:
  // Loading a file enters its folder: every test leaves the folder it found.
  void TearDown() override {
    Desktop::TearDown();
    fs::current_path(cwd_);
  }
  const fs::path cwd_ = fs::temp_directory_path();

  // Started and booted, with a program in memory that differs from the
  // last one saved.
  bool Ready() {
    if (!Start() || !Boot()) return false;
    testing_rom::PutProgram(M(), {"10 LET a=6", "20 PRINT a*7"});
    Main().Editor().RebuildListing();  // as after any change of the program
    return true;
  }
  void Click(int tag) { Main().MenuItemClick(tag, nullptr); }
  int ProgramLines() { return basic::CountProgramLines(M()); }
};

TEST_F(MainCommands, NewAsksFirstAndCancelKeepsTheProgram) {
  ASSERT_TRUE(Ready());
  auto* notes = ui::TApplication::Instance().FindAs<ui::TNotesWindow>("NotesWindow");
  ASSERT_TRUE(notes);
  notes->SetText("a note");
  fileUi.answer = MessageResult::Cancel;
  Click(1);
  ASSERT_EQ(fileUi.questions.size(), 1u);
  EXPECT_EQ(fileUi.questions[0].caption, "Save changes?");
  EXPECT_EQ(ProgramLines(), 2);
  EXPECT_EQ(notes->Text(), "a note");

  fileUi.answer = MessageResult::No;
  Click(1);
  EXPECT_EQ(notes->Text(), "") << "a new program starts without notes";
  EXPECT_EQ(fileUi.questions.size(), 2u);
  ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > 1 && ProgramLines() == 0; }, 10000));
}

TEST_F(MainCommands, SaveAskForANameOnceThenSaveOpenBringsItBack) {
  ASSERT_TRUE(Ready());
  // The Open's LOAD ends "0 OK": printed by the ROM, with no report box to
  // answer (on a loaded machine it comes up before the test ends).
  settings.ErrorNotify[0] = false;
  const fs::path file = dir / "answer.bas";
  fileUi.dialogAnswer.Accepted = true;
  fileUi.dialogAnswer.Files = {file.string()};
  // An unnamed program: Save asks for a name.
  Click(63);
  ASSERT_EQ(fileUi.dialogs.size(), 1u);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_TRUE(Main().Project.ProjectNamed);
  // Now named: Save writes without asking; Save As always asks.
  fs::remove(file);
  Click(63);
  EXPECT_EQ(fileUi.dialogs.size(), 1u);
  EXPECT_TRUE(fs::exists(file));
  // Save As asks, except while the ROM is still starting up.
  M().EmuState = esStarting;
  Click(13);
  EXPECT_EQ(fileUi.dialogs.size(), 1u);
  M().EmuState = esNormal;
  Click(13);
  EXPECT_EQ(fileUi.dialogs.size(), 2u);
  // Saved: New asks nothing.
  const size_t questions = fileUi.questions.size();
  Click(1);
  for (size_t i = questions; i < fileUi.questions.size(); ++i) ADD_FAILURE() << fileUi.questions[i].text;
  ASSERT_TRUE(WaitFor([&] { return ProgramLines() == 0 && Main().EditorReturns > 1; }, 10000));

  // Open (with the machine stopped) takes the file through the ROM's LOAD.
  Main().SetRunning(false);
  Click(2);
  ASSERT_TRUE(WaitFor([&] { return ProgramLines() == 2; }, 10000));
  ASSERT_GE(fileUi.dialogs.size(), 3u);
  EXPECT_EQ(fileUi.dialogs.back().Title, "Load BASIC Program");
}

// Opening a program replaces the notes with its own: a snapshot holds none,
// so the notes of the .bas file opened before it go and are not saved with
// the snapshot's program.
TEST_F(MainCommands, OpeningASnapshotReplacesTheNotes) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  auto maker = testing_rom::Boot();
  REQUIRE_BOOTED(maker);
  testing_rom::PutProgram(maker->M(), {"10 REM snap"});
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "snap.z80", BuildZ80(maker->M(), Z80Version::V35, false)));
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "noted.bas",
                                        std::string_view("#Note 00000000 note from before\r\n20 REM noted\r\n")));
  settings.ErrorNotify[0] = false;  // "0 OK" is printed by the ROM
  auto open = [&](const fs::path& file, const char* project) {
    fileUi.dialogAnswer = {true, {file.string()}, 0};
    Main().Item("Load1")->trigger();
    return WaitFor([&] { return Main().Project.ProjectName == project && !M().CPU.Running; }, 10000);
  };

  ASSERT_TRUE(open(dir / "noted.bas", "noted"));
  auto* notes = ui::TApplication::Instance().FindAs<ui::TNotesWindow>("NotesWindow");
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->Text().toStdString(), "note from before");
  ASSERT_TRUE(open(dir / "snap.z80", "snap"));
  EXPECT_GE(basic::FindLineAddress(M(), 10), 0);
  EXPECT_EQ(notes->Text().toStdString(), "");

  fileUi.dialogAnswer = {true, {(dir / "again.bas").string()}, 0};
  Main().Item("SaveBASICas1")->trigger();
  const auto saved = platform::ReadWholeFile(dir / "again.bas");
  ASSERT_TRUE(saved);
  const std::string text(saved->begin(), saved->end());
  EXPECT_NE(text.find("10 REM snap"), std::string::npos) << text;
  EXPECT_EQ(text.find("#Note"), std::string::npos) << text;
}

TEST_F(MainCommands, ExitAsksAndCancelKeepsTheWindow) {
  ASSERT_TRUE(Ready());
  fileUi.answer = MessageResult::Cancel;
  EXPECT_FALSE(Main().close());
  EXPECT_TRUE(Main().isVisible());
  EXPECT_EQ(fileUi.questions.size(), 1u);
  EXPECT_FALSE(fs::exists(ui::TMainCommands::SessionFile())) << "nothing is written";
  fileUi.answer = MessageResult::No;
  Click(15);
  EXPECT_FALSE(Main().isVisible());
}

TEST_F(MainCommands, ExitAndRestartBringTheSessionBack) {
  ASSERT_TRUE(Ready());
  const fs::path work = dir / "work";
  fs::create_directories(work);
  fs::current_path(work);
  settings.Opt_AutoLoadSession = true;
  Main().SetRunning(false);
  const auto ram = Ram(M());
  std::array<uint8_t, RegsRecordSize> regs{};
  WriteRegsRecord(M().CPU, regs);
  const std::string listing = ide::ProgramListingText(M());
  const auto preRun = Ram(M().PreRunState);
  ASSERT_TRUE(Main().close());
  ASSERT_TRUE(fs::exists(ui::TMainCommands::SessionFile()));

  // A new start, somewhere else.
  ui::DestroyForms();
  fs::current_path(dir.path());
  settings = Settings();
  forms = ui::CreateStartForms(settings, fileUi, *log);
  ASSERT_TRUE(Start());
  EXPECT_TRUE(settings.Opt_AutoLoadSession);
  EXPECT_EQ(Ram(M()), ram);
  std::array<uint8_t, RegsRecordSize> now{};
  WriteRegsRecord(M().CPU, now);
  now[regs_offset::Running] = regs[regs_offset::Running];
  EXPECT_EQ(now, regs);
  EXPECT_EQ(ide::ProgramListingText(M()), listing);
  EXPECT_EQ(Main().Editor().EditText, listing);
  EXPECT_EQ(Ram(M().PreRunState), preRun);
  EXPECT_EQ(fs::current_path(), fs::canonical(work));
  EXPECT_FALSE(M().CPU.Running) << "the session comes back stopped";
  EXPECT_TRUE(Main().Emu().Zx().Keys.HasKeyEvents()) << "with ENTER waiting";
  for (const auto& m : fileUi.messages) ADD_FAILURE() << m.caption << ": " << m.text;
}

TEST_F(MainCommands, DamagedSessionAtStartLeavesTheMachineBooting) {
  ASSERT_TRUE(platform::WriteFileAtomic(ui::TMainCommands::SessionFile(), std::string_view("damaged")));
  Settings saved;
  saved.Opt_AutoLoadSession = true;
  ASSERT_TRUE(platform::WriteFileAtomic(SettingsFilePath(), SettingsToText(saved, {})));
  ASSERT_TRUE(Start());
  ASSERT_EQ(fileUi.messages.size(), 1u);
  EXPECT_EQ(fileUi.messages[0].caption, "Auto Session Restore Error");
  EXPECT_TRUE(M().CPU.Running);
  EXPECT_TRUE(Boot());
}

TEST_F(MainCommands, SessionWriteErrorShowsTheBoxAndTheExitGoesOn) {
  ASSERT_TRUE(Ready());
  fs::create_directories(fs::path(ui::TMainCommands::SessionFile()) / "blocked");
  EXPECT_TRUE(Main().close());
  ASSERT_FALSE(fileUi.messages.empty());
  EXPECT_EQ(fileUi.messages.back().caption, "File Error");
  EXPECT_FALSE(Main().isVisible());
}

// Answers the next message box with the button of that text.
void AnswerBox(const QString& button, int* asked) {
  QTimer::singleShot(20, [button, asked] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return AnswerBox(button, asked);
    ++*asked;
    for (QAbstractButton* b : box->buttons())
      if (b->text().remove('&') == button) b->click();
  });
}

TEST_F(MainCommands, AddProgramLinesMergeWithOverwriteQuestions) {
  ASSERT_TRUE(Ready());
  Main().Editor().RebuildListing();
  settings.Opt_OverwriteProtect = true;
  auto* add = ui::TApplication::Instance().FindAs<ui::TAddCodeWindow>("AddCodeWindow");
  ASSERT_TRUE(add);

  // Yes to All answers every line after the first question.
  int asked = 0;
  add->ClearLines();
  add->AddLines({"10 LET a=2", "15 LET a=a+1", "20 PRINT AT 0,0;a*5"});
  AnswerBox("Yes to All", &asked);
  QTimer::singleShot(0, [&] { add->OkButton()->click(); });
  ui::ShowForm(add, true);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(add->HasLines());
  Main().Editor().RebuildListing();
  EXPECT_EQ(ide::ProgramListingText(M()), "10 LET a=2\r15 LET a=a+1\r20 PRINT AT 0,0;a*5\r");
  ASSERT_TRUE(Main().Editor().EditText.find("15 LET") != std::string::npos);

  // Yes then Cancel: the first replaced line stays, the rest is dropped.
  asked = 0;
  add->ClearLines();
  add->AddLines({"10 LET a=3", "20 PRINT AT 0,0;a*7", "30 STOP"});
  AnswerBox("Yes", &asked);
  QTimer::singleShot(200, [&] { AnswerBox("Cancel", &asked); });
  QTimer::singleShot(0, [&] { add->OkButton()->click(); });
  ui::ShowForm(add, true);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(add->HasLines());
  Main().Editor().RebuildListing();
  EXPECT_EQ(ide::ProgramListingText(M()), "10 LET a=3\r15 LET a=a+1\r20 PRINT AT 0,0;a*5\r");
}

TEST_F(MainCommands, EditingCommandsCarryTheEscapedTextOnTheClipboard) {
  ASSERT_TRUE(Ready());
  Main().SetRunning(false);
  Main().activateWindow();
  ASSERT_TRUE(WaitFor([&] { return Main().isActiveWindow(); }, 2000));
  ide::ListingEditor& ed = Main().Editor();
  QClipboard* clipboard = QApplication::clipboard();
  // A line holding the graphic A (144) inside a string.
  ed.EditText = std::string("10 PRINT \"") + char(144) + "\"\r";
  ed.ListingCopy = ed.EditText;
  const int graphic = 11;
  const auto select = [&](int from, int length) {
    ed.UpdateCursorPos(from + length, false);
    ed.SelAnchor = from;
    ed.SelLength = length;
  };
  select(graphic, 1);
  Click(18);  // Copy
  const QString escaped = QString::fromStdString(basic::EscapeSpectrumText(std::string(1, char(144))));
  EXPECT_EQ(clipboard->text(), escaped);
  EXPECT_NE(escaped, QString(QChar(144)));
  clipboard->clear();
  Click(17);  // Cut: the same text, and the character is gone
  EXPECT_EQ(clipboard->text(), escaped);
  EXPECT_EQ(ed.EditText, "10 PRINT \"\"\r");
  Click(19);  // Paste: it comes back, the cursor after it
  EXPECT_EQ(ed.EditText, std::string("10 PRINT \"") + char(144) + "\"\r");
  EXPECT_EQ(ed.CursorPos, graphic + 1);
  select(graphic, 1);
  Click(20);  // Delete: nothing on the clipboard
  EXPECT_EQ(ed.EditText, "10 PRINT \"\"\r");

  // Two lines pasted go to Add Program Lines.
  clipboard->setText("20 PRINT 1\r\n30 PRINT 2");
  auto* add = ui::TApplication::Instance().FindAs<ui::TAddCodeWindow>("AddCodeWindow");
  ASSERT_TRUE(add);
  std::vector<std::string> offered;
  QTimer::singleShot(0, [&] {
    offered = add->Lines();
    add->CancelButton()->click();
  });
  Click(19);
  EXPECT_EQ(offered, (std::vector<std::string>{"20 PRINT 1", "30 PRINT 2"}));

  // Copy Listing: an odd number of quotes joins a line with the next.
  ed.EditText = "10 PRINT \"a\r20 PRINT \"\r30 STOP\r";
  Click(67);
  EXPECT_EQ(clipboard->text(), "10 PRINT \"a\\#01320 PRINT \"\r\n30 STOP\r\n");
}

// Ctrl+V in the listing cuts the text of any system (LF, CR LF or CR line
// ends) into program lines for Add Program Lines.
TEST_F(MainCommands, PastedLinesEndWithAnySystemsLineEnds) {
  ASSERT_TRUE(Ready());
  Main().SetRunning(false);
  auto* add = ui::TApplication::Instance().FindAs<ui::TAddCodeWindow>("AddCodeWindow");
  ASSERT_TRUE(add);
  for (const char* end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(std::strlen(end) == 2 ? "CR LF" : *end == '\n' ? "LF" : "CR");
    ASSERT_TRUE(Activate());
    const std::string text = std::string("10 PRINT 1") + end + "20 PRINT 2" + end + "30 PRINT 3" + end;
    QApplication::clipboard()->setText(QString::fromStdString(text));
    std::vector<std::string> offered;
    QTimer::singleShot(0, [&] {
      offered = add->Lines();
      add->CancelButton()->click();
    });
    QTest::keyClick(Main().Listing(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(offered, (std::vector<std::string>{"10 PRINT 1", "20 PRINT 2", "30 PRINT 3"}));
    EXPECT_EQ(Main().Editor().EditText.find("PRINT 120"), std::string::npos) << "no line is joined to the next";
  }
}

// Save As onto a symbolic link writes the file it leads to, and the link
// stays, as editors on Linux do.
TEST_F(MainCommands, SaveAsOntoALinkWritesItsTarget) {
  ASSERT_TRUE(Ready());
  fs::create_directories(dir / "proj");
  fs::create_directories(dir / "elsewhere");
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "elsewhere" / "file.bas", std::string_view("10 REM old\r\n")));
  fs::create_symlink(fs::path("..") / "elsewhere" / "file.bas", dir / "proj" / "filelink.bas");
  fileUi.dialogAnswer.Accepted = true;
  fileUi.dialogAnswer.Files = {(dir / "proj" / "filelink.bas").string()};
  fileUi.answer = MessageResult::Yes;  // overwrite
  Click(13);
  ASSERT_EQ(fileUi.dialogs.size(), 1u);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "proj" / "filelink.bas")));
  const auto saved = platform::ReadWholeFile(dir / "elsewhere" / "file.bas");
  ASSERT_TRUE(saved);
  const std::string text(saved->begin(), saved->end());
  EXPECT_NE(text.find("  10 LET a=6\r\n  20 PRINT a*7\r\n"), std::string::npos) << text;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "proj"), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "elsewhere"), fs::directory_iterator()), 1);
}

TEST_F(MainCommands, GoToLineAsksAgainAfterAWrongAnswer) {
  ASSERT_TRUE(Start() && Boot());
  testing_rom::PutProgram(M(), {"10 REM a", "16 REM b", "20 REM c"});
  ide::ListingEditor& ed = Main().Editor();
  ed.RebuildListing();
  auto* query = ui::TApplication::Instance().FindAs<ui::TQueryWindow>("QueryWindow");
  ASSERT_TRUE(query);
  // The answers typed, one per question; what each question showed.
  std::vector<QString> answers = {"abc", "10+5"}, shown;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!query->isVisible() || shown.size() >= answers.size()) return;
    shown.push_back(query->Edit()->text());
    query->Edit()->setText(answers[shown.size() - 1]);
    query->Okay();
  });
  timer.start(10);
  Click(24);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "");
  EXPECT_EQ(shown[1], "abc") << "the wrong answer is offered again";
  ASSERT_EQ(fileUi.messages.size(), 1u);
  EXPECT_EQ(fileUi.messages[0].caption, "Line Number error");
  EXPECT_TRUE(fileUi.messages[0].text.starts_with("2 Variable not found")) << fileUi.messages[0].text;
  EXPECT_EQ(ed.EditText.substr(static_cast<size_t>(ed.CursorPos - 2), 2), "16") << "line 15 does not exist: the next one";
  EXPECT_TRUE(M().CPU.Running) << "a jump leaves the machine running";
}

TEST_F(MainCommands, HelpAndExternalUtility) {
  ASSERT_TRUE(Ready());
  // Contents and the BASIC manual open the help window at their pages.
  Click(50);
  EXPECT_TRUE(ui::HelpWindow().isVisible());
  EXPECT_EQ(ui::HelpWindow().CurrentPage(), "index.html");
  Click(52);
  EXPECT_EQ(ui::HelpWindow().CurrentPage(), "manual_contents.html");
  ui::HelpWindow().close();
  EXPECT_TRUE(fileUi.messages.empty());
  // No utility set: the warning, nothing started.
  settings.Opt_ExternalExec.clear();
  Click(120);
  ASSERT_EQ(fileUi.messages.size(), 1u);
  EXPECT_EQ(fileUi.messages[0].text, std::string(ide::kExternalUtilityWarning));
  // A utility gets the snapshot's path as its one argument.
  const fs::path tool = dir / "tool.sh";
  const fs::path seen = dir / "seen.txt", copy = dir / "copy.sna";
  {
    std::ofstream out(tool);
    out << "#!/bin/sh\necho \"$#:$1\" > '" << seen.string() << ".tmp'\ncp \"$1\" '" << copy.string()
        << "'\nmv '" << seen.string() << ".tmp' '" << seen.string() << "'\n";
  }
  fs::permissions(tool, fs::perms::owner_all);
  settings.Opt_ExternalExec = tool.string();
  Click(120);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(seen); }, 5000));
  std::string line;
  std::getline(std::ifstream(seen), line);
  ASSERT_TRUE(line.starts_with("1:")) << line;
  const fs::path snapshot = line.substr(2);
  EXPECT_EQ(snapshot.filename(), "TalvocEx.sna");
  EXPECT_EQ(fs::status(snapshot.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all)
      << "a private folder";
  EXPECT_EQ(fs::file_size(copy), 49179u);
  EXPECT_EQ(fileUi.messages.size(), 1u);
}

TEST_F(MainCommands, TokenTableFollowsTheBasicWhenTheEditorTakesOver) {
  ASSERT_TRUE(Start() && Boot());
  Click(45);
  auto* table = ui::TApplication::Instance().FindAs<ui::TTokenForm>("TokenForm");
  ASSERT_TRUE(table && table->isVisible());
  ui::TTokenGrid* keywords = table->Grid(ui::TTokenGrid::Keywords);
  EXPECT_EQ(keywords->CodeOf(0), 165) << "48K BASIC starts with RND";
  // The editor taking over redraws it (a grid not drawn since shown is -2).
  keywords->Tag = -2;
  Main().Bench().ReturnToEditor(M());
  EXPECT_EQ(keywords->Tag, -1);
  // Drawn again, the keywords follow the BASIC in use.
  M().Is128KMode = 1;
  table->DrawAll();
  EXPECT_EQ(keywords->CodeOf(0), 163) << "128K BASIC starts with SPECTRUM";
  M().Is128KMode = 0;
  table->DrawAll();
  EXPECT_EQ(keywords->CodeOf(0), 165);
}

TEST_F(MainCommands, RightAltTypesAGraphicInsteadOfTheCommand) {
  ASSERT_TRUE(Start() && Boot());
  settings.Opt_GraphicsMethod = 0;
  Main().Commands->RightAltHeld = [] { return true; };
  ui::TForm* cpu = ui::TApplication::Instance().Find("CPUWindow");
  ASSERT_TRUE(cpu);
  // Running: "CPU Window" types the graphic C (146) into the machine.
  Main().SetRunning(true);
  M().TypedChars.clear();
  Click(12);
  EXPECT_EQ(M().TypedChars, std::string(1, char(146)));
  // Stopped: the letter goes to the editor.
  Main().SetRunning(false);
  ide::ListingEditor& ed = Main().Editor();
  settings.Opt_Predictive = false;
  ed.UpdateCursorPos(1, false);
  const std::string before = ed.EditText;
  Click(12);
  EXPECT_EQ(ed.EditText, "c" + before) << "the key C, no shift";
  // A command without a letter is ignored; nothing opened.
  Click(11);
  EXPECT_FALSE(cpu->isVisible());
  EXPECT_FALSE(ui::TApplication::Instance().Find("ASMEditorWindow")->isVisible());
  // Without Right Alt the command runs.
  Main().Commands->RightAltHeld = [] { return false; };
  Click(12);
  EXPECT_TRUE(cpu->isVisible());
  cpu->hide();
}

TEST_F(MainCommands, ForceBreakLeavesAProgramWaitingInPause) {
  ASSERT_TRUE(Start() && Boot());
  settings.ErrorNotify.fill(false);
  testing_rom::PutProgram(M(), {"10 LET a=1", "20 PAUSE 0"});
  Main().Editor().RebuildListing();
  Click(34);  // Run
  ASSERT_TRUE(WaitFor([&] { return M().ProgramActive && M().CPU.Running && M().CPU.PC < 0x4000; }, 10000));
  ASSERT_TRUE(WaitFor([&] { return InPause(M()); }, 30000));
  Click(57);  // Force BREAK
  EXPECT_FALSE(M().ProgramActive);
  EXPECT_FALSE(M().CPU.Running);
  EXPECT_EQ(Main().Editor().Buttons.RunCaption, "Run") << "the run buttons follow";
  // The state before RUN: no variable a yet.
  EXPECT_EQ(basic::ListVariableNames(M()), std::vector<std::string>{});
}

TEST_F(MainCommands, PreviousSessionBringsTheSavedMachineBack) {
  ASSERT_TRUE(Ready());
  Main().SetRunning(false);
  const std::string listing = ide::ProgramListingText(M());
  ASSERT_TRUE(Main().Commands->SaveSession(ui::TMainCommands::SessionFile()));
  testing_rom::PutProgram(M(), {"30 STOP"});
  Main().Editor().RebuildListing();
  ASSERT_NE(ide::ProgramListingText(M()), listing);
  Click(60);
  EXPECT_EQ(ide::ProgramListingText(M()), listing);
  EXPECT_EQ(Main().Editor().EditText, listing);
  for (const auto& m : fileUi.messages) ADD_FAILURE() << m.caption << ": " << m.text;
}

TEST_F(MainCommands, BusyNoticeHoldsTheMachineAndTheWindow) {
  ASSERT_TRUE(Start() && Boot());
  auto* busy = ui::TApplication::Instance().FindAs<ui::TMessageForm>("MessageForm");
  ASSERT_TRUE(busy);
  Main().SetRunning(true);
  busy->ShowBusy("Busy", "Searching\nPlease Wait...");
  EXPECT_TRUE(busy->isVisible());
  EXPECT_FALSE(M().CPU.Running);
  EXPECT_FALSE(Main().isEnabled());
  busy->HideBusy();
  EXPECT_FALSE(busy->isVisible());
  EXPECT_TRUE(M().CPU.Running);
  EXPECT_TRUE(Main().isEnabled());
}

TEST_F(MainCommands, PopupFindLineKeepsItsModeInEveryLanguage) {
  ASSERT_TRUE(Ready());
  settings.ErrorNotify[0] = false;
  testing_rom::PutProgram(M(), {"10 FOR i=1 TO 2: PRINT i", "20 NEXT i", "30 IF 0 THEN GO TO 20"});
  ide::ListingEditor& ed = Main().Editor();
  ed.RebuildListing();
  const int returns = Main().EditorReturns;
  Click(34);  // Run: leaves the FOR variable i in memory
  ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000));
  const auto popupAt = [&](std::string_view text) {
    const int pos = static_cast<int>(ed.EditText.find(text)) + 2;
    ed.DrawListing(false);
    Main().PopupMenu1Popup({(ed.ColumnOfPos(pos) - ed.LeftColumn) * 8 + 3, (ed.RowOfPos(pos) - ed.TopRow) * 8 + 3});
  };
  const auto item = [&](const char* name) { return Main().Item(QString::fromLatin1(name)); };
  for (const char* language : {"Türkçe", "English"}) {
    SCOPED_TRACE(language);
    Main().Commands->ApplyLanguage(language);
    const QString findLine = Main().Commands->LanguageCaption("FindLine1");
    // NEXT: "Find Loop point" goes to the statement after the FOR.
    popupAt("NEXT");
    ASSERT_TRUE(item("FindLine1")->isVisible());
    EXPECT_EQ(item("FindLine1")->text(), "Find Loop point");
    Click(79);
    EXPECT_EQ(ed.CursorLine, 10);
    EXPECT_EQ(ed.CursorStatement, 2);
    // GO TO 20: the language's Find Line goes to the line's first statement.
    popupAt("GO TO");
    ASSERT_TRUE(item("FindLine1")->isVisible());
    EXPECT_EQ(item("FindLine1")->text(), findLine);
    Click(79);
    EXPECT_EQ(ed.CursorLine, 20);
    EXPECT_EQ(ed.CursorStatement, 1);
  }
  // Add Note keys the note with the cursor's place and the keyword.
  auto* notes = ui::TApplication::Instance().FindAs<ui::TNotesWindow>("NotesWindow");
  ASSERT_TRUE(notes);
  notes->Clear();
  popupAt("GO TO");
  Click(112);
  EXPECT_TRUE(notes->isVisible());
  EXPECT_EQ(notes->Text().toStdString(), "20:1 GO TO ");
}

TEST_F(MainCommands, PrintOpensOnTheCurrentProgram) {
  ASSERT_TRUE(Ready());
  auto* print = ui::TApplication::Instance().FindAs<ui::TPrintForm>("PrintForm");
  ASSERT_TRUE(print);
  print->SetSource(ide::PrintSource::Screen);
  bool shown = false;
  QTimer::singleShot(0, [&] {
    shown = print->isVisible();
    print->close();
  });
  Click(14);
  EXPECT_TRUE(shown);
  EXPECT_EQ(print->Source(), ide::PrintSource::CurrentProgram);
}

TEST_F(MainCommands, LaterWindowsOpenFromTheirMenuItems) {
  ASSERT_TRUE(Start());
  struct Case {
    int tag;
    const char* window;
  };
  for (const Case& c : {Case{11, "ASMEditorWindow"}, Case{29, "VariablesWindow"}, Case{31, "BreakpointsWindow"},
                        Case{62, "TapeCreator"}, Case{47, "UDGWindow"}, Case{107, "ScrPaintForm"},
                        Case{45, "TokenForm"}, Case{111, "NotesWindow"}, Case{109, "TalvonetWindow"}}) {
    // Made by the command itself, the first time.
    Click(c.tag);
    ui::TForm* form = ui::TApplication::Instance().Made(std::string(c.window) == "TapeCreator" ? "TapeWindow" : c.window);
    ASSERT_TRUE(form) << c.window;
    EXPECT_TRUE(form->isVisible()) << c.window;
    form->hide();
  }
}

// "Memory grabber...": the block, cut at 65535, goes to the binary window
// under a name that gives its address and the size taken.
TEST_F(MainCommands, MemoryGrabberHandsTheCutBlockToTheBinaryWindow) {
  ASSERT_TRUE(Start());
  auto* grabber = ui::TApplication::Instance().FindAs<ui::TBinaryGrabWindow>("BinaryGrabWindow");
  ASSERT_TRUE(grabber);
  auto* binary = ui::TApplication::Instance().FindAs<ui::TBinaryWindow>("BinaryWindow");
  ASSERT_TRUE(binary);
  binary->ClearBinaryObjects();
  grabber->Evaluate = [](std::string_view text, int) { return std::stold(std::string(text)); };
  QTimer::singleShot(0, [&] {
    grabber->AddressBox()->setText("65000");
    grabber->SizeBox()->setText("1000");
    grabber->Okay();
    if (grabber->isVisible()) grabber->close();
  });
  // The binary window closes as soon as it shows.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (binary->isVisible()) binary->close();
  });
  closer.start(10);
  Click(48);
  ASSERT_EQ(binary->Queue().Objects.size(), 1u);
  EXPECT_EQ(binary->Queue().Objects[0].Name, "Memory Block (65000, 536)");
  EXPECT_EQ(binary->Queue().Objects[0].Data.size(), 536u);
  EXPECT_FALSE(binary->isVisible());
}

// The UDG editor shown while the machine starts reads the UDGs at the first
// return to the BASIC editor.
TEST_F(MainCommands, TheUdgEditorLoadsAtTheFirstReturnToTheEditor) {
  ASSERT_TRUE(Start());
  auto* udg = ui::TApplication::Instance().FindAs<ui::TUDGWindow>("UDGWindow");
  ASSERT_TRUE(udg);
  ASSERT_TRUE(udg->Set.InitPending);
  M().EmuState = esStarting;
  udg->show();
  EXPECT_TRUE(udg->Set.InitPending);
  M().EmuState = esNormal;
  Main().Bench().ReturnToEditor(M());
  EXPECT_FALSE(udg->Set.InitPending);
  EXPECT_EQ(udg->Set.GraphicBytes,
            std::vector<uint8_t>(M().Memory.begin() + udg->Set.Address,
                                 M().Memory.begin() + udg->Set.Address + 8 * udg->Set.GraphicCount));
  udg->hide();
}

// Enable Profiling, a run typed into the listing, and the results window
// listing the program's statements with the run's time; the memory map
// redraws after frames; program information reports on the listing.
TEST_F(MainCommands, AnalysisWindowsFollowTheMachine) {
  ASSERT_TRUE(Ready() && Activate());
  auto* profile = ui::TApplication::Instance().FindAs<ui::TProfileForm>("ProfileForm");
  auto* map = ui::TApplication::Instance().FindAs<ui::TMemMapWindow>("MemMapWindow");
  auto* info = ui::TApplication::Instance().FindAs<ui::TProgInfoForm>("ProgInfoForm");
  ASSERT_TRUE(profile && map && info);
  settings.ErrorNotify.fill(false);  // reports printed by the ROM, no error window

  Click(87);  // Enable Profiling
  EXPECT_EQ(M().ProfilingEnabled, 1);
  EXPECT_EQ(profile->windowTitle(), "Profile Results - (Profiling Enabled)");
  Click(86);  // Profile Results
  EXPECT_TRUE(profile->isVisible());
  Click(34);  // Run

  ASSERT_TRUE(WaitFor(
      [&] { return !profile->Profiler().ProfileStatements.empty() && profile->Profiler().ProfileRunning == 0; },
      10000));
  EXPECT_GT(profile->Profiler().Cell(20, 1), 0u);
  QTest::mouseClick(profile->RefreshButton(), Qt::LeftButton);
  ASSERT_EQ(profile->List()->topLevelItemCount(), 3);
  EXPECT_EQ(profile->List()->topLevelItem(1)->text(2), "LET a=6");
  EXPECT_EQ(profile->List()->topLevelItem(2)->text(1), "20:1");
  Click(87);
  EXPECT_EQ(M().ProfilingEnabled, 0);
  EXPECT_EQ(profile->NewButton()->text(), "New");
  profile->hide();

  // The map, shown from its menu item, is redrawn after each frame.
  Click(61);
  ASSERT_TRUE(map->isVisible());
  EXPECT_EQ(M().MemMapVisible, 1);
  M().Memory[0xF000] = 0xFF;
  M().AccessMap[0xF000] = 0;
  Click(34);
  EXPECT_TRUE(WaitFor([&] { return (map->Map().ScanLine32(0xF0)[0] & 0xFFFFFF) == 0; }, 5000));
  map->hide();

  QString report;
  QTimer::singleShot(0, [&] {
    report = info->Report()->text();
    info->close();
  });
  Click(40);  // Program Information
  EXPECT_TRUE(report.startsWith("2 Statements in 2 lines.\n")) << report.toStdString();
}

}  // namespace
}  // namespace talvoc::test
