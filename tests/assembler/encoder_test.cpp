// Instruction encoding: keys, bytes and the encoder's errors.
#include <gtest/gtest.h>

#include "asm_test_util.h"

namespace talvoc::test {
namespace {

// Assembles Z80 statements and compares the bytes, or the error code, with literal expectations.
// The two tables go through Check, which hands each statement to EncodeAt8000, so "$" and relative
// jumps there count from 8000H. The remaining tests assemble small programs with AsmRun and look
// at the bytes written, the symbols and the number of passes, which matters where a label is used
// before it is defined.
struct EncodeCase {
  const char* statement;
  std::vector<uint8_t> bytes;  // empty when an error is expected
  int error;
};

// Bytes are compared only where no error is expected, so the empty lists in the error table say
// nothing about what a failing statement emits.
void Check(const EncodeCase& c) {
  Encoded e = EncodeAt8000(c.statement);
  EXPECT_EQ(e.error, c.error) << c.statement;
  if (c.error == 0) {
    EXPECT_EQ(e.bytes, c.bytes) << c.statement;
  }
}

// Parentheses around the whole operand mean a memory address, otherwise they just group: "(5)" and
// "((2)+1)" load from memory, while "(3+4)+1" and "(2)*(3)" are the values 8 and 6, although the
// last one also begins and ends with a parenthesis.
TEST(Encoder, Examples) {
  // A relative offset counts from the end of the two-byte instruction, so "JR $" gives -2, or FEH,
  // and the furthest targets are $+129 (127, 7FH) and $-126 (-128, 80H). Words are stored low byte
  // first: 'AB' is 4142H and is written as 42H, 41H.
  const EncodeCase cases[] = {
      {"LD A,5", {0x3E, 0x05}, 0},
      {"LD A,(5)", {0x3A, 0x05, 0x00}, 0},
      {"LD A,(3+4)+1", {0x3E, 0x08}, 0},
      {"JP (HL)", {0xE9}, 0},
      {"LD A,(IX-2)", {0xDD, 0x7E, 0xFE}, 0},
      {"BIT 7,(IY+1)", {0xFD, 0xCB, 0x01, 0x7E}, 0},
      {"RES 0,(IX+2)", {0xDD, 0xCB, 0x02, 0x86}, 0},
      {"LD B, RES 0 (IX+2)", {0xDD, 0xCB, 0x02, 0x80}, 0},
      {"IM 1", {0xED, 0x56}, 0},
      {"RST 38H", {0xFF}, 0},
      {"JR $", {0x18, 0xFE}, 0},
      {"OUT (5),A", {0xD3, 0x05}, 0},
      {"LD A , B", {0x78}, 0},
      {"LD A,B", {0x78}, 0},
      {"ld a,(ix+0)", {0xDD, 0x7E, 0x00}, 0},
      {"LD A,(IX-128)", {0xDD, 0x7E, 0x80}, 0},
      {"LD A,(IX+127)", {0xDD, 0x7E, 0x7F}, 0},
      {"LD A, (IX + 5)", {0xDD, 0x7E, 0x05}, 0},
      {"LD (IY+3),0FEH", {0xFD, 0x36, 0x03, 0xFE}, 0},
      {"LD (IX-1),-1", {0xDD, 0x36, 0xFF, 0xFF}, 0},
      {"DJNZ $", {0x10, 0xFE}, 0},
      {"JR $+129", {0x18, 0x7F}, 0},
      {"JR $-126", {0x18, 0x80}, 0},
      {"EX AF,AF'", {0x08}, 0},
      {"LD HL,(1234H)", {0x2A, 0x34, 0x12}, 0},
      {"LD (1234H),HL", {0x22, 0x34, 0x12}, 0},
      {"LD DE,(1234H)", {0xED, 0x5B, 0x34, 0x12}, 0},
      {"LD IX,-1", {0xDD, 0x21, 0xFF, 0xFF}, 0},
      {"CALL NZ,8000H", {0xC4, 0x00, 0x80}, 0},
      {"JP M,65535", {0xFA, 0xFF, 0xFF}, 0},
      {"IN A,(0FEH)", {0xDB, 0xFE}, 0},
      {"IN F,(C)", {0xED, 0x70}, 0},
      {"OUT (C),A", {0xED, 0x79}, 0},
      {"IN A,(C)", {0xED, 0x78}, 0},
      {"SLL (IY+4)", {0xFD, 0xCB, 0x04, 0x36}, 0},
      {"LD A, SET 7 (IY-1)", {0xFD, 0xCB, 0xFF, 0xFF}, 0},
      {"LD C, RL (IX+1)", {0xDD, 0xCB, 0x01, 0x11}, 0},
      {"ADD A,IXH", {0xDD, 0x84}, 0},
      {"LD IYL,7", {0xFD, 0x2E, 0x07}, 0},
      {"SUB -128", {0xD6, 0x80}, 0},
      {"AND 5 AND 3", {0xE6, 0x01}, 0},
      {"LD A,'A'", {0x3E, 0x41}, 0},
      {"LD HL,'AB'", {0x21, 0x42, 0x41}, 0},
      {"LD A,(2)*(3)", {0x3E, 0x06}, 0},
      {"LD A,((2)+1)", {0x3A, 0x03, 0x00}, 0},
      {"BIT 3,A", {0xCB, 0x5F}, 0},
      {"SET 1+1,(HL)", {0xCB, 0xD6}, 0},
      {"IM 2", {0xED, 0x5E}, 0},
      {"RST 0", {0xC7}, 0},
      {"RST 8", {0xCF}, 0},
      {"NEG", {0xED, 0x44}, 0},
      {"JP (IY)", {0xFD, 0xE9}, 0},
      {"EX (SP),IX", {0xDD, 0xE3}, 0},
      {"LD SP,IY", {0xFD, 0xF9}, 0},
      {"LD A,17Q", {0x3E, 0x0F}, 0},
      {"LD A,17o", {0x3E, 0x0F}, 0},
  };
  for (const EncodeCase& c : cases) Check(c);
}

// Many rows sit one step beyond a limit that the table above reaches: displacement 128 against
// 127, $+130 against $+129, byte -129 against -128.
TEST(Encoder, Errors) {
  // The code tells a value out of range from one that cannot be worked out: "BIT 8,A" is the
  // former, "BIT 1/0,A" the latter.
  const EncodeCase cases[] = {
      {"LD A,(IX)", {}, asmerr::InvalidCombination},
      {"LD A,(IX+128)", {}, asmerr::BadDisplacement},
      {"LD A,(IX-129)", {}, asmerr::BadDisplacement},
      {"LD A,(IX+)", {}, asmerr::SymbolDeclarationRequired},
      {"LD A,(IX+5", {}, asmerr::UnbalancedParenthesis},
      {"LD A,((IX+5))", {}, asmerr::MalformedLine},
      {"LD A,1(IX+5)", {}, asmerr::MalformedLine},
      {"BIT 8,A", {}, asmerr::BitOutOfRange},
      {"BIT -1,A", {}, asmerr::BitOutOfRange},
      {"BIT 1/0,A", {}, asmerr::BadBitExpression},
      {"LD B, RES 9 (IX+2)", {}, asmerr::BitOutOfRange},
      {"LD B, RES 0, (IX+2)", {}, asmerr::InvalidCombination},
      {"IM 3", {}, asmerr::InvalidInterruptMode},
      {"RST 9", {}, asmerr::InvalidRst},
      {"RST 40H", {}, asmerr::InvalidRst},
      {"NOP 5", {}, asmerr::TakesNoOperands},
      {"LD A", {}, asmerr::InvalidCombination},
      {"FOO A", {}, asmerr::UnrecognisedInstruction},
      {"OUT (C),0", {}, asmerr::InvalidCombination},
      {"LD A,DATA", {}, asmerr::InvalidCombination},
      {"FCB 1", {}, asmerr::InvalidCombination},
      {"LD A,(HL)+1", {}, asmerr::MalformedLine},
      {"LD A,5)", {}, asmerr::UnbalancedParenthesis},
      {"LD A,256", {}, asmerr::ByteOutOfRange},
      {"LD A,-129", {}, asmerr::ByteOutOfRange},
      {"LD HL,65536", {}, asmerr::WordOutOfRange},
      {"LD HL,-32769", {}, asmerr::WordOutOfRange},
      {"LD A,1 2", {}, asmerr::BadExpression},
      {"LD A,5%", {}, asmerr::BadExpression},
      {"JR $+130", {}, asmerr::JumpOutOfRange},
      {"JR $-127", {}, asmerr::JumpOutOfRange},
  };
  for (const EncodeCase& c : cases) Check(c);
}

TEST(Encoder, JumpRangeToLabels) {
  AsmRun far;
  // The jump ends at 8002H and 130 reserved bytes put TARGET at 8084H, an offset of 130 where 127
  // is the most. Exactly one error is expected for the run.
  far.Assemble(" ORG 8000H\n JR TARGET\n DEFS 130\nTARGET NOP");
  EXPECT_EQ(far.Codes(), std::vector<int>{asmerr::JumpOutOfRange});

  AsmRun near;
  // With 127 bytes TARGET is at 8081H, offset 7FH, the last that fits. Its NOP takes one byte,
  // which puts SELF at 8082H.
  EXPECT_EQ(near.Assemble(" ORG 8000H\n JR TARGET\n DEFS 127\nTARGET NOP\nSELF DJNZ SELF"), 0);
  EXPECT_EQ(near.Bytes(0x8000, 2), (std::vector<uint8_t>{0x18, 0x7F}));
  EXPECT_EQ(near.Bytes(0x8082, 2), (std::vector<uint8_t>{0x10, 0xFE}));
}

TEST(Encoder, ForwardReferenceResolvedInSecondPass) {
  AsmRun run;
  std::vector<std::vector<uint8_t>> afterPass;
  // Copies the first three bytes after each pass, so the provisional operand can be compared with
  // the final one.
  run.assembler.OnPassEnd = [&](TZ80Assembler&) { afterPass.push_back(run.Bytes(0x8000, 3)); };
  EXPECT_EQ(run.Assemble(" ORG 8000H\n JP LATER\n NOP\nLATER RET"), 0);
  ASSERT_EQ(afterPass.size(), 2u);
  // The unknown operand is written as zero but still takes its two bytes; that keeps the addresses
  // of the first pass right, with LATER at 8000H + 3 + 1 = 8004H.
  EXPECT_EQ(afterPass[0], (std::vector<uint8_t>{0xC3, 0x00, 0x00}));
  EXPECT_EQ(afterPass[1], (std::vector<uint8_t>{0xC3, 0x04, 0x80}));
}

TEST(Encoder, UndefinedValuesEncodeAsZeroAndCount) {
  // Displacements, bit numbers and relative targets may all be forward.
  AsmRun run;
  // The JR stands at 8005H, so an unknown target taken as address 0 would be far out of reach;
  // still no error may remain at the end. In the second pass the displacement becomes 5, the bit
  // number 3 and the jump offset 0.
  EXPECT_EQ(run.Assemble(" ORG 8000H\n LD A,(IX+OFS)\n BIT BITNO,A\n JR NEXT\nNEXT\nOFS EQU 5\n"
                         "BITNO EQU 3"),
            0);
  EXPECT_EQ(run.Written(), (std::vector<uint8_t>{0xDD, 0x7E, 0x05, 0xCB, 0x5F, 0x18, 0x00}));
  EXPECT_EQ(run.passes, 2);
}

TEST(Encoder, SetInstructionAndSetDirective) {
  AsmRun run;
  // The operands decide what SET means: "SET 2,B" is the instruction CBH, D0H and makes HERE a
  // plain label at 8002H, while "X SET 1" assigns a value. X may be assigned again, and each LD
  // takes the value in force at its line, 1 and then 2.
  EXPECT_EQ(run.Assemble(" ORG 8000H\nX SET 1\n LD A,X\nHERE SET 2,B\nX SET 2\n LD A,X\n DW HERE"), 0);
  EXPECT_EQ(run.Written(), (std::vector<uint8_t>{0x3E, 0x01, 0xCB, 0xD0, 0x3E, 0x02, 0x02, 0x80}));
  EXPECT_EQ(run.assembler.FindSymbol("HERE")->Flags & kSymbolSetFlag, 0);
  EXPECT_NE(run.assembler.FindSymbol("X")->Flags & kSymbolSetFlag, 0);
}

TEST(Encoder, LocalLabelOperands) {
  AsmRun run;
  // A name with a leading dot belongs to the ordinary label before it. Inside START ".loop" is
  // enough; after OTHER the full name START.loop is needed to reach it.
  EXPECT_EQ(run.Assemble(" ORG 8000H\nSTART NOP\n.loop DJNZ .loop\nOTHER JP START.loop"), 0);
  EXPECT_EQ(run.Written(), (std::vector<uint8_t>{0x00, 0x10, 0xFE, 0xC3, 0x01, 0x80}));
  EXPECT_EQ(run.Symbol("START.loop"), 0x8001);
}

}  // namespace
}  // namespace talvoc::test
