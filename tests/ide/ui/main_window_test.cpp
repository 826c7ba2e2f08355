// The main window: refresh messages, menu states, status figures, the
// single-instance hand-off.
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QSignalSpy>
#include <QStatusBar>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "desktop_fixture.h"
#include "basic/program_area.h"
#include "ide/main_menu.h"
#include "ide/single_instance.h"
#include "ide/status_bar.h"
#include "platform/file_io.h"

using namespace talvoc;
using namespace talvoc::test;

TEST_F(Desktop, RefreshMessagesArriveLaterAndInPostingOrder) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  QCoreApplication::processEvents();  // what the start-up posted
  std::vector<quint32> handled;
  QObject::connect(&Main(), &ui::TTalvoOutput::MessageHandled,
                   [&](quint32 msg, quintptr, qintptr) { handled.push_back(msg); });
  MachineHost& host = M().Host();
  host.PostMainMessage(MainMessage::UpdateRunButtons);
  host.PostMainMessage(MainMessage::ProgramChanged, 1);
  host.PostMainMessage(MainMessage::VariablesChanged);
  host.PostMainMessage(MainMessage::StatusBar);
  EXPECT_TRUE(handled.empty());  // posted, not sent
  // The machine posts status bar refreshes of its own; one that is already
  // on its way serves this one too.
  const auto withoutStatusBar = [&] {
    std::vector<quint32> v;
    for (quint32 m : handled)
      if (m != 0x407) v.push_back(m);
    return v;
  };
  ASSERT_TRUE(WaitFor([&] { return withoutStatusBar().size() >= 3; }));
  EXPECT_EQ(withoutStatusBar(), (std::vector<quint32>{0x406, 0x403, 0x404}));
  EXPECT_NE(std::find(handled.begin(), handled.end(), 0x407u), handled.end());
  // WParam 1 of the program message: the program counts as unchanged.
  EXPECT_EQ(settings.SavedChecksum, basic::ProgramChecksum(M()));

  // A refresh on its way is not posted again (a running program changes its
  // variables at every statement); a parameter makes each message count.
  handled.clear();
  for (int i = 0; i < 1000; ++i) host.PostMainMessage(MainMessage::VariablesChanged);
  host.PostMainMessage(MainMessage::GoToLine, 10, 1);
  host.PostMainMessage(MainMessage::GoToLine, 20, 1);
  ASSERT_TRUE(WaitFor([&] { return withoutStatusBar().size() >= 3; }));
  // Nothing to wait for: no more come a while later.
  QTest::qWait(50);
  EXPECT_EQ(withoutStatusBar(), (std::vector<quint32>{0x404, 0x405, 0x405}));
  host.PostMainMessage(MainMessage::VariablesChanged);  // handled, so posted again
  ASSERT_TRUE(WaitFor([&] { return withoutStatusBar().size() >= 4; }));
}

TEST_F(Desktop, MenuStatesFollowTheMachine) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  Main().UpdateMenu();
  EXPECT_FALSE(Main().Item("ForceBREAK1")->isEnabled());
  EXPECT_FALSE(Main().Item("Undo1")->isEnabled());
  EXPECT_TRUE(Main().Item("DisplayWindow1")->isChecked());
  EXPECT_TRUE(Main().Item("N100320x2401")->isChecked());
  EXPECT_FALSE(Main().Item("Save1")->isEnabled());
  // Refreshing states is all UpdateMenu does: no menu is open.
  EXPECT_FALSE(Main().MenuLoopActive);

  M().ProgramActive = 1;
  M().CPU.Running = 1;  // a program runs
  Main().Project.SetProjectName((dir / "game.bas").string());
  // On a screen that holds 300 %.
  ASSERT_TRUE(MoveToScreen(&Display(), ScreenNamed("Desk")));
  Display().SetScale(300);
  Display().hide();
  Main().UpdateMenu();
  EXPECT_TRUE(Main().Item("ForceBREAK1")->isEnabled());
  EXPECT_TRUE(Main().Item("Save1")->isEnabled());
  EXPECT_FALSE(Main().Item("DisplayWindow1")->isChecked());
  EXPECT_FALSE(Main().Item("N100320x2401")->isChecked());
  QAction* custom = Main().Item("Custom1");
  EXPECT_TRUE(custom->isVisible());
  EXPECT_EQ(custom->text().toStdString(), "Custom Size (960x720)");

  // Opening a menu is what starts the menu loop; closing it ends it.
  QMenu* view = Main().Menu("View1");
  emit view->aboutToShow();
  EXPECT_TRUE(Main().MenuLoopActive);
  emit view->aboutToHide();
  EXPECT_FALSE(Main().MenuLoopActive);
  M().ProgramActive = 0;
  Main().SetRunning(false);
}

TEST_F(Desktop, MenuStatesFollowTheListingEditor) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ide::ListingEditor& editor = Main().Editor();
  Main().UpdateMenu();
  // An empty listing: nothing to search, select, undo or jump to.
  for (const char* item : {"Find1", "Replace1", "GotoLineNumber1", "Cut1", "Copy1", "Delete1", "Undo1", "Marker32"})
    EXPECT_FALSE(Main().Item(item)->isEnabled()) << item;

  editor.EditText = "10 REM hello\r";
  editor.SaveUndo();
  editor.SelAnchor = 4;
  editor.SelLength = 3;
  editor.Markers[3].Used = true;
  Main().UpdateMenu();
  for (const char* item : {"CopyListing1", "Find1", "Replace1", "GotoLineNumber1", "Undo1", "Marker32"})
    EXPECT_TRUE(Main().Item(item)->isEnabled()) << item;
  for (const char* item : {"Cut1", "Copy1", "Delete1"})
    EXPECT_EQ(Main().Item(item)->isEnabled(), basic::IsEditMode(M())) << item;
  EXPECT_FALSE(Main().Item("Redo1")->isEnabled());
  EXPECT_FALSE(Main().Item("Marker02")->isEnabled());
  EXPECT_FALSE(Main().Item("FindNext1")->isEnabled());  // nothing searched yet
  Main().LastFindText = "hello";
  Main().UpdateMenu();
  EXPECT_TRUE(Main().Item("FindNext1")->isEnabled());
}

TEST_F(Desktop, RecentFilesShowExistingFilesOnly) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "a.bas", std::string("10 REM")));
  Main().AddToMRUList((dir / "gone.bas").string());
  Main().AddToMRUList((dir / "a.bas").string());
  Main().UpdateMenu();
  EXPECT_TRUE(Main().Item("Item11")->isVisible());
  EXPECT_TRUE(Main().Item("Item11")->text().startsWith("&1 "));
  EXPECT_FALSE(Main().Item("Item21")->isVisible());
  EXPECT_EQ(settings.MRUList.size(), 1u);
}

TEST_F(Desktop, StatusBarShowsTheMemoryFiguresAndTheEditorMode) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  Main().OnHint(true);
  const std::string figures = Main().StatusText(1).toStdString();
  EXPECT_EQ(figures, MemoryFiguresText(M()));
  EXPECT_NE(figures.find("Kb available to BASIC ("), std::string::npos);
  EXPECT_NE(figures.find(" Bytes in Listing)"), std::string::npos);
  M().Host().PostMainMessage(MainMessage::StatusBar);
  ASSERT_TRUE(WaitFor([&] { return !Main().StatusText(2).isEmpty(); }));
  EXPECT_EQ(Main().StatusText(2).toStdString(), " Insert");
}

TEST_F(Desktop, ASecondProcessHandsItsFileToTheFirst) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "game.bas", std::string("10 REM handed over\n")));
  SingleInstance first(dir.path());
  ASSERT_EQ(first.Acquire(), SingleInstance::Role::First);
  Main().SetInstance(&first);
  QSignalSpy opened(&Main(), &ui::TTalvoOutput::FileOpenRequested);

  const std::string relative = "game.bas";
  const std::string folder = dir.path().string();
  const pid_t pid = fork();
  if (pid == 0) {
    SingleInstance second(folder);
    if (second.Acquire() != SingleInstance::Role::Second) _exit(2);
    _exit(second.SendHandOff(AbsoluteHandOffPath(relative, folder)) ? 0 : 3);
  }
  ASSERT_TRUE(WaitFor([&] { return !opened.isEmpty(); }));
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(opened.first().first().toString().toStdString(), (dir / "game.bas").string());
  // Opened as File > Open would: the ROM's LOAD brings the program in.
  EXPECT_TRUE(WaitFor([&] { return basic::FindLineAddress(M(), 10) >= 0; }));
  EXPECT_EQ(Main().Project.ProjectName, "game");
  Main().SetInstance(nullptr);
}

TEST_F(Desktop, ADroppedFileIsTakenByItsWholeName) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  // A screen file deep enough that its name is far longer than 254 characters.
  std::filesystem::path folder = dir.path();
  for (int i = 0; i < 12; ++i) folder /= std::string(30, static_cast<char>('a' + i));
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "picture.scr";
  ASSERT_GT(file.string().size(), 360u);
  ASSERT_TRUE(platform::WriteFileAtomic(file, std::vector<uint8_t>(100, 0x5A)));
  M().Memory[0x4000 + 99] = 0;
  M().Memory[0x4000 + 100] = 0x11;

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  const QPointF at(50, 50);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&Main(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&Main(), &drop);
  EXPECT_EQ(M().Memory[0x4000 + 99], 0x5A);
  EXPECT_EQ(M().Memory[0x4000 + 100], 0x11);  // only as many bytes as the file holds
  EXPECT_TRUE(fileUi.messages.empty());
}

// A CODE file or a screen over 16 MiB dropped on the window says why it is
// not taken: its size and the limit.
TEST_F(Desktop, ADroppedFileTooLargeSaysItsSizeAndTheLimit) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  for (const char* name : {"big.scr", "big.tvc"}) {
    const std::filesystem::path file = dir / name;
    ASSERT_TRUE(platform::WriteFileAtomic(file, std::string_view("")));
    std::filesystem::resize_file(file, (16u << 20) + 1);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    const QPointF at(50, 50);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Main(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Main(), &drop);
    ASSERT_FALSE(fileUi.messages.empty()) << name;
    EXPECT_EQ(fileUi.messages.back().text, "Could not open the file:\r" + std::string(name) +
                                               "\rFile too large: 16777217 bytes; the limit is 16777216 bytes (16 MiB).");
    EXPECT_EQ(fileUi.messages.back().caption, "File Error");
  }
}

TEST_F(Desktop, TheFileDialogClearsTheDisplayWindowsRaiseRequest) {
  ASSERT_TRUE(Start());
  Display().RaiseRequest = true;
  QTimer::singleShot(100, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  FileDialogRequest request;
  request.Title = "Open";
  EXPECT_FALSE(fileUi.QtFileUi::ShowFileDialog(request).Accepted);
  EXPECT_FALSE(Display().RaiseRequest);
}
