// The instruction exercisers zexdoc (documented flags) and zexall (all
// flags): every one of their 67 groups must report OK.
#include <gtest/gtest.h>

#include <memory>

#include "../cpm_harness.h"
#include "../testdata.h"
#include "platform/file_io.h"

namespace talvoc {
namespace {

void RunExerciser(const char* file) {
  auto path = test::TestDataFile(std::string("z80/zex/") + file);
  if (path.empty()) MISSING_TEST_INPUT() << file << " not found under " << test::TestDataDir();
  auto program = platform::ReadWholeFile(path);
  ASSERT_TRUE(program.has_value());
  auto m = std::make_unique<Machine>();
  test::CpmBdos bdos;
  test::LoadCpmProgram(*m, bdos, *program);
  test::RunCpmProgram(*m, 200'000'000'000ull);
  EXPECT_EQ(m->CPU.PC, 0x0000) << "the exerciser did not finish";
  EXPECT_EQ(bdos.output.find("ERROR"), std::string::npos) << bdos.output;
  size_t ok = 0;
  for (size_t at = bdos.output.find("OK"); at != std::string::npos; at = bdos.output.find("OK", at + 2))
    ++ok;
  EXPECT_EQ(ok, 67u) << bdos.output;
}

TEST(Exerciser, Zexdoc) { RunExerciser("zexdoc.bin"); }
TEST(Exerciser, Zexall) { RunExerciser("zexall.bin"); }

}  // namespace
}  // namespace talvoc
