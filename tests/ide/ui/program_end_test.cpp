// A logout or a kill (SIGTERM, SIGHUP) ends the program as File > Exit
// does, without questions no one could answer: the settings, the session
// and the log are kept, and a program not saved is kept as a backup too.
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "desktop_fixture.h"
#include "files/log.h"
#include "ide/ui/main_commands.h"
#include "ide/ui/quit_signals.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "program_process.h"

namespace talvoc::test {
namespace {

namespace fs = std::filesystem;

// The program itself, started with a file as from a file manager, in
// folders of its own, is sent the signal once it has opened the file: it
// ends by itself at once, with the file it opened in the recent files of
// its settings, its session written and its log whole.
TEST_F(Desktop, ASignalEndsTheProgramKeepingItsSettingsSessionAndLog) {
  ASSERT_TRUE(fs::exists(ProgramExecutable())) << ProgramExecutable();
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    // A machine without sound, as the settings say after the first start.
    Settings kept;
    kept.Opt_SoundEnabled = false;
    const fs::path file = dir / "prog.bas";
    ASSERT_TRUE(platform::WriteFileAtomic(file, std::string("10 PRINT \"opened\"\r\n")));
    const pid_t child = StartProgram(dir.path(), kept, file, "offscreen");
    ASSERT_GT(child, 0);
    // The load's lines are in the log while the program goes on.
    const bool opened = Poll([&] { return WholeText(LogFilePath()).find("Loading BAS file - Success") != std::string::npos; }, 30000);
    ::kill(child, signal);
    int status = -1;
    const bool ended = EndsBy(child, 20000, &status);
    ASSERT_TRUE(opened) << "the log never had the load's lines";
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "it did not end by itself: " << status;
    const std::string ini = WholeText(SettingsFilePath());
    EXPECT_NE(ini.find(file.string()), std::string::npos) << "the recent files were not kept:\n" << ini;
    EXPECT_TRUE(fs::exists(ui::TMainCommands::SessionFile())) << "no session";
    EXPECT_NE(WholeText(LogFilePath()).find(" Close Emulation\r\n"), std::string::npos) << WholeText(LogFilePath());
  }
}

// In the program, a signal ends it without a question though the program
// in memory was not saved: that program is written as an auto-backup, and
// the settings and session are kept as at any exit.
TEST_F(Desktop, ASignalKeepsAnUnsavedProgramAsABackupWithoutAQuestion) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activate());
  settings.Opt_Predictive = false;
  QTest::keyClicks(Main().Listing(), "10 PRINT \"not saved\"");
  QTest::keyClick(Main().Listing(), Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return Main().Editor().EditText.find("not saved") != std::string::npos; }));
  ui::TQuitSignals quitSignals([this] { Main().QuitWithoutQuestions(); });
  ASSERT_TRUE(quitSignals.Installed());
  fileUi.questions.clear();
  ::kill(::getpid(), SIGTERM);
  EXPECT_TRUE(WaitFor([&] { return !Main().isVisible(); }, 10000));
  EXPECT_TRUE(fileUi.questions.empty()) << fileUi.questions[0].text;
  EXPECT_NE(WholeText(platform::DataFolder() / "autoback" / "autoback0.bas").find("10 PRINT \"not saved\""),
            std::string::npos);
  EXPECT_TRUE(fs::exists(SettingsFilePath()));
  EXPECT_TRUE(fs::exists(ui::TMainCommands::SessionFile()));
}

}  // namespace
}  // namespace talvoc::test
