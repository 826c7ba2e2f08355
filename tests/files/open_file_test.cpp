// The stored LOAD machine of the data archive, and opening files through the
// ROM's own LOAD from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include <sys/stat.h>

#include "basic/program_area.h"
#include "core/system_variables.h"
#include "basic/tokeniser.h"
#include "emulation/dump_text.h"
#include "basic/variables_area.h"
#include "files/save_files.h"
#include "files/settings.h"
#include "files/snapshot.h"
#include "files/tape_edit.h"
#include "files/tape_image.h"
#include "platform/file_io.h"
#include "basic/program_fixture.h"
#include "rom_files.h"
#include "core/testdata.h"

using namespace talvoc;
using talvoc::test::RomFiles;

namespace {

uint16_t SnaWord(const std::vector<uint8_t>& sna, uint16_t address) {
  return GetWord(&sna[kSnaHeaderSize + address - 0x4000]);
}
uint8_t SnaByte(const std::vector<uint8_t>& sna, uint16_t address) {
  return sna[kSnaHeaderSize + address - 0x4000];
}

void Write(const std::string& file, std::string_view text) {
  ASSERT_TRUE(platform::WriteFileAtomic(file, text));
}

// The variables as a set: the .bas text groups them by kind.
std::vector<std::string> Variables(const Machine& m) {
  const std::span<const uint8_t> area = basic::VariablesArea(m);
  std::vector<std::string> records;
  for (const basic::VariableRecord& v : basic::VariableRecords(area))
    records.emplace_back(area.begin() + v.offset, area.begin() + v.offset + v.length);
  std::sort(records.begin(), records.end());
  return records;
}

// A program with variables whose autostart line leaves a mark in memory.
void EnterProgram(RomFiles& b) {
  ASSERT_TRUE(b.Command("10 REM loaded"));
  ASSERT_TRUE(b.Command("20 POKE 40000,123"));
  ASSERT_TRUE(b.Command("30 STOP"));
  ASSERT_TRUE(b.Command("LET a=5: LET b$=\"hi\": DIM c(3): LET c(2)=-1.5: DIM d$(2,3): LET d$(2)=\"xyz\""));
}

// A host held up at the end of a reset's memory test for longer than a
// fast-mode slice, as a process on a busy machine waits for a processor.
class HeldHost : public HeadlessSpectrum {
 public:
  void ResetDebugState() override { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }
};

}  // namespace

// The build's archive holds a machine stopped in LOAD "" as its file-name
// trap fires: resumed, the trap runs again.
TEST(DataArchive, LoadMachineInvariants) {
  const auto archive = test::BuiltDataArchive();
  if (!std::filesystem::exists(archive)) MISSING_TEST_INPUT() << "no data archive built (no ROM)";
  const std::vector<uint8_t> sna = ReadLoadSnapshot(archive);
  ASSERT_EQ(sna.size(), kSna48Size);
  const uint16_t sp = GetWord(&sna[23]);
  EXPECT_EQ(SnaWord(sna, sp), 0x063A + 1) << "stored PC";
  EXPECT_EQ(SnaWord(sna, sysvar::PROG), 23755);
  EXPECT_EQ(SnaWord(sna, sysvar::VARS), 23755) << "empty program";
  EXPECT_EQ(SnaByte(sna, sysvar::T_ADDR), 1) << "the command is LOAD";
  const uint16_t eline = SnaWord(sna, sysvar::E_LINE);
  EXPECT_EQ(std::string(sna.begin() + kSnaHeaderSize + eline - 0x4000,
                        sna.begin() + kSnaHeaderSize + eline - 0x4000 + 4),
            "\xEF\"\"\r")
      << "the edit line is LOAD \"\"";

  // The build is current: the tool makes the same machine again.
  auto zx = talvoc::testing_rom::Boot();
  if (!zx) MISSING_TEST_INPUT() << "ROM images not found";
  EXPECT_EQ(CaptureLoadSnapshot(*zx), sna);
  // And so does a host held up in the middle of the reset: the machine is
  // the same however busy the build's host was.
  HeldHost held;
  ASSERT_TRUE(held.Init(testing_rom::Images(), false, nullptr));
  EXPECT_TRUE(CaptureLoadSnapshot(held) == sna) << "another machine after a reset held up";
}

// Saved from BASIC as text, tape images and snapshots, then opened after NEW:
// the same program and variables, and the program auto-runs when its file
// keeps the autostart line, its run ending as a typed run does.
TEST(OpenFile, ProgramRoundTripThroughEveryFormat) {
  struct Case {
    const char* file;
    bool tape;       // SAVE to the tape list, then written as an image
    bool autostart;  // the format keeps the autostart line
  } cases[] = {{"p.bas", false, true}, {"p.tap", true, true}, {"p.tzx", true, true},
               {"p.sna", false, false}, {"p.z80", false, false}};
  for (const Case& k : cases) {
    RomFiles b;
    REQUIRE_ROM_FILES(b);
    b.zx->Options.Opt_LoadAutoStart = true;
    b.zx->Options.SnapshotSaveMode = ssAlways48k;
    EnterProgram(b);
    const std::string program = b.Program();
    const std::vector<std::string> vars = Variables(b.m());
    ASSERT_EQ(vars.size(), 4u);
    if (k.tape) {
      b.Tapes().RedirectSave = true;
      ASSERT_TRUE(b.Command("SAVE \"p\" LINE 20"));
      ASSERT_TRUE(SaveTapeImage(b.ui, k.file, b.Tapes().TapeEntries));
      b.Tapes() = TapeList();
    } else {
      ASSERT_TRUE(b.Command(std::string("SAVE \"") + k.file + "\" LINE 20"));
    }
    ASSERT_TRUE(std::filesystem::exists(k.file)) << k.file;
    ASSERT_TRUE(b.Command("NEW"));
    ASSERT_EQ(b.Program(), "");
    b.m().Memory[40000] = 0;

    ASSERT_TRUE(b.Open((b.dir / k.file).string())) << k.file;
    EXPECT_EQ(b.Program(), program) << k.file;
    EXPECT_EQ(Variables(b.m()), vars) << k.file;
    EXPECT_EQ(b.m().Memory[40000], k.autostart ? 123 : 0) << k.file;
    EXPECT_EQ(b.Report(), k.autostart ? "9 STOP statement, 30:1" : "0 OK, 0:1") << k.file;
    // The run's report is followed by the Enter that opens a fresh line, as
    // after any run; the LOAD's own report, typed by no one, is not.
    EXPECT_EQ(b.zx->Zx().Traps.Run.PendingEnter, k.autostart) << k.file;
    // A program from a tape takes the image's name but has no file of its own.
    const std::vector<std::string>& named = k.tape ? b.host.namesWithoutFile : b.host.projectNames;
    ASSERT_FALSE(named.empty()) << k.file;
    EXPECT_EQ(named.back(), (b.dir / k.file).string()) << k.file;
  }
}

// A file chosen in File > Open is loaded even while a tape is attached.
TEST(OpenFile, ChosenFileWinsOverAnAttachedTape) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  Write("chosen.bas", "10 REM chosen\r\n");
  const std::string other = talvoc::testing::TypedLine(10, "REM from tape");
  b.Tapes().AddTapeEntry(*MakeProgramTapeEntry("tape", 32768, std::span(reinterpret_cast<const uint8_t*>(other.data()), other.size()),
                                             static_cast<uint16_t>(other.size())));
  b.Tapes().RedirectLoad = true;
  ASSERT_TRUE(b.Open((b.dir / "chosen.bas").string()));
  EXPECT_EQ(b.Program(), talvoc::testing::TypedLine(10, "REM chosen"));
  // The machine from before the opening is the new clean editor state.
  EXPECT_EQ(b.m().CommandState.Mem, b.m().LoadState.Mem);
  EXPECT_EQ(b.Tapes().TapePosition, 0u);
  // With no file named, LOAD "" takes the tape.
  ASSERT_TRUE(b.Open(""));
  EXPECT_EQ(b.Program(), other);
}

// MERGE and VERIFY leave the project's name; only files that exist enter
// the recent files.
TEST(OpenFile, ProjectNameAndRecentFiles) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  Write("a.bas", "10 REM a\r\n");
  Write("b.bas", "20 REM b\r\n");
  ASSERT_TRUE(b.Command("LOAD \"a.bas\""));
  EXPECT_EQ(b.host.projectNames.back(), (b.dir / "a.bas").string());
  const size_t named = b.host.projectNames.size();
  ASSERT_TRUE(b.Command("MERGE \"b.bas\""));
  ASSERT_TRUE(b.Command("VERIFY \"b.bas\""));
  EXPECT_EQ(b.host.projectNames.size(), named);
  EXPECT_EQ(talvoc::basic::CountProgramLines(b.m()), 2);
  EXPECT_EQ(b.zx->Options.MRUList.front(), (b.dir / "b.bas").string());

  const std::string line = talvoc::testing::TypedLine(10, "REM game");
  b.Tapes().AddTapeEntry(*MakeProgramTapeEntry("game", 32768, std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()),
                                             static_cast<uint16_t>(line.size())));
  b.Tapes().RedirectLoad = true;
  const auto recent = b.zx->Options.MRUList;
  ASSERT_TRUE(b.Command("LOAD \"game\""));
  EXPECT_EQ(b.Program(), line);
  EXPECT_EQ(b.zx->Options.MRUList, recent) << "\"game\" names no file";
}

// Opening a file that cannot be loaded leaves the machine as it was.
TEST(OpenFile, FailedOpeningRestoresTheMachine) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  ASSERT_TRUE(b.Command("10 REM kept"));
  const std::string before = b.ProgramAndVariables();
  const uint16_t pc = b.m().CPU.PC;
  ASSERT_TRUE(b.Open((b.dir / "missing.bas").string()));
  EXPECT_EQ(b.ProgramAndVariables(), before);
  EXPECT_EQ(b.m().CPU.PC, pc);
  EXPECT_FALSE(b.m().CPU.Running);
  EXPECT_FALSE(b.m().OpenFilePending);
}

// A file that cannot be opened leaves the machine as it was, and the user
// is told why in a "File Error" box with the reader's own reason; "-dumptxt"
// gives the same reason below the file's name.
TEST(OpenFile, FailedOpeningSaysWhy) {
  namespace fs = std::filesystem;
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  Write("short.sna", std::string(27, '\0'));
  std::string z80(30, '\0');
  z80[12] = 0x20;  // v1, compressed, but no data follows
  z80[6] = 1;
  Write("bad.z80", z80);
  fs::create_directories(b.dir / "folder.tap");
  ASSERT_EQ(::mkfifo((b.dir / "fifo.bas").c_str(), 0600), 0);
  { std::ofstream(b.dir / "big.bas", std::ios::binary).put('1'); }
  fs::resize_file(b.dir / "big.bas", 17u << 20);
  Write("escape.bas", "10 PRINT \"\\{i12}\"\r\n");
  const std::vector<uint8_t> code = {0xC9};
  const std::vector<TTapeEntry> codeOnly = {*MakeCodeTapeEntry("code", 40000, code)};
  ASSERT_TRUE(SaveTapeImage(b.ui, "code.tap", codeOnly));
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {
      {"short.sna", "Snapshot Error"}, {"bad.z80", kZ80CutShortError}, {"folder.tap", "Not a file"},
      {"fifo.bas", "Not a file"},
      {"big.bas", "File too large: 17825792 bytes; the limit is 16777216 bytes (16 MiB)."},
      {"escape.bas", "BAS: Invalid colour"},
      {"missing.bas", "File not found"},
      {"code.tap", "The tape holds no program."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(b.Command("10 REM kept"));
    const std::string before = b.ProgramAndVariables();
    b.ui.messages.clear();
    ASSERT_TRUE(b.Open((b.dir / c.file).string()));
    EXPECT_EQ(b.ProgramAndVariables(), before);
    ASSERT_FALSE(b.ui.messages.empty());
    EXPECT_EQ(b.ui.messages.back().caption, "File Error");
    EXPECT_EQ(b.ui.messages.back().text, std::string("Could not open the file:\r") + c.file + "\r" + c.reason);
    std::string error;
    EXPECT_FALSE(DumpListingToText(testing_rom::Images(), (b.dir / c.file).string(), &error, test::BuiltDataArchive()));
    EXPECT_EQ(error, "The file did not load as a program: " + (b.dir / c.file).string() + "\n" + c.reason);
  }
}

namespace {

bool HaveZmakebas() { return test::HaveTool("zmakebas"); }

std::string FileText(const std::string& file) {
  auto bytes = platform::ReadWholeFile(file);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The program image zmakebas makes of a text.
std::string Zmakebas(const std::string& source) {
  const auto r = test::RunTool("zmakebas -r -o zmb.raw '" + source + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  return FileText("zmb.raw");
}

const char* kZmakebasSource =
    "10 POKE 40000,99\n"
    "20 LET a$=\"hi\": FOR i=1 TO 2: PRINT a$;i*1.5: NEXT i\n"
    "30 STOP\n";

// z.tap made by zmakebas from the source, autostart line 10.
void MakeZmakebasTape() {
  Write("src.txt", kZmakebasSource);
  ASSERT_EQ(test::RunTool("zmakebas -a 10 -n zprog -o z.tap src.txt").status, 0);
}

}  // namespace

namespace {

// A tape of one program, "long", autostarting at line 10: its header block
// carries headerExtra bytes after the flag, the 17 header bytes and their
// checksum, its data block dataExtra bytes after the program and its
// checksum: bytes that LD-BYTES, asked for the header's lengths, never reads.
std::vector<uint8_t> LongBlocksTape(const std::string& program, size_t headerExtra, size_t dataExtra) {
  const std::vector<uint8_t> image(program.begin(), program.end());
  const TTapeEntry entry = *MakeProgramTapeEntry("long", 10, image, static_cast<uint16_t>(image.size()));
  std::vector<uint8_t> tape;
  for (auto [block, extra] : {std::pair{TapBlocks(entry)[0], headerExtra}, std::pair{TapBlocks(entry)[1], dataExtra}}) {
    std::vector<uint8_t> longer(block.begin(), block.end());
    for (size_t i = 0; i < extra; ++i) longer.push_back(static_cast<uint8_t>(0x5A + 29 * i));
    PutWord(longer.data(), static_cast<uint16_t>(longer.size() - 2));
    tape.insert(tape.end(), longer.begin(), longer.end());
  }
  return tape;
}

}  // namespace

// Blocks longer than LD-BYTES reads: a header block of 20, 21 or 23 bytes
// (flag 0, the header and a checksum right over those 19, then bytes the
// ROM never reads), a data block that runs past the header's length. Taken
// as the ROM reads them on every path: the tape window names the program,
// File > Open loads and runs it, "-dumptxt" lists it, LOAD "" from the tape
// list and LOAD of the tape's file load it, VERIFY agrees, MERGE adds it.
TEST(OpenFile, BlocksLongerThanTheRomReadsLoadOnEveryPath) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  ASSERT_TRUE(b.Command("10 POKE 40000,77"));
  const std::string program = b.Program();
  struct Case {
    size_t headerExtra, dataExtra;
  };
  for (const Case& k : {Case{1, 0}, Case{2, 0}, Case{4, 0}, Case{0, 3}, Case{1, 3}}) {
    SCOPED_TRACE("header block of " + std::to_string(19 + k.headerExtra) + " bytes, data block " +
                 std::to_string(k.dataExtra) + " bytes past its length");
    const std::vector<uint8_t> tape = LongBlocksTape(program, k.headerExtra, k.dataExtra);
    ASSERT_TRUE(platform::WriteFileAtomic("long.tap", tape));
    const std::vector<TTapeEntry> entries = ReadTapImage(tape);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(TapeEntryText(entries[0]), "Program: long LINE 10");
    EXPECT_EQ(TapeProgramFault(entries), "");

    ASSERT_TRUE(b.Command("NEW"));
    b.m().Memory[40000] = 0;
    b.ui.messages.clear();
    ASSERT_TRUE(b.Open((b.dir / "long.tap").string()));
    EXPECT_TRUE(b.ui.messages.empty()) << b.ui.messages.front().text;
    EXPECT_EQ(b.Program(), program) << "File > Open";
    EXPECT_EQ(b.m().Memory[40000], 77);
    EXPECT_EQ(b.Report(), "0 OK, 10:1");

    std::filesystem::remove("long.tap_BASIC.txt");
    std::string error;
    EXPECT_TRUE(DumpListingToText(testing_rom::Images(), (b.dir / "long.tap").string(), &error,
                                  test::BuiltDataArchive()))
        << error;
    EXPECT_NE(FileText("long.tap_BASIC.txt").find("10 POKE 40000,77"), std::string::npos) << "-dumptxt";

    b.Tapes().ReplaceEntries(entries);
    b.Tapes().RedirectLoad = true;
    ASSERT_TRUE(b.Command("NEW"));
    b.m().Memory[40000] = 0;
    ASSERT_TRUE(b.Command("LOAD \"\""));
    EXPECT_EQ(b.Program(), program) << "LOAD \"\" from the tape list";
    EXPECT_EQ(b.Report(), "0 OK, 10:1");
    b.Tapes().WindTo(0);
    ASSERT_TRUE(b.Command("VERIFY \"\""));
    EXPECT_EQ(b.Report(), "0 OK, 0:1") << "VERIFY";
    ASSERT_TRUE(b.Command("NEW"));
    b.Tapes().WindTo(0);
    ASSERT_TRUE(b.Command("MERGE \"\""));
    EXPECT_EQ(b.Program(), program) << "MERGE";

    b.Tapes().RedirectLoad = false;
    ASSERT_TRUE(b.Command("NEW"));
    b.m().Memory[40000] = 0;
    ASSERT_TRUE(b.Command("LOAD \"long.tap\""));
    EXPECT_EQ(b.Program(), program) << "LOAD of the tape's file";
    EXPECT_EQ(b.m().Memory[40000], 77);
  }
}

// A tape made by zmakebas opens through the ROM's LOAD and runs.
TEST(OpenFile, ZmakebasTapeAutoRuns) {
  if (!HaveZmakebas()) MISSING_TEST_INPUT() << "zmakebas is not installed";
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  MakeZmakebasTape();
  ASSERT_TRUE(b.Open((b.dir / "z.tap").string()));
  EXPECT_EQ(b.m().Memory[40000], 99);
  EXPECT_EQ(b.Report(), "9 STOP statement, 30:1");
  EXPECT_EQ(b.Program(), Zmakebas("src.txt"));
}

// Tapes made by zmakebas whose autostart line saves where it should not,
// opened from a folder below the one the program was started in: every file
// stays in the tape's folder, with a type the system reads back, or goes
// through the dialog (cancelled here: nothing is written).
TEST(OpenFile, HostileTapeSavesStayInTheTapesFolder) {
  ASSERT_TRUE(HaveZmakebas()) << "zmakebas is not installed";
  namespace fs = std::filesystem;
  struct Case {
    const char* line;
    const char* written;  // in tapes/, or nullptr: the dialog was asked
  } cases[] = {
      {"SAVE \".bashrc\" CODE 30000,40", nullptr},
      {"SAVE \"link/x\" CODE 30000,40", nullptr},
      {"SAVE \"../x\" CODE 30000,40", nullptr},
      {"SAVE \"sub/.x\" CODE 30000,40", nullptr},
      {"SAVE \"file\" CODE 30000,40", nullptr},  // a symbolic link to a file outside
      {"SAVE \"x.sh\" CODE 30000,40", "x.sh.tvc"},
      {"SAVE \"pic.scr\" SCREEN$", "pic.scr"},
      {"SAVE \"p.sh\"", "p.sh.bas"},
      {"SAVE \"sub/ok\" CODE 30000,40", "sub/ok.tvc"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    RomFiles b;
    REQUIRE_ROM_FILES(b);
    b.zx->Zx().Transfer.ProgramFolder.clear();  // started here, nothing opened yet
    const fs::path tapes = b.dir / "tapes", outside = b.dir / "outside";
    fs::create_directories(tapes / "sub");
    fs::create_directories(outside);
    fs::create_directory_symlink("../outside", tapes / "link");
    fs::create_symlink("../outside/file.tvc", tapes / "file.tvc");
    Write((tapes / "src.txt").string(), std::string("10 ") + k.line + "\n");
    ASSERT_EQ(test::RunTool("zmakebas -a 10 -n evil -o '" + (tapes / "evil.tap").string() + "' '" +
                            (tapes / "src.txt").string() + "'")
                  .status,
              0);
    ASSERT_TRUE(b.Open((tapes / "evil.tap").string()));
    // Nothing beside the start folder's own files, nothing outside.
    for (const auto& e : fs::directory_iterator(b.dir.path()))
      EXPECT_TRUE(e.path() == tapes || e.path() == outside || e.path().filename() == "zmb.raw")
          << e.path();
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(tapes / "x.sh"));
    if (k.written) {
      EXPECT_TRUE(b.ui.dialogs.empty());
      EXPECT_TRUE(fs::is_regular_file(tapes / k.written));
    } else {
      ASSERT_EQ(b.ui.dialogs.size(), 1u);
      EXPECT_TRUE(b.ui.dialogs[0].Save);
    }
  }
}

// "-dumptxt": the listing of a loaded file, which zmakebas turns back into
// the same program bytes.
TEST(OpenFile, DumpTextListingRoundTripsThroughZmakebas) {
  if (!HaveZmakebas()) MISSING_TEST_INPUT() << "zmakebas is not installed";
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  MakeZmakebasTape();
  const std::string program = Zmakebas("src.txt");

  // In a running machine: the flag the command line sets.
  b.zx->Zx().Tape.DumpTextAfterLoad = true;
  ASSERT_TRUE(b.Open((b.dir / "z.tap").string()));
  EXPECT_TRUE(b.zx->Zx().Tape.CloseAfterDump);
  const std::string dump = FileText("z.tap_BASIC.txt");
  EXPECT_EQ(dump.rfind("Auto 10\r\n", 0), 0u) << dump;

  // Headless, as the command line runs it.
  std::filesystem::remove("z.tap_BASIC.txt");
  std::string error;
  ASSERT_TRUE(DumpListingToText(testing_rom::Images(), (b.dir / "z.tap").string(), &error, test::BuiltDataArchive())) << error;
  EXPECT_EQ(FileText("z.tap_BASIC.txt"), dump);
  EXPECT_FALSE(DumpListingToText(testing_rom::Images(), (b.dir / "none.txt").string(), &error, test::BuiltDataArchive()));

  // zmakebas takes the listing without the Auto line (its -a option), with
  // its own line ends (LF where ours are CR LF).
  std::string lines;
  for (char c : dump.substr(dump.find('\n') + 1))
    if (c != '\r') lines.push_back(c);
  Write("dump.txt", lines);
  EXPECT_EQ(Zmakebas("dump.txt"), program);
}

// listbasic lists the program in our tape images and snapshots as our
// detokeniser does.
TEST(OpenFile, ListbasicReadsOurFiles) {
  if (!test::HaveTool("listbasic")) MISSING_TEST_INPUT() << "listbasic is not installed";
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  b.zx->Options.SnapshotSaveMode = ssAlways48k;
  EnterProgram(b);
  ASSERT_TRUE(b.Command("40 PRINT AT 1,2;\"x\";TAB 4;a*2: IF a<>5 THEN GO SUB 100"));
  ASSERT_TRUE(b.Command("SAVE \"p.sna\""));
  b.zx->Options.Opt_z80Version = 1;
  ASSERT_TRUE(b.Command("SAVE \"p1.z80\""));
  b.zx->Options.Opt_z80Version = 2;
  ASSERT_TRUE(b.Command("SAVE \"p2.z80\""));
  b.Tapes().RedirectSave = true;
  ASSERT_TRUE(b.Command("SAVE \"p\""));
  ASSERT_TRUE(SaveTapeImage(b.ui, "p.tap", b.Tapes().TapeEntries));
  ASSERT_TRUE(SaveTapeImage(b.ui, "p.tzx", b.Tapes().TapeEntries));

  // Ours: each line's number and spelled-out text, blanks squeezed.
  auto squeeze = [](std::string s) {
    std::string out;
    for (char c : s)
      if (c != ' ' && c != '\r') out.push_back(c);
    return out;
  };
  std::string ours;
  for (const auto& r : talvoc::basic::ProgramLines(b.m())) {
    const std::string body(b.m().Memory.begin() + r.body(), b.m().Memory.begin() + r.bodyEnd);
    std::string plain;
    for (size_t i = 0; i < body.size(); ++i) {
      if (body[i] == 0x0E) { i += 5; continue; }  // hidden number
      plain.push_back(body[i]);
    }
    ours += std::to_string(r.number) + squeeze(talvoc::basic::DeTokeniseLine(plain)) + "\n";
  }
  for (const char* file : {"p.sna", "p1.z80", "p2.z80", "p.tap", "p.tzx"}) {
    const auto r = test::RunTool(std::string("listbasic ") + file);
    EXPECT_EQ(r.status, 0) << file << r.err;
    std::string theirs;
    size_t start = 0;
    while (start < r.out.size()) {
      size_t end = r.out.find('\n', start);
      if (end == std::string::npos) end = r.out.size();
      const std::string line = squeeze(r.out.substr(start, end - start));
      if (!line.empty()) theirs += line + "\n";
      start = end + 1;
    }
    EXPECT_EQ(theirs, ours) << file;
  }
}

namespace {

// A 128K session with two files on its RAM disk, a CLEAR and a CODE block
// above RAMTOP, saved as a snapshot named file in b's folder (after the
// command beforeSave, when given).
void Save128kSession(RomFiles& b, const std::string& file, const std::string& beforeSave = "") {
  ASSERT_TRUE(b.Command("CLEAR 39999"));
  ASSERT_TRUE(b.Command("FOR i=0 TO 22: POKE 40000+i,i*11+1: NEXT i"));
  ASSERT_TRUE(b.Command("10 PLAY \"abc\""));
  ASSERT_TRUE(b.Command("SAVE !\"x\""));
  ASSERT_TRUE(b.Command("SAVE !\"cd\" CODE 40000,23"));
  if (!beforeSave.empty()) {
    ASSERT_TRUE(b.Command(beforeSave));
  }
  ASSERT_TRUE(b.Command("SAVE \"" + file + "\""));
}

std::string CodeBlock() {
  std::string code;
  for (int i = 0; i < 23; ++i) code.push_back(static_cast<char>(i * 11 + 1));
  return code;
}

}  // namespace

// Saving a 128K snapshot with File > Save As while the 48K ROM is in, as it
// is between commands, leaves the machine as it was, byte for byte: the
// printer buffer, the banks and the RAM disk's state, before its first use
// and after it.
TEST(SaveFile, A128kSnapshotChangesNoMemory) {
  for (bool ramDiskUsed : {false, true}) {
    SCOPED_TRACE(ramDiskUsed ? "the RAM disk in use" : "the RAM disk never used");
    RomFiles a(true);
    REQUIRE_ROM_FILES(a);
    Spectrum& zx = a.zx->Zx();
    a.zx->Options.SnapshotSaveMode = ssAlways128k;
    if (ramDiskUsed) {
      ASSERT_TRUE(a.Command("SAVE !\"x\" CODE 16384,10"));
    }
    ASSERT_TRUE(a.Command("LPRINT \"###############################\";: POKE 23429,123"));
    Machine& m = a.m();
    ASSERT_EQ(m.Rom128Paged, 0);
    TMachineSnapshot before;
    m.SaveMachineState(before);
    const uint8_t emptyBefore = m.RamDiskEmpty;
    FileContext c{m, zx.Transfer, zx.Tapes, a.zx->Options, a.ui, zx.Tape.Host()};
    c.snapshotTemplate = [&zx] { return zx.SnapshotTemplate(); };
    c.romTransfer = false;
    ASSERT_TRUE(SaveProgramAs(c, (a.dir / "s.sna").string()));
    ASSERT_TRUE(std::filesystem::exists(a.dir / "s.sna"));
    for (uint32_t addr = 0x4000; addr < 0x10000; ++addr)
      ASSERT_EQ(m.Memory[addr], before.Mem[addr]) << "at " << std::hex << addr;
    EXPECT_TRUE(std::equal(m.RamBanks.begin(), m.RamBanks.end(), before.Paging.RamBanks.begin())) << "the banks";
    EXPECT_EQ(m.AsidePage, before.Paging.AsidePage) << "the 128K ROM's page";
    EXPECT_EQ(m.RamDiskEmpty, emptyBefore);
  }
}

// A 128K snapshot opened again gives back its RAM disk, its CLEAR and the
// code above RAMTOP: in a fresh machine, and in one whose RAM disk held other
// files (whose catalogue must not show through).
TEST(OpenFile, SnapshotGivesBackTheRamDiskAndRamtop) {
  for (const char* file : {"r128.z80", "r128.sna"}) {
    RomFiles a(true);
    REQUIRE_ROM_FILES(a);
    ASSERT_NO_FATAL_FAILURE(Save128kSession(a, file));
    const std::string program = a.Program();
    const std::filesystem::path saved = a.dir / file;
    ASSERT_TRUE(std::filesystem::exists(saved));
    for (bool used : {false, true}) {
      SCOPED_TRACE(std::string(file) + (used ? " in a machine whose RAM disk was used" : " in a fresh machine"));
      RomFiles b(true);
      REQUIRE_ROM_FILES(b);
      if (used) {
        ASSERT_TRUE(b.Command("20 PRINT 2"));
        for (const char* name : {"old1", "old2", "old3"})
          ASSERT_TRUE(b.Command(std::string("SAVE !\"") + name + "\""));
        ASSERT_TRUE(b.Command("CLEAR 50000"));
      }
      ASSERT_TRUE(b.Open(saved.string()));
      EXPECT_EQ(b.Report(), "0 OK, 0:1");
      EXPECT_EQ(b.Program(), program);
      EXPECT_EQ(b.m().GetWord(sysvar::RAMTOP), 39999);
      EXPECT_EQ(b.m().GetWord(sysvar::P_RAMT), 65535);
      EXPECT_EQ(b.Bytes(40000, 40023), CodeBlock()) << "the code above RAMTOP";
      // The stack sits under RAMTOP as CLEAR leaves it: an empty GO SUB stack.
      EXPECT_EQ(b.zx->Zx().Traps.GosubStackTop, 39999);
      ASSERT_TRUE(b.Command("RETURN"));
      EXPECT_EQ(b.Report(), "7 RETURN without GOSUB, 0:1");

      // The catalogue lists the saved files and ends.
      ASSERT_TRUE(b.Command("CLS: CAT !", 300)) << "CAT ! did not end";
      const std::string cat = b.zx->ScreenText();
      EXPECT_NE(cat.find("cd"), std::string::npos) << cat;
      EXPECT_NE(cat.find("x"), std::string::npos) << cat;
      EXPECT_EQ(cat.find("old"), std::string::npos) << cat;
      EXPECT_EQ(cat.find("?"), std::string::npos) << cat;

      // The files load, into a machine cleared again below the code.
      ASSERT_TRUE(b.Command("FOR i=0 TO 22: POKE 40000+i,0: NEXT i"));
      ASSERT_TRUE(b.Command("LOAD !\"cd\" CODE"));
      EXPECT_EQ(b.Report(), "0 OK, 0:1");
      EXPECT_EQ(b.Bytes(40000, 40023), CodeBlock());
      ASSERT_TRUE(b.Command("NEW"));
      EXPECT_EQ(b.Program(), "");
      EXPECT_EQ(b.m().GetWord(sysvar::RAMTOP), 39999) << "NEW keeps RAMTOP";
      ASSERT_TRUE(b.Command("LOAD !\"x\""));
      EXPECT_EQ(b.Report(), "0 OK, 0:1");
      EXPECT_EQ(b.Program(), program);
      // The RAM disk goes on working: one more file, then the catalogue.
      ASSERT_TRUE(b.Command("SAVE !\"more\": CLS: CAT !", 300));
      EXPECT_NE(b.zx->ScreenText().find("more"), std::string::npos) << b.zx->ScreenText();
    }
  }
}

// Opening a program that holds no RAM disk: a .bas file or a tape leaves
// the machine's RAM disk as it was (as LOAD "" does), a 48K snapshot leaves
// an empty one. Either way CAT ! lists what the RAM disk holds, and ends.
TEST(OpenFile, ProgramsWithoutARamDiskKeepOrEmptyIt) {
  RomFiles a;
  REQUIRE_ROM_FILES(a);
  a.zx->Options.SnapshotSaveMode = ssAlways48k;
  ASSERT_TRUE(a.Command("10 REM small"));
  ASSERT_TRUE(a.Command("SAVE \"p.bas\""));
  a.Tapes().RedirectSave = true;
  ASSERT_TRUE(a.Command("SAVE \"p\""));
  ASSERT_TRUE(SaveTapeImage(a.ui, "p.tap", a.Tapes().TapeEntries));
  a.Tapes() = TapeList();
  ASSERT_TRUE(a.Command("CLEAR 60000"));
  ASSERT_TRUE(a.Command("SAVE \"p.z80\""));
  struct Case {
    const char* file;
    bool kept;
    uint16_t ramtop;
  } cases[] = {{"p.bas", true, 65367}, {"p.tap", true, 65367}, {"p.z80", false, 60000}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    RomFiles b(true);
    REQUIRE_ROM_FILES(b);
    ASSERT_TRUE(b.Command("SAVE !\"kept\" CODE 16384,10"));
    ASSERT_TRUE(b.m().RamDiskHasFiles());
    ASSERT_TRUE(b.Open((a.dir / k.file).string()));
    EXPECT_EQ(b.m().GetWord(sysvar::RAMTOP), k.ramtop);
    EXPECT_EQ(b.m().RamDiskHasFiles(), k.kept);
    ASSERT_TRUE(b.Command("CLS: CAT !", 300)) << "CAT ! did not end";
    EXPECT_EQ(b.zx->ScreenText().find("kept") != std::string::npos, k.kept) << b.zx->ScreenText();
    EXPECT_EQ(b.zx->ScreenText().find("?"), std::string::npos) << b.zx->ScreenText();
    ASSERT_TRUE(b.Command("LOAD !\"kept\" CODE"));
    EXPECT_EQ(b.Report(), k.kept ? "0 OK, 0:1" : "h File does not exist, 0:1");
  }
}

// The written 128K snapshots as the fuse-emulator-utils tools read them: a
// 128K machine whose RAM pages hold the saving machine's RAM disk (snapdump's
// hash of each page against ours), with the catalogue's pointer and RAMTOP
// in bank 5 (converted by snapconv into the other format and read back),
// also when LPRINT has used the page where the pointer lives in 128K BASIC.
TEST(OpenFile, Written128kSnapshotsHoldTheRamDiskForSnapdump) {
  using talvoc::test::RunTool;
  if (!talvoc::test::HaveTool("snapdump") || !talvoc::test::HaveTool("snapconv") ||
      !talvoc::test::HaveTool("sha1sum"))
    MISSING_TEST_INPUT() << "snapdump/snapconv (fuse-emulator-utils) or sha1sum not installed";
  RomFiles a(true);
  REQUIRE_ROM_FILES(a);
  ASSERT_NO_FATAL_FAILURE(Save128kSession(a, "r128.z80", "LPRINT \"printed\""));
  ASSERT_TRUE(a.Command("SAVE \"r128.sna\""));
  Machine& m = a.m();
  for (const char* file : {"r128.z80", "r128.sna"}) {
    SCOPED_TRACE(file);
    const auto dump = RunTool(std::string("snapdump ") + file);
    ASSERT_EQ(dump.status, 0) << dump.err;
    std::string machine = dump.out.substr(dump.out.find("machine: "), 40);
    machine = machine.substr(0, machine.find('\n'));
    EXPECT_TRUE(machine.find("128") != std::string::npos || machine.find("+2") != std::string::npos) << machine;
    for (int n : {1, 3, 4, 6, 7}) {
      const uint8_t* bank = n == m.CPU.RamBank ? m.Memory.data() + 0xC000 : m.Bank(n);
      Write("bank.bin", std::string_view(reinterpret_cast<const char*>(bank), 0x4000));
      const auto sum = RunTool("sha1sum bank.bin");
      ASSERT_EQ(sum.status, 0) << sum.err;
      const std::string page = "ram_page_" + std::to_string(n) + " size: 0x4000, sha1: " + sum.out.substr(0, 40);
      EXPECT_NE(dump.out.find(page), std::string::npos) << page << "\n" << dump.out;
    }
    const std::string other = std::string("conv_") + file + (std::string(file).ends_with(".z80") ? ".sna" : ".z80");
    const auto conv = RunTool(std::string("snapconv ") + file + " " + other);
    ASSERT_EQ(conv.status, 0) << conv.err;
    auto converted = platform::ReadWholeFile(other);
    ASSERT_TRUE(converted);
    const auto image = other.ends_with(".z80") ? ReadZ80File(*converted) : std::optional(*converted);
    ASSERT_TRUE(image);
    const auto bank5 = Sna128Bank(*image, 5);
    ASSERT_FALSE(bank5.empty());
    EXPECT_EQ(GetWord(&bank5[0x5B83 - 0x4000]), 0xEBEC - 2 * 20) << "two files in the catalogue";
    EXPECT_EQ(GetWord(&bank5[sysvar::RAMTOP - 0x4000]), 39999);
  }
}

// The warning that a 48K snapshot leaves the RAM disk's files behind comes
// only when the RAM disk holds files: whatever 48K BASIC has left where the
// 128K ROM keeps the RAM disk's pointers (LPRINT's buffer), and whatever
// snapshots were opened before.
TEST(OpenFile, The48kSnapshotWarningComesOnlyWithRamDiskFiles) {
  namespace fs = std::filesystem;
  const char* kWarning = "A 48k snapshot cannot hold the RAM disk;\rits files are not saved.";
  RomFiles saver(true);
  REQUIRE_ROM_FILES(saver);
  ASSERT_NO_FATAL_FAILURE(Save128kSession(saver, "r128.z80"));
  saver.zx->Options.SnapshotSaveMode = ssAlways48k;
  ASSERT_TRUE(saver.Command("NEW"));
  ASSERT_TRUE(saver.Command("10 REM small"));
  ASSERT_TRUE(saver.Command("SAVE \"p.z80\""));
  const fs::path r128 = saver.dir / "r128.z80", p48 = saver.dir / "p.z80";
  struct Case {
    const char* what;
    std::vector<std::string> before;  // commands, or files to open ("@" and the path)
    bool warned;
  } cases[] = {
      {"empty RAM disk, printer buffer used", {"CAT !", "LPRINT \"a\""}, false},
      {"a file, printer buffer used", {"SAVE !\"f\" CODE 16384,5", "LPRINT \"a\""}, true},
      {"a file, then a 48K snapshot opened", {"SAVE !\"f\" CODE 16384,5", "@" + p48.string()}, false},
      {"a 128K snapshot without files opened, CAT !, then a 48K one",
       {"@" + r128.string(), "ERASE !\"x\"", "ERASE !\"cd\"", "CAT !", "@" + p48.string()}, false},
      {"a 128K snapshot with files opened", {"@" + r128.string(), "NEW", "10 REM small"}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RomFiles b(true);
    REQUIRE_ROM_FILES(b);
    b.zx->Options.SnapshotSaveMode = ssAlways48k;
    for (const std::string& step : k.before)
      ASSERT_TRUE(step[0] == '@' ? b.Open(step.substr(1)) : b.Command(step)) << step;
    b.ui.messages.clear();
    // A new file each time: one an earlier run left would be asked about.
    fs::remove(saver.dir / "again.z80");
    ASSERT_TRUE(b.Command("SAVE \"again.z80\""));
    ASSERT_TRUE(fs::exists("again.z80"));  // in the folder of the file opened last
    EXPECT_EQ(std::any_of(b.ui.messages.begin(), b.ui.messages.end(),
                          [&](const auto& m) { return m.text == kWarning; }),
              k.warned);
  }
}

// Opening a program replaces the notes kept with the old one by its own: a
// .bas file's, or none from a snapshot or a tape. MERGE adds to the program
// and leaves them.
TEST(OpenFile, OpeningAProgramReplacesTheNotes) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  b.zx->Options.SnapshotSaveMode = ssAlways48k;
  ASSERT_TRUE(b.Command("10 REM p"));
  ASSERT_TRUE(b.Command("SAVE \"p.z80\""));
  ASSERT_TRUE(b.Command("SAVE \"p.sna\""));
  b.Tapes().RedirectSave = true;
  ASSERT_TRUE(b.Command("SAVE \"p\""));
  ASSERT_TRUE(SaveTapeImage(b.ui, "p.tap", b.Tapes().TapeEntries));
  b.Tapes() = TapeList();
  Write("n.bas", "#Note 00000000 its own\r\n20 REM n\r\n");
  struct Case {
    const char* file;
    std::vector<std::string> notes;
  } cases[] = {{"p.z80", {}}, {"p.sna", {}}, {"p.tap", {}}, {"n.bas", {"its own"}}};
  for (const Case& k : cases) {
    b.host.notes = {"old note"};
    ASSERT_TRUE(b.Open((b.dir / k.file).string())) << k.file;
    EXPECT_EQ(b.host.notes, k.notes) << k.file;
  }
  b.Tapes() = TapeList();  // MERGE takes the file, not the tape opened
  b.host.notes = {"old note"};
  ASSERT_TRUE(b.Command("MERGE \"p.z80\""));
  EXPECT_GE(talvoc::basic::FindLineAddress(b.m(), 10), 0);
  EXPECT_EQ(b.host.notes, std::vector<std::string>{"old note"});
}

// Saved by the IDE, a program keeps the autostart line it came with: a .bas
// Auto line (also when the option to start it is off), a tape's LINE, the
// LINE of a typed SAVE; a SAVE without one leaves it none, and a program of
// none takes the options' line.
TEST(OpenFile, SavedAgainAProgramKeepsTheAutostartItCameWith) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  Write("auto.bas", "Auto 30\r\n30 POKE 40000,30\r\n");
  const std::string line = talvoc::testing::TypedLine(40, "POKE 40000,40");
  const TTapeEntry tape = *MakeProgramTapeEntry("t", 40, std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()),
                                                static_cast<uint16_t>(line.size()));
  ASSERT_TRUE(SaveTapeImage(b.ui, "t.tap", std::span(&tape, 1)));
  Settings& options = b.zx->Options;
  options.Opt_LoadAutoStart = false;
  options.Opt_Autostart = true;
  options.AutostartLine = 1;
  // The autostart line of the program written by Save As.
  const auto saved = [&] {
    FileContext c{b.m(), b.zx->Zx().Transfer, b.Tapes(), options, b.ui, b.host};
    EXPECT_TRUE(SaveProgramAs(c, (b.dir / "out.tap").string()));
    const auto entries = ReadTapImage(*platform::ReadWholeFile("out.tap"));
    return entries.size() == 1 ? GetWord(&entries[0][tape_entry::Param1]) : 0;
  };
  ASSERT_TRUE(b.Open((b.dir / "auto.bas").string()));
  EXPECT_EQ(b.m().Memory[40000], 0) << "the Auto line does not start it";
  EXPECT_EQ(saved(), 30);
  ASSERT_TRUE(b.Open((b.dir / "t.tap").string()));
  EXPECT_EQ(b.m().Memory[40000], 40);
  EXPECT_EQ(saved(), 40);
  ASSERT_TRUE(b.Command("SAVE \"s\" LINE 20"));
  EXPECT_EQ(saved(), 20);
  ASSERT_TRUE(b.Command("SAVE \"s\""));
  EXPECT_EQ(saved(), 1) << "none of its own: the options'";
  options.Opt_Autostart = false;
  EXPECT_EQ(saved(), 32768);
}
