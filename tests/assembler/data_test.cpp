// DEFB, DEFW, DEFS, ALIGN, INCBIN and the written range.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "asm_test_util.h"

namespace talvoc::test {
namespace {

namespace fs = std::filesystem;

// error is 0 when the statement must assemble; otherwise it is the expected code and bytes is not
// looked at.
struct DataCase {
  const char* statement;
  std::vector<uint8_t> bytes;
  int error;
};

TEST(DataDirectives, Table) {
  // Words are stored low byte first, so 1234H gives 34 12, but a string of two characters keeps
  // its text order. Bytes run from -128 to 255 and words from -32768 to 65535. DEFS fills with FF
  // unless told otherwise and uses only the low byte of a larger fill value. An empty item between
  // commas is skipped, while a comma at the end is an error.
  const DataCase cases[] = {
      {"DEFB 1,2,3", {1, 2, 3}, 0},
      {"DB -1", {0xFF}, 0},
      {"DEFM \"AB\",0", {0x41, 0x42, 0x00}, 0},
      {"DB 'A'", {0x41}, 0},
      {"DB 'A'+1", {0x42}, 0},
      {"DB \"It's\"", {'I', 't', '\'', 's'}, 0},
      {"DB 1, ,2", {1, 2}, 0},
      {"DEFW 1234H", {0x34, 0x12}, 0},
      {"DW -1", {0xFF, 0xFF}, 0},
      {"DW -32768,65535", {0x00, 0x80, 0xFF, 0xFF}, 0},
      {"DEFW \"AB\"", {0x41, 0x42}, 0},
      {"DEFS 3", {0xFF, 0xFF, 0xFF}, 0},
      {"DS 3,0", {0, 0, 0}, 0},
      {"RESB 2,'x'", {'x', 'x'}, 0},
      {"DEFSW 2,7", {7, 7, 7, 7}, 0},
      {"RESW 1", {0xFF, 0xFF}, 0},
      {"DEFS 2,1234H", {0x34, 0x34}, 0},
      {"DEFS 0", {}, 0},
      {"DB 256", {}, asmerr::InvalidByteData},
      {"DB -129", {}, asmerr::InvalidByteData},
      {"DEFW 65536", {}, asmerr::InvalidWordData},
      {"DEFW -32769", {}, asmerr::InvalidWordData},
      {"DEFB 1,", {}, asmerr::Garbage},
      {"DEFB 1 2", {}, asmerr::BadExpression},
      {"DEFB \"AB\" 2", {}, asmerr::Garbage},
      {"DEFB", {}, asmerr::ImmediateDataExpected},
      {"DEFB 1/0", {}, asmerr::BadExpression},
      {"DEFS", {}, asmerr::ExpressionExpected},
      {"DEFS -1", {}, asmerr::BadExpression},
      {"DEFS \"AB\"", {}, asmerr::BadExpression},
      {"DEFS 2,\"AB\"", {}, asmerr::BadExpression},
      {"DEFS 2,", {}, asmerr::Garbage},
      {"DEFS 2 3", {}, asmerr::BadExpression},
      {"DEFS 2,1 2", {}, asmerr::BadExpression},
      {"ALIGN", {}, asmerr::ExpressionExpected},
      {"ALIGN 0", {}, asmerr::InvalidAlign},
      {"ALIGN -1", {}, asmerr::InvalidAlign},
      {"ALIGN 65537", {}, asmerr::InvalidAlign},
      {"ALIGN 1/0", {}, asmerr::MustEvaluate},
      {"ALIGN NOSUCH", {}, asmerr::UndefinedSymbol},
  };
  for (const DataCase& c : cases) {
    Encoded e = EncodeAt8000(c.statement);
    EXPECT_EQ(e.error, c.error) << c.statement;
    if (c.error == 0) {
      EXPECT_EQ(e.bytes, c.bytes) << c.statement;
    }
  }
}

TEST(DataDirectives, ErrorsStopTheLineAtTheBadItem) {
  AsmRun run;
  run.Assemble(" ORG 8000H\n DB 1,2,256,4\n DB 9");
  EXPECT_EQ(run.Codes(), std::vector<int>{asmerr::InvalidByteData});
  // 1 and 2 were written before 256 was refused, and 4 is never reached. The next line carries on
  // directly behind the 2.
  EXPECT_EQ(run.Written(), (std::vector<uint8_t>{1, 2, 9}));
}

TEST(DataDirectives, UndefinedItemsAreWrittenAsZeroUntilResolved) {
  AsmRun run;
  std::vector<std::vector<uint8_t>> afterPass;
  // Takes a copy of the memory after each pass, since the final bytes alone would not show what
  // the first pass wrote.
  run.assembler.OnPassEnd = [&](TZ80Assembler&) { afterPass.push_back(run.Bytes(0x8000, 4)); };
  EXPECT_EQ(run.Assemble(" ORG 8000H\n DB LATER,2\n DW LATER\nLATER EQU 5"), 0);
  ASSERT_EQ(afterPass.size(), 2u);
  // The unknown symbol still takes up its one or two bytes, so addresses do not shift once it is
  // known to be 5.
  EXPECT_EQ(afterPass[0], (std::vector<uint8_t>{0, 2, 0, 0}));
  EXPECT_EQ(afterPass[1], (std::vector<uint8_t>{5, 2, 5, 0}));
}

TEST(DataDirectives, Align) {
  AsmRun run;
  // From 8001h the first ALIGN fills 255 bytes up to 8100h, and the second finds the address
  // aligned and adds nothing. DB 1 moves on to 8101h, ALIGN 2 adds one FF, and ALIGN 1 never adds
  // any.
  ASSERT_EQ(run.Assemble(" ORG 8001H\n ALIGN 256\nA1 ALIGN 256\n DB 1\n ALIGN 2\n ALIGN 1"), 0);
  const TZ80MemBlock* b = run.assembler.OutputBlock();
  EXPECT_EQ(b->LowestWritten, 0x8001);
  // HighestWritten is one past the last byte, which is at 8101h.
  EXPECT_EQ(b->HighestWritten, 0x8102);
  EXPECT_EQ(run.Bytes(0x8001, 255), std::vector<uint8_t>(255, 0xFF));
  EXPECT_EQ(run.Symbol("A1"), 0x8100);
  EXPECT_EQ(run.Bytes(0x8100, 2), (std::vector<uint8_t>{0x01, 0xFF}));
}

TEST(DataDirectives, BlockEnd) {
  // A word at FFFFh: its low byte is written, then the block ends.
  AsmRun word;
  word.Assemble(" ORG 0FFFFH\n DW 1234H\n NOP");
  // The word gives PageBounds. No address is left after that, so the NOP reports NoOrg.
  EXPECT_EQ(word.Codes(), (std::vector<int>{asmerr::PageBounds, asmerr::NoOrg}));
  EXPECT_EQ(word.Bytes(0xFFFF, 1), std::vector<uint8_t>{0x34});
  EXPECT_EQ(word.assembler.OutputBlock()->HighestWritten, 0x10000);

  AsmRun space;
  // The count is far larger than the memory, so the fill has to stop at the end of the block,
  // after 16 bytes.
  space.Assemble(" ORG 0FFF0H\n DEFS 2147483647");
  EXPECT_EQ(space.Codes(), std::vector<int>{asmerr::PageBounds});
  EXPECT_EQ(space.Bytes(0xFFF0, 16), std::vector<uint8_t>(16, 0xFF));

  AsmRun last;
  // A word that ends exactly at FFFFh still fits. Only going further is an error.
  EXPECT_EQ(last.Assemble(" ORG 0FFFEH\n DW 1234H"), 0);
  EXPECT_EQ(last.assembler.OutputBlock()->HighestWritten, 0x10000);
}

TEST(DataDirectives, WrittenRange) {
  AsmRun run;
  const TZ80MemBlock* b = run.assembler.OutputBlock();
  ASSERT_EQ(run.Assemble("X EQU 1"), 0);
  // With nothing written the lowest is above the highest, which marks an empty range.
  EXPECT_EQ(b->LowestWritten, 0x10000);
  EXPECT_EQ(b->HighestWritten, 0);
  ASSERT_EQ(run.Assemble(" ORG 9000H\n DB 1\n ORG 8000H\n DB 2"), 0);
  // The range spans both pieces and the gap between them, whatever their order in the source.
  EXPECT_EQ(b->LowestWritten, 0x8000);
  EXPECT_EQ(b->HighestWritten, 0x9001);
}

// Supplies files for INCBIN in a temporary folder.
class Incbin : public ::testing::Test {
 protected:
  std::string File(const std::string& name, size_t size) {
    std::string bytes(size, '\0');
    // Neighbouring bytes differ, so a read from the wrong offset shows up. Values wrap at 256.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7);
    return dir_.Write(name, bytes);
  }
  TempFolder dir_;
};

TEST_F(Incbin, ReadsBytesAndSetsTheRange) {
  std::string path = File("sixteen.bin", 16);
  AsmRun run;
  // The forward jump to LATER forces a second pass, so the file is included twice and must land in
  // the same place. Its 16 bytes end at 8010h, and the 3 bytes of JP put LATER at 8013h.
  std::string source = " ORG 8000H\n INCBIN \"" + path + "\"\nAFTER JP LATER\nLATER";
  ASSERT_EQ(run.Assemble(source), 0);
  EXPECT_EQ(run.passes, 2);
  const TZ80MemBlock* b = run.assembler.OutputBlock();
  EXPECT_EQ(b->LowestWritten, 0x8000);
  EXPECT_EQ(b->HighestWritten, 0x8013);
  EXPECT_EQ(run.Bytes(0x8000, 3), (std::vector<uint8_t>{0, 7, 14}));
  EXPECT_EQ(run.Symbol("AFTER"), 0x8010);
  EXPECT_EQ(run.Symbol("LATER"), 0x8013);

  // Nothing else is written here, so the range can only come from INCBIN itself. The name is in
  // single quotes this time.
  AsmRun alone;
  ASSERT_EQ(alone.Assemble(" ORG 8000H\n INCBIN '" + path + "'"), 0);
  EXPECT_EQ(alone.assembler.OutputBlock()->LowestWritten, 0x8000);
  EXPECT_EQ(alone.assembler.OutputBlock()->HighestWritten, 0x8010);
}

TEST_F(Incbin, Errors) {
  // 70000 bytes exceed the 64K address space and are refused for their size alone. 65535 pass that
  // check but do not fit behind 8000h.
  std::string big = File("big.bin", 70000);
  std::string max = File("max.bin", 65535);
  std::string empty = File("empty.bin", 0);
  std::string fifo = (dir_ / "pipe").string();
  // Opening a pipe that has no writer would normally block, so it has to be refused without
  // waiting.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string operand;
    int error;
  } cases[] = {
      {"\"" + big + "\"", asmerr::InvalidFileSize},
      {"\"" + (dir_ / "missing.bin").string() + "\"", asmerr::FileNotFound},
      {"\"" + fifo + "\"", asmerr::FileNotFound},
      {"\"" + dir_.path().string() + "\"", asmerr::FileNotFound},
      {"\"" + empty + "\"", 0},
      {"", asmerr::FilenameExpected},
      {"big.bin", asmerr::InvalidFilename},
      {"\"" + max + "\"", asmerr::InvalidPage},  // 65535 bytes from 8000h run past FFFFh
  };
  for (const Case& c : cases) {
    AsmRun run;
    run.Assemble(" ORG 8000H\n INCBIN " + c.operand);
    EXPECT_EQ(run.FirstCode(), c.error) << c.operand;
    if (c.error == 0) {
      // An empty file is accepted but must leave the written range empty.
      EXPECT_EQ(run.assembler.OutputBlock()->HighestWritten, 0);
    }
  }
  // The empty file is accepted elsewhere, so the error here comes from the STRUCT and not from the
  // file.
  AsmRun inStruct;
  inStruct.Assemble(" ORG 8000H\nS STRUCT\n INCBIN \"" + empty + "\"\n ENDSTRUCT");
  EXPECT_EQ(inStruct.FirstCode(), asmerr::NotInStruct);
}

}  // namespace
}  // namespace talvoc::test
