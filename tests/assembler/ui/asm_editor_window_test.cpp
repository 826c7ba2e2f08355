// The z80 Assembler window as a user meets it: typing a source and
// assembling it into memory with its labels among the address names, an error in
// an included tab, the questions at close and exit, saving that fails, and
// the first save of a text the window was handed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "assembler/ui/asm_editor_window.h"
#include "core/booted_spectrum.h"
#include "debugger/address_symbols.h"
#include "files/settings.h"
#include "files/tape.h"
#include "platform/file_io.h"
#include "files/test_util.h"
#include "ide/ui/desktop_fixture.h"

namespace talvoc::ui {
namespace {

// Each test gets a freshly booted Spectrum and its own window on that machine. The recording ui
// stands in for message boxes and file dialogs: it gives the answers a test sets beforehand and
// keeps what was asked, so nothing waits for a person. Tests act through keys and menu items, then
// look at the text, the machine's memory and the ui's records.
class AsmEditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApp();
    zx = testing_rom::Boot();
    REQUIRE_BOOTED(zx);
    // Set before the window exists, so that every question it asks goes to the recording ui.
    SetFileUi(&ui);
    symbols.LoadRomSymbols();
    window = std::make_unique<TASMEditorWindow>(zx->M(), options);
    window->Symbols = &symbols;
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The text area gets the focus once the window is on screen, as a user would have it when
    // starting to type.
    window->View()->setFocus();
  }
  void TearDown() override {
    // The window goes first, while the ui it may still ask is in place. After that the global
    // pointer is cleared, because ui dies with the fixture.
    window.reset();
    SetFileUi(nullptr);
  }
  // Types lines into the focused text area: characters, then Enter.
  void Type(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      for (char c : line) {
        // A tab is sent as the Tab key, so the editor's own tab handling runs. Enter follows the
        // last line too, which leaves the cursor on an empty line below the text.
        if (c == '\t') QTest::keyClick(window->View(), Qt::Key_Tab);
        else QTest::keyClicks(window->View(), QString(QChar(c)));
      }
      QTest::keyClick(window->View(), Qt::Key_Return);
    }
  }
  // Runs a menu item by its name. A failed ASSERT in here leaves just this helper, and the test
  // body goes on after the call.
  void Command(const char* item) {
    QAction* a = window->Item(QString::fromLatin1(item));
    ASSERT_NE(a, nullptr) << item;
    // Enabled states are brought up to date first. The check then matters because trigger() does
    // nothing on a disabled action.
    window->UpdateMenuStates();
    ASSERT_TRUE(a->isEnabled()) << item;
    a->trigger();
  }
  Machine& M() { return zx->M(); }

  std::unique_ptr<HeadlessSpectrum> zx;
  Settings options;
  test::RecordingUi ui;
  debugger::TAddressSymbols symbols;
  // Declared last so that it is destroyed before the machine, options and symbols it was given.
  std::unique_ptr<TASMEditorWindow> window;
};

// The cursor's blink wakes the program only while the window shows: a
// closed assembler window leaves an idle program asleep.
TEST_F(AsmEditorWindowTest, TheCursorBlinksOnlyWhileTheWindowShows) {
  // The cursor's timer is known here just by its 320 ms interval, so a new blink rate has to be
  // entered here as well.
  const auto blinking = [&] {
    for (QTimer* t : window->findChildren<QTimer*>())
      if (t->interval() == 320 && t->isActive()) return true;
    return false;
  };
  EXPECT_TRUE(blinking());
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(blinking());
  // The same window object is shown again, so closing has to hide it and not delete it.
  window->show();
  EXPECT_TRUE(blinking());
}

TEST_F(AsmEditorWindowTest, TypedSourceAndCtrlAGoIntoMemoryWithItsLabels) {
  EXPECT_EQ(window->windowTitle(), "z80 Assembler - Untitled1.asm");
  EXPECT_EQ(window->TabBar()->tabText(0), "Untitled1");
  Type({"\tORG 32768", "START:\tLD A,1", "\tRET"});
  // Tab fills up with spaces to column 16: "START:" takes 6 characters and 10 spaces follow.
  EXPECT_EQ(window->Current()->Lines[1], "START:          LD A,1");
  EXPECT_EQ(window->windowTitle(), "z80 Assembler - Untitled1.asm*");
  ASSERT_EQ(window->SymbolBrowser()->count(), 1);
  EXPECT_EQ(window->SymbolBrowser()->item(0)->text(), "START");
  EXPECT_EQ(window->StatusPanel()->text(), " Ln: 4 Col: 1");

  // Ctrl+A assembles into memory in this window; it does not select all.
  QTest::keyClick(window->View(), Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Assembly succeeded - built 3 bytes.");
  EXPECT_EQ(ui.messages[0].caption, "Assembly Completed");
  // LD A,1 is 62,1 and RET is 201: the three bytes the message counts.
  EXPECT_EQ(M().Memory[32768], 62);
  EXPECT_EQ(M().Memory[32769], 1);
  EXPECT_EQ(M().Memory[32770], 201);
  const std::string* name = symbols.NameAt(32768);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(*name, "START");

  // A failed assembly leaves memory as it was and shows the line.
  QTest::keyClick(window->View(), Qt::Key_Up);
  QTest::keyClick(window->View(), Qt::Key_End);
  QTest::keyClicks(window->View(), "X");  // RETX
  const std::vector<uint8_t> before(M().Memory.begin(), M().Memory.end());
  QTest::keyClick(window->View(), Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].caption, "Assembly Error");
  // The first 37 characters are the fixed part; the assembler's own error text follows them.
  EXPECT_EQ(ui.messages[1].text.substr(0, 37), "Assembly failed at line 3 with error:");
  // Compares from 0x4000 up, past the 16K ROM.
  EXPECT_TRUE(std::equal(before.begin() + 0x4000, before.end(), M().Memory.begin() + 0x4000));
  EXPECT_EQ(window->Current()->CursorLine, 3);
}

TEST_F(AsmEditorWindowTest, AnErrorInAnIncludedTabSelectsItAtTheLine) {
  Type({" ORG 40000", " INCLUDE \"lib.asm\""});
  // The tab's name matches the INCLUDE, so the assembler takes the text from the tab and no file
  // is needed. Q is no register, which puts the error on the third line.
  window->OpenAsmText("lib.asm", {" NOP", " NOP", " LD Q,1"}, true);
  // Goes back to the first tab, so that the later move to tab 1 can only come from the error.
  window->SelectTab(0);
  ASSERT_EQ(window->CurrentIndex(), 0);
  Command("ToMemory1");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Assembly Error");
  EXPECT_EQ(window->CurrentIndex(), 1);
  EXPECT_EQ(window->TabBar()->currentIndex(), 1);
  EXPECT_EQ(window->Current()->CursorLine, 3);
  EXPECT_EQ(window->Current()->CursorColumn, 1);
}

TEST_F(AsmEditorWindowTest, CancelAtCloseOrExitKeepsTheTab) {
  Type({" NOP"});
  ui.answer = MessageResult::Cancel;
  Command("Close1");
  EXPECT_EQ(window->TabCount(), 1);
  EXPECT_FALSE(window->AskSaveAllAsmFiles());
  EXPECT_EQ(window->TabCount(), 1);
  // One question came from Close1 and one from AskSaveAllAsmFiles; both got the same Cancel.
  EXPECT_EQ(ui.questions.size(), 2u);
  EXPECT_EQ(ui.questions[0].text, "Save changes to assembly text \r'Untitled1'?");
  // No lets the exit go on; the question closes no tab (the program's exit
  // may still be cancelled by a later question).
  ui.answer = MessageResult::No;
  EXPECT_TRUE(window->AskSaveAllAsmFiles());
  EXPECT_EQ(window->TabCount(), 1);
  EXPECT_TRUE(window->Current()->Modified);
  // The answer is still No, so this close drops the unsaved text.
  Command("Close1");
  EXPECT_EQ(window->TabCount(), 0);
  EXPECT_EQ(window->windowTitle(), "z80 Assembler - No file in memory");
  Command("New1");
  // With no tab left open, the numbering starts again at Untitled1.
  EXPECT_EQ(window->TabBar()->tabText(0), "Untitled1");
}

TEST_F(AsmEditorWindowTest, AFailedSaveSaysSoAndKeepsTheTabModified) {
  Type({" NOP"});
  // Given a path and marked as named by hand, so that Save goes straight to a folder that isn't
  // there.
  window->Current()->FileName = "/no/such/folder/prog.asm";
  window->Current()->Named = true;
  Command("Save1");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Could not overwrite your file 'prog.asm'.\rThe folder /no/such/folder does not exist.");
  EXPECT_EQ(ui.messages[0].caption, "Save Error");
  EXPECT_TRUE(window->Current()->Modified);
  // At exit the failed save cancels the exit.
  ui.answer = MessageResult::Yes;
  // Yes leads to another try at saving, which fails the same way, and false tells the caller not
  // to exit.
  EXPECT_FALSE(window->AskSaveAllAsmFiles());
  EXPECT_EQ(window->TabCount(), 1);
}

// Save As onto a disk that fills up (the write stops after 4096 bytes, as
// the file size limit makes it) gives the reason as every other save does,
// and the file keeps what it held.
TEST_F(AsmEditorWindowTest, SaveAsOnAFullDiskGivesTheReason) {
  test::TempDir dir;
  const std::string file = (dir / "full.asm").string();
  // The old content is there so that the end of the test can see whether the failed save touched
  // it.
  ASSERT_TRUE(platform::WriteFileAtomic(file, std::string_view(" OLD\n")));
  // 2000 lines of 45 characters are about 90,000 bytes, far past the 4096 at which writing stops.
  window->OpenAsmText("big.asm", AsmText(2000, "; a comment line long enough to fill the disk"), true);
  ui.dialogAnswer.Accepted = true;
  ui.dialogAnswer.Files = {file};
  ui.answer = MessageResult::Yes;  // replace the file
  {
    // The block keeps the limit to the one command, so that later writes in the process are free
    // of it.
    test::WritesStopAfter full(4096);
    ASSERT_TRUE(full.Set());
    Command("SaveAs1");
  }
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Save Error");
  // EFBIG is the error the system gives when a write passes the file size limit; a disk that is
  // really full would give ENOSPC.
  EXPECT_EQ(ui.messages[0].text,
            "Could not overwrite your file 'full.asm'.\r" + platform::WriteErrorText(EFBIG, dir.path()));
  const auto kept_bytes = platform::ReadWholeFile(file);
  ASSERT_TRUE(kept_bytes);
  EXPECT_EQ(std::string(kept_bytes->begin(), kept_bytes->end()), " OLD\n");
}

// File > Open of a source over 4 MiB: refused with its size and the limit,
// and no tab opens; one at the limit opens. The window stays live while a
// long source is read.
TEST_F(AsmEditorWindowTest, OpenRefusesASourceOverTheSizeLimitWithItsSize) {
  test::TempDir dir;
  const std::string huge = (dir / "huge.asm").string();
  ASSERT_TRUE(platform::WriteFileAtomic(huge, std::string_view("")));
  // Stretches the empty file to one byte over the limit without writing 4 MiB of data.
  ASSERT_EQ(::truncate(huge.c_str(), kMaxSourceBytes + 1), 0);
  ui.dialogAnswer.Accepted = true;
  ui.dialogAnswer.Files = {huge};
  // Typing makes the first tab a changed one. An untouched Untitled1 would be reused by Open, and
  // the tab counts below would be one lower.
  Type({" NOP"});
  Command("Open1");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "File Error");
  EXPECT_EQ(ui.messages[0].text,
            "Could not open the file:\rhuge.asm\rFile too large: 4194305 bytes; the limit is 4194304 bytes (4 MiB).");
  EXPECT_EQ(window->TabCount(), 1);

  // 4096 lines of 1023 characters: 4 MiB exactly.
  std::string text;
  // A semicolon, 1022 letters and the line end make 1024 bytes, and 4096 of those make 4194304.
  for (int i = 0; i < 4096; ++i) text += ";" + std::string(1022, 'x') + "\n";
  ASSERT_EQ(text.size(), kMaxSourceBytes);
  const std::string lines = (dir / "lines.asm").string();
  ASSERT_TRUE(platform::WriteFileAtomic(lines, text));
  ui.dialogAnswer.Files = {lines};
  Command("Open1");
  EXPECT_EQ(ui.messages.size(), 1u);
  ASSERT_EQ(window->TabCount(), 2);
  EXPECT_EQ(window->Current()->Lines.size(), 4096u);

  // While a long source is read the window goes on: a timer due at once
  // runs before the new tab is there.
  const std::string many = (dir / "many.asm").string();
  // 262144 empty lines: a small file in bytes, well under the limit, but long to read line by
  // line.
  ASSERT_TRUE(platform::WriteFileAtomic(many, std::string(size_t{1} << 18, '\n')));
  ui.dialogAnswer.Files = {many};
  int tabsWhenTheTimerRan = -1;
  // The timer can fire only if Open lets events run while it reads. Two tabs at that moment means
  // it ran before the third was added; -1 would mean it had not run by the time Open returned.
  QTimer::singleShot(0, [&] { tabsWhenTheTimerRan = window->TabCount(); });
  Command("Open1");
  EXPECT_EQ(tabsWhenTheTimerRan, 2);
  ASSERT_EQ(window->TabCount(), 3);
  EXPECT_EQ(window->Current()->Lines.size(), size_t{1} << 18);
}

TEST_F(AsmEditorWindowTest, AHandedTextIsSavedThroughTheDialogFirst) {
  // The handed text gets a tab of its own at index 1, beside the untouched Untitled1.
  window->OpenAsmText("CompiledBASIC.asm", {" ORG 40000", " RET"});
  EXPECT_EQ(window->TabBar()->tabText(1), "CompiledBASIC");
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "talvoc_asm_window";
  std::filesystem::create_directories(dir);
  ui.dialogAnswer.Accepted = true;
  ui.dialogAnswer.Files = {(dir / "compiled.asm").string()};
  QTest::keyClick(window->View(), Qt::Key_S, Qt::ControlModifier);
  // The tab already has a name, yet Ctrl+S still asks where to save and offers that name.
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].Title, "Save Assembly Text");
  EXPECT_EQ(ui.dialogs[0].FileName, "CompiledBASIC.asm");
  EXPECT_TRUE(std::filesystem::exists(dir / "compiled.asm"));
  // The title now shows the full path and no star, so the text counts as saved.
  EXPECT_EQ(window->windowTitle().toStdString(), "z80 Assembler - " + (dir / "compiled.asm").string());
  std::filesystem::remove_all(dir);
}

TEST_F(AsmEditorWindowTest, ShiftArrowsSelectAndCutRemovesTheSelection) {
  Type({"ABCD"});
  QTest::keyClick(window->View(), Qt::Key_Up);
  QTest::keyClick(window->View(), Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(window->View(), Qt::Key_Right, Qt::ShiftModifier);
  Command("Cut1");
  EXPECT_EQ(window->Current()->Lines[0], "CD");
  Command("Paste1");
  // The paste went in as a line of its own above the cursor's line, and not back into CD.
  EXPECT_EQ(window->Current()->Lines[0], "AB");
  EXPECT_EQ(window->Current()->Lines[1], "CD");
}

// Ctrl+V puts text of any system (LF, CR LF or CR line ends) in as lines.
TEST_F(AsmEditorWindowTest, PastedTextEndsItsLinesAtAnySystemsLineEnds) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    // The length is looked at first, because CR LF and a lone CR begin with the same character.
    SCOPED_TRACE(std::strlen(end) == 2 ? "CR LF" : *end == '\n' ? "LF" : "CR");
    // A new tab for each line end, so that the lines of one round don't mix with the next.
    window->OpenAsmText("paste.asm", {" RET"});
    window->View()->setFocus();
    const std::string text = std::string("START: LD A,1") + end + " INC A" + end + " JR START" + end;
    QApplication::clipboard()->setText(QString::fromStdString(text));
    window->UpdateMenuStates();
    QTest::keyClick(window->View(), Qt::Key_V, Qt::ControlModifier);
    // The line end that closes the pasted text adds no empty line before RET.
    EXPECT_EQ(window->Current()->Lines, (AsmText{"START: LD A,1", " INC A", " JR START", " RET"}));
  }
}

// A long paste (Ctrl+V) goes in above the cursor's line, and the symbol
// browser takes its labels in one go, in line order among those around
// them; a double-click on a label below the paste goes to its line. Cutting
// the pasted lines again takes their labels away in one go too.
TEST_F(AsmEditorWindowTest, ALongPasteAndItsCutChangeTheSymbolBrowserOnce) {
  Type({"TOP:\tNOP", "LAST:\tRET"});
  QTest::keyClick(window->View(), Qt::Key_Up);
  std::string text;
  // Every tenth line has a label, P0 to P299. With TOP and LAST the browser must show 302.
  for (int i = 0; i < 3000; ++i)
    text += (i % 10 == 0 ? "P" + std::to_string(i / 10) + ":" : std::string()) + "\tLD A," + std::to_string(i % 256) + "\r\n";
  QApplication::clipboard()->setText(QString::fromLatin1(text));
  QListWidget* browser = window->SymbolBrowser();
  int inserts = 0;
  // The list's model sends this signal once per batch of new rows, so adding the labels one by one
  // would count 300.
  QObject::connect(browser->model(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
  QTest::keyClick(window->View(), Qt::Key_V, Qt::ControlModifier);
  const AsmText& lines = window->Current()->Lines;
  ASSERT_EQ(lines.size(), 3003u);
  EXPECT_EQ(lines[1], "P0:             LD A,0");
  // The last pasted line has i = 2999, and 2999 % 256 is 183.
  EXPECT_EQ(lines[3000], "                LD A,183");
  EXPECT_EQ(lines[3001], "LAST:           RET");
  EXPECT_EQ(inserts, 1) << "the browser took the pasted labels in one go";
  ASSERT_EQ(browser->count(), 302);
  EXPECT_EQ(browser->item(0)->text(), "TOP");
  EXPECT_EQ(browser->item(1)->text(), "P0");
  EXPECT_EQ(browser->item(300)->text(), "P299");
  EXPECT_EQ(browser->item(301)->text(), "LAST");

  QListWidgetItem* last = browser->item(301);
  // The click goes to a place on the screen, so the item has to be scrolled into view before its
  // rectangle is taken.
  browser->scrollToItem(last);
  const QPoint at = browser->visualItemRect(last).center();
  QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(browser->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(window->Current()->CursorLine, 3002) << "LAST's line";

  // From the first pasted line down to LAST's: Ctrl+Home, Down, Shift+Page
  // Down, Ctrl+X.
  window->View()->setFocus();
  QTest::keyClick(window->View(), Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(window->View(), Qt::Key_Down);
  while (window->Current()->CursorLine < 3002) QTest::keyClick(window->View(), Qt::Key_PageDown, Qt::ShiftModifier);
  while (window->Current()->CursorLine > 3002) QTest::keyClick(window->View(), Qt::Key_Up, Qt::ShiftModifier);
  inserts = 0;
  QTest::keyClick(window->View(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(window->Current()->Lines, (AsmText{"TOP:            NOP", "LAST:           RET", ""}));
  // Zero is allowed too: taking rows away needs no insert, while filling the list anew in one
  // batch makes one.
  EXPECT_LE(inserts, 1) << "the browser followed the cut in one go";
  ASSERT_EQ(browser->count(), 2);
  EXPECT_EQ(browser->item(1)->text(), "LAST");
}

TEST_F(AsmEditorWindowTest, FindSelectsEachMatchAndReplaceKeepsTheSymbolsInStep) {
  window->OpenAsmText("find.asm", {"LOOP: LD A,B", " JP LOOP", " ld b,a"}, true);
  ASSERT_TRUE(window->FindAndSelect("ld", true, true, false));
  EXPECT_EQ(window->Current()->GetSelectedText(), "LD");
  ASSERT_TRUE(window->FindAndSelect("ld", false, true, false));
  EXPECT_EQ(window->Current()->CursorLine, 3);
  EXPECT_EQ(window->Current()->GetSelectedText(), "ld");
  EXPECT_FALSE(window->FindAndSelect("ld", false, true, true)) << "no later match";
  ASSERT_TRUE(window->FindAndSelect("LD", false, false, true));
  EXPECT_EQ(window->Current()->CursorLine, 1) << "backward from the selection";
  // Both the label and the jump to it are replaced although they stand in capitals, and the return
  // value counts the replacements.
  EXPECT_EQ(window->ReplaceText("loop", "again", true, true, false, true), 2);
  EXPECT_EQ(window->Current()->Lines, (AsmText{"again: LD A,B", " JP again", " ld b,a"}));
  EXPECT_TRUE(window->Current()->Modified);
  ASSERT_EQ(window->SymbolBrowser()->count(), 1);
  // The browser shows the new label in capitals, though the text has it in small letters.
  EXPECT_EQ(window->SymbolBrowser()->item(0)->text(), "AGAIN");
  EXPECT_TRUE(window->windowTitle().endsWith("*"));
}

TEST_F(AsmEditorWindowTest, StopEndsARunawayAssemblyWithNothingWritten) {
  // The nested repeats ask for 65536 * 65536 rounds, over four billion, so the assembly is still
  // going when Stop is pressed. DEFB 1 gives it a byte that would show in memory if it were
  // written.
  Type({" ORG 32768", " DEFB 1", "X SET 0", " REPEAT 65536", " REPEAT 65536", "X SET X+1", " ENDR", " ENDR"});
  const std::vector<uint8_t> before(M().Memory.begin(), M().Memory.end());
  bool stopped = false;
  // Looks for the notice every 50 ms and presses its Stop button once. It is a std::function
  // because it has to pass itself on to the next timer.
  const std::function<void()> stop = [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != "AssemblingNotice" || !w->isVisible()) continue;
      for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == "Stop") {
          QTest::mouseClick(b, Qt::LeftButton);
          stopped = true;
          return;
        }
    }
    QTimer::singleShot(50, stop);
  };
  // Started before the command, since Command returns only when the assembly has ended; the timer
  // runs from the events handled meanwhile.
  QTimer::singleShot(50, stop);
  Command("ToMemory1");
  EXPECT_TRUE(stopped);
  // A stop the user asked for brings up neither an error nor a success message.
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(std::equal(before.begin() + 0x4000, before.end(), M().Memory.begin() + 0x4000));
}

// The output of a command line, or nullopt when it failed.
std::optional<std::string> Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose gives the command's exit status. A command the shell can't find ends with 127, so a
  // missing tool gives nullopt as well.
  return ::pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

TEST_F(AsmEditorWindowTest, BinaryFileMatchesPasmoAndTheTapeBlockListsAsAssembly) {
  const std::filesystem::path corpus = std::filesystem::path(TALVOC_TEST_SOURCE_DIR) / ".." / "data" / "corpus.asm";
  ASSERT_TRUE(window->OpenAsmFile(corpus.string()));
  EXPECT_EQ(window->TabCount(), 1) << "the untouched Untitled1 tab is reused";
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "talvoc_asm_outputs";
  std::filesystem::create_directories(dir);
  ui.dialogAnswer.Accepted = true;
  ui.dialogAnswer.Files = {(dir / "ours.bin").string()};
  Command("ToBinary1");
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].Title, "Save Binary File");
  // 2>&1 puts the tool's error text into the output too, and the quotes keep a path with spaces in
  // one piece.
  const auto theirsLog = Output("pasmo --bin '" + corpus.string() + "' '" + (dir / "pasmo.bin").string() + "' 2>&1");
  ASSERT_TRUE(theirsLog) << "pasmo is needed (scripts/setup.sh installs it)";
  const auto ours = platform::ReadWholeFile(dir / "ours.bin");
  const auto theirs = platform::ReadWholeFile(dir / "pasmo.bin");
  ASSERT_TRUE(ours && theirs);
  // Two empty files would be equal as well, so the comparison counts only with real output.
  EXPECT_GT(ours->size(), 500u);
  EXPECT_TRUE(*ours == *theirs) << "binary differs from pasmo's";

  TapeList tapes;
  // The list lives in this test, and the window reaches it through this hook when ToTape1 needs
  // it.
  window->Tapes = [&] { return &tapes; };
  Command("ToTape1");
  ASSERT_EQ(tapes.TapeEntries.size(), 1u);
  const TTapeEntry& entry = tapes.TapeEntries[0];
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "out.tap", std::span<const uint8_t>(entry)));
  const auto listing = Output("tzxlist '" + (dir / "out.tap").string() + "' 2>&1");
  ASSERT_TRUE(listing) << "tzxlist is needed (fuse-emulator-utils)";
  // The tape header's name field holds ten characters, so "Assembly" is followed by two spaces.
  EXPECT_NE(listing->find("Bytes: \"Assembly  \" CODE  32768, " + std::to_string(ours->size())), std::string::npos)
      << *listing;
  // Beyond the code there are 25 bytes: 21 for the header block (2 for its length, 19 of header)
  // and 4 around the data (2 for length, a flag and a checksum).
  EXPECT_EQ(entry.size(), ours->size() + 25);
  std::filesystem::remove_all(dir);
}

TEST_F(AsmEditorWindowTest, DataLinesGoToTheAddLinesHookAfterTheOptions) {
  // Made up front so that the answer function below can watch for it and fill it in once the
  // command shows it.
  TAssembleForm form(M(), window->DataOptions(), symbols);
  Type({" ORG 32768", " LD A,1", " RET", " DEFS 20,7"});
  std::vector<std::string> added;
  window->AddProgramLines = [&](const std::vector<std::string>& lines) { added = lines; };
  // First a start line that runs past 9999, then one that fits.
  int shown = 0;
  const std::function<void()> answer = [&] {
    if (!form.isVisible()) {
      QTimer::singleShot(10, answer);
      return;
    }
    // The first showing gets 9000 with step 100, and shown goes up to 1 here, before the step is
    // chosen. 24 lines would then end at 9000 + 23 * 100 = 11300, past 9999. The second showing
    // gets 100 with step 10.
    form.StartLine()->setText(shown++ == 0 ? "9000" : "100");
    form.Step()->setText(shown == 1 ? "100" : "10");
    form.IncludePoke()->setChecked(true);
    form.Okay();
    if (shown == 1) QTimer::singleShot(10, answer);  // the dialog comes back after the warning
  };
  QTimer::singleShot(10, answer);
  window->DataOptions().LineStep = 10;
  form.BytesPerLine()->setText("1");
  Command("AsDATA1");
  ASSERT_EQ(shown, 2);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Could not generate BASIC");
  // LD A,1 is 2 bytes, RET 1 and DEFS 20: 23 bytes at one per line make 23 DATA lines, and the
  // POKE line makes 24.
  ASSERT_EQ(added.size(), 24u);
  // The loader reads the address and the count from the first DATA line. Reading each byte into B
  // as well does no harm, because FOR has already fixed its end at A+B-1.
  EXPECT_EQ(added[0], "100 RESTORE 110: READ A,B: FOR C=A TO A+B-1: READ B: POKE C,B: NEXT C");
  EXPECT_EQ(added[1], "110 DATA 32768,23,62");
  EXPECT_EQ(added[2], "120 DATA 1");
  EXPECT_EQ(added[3], "130 DATA 201");
  EXPECT_EQ(added[23], "330 DATA 7");
}

}  // namespace
}  // namespace talvoc::ui
