// The program itself on the X server, asked a signal while a question of
// its exit is open.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "ide/ui/main_commands.h"
#include "ide/ui/program_process.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "x_desktop.h"

namespace talvoc::test {
namespace {

namespace fs = std::filesystem;

// The program, started with a file in folders of its own, gets a line typed
// into its listing and its window's close button: Exit asks "Save changes?".
// SIGTERM or SIGHUP then ends it as Exit does, without questions: the
// question goes, the settings, the session and the log are written, and the
// program in memory, changed since it was saved, is kept as an auto-backup.
TEST_F(XDesktop, ASignalEndsTheProgramWhileExitsQuestionIsOpen) {
  ASSERT_TRUE(fs::exists(ProgramExecutable())) << ProgramExecutable();
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    // No sound device box at the start, no report box after the load, and
    // the typing as typed.
    Settings kept;
    kept.Opt_SoundEnabled = false;
    kept.ErrorNotify.fill(false);
    kept.Opt_Predictive = false;
    fs::remove_all(platform::DataFolder() / "autoback");
    const fs::path file = dir / "prog.bas";
    ASSERT_TRUE(platform::WriteFileAtomic(file, std::string("10 PRINT \"opened\"\r\n")));
    const pid_t child = StartProgram(dir.path(), kept, file, nullptr);
    ASSERT_GT(child, 0);
    XInput::XWindow main = 0, question = 0;
    int status = -1;
    [&] {
      // The file is loaded once the editor has the machine.
      ASSERT_TRUE(Poll([&] { return WholeText(LogFilePath()).find("Loading BAS file - Success") != std::string::npos; },
                       30000))
          << "the log never had the load's lines";
      ASSERT_TRUE(Poll([&] { return (main = x.FindWindow(child, "TalvoC v")) != 0; }, 10000)) << "no main window";
      // A click into the listing, a line typed there, the close button.
      int cx = 0, cy = 0;
      ASSERT_TRUE(x.CentreOf(main, &cx, &cy));
      x.Click(cx, cy);
      ASSERT_TRUE(Poll([&] { return x.HasFocus(main); }, 10000)) << "the click gave the window no focus";
      x.Type("20 REM not saved");
      x.Tap(XK_Return);
      x.AskToClose(main);
      ASSERT_TRUE(Poll([&] { return (question = x.FindWindow(child, "Save changes?")) != 0; }, 10000))
          << "Exit asked no question; the program " << (::waitpid(child, &status, WNOHANG) == child ? "ended" : "still runs")
          << "; its log:\n" << WholeText(LogFilePath());
    }();
    if (question) ::kill(child, signal);
    const bool ended = EndsBy(child, 20000, &status);
    if (!question) return;
    std::error_code ec;
    ASSERT_TRUE(ended) << "the program did not end: its question stayed open";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "it did not end by itself: " << status;
    EXPECT_NE(WholeText(SettingsFilePath()).find(file.string()), std::string::npos) << "the settings were not written";
    EXPECT_TRUE(fs::exists(ui::TMainCommands::SessionFile())) << "no session";
    EXPECT_NE(WholeText(LogFilePath()).find(" Close Emulation\r\n"), std::string::npos) << WholeText(LogFilePath());
    std::string backups;
    for (const auto& entry : fs::directory_iterator(platform::DataFolder() / "autoback", ec))
      backups += entry.path().filename().string() + ":\n" + WholeText(entry.path());
    EXPECT_NE(backups.find("10 PRINT \"opened\""), std::string::npos) << "the program was not kept: " << backups;
  }
}

}  // namespace
}  // namespace talvoc::test
