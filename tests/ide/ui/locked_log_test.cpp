// Another program holding the lock of the log file (as flock(1) does) never
// stops the windows: the log gives up waiting for it.
#include <filesystem>
#include <string>

#include "desktop_fixture.h"
#include "lock_holder.h"
#include "platform/file_io.h"

namespace talvoc::test {
namespace {

// The program starts, boots and runs a command while another process holds
// the lock of its log: the windows go on as ever, and the lines logged
// meanwhile reach the file once the lock is let go.
TEST_F(Desktop, ALogLockedByAnotherProgramNeverStopsTheWindows) {
  settings.ErrorNotify.fill(false);
  LockHolder holder(log->File());
  ASSERT_TRUE(holder.Locked());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activate());
  const int returns = Main().EditorReturns;
  ASSERT_TRUE(EnterCommand("PRINT 1"));
  EXPECT_TRUE(WaitFor([&] { return !M().CPU.Running && Main().EditorReturns > returns; }));
  EXPECT_TRUE(holder.Holding()) << "the windows waited for the lock";
  holder.LetGo();
  const auto text = [&] {
    const auto bytes = platform::ReadWholeFile(log->File());
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  };
  EXPECT_TRUE(WaitFor([&] {
    const std::string logged = text();
    return logged.find(" Init Emulation\r\n") != std::string::npos &&
           logged.find(" Set up Emulation Graphics\r\n") != std::string::npos;
  })) << text();
}

}  // namespace
}  // namespace talvoc::test
