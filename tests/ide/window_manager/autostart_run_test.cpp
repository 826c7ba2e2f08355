// A file whose program starts itself as it opens, on a real X server: a tape
// with an autostart line named on the command line, chosen with File > Open
// or dropped on the main window, or a .bas file with its autostart line,
// which Options > Files lets run. However that run ends (a report, STOP, an
// Escape BREAK, NEW answered Cancel, Force BREAK), its report box closed with
// a click on Okay, the listing editor takes the machine over on a fresh line
// below the program, as after a run the user began: a command typed at once,
// key by key, runs as a command and leaves the program as it was.
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "basic/program_area.h"
#include "core/system_variables.h"
#include "files/test_util.h"
#include "ide/listing_editor.h"
#include "ide/ui/error_forms.h"
#include "platform/file_io.h"
#include "x_desktop.h"

namespace talvoc::test {
namespace {

// How the file is opened, and which.
enum class Way { CommandLine, FileOpen, Drop };
struct OpenedBy {
  const char* name;
  Way way;
  bool bas;  // a .bas file with its autostart line (else a tape)
};
void PrintTo(const OpenedBy& by, std::ostream* out) { *out << by.name; }

// How the run ends, with the program that ends that way.
enum class Ending { ByItself, Escape, CancelNew, ForceBreak };
struct RunEnd {
  const char* name;
  const char* program;  // its lines, run from line 10
  Ending ending;
  const char* report;   // the report box's title (none for Force BREAK)
};
void PrintTo(const RunEnd& end, std::ostream* out) { *out << end.name; }

class AutostartRun : public XDesktop, public ::testing::WithParamInterface<std::tuple<OpenedBy, RunEnd>> {
 protected:
  void SetUp() override {
    XDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    settings.ErrorNotify.fill(true);  // every report in its box, "0 OK" too
    AnswerReports();
  }
  void TearDown() override {
    XDesktop::TearDown();
    // Opening the file entered its folder, which goes with the test.
    std::error_code ec;
    std::filesystem::current_path(folder_, ec);
  }

  // The program as a file that runs it from line 10: a tape zmakebas makes,
  // or a .bas file with its autostart line.
  std::filesystem::path ProgramFile(const char* program, bool bas) {
    if (bas) {
      EXPECT_TRUE(platform::WriteFileAtomic(dir / "prog.bas", "Auto 10\n" + std::string(program)));
      return dir / "prog.bas";
    }
    if (!HaveTool("zmakebas")) ADD_FAILURE() << "zmakebas is not installed";
    EXPECT_TRUE(platform::WriteFileAtomic(dir / "prog.txt", std::string(program)));
    EXPECT_EQ(RunTool("cd '" + dir.path().string() + "' && zmakebas -a 10 -n prog -o prog.tap prog.txt").status, 0);
    return dir / "prog.tap";
  }

  // File > Open, the file dialog answered with the file.
  bool OpenWithFileOpen(const std::filesystem::path& file) {
    fileUi.dialogAnswer = {true, {file.string()}, 0};
    if (!Activate()) return false;
    QMenu* menu = OpenMenu(Main(), "File1");
    if (!menu) return false;
    ClickItem(menu, Main().Item(QStringLiteral("Load1")));
    return true;
  }
  // The file dropped on the main window, as the window system hands a drop
  // over to it.
  bool Drop(const std::filesystem::path& file) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    const QPointF at(50, 50);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Main(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Main(), &drop);
    return drop.isAccepted();
  }

 private:
  std::filesystem::path folder_ = std::filesystem::current_path();
};

TEST_P(AutostartRun, EndsOnAFreshLineBelowTheProgram) {
  const auto& [by, end] = GetParam();
  settings.Opt_LoadAutoStart = true;
  const std::filesystem::path file = ProgramFile(end.program, by.bas);
  if (HasFailure()) return;
  // NEW asks whether to save the program the run changed: Cancel.
  if (end.ending == Ending::CancelNew) fileUi.answer = MessageResult::Cancel;
  if (by.way == Way::CommandLine) Main().SetCommandLineFile(file.string());
  ASSERT_TRUE(Start());
  int returns = 0;
  if (by.way != Way::CommandLine) {
    ASSERT_TRUE(Boot());
    returns = Main().EditorReturns;
    if (by.way == Way::FileOpen) {
      ASSERT_TRUE(OpenWithFileOpen(file)) << "File > Open was not chosen";
    } else {
      ASSERT_TRUE(Drop(file)) << "the drop was not taken";
    }
  }

  switch (end.ending) {
    case Ending::ByItself:
    case Ending::CancelNew: break;
    case Ending::Escape:
      ASSERT_TRUE(Runs()) << "the program does not run";
      ASSERT_TRUE(Activate());
      x.Tap(XK_Escape);
      break;
    case Ending::ForceBreak:
      ASSERT_TRUE(Runs()) << "the program does not run";
      ASSERT_TRUE(ForceBreakByMouse()) << "Force BREAK was not chosen";
      break;
  }
  const size_t reports = end.report ? 1 : 0;
  ASSERT_TRUE(WaitFor([&] {
    return Reports.size() == reports && NoReportBox() && Main().EditorReturns > returns && !M().CPU.Running &&
           !M().ProgramActive;
  })) << "the run did not end in the listing editor; reports: " << Reports.size();
  if (end.report) {
    EXPECT_EQ(Reports[0], end.report);
  }
  if (end.ending == Ending::CancelNew) {
    EXPECT_EQ(fileUi.questions.size(), 1u) << "NEW asked nothing";
  }
  ASSERT_GE(basic::FindLineAddress(M(), 10), 0) << "the program is gone";
  const std::string program = ide::ProgramListingText(M());

  ASSERT_TRUE(Activate());
  x.Type("PRINT 7*6");
  x.Tap(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return Reports.size() > reports && NoReportBox() && !M().CPU.Running; }))
      << "the command did not run; the listing: " << EditLine();
  EXPECT_EQ(Reports[reports], "0 OK, 0:1");
  EXPECT_TRUE(ScreenShows("42"));
  EXPECT_EQ(ide::ProgramListingText(M()), program);
  std::string listed = program;
  std::erase(listed, '\r');
  EXPECT_EQ(EditLine(), listed) << "the command is left in the listing";
}

constexpr OpenedBy kOpenedBy[] = {{"TapeNamedOnTheCommandLine", Way::CommandLine, false},
                                   {"TapeChosenWithFileOpen", Way::FileOpen, false},
                                   {"TapeDropped", Way::Drop, false},
                                   {"BasNamedOnTheCommandLine", Way::CommandLine, true}};
constexpr RunEnd kRunEnds[] = {
    {"Report", "10 PRINT \"hello\"\n20 PRINT 1/0\n", Ending::ByItself, "6 Number too big, 20:1"},
    {"Stop", "10 PRINT \"hello\"\n20 STOP\n", Ending::ByItself, "9 STOP statement, 20:1"},
    {"EscapeBreak", "10 PRINT \"hello\"\n20 GO TO 20\n", Ending::Escape, "L BREAK into program, 20:1"},
    // Line 20 changes line 10 (its REM's text, five bytes into the program
    // area), so that NEW asks whether to save it.
    {"NewCancelled", "10 REM a\n20 POKE PEEK 23635+256*PEEK 23636+5,CODE \"b\"\n30 NEW\n", Ending::CancelNew,
     "9 STOP statement, 30:1"},
    {"ForceBreak", "10 PRINT \"hello\"\n20 GO TO 20\n", Ending::ForceBreak, nullptr},
};

INSTANTIATE_TEST_SUITE_P(AutostartOnX, AutostartRun,
                         ::testing::Combine(::testing::ValuesIn(kOpenedBy), ::testing::ValuesIn(kRunEnds)),
                         [](const ::testing::TestParamInfo<AutostartRun::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace talvoc::test
