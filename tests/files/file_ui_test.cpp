/*
 * Checks how a mask of file types becomes the filter list of a file dialog, and which name the
 * dialog call hands back. RecordingUi plays the user: a test sets dialogAnswer (accepted, paths,
 * filter index) and answer, calls FileDialog, then reads the recorded dialogs and questions. One
 * RecordingUi serves several calls in a row, so the order of the steps matters: an answer stays
 * set until it is replaced, and the folder remembered from one call decides where a later one
 * opens.
 */
#include "files/file_ui.h"

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "test_util.h"

using namespace talvoc;
using talvoc::test::RecordingUi;
using talvoc::test::TempDir;

namespace {
std::vector<std::string> Descriptions(uint32_t mask) {
  std::vector<std::string> d;
  for (const FileFilter& f : BuildFileFilters(mask)) d.push_back(f.Description);
  return d;
}
}  // namespace

TEST(FileDialogFilters, ProgramMasksListTheirEntriesInTheDialogsOrder) {
  auto filters = BuildFileFilters(7);
  ASSERT_EQ(filters.size(), 6u);
  EXPECT_EQ(filters[0].Description, "All Supported Types (*.bas, *.tvs, *.sna, *.z80)");
  // The last pattern is followed by a semicolon too, so code that splits this string must expect
  // an empty last piece.
  EXPECT_EQ(filters[0].Patterns, "*.bas;*.tvs;*.sna;*.z80;");
  EXPECT_EQ(Descriptions(7), (std::vector<std::string>{
                                 "All Supported Types (*.bas, *.tvs, *.sna, *.z80)",
                                 "TalvoC Program Files (*.bas)", "TalvoC Session Snapshot (*.tvs)",
                                 "Spectrum Snapshots (*.sna, *.z80)", "Spectrum Snapshot (*.sna)",
                                 "Z80 Snapshot (*.z80)"}));
  // 71 is 64 + 7. The added bit brings the tape group and its two single types, and they stand
  // between the snapshot group and the single snapshots, not at the end.
  EXPECT_EQ(Descriptions(71), (std::vector<std::string>{
                                  "All Supported Types (*.bas, *.tvs, *.sna, *.z80, *.tap, *.tzx)",
                                  "TalvoC Program Files (*.bas)", "TalvoC Session Snapshot (*.tvs)",
                                  "Spectrum Snapshots (*.sna, *.z80)",
                                  "Spectrum Tape Images (*.tap, *.tzx)", "Simple tape image (*.tap)",
                                  "Enhanced Tape Image File (*.tzx)", "Spectrum Snapshot (*.sna)",
                                  "Z80 Snapshot (*.z80)"}));
  // A mask of one type gets no "All Supported Types" entry, and neither does one type joined with
  // ftAll.
  EXPECT_EQ(Descriptions(16), (std::vector<std::string>{"TalvoC variable DATA Files (*.tvd)"}));
  EXPECT_EQ(Descriptions(ftCode | ftAll),
            (std::vector<std::string>{"TalvoC CODE Files (*.tvc)", "All Files (*.*)"}));
}

TEST(FileDialog, SaveAddsTheChosenTypesExtensionAndAsksBeforeOverwriting) {
  TempDir dir;
  RecordingUi ui;
  ui.dialogAnswer = {true, {(dir / "foo").string()}, 1};  // "TalvoC CODE Files"
  EXPECT_EQ(FileDialog(ui, "Save CODE Block", ftCode | ftAll | ftScreen, "", true, false),
            (dir / "foo.tvc").string());
  EXPECT_EQ(ui.dialogs.back().StartFolder, ".");
  ui.dialogAnswer.FilterIndex = 3;  // "All Files"
  EXPECT_EQ(FileDialog(ui, "Save CODE Block", ftCode | ftAll | ftScreen, "", true, false),
            (dir / "foo").string());
  // The program dialog's "All Supported Types" adds ".bas".
  ui.dialogAnswer.FilterIndex = 0;
  EXPECT_EQ(FileDialog(ui, "Save BASIC Program", 7, "/x/y/z.bas", true, false),
            (dir / "foo.bas").string());
  EXPECT_EQ(ui.dialogs.back().StartFolder, "/x/y");

  // The answer is still "foo" with filter 0 while the file on disk is foo.bas, so the question
  // comes only if existence is checked after the extension is added.
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "foo.bas", std::string_view("10 REM")));
  ui.answer = MessageResult::No;
  EXPECT_EQ(FileDialog(ui, "Save BASIC Program", 7, "", true, false), "");
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0].text, "File foo.bas already exists.\rAre you sure you want to overwrite it?");
  EXPECT_EQ(ui.questions[0].caption, "Overwrite file?");
  ui.answer = MessageResult::Yes;
  EXPECT_EQ(FileDialog(ui, "Save BASIC Program", 7, "", true, false), (dir / "foo.bas").string());
}

// A dialog opens in the folder last used for its kind of file (the first
// type it offers), whatever folder its caller names; other kinds keep
// theirs, and a cancelled dialog changes nothing.
TEST(FileDialog, OpensInTheFolderLastUsedForItsKind) {
  RecordingUi ui;
  ui.dialogAnswer = {true, {"/tapes/a.tap"}, 0};
  FileDialog(ui, "Open Tape File", ftTape, "", false, false);
  EXPECT_EQ(ui.dialogs.back().StartFolder, ".");
  ui.dialogAnswer = {true, {"/progs/p.bas"}, 0};
  FileDialog(ui, "Load BASIC Program", 71, "/session/s.bas", false, false);
  EXPECT_EQ(ui.dialogs.back().StartFolder, "/session");
  // An empty answer is a cancel, so the folders expected from here on stem from the two accepted
  // calls above. Masks 71 and 7 share /progs because both offer programs first.
  ui.dialogAnswer = {};
  FileDialog(ui, "Insert From Tape File", ftTape, "/session/s.bas", false, false);
  EXPECT_EQ(ui.dialogs.back().StartFolder, "/tapes");
  FileDialog(ui, "Save BASIC Program", 7, "/session/s.bas", true, false);
  EXPECT_EQ(ui.dialogs.back().StartFolder, "/progs") << "programs are opened and saved in one folder";
  FileDialog(ui, "Save CODE Block", ftCode | ftAll, "/session/s.bas", true, false);
  EXPECT_EQ(ui.dialogs.back().StartFolder, "/session");
  FileDialog(ui, "Open Tape File", ftTape, "", false, false);
  EXPECT_EQ(ui.dialogs.back().StartFolder, "/tapes");
}

TEST(FileDialog, CancelGivesAnEmptyNameAndSeveralFilesComeBackNulSeparated) {
  RecordingUi ui;
  EXPECT_EQ(FileDialog(ui, "Open BINARY File", ftAll, "", false, true), "");
  FileUi defaultUi;  // shows nothing and cancels
  EXPECT_EQ(FileDialog(defaultUi, "Load BASIC Program", 71, "", false, false), "");
  ui.dialogAnswer = {true, {"/d/a.bin", "/d/b.bin"}, 0};
  // The folder comes first, then the names, each part ended by a NUL: 2+1 + 5+1 + 5+1 = 15 bytes.
  // The length is passed because a plain C string would end at the first NUL.
  EXPECT_EQ(FileDialog(ui, "Open BINARY File", ftAll, "", false, true),
            std::string("/d\0a.bin\0b.bin\0", 15));
  ui.dialogAnswer = {true, {"/d/a.bin"}, 0};
  // A single file comes back as a plain full path even where several may be chosen, so a caller
  // has to handle both forms.
  EXPECT_EQ(FileDialog(ui, "Open BINARY File", ftAll, "", false, true), "/d/a.bin");
}
