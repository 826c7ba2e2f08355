// Session files: what is kept between runs, and damaged files that must
// change nothing.
#include "ide/session_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "basic/program_area.h"
#include "core/booted_spectrum.h"
#include "core/page_away.h"
#include "files/archive.h"
#include "files/test_util.h"
#include "ide/commands.h"
#include "platform/file_io.h"

namespace talvoc::ide {
namespace {

namespace fs = std::filesystem;
using test::RecordingUi;
using test::TempDir;

// Keeps the process's current folder across a test.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { cwd_ = fs::current_path(); }
  void TearDown() override { fs::current_path(cwd_); }
  fs::path cwd_;
  TempDir dir_;
  RecordingUi ui_;
};

std::vector<uint8_t> Ram(const Machine& m) { return {m.Memory.begin() + 0x4000, m.Memory.end()}; }
std::vector<uint8_t> Ram(const TMachineSnapshot& s) { return {s.Mem.begin() + 0x4000, s.Mem.end()}; }
std::vector<uint8_t> Regs(const Machine& m) {
  std::array<uint8_t, RegsRecordSize> r{};
  WriteRegsRecord(m.CPU, r);
  return {r.begin(), r.end()};
}

// A machine with a program that has run: distinct live, command and pre-run
// states.
std::unique_ptr<HeadlessSpectrum> WorkedMachine() {
  auto zx = testing_rom::Boot();
  if (!zx) return zx;
  testing_rom::PutProgram(zx->M(), {"10 LET a=5", "20 BORDER 2: PRINT a*3"});
  zx->M().SaveMachineState(zx->M().PreRunState);
  EXPECT_TRUE(zx->RunDirectCommand("RUN"));
  zx->M().SaveMachineState(zx->M().CommandState);
  EXPECT_TRUE(zx->RunDirectCommand("LET b=7"));
  return zx;
}

TEST_F(SessionTest, ExitAndRestartGivesTheSameMachineListingAndFolder) {
  auto first = WorkedMachine();
  REQUIRE_BOOTED(first);
  const fs::path work = dir_ / "work";
  fs::create_directories(work);
  fs::current_path(work);
  const fs::path file = dir_ / std::string(kSessionFileName);

  TMachineSnapshot live;
  first->M().SaveMachineState(live);
  // The project the session was saved with comes back with it.
  const SessionProject project{"game", (dir_ / "game.bas").string(), "game.bas", true, 0x1234ABCDu};
  ASSERT_TRUE(SaveSession(first->M(), live, project, file, ui_));
  const auto ram = Ram(first->M());
  const auto regs = Regs(first->M());
  const auto command = Ram(first->M().CommandState);
  const auto preRun = Ram(first->M().PreRunState);
  const uint32_t border = first->M().CPU.BorderFill;
  const uint32_t checksum = basic::ProgramChecksum(first->M());
  first.reset();

  fs::current_path(cwd_);
  auto second = testing_rom::Boot();
  ASSERT_TRUE(second);
  std::array<uint8_t, 0x4000> rom;
  std::copy_n(second->M().Memory.begin(), 0x4000, rom.begin());
  auto restored = LoadSession(second->M(), file, ui_);
  ASSERT_TRUE(restored);
  EXPECT_FALSE(restored->ProgramWasActive);
  EXPECT_TRUE(ui_.messages.empty());
  ASSERT_TRUE(restored->Project);
  EXPECT_EQ(*restored->Project, project);

  Machine& m = second->M();
  EXPECT_EQ(Ram(m), ram);
  EXPECT_EQ(Regs(m), regs);
  EXPECT_EQ(m.CPU.BorderFill, border);
  EXPECT_EQ(Ram(m.CommandState), command);
  EXPECT_EQ(Ram(m.PreRunState), preRun);
  EXPECT_EQ(basic::ProgramChecksum(m), checksum);
  EXPECT_EQ(fs::current_path(), fs::canonical(work));
  // The ROM comes from the machine that reads the session, in all three.
  EXPECT_TRUE(std::equal(rom.begin(), rom.end(), m.Memory.begin()));
  EXPECT_TRUE(std::equal(rom.begin(), rom.end(), m.CommandState.Mem.begin()));
  EXPECT_TRUE(std::equal(rom.begin(), rom.end(), m.PreRunState.Mem.begin()));

  // The restored machine goes on working: the variables of the run are there.
  ASSERT_TRUE(second->RunDirectCommand("PRINT AT 10,0;a+b"));
  EXPECT_EQ(second->ScreenRow(10), "12");
}

// A session restored while the machine is in a 128K ROM, a program's spell
// in ROM 0 or a 128K statement with the page at 5B00h borrowed (PLAY),
// comes back as it was saved, with the 48K ROM in: none of the 128K ROM, the
// spell's routines or the borrowed page reaches it, Force BREAK takes it
// back to its own pre-run state, and a command runs.
TEST_F(SessionTest, RestoredInA128kRomTheSessionHasThe48kRom) {
  auto zx = testing_rom::Boot(true);
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  ASSERT_TRUE(zx->RunDirectCommand("CLEAR 39999"));
  for (int i = 0; i < 0x100; ++i) m.Memory[0x5B00 + i] = static_cast<uint8_t>(i ^ 0x3C);
  m.SaveMachineState(m.CommandState);
  m.SaveMachineState(m.PreRunState);
  TMachineSnapshot live;
  m.SaveMachineState(live);
  const fs::path file = dir_ / "quiet.tvs";
  ASSERT_TRUE(SaveSession(m, live, {}, file, ui_));
  const std::vector<uint8_t> ram = Ram(m);

  for (const testing_rom::PageAway& away : testing_rom::kPageAways) {
    SCOPED_TRACE(away.command);
    ASSERT_TRUE(testing_rom::TakePageAway(*zx, away));
    ASSERT_TRUE(m.Rom128Paged) << "the machine is not in the 128K ROM";

    ASSERT_TRUE(LoadSession(m, file, ui_));
    EXPECT_EQ(0, std::memcmp(m.Memory.data(), m.Rom48Image.data(), 0x4000)) << "the 48K ROM";
    EXPECT_EQ(m.Rom128Paged, 0);
    EXPECT_EQ(Ram(m), ram);
    ForceBreakMachine(m, zx->Zx().Traps.Run);
    EXPECT_EQ(Ram(m), ram) << "the session's pre-run state";
    ASSERT_TRUE(zx->RunDirectCommand("PRINT AT 10,0;7*6"));
    EXPECT_EQ(zx->ScreenRow(10), "42");
    ASSERT_TRUE(zx->RunDirectCommand("CLS"));
  }
}

TEST_F(SessionTest, FileHoldsNoRomAndFolderLast) {
  auto zx = testing_rom::Boot();
  REQUIRE_BOOTED(zx);
  TMachineSnapshot live;
  zx->M().SaveMachineState(live);
  const auto bytes = BuildSessionFile(live, live, live, "/some/folder");
  ASSERT_GE(bytes.size(), 17u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 11), "Session   ");
  EXPECT_EQ(std::string(bytes.end() - 2, bytes.end()), "\r\n");
  const uint32_t packed = GetDWord(bytes.data() + 11);
  EXPECT_EQ(packed + 17, bytes.size());
  auto payload = ReadArchiveEntry(bytes, "Session");
  ASSERT_TRUE(payload);
  ASSERT_EQ(payload->size(), kSessionStatesSize + 12);
  for (int i = 0; i < 3; ++i) {
    const auto* state = payload->data() + i * TMachineSnapshot::Size;
    EXPECT_TRUE(std::all_of(state, state + 0x4000, [](uint8_t b) { return b == 0; }));
  }
  EXPECT_EQ(std::string(payload->end() - 12, payload->end()), "/some/folder");
  // A file without the project's entry (of an earlier version) still reads.
  ASSERT_TRUE(ParseSessionFile(bytes));
  EXPECT_FALSE(ParseSessionFile(bytes)->Project);
  // Zero runs pack into a few bytes: the file is far below the payload.
  EXPECT_LT(bytes.size(), 120000u);
}

// Every damaged file leaves the machine, its saved states and the folder
// exactly as they were, and says so once.
TEST_F(SessionTest, DamagedFilesChangeNothing) {
  auto zx = WorkedMachine();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  TMachineSnapshot live;
  m.SaveMachineState(live);
  const std::vector<uint8_t> good = BuildSessionFile(live, m.CommandState, m.PreRunState, "/");

  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"no entries", {0}});
  cases.push_back({"cut in the directory", {good.begin(), good.begin() + 9}});
  cases.push_back({"cut in the block", {good.begin(), good.begin() + good.size() / 2}});
  auto renamed = good;
  renamed[1] = 'X';
  cases.push_back({"no entry named Session", renamed});
  auto longer = good;
  longer[14] = 0x7F;  // the entry claims more than the file holds
  cases.push_back({"entry size past the end", longer});
  // A payload that decodes to fewer bytes than the three states.
  std::vector<uint8_t> small(kSessionStatesSize - 1, 0x55);
  ArchiveEntry shortEntry{"Session", small};
  cases.push_back({"payload too short", BuildArchive(std::span(&shortEntry, 1))});
  // A block that declares more than its run-length stream produces.
  auto packedBlock = good;
  packedBlock.resize(packedBlock.size() - 2);           // drop CR LF
  const uint32_t declared = GetDWord(packedBlock.data() + 15);
  const uint32_t more = declared + 100;
  for (int i = 0; i < 4; ++i) packedBlock[15 + i] = static_cast<uint8_t>(more >> (8 * i));
  cases.push_back({"declared length not produced", packedBlock});
  std::vector<uint8_t> huge(kSessionStatesSize + kMaxSessionFolderBytes + 1, 'a');
  ArchiveEntry hugeEntry{"Session", huge};
  cases.push_back({"folder text too long", BuildArchive(std::span(&hugeEntry, 1))});
  std::mt19937 rng(9);
  for (int i = 0; i < test::FuzzRounds(40); ++i) {
    auto bytes = test::Mutate(good, rng);
    if (ParseSessionFile(bytes)) continue;  // a flip inside the RAM image is still a session
    cases.push_back({"mutation " + std::to_string(i), bytes});
  }

  const auto ram = Ram(m);
  const auto regs = Regs(m);
  const auto command = Ram(m.CommandState);
  const auto preRun = Ram(m.PreRunState);
  const fs::path folder = fs::current_path();
  const fs::path file = dir_ / "damaged.tvs";
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(platform::WriteFileAtomic(file, bytes));
    ui_.messages.clear();
    EXPECT_FALSE(LoadSession(m, file, ui_));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].caption, kSessionRestoreErrorCaption);
    EXPECT_EQ(ui_.messages[0].text, kSessionRestoreErrorText);
    EXPECT_EQ(Ram(m), ram);
    EXPECT_EQ(Regs(m), regs);
    EXPECT_EQ(Ram(m.CommandState), command);
    EXPECT_EQ(Ram(m.PreRunState), preRun);
    EXPECT_EQ(fs::current_path(), folder);
  }

  ui_.messages.clear();
  EXPECT_FALSE(LoadSession(m, dir_ / "missing.bin", ui_));
  EXPECT_EQ(ui_.messages.size(), 1u);
}

TEST_F(SessionTest, FolderThatIsGoneKeepsTheCurrentOne) {
  auto zx = testing_rom::Boot();
  REQUIRE_BOOTED(zx);
  TMachineSnapshot live;
  zx->M().SaveMachineState(live);
  live.Mem[0x8000] = 0xA5;
  const fs::path file = dir_ / "gone.tvs";
  ASSERT_TRUE(platform::WriteFileAtomic(
      file, BuildSessionFile(live, live, live, (dir_ / "no such folder").string())));
  const fs::path before = fs::current_path();
  ASSERT_TRUE(LoadSession(zx->M(), file, ui_));
  EXPECT_EQ(zx->M().Memory[0x8000], 0xA5);
  EXPECT_EQ(fs::current_path(), before);
}

// A session opened as a file names a folder of its own: it is entered only
// when it lies inside the session file's folder after symbolic links; the
// program's own session (restored at start) enters any folder.
TEST_F(SessionTest, ForeignSessionEntersOnlyFoldersInsideItsOwn) {
  auto zx = testing_rom::Boot();
  REQUIRE_BOOTED(zx);
  TMachineSnapshot live;
  zx->M().SaveMachineState(live);
  const fs::path tapes = dir_ / "tapes", outside = dir_ / "outside";
  fs::create_directories(tapes / "sub");
  fs::create_directories(tapes / ".hidden");
  fs::create_directories(outside);
  fs::create_directory_symlink("../outside", tapes / "link");
  const fs::path file = tapes / "s.tvs";
  struct Case {
    fs::path folder;
    bool foreign;
    fs::path entered;  // empty: the current folder stays
  } cases[] = {
      {outside, true, {}},
      {tapes / "link", true, {}},
      {tapes / "sub" / ".." / ".." / "outside", true, {}},
      {tapes / ".hidden", true, {}},
      {"relative", true, {}},
      {tapes / "sub", true, tapes / "sub"},
      {outside, false, outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.string() + (c.foreign ? " foreign" : " own"));
    fs::current_path(tapes);
    ASSERT_TRUE(platform::WriteFileAtomic(file, BuildSessionFile(live, live, live, c.folder.string())));
    ASSERT_TRUE(LoadSession(zx->M(), file, ui_, c.foreign));
    EXPECT_EQ(fs::current_path(), fs::canonical(c.entered.empty() ? tapes : c.entered));
  }
}

TEST_F(SessionTest, SavedWhileRunningAsksForTheBreak) {
  auto zx = testing_rom::Boot();
  REQUIRE_BOOTED(zx);
  zx->M().ProgramActive = 1;
  TMachineSnapshot live;
  zx->M().SaveMachineState(live);
  const fs::path file = dir_ / "running.tvs";
  ASSERT_TRUE(SaveSession(zx->M(), live, {}, file, ui_));
  zx->M().ProgramActive = 0;
  auto restored = LoadSession(zx->M(), file, ui_);
  ASSERT_TRUE(restored);
  EXPECT_TRUE(restored->ProgramWasActive);
}

TEST_F(SessionTest, WriteErrorIsShownAndKeepsTheOldFile) {
  auto zx = testing_rom::Boot();
  REQUIRE_BOOTED(zx);
  TMachineSnapshot live;
  zx->M().SaveMachineState(live);
  // A folder where the file should be cannot be replaced.
  const fs::path blocked = dir_ / "Session.bin";
  fs::create_directories(blocked / "inside");
  EXPECT_FALSE(SaveSession(zx->M(), live, {}, blocked, ui_));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].caption, "File Error");
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_FALSE(SaveSession(zx->M(), live, {}, dir_ / "no folder" / "Session.bin", ui_));
  EXPECT_EQ(ui_.messages.size(), 2u);
}

}  // namespace
}  // namespace talvoc::ide
