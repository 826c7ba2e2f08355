// The LOAD and SAVE back-ends on a bare machine: which file they take, the
// header and data they leave, the reports they raise, the files they write.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <random>
#include <unistd.h>

#include "basic/bas_format.h"
#include "basic/program_area.h"
#include "basic/program_fixture.h"
#include "files/load_files.h"
#include "files/save_files.h"
#include "files/snapshot.h"
#include "files/tape_image.h"
#include "file_test_host.h"
#include "platform/file_io.h"

using namespace talvoc;
using talvoc::test::BackEndBench;
using talvoc::test::RecordingUi;
using talvoc::test::TempDir;

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }
// Both conversions go by iterators, so zero bytes inside the data survive in either direction.
std::string Text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

void Write(const fs::path& file, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(platform::WriteFileAtomic(file, bytes));
}

// Without the flush of the atomic write, for the many files of the fuzz test.
void WriteQuick(const fs::path& file, const std::vector<uint8_t>& bytes) {
  // Mode "wb" empties the file first. The fuzz test reuses the same three names each round, and a
  // shorter input must not keep the tail of a longer one before it.
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A missing file yields a marker text, so that a failed comparison prints something readable and
// the empty optional is not dereferenced.
std::string ReadFileText(const fs::path& file) {
  auto b = platform::ReadWholeFile(file);
  return b ? Text(*b) : std::string("<missing>");
}

// A .tvc/.tvd file: the 17-byte header, then data.
std::vector<uint8_t> BlockFile(uint8_t type, std::string_view name, uint16_t length, uint16_t p1,
                               const std::vector<uint8_t>& data) {
  TTapeHeader h;
  h.Type = type;
  h.Name = TapeName(name);
  // The stated length is independent of data.size(), which lets a test build a file that promises
  // more than it holds, such as 500 bytes stated and 100 present.
  h.Length = length;
  h.Param1 = p1;
  auto head = h.ToBytes();
  std::vector<uint8_t> file(head.size() + data.size());
  std::copy(head.begin(), head.end(), file.begin());
  std::copy(data.begin(), data.end(), file.begin() + head.size());
  return file;
}

// Gives 1, 8, 15 and so on, modulo 256. The first byte is 1, which differs from the type byte 3 of
// a CODE header, so a loader that failed to step over the header would be noticed.
std::vector<uint8_t> CountingBytes(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
  return v;
}

// Offsets into the 17-byte header: the type is at 0, the ten-character name at 1, the data length
// at 11. The word at 13 is an autostart line, a start address or an array's name, depending on the
// type; the word at 15 is the program length without variables.
uint16_t HeaderWord(const BackEndBench& b, size_t at) { return GetWord(&b.transfer.TransferHeader[at]); }

}  // namespace

// --- Programs ------------------------------------------------------------------

TEST(LoadProgram, CancelledDialogStopsWithItsReport) {
  // An empty name makes the loader ask, and the bench's dialog cancels unless dialogAnswer is set.
  // The cancel still has to end in a report, since the running LOAD is waiting for an outcome: PC
  // is then at 0x0806.
  BackEndBench b;
  FileContext c = b.Context("");
  EXPECT_EQ(LoadProgramFile(c), LoadResult::Reported);
  EXPECT_TRUE(c.reportRaised);
  EXPECT_EQ(b.m.CPU.PC, 0x0806);
  EXPECT_EQ(b.ReportText(), "PROG Load cancelled");
  ASSERT_EQ(b.ui.dialogs.size(), 1u);
  EXPECT_EQ(b.ui.dialogs[0].Title, "Load BASIC Program");
}

TEST(LoadProgram, NameWithoutExtensionFindsBasFileAndAnswersTheRequest) {
  TempDir dir;
  Write(dir / "prog.bas", Bytes("Auto 20\r\n10 PRINT 1\r\n20 GO TO 10\r\n"));
  BackEndBench b;
  b.settings.Opt_LoadAutoStart = true;
  // The request is the header that the running LOAD is looking for: type 0 with the typed name.
  // The file is found as prog.bas, and both the header handed over and the request must end up
  // with the same blank-padded name, without folder or extension.
  b.Request(0, "prog", 0, 0);
  FileContext c = b.Context((dir / "prog").string());
  ASSERT_EQ(LoadProgramFile(c), LoadResult::Ready);
  EXPECT_EQ(b.transfer.TransferFileName, (dir / "prog.bas").string());
  ASSERT_EQ(b.transfer.TransferHeader.size(), 17u);
  EXPECT_EQ(b.transfer.TransferHeader[0], 0);
  EXPECT_EQ(Text({b.transfer.TransferHeader.begin() + 1, b.transfer.TransferHeader.begin() + 11}), "prog      ");
  EXPECT_EQ(b.RequestedName(), "prog      ");
  // The two lengths agree only because this text sets no variables. With variables the word at 11
  // is the larger one, as in the snapshot test further down.
  EXPECT_EQ(HeaderWord(b, 11), b.transfer.TransferData.size());
  EXPECT_EQ(HeaderWord(b, 13), 20);
  EXPECT_EQ(HeaderWord(b, 15), b.transfer.TransferData.size());  // no variables
  EXPECT_EQ(b.host.displayRaised, 1);
  EXPECT_EQ(b.host.projectNames, std::vector<std::string>{(dir / "prog.bas").string()});
  EXPECT_TRUE(b.transfer.FileBuffer.empty());
}

// A program's notes travel with its .bas file; a file without notes clears
// them, a refused file leaves them.
TEST(LoadProgram, NotesComeWithTheProgram) {
  TempDir dir;
  Write(dir / "noted.bas", Bytes("#Note 00000000 first note\r\n10 REM\r\n#Note 00000000 10:1 REM\r\n"));
  Write(dir / "plain.bas", Bytes("10 REM\r\n"));
  Write(dir / "bad.bas", Bytes("10 PRINT \"\\{z}\"\r\n"));  // no such colour escape
  BackEndBench b;
  // One bench serves all three loads, so each starts with the notes the one before it left. The
  // refused file has to come first: "old" is still there to be lost.
  b.host.notes = {"old"};
  FileContext bad = b.Context((dir / "bad.bas").string());
  EXPECT_EQ(LoadProgramFile(bad), LoadResult::Reported);
  EXPECT_EQ(b.host.notes, std::vector<std::string>{"old"});
  FileContext noted = b.Context((dir / "noted.bas").string());
  ASSERT_EQ(LoadProgramFile(noted), LoadResult::Ready);
  // The eight digits after #Note belong to the file format and are taken off; the host receives
  // the bare text, in file order.
  EXPECT_EQ(b.host.notes, (std::vector<std::string>{"first note", "10:1 REM"}));
  FileContext plain = b.Context((dir / "plain.bas").string());
  ASSERT_EQ(LoadProgramFile(plain), LoadResult::Ready);
  EXPECT_TRUE(b.host.notes.empty());
}

TEST(LoadProgram, MergeAndVerifyLeaveTheProjectName) {
  TempDir dir;
  Write(dir / "p.bas", Bytes("10 REM\r\n"));
  // The byte at 23668 says which tape command is running: 2 is VERIFY and 3 is MERGE. Neither
  // makes the file the current project, so the host must not be given a project name as it is for
  // a LOAD.
  for (uint8_t command : {2, 3}) {
    BackEndBench b;
    b.m.Memory[23668] = command;
    FileContext c = b.Context((dir / "p.bas").string());
    ASSERT_EQ(LoadProgramFile(c), LoadResult::Ready);
    EXPECT_TRUE(b.host.projectNames.empty());
  }
}

// A MERGE is not cut to the room left: a text read whole into more than a
// Spectrum file holds is refused, and the log, after the reading's own
// lines, says why.
TEST(LoadProgram, AMergeTooLargeForAFileEndsTheLogWithWhy) {
  TempDir dir;
  // The line takes 2 bytes of number, 2 of length, 1 for the REM token, 65528 of text and the
  // closing 13, together 65534: one byte over the limit.
  Write(dir / "big.bas", Bytes("1 REM " + std::string(65528, 'x') + "\r\n"));
  BackEndBench b;
  b.m.Memory[23668] = 3;  // MERGE
  FileContext c = b.Context((dir / "big.bas").string());
  EXPECT_EQ(LoadProgramFile(c), LoadResult::Reported);
  ASSERT_FALSE(b.host.log.empty());
  EXPECT_EQ(b.host.log.back(), "Loading BAS file - File too large: 65534 bytes; the limit is 65533 bytes.");
}

TEST(LoadProgram, UnknownExtensionClearsCarryAndIsNotRecognised) {
  TempDir dir;
  Write(dir / "notes.txt", Bytes("10 REM\r\n"));
  BackEndBench b;
  // All flags are set beforehand, so a clear bit 0 afterwards proves that the loader reset the
  // carry flag.
  b.m.CPU.F = 0xFF;
  FileContext c = b.Context((dir / "notes.txt").string());
  EXPECT_EQ(LoadProgramFile(c), LoadResult::Reported);
  EXPECT_EQ(b.m.CPU.F & 1, 0);
  EXPECT_EQ(b.ReportText(), "File not recognised");
}

TEST(LoadProgram, MissingFileIsReported) {
  TempDir dir;
  BackEndBench b;
  FileContext c = b.Context((dir / "nothing").string());
  EXPECT_EQ(LoadProgramFile(c), LoadResult::Reported);
  EXPECT_EQ(b.ReportText(), "File not found");
}

TEST(LoadProgram, SnapshotGivesProgramVariablesAndUdgsAboveRamtop) {
  talvoc::testing::BasicAreas src;
  // The variables area holds one number: 61h is the name a, and the five bytes after it are the
  // value 5 in the small integer form. These 6 bytes are the difference between the two lengths
  // checked below.
  src.Layout(talvoc::testing::TypedLine(10, "PRINT 1"), std::string("\x61\x00\x00\x05\x00\x00", 6), "");
  src.m.PutWord(23675, 0xFF58);  // UDG
  // The counter is an int because a 16-bit one would wrap from 0xFFFF to 0 and the loop would not
  // end.
  for (int a = 0xFF58; a <= 0xFFFF; ++a) src.m.Memory[a] = 0xA5;
  TempDir dir;
  Write(dir / "s.sna", BuildSna48(src.m));
  BackEndBench b;
  b.m.PutWord(23730, 0xFF80);  // RAMTOP of the live machine
  FileContext c = b.Context((dir / "s.sna").string());
  ASSERT_EQ(LoadProgramFile(c), LoadResult::Ready);
  const std::string program = talvoc::testing::TypedLine(10, "PRINT 1");
  EXPECT_EQ(HeaderWord(b, 11), program.size() + 6);
  // 32768 means no autostart line; line numbers to run from lie below it.
  EXPECT_EQ(HeaderWord(b, 13), 32768);
  EXPECT_EQ(HeaderWord(b, 15), program.size());
  EXPECT_EQ(Text(b.transfer.TransferData).substr(0, program.size()), program);
  // The snapshot's graphics start at 0xFF58, below the live machine's RAMTOP of 0xFF80. Only the
  // part above RAMTOP may be copied, because memory up to and including it belongs to the BASIC
  // system that is running. The first byte to change is therefore 0xFF81.
  EXPECT_EQ(b.m.Memory[0xFF80], 0x00);  // RAMTOP itself and below untouched
  EXPECT_EQ(b.m.Memory[0xFF81], 0xA5);
  EXPECT_EQ(b.m.Memory[0xFFFF], 0xA5);
}

TEST(LoadProgram, DamagedSnapshotsAreSnapshotErrors) {
  talvoc::testing::BasicAreas src;
  src.Layout(talvoc::testing::TypedLine(10, "PRINT 1"), "", "");
  std::vector<uint8_t> sna = BuildSna48(src.m);
  std::vector<uint8_t> badPointers = sna;
  // A 48K .sna is a 27-byte header followed by memory from 16384, so address a stands at 27 + a -
  // 16384. For 23641 that is offset 7284.
  PutWord(&badPointers[27 + 23641 - 16384], 0x5000);  // E_LINE below PROG
  std::vector<uint8_t> z80 = BuildZ80(src.m, Z80Version::V201, false);
  z80.resize(z80.size() / 2);
  TempDir dir;
  Write(dir / "short.sna", {sna.begin(), sna.begin() + 1000});
  Write(dir / "bad.sna", badPointers);
  Write(dir / "cut.z80", z80);
  // A file cut short, a full-sized file with impossible pointers and a half .z80 take different
  // ways through the loader but must end in the same report.
  for (const char* name : {"short.sna", "bad.sna", "cut.z80"}) {
    BackEndBench b;
    FileContext c = b.Context((dir / name).string());
    EXPECT_EQ(LoadProgramFile(c), LoadResult::Reported) << name;
    EXPECT_EQ(b.ReportText(), "Snapshot Error") << name;
  }
}

TEST(LoadProgram, TapeImageReplacesTheTapeAndRedirectsLoad) {
  TempDir dir;
  std::vector<TTapeEntry> entries = {*MakeCodeTapeEntry("a", 40000, CountingBytes(10)),
                                     *MakeCodeTapeEntry("b", 40000, CountingBytes(20))};
  Write(dir / "t.tap", BuildTapImage(entries));
  Write(dir / "empty.tap", {});
  BackEndBench b;
  // The tape starts with an unsaved block and its position at 1, so that the question, the
  // replaced entries and the position set back to 0 can all be seen.
  b.tape.AddTapeEntry(*MakeCodeTapeEntry("old", 1, CountingBytes(1)));
  b.tape.TapePosition = 1;
  // The block not saved is not lost without a question: No stops the LOAD.
  FileContext declined = b.Context((dir / "t.tap").string());
  EXPECT_EQ(LoadProgramFile(declined), LoadResult::Reported);
  EXPECT_EQ(b.ReportText(), "PROG Load cancelled");
  ASSERT_EQ(b.ui.questions.size(), 1u);
  EXPECT_EQ(b.ui.questions[0].caption, "Warning");
  EXPECT_EQ(b.tape.TapeEntries.size(), 1u);
  EXPECT_FALSE(b.tape.RedirectLoad);
  b.ui.answer = MessageResult::Yes;
  // The declined context has already raised its report, so the second try gets a new one.
  // TapeAttached tells the caller that no header or data was prepared and that the LOAD is to read
  // from the new tape.
  FileContext c = b.Context((dir / "t.tap").string());
  EXPECT_EQ(LoadProgramFile(c), LoadResult::TapeAttached);
  EXPECT_TRUE(b.tape.RedirectLoad);
  EXPECT_EQ(b.tape.TapeEntries, entries);
  EXPECT_EQ(b.tape.TapePosition, 0u);

  BackEndBench e;
  // A tape image without blocks gives nothing to load from. It counts as not recognised, and
  // RedirectLoad must stay off.
  FileContext ce = e.Context((dir / "empty.tap").string());
  EXPECT_EQ(LoadProgramFile(ce), LoadResult::Reported);
  EXPECT_FALSE(e.tape.RedirectLoad);
  EXPECT_EQ(e.ReportText(), "File not recognised");
}

// A session replaces the whole machine: the LOAD does not go on.
TEST(LoadProgram, SessionFileReplacesTheMachine) {
  TempDir dir;
  Write(dir / "s.tvs", Bytes("session"));
  BackEndBench b;
  // All bits are set to show that just one is cleared: 0xFF without bit 5 (0x20) is 0xDF. That bit
  // marks INPUT mode. ProgramActive and CPU.Running are set for the same reason, to be seen going
  // back to 0.
  b.m.Memory[23665] = 0xFF;  // FLAGX
  b.m.ProgramActive = 1;
  b.m.CPU.Running = 1;
  FileContext c = b.Context((dir / "s.tvs").string());
  EXPECT_EQ(LoadProgramFile(c), LoadResult::MachineReplaced);
  EXPECT_EQ(b.host.sessions, std::vector<std::string>{(dir / "s.tvs").string()});
  EXPECT_EQ(b.m.Memory[23665], 0xDF);
  EXPECT_EQ(b.m.ProgramActive, 0);
  EXPECT_EQ(b.m.CPU.Running, 0);

  BackEndBench bad;
  // When the host cannot load the session, the machine is still the old one, so the result must be
  // an ordinary report and not MachineReplaced.
  bad.host.sessionLoads = false;
  FileContext cb = bad.Context((dir / "s.tvs").string());
  EXPECT_EQ(LoadProgramFile(cb), LoadResult::Reported);
  EXPECT_EQ(bad.ReportText(), "Snapshot Error");
}

// A name from the running program that leaves the current folder goes
// through the dialog; cancelling it loads nothing.
TEST(LoadProgram, NamesLeavingTheFolderAreConfirmedInTheDialog) {
  TempDir dir;
  Write(dir / "x.bas", Bytes("10 REM\r\n"));
  // One name for each way out: an absolute path, a step to the parent folder, and a control
  // character. The first names an existing file, which shows that the name itself is refused and
  // not a failed lookup.
  for (std::string name : {(dir / "x.bas").string(), std::string("../x.bas"), std::string("a\x01.bas")}) {
    BackEndBench b;
    FileContext c = b.Context(name, true);
    EXPECT_EQ(LoadProgramFile(c), LoadResult::Reported) << name;
    ASSERT_EQ(b.ui.dialogs.size(), 1u) << name;
    // The dialog opens in the current folder, not in the one the program named, and the control
    // character is taken out of the proposed name before the user sees it.
    EXPECT_EQ(b.ui.dialogs[0].StartFolder, ".");
    EXPECT_EQ(b.ui.dialogs[0].FileName.find('\x01'), std::string::npos);
    EXPECT_EQ(b.ReportText(), "PROG Load cancelled");
  }
  // Confirmed by the user: loaded.
  BackEndBench b;
  b.ui.dialogAnswer = {true, {(dir / "x.bas").string()}, 0};
  FileContext c = b.Context((dir / "x.bas").string(), true);
  EXPECT_EQ(LoadProgramFile(c), LoadResult::Ready);
  // The same name from the IDE needs no confirming.
  BackEndBench ide;
  FileContext ci = ide.Context((dir / "x.bas").string(), false);
  EXPECT_EQ(LoadProgramFile(ci), LoadResult::Ready);
  EXPECT_TRUE(ide.ui.dialogs.empty());
}

// The rule looks at each part of the path: none may begin with a dot, the path may not begin with
// a slash or be empty, and control characters, 0x7F included, are refused. A dot inside a part, as
// in a.b/c, is fine.
TEST(FileNames, StayingInTheFolder) {
  EXPECT_TRUE(NameStaysInFolder("prog"));
  EXPECT_TRUE(NameStaysInFolder("sub/prog.bas"));
  EXPECT_FALSE(NameStaysInFolder("..prog"));  // hidden files are refused as ".." is
  EXPECT_FALSE(NameStaysInFolder(".bashrc"));
  EXPECT_FALSE(NameStaysInFolder("sub/.x"));
  EXPECT_TRUE(NameStaysInFolder("a.b/c"));
  EXPECT_FALSE(NameStaysInFolder(""));
  EXPECT_FALSE(NameStaysInFolder("/etc/passwd"));
  EXPECT_FALSE(NameStaysInFolder(".."));
  EXPECT_FALSE(NameStaysInFolder("a/../../b"));
  EXPECT_FALSE(NameStaysInFolder("a\nb"));
  EXPECT_FALSE(NameStaysInFolder(std::string("a\x7f", 2)));
}

// After symbolic links, a program's name must still lead inside the folder.
TEST(FileNames, PathInsideTheProgramFolder) {
  namespace fs = std::filesystem;
  TempDir dir;
  const fs::path folder = dir / "progs";
  fs::create_directories(folder / "sub");
  fs::create_directories(dir / "outside");
  // A relative link target counts from the folder the link stands in, so "../outside" leads out of
  // progs while "sub" stays within it. The target of x.tvc does not exist, yet the name must be
  // refused: writing through such a link would create the file outside.
  fs::create_directory_symlink("../outside", folder / "link");
  fs::create_directory_symlink("sub", folder / "inner");
  fs::create_symlink("../outside/x.tvc", folder / "x.tvc");
  const std::string f = folder.string();
  struct Case {
    std::string folder, name, expected;
  } cases[] = {
      {f, "prog.bas", f + "/prog.bas"},
      {f, "sub/prog.bas", f + "/sub/prog.bas"},
      {f, "inner/prog.bas", f + "/inner/prog.bas"},
      {f + "/", "prog.bas", f + "/prog.bas"},
      {f, "link/x", ""},
      {f, "link", ""},
      {f, "x.tvc", ""},
      {f, "sub/../../x", ""},
      {f, ".bashrc", ""},
      {f, "/etc/passwd", ""},
      {"", "prog.bas", ""},  // no folder known yet
  };
  // Accepted names come back as they were given, joined to the folder by one slash: inner/prog.bas
  // is not rewritten to sub/prog.bas. The files need not exist, since a SAVE also names new ones.
  for (const Case& c : cases)
    EXPECT_EQ(PathInsideFolder(c.folder, c.name), c.expected) << c.folder << " " << c.name;
}

TEST(FileNames, ProgramNamesGetATypeThatIsReadBack) {
  TempDir dir;
  Write(dir / "only.bas", Bytes("10 REM\r\n"));
  // A FileKind is the default extension and the list of extensions that may stay. When saving, one
  // outside the list gets the default added, so x.sh becomes x.sh.tvc, and case does not matter in
  // the comparison.
  const FileKind code{".tvc", {".tvc", ".scr"}};
  const FileKind load{".bas", {}};
  const std::string d = dir.path().string();
  EXPECT_EQ(ProgramFileName(d, "x.sh", true, code), "x.sh.tvc");
  EXPECT_EQ(ProgramFileName(d, "x.SCR", true, code), "x.SCR");
  EXPECT_EQ(ProgramFileName(d, "x", true, code), "x.tvc");
  // When loading, the default extension is added only if that file is there: only.bas exists and
  // none.bas does not. A name that has an extension already is left alone.
  EXPECT_EQ(ProgramFileName(d, "only", false, load), "only.bas");
  EXPECT_EQ(ProgramFileName(d, "none", false, load), "none");
  EXPECT_EQ(ProgramFileName(d, "x.sh", false, load), "x.sh");
}

// --- CODE ------------------------------------------------------------------------

TEST(LoadCode, StartLengthAndFileKindDecideTheBlock) {
  TempDir dir;
  Write(dir / "pic.scr", CountingBytes(6912));
  Write(dir / "raw.bin", CountingBytes(300));
  Write(dir / "big.tvc", BlockFile(3, "big", 10000, 30000, CountingBytes(10000)));
  Write(dir / "shot.tvc", BlockFile(3, "shot", 6912, 16384, CountingBytes(6912)));
  Write(dir / "cut.tvc", BlockFile(3, "cut", 500, 30000, CountingBytes(100)));
  // A start or length of 0 means that the command did not give it. The block then takes it from
  // the file's header, for a .scr from the screen (16384, 6912), and for a raw file the length
  // from its size; a raw file has no start of its own, hence the report.
  struct Case {
    const char* file;
    uint16_t start, length;
    const char* report;  // empty: loaded
    uint16_t wantStart, wantLength;
  } cases[] = {
      {"pic.scr", 0, 0, "", 16384, 6912},
      {"raw.bin", 0, 0, "Address not specified", 0, 0},
      {"raw.bin", 40000, 0, "", 40000, 300},
      {"raw.bin", 40000, 400, "File too small", 0, 0},
      {"big.tvc", 60000, 0, "", 60000, 5536},
      {"big.tvc", 0, 0, "", 30000, 10000},
      {"shot.tvc", 40000, 100, "", 40000, 100},
      {"shot.tvc", 40000, 9000, "File too small", 0, 0},
      {"cut.tvc", 0, 0, "File too small", 0, 0},
  };
  // A block may not run past the end of memory: big.tvc at 60000 has room for 65536 - 60000 = 5536
  // of its 10000 bytes and is cut to that. Too few bytes, by contrast, is an error, whether the
  // command or the file's header asks for them.
  for (const Case& k : cases) {
    BackEndBench b;
    b.Request(3, "x", k.start, k.length);
    FileContext c = b.Context((dir / k.file).string());
    const LoadResult r = LoadCodeFile(c);
    const std::string where = std::string(k.file) + " " + std::to_string(k.start) + "," + std::to_string(k.length);
    if (*k.report) {
      EXPECT_EQ(r, LoadResult::Reported) << where;
      EXPECT_EQ(b.ReportText(), k.report) << where;
      continue;
    }
    ASSERT_EQ(r, LoadResult::Ready) << where;
    EXPECT_EQ(b.transfer.TransferHeader[0], 3) << where;
    EXPECT_EQ(HeaderWord(b, 13), k.wantStart) << where;
    EXPECT_EQ(HeaderWord(b, 11), k.wantLength) << where;
    ASSERT_EQ(b.transfer.TransferData.size(), k.wantLength) << where;
    EXPECT_EQ(b.transfer.TransferData[0], CountingBytes(1)[0]) << where;
    // The request asked for "x". After the load it carries the name made from the file, whatever
    // had been typed.
    EXPECT_EQ(b.RequestedName(), HeaderNameFromFile(k.file)) << where;
  }
}

TEST(LoadCode, CancelledDialogOffersScreensOnlyWithAnAddress) {
  BackEndBench b;
  b.Request(3, "", 0, 0);
  FileContext c = b.Context("");
  EXPECT_EQ(LoadCodeFile(c), LoadResult::Reported);
  EXPECT_EQ(b.ReportText(), "CODE Load cancelled");
  b.Request(3, "", 16384, 6912);
  FileContext c2 = b.Context("");
  // The result does not matter here. The call is made for its dialog, which must offer more
  // filters than the first one because a start and a length are given.
  LoadCodeFile(c2);
  ASSERT_EQ(b.ui.dialogs.size(), 2u);
  EXPECT_LT(b.ui.dialogs[0].Filters.size(), b.ui.dialogs[1].Filters.size());
}

// --- Arrays ------------------------------------------------------------------------

TEST(LoadArray, TypeLengthAndTheFilesOwnName) {
  TempDir dir;
  // The high byte of the fourth argument is the array's name as BASIC stores it: 0x81 is the
  // number array a and 0xC1 the character array a$. The first argument is the header type, 1 for
  // numbers and 2 for characters.
  Write(dir / "nums.tvd", BlockFile(1, "nums", 8, 0x8100, CountingBytes(8)));
  Write(dir / "chars.tvd", BlockFile(2, "chars", 5, 0xC100, CountingBytes(5)));
  Write(dir / "short.tvd", BlockFile(1, "short", 50, 0x8100, CountingBytes(8)));
  Write(dir / "tiny.tvd", Bytes("\x01\x02"));

  BackEndBench b;
  b.Request(1, "list", 0, 0);
  FileContext c = b.Context((dir / "nums.tvd").string());
  ASSERT_EQ(LoadNumberArrayFile(c), LoadResult::Ready);
  EXPECT_EQ(b.transfer.TransferData, CountingBytes(8));
  EXPECT_EQ(HeaderWord(b, 13), 0x8100);
  // The typed name differs from the file's: the file's own name answers.
  EXPECT_EQ(b.RequestedName(), "nums      ");

  BackEndBench any;
  any.Request(2, "", 0, 0);
  FileContext ca = any.Context((dir / "chars.tvd").string());
  ASSERT_EQ(LoadCharArrayFile(ca), LoadResult::Ready);
  // The first byte of a requested name is 0xFF when any name will do. It must stay so, unlike a
  // typed name, which is replaced by the file's.
  EXPECT_EQ(any.m.Memory[BackEndBench::kRequest + 1], 0xFF);  // LOAD "" DATA takes any name

  // The three files fail at different checks: a type of 2 where 1 is wanted, a header stating 50
  // bytes with 8 present, and a file of 2 bytes that cannot hold the 17-byte header.
  for (auto [file, report] : {std::pair{"chars.tvd", "Wrong Var Type"}, {"short.tvd", "File too small"},
                              {"tiny.tvd", "File too small"}}) {
    BackEndBench w;
    FileContext cw = w.Context((dir / file).string());
    EXPECT_EQ(LoadNumberArrayFile(cw), LoadResult::Reported) << file;
    EXPECT_EQ(w.ReportText(), report) << file;
  }
}

// --- Saving ------------------------------------------------------------------------

namespace {

// The machine to be saved is areas.m, not the m inherited from BackEndBench. Checks on the CPU,
// the memory or the report must therefore use areas.m, and Context hides the inherited one to hand
// that machine to the back-end.
struct SaveBench : BackEndBench {
  talvoc::testing::BasicAreas areas;
  SaveBench() {
    areas.Layout(talvoc::testing::TypedLine(10, "PRINT \"hi\"") + talvoc::testing::TypedLine(20, "GO TO 10"), "", "");
  }
  FileContext Context(const std::string& name, bool fromProgram = false) {
    transfer.TransferFileName = name;
    FileContext c{areas.m, transfer, tape, settings, ui, host};
    c.nameFromProgram = fromProgram;
    return c;
  }
  // The SAVE's header block.
  void Header(uint8_t type, uint16_t length, uint16_t p1) {
    // With no data BlockFile returns just the 17 header bytes, which is what SAVE prepares; the
    // length in it describes bytes that are still in the machine's memory.
    auto h = BlockFile(type, "", length, p1, {});
    transfer.TransferHeader = h;
  }
};

}  // namespace

TEST(SaveProgram, WritesBasTextWithRecentFileAndChecksum) {
  TempDir dir;
  SaveBench s;
  s.Header(0, 0, 10);
  FileContext c = s.Context((dir / "prog").string());
  ASSERT_TRUE(SaveProgramFile(c));
  const std::string text = ReadFileText(dir / "prog.bas");
  EXPECT_NE(text.find("Auto 10"), std::string::npos);
  EXPECT_NE(text.find("  10 PRINT \"hi\""), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this requires the
  // checksum to be the first line of the file.
  EXPECT_EQ(text.rfind("Check ", 0), 0u);
  EXPECT_EQ(s.settings.MRUList, std::vector<std::string>{(dir / "prog.bas").string()});
  // The checksum kept in the settings is what AskSaveChanges compares later; after a good save it
  // must match the program in memory.
  EXPECT_EQ(s.settings.SavedChecksum, basic::ProgramChecksum(s.areas.m));
  EXPECT_EQ(s.host.edits, 1);
  EXPECT_EQ(text.find("#Note"), std::string::npos);

  SaveBench noted;
  noted.host.notes = {"check the loop", "10:1 PRINT"};
  noted.Header(0, 0, 10);
  FileContext cn = noted.Context((dir / "noted").string());
  ASSERT_TRUE(SaveProgramFile(cn));
  EXPECT_NE(ReadFileText(dir / "noted.bas").find("#Note 00000000 check the loop\r\n#Note 00000000 10:1 PRINT\r\n"),
            std::string::npos);

  SaveBench backup;
  backup.Header(0, 0, 32768);
  // An autoback name is written like any other .bas file but is no save by the user: it must not
  // enter the recent files or become the project.
  FileContext cb = backup.Context((dir / "autoback3.bas").string());
  ASSERT_TRUE(SaveProgramFile(cb));
  EXPECT_TRUE(fs::exists(dir / "autoback3.bas"));
  EXPECT_TRUE(backup.settings.MRUList.empty());
  EXPECT_TRUE(backup.host.projectNames.empty());
}

// A save that could not be written is not a save.
TEST(SaveProgram, FailedWriteChangesNothingAndReportsFailure) {
  TempDir dir;
  // The folder "missing" is not created, so each of the three writers fails at the disk. The
  // settings must then be as before: a new checksum would make an unsaved program look saved.
  for (const char* name : {"missing/prog.bas", "missing/prog.sna", "missing/prog.z80"}) {
    SaveBench s;
    s.Header(0, 0, 32768);
    s.settings.SavedChecksum = 1234;
    s.settings.SnapshotSaveMode = ssAlways48k;
    FileContext c = s.Context((dir / name).string());
    EXPECT_FALSE(SaveProgramFile(c)) << name;
    EXPECT_TRUE(c.reportRaised) << name;
    EXPECT_EQ(s.areas.m.CPU.PC, 0x0806) << name;
    EXPECT_EQ(BackEndBench::ReportTextOf(s.areas.m), "Save Failed") << name;
    EXPECT_TRUE(s.settings.MRUList.empty()) << name;
    EXPECT_EQ(s.settings.SavedChecksum, 1234u) << name;
  }
}

TEST(SaveProgram, SnapshotsHoldTheProgram) {
  TempDir dir;
  for (const char* name : {"p.sna", "p.z80"}) {
    SaveBench s;
    s.settings.SnapshotSaveMode = ssAlways48k;
    FileContext c = s.Context((dir / name).string());
    ASSERT_TRUE(SaveProgramFile(c)) << name;
    auto file = platform::ReadWholeFile(dir / name);
    ASSERT_TRUE(file);
    // A .z80 is first unpacked to the layout of a .sna, so both formats pass through the same
    // extraction. Data holds the program followed by its variables and is cut at ProgramLength
    // before the comparison.
    std::vector<uint8_t> sna = std::string(name).ends_with(".z80") ? *ReadZ80File(*file) : *file;
    auto program = SnaToProgram(*Sna48View(sna));
    ASSERT_TRUE(program) << name;
    EXPECT_EQ(Text(program->Data).substr(0, program->ProgramLength), s.areas.Program()) << name;
  }
}

// A 48K snapshot warns about the RAM disk only when it holds files to lose.
TEST(SaveProgram, A48KSnapshotWarnsOnlyAboutRamDiskFiles) {
  TempDir dir;
  for (const bool withFiles : {false, true}) {
    SaveBench s;
    s.settings.SnapshotSaveMode = ssAlways48k;
    s.areas.m.Rom128Loaded = 1;
    s.areas.m.InitRamDisk();  // the catalogue exists, empty
    // One catalogue entry, as the 128K ROM leaves SFNEXT when it pages out
    // (48K BASIC's printer buffer at 5B83h says nothing).
    if (withFiles) PutWord(s.areas.m.Rom128Page() + 0x83, 0xEBEC - 20);
    // The same address in ordinary memory is set to 0, so a warning that looked there and not in
    // the 128K ROM's page would give the same answer in both rounds. An entry takes 20 bytes and
    // the catalogue grows downwards from 0xEBEC.
    s.areas.m.PutWord(0x5B83, 0);
    FileContext c = s.Context((dir / "p.sna").string());
    ASSERT_TRUE(SaveProgramFile(c));
    EXPECT_EQ(s.ui.messages.size(), withFiles ? 1u : 0u) << withFiles;
  }
}

TEST(SaveCode, RawOrWithHeaderByExtension) {
  TempDir dir;
  SaveBench s;
  for (int i = 0; i < 10; ++i) s.areas.m.Memory[40000 + i] = static_cast<uint8_t>(i + 1);
  s.Header(3, 10, 40000);
  FileContext c = s.Context((dir / "scr.bin").string());
  ASSERT_TRUE(SaveCodeFile(c));
  EXPECT_EQ(ReadFileText(dir / "scr.bin"), Text(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  s.Header(3, 10, 40000);
  FileContext c2 = s.Context((dir / "shot").string());
  ASSERT_TRUE(SaveCodeFile(c2));
  const std::string tvc = ReadFileText(dir / "shot.tvc");
  // With no extension given the file becomes a .tvc: 17 header bytes and the 10 bytes of code. The
  // .bin above holds the code alone.
  ASSERT_EQ(tvc.size(), 27u);
  EXPECT_EQ(tvc.substr(1, 10), "shot      ");
  EXPECT_EQ(tvc.substr(17), ReadFileText(dir / "scr.bin"));

  // A block running past 65535 wraps to 0 as the ROM's own SAVE would.
  s.areas.m.Memory[0xFFFF] = 0x77;
  s.areas.m.Memory[0] = 0x66;
  s.Header(3, 2, 0xFFFF);
  FileContext c3 = s.Context((dir / "wrap.bin").string());
  ASSERT_TRUE(SaveCodeFile(c3));
  EXPECT_EQ(ReadFileText(dir / "wrap.bin"), "\x77\x66");
}

TEST(SaveArray, NameGetsTvdAndBecomesTheHeaderName) {
  TempDir dir;
  SaveBench s;
  // For an array the word at 13 of the header holds its name, not an address, so the place of the
  // data comes from IX.
  s.areas.m.CPU.IX = 50000;
  for (int i = 0; i < 4; ++i) s.areas.m.Memory[50000 + i] = static_cast<uint8_t>(0x40 + i);
  s.Header(1, 4, 0x8100);
  FileContext c = s.Context((dir / "list.txt").string());
  ASSERT_TRUE(SaveArrayFile(c));
  const std::string tvd = ReadFileText(dir / "list.txt.tvd");
  ASSERT_EQ(tvd.size(), 21u);
  // .txt is not an array type, so .tvd is added after it. The header name is what stands before
  // the added extension, padded to ten characters.
  EXPECT_EQ(tvd.substr(1, 10), "list.txt  ");
  EXPECT_EQ(tvd.substr(17), "\x40\x41\x42\x43");
}

TEST(SaveFiles, ProgramNamesLeavingTheFolderAreNotWrittenBlindly) {
  TempDir dir;
  SaveBench s;
  s.Header(3, 10, 40000);
  // The path is absolute and marked as coming from the running program, so the SAVE must ask
  // first. Only the last part of the name is proposed, and as the dialog is cancelled nothing may
  // be written.
  FileContext c = s.Context((dir / "outside.bin").string(), true);
  EXPECT_FALSE(SaveCodeFile(c));
  EXPECT_FALSE(fs::exists(dir / "outside.bin"));
  ASSERT_EQ(s.ui.dialogs.size(), 1u);
  EXPECT_TRUE(s.ui.dialogs[0].Save);
  EXPECT_EQ(s.ui.dialogs[0].FileName, "outside.bin");
  EXPECT_FALSE(c.reportRaised);  // a cancelled SAVE ends normally
}

TEST(SaveProgramAs, AutostartOptionAndUntitled) {
  TempDir dir;
  for (bool autostart : {false, true}) {
    SaveBench s;
    s.settings.Opt_Autostart = autostart;
    FileContext c = s.Context("");
    ASSERT_TRUE(SaveProgramAs(c, (dir / "as.bas").string()));
    // The comparison is true exactly when the Auto line is found, so one statement covers both
    // rounds: the line must be there with the option on and absent with it off.
    EXPECT_EQ(ReadFileText(dir / "as.bas").find("Auto 1\r\n") != std::string::npos, autostart);
    EXPECT_FALSE(c.reportRaised);
  }
  SaveBench s;
  FileContext c = s.Context("");
  // "Untitled" stands for a project without a file, so the user is asked for a name and no file
  // called Untitled is written. Cancelling gives false without a report, as no BASIC command is
  // waiting for one.
  EXPECT_FALSE(SaveProgramAs(c, "Untitled"));
  ASSERT_EQ(s.ui.dialogs.size(), 1u);
  EXPECT_EQ(s.ui.dialogs[0].Title, "Save BASIC Program");
  EXPECT_EQ(s.areas.m.CPU.PC, 0);  // no report raised into the machine
}

TEST(AskSaveChanges, AsksOnlyForRealChanges) {
  SaveBench s;
  s.settings.SavedChecksum = basic::ProgramChecksum(s.areas.m);
  FileContext c = s.Context("");
  EXPECT_TRUE(AskSaveChanges(c));
  EXPECT_TRUE(s.ui.questions.empty());

  // A line edited in the listing and not entered is a change.
  s.host.lineEdited = true;
  s.ui.answer = MessageResult::No;
  // The result says whether the caller may go on. No gives true, because the user accepts the
  // loss.
  EXPECT_TRUE(AskSaveChanges(c));
  ASSERT_EQ(s.ui.questions.size(), 1u);
  EXPECT_EQ(s.ui.questions[0].text, "Save changes to project \r'Untitled'?");
  EXPECT_EQ(s.ui.questions[0].caption, "Save changes?");

  s.host.lineEdited = false;
  s.settings.SavedChecksum = 99;
  s.ui.answer = MessageResult::Cancel;
  // Cancel gives false, and the caller must stop what it was about to do. The stored checksum
  // stays at 99, so the change is asked about again next time.
  EXPECT_FALSE(AskSaveChanges(c));
  EXPECT_EQ(s.settings.SavedChecksum, 99u);

  // Without program text there is nothing to save. No question may be added to the two already
  // asked, although the checksums still differ.
  s.host.programText = false;
  EXPECT_TRUE(AskSaveChanges(c));
  EXPECT_EQ(s.ui.questions.size(), 2u);
}

// The text of a tape entry's program comes without touching memory.
TEST(SaveProgramBlock, EntryTextWithVariablesAndNoMemoryChange) {
  const std::string program = talvoc::testing::TypedLine(10, "PRINT a");
  const std::string vars("\x61\x00\x00\x07\x00\x00", 6);
  // The entry's data is the program followed by its variables, and the program's own size tells
  // where the one ends and the other begins. The six bytes set a to 7.
  std::string image = program + vars;
  auto entry = MakeProgramTapeEntry("p", 10, std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()),
                                    static_cast<uint16_t>(program.size()));
  ASSERT_TRUE(entry);
  SaveBench s;
  // This is a copy of the whole memory, taken before the call, so the comparison finds any byte
  // that the conversion changed.
  const auto before = s.areas.m.Memory;
  TempDir dir;
  s.ui.dialogAnswer = {true, {(dir / "block").string()}, 0};
  FileContext c = s.Context("");
  ASSERT_TRUE(SaveProgramBlock(c, *entry));
  EXPECT_EQ(s.areas.m.Memory, before);
  const std::string text = ReadFileText(dir / "block.bas");
  EXPECT_NE(text.find("Auto 10"), std::string::npos);
  EXPECT_NE(text.find("  10 PRINT a"), std::string::npos);
  EXPECT_NE(text.find("Var a: Num = 7"), std::string::npos) << text;
}

TEST(DumpText, FileNameRule) {
  // A name already ending in .txt, in either case, is used as it stands; any other keeps its
  // extension and gets the suffix, so the text does not take the name of the tape it came from.
  EXPECT_EQ(DumpTextFileName("game.tap"), "game.tap_BASIC.txt");
  EXPECT_EQ(DumpTextFileName("list.TXT"), "list.TXT");
}

// --- Hostile files -------------------------------------------------------------------

TEST(LoadFilesFuzz, MutatedCodeDataAndBasFilesNeverCrash) {
  // Many small files: in memory when the system offers a folder there.
  std::error_code ec;
  const fs::path shm = "/dev/shm";
  // The process number in the folder name keeps test runs at the same time from overwriting each
  // other's files. The error_code form of is_directory returns false on failure where the other
  // would throw.
  const fs::path dir = (fs::is_directory(shm, ec) ? shm : fs::temp_directory_path()) /
                       ("talvoc_fuzz_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::vector<uint8_t> tvc = BlockFile(3, "c", 200, 30000, CountingBytes(200));
  const std::vector<uint8_t> tvd = BlockFile(1, "d", 11, 0x8100, CountingBytes(11));
  const std::vector<uint8_t> bas =
      Bytes("Check 00000000\r\nAuto 10\r\n#Note hi\r\n  10 PRINT \"a\\{i2}b\";1.5: GO TO @x\r\n@x:\r\n  20 REM \\\r\n more\r\na$ = \"x\"\r\nb(2) = 1,2\r\n");
  std::mt19937 rng(42);
  const int rounds = test::FuzzRounds(300);
  for (int i = 0; i < rounds; ++i) {
    // The seed is fixed, so the same mutations come up in each run and a failure can be repeated.
    // Adding or removing a draw from rng shifts all the inputs after it.
    const std::vector<uint8_t> inputs[] = {test::Mutate(tvc, rng), test::Mutate(tvd, rng), test::Mutate(bas, rng)};
    WriteQuick(dir / "f.tvc", inputs[0]);
    WriteQuick(dir / "f.tvd", inputs[1]);
    WriteQuick(dir / "f.bas", inputs[2]);
    BackEndBench b;
    // About one round in three asks for a random length; the others pass 0 and leave it to the
    // file. The start is random, so blocks often reach the end of memory.
    b.Request(3, "", static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng() % 3 ? 0 : rng()));
    FileContext c1 = b.Context((dir / "f.tvc").string());
    // A refusal is a good outcome for a damaged file. Once a loader says Ready, though, the stated
    // length must match the data, and a CODE block must end at or below 65536.
    if (LoadCodeFile(c1) == LoadResult::Ready) {
      EXPECT_EQ(b.transfer.TransferData.size(), HeaderWord(b, 11));
      EXPECT_LE(HeaderWord(b, 13) + b.transfer.TransferData.size(), 0x10000u);
    }
    FileContext c2 = b.Context((dir / "f.tvd").string());
    if (LoadNumberArrayFile(c2) == LoadResult::Ready) {
      EXPECT_EQ(b.transfer.TransferData.size(), HeaderWord(b, 11));
    }
    FileContext c3 = b.Context((dir / "f.bas").string());
    if (LoadProgramFile(c3) == LoadResult::Ready) {
      EXPECT_EQ(b.transfer.TransferData.size(), HeaderWord(b, 11));
    }
  }
  fs::remove_all(dir, ec);
}

// A line record of length 0 (a POKE makes one; so does this 29-byte tape) is
// written by every writer of the listing as the ROM's LIST shows it: up to
// its 13, the next record's four bytes taken for its text. No line after it
// is lost.
TEST(SaveProgram, ZeroLengthLineRecordIsWrittenAsListShowsIt) {
  TempDir dir;
  // Header block "zero" (program, 4 bytes, no autostart), then its data: line
  // 10 with a body of length 0.
  std::vector<uint8_t> tap = {19, 0, 0, 0, 'z', 'e', 'r', 'o', ' ', ' ', ' ', ' ', ' ', ' ', 4, 0, 0, 0x80, 4, 0, 0,
                              6, 0, 0xFF, 0, 10, 0, 0, 0};
  for (size_t at : {size_t{20}, tap.size() - 1}) {
    // The check byte is the XOR of its block from the flag byte on, without the two length bytes
    // in front. The first block runs from 2 to 19 with its check at 20, the second from 23 to 27
    // with its check at 28: 0xFF XOR 10 is 0xF5.
    const size_t from = at == 20 ? 2 : 23;
    uint8_t x = 0;
    for (size_t i = from; i < at; ++i) x ^= tap[i];
    tap[at] = x;
  }
  ASSERT_EQ(tap.size(), 29u);
  Write(dir / "zero.tap", tap);
  RecordingUi ui;
  auto entries = ReadTapeImageFile(ui, (dir / "zero.tap").string(), tap);
  ASSERT_TRUE(entries);
  // The header block and the data block make one entry.
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(ProgramEntryToBasText((*entries)[0], nullptr), "  10 \r\n");

  // In memory, after a good line: Save and -dumptxt write lines 10 and 20.
  SaveBench s;
  s.areas.Layout(talvoc::testing::TypedLine(10, "PRINT 1") + std::string("\0\x14\0\0", 4) +
                     talvoc::testing::TypedLine(30, "STOP"),
                 "", "");
  s.Header(0, 0, 0x8000);
  FileContext c = s.Context((dir / "saved").string());
  ASSERT_TRUE(SaveProgramFile(c));
  const std::string listed = "  10 PRINT 1\r\n  20 \\#000\\#030\\#002\\#000 STOP\r\n";
  const std::string text = ReadFileText(dir / "saved.bas");
  // The saved file also has a Check line and whatever else a .bas carries, so the listing is only
  // searched for in it. The dump must be equal to it, with nothing before or after.
  EXPECT_NE(text.find(listed), std::string::npos) << text;
  std::vector<std::string> logged;
  ASSERT_TRUE(WriteListingText(s.areas.m, (dir / "dump.txt").string(), 0x8000, ui,
                               [&](std::string_view line) { logged.emplace_back(line); }));
  EXPECT_EQ(ReadFileText(dir / "dump.txt"), listed);
  // No one is there to answer: what the text does not hold is logged.
  EXPECT_EQ(logged, std::vector<std::string>{(dir / "dump.txt").string() +
                                             ": A .bas file cannot hold every byte of this program: line 20 will "
                                             "not come back as it is."});
}
