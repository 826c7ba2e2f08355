// Program information: statement and line counts, and the report on a
// booted machine for an empty program, sizes around 1 KB, variables and the
// 48K/128K lines.
#include <gtest/gtest.h>

#include <memory>

#include "core/booted_spectrum.h"
#include "debugger/program_info.h"

namespace talvoc::debugger {
namespace {

// Checks the statement counter on plain text, then the whole report against booted machines. The
// report has two sources: the counts come from the listing text passed in, while the sizes,
// variables and free space come from the machine's memory. The tests can therefore pair a short
// listing with a program of another size.
TEST(ProgramInfo, CountsStatementsAndLines) {
  struct Row {
    const char* text;
    int statements, lines;
  };
  // Empty text still counts as one statement in one line, and a final ENTER adds no line. THEN
  // starts a statement of its own, which makes three in the IF row; colons after REM or inside
  // quotes split nothing.
  for (Row r : {Row{"", 1, 1}, {"10 PRINT 1\r", 1, 1}, {"10 PRINT 1: PRINT 2\r20 STOP\r", 3, 2},
                {"10 IF A THEN PRINT 1: PRINT 2\r", 3, 1}, {"10 REM a: b\r20 PRINT \"x:y\"\r", 2, 2},
                {"10 rem a: b\r20 PRINT 1\r", 2, 2}}) {
    const TStatementCount c = CountStatements(r.text);
    EXPECT_EQ(c.Statements, r.statements) << r.text;
    EXPECT_EQ(c.Lines, r.lines) << r.text;
  }
}

std::string FreeLine(const Machine& m) {
  // Read from the machine when called, because STKEND moves with the program; call it after the
  // program is in place.
  const int32_t free = m.GetWord(sysvar::RAMTOP) - m.GetWord(sysvar::STKEND);
  char k[16];
  std::snprintf(k, sizeof k, "%.1f", free / 1024.0);
  return std::string(k) + " Kilobytes (" + std::to_string(free) + " Bytes) free for BASIC.";
}

// A one-line REM program whose area is exactly size bytes.
std::unique_ptr<HeadlessSpectrum> ProgramOfSize(int size) {
  auto zx = testing_rom::Boot();
  // The caller must check for null, which means the ROM images were not found.
  if (!zx) return nullptr;
  // "10 REM " + n characters: 4 bytes of line head, the token, the text, ENTER.
  testing_rom::PutProgram(zx->M(), {"10 REM " + std::string(static_cast<size_t>(size - 6), 'x')});
  return zx;
}

TEST(ProgramInfo, Reports) {
  auto empty = testing_rom::Boot();
  REQUIRE_BOOTED(empty);
  EXPECT_EQ(BuildProgramInfo(empty->M(), ""), "No program in memory.\r\r\r" + FreeLine(empty->M()) + "\r");
  EXPECT_EQ(ProgramInfoHeading("demo"), "Information for \"demo\"");

  struct Row {
    int size;
    const char* sizeText;
  };
  // The two sizes straddle the switch of units: 1024 is still given in bytes, while 1025 / 1024
  // rounds to 1.0 kilobytes.
  for (Row r : {Row{1024, "1024 Bytes."}, {1025, "1.0 Kilobytes (1025 Bytes)."}}) {
    auto zx = ProgramOfSize(r.size);
    ASSERT_TRUE(zx);
    Machine& m = zx->M();
    ASSERT_EQ(m.GetWord(sysvar::VARS) - m.GetWord(sysvar::PROG), r.size);
    EXPECT_EQ(BuildProgramInfo(m, "10 REM x\r"), std::string("1 Statements in 1 lines.\rProgram uses ") + r.sizeText +
                                                     "\rNo variables declared\r\rUsed a total of " + r.sizeText + "\r" +
                                                     FreeLine(m) + "\r\rProgram is both 128k and 48k compatible.");
  }
}

TEST(ProgramInfo, VariablesAndCompatibility) {
  const std::string pq = "\"";
  struct Row {
    std::string line;
    bool ramDisk;
    const char* last;
  };
  // Code 163 is a user-defined graphic on a 48K but a keyword on a 128K, and 164 is PLAY there.
  // The last row also has the RAM disk in use, so it shows that the 128K verdict comes first.
  const Row rows[] = {
      {"10 PRINT 1", false, "Program is both 128k and 48k compatible."},
      {"10 PRINT 1", true, "RAMDisk in use, program may not run in 48k."},
      {"10 PRINT " + pq + static_cast<char>(163) + pq, false, "Program is 48k Only."},
      {"10 " + std::string(1, static_cast<char>(164)) + pq + "c" + pq, true, "Program is 128k only."},
  };
  for (const Row& r : rows) {
    auto zx = testing_rom::Boot();
    REQUIRE_BOOTED(zx);
    Machine& m = zx->M();
    testing_rom::PutProgram(m, {r.line});
    m.RamDiskEmpty = r.ramDisk ? 0 : 1;
    const std::string report = BuildProgramInfo(m, r.line + "\r");
    // Takes the text after the last ENTER, which works because this report ends without one.
    EXPECT_EQ(report.substr(report.rfind('\r') + 1), r.last) << r.line;
    EXPECT_NE(report.find("No variables declared"), std::string::npos);
  }

  auto zx = testing_rom::Boot();
  REQUIRE_BOOTED(zx);
  testing_rom::PutProgram(zx->M(), {"10 PRINT 1"});
  ASSERT_TRUE(zx->RunDirectCommand("LET a=1: LET b$=\"xy\""));
  // a: 6 bytes, b$: 5 bytes, and the end marker.
  EXPECT_NE(BuildProgramInfo(zx->M(), "10 PRINT 1\r").find("\r2 Variables declared, using 11 Bytes.\r"),
            std::string::npos);
}

}  // namespace
}  // namespace talvoc::debugger
