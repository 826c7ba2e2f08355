// Tapes as the user brings them, opened with File > Open in the running
// program: a loader that reads blocks without a header, a game that reads
// its keys through the ROM's key scan, and a program that autostarts, saved
// again through the menus.
#include <QTreeWidget>

#include <utility>

#include "basic/variables_area.h"
#include "core/booted_spectrum.h"
#include "core/system_variables.h"
#include "emulation/headless.h"
#include "files/loader_tape.h"
#include "files/tape_image.h"
#include "platform/file_io.h"
#include "tape_desktop.h"

namespace talvoc::test {
namespace {

class TapeLoading : public TapeDesktop {
 protected:
  static std::vector<std::string> Rows(ui::TTapeWindow& tape) {
    std::vector<std::string> rows;
    for (int i = 0; i < tape.List()->topLevelItemCount(); ++i)
      rows.push_back(tape.List()->topLevelItem(i)->text(1).toStdString());
    return rows;
  }
  // What tzxlist says of a tape image.
  static std::string Listed(const std::filesystem::path& file) {
    const ToolResult r = RunTool("tzxlist '" + file.string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  std::vector<uint8_t> MemoryAt(uint16_t at, size_t n) {
    return {M().Memory.begin() + at, M().Memory.begin() + at + static_cast<ptrdiff_t>(n)};
  }
  // A tape of a program of these lines that autostarts at its first, then
  // the code at 32912, written to name; false when it was not written.
  bool WriteProgramAndCode(const char* name, const std::vector<std::pair<int, const char*>>& lines,
                           const std::vector<uint8_t>& code) {
    std::string program;
    for (const auto& [number, text] : lines) program += testing::TypedLine(number, text);
    const std::vector<TTapeEntry> entries = {
        *MakeProgramTapeEntry("program", static_cast<uint16_t>(lines.front().first),
                              std::vector<uint8_t>(program.begin(), program.end()),
                              static_cast<uint16_t>(program.size())),
        *MakeCodeTapeEntry("code", 32912, code)};
    return platform::WriteFileAtomic(dir / name, BuildTapImage(entries));
  }
};

// Opened with File > Open, the loader runs to its end with every block where
// its code asked for it, the tape window lists every block, and a turbo block
// that the loader's call meets is named.
TEST_F(TapeLoading, ALoaderReadsItsHeaderlessBlocks) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.ErrorNotify[0] = false;  // "0 OK" is printed by the ROM
  settings.Opt_TapeRewind = false;
  const LoaderTape t = MakeLoaderTape();
  ASSERT_EQ(t.blocks.size(), 6u) << "the loader's code did not assemble";
  std::vector<uint8_t> second = t.second;
  second.push_back(XorChecksum(t.second, 0x42));  // asked for 24 bytes: the checksum comes too
  const std::string code = "Bytes: code CODE 32768," + std::to_string(t.code.size());
  const struct {
    const char* file;
    std::vector<uint8_t> bytes;
    bool turbo;
    std::vector<std::string> rows;
  } tapes[] = {
      {"loader.tap", t.Tap(), false,
       {"Program: loader LINE 10", code, "Headerless: 200 bytes", "Headerless: 20 bytes, flag 42h"}},
      {"turbo.tzx", t.Tzx(true), true,
       {"Program: loader LINE 10", code, "Headerless: 200 bytes", "Turbo speed data block of 300 bytes (cannot be loaded)",
        "Headerless: 20 bytes, flag 42h"}},
  };
  for (const auto& tape : tapes) {
    SCOPED_TRACE(tape.file);
    ASSERT_TRUE(platform::WriteFileAtomic(dir / tape.file, tape.bytes));
    fileUi.messages.clear();
    Open(dir / tape.file);
    ASSERT_TRUE(WaitFor([&] { return M().Memory[LoaderTape::kResults + 1] == 'E' && !M().CPU.Running; }, 10000))
        << "the loader did not run to its end";
    EXPECT_EQ(MemoryAt(LoaderTape::kFirstAt, t.first.size()), t.first);
    EXPECT_EQ(M().Memory[LoaderTape::kResults], 1);
    EXPECT_EQ(MemoryAt(LoaderTape::kSecondAt, second.size()), tape.turbo ? std::vector<uint8_t>(second.size()) : second);
    auto* window = ui::TApplication::Instance().MadeAs<ui::TTapeWindow>(QStringLiteral("TapeWindow"));
    ASSERT_TRUE(window && window->isVisible()) << "the tape window shows the tape being read";
    EXPECT_EQ(Rows(*window), tape.rows);
    if (tape.turbo) {
      ASSERT_EQ(fileUi.messages.size(), 1u);
      EXPECT_EQ(fileUi.messages[0].caption, "Tape Loading");
      EXPECT_EQ(fileUi.messages[0].text.rfind("Block 4 of the tape cannot be loaded: it is a turbo speed data block", 0),
                0u)
          << fileUi.messages[0].text;
    } else {
      EXPECT_TRUE(fileUi.messages.empty()) << fileUi.messages[0].text;
    }
    M().Memory[LoaderTape::kResults + 1] = 0;
    window->close();
  }
}

// Tapes that keep their program in turbo speed data blocks (ID 11h) of the
// standard timings give or take a tenth, opened with File > Open: the
// program's header and data each in one, with the short and the long
// timings; the header in a standard-speed block and the data in a turbo one
// with bits of 951 and 1903. The ROM's loader reads them: the program
// loads and autostarts, the tape window lists it as a program, and nothing
// is said.
TEST_F(TapeLoading, TurboBlocksOfTheStandardTimingsLoadTheProgram) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.ErrorNotify.fill(false);  // the program's STOP is not a fault
  const std::string program = testing::TypedLine(10, "POKE 40000,77") + testing::TypedLine(20, "STOP");
  const TTapeEntry entry = *MakeProgramTapeEntry("turbo", 10, std::vector<uint8_t>(program.begin(), program.end()),
                                                 static_cast<uint16_t>(program.size()));
  const auto headerBlock = std::span<const uint8_t>(entry).subspan(2, 19);
  const auto dataBlock = std::span<const uint8_t>(entry).subspan(23);
  const PulseTimings shortest{2002, 714, 714, 777, 1555, 8063}, longest{2949, 714, 714, 856, 1712, 3223},
      wideBits{2168, 667, 735, 951, 1903, 3223};
  const auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out = TzxStart();
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  std::vector<uint8_t> standardHeader = {0x10, 0xE8, 0x03};
  standardHeader.insert(standardHeader.end(), entry.begin(), entry.begin() + 21);
  const struct {
    const char* file;
    std::vector<uint8_t> bytes;
  } tapes[] = {
      {"both.tzx", join({TzxTurboBlock(shortest, headerBlock), TzxTurboBlock(longest, dataBlock, 0)})},
      {"data.tzx", join({standardHeader, TzxTurboBlock(wideBits, dataBlock)})},
  };
  for (const auto& tape : tapes) {
    SCOPED_TRACE(tape.file);
    ASSERT_TRUE(platform::WriteFileAtomic(dir / tape.file, tape.bytes));
    fileUi.messages.clear();
    M().Memory[40000] = 0;
    Open(dir / tape.file);
    ASSERT_TRUE(WaitFor([&] { return M().Memory[40000] == 77 && !M().CPU.Running; }, 10000))
        << "the program did not load and run";
    EXPECT_EQ(std::string(M().Memory.begin() + M().GetWord(sysvar::PROG), M().Memory.begin() + M().GetWord(sysvar::VARS)),
              program);
    EXPECT_TRUE(fileUi.messages.empty()) << fileUi.messages[0].text;
    auto* window = ui::TApplication::Instance().MadeAs<ui::TTapeWindow>(QStringLiteral("TapeWindow"));
    ASSERT_TRUE(window);
    EXPECT_EQ(Rows(*window), std::vector<std::string>{"Program: turbo LINE 10"});
    window->close();
  }
}

// A loader that jumps into LD-BYTES at 0562h with its own return address
// pushed, loading the whole memory above the printer buffer, opened with
// File > Open: the game it loads runs, its picture on the screen and its
// border green.
TEST_F(TapeLoading, ALoaderThatJumpsIntoLdBytesRunsWhatItLoaded) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  const MemoryLoaderTape t = MakeMemoryLoaderTape(MemoryAt(0x5C00, 0xB6));
  ASSERT_EQ(t.entries.size(), 3u) << t.errors;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "game.tap", BuildTapImage(t.entries)));
  Open(dir / "game.tap");
  ASSERT_TRUE(WaitFor([&] { return MemoryAt(0x4000, 2048) == std::vector<uint8_t>(2048, 0xAA); }, 10000))
      << "the game did not start";
  EXPECT_TRUE(WaitFor([&] { return (M().CPU.BorderFill & 7) == 4; }));
  constexpr size_t kVariables = 0xB6;  // which the interrupts change
  EXPECT_EQ(MemoryAt(MemoryLoaderTape::kBlockAt + kVariables, t.block.size() - kVariables),
            std::vector<uint8_t>(t.block.begin() + kVariables, t.block.end()));
  EXPECT_TRUE(M().CPU.Running);
  EXPECT_TRUE(fileUi.messages.empty()) << fileUi.messages[0].text;
  auto* window = ui::TApplication::Instance().MadeAs<ui::TTapeWindow>(QStringLiteral("TapeWindow"));
  ASSERT_TRUE(window && window->isVisible());
  EXPECT_EQ(Rows(*window), (std::vector<std::string>{"Program: loader LINE 10", "Bytes: code CODE 32768,23",
                                                     "Headerless: 41984 bytes"}));
  window->close();
}

// A loader reads a header, waits for a key, then reads data blocks until
// one loads. While it waits, the user moves the tape to the next entry with
// a double click in the tape window: the data that loads is that entry's,
// read after its header block, not the data of the header read before.
TEST_F(TapeLoading, TheTapeMovedBetweenHeaderAndDataGivesTheBlocksWhereItStands) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.ErrorNotify[0] = false;  // "0 OK" is printed by the ROM
  settings.Opt_TapeRewind = false;
  std::string errors;
  const std::vector<uint8_t> code = Pasmo(
      "        ORG 32768\n"
      "        JP HEADER\n"
      "        JP DATA\n"
      "HEADER: LD IX,HDR\n"
      "        LD DE,17\n"
      "        XOR A\n"
      "        SCF\n"
      "        CALL 0556H\n"
      "        RET\n"
      "DATA:   LD IX,40000\n"
      "        LD DE,100\n"
      "        LD A,0FFH\n"
      "        SCF\n"
      "        CALL 0556H\n"
      "        JR NC,DATA\n"
      "        RET\n"
      "HDR:    DEFS 17\n",
      &errors);
  ASSERT_FALSE(code.empty()) << errors;
  const std::string line =
      testing::TypedLine(10, "LOAD \"\" CODE : RANDOMIZE USR 32768: PAUSE 0: RANDOMIZE USR 32771");
  const std::vector<uint8_t> program(line.begin(), line.end());
  const std::vector<uint8_t> first(100, 0x11), second(100, 0x22);
  const std::vector<TTapeEntry> entries = {
      *MakeProgramTapeEntry("loader", 10, program, static_cast<uint16_t>(program.size())),
      *MakeCodeTapeEntry("code", 32768, code), *MakeCodeTapeEntry("first", 40000, first),
      *MakeCodeTapeEntry("second", 40000, second)};
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "two.tap", BuildTapImage(entries)));
  Open(dir / "two.tap");
  // The header of "first" read, the loader waits for a key.
  ASSERT_TRUE(WaitFor([&] { return Tape().TapePosition == 3 && M().CPU.Running; }, 10000));
  ui::TTapeWindow* window = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        window = ui::TApplication::Instance().MadeAs<ui::TTapeWindow>(QStringLiteral("TapeWindow"));
        return window && window->isVisible() && window->List()->topLevelItemCount() > 3;
      },
      30000));
  QTreeWidget* rows = window->List();
  const QPoint row = rows->visualItemRect(rows->topLevelItem(3)).center();
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, row);
  QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, row);
  ASSERT_EQ(Tape().TapePosition, 3u);
  QWidget* display = FocusDisplay();
  ASSERT_TRUE(display);
  QTest::keyPress(display, Qt::Key_A);
  const bool ended = WaitFor([&] { return !M().CPU.Running; }, 10000);
  QTest::keyRelease(display, Qt::Key_A);
  ASSERT_TRUE(ended) << "the loader did not end";
  EXPECT_EQ(MemoryAt(40000, 100), second);
  EXPECT_EQ(Tape().TapePosition, 4u);
  window->close();
  Display().close();
}

// A program opened with File > Open whose machine code calls the ROM's
// KEY-SCAN until a key comes, as the period's games read their keys: G held
// in the display window ends its loop with G's number, 6, as on the machine.
TEST_F(TapeLoading, AProgramsOwnKeyScanSeesTheKeyHeldInTheDisplayWindow) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.ErrorNotify[0] = false;  // "0 OK" is printed by the ROM
  std::string errors;
  const std::vector<uint8_t> code = Pasmo(
      "        ORG 32912\n"
      "        CALL 028EH\n"  // KEY-SCAN: the key's number in E, FFh for none
      "        LD B,0\n"
      "        LD C,E\n"
      "        RET\n",
      &errors);
  ASSERT_FALSE(code.empty()) << errors;
  ASSERT_TRUE(WriteProgramAndCode("keys.tap",
                                  {{10, "CLEAR 32767: LOAD \"\" CODE"},
                                   {20, "LET sx=USR 32912: IF sx=255 THEN GO TO 20"},
                                   {30, "PRINT AT 0,0;\"key \";sx"}},
                                  code));
  Open(dir / "keys.tap");
  ASSERT_TRUE(WaitFor([&] { return MemoryAt(32912, code.size()) == code && M().ProgramActive && M().CPU.Running; },
                      10000))
      << "the program did not load and start";
  QWidget* display = FocusDisplay();
  ASSERT_TRUE(display);
  QTest::keyPress(display, Qt::Key_G);
  const bool ended = WaitFor([&] { return !M().ProgramActive && !M().CPU.Running; }, 10000);
  QTest::keyRelease(display, Qt::Key_G);
  ASSERT_TRUE(ended) << "the program's key scan never saw the key";
  EXPECT_EQ(ScreenRowText(M(), 0), "key 6");
  EXPECT_EQ(basic::GetVariableValueText(M(), "sx"), "6");
  if (auto* window = ui::TApplication::Instance().MadeAs<ui::TTapeWindow>(QStringLiteral("TapeWindow")))
    window->close();
  Display().close();
}

// A program that reads a character as INKEY$ does, with KEY-SCAN, K-TEST
// and K-DECODE, as the period's programs took typed text: "-" held in the
// display window (SYMBOL SHIFT and J) gives "-", as on the machine.
TEST_F(TapeLoading, AProgramsOwnKeyDecodeGivesTheSymbolHeldInTheDisplayWindow) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.ErrorNotify[0] = false;  // "0 OK" is printed by the ROM
  std::string errors;
  const std::vector<uint8_t> code = Pasmo(
      "        ORG 32912\n"
      "WAIT:   CALL 028EH\n"  // KEY-SCAN
      "        LD C,0\n"
      "        JR NZ,WAIT\n"
      "        CALL 031EH\n"  // K-TEST
      "        JR NC,WAIT\n"
      "        DEC D\n"       // L mode
      "        LD E,A\n"
      "        CALL 0333H\n"  // K-DECODE
      "        LD B,0\n"
      "        LD C,A\n"
      "        RET\n",
      &errors);
  ASSERT_FALSE(code.empty()) << errors;
  ASSERT_TRUE(WriteProgramAndCode(
      "chars.tap", {{10, "CLEAR 32767: LOAD \"\" CODE"}, {20, "LET k=USR 32912: PRINT AT 0,0;\"code \";k"}}, code));
  Open(dir / "chars.tap");
  ASSERT_TRUE(WaitFor([&] { return MemoryAt(32912, code.size()) == code && M().ProgramActive && M().CPU.Running; },
                      10000))
      << "the program did not load and start";
  QWidget* display = FocusDisplay();
  ASSERT_TRUE(display);
  QTest::keyPress(display, Qt::Key_Minus);
  const bool ended = WaitFor([&] { return !M().ProgramActive && !M().CPU.Running; }, 10000);
  QTest::keyRelease(display, Qt::Key_Minus);
  ASSERT_TRUE(ended) << "the program's key reading never saw the key";
  EXPECT_EQ(ScreenRowText(M(), 0), "code 45");
  if (auto* window = ui::TApplication::Instance().MadeAs<ui::TTapeWindow>(QStringLiteral("TapeWindow")))
    window->close();
  Display().close();
}

// A program whose machine code waits in a loop on the ROM's BREAK-KEY, as
// the period's programs let the user stop them: CAPS SHIFT and SPACE
// (Shift and Space) held in the display window end its loop, as on the
// machine, and so does Escape, the display window's BREAK key.
TEST_F(TapeLoading, AProgramsOwnBreakKeyTestSeesBreakHeldInTheDisplayWindow) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.ErrorNotify.fill(false);
  std::string errors;
  const std::vector<uint8_t> code = Pasmo(
      "        ORG 32912\n"
      "WAIT:   CALL 1F54H\n"  // BREAK-KEY: carry clear while BREAK is held
      "        JR C,WAIT\n"
      "        LD A,1\n"
      "        LD (32900),A\n"
      "        RET\n",
      &errors);
  ASSERT_FALSE(code.empty()) << errors;
  ASSERT_TRUE(WriteProgramAndCode(
      "brk.tap", {{10, "CLEAR 32767: POKE 32900,0: LOAD \"\" CODE"}, {20, "RANDOMIZE USR 32912"}}, code));
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Shift and Space");
    Open(dir / "brk.tap");
    ASSERT_TRUE(WaitFor([&] { return MemoryAt(32912, code.size()) == code && M().ProgramActive && M().CPU.Running; },
                        10000))
        << "the program did not load and start";
    QWidget* display = FocusDisplay();
    ASSERT_TRUE(display);
    if (escape) {
      QTest::keyPress(display, Qt::Key_Escape);
    } else {
      QTest::keyPress(display, Qt::Key_Shift, Qt::ShiftModifier);
      QTest::keyPress(display, Qt::Key_Space, Qt::ShiftModifier);
    }
    const bool ended = WaitFor([&] { return M().Memory[32900] == 1; }, 10000);
    if (escape) {
      QTest::keyRelease(display, Qt::Key_Escape);
    } else {
      QTest::keyRelease(display, Qt::Key_Space, Qt::ShiftModifier);
      QTest::keyRelease(display, Qt::Key_Shift);
    }
    EXPECT_TRUE(ended) << "the program's BREAK-KEY never saw BREAK";
    EXPECT_TRUE(WaitFor([&] { return !M().ProgramActive && !M().CPU.Running; }, 10000));
  }
  if (auto* window = ui::TApplication::Instance().MadeAs<ui::TTapeWindow>(QStringLiteral("TapeWindow")))
    window->close();
  Display().close();
}

// A program keeps the autostart line it was loaded with when it is saved
// again, with "Save with Autostart" off: Save As a .tzx, .tap or .bas name
// and the tape window's Export Tap. A name ending in .tzx writes a TZX tape.
// A program without an autostart line of its own takes the options'.
TEST_F(TapeLoading, SavedAgainAProgramKeepsItsAutostart) {
  if (!HaveTool("zmakebas") || !HaveTool("tzxlist") || !HaveTool("listbasic"))
    MISSING_TEST_INPUT() << "zmakebas, tzxlist or listbasic is not installed";
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.ErrorNotify.fill(false);  // the program's STOP is not a fault
  settings.Opt_Autostart = false;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "src.txt", std::string_view("9100 POKE 40000,91\n9110 STOP\n")));
  ASSERT_EQ(RunTool("zmakebas -a 9100 -n game -o '" + (dir / "game.tap").string() + "' '" + (dir / "src.txt").string() + "'")
                .status,
            0);
  Open(dir / "game.tap");
  ASSERT_TRUE(WaitFor([&] { return M().Memory[40000] == 91 && !M().CPU.Running; }, 10000)) << "it did not autostart";

  SaveAs(dir / "cur.tzx");
  EXPECT_FALSE(std::filesystem::exists(dir / "cur.tzx.bas"));
  const auto tzx = platform::ReadWholeFile(dir / "cur.tzx");
  ASSERT_TRUE(tzx);
  EXPECT_TRUE(ReadTzxImage(*tzx).Valid) << "not a TZX file";
  const std::string listed = Listed(dir / "cur.tzx");
  EXPECT_NE(listed.find("Block type 0x10 (Standard Speed Data)"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Program: \"cur       \" LINE 9100"), std::string::npos) << listed;
  EXPECT_EQ(Main().Project.ProjectName, "cur");

  SaveAs(dir / "cur.tap");
  EXPECT_NE(Listed(dir / "cur.tap").find("LINE 9100"), std::string::npos) << Listed(dir / "cur.tap");
  const ToolResult basic = RunTool("listbasic '" + (dir / "cur.tap").string() + "'");
  EXPECT_NE(basic.out.find("9100 POKE 40000,91"), std::string::npos) << basic.out;

  SaveAs(dir / "cur.bas");
  const auto bas = platform::ReadWholeFile(dir / "cur.bas");
  ASSERT_TRUE(bas);
  EXPECT_NE(std::string(bas->begin(), bas->end()).find("\r\nAuto 9100\r\n"), std::string::npos);

  // File > Export Tap..., past its question about the tape builder's blocks.
  fileUi.answer = MessageResult::Yes;
  fileUi.dialogAnswer = {true, {(dir / "export.tap").string()}, 0};
  Main().Item("ExportTap1")->trigger();
  EXPECT_NE(Listed(dir / "export.tap").find("LINE 9100"), std::string::npos) << Listed(dir / "export.tap");

  // File > New: a program of none, saved as the options say.
  fileUi.answer = MessageResult::No;  // its changes are not saved
  Main().Item("New1")->trigger();
  ASSERT_TRUE(WaitFor([&] { return Main().Project.ProjectName == "Untitled" && !M().CPU.Running; }, 10000));
  testing_rom::PutProgram(M(), {"10 PRINT 1"});
  for (bool option : {false, true}) {
    settings.Opt_Autostart = option;
    const std::filesystem::path file = dir / (option ? "new-on.tap" : "new-off.tap");
    SaveAs(file);
    const std::string text = Listed(file);
    EXPECT_EQ(text.find("LINE"), option ? text.find("LINE 1\n") : std::string::npos) << text;
  }
}

// Loaders of the period that set PROG, VARS or E_LINE for their own ends,
// each a pasmo tape (BASIC loader, LOAD "" CODE, RANDOMIZE USR) opened
// with File > Open, then Save As: one clears all three to 0 and stays in
// its own loop, one leaves VARS two bytes below PROG and returns to BASIC. A
// tape image gets what the ROM's own SAVE puts on the tape (its program
// length VARS - PROG modulo 65536); where the ROM's block would be longer
// than a tape block, and for a .bas file, a box says why nothing is saved.
TEST_F(TapeLoading, SaveAsAfterALoaderSetThePointersWritesWhatTheRomsSaveWrites) {
  if (!HaveTool("pasmo")) MISSING_TEST_INPUT() << "pasmo is not installed";
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.ErrorNotify[0] = false;  // "0 OK" is printed by the ROM
  const struct {
    const char* name;
    const char* code;  // after ORG 40000, run by the loader's RANDOMIZE USR 40000
    bool returns;      // to BASIC, which ends with 0 OK
    uint16_t vars;     // VARS as it leaves it
    std::string tap, bas;  // what Save As says; "" for tap: written
  } loaders[] = {
      {"zero", "\tld hl,0\n\tld (23635),hl\n\tld (23627),hl\n\tld (23641),hl\nloop:\thalt\n\tjr loop\n", false, 0,
       "The ROM's SAVE would write the 65535 bytes from PROG (0) up to E_LINE (0) as one block; a tape block holds at "
       "most 65533.",
       "The system variables point to no program: PROG (0) points into the ROM."},
      {"below", "\tld hl,(23635)\n\tdec hl\n\tdec hl\n\tld (23627),hl\n\tret\n", true, 23753, "",
       "The system variables point to no program: VARS (23753) lies below PROG (23755)."},
  };
  for (const auto& loader : loaders) {
    SCOPED_TRACE(loader.name);
    const std::string name = loader.name;
    ASSERT_TRUE(platform::WriteFileAtomic(dir / (name + ".asm"),
                                          "\torg 40000\n" + std::string(loader.code) + "\tend 40000\n"));
    ASSERT_EQ(RunTool("cd '" + dir.path().string() + "' && pasmo --tapbas " + name + ".asm " + name + "_loader.tap").status,
              0);
    Open(dir / (name + "_loader.tap"));
    ASSERT_TRUE(WaitFor([&] { return M().GetWord(sysvar::VARS) == loader.vars && M().CPU.Running != loader.returns; },
                        10000))
        << "the loader did not run";
    for (const char* ext : {".tap", ".bas"}) {
      SCOPED_TRACE(ext);
      const std::string& said = std::string(ext) == ".tap" ? loader.tap : loader.bas;
      fileUi.messages.clear();
      SaveAs(dir / (name + ext));
      EXPECT_EQ(std::filesystem::exists(dir / (name + ext)), said.empty());
      std::vector<std::string> shown;
      for (const auto& m : fileUi.messages) shown.push_back(m.caption + ": " + m.text);
      EXPECT_EQ(shown, said.empty() ? std::vector<std::string>{}
                                    : std::vector<std::string>{"Save Error: Could not save the file\r" + name + ext + "\r" +
                                                               said});
    }
    if (!loader.returns) {  // File > New ends its loop
      const int returns = Main().EditorReturns;
      Main().Item("New1")->trigger();
      ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000));
    }
  }

  // The ROM's own SAVE of the program the last loader left, streamed to the
  // tape (the tape window's Streaming > SAVE Commands), against the entry
  // Save As wrote: the same bytes but for the autostart line.
  ui::TTapeWindow* window = OpenTapeWindow();
  ASSERT_TRUE(window);
  ASSERT_TRUE(Choose(*window, "Streaming1", "SAVECommands1"));
  const size_t entries = Tape().TapeEntries.size();
  ASSERT_TRUE(Activate());
  QTest::keyClick(Main().Listing(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(Main().Listing(), Qt::Key_Return);
  ASSERT_TRUE(EnterCommand("SAVE \"below\""));
  ASSERT_TRUE(WaitFor([&] { return Tape().TapeEntries.size() == entries + 1 && !M().CPU.Running; }, 10000));
  const TTapeEntry rom = Tape().TapeEntries.back();
  auto saved = platform::ReadWholeFile(dir / "below.tap");
  ASSERT_TRUE(saved && saved->size() == rom.size()) << "Save As wrote " << (saved ? saved->size() : 0) << " bytes, "
                                                    << "the ROM " << rom.size();
  EXPECT_EQ(GetWord(&rom[tape_entry::Param2]), 65534) << "VARS - PROG";
  for (const size_t at : {size_t{tape_entry::Param1}, size_t{tape_entry::Param1 + 1}, size_t{tape_entry::HeaderChecksum}})
    (*saved)[at] = rom[at];
  EXPECT_EQ(*saved, rom);
  window->close();
}

}  // namespace
}  // namespace talvoc::test
