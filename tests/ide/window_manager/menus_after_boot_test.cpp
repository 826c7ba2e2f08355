// The main window's menus once the machine is out of its start-up, on a real
// X server, from a fresh start whose program runs before the listing editor
// ever took the machine over: a file named on the command line or handed
// over by a second start, that runs itself (a program, machine code with the
// interrupts off), or a session file named on the command line. The menu bar
// is then as during any run: Run > Force BREAK is reached with the mouse, the
// run ends, and a command typed in the listing runs.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "basic/program_area.h"
#include "core/system_variables.h"
#include "files/test_util.h"
#include "ide/single_instance.h"
#include "ide/ui/error_forms.h"
#include "ide/ui/main_commands.h"
#include "platform/file_io.h"
#include "x_desktop.h"

namespace talvoc::test {
namespace {

class MenusAfterTheStart;
struct StartWith {
  const char* name;
  void (MenusAfterTheStart::*arrange)();  // what the start is given, before the window shows
  bool (MenusAfterTheStart::*runs)();     // waits for the run, or starts it as the user does
};
void PrintTo(const StartWith& start, std::ostream* out) { *out << start.name; }

class MenusAfterTheStart : public XDesktop, public ::testing::WithParamInterface<StartWith> {
 public:
  // "10 GO TO 10" on a tape that runs it from line 10.
  void TapeNamed() { Name(LoopTape()); }
  // The same program as a .bas file with its autostart line, which
  // Options > Files lets run.
  void BasNamed() {
    settings.Opt_LoadAutoStart = true;
    ASSERT_TRUE(platform::WriteFileAtomic(dir / "auto.bas", std::string("Auto 10\n10 GO TO 10\n")));
    Name(dir / "auto.bas");
  }
  // A tape whose program loads machine code and calls it: the code turns the
  // interrupts off and loops.
  void MachineCodeTapeNamed() {
    RequireTools();
    ASSERT_TRUE(platform::WriteFileAtomic(dir / "spin.asm", std::string("\torg 40000\n\tdi\nspin:\tjr spin\n")));
    ASSERT_TRUE(platform::WriteFileAtomic(dir / "loader.bas",
                                          std::string("10 LOAD \"\" CODE : RANDOMIZE USR 40000\n")));
    ASSERT_EQ(RunTool("cd '" + dir.path().string() +
                      "' && pasmo --tap spin.asm spin.tap && zmakebas -a 10 -n loader -o loader.tap loader.bas"
                      " && cat loader.tap spin.tap > game.tap")
                  .status,
              0);
    Name(dir / "game.tap");
  }
  // The tape handed over by a second start while this one starts up: its
  // call is waiting as the window shows, as when both are started at once.
  void TapeHandedOver() {
    const std::filesystem::path tape = LoopTape();
    instance_.emplace(dir.path());
    ASSERT_EQ(instance_->Acquire(), SingleInstance::Role::First);
    second_ = ::fork();
    if (second_ == 0) {
      SingleInstance second(dir.path());
      if (second.Acquire() != SingleInstance::Role::Second) _exit(2);
      // It waits for this start's answer as long as a loaded machine may
      // take to show the window.
      _exit(second.SendHandOff(tape.string(), 60000) ? 0 : 3);
    }
    ASSERT_TRUE(WaitFor([&] {
      pollfd call{instance_->ListenFd(), POLLIN, 0};
      return ::poll(&call, 1, 0) == 1;
    })) << "the second start never called";
    // As the program's start does: the hand-off is heard in the window's own
    // loop, which runs once the window shows.
    Main().SetInstance(&*instance_);
    QObject::connect(&Main(), &ui::TTalvoOutput::FileOpenRequested,
                     [this] { openedDuringStart_ = M().EmuState == esStarting && Main().EditorReturns == 0; });
  }
  // A session file saved while the program ran, from an earlier start.
  void SessionNamed() {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Boot());
    ASSERT_TRUE(RunProgram("10 GO TO 10"));
    ASSERT_TRUE(Main().Commands->SaveSession((dir / "loop.tvs").string()));
    fileUi.answer = MessageResult::No;  // the program is not saved as a file
    Main().close();
    ASSERT_FALSE(Main().isVisible());
    ui::DestroyForms();
    settings = Settings{};
    forms = ui::CreateStartForms(settings, fileUi, *log);
    Name(dir / "loop.tvs");
  }

  // The program runs as it comes: at least 25 frames go by with it active.
  bool RunsAsItComes() {
    if (!WaitFor([&] { return M().ProgramActive && M().CPU.Running; })) return false;
    const uint16_t from = M().GetWord(sysvar::FRAMES);
    return WaitFor([&] {
      return M().ProgramActive && M().CPU.Running && static_cast<uint16_t>(M().GetWord(sysvar::FRAMES) - from) >= 25;
    });
  }
  // Machine code with the interrupts off counts no frames: it runs while
  // the machine goes on running it.
  bool CodeRunsAsItComes() {
    return WaitFor([&] { return M().ProgramActive && M().CPU.Running && M().CPU.PC >= 40000 && !M().CPU.IFF; });
  }
  // The program comes stopped, and F9 in the listing runs it.
  bool F9RunsIt() {
    if (!WaitFor([&] { return Entered() && NoReportBox(); }) || !Activate()) return false;
    x.Tap(XK_F9);
    return RunsAsItComes();
  }

 protected:
  void SetUp() override {
    XDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    AnswerReports();
  }
  void TearDown() override {
    Main().SetInstance(nullptr);
    // A second start still waiting for an answer is ended.
    if (second_ > 0 && ::waitpid(second_, nullptr, WNOHANG) == 0) {
      ::kill(second_, SIGKILL);
      ::waitpid(second_, nullptr, 0);
    }
    XDesktop::TearDown();
  }

  void RequireTools() {
    for (const char* tool : {"pasmo", "zmakebas"})
      if (!HaveTool(tool)) FAIL() << tool << " is not installed";
  }
  std::filesystem::path LoopTape() {
    RequireTools();
    EXPECT_TRUE(platform::WriteFileAtomic(dir / "loop.bas", std::string("10 GO TO 10\n")));
    EXPECT_EQ(RunTool("cd '" + dir.path().string() + "' && zmakebas -a 10 -o loop.tap loop.bas").status, 0);
    return dir / "loop.tap";
  }
  void Name(const std::filesystem::path& file) { Main().SetCommandLineFile(file.string()); }

  // The line is in memory, and the machine waits in the listing editor.
  bool Entered() { return basic::FindLineAddress(M(), 10) >= 0 && !M().CPU.Running && !M().ProgramActive; }

  // The seven menus of the bar that are greyed.
  std::string GreyedMenus() {
    std::string greyed;
    for (QAction* top : Main().menuBar()->actions())
      if (!top->isEnabled()) greyed += " " + top->text().toStdString();
    return greyed;
  }

  std::optional<SingleInstance> instance_;
  pid_t second_ = -1;  // the second start's process
  bool openedDuringStart_ = false;
};

// Once the start-up is over the menus are as during any run, whichever way
// the run began: Force BREAK is chosen from the Run menu with the mouse, the
// run ends with the menus still open, and a command typed at once runs to
// its "0 OK".
TEST_P(MenusAfterTheStart, ForceBreakIsReachedFromTheRunMenu) {
  (this->*GetParam().arrange)();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Start());
  if (second_ > 0) {
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return ::waitpid(second_, &status, WNOHANG) == second_; }));
    second_ = -1;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second start did not hand its file over";
    ASSERT_TRUE(WaitFor([&] { return M().ProgramActive != 0; }));
    ASSERT_TRUE(openedDuringStart_) << "the file handed over was opened after the start-up: nothing tried";
  }
  settings.Opt_Predictive = false;
  ASSERT_TRUE((this->*GetParam().runs)()) << "the program did not run; greyed:" << GreyedMenus();

  EXPECT_TRUE(WaitFor([&] { return GreyedMenus().empty(); })) << "greyed during the run:" << GreyedMenus();
  ASSERT_TRUE(ForceBreakByMouse()) << "Force BREAK was not reached from the Run menu; greyed:" << GreyedMenus();
  ASSERT_TRUE(WaitFor([&] { return Entered() && NoReportBox(); })) << "the run did not end";
  EXPECT_EQ(GreyedMenus(), "");

  const size_t before = Reports.size();
  ASSERT_TRUE(Activate());
  x.Type("PRINT 7*6");
  x.Tap(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return Reports.size() > before && NoReportBox() && !M().CPU.Running; }))
      << "the command gave no report";
  EXPECT_EQ(Reports[before], "0 OK, 0:1");
  EXPECT_EQ(GreyedMenus(), "");
}

INSTANTIATE_TEST_SUITE_P(
    MenusOnX, MenusAfterTheStart,
    ::testing::Values(
        StartWith{"TapeNamedAtStart", &MenusAfterTheStart::TapeNamed, &MenusAfterTheStart::RunsAsItComes},
        StartWith{"BasWithAutostartNamedAtStart", &MenusAfterTheStart::BasNamed, &MenusAfterTheStart::RunsAsItComes},
        StartWith{"MachineCodeTapeNamedAtStart", &MenusAfterTheStart::MachineCodeTapeNamed,
                  &MenusAfterTheStart::CodeRunsAsItComes},
        StartWith{"TapeHandedOverDuringTheStart", &MenusAfterTheStart::TapeHandedOver,
                  &MenusAfterTheStart::RunsAsItComes},
        StartWith{"SessionNamedAtStart", &MenusAfterTheStart::SessionNamed, &MenusAfterTheStart::F9RunsIt}),
    [](const ::testing::TestParamInfo<StartWith>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvoc::test
