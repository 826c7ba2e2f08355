// The Options dialog and the Tape Image Builder with its dialogs, as the
// user meets them in the running program.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QTabWidget>
#include <QTabBar>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "desktop_fixture.h"
#include "core/booted_spectrum.h"
#include "files/tape_edit.h"
#include "files/tape_image.h"
#include "ide/listing_text.h"
#include "ide/single_instance.h"
#include "ide/syntax_colours.h"
#include "ide/ui/add_code_window.h"
#include "ide/ui/binary_window.h"
#include "ide/ui/colours_window.h"
#include "ide/ui/mem_manager_form.h"
#include "ide/ui/options_window.h"
#include "ide/ui/tape_block_dialogs.h"
#include "ide/ui/tape_window.h"
#include "platform/file_io.h"
#include "ui/ide_services.h"

namespace talvoc::test {
namespace {

namespace fs = std::filesystem;

class SettingsWindows : public Desktop {
 protected:
  template <typename T>
  T* Form(const char* name) {
    return ui::TApplication::Instance().FindAs<T>(QString::fromLatin1(name));
  }
  ui::TOptionsWindow* Options() { return Form<ui::TOptionsWindow>("OptionsWindow"); }
  template <typename T>
  T* Control(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
  }
};

// Settings unlike the defaults, each in its range.
void Unusual(Settings& s) {
  s.Opt_AutoLoadSession = true;
  s.Opt_ShowingSyntax = false;
  s.Opt_AutoList = false;
  s.Opt_Predictive = false;
  s.Opt_SyntaxHightlight = false;
  s.Opt_IndentSize = 6;
  s.Opt_AllowMultipleInstances = false;
  s.Opt_GraphicsMethod = 2;
  s.Opt_AutoBracket = 1;
  s.Opt_OverwriteProtect = true;
  s.Opt_ProtectNewOnly = true;
  s.Opt_Language = "Deutsch";
  s.Opt_FontScale = 3;
  s.ErrorNotify[5] = false;
  s.ErrorNotify[43] = false;
  s.Opt_CursorToError = false;
  s.Opt_SavePrinting = false;
  s.Opt_FastPrinting = false;
  s.Opt_64Colours = false;
  s.Opt_KMouse = false;
  s.Opt_FastResets = false;
  s.Opt_MaintainAspect = false;
  s.Opt_IntegerScaling = true;
  s.Opt_8BitStretch = false;
  s.Opt_RenderMethod = 1;
  s.Opt_FrameSkip = 7;
  s.Opt_AutoFrameSkip = false;
  s.Opt_Scanlines = true;
  s.Opt_ClipCorners = true;
  s.Opt_SoundEnabled = false;
  s.Opt_EditorSounds = false;
  s.Opt_KeyClick48k = false;
  s.Opt_SoundVolume = 1200;
  s.Opt_SoundFrequency = 22050;
  s.Opt_SoundBits = 8;
  s.Opt_SoundStereo = 0;
  s.Opt_NumSoundBuffers = 12;
  s.Opt_SoundLatency = 3;
  s.Opt_z80Version = 1;
  s.SnapshotSaveMode = ssAlways128k;
  s.Opt_SavePretty = true;
  s.Opt_LoadAutoStart = true;
  s.Opt_Autostart = true;
  s.Opt_ShowNotes = false;
  s.Opt_TapeRewind = false;
  s.Opt_AutoBackup = false;
  s.Opt_ExternalExec = "/usr/bin/true";
}

// Shown through the main window's Options command and closed by "Okay" at
// once, the dialog gives every setting back as it found it.
TEST_F(SettingsWindows, OptionsOkayKeepsEverySetting) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  Unusual(settings);
  settings.Opt_DSoundSynch = Main().Options().Opt_DSoundSynch;  // the sound output may hold it
  M().FrameTStates = M().UserFrameTStates = 80000;
  const Settings before = settings;
  ui::TOptionsWindow* options = Options();
  ASSERT_TRUE(options);
  ASSERT_TRUE(CheckWhenShown(options, [&] { Main().MenuItemClick(44, nullptr); }, [&] {
    EXPECT_EQ(Control<QComboBox>(options, "ComboBox7")->currentText().toStdString(), "Deutsch");
    options->Okay();
  }));
  Settings after = settings;
  after.Opt_SoundEnabled = before.Opt_SoundEnabled;  // no sound device here: sound switches itself off
  after.Opt_DSoundSynch = before.Opt_DSoundSynch;
  EXPECT_TRUE(after == before);
  EXPECT_EQ(settings.Opt_Language, "Deutsch");
  EXPECT_EQ(M().FrameTStates, 80000u);
  EXPECT_EQ(M().UserFrameTStates, 80000u);
  // The sound buffer trackbar offers the range the settings reader allows.
  auto* buffers = Control<QSlider>(options, "TrackBar5");
  EXPECT_EQ(buffers->minimum(), static_cast<int>(kMinSoundBuffers));
  EXPECT_EQ(buffers->maximum(), static_cast<int>(kMaxSoundBuffers));
}

TEST_F(SettingsWindows, FiltersForceTheAspectBoxesAndSpeedButtonsSetTheLabels) {
  ASSERT_TRUE(Start());
  settings.Opt_MaintainAspect = false;
  settings.Opt_IntegerScaling = true;
  settings.Opt_RenderMethod = 0;
  ui::TOptionsWindow* options = Options();
  options->show();
  auto* method = Control<QComboBox>(options, "ComboBox2");
  auto* aspect = Control<QCheckBox>(options, "CheckBox4");
  auto* integer = Control<QCheckBox>(options, "CheckBox5");
  method->setCurrentIndex(method->findText("Scale2x"));
  EXPECT_TRUE(aspect->isChecked());
  EXPECT_TRUE(integer->isChecked());
  EXPECT_FALSE(aspect->isEnabled());
  EXPECT_FALSE(integer->isEnabled());
  method->setCurrentIndex(method->findText("None (GDI)"));
  EXPECT_FALSE(aspect->isChecked());
  EXPECT_TRUE(integer->isChecked());
  EXPECT_TRUE(aspect->isEnabled());
  EXPECT_TRUE(Control<QCheckBox>(options, "CheckBox16")->isEnabled());

  QTest::mouseClick(Control<QPushButton>(options, "Button5"), Qt::LeftButton);
  EXPECT_EQ(Control<QLabel>(options, "Label3")->text().toStdString(), "6.99 mHz");
  EXPECT_EQ(Control<QLabel>(options, "Label4")->text().toStdString(), "139776 Ts/Frame");
  QTest::mouseClick(Control<QPushButton>(options, "ButtonReset"), Qt::LeftButton);
  EXPECT_EQ(Control<QLabel>(options, "Label4")->text().toStdString(), "69888 Ts/Frame");
  EXPECT_EQ(Control<QLabel>(options, "Label6")->text().toStdString(), "1 Frame");
  options->close();
  EXPECT_EQ(M().FrameTStates, 69888u) << "Cancel stores nothing";
}

// A font folder with a 768-byte file, a 785-byte ".TVC" file and a 769-byte
// file lists two fonts; the mixed-case name opens; Cancel puts the font in
// use back.
TEST_F(SettingsWindows, FontTreePreviewAndCancel) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  const fs::path fonts = dir / "MyFonts";
  fs::create_directories(fonts / "Sub");
  ASSERT_TRUE(platform::WriteFileAtomic(fonts / "Chunky.Fnt", std::vector<uint8_t>(768, 0xFF)));
  std::vector<uint8_t> tvc(785, 0x81);
  ASSERT_TRUE(platform::WriteFileAtomic(fonts / "Sub" / "Thin.TVC", tvc));
  ASSERT_TRUE(platform::WriteFileAtomic(fonts / "odd.bin", std::vector<uint8_t>(769, 1)));
  settings.Opt_EditorFontFolder = fonts.string();
  ui::IdeServices* services = ui::Services();
  ASSERT_TRUE(services);
  const TEditorFont before = services->EditorFont();
  ui::TOptionsWindow* options = Options();
  options->show();
  ASSERT_EQ(options->Fonts().FontFileList.size(), 3u);
  EXPECT_EQ(options->Fonts().FontFileList[1], (fonts / "Chunky.Fnt").string());
  const QImage previewBefore = options->FontPreview();
  options->ChooseFont(1);
  EXPECT_NE(services->EditorFont(), before) << "the mixed-case file was read";
  EXPECT_NE(options->FontPreview(), previewBefore);
  EXPECT_TRUE(fileUi.messages.empty());
  options->close();
  EXPECT_EQ(services->EditorFont(), before);
  EXPECT_FALSE(settings.Opt_EditorCustomFont);

  // Okay keeps the font chosen, found again (letter case ignored) next time.
  options->show();
  options->ChooseFont(2);
  options->Okay();
  EXPECT_TRUE(settings.Opt_EditorCustomFont);
  EXPECT_EQ(settings.Opt_EditorFontFilename, (fonts / "Sub" / "Thin.TVC").string());
  EXPECT_NE(services->EditorFont(), before);
  options->show();
  auto* combo = Control<QComboBox>(options, "ComboBox4");
  EXPECT_EQ(combo->currentText().toStdString(), "Thin.TVC");
  options->close();
}

// The "Editor font" tree dropped down in the Options shown by its menu
// command: Escape puts it away, and so does a press elsewhere, which still
// does its own work (Cancel closes Options). A folder typed into "Font
// folder" is scanned as a browsed one is.
TEST_F(SettingsWindows, TheFontTreeLetsGoOnEscapeAndAPressElsewhere) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  const fs::path fonts = dir / "Typed";
  fs::create_directories(fonts);
  ASSERT_TRUE(platform::WriteFileAtomic(fonts / "one.chr", std::vector<uint8_t>(768, 0x18)));
  ui::TOptionsWindow* options = Options();
  ASSERT_TRUE(options);
  auto* tree = Control<QTreeWidget>(options, "TreeView1");
  ASSERT_TRUE(tree);
  bool afterEscape = true, dialogStayed = false, afterPress = true, typedScanned = false, cancelClosed = false;
  int droppedDown = 0;
  ASSERT_TRUE(CheckWhenShown(options, [&] { Main().MenuItemClick(44, nullptr); }, [&] {
    auto* pages = Control<QTabWidget>(options, "PageControl1");
    QTabBar* tabs = pages->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    auto* combo = Control<QComboBox>(options, "ComboBox4");
    auto* folder = Control<QLineEdit>(options, "Edit1");
    QTest::mouseClick(combo, Qt::LeftButton);
    droppedDown += tree->isVisible();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : tree, Qt::Key_Escape);
    afterEscape = tree->isVisible();
    dialogStayed = options->isVisible();
    QTest::mouseClick(combo, Qt::LeftButton);
    droppedDown += tree->isVisible();
    QTest::mouseClick(folder, Qt::LeftButton);
    afterPress = tree->isVisible();
    folder->selectAll();
    QTest::keyClicks(folder, QString::fromStdString(fonts.string()));
    QTest::keyClick(folder, Qt::Key_Return);
    typedScanned = options->Fonts().FontFileList.size() == 2;
    QTest::mouseClick(combo, Qt::LeftButton);
    droppedDown += tree->isVisible();
    QPushButton* cancel = Control<QPushButton>(options, "Button2");
    QTest::mouseClick(cancel, Qt::LeftButton);
    cancelClosed = !options->isVisible();
    if (options->isVisible()) {  // never left open: the test goes on
      tree->hide();
      options->close();
    }
  }));
  EXPECT_EQ(droppedDown, 3);
  EXPECT_FALSE(afterEscape) << "Escape left the tree down";
  EXPECT_TRUE(dialogStayed);
  EXPECT_FALSE(afterPress) << "a press elsewhere left the tree down";
  EXPECT_TRUE(typedScanned) << "the typed folder was not scanned";
  EXPECT_TRUE(cancelClosed) << "Cancel did not close Options";
  EXPECT_FALSE(tree->isVisible());
  EXPECT_EQ(settings.Opt_EditorFontFolder, Settings{}.Opt_EditorFontFolder) << "Cancel stores nothing";
}

// Options opens wide enough for its seven tabs to show whole, in every
// interface language.
TEST_F(SettingsWindows, OptionsShowsEveryTabWhole) {
  ASSERT_TRUE(Start());
  ui::TOptionsWindow* options = Options();
  ASSERT_TRUE(options);
  for (std::string_view language : kLanguages) {
    settings.Opt_Language = std::string(language);
    Main().OptionsApplied();
    options->show();
    QTabBar* tabs = Control<QTabWidget>(options, "PageControl1")->tabBar();
    ASSERT_EQ(tabs->count(), 7);
    // Once laid out, the tabs are whole.
    EXPECT_TRUE(WaitFor([&] { return tabs->width() >= tabs->sizeHint().width(); }, 30000)) << language;
    EXPECT_LE(tabs->tabRect(6).right(), tabs->width()) << language;
    for (QWidget* arrow : tabs->findChildren<QWidget*>()) EXPECT_FALSE(arrow->isVisible()) << language << ": scroll arrows";
    options->close();
  }
}

TEST_F(SettingsWindows, TheInstanceMarkerFollowsTheBox) {
  ASSERT_TRUE(Start());
  ui::TOptionsWindow* options = Options();
  const fs::path marker = ui::TOptionsWindow::AllowInstanceFile();
  for (bool allow : {true, false, true}) {
    options->show();
    Control<QCheckBox>(options, "CheckBox9")->setChecked(allow);
    options->Okay();
    EXPECT_EQ(fs::exists(marker), allow);
    if (allow) {
      EXPECT_EQ(fs::file_size(marker), 0u);
    }
  }
}

// "Allow Multiple Instances" shows what a start of the program does. On a
// fresh setup it is clear, and a second start of the program itself hands its
// file to this one and ends; ticked and confirmed, it stays ticked; once the
// marker that the start goes by is gone (another copy cleared the box), it
// shows clear again, also after a restart, whatever the settings file says.
TEST_F(SettingsWindows, TheMultipleInstancesBoxShowsWhatTheStartWillDo) {
  // The copies meet in a private runtime folder of the test's own.
  const fs::path run = dir / "run";
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
  ScopedEnv runtime("XDG_RUNTIME_DIR", run.string());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  const auto boxShown = [&] {
    bool ticked = false;
    ui::TOptionsWindow* options = Options();
    EXPECT_TRUE(CheckWhenShown(options, [&] { Main().Item("TalvoOptions1")->trigger(); }, [&] {
      ticked = Control<QCheckBox>(options, "CheckBox9")->isChecked();
      options->close();
    }));
    return ticked;
  };
  EXPECT_FALSE(boxShown()) << "a fresh setup";

  // The program started again with a file, as from a file manager. The file
  // loads here, its "0 OK" printed by the ROM.
  settings.ErrorNotify[0] = false;
  SingleInstance first(run);
  ASSERT_EQ(first.Acquire(), SingleInstance::Role::First);
  Main().SetInstance(&first);
  QSignalSpy opened(&Main(), &ui::TTalvoOutput::FileOpenRequested);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "game.bas", std::string("10 REM handed over\n")));
  const char* romDir = std::getenv("TALVOC_ROM_DIR");
  const fs::path program = fs::path(romDir && *romDir ? romDir : TALVOC_ROM_DIR).parent_path() / "talvoc";
  const std::string file = (dir / "game.bas").string();
  const pid_t pid = fork();
  if (pid == 0) {
    execl(program.c_str(), program.c_str(), file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = -1;
  const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20000);
  if (!ended) {
    kill(pid, SIGKILL);  // a copy of its own started: it is not left running
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(ended) << "the second start did not hand its file over";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(WaitFor([&] { return !opened.isEmpty(); }));
  EXPECT_EQ(opened.first().first().toString().toStdString(), file);
  // Its LOAD ends before the options are opened, however busy the host.
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && basic::CountProgramLines(M()) == 1; }, 30000));
  Main().SetInstance(nullptr);

  ui::TOptionsWindow* options = Options();
  ASSERT_TRUE(CheckWhenShown(options, [&] { Main().Item("TalvoOptions1")->trigger(); }, [&] {
    Control<QCheckBox>(options, "CheckBox9")->setChecked(true);
    QTest::mouseClick(Control<QPushButton>(options, "Button1"), Qt::LeftButton);
  }));
  EXPECT_TRUE(MultipleInstancesAllowed());
  EXPECT_TRUE(boxShown());
  fs::remove(ui::TOptionsWindow::AllowInstanceFile());
  EXPECT_FALSE(boxShown());
  settings.Opt_AllowMultipleInstances = true;  // written so at the exit
  ASSERT_TRUE(Restart());
  EXPECT_FALSE(boxShown()) << "after a restart";
}

// --- The tape window ------------------------------------------------------------------------

TEST_F(SettingsWindows, TapeWindowEnablingFollowsTheSelection) {
  ASSERT_TRUE(Start());
  auto* tape = Form<ui::TTapeWindow>("TapeWindow");
  ASSERT_TRUE(tape);
  TapeList& list = Main().Emu().Zx().Tapes;
  for (const char* name : {"one", "two", "three"})
    list.AddTapeEntry(*MakeCodeTapeEntry(name, 30000, std::vector<uint8_t>(4, 1)));
  Main().MenuItemClick(62, nullptr);  // Tape Creator...
  ASSERT_TRUE(tape->isVisible());
  QTreeWidget* rows = tape->List();
  ASSERT_EQ(rows->topLevelItemCount(), 3);
  EXPECT_EQ(rows->topLevelItem(0)->text(1).toStdString(), "Bytes: one CODE 30000,4");
  auto* del = Control<QPushButton>(tape, "Button2");
  auto* props = Control<QPushButton>(tape, "Button4");
  auto* up = Control<QPushButton>(tape, "BitBtn1");
  auto* down = Control<QPushButton>(tape, "BitBtn2");
  struct Case {
    int row;  // -1: none
    bool del, up, down;
  } cases[] = {{-1, false, false, false}, {0, true, false, true}, {1, true, true, true}, {2, true, true, false}};
  for (const Case& c : cases) {
    rows->clearSelection();
    if (c.row >= 0) {
      const QRect r = rows->visualItemRect(rows->topLevelItem(c.row));
      QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, r.center());
    }
    EXPECT_EQ(del->isEnabled(), c.del) << c.row;
    EXPECT_EQ(props->isEnabled(), c.del) << c.row;
    EXPECT_EQ(up->isEnabled(), c.up) << c.row;
    EXPECT_EQ(down->isEnabled(), c.down) << c.row;
    emit tape->Menu("Edit1")->aboutToShow();
    EXPECT_EQ(tape->Item("CutBlock1")->isEnabled(), c.del) << c.row;
    EXPECT_EQ(tape->Item("MoveUp1")->isEnabled(), c.up) << c.row;
    EXPECT_FALSE(tape->Item("PasteBlock1")->isEnabled());
  }
  // The down arrow moves the selected entry, which stays selected.
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->topLevelItem(0)).center());
  QTest::mouseClick(down, Qt::LeftButton);
  EXPECT_EQ(tape->Selected(), std::optional<size_t>(1));
  EXPECT_EQ(TapeEntryName(list.TapeEntries[1]), "one");
  // A double click puts the marker there.
  const QPoint third = rows->visualItemRect(rows->topLevelItem(2)).center();
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, third);
  QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, third);
  EXPECT_EQ(list.TapePosition, 2u);
  EXPECT_FALSE(rows->topLevelItem(2)->icon(0).isNull());
  EXPECT_TRUE(rows->topLevelItem(0)->icon(0).isNull());
  // Copy enables Paste.
  tape->Item("CopyBlock1")->trigger();
  emit tape->Menu("Edit1")->aboutToShow();
  EXPECT_TRUE(tape->Item("PasteBlock1")->isEnabled());
  tape->close();
}

// "Export Tap..." asks before the tape builder's tape is lost; Cancel keeps
// it. Yes writes the program alone as a tape and empties the tape again.
TEST_F(SettingsWindows, ExportTapAsksFirstAndWritesTheProgram) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  testing_rom::PutProgram(M(), {"10 PRINT 1"});
  TapeList& list = Main().Emu().Zx().Tapes;
  list.AddTapeEntry(*MakeCodeTapeEntry("keep", 30000, std::vector<uint8_t>(4, 1)));
  fileUi.answer = MessageResult::Cancel;
  Main().MenuItemClick(119, nullptr);
  ASSERT_EQ(fileUi.questions.size(), 1u);
  EXPECT_EQ(fileUi.questions[0].text.rfind("Image file already stored in Tape Creator will be lost.", 0), 0u);
  ASSERT_EQ(list.TapeEntries.size(), 1u);
  EXPECT_TRUE(fileUi.dialogs.empty());

  const std::string tap = (dir / "export.tap").string();
  fileUi.answer = MessageResult::Yes;
  fileUi.dialogAnswer = {true, {tap}, 0};
  Main().MenuItemClick(119, nullptr);
  EXPECT_TRUE(list.TapeEntries.empty());
  const auto bytes = platform::ReadWholeFile(tap);
  ASSERT_TRUE(bytes);
  const auto entries = ReadTapImage(*bytes);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(TapeEntryText(entries[0]).rfind("Program: Untitled", 0), 0u) << TapeEntryText(entries[0]);
}

// A tape of blocks not yet saved is not replaced without a question: not by
// a tape image opened from the recent files (the LOAD of File > Open), nor
// by the tape window's Open Tape Image. No keeps the blocks; Yes opens the
// image; a tape just saved or opened is replaced without asking.
TEST_F(SettingsWindows, ReplacingUnsavedTapeBlocksAsksFirst) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.ErrorNotify.fill(false);  // a LOAD that goes on ends with a report the ROM prints
  auto* tape = Form<ui::TTapeWindow>("TapeWindow");
  ASSERT_TRUE(tape);
  TapeList& list = Main().Emu().Zx().Tapes;
  const std::string other = (dir / "other.tap").string();
  const TTapeEntry program = *MakeProgramTapeEntry("other", 32768, std::vector<uint8_t>{0, 50, 2, 0, 0xEA, 13}, 6);
  ASSERT_TRUE(SaveTapeImage(fileUi, other, std::span(&program, 1)));
  tape->show();
  tape->Item("Screen1")->trigger();  // Block > Add From Current... > Screen, twice
  tape->Item("Screen1")->trigger();
  ASSERT_EQ(list.TapeEntries.size(), 2u);
  const auto asked = [&] {
    return std::count_if(fileUi.questions.begin(), fileUi.questions.end(), [](const RecordingQtUi::Message& q) {
      return q.text.rfind("The Tape Image Builder holds blocks that have not been saved.", 0) == 0;
    });
  };

  // File > Recent Files > other.tap, answered No: the LOAD stops, the blocks stay.
  Main().AddToMRUList(other);
  Main().UpdateMenu();
  fileUi.answer = MessageResult::No;
  Main().Item("Item11")->trigger();
  ASSERT_TRUE(WaitFor([&] { return asked() == 1; }, 5000)) << "no question before the tape was replaced";
  // Nothing to wait for: the blocks are still there a while later.
  QTest::qWait(200);
  EXPECT_EQ(list.TapeEntries.size(), 2u);
  EXPECT_EQ(TapeEntryText(list.TapeEntries[0]), "Bytes: Unnamed CODE 16384,6912");
  EXPECT_TRUE(fileUi.messages.empty()) << "a declined question needs no telling: " << fileUi.messages[0].text;

  // The tape window's File > Open Tape Image..., answered No, then Yes.
  fileUi.dialogAnswer = {true, {other}, 0};
  tape->Item("OpenTapeImage1")->trigger();
  EXPECT_EQ(asked(), 2);
  EXPECT_EQ(list.TapeEntries.size(), 2u);
  fileUi.answer = MessageResult::Yes;
  tape->Item("OpenTapeImage1")->trigger();
  EXPECT_EQ(asked(), 3);
  ASSERT_EQ(list.TapeEntries.size(), 1u);
  EXPECT_EQ(tape->List()->topLevelItem(0)->text(1).toStdString(), "Program: other");

  // Nothing unsaved: the opened tape, and one saved after a block was added,
  // are replaced at once.
  fileUi.answer = MessageResult::No;
  tape->Item("OpenTapeImage1")->trigger();
  tape->Item("Screen1")->trigger();
  fileUi.dialogAnswer = {true, {(dir / "saved.tap").string()}, 0};
  tape->Item("SaveImageAs1")->trigger();
  fileUi.dialogAnswer = {true, {other}, 0};
  tape->Item("OpenTapeImage1")->trigger();
  EXPECT_EQ(asked(), 3);
  EXPECT_EQ(list.TapeEntries.size(), 1u);
  tape->close();
}

// A file that gives no block is refused with a word and the tape stays as it
// was: an empty or damaged tape image opened in place of the tape, a bad TZX
// file, and a file too large for one block added from a file.
TEST_F(SettingsWindows, AFileThatGivesNoBlockIsRefusedAndTheTapeKept) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  auto* tape = Form<ui::TTapeWindow>("TapeWindow");
  ASSERT_TRUE(tape);
  TapeList& list = Main().Emu().Zx().Tapes;
  list.TapeEntries.clear();
  tape->show();
  tape->Item("Screen1")->trigger();
  ASSERT_EQ(list.TapeEntries.size(), 1u);
  std::vector<uint8_t> noise(5000);
  uint32_t seed = 12345;
  for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  noise[0] = noise[1] = 0xFF;  // the first block runs past the end
  ASSERT_TRUE(ReadTapImage(noise).empty()) << "the noise must hold no block";
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "empty.tap", std::string_view()));
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "noise.tap", noise));
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "noise.tzx", noise));
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "big.bin", std::vector<uint8_t>(100000, 7)));
  fileUi.answer = MessageResult::Yes;  // to any question: the tape would go
  struct Case {
    const char* file;
    const char* item;
    const char* says;     // the message's text holds this
    const char* caption;
  } cases[] = {
      {"empty.tap", "OpenTapeImage1", "it holds no tape block", "File Error"},
      {"noise.tap", "OpenTapeImage1", "it holds no tape block", "File Error"},
      {"noise.tzx", "OpenTapeImage1", "does not appear to be a valid TZX File", "Unknown Tape File"},
      {"big.bin", "FromFile1", "it holds 100000 bytes, and a tape block holds 0 to 65533 bytes", "File Error"},
  };
  for (const Case& c : cases) {
    fileUi.messages.clear();
    fileUi.dialogAnswer = {true, {(dir / c.file).string()}, 0};
    tape->Item(QString::fromLatin1(c.item))->trigger();
    ASSERT_EQ(fileUi.messages.size(), 1u) << c.file;
    EXPECT_NE(fileUi.messages[0].text.find(c.says), std::string::npos) << fileUi.messages[0].text;
    EXPECT_NE(fileUi.messages[0].text.find(c.file), std::string::npos) << fileUi.messages[0].text;
    EXPECT_EQ(fileUi.messages[0].caption, c.caption) << c.file;
    ASSERT_EQ(list.TapeEntries.size(), 1u) << c.file;
    EXPECT_EQ(tape->List()->topLevelItemCount(), 1) << c.file;
  }
  // Any file is added as CODE, so "All Supported Types" offers raw binaries.
  ASSERT_FALSE(fileUi.dialogs.empty());
  EXPECT_EQ(fileUi.dialogs.back().Title, "Insert From File");
  EXPECT_NE(fileUi.dialogs.back().Filters[0].Patterns.find("*.bin;"), std::string::npos)
      << fileUi.dialogs.back().Filters[0].Description;
  tape->close();
}

// The block properties dialog through the window's Properties button: a
// refused line says what is allowed and puts the focus on the line box,
// keeping the dialog open with the name stored; Okay stores the line.
TEST_F(SettingsWindows, BlockPropertiesThroughTheTapeWindow) {
  ASSERT_TRUE(Start());
  auto* tape = Form<ui::TTapeWindow>("TapeWindow");
  auto* dialog = Form<ui::TBlockProperties>("BlockProperties");
  ASSERT_TRUE(tape && dialog);
  TapeList& list = Main().Emu().Zx().Tapes;
  const std::vector<uint8_t> image = {0, 10, 2, 0, 0xE2, 13};
  list.AddTapeEntry(*MakeProgramTapeEntry("prog", 10, image, 6));
  list.AddTapeEntry(*MakeCodeTapeEntry("code", 30000, std::vector<uint8_t>(4, 1)));
  tape->show();
  tape->UpdateTapeList();
  const auto edit = [&](int row, const std::function<void()>& check) {
    tape->Select(static_cast<size_t>(row));
    return CheckWhenShown(dialog, [&] { QTest::mouseClick(Control<QPushButton>(tape, "Button4"), Qt::LeftButton); }, check);
  };
  auto* okay = [&] {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == "Okay") return b;
    return static_cast<QPushButton*>(nullptr);
  }();
  ASSERT_TRUE(okay);
  struct Refusal {
    bool stayed = false, focused = false;
    std::string text, caption;
  };
  const auto refuse = [&](QLineEdit* box, const char* typed) {
    fileUi.messages.clear();
    box->clear();
    QTest::keyClicks(box, typed);
    QTest::mouseClick(okay, Qt::LeftButton);
    Refusal r;
    r.stayed = dialog->isVisible();
    r.focused = box->hasFocus() || QApplication::focusWidget() == box;
    if (!fileUi.messages.empty()) r = {r.stayed, r.focused, fileUi.messages.back().text, fileUi.messages.back().caption};
    return r;
  };
  std::vector<Refusal> lines, starts;
  ASSERT_TRUE(edit(0, [&] {
    auto* name = Control<QLineEdit>(dialog, "Edit1");
    auto* line = Control<QLineEdit>(dialog, "Edit2");
    EXPECT_EQ(line->text().toStdString(), "10");
    name->setText("AB");
    for (const char* typed : {"40000", "abc"}) lines.push_back(refuse(line, typed));
    line->setText("20");
    QTest::mouseClick(okay, Qt::LeftButton);
  }));
  ASSERT_TRUE(edit(1, [&] {
    for (const char* typed : {"70000", "65533"}) starts.push_back(refuse(Control<QLineEdit>(dialog, "Edit7"), typed));
    dialog->close();
  }));
  for (const Refusal& r : lines) {
    EXPECT_TRUE(r.stayed);
    EXPECT_TRUE(r.focused);
    EXPECT_EQ(r.text, "Valid Line Numbers range from 0 to 9999");
    EXPECT_EQ(r.caption, "Invalid Line Number");
  }
  // The four bytes of the CODE block must end by 65535.
  ASSERT_EQ(starts.size(), 2u);
  for (const Refusal& r : starts) {
    EXPECT_TRUE(r.stayed);
    EXPECT_TRUE(r.focused);
    EXPECT_EQ(r.text, "Valid Start Addresses for a block of 4 bytes range from 0 to 65532");
    EXPECT_EQ(r.caption, "Invalid Address");
  }
  EXPECT_EQ(TapeEntryText(list.TapeEntries[1]), "Bytes: code CODE 30000,4");
  EXPECT_EQ(TapeEntryText(list.TapeEntries[0]), "Program: AB LINE 20");
  EXPECT_EQ(tape->List()->topLevelItem(0)->text(1).toStdString(), "Program: AB LINE 20");
  tape->close();
}

// The add-memory-block dialog: expressions, refusals that say what is
// allowed with the focus on the box, and a close by the frame adds nothing.
TEST_F(SettingsWindows, MemoryBlockDialogValuesAndClosing) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  auto* tape = Form<ui::TTapeWindow>("TapeWindow");
  auto* dialog = Form<ui::TMemBlockWindow>("MemBlockWindow");
  ASSERT_TRUE(tape && dialog);
  TapeList& list = Main().Emu().Zx().Tapes;
  list.TapeEntries.clear();
  tape->show();
  struct Outcome {
    std::string text, caption;
    std::string focus;
  };
  const auto addBlock = [&](const char* start, const char* length) {
    Outcome o;
    fileUi.messages.clear();
    CheckWhenShown(dialog, [&] { tape->MenuItemClick(ui::TTapeWindow::tAddMemory, nullptr); }, [&] {
      QTest::keyClicks(Control<QLineEdit>(dialog, "Edit1"), start);
      QTest::keyClicks(Control<QLineEdit>(dialog, "Edit2"), length);
      QTest::keyClick(Control<QLineEdit>(dialog, "Edit2"), Qt::Key_Return);
      if (!fileUi.messages.empty()) {
        o = {fileUi.messages.back().text, fileUi.messages.back().caption, {}};
        if (QWidget* f = QApplication::focusWidget()) o.focus = f->objectName().toStdString();
      }
      if (dialog->isVisible()) dialog->close();  // refused: the frame closes it
    });
    return o;
  };
  EXPECT_TRUE(addBlock("16384+6144", "768").text.empty());
  ASSERT_EQ(list.TapeEntries.size(), 1u);
  EXPECT_EQ(TapeEntryText(list.TapeEntries[0]), "Bytes: Unnamed CODE 22528,768");
  struct Case {
    const char *start, *length, *text, *caption, *focus;
  } cases[] = {
      {"abc", "10", "Valid Start Addresses range from 0 to 65535", "Invalid Address", "Edit1"},
      {"70000", "10", "Valid Start Addresses range from 0 to 65535", "Invalid Address", "Edit1"},
      {"100", "65536", "Valid Block Lengths range from 1 to 65533 bytes", "Invalid Length", "Edit2"},
      {"100", "0", "Valid Block Lengths range from 1 to 65533 bytes", "Invalid Length", "Edit2"},
      // A block runs no further than 65535: the lengths that fit are given.
      {"40000", "30000", "Valid Block Lengths at address 40000 range from 1 to 25536 bytes", "Invalid Length", "Edit2"},
      {"65530", "7", "Valid Block Lengths at address 65530 range from 1 to 6 bytes", "Invalid Length", "Edit2"},
  };
  for (const Case& c : cases) {
    const Outcome o = addBlock(c.start, c.length);
    EXPECT_EQ(o.text, c.text) << c.start << " " << c.length;
    EXPECT_EQ(o.caption, c.caption) << c.start << " " << c.length;
    EXPECT_EQ(o.focus, c.focus) << c.start << " " << c.length;
  }
  EXPECT_EQ(list.TapeEntries.size(), 1u) << "no block added again";
  EXPECT_EQ(dialog->BlockStart, 0);
  EXPECT_EQ(dialog->BlockLength, 0);
  tape->close();
}

// Tools > Memory grabber...: Return in the size box is Okay, as in the
// address box; a refused size says what is allowed.
TEST_F(SettingsWindows, MemoryGrabberTakesReturnInEitherBox) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  auto* grabber = Form<ui::TForm>("BinaryGrabWindow");
  auto* binary = Form<ui::TBinaryWindow>("BinaryWindow");
  ASSERT_TRUE(grabber && binary);
  QTimer closer;  // the binary window the grab fills comes up modally
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (binary->isVisible()) binary->close();
  });
  closer.start(20);
  bool closedByReturn = false;
  std::string refusal;
  ASSERT_TRUE(CheckWhenShown(grabber, [&] { Main().MenuItemClick(48, nullptr); }, [&] {
    auto* address = Control<QLineEdit>(grabber, "Edit4");
    auto* size = Control<QLineEdit>(grabber, "Edit2");
    address->setText("16384");
    size->clear();
    QTest::keyClicks(size, "0");
    QTest::keyClick(size, Qt::Key_Return);
    if (!fileUi.messages.empty()) refusal = fileUi.messages.back().text;
    size->clear();
    QTest::keyClicks(size, "6912");
    QTest::keyClick(size, Qt::Key_Return);
    closedByReturn = !grabber->isVisible();
    if (grabber->isVisible()) grabber->close();
  }));
  EXPECT_EQ(refusal, "Valid block sizes are in the range 1 to 65535 bytes");
  EXPECT_TRUE(closedByReturn);
  ASSERT_FALSE(binary->Queue().Objects.empty());
  EXPECT_EQ(binary->Queue().Objects.back().Name, "Memory Block (16384, 6912)");
}

}  // namespace
}  // namespace talvoc::test

namespace talvoc::test {
namespace {

// Closes (or accepts) the Add Program Lines window each time it shows, and
// counts its showings.
struct AddCodeAnswer {
  int shown = 0;
  bool accept = false;
  QTimer poll;
  explicit AddCodeAnswer(ui::TAddCodeWindow* add) {
    QObject::connect(&poll, &QTimer::timeout, [this, add] {
      if (!add->isVisible() || add->property("answered").toBool()) return;
      add->setProperty("answered", true);
      ++shown;
      QTest::mouseClick(accept ? add->OkButton() : add->CancelButton(), Qt::LeftButton);
    });
    poll.start(10);
  }
};

class ImportWindows : public SettingsWindows {};

BinaryImportOptions DataOptions(const char* step) {
  BinaryImportOptions o;
  o.BytesPerLine = "8";
  o.StartLine = "9000+10";
  o.Step = step;
  return o;
}

// Three objects, the second with a bad step: Okay hands the first to Add
// Program Lines, then stops with the second selected and the warning shown.
TEST_F(ImportWindows, OkayStopsAtTheObjectThatFails) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  auto* binary = Form<ui::TBinaryWindow>("BinaryWindow");
  auto* add = Form<ui::TAddCodeWindow>("AddCodeWindow");
  ASSERT_TRUE(binary && add);
  binary->ClearBinaryObjects();
  for (const char* name : {"/tmp/first|one.bin", "second", "third"}) binary->AddBinaryObject(name, "\x01\x02");
  binary->Queue().Objects[0].Options = DataOptions("10");
  binary->Queue().Objects[1].Options = DataOptions("300");
  binary->Queue().Objects[2].Options = DataOptions("10");
  binary->show();
  ASSERT_EQ(binary->List()->topLevelItemCount(), 3);
  AddCodeAnswer answer(add);
  binary->Okay();
  EXPECT_EQ(answer.shown, 1);
  ASSERT_FALSE(fileUi.messages.empty());
  EXPECT_EQ(fileUi.messages.back().text, "Valid Step Values range from 1 to 255");
  EXPECT_EQ(fileUi.messages.back().caption, "Invalid Step");
  ASSERT_EQ(binary->Queue().Objects.size(), 2u);
  EXPECT_EQ(binary->Queue().Objects[0].Name, "second");
  EXPECT_EQ(binary->Queue().Objects[0].Options.Step, "300");
  EXPECT_TRUE(binary->isVisible());
  EXPECT_TRUE(binary->List()->topLevelItem(0)->isSelected());
  // The type menu's switch keeps the line and the address.
  auto* start = Control<QLineEdit>(binary, "EditStart");
  start->setText("500");
  binary->SetSelectedType(BinaryImportType::Rem);
  EXPECT_EQ(Control<QLineEdit>(binary, "EditLineNumber")->text().toStdString(), "500");
  EXPECT_EQ(binary->List()->topLevelItem(0)->text(1).toStdString(), "REM");
  binary->close();
}

// DATA lines with their POKE loader, merged through Add Program Lines and
// run by the ROM, put the bytes into memory.
TEST_F(ImportWindows, DataLinesWithTheirLoaderPokeTheBytesOnTheRom) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  auto* binary = Form<ui::TBinaryWindow>("BinaryWindow");
  auto* add = Form<ui::TAddCodeWindow>("AddCodeWindow");
  ASSERT_TRUE(binary && add);
  const std::string bytes("\x05\xFA\x00\x80\x7F\x01\x02\x03\x04\x05", 10);
  binary->ClearBinaryObjects();
  binary->AddBinaryObject("data.bin", std::string(bytes.data(), 10));
  BinaryImportOptions& o = binary->Queue().Objects[0].Options;
  o = DataOptions("10");
  o.BytesPerLine = "4";
  o.StartLine = "100";
  o.Flag = true;
  o.Address = "40000";
  binary->show();
  AddCodeAnswer answer(add);
  answer.accept = true;
  binary->Okay();
  EXPECT_EQ(answer.shown, 1);
  EXPECT_FALSE(binary->isVisible()) << "every object done: the window closes";
  EXPECT_TRUE(binary->Queue().Objects.empty());
  EXPECT_EQ(ide::ProgramListingText(M()).rfind("100 RESTORE 101: FOR F=40000 TO 40009", 0), 0u);
  ASSERT_TRUE(Activate());
  QTest::keyClick(Main().Listing(), Qt::Key_F9);  // Run
  EXPECT_TRUE(WaitFor([&] { return std::string(M().Memory.begin() + 40000, M().Memory.begin() + 40010) == bytes; }, 10000))
      << "running " << int(M().CPU.Running) << " edit '" << Main().Editor().EditText << "' mem " << int(M().Memory[40000])
      << " listing " << ide::ProgramListingText(M());
}

// A REM line with its copying stub, called by GO SUB on the ROM, puts the
// bytes at the address.
TEST_F(ImportWindows, RemLineWithItsStubCopiesTheBytesOnTheRom) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  auto* binary = Form<ui::TBinaryWindow>("BinaryWindow");
  auto* add = Form<ui::TAddCodeWindow>("AddCodeWindow");
  ASSERT_TRUE(binary && add);
  const std::string bytes("\x01\x02\x00\xC8\xFF\x7F", 6);
  binary->ClearBinaryObjects();
  binary->AddTypedBinaryObject("code.bin", bytes, BinaryImportType::Rem, 50000);
  BinaryImportOptions& o = binary->Queue().Objects[0].Options;
  o.StartLine = "9000";
  o.Flag = true;
  binary->show();
  AddCodeAnswer answer(add);
  answer.accept = true;
  binary->Okay();
  EXPECT_EQ(answer.shown, 1);
  ASSERT_TRUE(Main().Editor().AddLine("10 GO SUB 9000: STOP"));
  ASSERT_TRUE(Activate());
  QTest::keyClick(Main().Listing(), Qt::Key_F9);  // Run
  EXPECT_TRUE(WaitFor([&] { return std::string(M().Memory.begin() + 50000, M().Memory.begin() + 50006) == bytes; }, 10000))
      << ide::ProgramListingText(M());
}

// The graphics editors queue their data through the services and show the
// window under their caption, the machine running; the queue is not cleared.
TEST_F(ImportWindows, GraphicsEditorsQueueThroughTheServices) {
  ASSERT_TRUE(Start());
  auto* binary = Form<ui::TBinaryWindow>("BinaryWindow");
  ASSERT_TRUE(binary);
  binary->ClearBinaryObjects();
  binary->AddBinaryObject("kept", "k");
  ui::IdeServices* services = ui::Services();
  ASSERT_TRUE(services);
  bool checked = false;
  QTimer::singleShot(0, [&] {
    checked = true;
    EXPECT_TRUE(binary->isVisible());
    EXPECT_EQ(binary->windowTitle().toStdString(), "Export Graphics to Memory");
    ASSERT_EQ(binary->Queue().Objects.size(), 2u);
    const BinaryObject& o = binary->Queue().Objects[1];
    EXPECT_EQ(o.Name, "UDG|set");
    EXPECT_EQ(o.Data, std::string("\x00\x7E", 2));
    EXPECT_EQ(o.Options.Type, BinaryImportType::Memory);
    EXPECT_EQ(o.Options.Address, "65368");
    EXPECT_EQ(binary->List()->topLevelItem(1)->text(1).toStdString(), "Memory");
    binary->close();
  });
  ASSERT_TRUE(services->ExportToBinaryWindow("UDG|set", {0x00, 0x7E}, 4, 65368, "Export Graphics to Memory"));
  EXPECT_TRUE(checked);
}

TEST_F(ImportWindows, ColoursWindowClicksChangeTheSettingsAtOnce) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  auto* colours = Form<ui::TColoursWindow>("ColoursWindow");
  ASSERT_TRUE(colours);
  colours->show();
  QListWidget* list = colours->List();
  list->setCurrentRow(0);
  auto* image = Control<QLabel>(colours, "FastIMG1");
  QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(300, 50));
  EXPECT_EQ(settings.Opt_KeywordsColour, 15);
  // The tick stands on the chosen swatch (colour 15: lower row, last swatch).
  EXPECT_EQ(colours->Palette().pixelColor(32 * 7 + 13 + 7, 42), QColor(0, 0, 0));
  EXPECT_EQ(colours->Palette().pixelColor(32 * 7 + 13 + 7, 43), QColor(255, 255, 255));
  auto* bold = Control<QCheckBox>(colours, "CheckBox1");
  EXPECT_TRUE(bold->isEnabled());
  QTest::mouseClick(bold, Qt::LeftButton);
  EXPECT_EQ(settings.Opt_KeywordsBold, bold->isChecked());
  // Clearing "Keywords" greys the boxes; the editor background cannot be cleared.
  list->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(settings.Opt_HighlightKeywords);
  EXPECT_FALSE(bold->isEnabled());
  list->item(ide::kBackgroundItem)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(list->item(ide::kBackgroundItem)->checkState(), Qt::Checked);
  list->setCurrentRow(ide::kForegroundItem);
  QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(40, 10));
  EXPECT_EQ(settings.Opt_Foreground, 1);
  colours->close();
}

TEST_F(ImportWindows, MemoryManagerShowsItsRulerListAndGrid) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  auto* manager = Form<ui::TMemManagerForm>("MemManagerForm");
  ASSERT_TRUE(manager);
  Main().MenuItemClick(108, nullptr);  // the hidden "Memory Editor"
  ASSERT_TRUE(manager->isVisible());
  QTest::mouseClick(Control<QPushButton>(manager, "Button2"), Qt::LeftButton);
  auto* list = Control<QTreeWidget>(manager, "ListView1");
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), "Gnome.scr");
  EXPECT_EQ(list->topLevelItem(1)->text(3).toStdString(), "22528");
  list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(manager->Blocks().MemBlocks[0].Checked);
  manager->RulerMouse(12, true);
  const int scale = ide::RulerScale(manager->Ruler().width());
  ASSERT_GT(scale, 0);
  EXPECT_EQ(manager->AddressBox()->text().toInt(), 10 * scale);
  EXPECT_EQ(manager->Ruler().pixelColor(12, 40), QColor(130, 0, 0));
  manager->close();
}

}  // namespace
}  // namespace talvoc::test
