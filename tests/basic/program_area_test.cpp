#include "basic/program_area.h"

#include <gtest/gtest.h>

#include "core/system_variables.h"
#include "program_fixture.h"

namespace talvoc::basic {
namespace {

using testing::BasicAreas;
using testing::HiddenInt;
using testing::LineRecordBytes;
namespace sv = sysvar;

constexpr char kPrint = static_cast<char>(245);
constexpr char kRem = static_cast<char>(234);
constexpr char kThen = static_cast<char>(203);
constexpr char kIf = static_cast<char>(250);
constexpr char kPause = static_cast<char>(242);
constexpr char kLoad = static_cast<char>(239);

TEST(ProgramAreaTest, FindLineAddress) {
  BasicAreas b;
  const std::string l5 = LineRecordBytes(5, "x"), l20 = LineRecordBytes(20, "y");
  b.Layout(l5 + l20, "", "");
  const int32_t a5 = BasicAreas::kProg, a20 = a5 + static_cast<int32_t>(l5.size());
  const int32_t vars = b.Var(sv::VARS);
  struct Case { uint16_t n; int32_t want; };
  for (Case c : {Case{5, a5}, Case{20, a20}, Case{1, -a5}, Case{10, -a20}, Case{30, -vars},
                 Case{65535, a5}})
    EXPECT_EQ(FindLineAddress(b.m, c.n), c.want) << c.n;

  b.Layout("", "", "");
  EXPECT_EQ(FindLineAddress(b.m, 10), -static_cast<int32_t>(BasicAreas::kProg));
  EXPECT_EQ(CountProgramLines(b.m), 0);
}

TEST(ProgramAreaTest, FindStatementAddressSkipsStringsNumbersAndRemText) {
  BasicAreas b;
  // 58 PRINT "a:b":PRINT 14906:IF 1 THEN PRINT 2:REM x:y
  // (the line number and the hidden bytes of 14906 hold 58, the code of ":")
  const std::string parts[] = {
      std::string{kPrint} + "\"a:b\":",
      std::string{kPrint} + "14906" + HiddenInt(0x3A3A) + ":",
      std::string{kIf} + "1" + HiddenInt(1) + kThen,
      std::string{kPrint} + "2" + HiddenInt(2) + ":",
      std::string{kRem} + "x:y",
  };
  std::string body;
  for (const std::string& p : parts) body += p;
  const std::string l58 = LineRecordBytes(58, body);
  b.Layout(l58 + LineRecordBytes(90, std::string{kPrint}), "", "");
  const uint16_t a = BasicAreas::kProg;
  uint16_t statement = a + 4;
  for (int s = 1; s <= 5; ++s) {
    EXPECT_EQ(FindStatementAddress(b.m, 58, s, 0), s == 1 ? a : statement) << s;
    statement = static_cast<uint16_t>(statement + parts[s - 1].size());
  }
  // The colon after REM does not count: too few statements gives the line.
  EXPECT_EQ(FindStatementAddress(b.m, 58, 6, 0), a);
  EXPECT_EQ(FindStatementAddress(b.m, 65535, 2, 0), a + 4 + parts[0].size());

  const uint16_t a90 = static_cast<uint16_t>(a + l58.size());
  EXPECT_EQ(FindStatementAddress(b.m, 60, 2, 0), a90);      // next higher line
  EXPECT_EQ(FindStatementAddress(b.m, 95, 1, 1234), 1234);  // every line lower
}

TEST(ProgramAreaTest, MakeRoomMovesBytesAndPointersAtOrAbove) {
  BasicAreas b;
  b.Layout(LineRecordBytes(10, "abc"), std::string("a") + HiddenInt(1).substr(1), "xy");
  const uint16_t vars = b.Var(sv::VARS);
  const std::string above = b.Bytes(vars, b.Var(sv::STKEND) + 1);
  const uint16_t before[] = {b.Var(sv::CHANS), b.Var(sv::PROG), b.Var(sv::VARS),
                             b.Var(sv::E_LINE), b.Var(sv::K_CUR), b.Var(sv::WORKSP),
                             b.Var(sv::STKEND), b.Var(sv::X_PTR)};
  for (int d : {5, -3}) {
    SCOPED_TRACE(d);
    BasicAreas c;
    c.Layout(LineRecordBytes(10, "abc"), std::string("a") + HiddenInt(1).substr(1), "xy");
    ASSERT_TRUE(MakeRoom(c.m, vars, d));
    EXPECT_EQ(c.Bytes(vars + d, c.Var(sv::STKEND) + 1), above);
    EXPECT_EQ(c.Var(sv::CHANS), before[0]);  // below At
    EXPECT_EQ(c.Var(sv::PROG), before[1]);
    EXPECT_EQ(c.Var(sv::VARS), before[2] + d);  // equal to At
    EXPECT_EQ(c.Var(sv::E_LINE), before[3] + d);
    EXPECT_EQ(c.Var(sv::K_CUR), before[4] + d);
    EXPECT_EQ(c.Var(sv::WORKSP), before[5] + d);
    EXPECT_EQ(c.Var(sv::STKEND), before[6] + d);
    EXPECT_EQ(c.Var(sv::X_PTR), before[7]);  // 0 stays
  }
}

TEST(ProgramAreaTest, MakeRoomRefusesWhatTheRomWouldNot) {
  BasicAreas b;
  b.Layout(LineRecordBytes(10, "abc"), "", "");
  const uint16_t stkend = b.Var(sv::STKEND);
  const auto snapshot = b.m.Memory;

  b.m.CPU.SP = static_cast<uint16_t>(stkend + 100);
  EXPECT_TRUE(HasRoomFor(b.m, 19));
  EXPECT_FALSE(HasRoomFor(b.m, 20));  // the ROM keeps 80 bytes below the stack
  EXPECT_FALSE(MakeRoom(b.m, b.Var(sv::VARS), 20));
  EXPECT_EQ(b.m.Memory, snapshot);

  // A machine stack at the very top (SP 0) still refuses to pass 65535.
  b.m.CPU.SP = 0;
  b.m.PutWord(sv::STKEND, 0xFFF0);
  EXPECT_FALSE(MakeRoom(b.m, b.Var(sv::VARS), 0x20));
  // Closing room below address 0, or moving a block that starts above STKEND.
  b.m.PutWord(sv::STKEND, stkend);
  EXPECT_FALSE(MakeRoom(b.m, 3, -4));
  EXPECT_FALSE(MakeRoom(b.m, static_cast<uint16_t>(stkend + 2), 1));
}

TEST(ProgramAreaTest, DeleteLinesFromMemoryAndListing) {
  for (std::vector<int> list : {std::vector<int>{20, 100, 7}, std::vector<int>{100, 7, 20}}) {
    BasicAreas b;
    b.Layout(LineRecordBytes(10, "a") + LineRecordBytes(20, "b") + LineRecordBytes(30, "c") +
                 LineRecordBytes(100, "d") + LineRecordBytes(110, "e"),
             "", "");
    const uint16_t vars = b.Var(sv::VARS);
    DeleteProgramLines(b.m, list);
    EXPECT_EQ(b.Program(), LineRecordBytes(10, "a") + LineRecordBytes(30, "c") +
                               LineRecordBytes(110, "e"));
    EXPECT_EQ(b.Var(sv::VARS), vars - 2 * 6);

    EXPECT_EQ(DeleteListingLines("10 a\r20 b\r\r30 c\r100 d\r110 e", list), "10 a\r30 c\r110 e\r");
  }
  EXPECT_EQ(DeleteListingLines("", std::vector<int>{10}), "");
  EXPECT_EQ(DeleteListingLines("10 a", std::vector<int>{}), "10 a\r");
  EXPECT_EQ(ParseLineList("20\r100\r7"), (std::vector<int>{20, 100, 7}));
}

TEST(ProgramAreaTest, ChecksumSeesEveryEdit) {
  auto sum = [](std::string_view program) {
    BasicAreas b;
    b.Layout(program, "", "");
    return ProgramChecksum(b.m);
  };
  const std::string pause1 = LineRecordBytes(10, std::string{kPause} + "1" + HiddenInt(1));
  const std::string pause5 = LineRecordBytes(10, std::string{kPause} + "5" + HiddenInt(5));
  EXPECT_NE(sum(pause1), sum(pause5));
  EXPECT_NE(sum(LineRecordBytes(10, "ab")), sum(LineRecordBytes(10, "ba")));
  EXPECT_NE(sum(LineRecordBytes(10, "a") + LineRecordBytes(20, "b")),
            sum(LineRecordBytes(20, "b") + LineRecordBytes(10, "a")));
  EXPECT_NE(sum(""), sum(std::string(4, '\0')));
  EXPECT_EQ(sum(pause1), sum(pause1));
}

TEST(ProgramAreaTest, ScanFor128K) {
  struct Case { std::string body; bool is128; bool only48; };
  const std::string pq = "\"";
  const Case cases[] = {
      {std::string{kLoad} + " !\"x\"", true, false},
      {std::string{kPrint} + pq + kLoad + "!" + pq, false, false},
      {std::string{kRem} + kLoad + "!", false, false},
      {std::string{kPrint} + pq + static_cast<char>(163) + pq, false, true},
      {std::string{static_cast<char>(164)} + pq + "c" + pq, true, false},
      {std::string{kRem} + pq + static_cast<char>(164) + pq, false, false},
      {std::string{kLoad} + pq + pq, false, false},
      // A hidden number whose bytes hold 163 is no keyword.
      {std::string{kPrint} + "1" + std::string{14, static_cast<char>(163), 0, 0, 0, 0}, false, false},
  };
  for (const Case& c : cases) {
    BasicAreas b;
    b.Layout(LineRecordBytes(10, c.body), "", "");
    const ProgramModes modes = ScanProgramFor128K(b.m);
    EXPECT_EQ(modes.Is128KMode, c.is128) << c.body;
    EXPECT_EQ(modes.Program48KOnly, c.only48) << c.body;
    EXPECT_EQ(b.m.Is128KMode, c.is128);
    EXPECT_EQ(b.m.Program48KOnly, c.only48);
  }
}

// Lines are walked as the ROM's LIST walks them: each up to its 13, whatever
// its length field says; a last line without a 13 runs to the end of the
// program and no further.
TEST(ProgramAreaTest, DamagedLengthsAreWalkedAsListWalksThem) {
  const auto record = [](int number, uint16_t length, std::string_view body) {
    return std::string{static_cast<char>(number >> 8), static_cast<char>(number & 0xFF),
                       static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)} +
           std::string(body);
  };
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> listing;
  } cases[] = {
      {"a length far past VARS", LineRecordBytes(5, "x") + record(10, 0xF000, "a\r") + LineRecordBytes(20, "b"),
       {"5 x", "10 a", "20 b"}},
      {"a length of 0", record(5, 0, "x\r") + LineRecordBytes(10, "a"), {"5 x", "10 a"}},
      {"no 13 at the end", LineRecordBytes(5, "x") + record(10, 2, "a"), {"5 x", "10 a"}},
      {"a length that hides the next line", record(5, 8, "x\r" + LineRecordBytes(6, "y")) + LineRecordBytes(10, "a"),
       {"5 x", "6 y", "10 a"}},
      // The interpreter steps over REM text by the length field: machine
      // code there keeps its 13s.
      {"a 13 in REM text stepped over by the length",
       record(5, 5, "\xEA" "a\rb\r") + LineRecordBytes(10, "a"), {"5 REM a\rb", "10 a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BasicAreas b;
    b.Layout(c.program, "", "");
    const std::vector<std::string> listing = b.Listing();
    EXPECT_EQ(listing, c.listing);
    EXPECT_EQ(CountProgramLines(b.m), static_cast<int>(c.listing.size()));
    EXPECT_EQ(ProgramEnd(b.m), b.Var(sv::VARS));
    // The second line is found and deleted with all its bytes.
    const int32_t second = FindLineAddress(b.m, 10);
    ASSERT_GT(second, 0);
    const uint16_t vars = b.Var(sv::VARS);
    LineRecord r;
    ASSERT_TRUE(ReadLineRecord(b.m, static_cast<uint32_t>(second), r));
    DeleteProgramLines(b.m, std::vector<int>{10});
    EXPECT_EQ(CountProgramLines(b.m), static_cast<int>(c.listing.size()) - 1);
    EXPECT_EQ(b.Var(sv::VARS), vars - (r.end() - r.address));
  }
}

// A header that states too short a program puts VARS inside a line: the line
// is listed whole, and so are the lines after it (LIST goes on while a line
// number stands there). Replacing the program's bytes takes VARS to the end
// of the new bytes.
TEST(ProgramAreaTest, LinesRunOnPastAShortVars) {
  BasicAreas b;
  const std::string l10 = LineRecordBytes(10, "abc"), l20 = LineRecordBytes(20, "d");
  b.Layout(l10 + l20, "", "");
  const uint16_t prog = BasicAreas::kProg;
  b.m.PutWord(sv::VARS, static_cast<uint16_t>(prog + 5));
  EXPECT_EQ(b.Listing(), (std::vector<std::string>{"10 abc", "20 d"}));
  EXPECT_EQ(ProgramEnd(b.m), prog + l10.size() + l20.size());
  EXPECT_EQ(FindLineAddress(b.m, 30), -static_cast<int32_t>(prog + l10.size() + l20.size()));
  ASSERT_TRUE(ReplaceProgramBytes(b.m, prog, ProgramEnd(b.m), l10));
  EXPECT_EQ(b.Var(sv::VARS), prog + l10.size());
  EXPECT_EQ(b.Listing(), (std::vector<std::string>{"10 abc"}));
  EXPECT_EQ(b.m.Memory[b.Var(sv::VARS)], 0x80);
}

TEST(ProgramAreaTest, MemoryToStringWraps) {
  BasicAreas b;
  b.m.Memory[0xFFFF] = 'a';
  b.m.Memory[0] = 'b';
  EXPECT_EQ(MemoryToString(b.m, 0xFFFF, 2), "ab");
}

}  // namespace
}  // namespace talvoc::basic
