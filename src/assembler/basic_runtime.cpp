/*
 * Holds Z80 assembly text for the routines that compiled BASIC calls at run time, and a table that
 * says what each one needs. The routines pass values on the ROM's calculator stack, where one
 * entry takes five bytes and STKEND points just past the top one. A routine that calls another by
 * label names it in the table, so that the emitter can bring in both. Variable-length strings are
 * the delicate part: changing one moves what lies above it, and the jump table's addresses must be
 * moved by the same amount.
 */
#include "assembler/basic_runtime.h"

#include <array>

namespace talvoc::basic_runtime {
namespace {

// System variables: 5C4B VARS, 5C59 E_LINE, 5C61 WORKSP, 5C63 STKBOT,
// 5C65 STKEND, 5C68 MEM, 5C76 SEED; 5C92 MEMBOT, where MEM normally points.
// A FOR variable's value is followed by its limit and step (5 bytes each)
// and the loop address (the ROM's line field, 15 bytes after the value).

constexpr std::string_view kDoNext =
    "DoNext:\n"
    "   LD   ($5C68),HL ; MEM addresses the value, limit and step\n"
    "   RST  28H\n"
    "   DEFB $E0        ; get-mem-0: the value\n"
    "   DEFB $E2        ; get-mem-2: the step\n"
    "   DEFB $0F        ; addition\n"
    "   DEFB $C0        ; st-mem-0: the new value\n"
    "   DEFB $02        ; delete\n"
    "   DEFB $38        ; end-calc\n"
    "   CALL $1DDA      ; [ROM] NEXT-LOOP: carry when the loop is over\n"
    "   LD   HL,($5C68)\n"
    "   LD   DE,$5C92\n"
    "   LD   ($5C68),DE ; MEM back to MEMBOT\n"
    "   RET  C\n"
    "   LD   DE,$000F\n"
    "   ADD  HL,DE      ; the loop address\n"
    "   LD   E,(HL)\n"
    "   INC  HL\n"
    "   LD   D,(HL)\n"
    "   LD   A,D\n"
    "   OR   E\n"
    "   JR   NZ,DoNextLoop\n"
    "   RST  08H        ; [ROM] report 1 NEXT without FOR: its FOR has not run\n"
    "   DEFB $00\n"
    "DoNextLoop:\n"
    "   POP  HL         ; the loop does not return here\n"
    "   EX   DE,HL\n"
    "   JP   (HL)\n"
    "\n";

// The FOR code stacks start, limit and step in the ROM's order.
constexpr std::string_view kUpdateFORVar =
    "UpdateFORVar:      ; DE = the variable's value, BC = the loop address\n"
    "   PUSH BC\n"
    "   PUSH DE\n"
    "   LD   HL,10\n"
    "   ADD  HL,DE\n"
    "   EX   DE,HL\n"
    "   CALL UpdateNumVar ; the step\n"
    "   POP  DE\n"
    "   PUSH DE\n"
    "   LD   HL,5\n"
    "   ADD  HL,DE\n"
    "   EX   DE,HL\n"
    "   CALL UpdateNumVar ; the limit\n"
    "   POP  DE\n"
    "   PUSH DE\n"
    "   CALL UpdateNumVar ; the start value\n"
    "   POP  HL\n"
    "   POP  BC\n"
    "   PUSH HL\n"
    "   LD   DE,15\n"
    "   ADD  HL,DE\n"
    "   LD   (HL),C     ; the loop address in the line field\n"
    "   INC  HL\n"
    "   LD   (HL),B\n"
    "   POP  HL\n"
    "   LD   ($5C68),HL ; MEM addresses the value, limit and step\n"
    "   CALL $1DDA      ; [ROM] NEXT-LOOP: carry when no pass is due\n"
    "   LD   HL,$5C92\n"
    "   LD   ($5C68),HL ; MEM back to MEMBOT\n"
    "   RET\n"
    "\n";

// The text is copied into the workspace, so the stacked string is a copy and later changes to the
// variable do not reach it. HL and BC are pushed because the ROM call returns with other values in
// them. The test for zero must precede LDIR: with BC = 0 that instruction would copy 65536 bytes.
constexpr std::string_view kStackStringVar =
    "StackStringVar:    ; HL = a length word followed by the text\n"
    "   LD   C,(HL)\n"
    "   INC  HL\n"
    "   LD   B,(HL)\n"
    "   INC  HL\n"
    "   PUSH HL\n"
    "   PUSH BC\n"
    "   RST  30H        ; [ROM] BC-SPACES: DE = room in the workspace\n"
    "   POP  BC\n"
    "   CALL $2AB6      ; [ROM] STACK-STORE: the string's parameters\n"
    "   POP  HL\n"
    "   LD   A,B\n"
    "   OR   C\n"
    "   RET  Z          ; an empty string has nothing to copy\n"
    "   LDIR\n"
    "   RET\n"
    "\n";

// STACK-STORE writes A, E, D, C, B in that order, so the five bytes are loaded into the registers
// in the same order. HL ends on the last byte of the value.
constexpr std::string_view kStackNumericVar =
    "StackNumericVar:   ; HL = a 5-byte value\n"
    "   LD   A,(HL)\n"
    "   INC  HL\n"
    "   LD   E,(HL)\n"
    "   INC  HL\n"
    "   LD   D,(HL)\n"
    "   INC  HL\n"
    "   LD   C,(HL)\n"
    "   INC  HL\n"
    "   LD   B,(HL)\n"
    "   CALL $2AB6      ; [ROM] STACK-STORE\n"
    "   RET\n"
    "\n";

// $FFFB is -5, which takes HL from STKEND to the first byte of the top value. Five LDIs leave DE
// five bytes past the destination, which is why UpdateFORVar keeps its own copy of DE around each
// call.
constexpr std::string_view kUpdateNumVar =
    "UpdateNumVar:      ; copies the top value to DE and drops it\n"
    "   LD   HL,($5C65)\n"
    "   LD   BC,$FFFB\n"
    "   ADD  HL,BC\n"
    "   LDI\n"
    "   LDI\n"
    "   LDI\n"
    "   LDI\n"
    "   LDI\n"
    "   CALL ReclaimStackItem\n"
    "   RET\n"
    "\n";

// The text moves with the workspace: down by the old length when that is
// reclaimed, up by the new one when room is made, so it ends up at its
// first address plus the difference.
constexpr std::string_view kUpdateStrVar =
    "UpdateStrVar:      ; DE = the variable's length word; its jump-table entry pushed\n"
    "   POP  BC\n"
    "   POP  IX         ; the jump-table entry\n"
    "   PUSH BC\n"
    "   PUSH DE\n"
    "   CALL $2BF1      ; [ROM] STK-FETCH: DE = the new text, BC = its length\n"
    "   LD   (StrVarText),DE\n"
    "   POP  HL\n"
    "   LD   E,(HL)\n"
    "   LD   (HL),C\n"
    "   INC  HL\n"
    "   LD   D,(HL)     ; DE = the old length\n"
    "   LD   (HL),B     ; the new length written over it\n"
    "   INC  HL         ; HL = the old text\n"
    "   PUSH HL\n"
    "   PUSH BC\n"
    "   PUSH DE\n"
    "   LD   H,B\n"
    "   LD   L,C\n"
    "   AND  A\n"
    "   SBC  HL,DE\n"
    "   LD   B,H\n"
    "   LD   C,L        ; BC = new length - old length\n"
    "   LD   HL,(StrVarText)\n"
    "   ADD  HL,BC\n"
    "   LD   (StrVarText),HL ; where the new text will lie\n"
    "   INC  IX\n"
    "   INC  IX\n"
    "   CALL UpdateJumpTableAdd ; later variables move by the difference\n"
    "   POP  BC         ; the old length\n"
    "   POP  DE         ; the new length\n"
    "   POP  HL         ; the old text\n"
    "   PUSH DE\n"
    "   LD   A,B\n"
    "   OR   C\n"
    "   CALL NZ,$19E8   ; [ROM] RECLAIM-2: the old text goes\n"
    "   POP  BC\n"
    "   LD   A,B\n"
    "   OR   C\n"
    "   JR   Z,UpdateStrVarCont\n"
    "   PUSH BC\n"
    "   CALL $1655      ; [ROM] MAKE-ROOM for the new text\n"
    "   INC  HL\n"
    "   EX   DE,HL\n"
    "   POP  BC\n"
    "   LD   HL,(StrVarText)\n"
    "   LDIR\n"
    "UpdateStrVarCont:\n"
    "   CALL CleanWorkspace\n"
    "   RET\n"
    "StrVarText:\n"
    "   DEFW 0\n"
    "\n";

// BC is a signed difference in 16-bit arithmetic: a string going from 5 to 3 characters gives
// $FFFE, and an entry of $8010 becomes $800E. The walk stops at an entry whose high byte is $FF,
// so the table must end with one and real addresses must lie below $FF00. UpdateStrVar steps IX
// past the variable's own entry first, since that address does not change.
constexpr std::string_view kUpdateJumpTable =
    "UpdateJumpTableAdd: ; adds BC to every entry from IX on\n"
    "   LD   A,$FF\n"
    "   LD   L,(IX+0)\n"
    "   LD   H,(IX+1)\n"
    "   CP   H          ; EndOfVars?\n"
    "   RET  Z\n"
    "   ADD  HL,BC\n"
    "   LD   (IX+0),L\n"
    "   LD   (IX+1),H\n"
    "   INC  IX\n"
    "   INC  IX\n"
    "   JP   UpdateJumpTableAdd\n"
    "\n";

// The value stays on the stack: STKEND is read but not changed. BC is overwritten.
constexpr std::string_view kGetStackedNumber =
    "GetStackedNumber:  ; HL = the top value\n"
    "   LD   HL,($5C65)\n"
    "   LD   BC,$FFFB\n"
    "   ADD  HL,BC\n"
    "   RET\n"
    "\n";

// With STKEND at $5D14, DE becomes $5D0F and HL $5D0A. Neither value is dropped.
constexpr std::string_view kGetTwoStackedNumbers =
    "GetTwoStackedNumbers: ; DE = the top value, HL = the one below\n"
    "   LD   HL,($5C65)\n"
    "   LD   BC,$FFFB\n"
    "   ADD  HL,BC\n"
    "   LD   D,H\n"
    "   LD   E,L\n"
    "   ADD  HL,BC\n"
    "   RET\n"
    "\n";

// Moving STKEND down is the whole removal; the five bytes stay in memory until something is
// stacked over them. DE is untouched.
constexpr std::string_view kReclaimStackItem =
    "ReclaimStackItem:  ; drops the top value\n"
    "   LD   HL,($5C65)\n"
    "   LD   BC,$FFFB\n"
    "   ADD  HL,BC\n"
    "   LD   ($5C65),HL\n"
    "   RET\n"
    "\n";

// The ROM's short form is 0, sign, low byte, high byte, 0. With the high byte fixed at 0, E = 0
// and D = 200 stack the number 200.
constexpr std::string_view kStackShortInt =
    "StackShortInt:     ; stacks 0, E (sign), D (low byte), 0, 0\n"
    "   XOR  A\n"
    "   LD   B,A\n"
    "   LD   C,A\n"
    "   CALL $2AB6      ; [ROM] STACK-STORE\n"
    "   RET\n"
    "\n";

// The ROM's one-operand routines expect HL at the value and DE at STKEND, hence the copy to DE
// before the subtraction. The result replaces the value in place.
constexpr std::string_view kNegateStackItem =
    "NegateStackItem:   ; negates the top value\n"
    "   LD   HL,($5C65)\n"
    "   LD   BC,$FFFB\n"
    "   LD   D,H\n"
    "   LD   E,L\n"
    "   ADD  HL,BC\n"
    "   CALL $346E      ; [ROM] negate\n"
    "   RET\n"
    "\n";

// The new seed is (SEED + 1) * 75 mod 65537 - 1: from 0 it is 74, and from 74 it is 5624. The
// duplicate lets FP-TO-BC use up one copy while the other stays stacked as the result. Taking $10
// from the exponent byte divides by 2 to the 16th; an exponent byte of 0 is left alone, as it
// would wrap round to $F0.
constexpr std::string_view kRNDReplacement =
    "RNDReplacement:    ; the ROM's RND step on SEED\n"
    "   LD   BC,($5C76)\n"
    "   CALL $2D2B      ; [ROM] STACK-BC\n"
    "   RST  28H\n"
    "   DEFB $A1        ; stk-one\n"
    "   DEFB $0F        ; addition\n"
    "   DEFB $34        ; stk-data\n"
    "   DEFB $37        ; exponent\n"
    "   DEFB $16        ; 75\n"
    "   DEFB $04        ; multiply\n"
    "   DEFB $34        ; stk-data\n"
    "   DEFB $80        ; four bytes\n"
    "   DEFB $41        ; exponent\n"
    "   DEFB $00,$00,$80 ; 65537\n"
    "   DEFB $32        ; n-mod-m\n"
    "   DEFB $02        ; delete\n"
    "   DEFB $A1        ; stk-one\n"
    "   DEFB $03        ; subtract\n"
    "   DEFB $31        ; duplicate\n"
    "   DEFB $38        ; end-calc\n"
    "   CALL $2DA2      ; [ROM] FP-TO-BC\n"
    "   LD   ($5C76),BC ; the new SEED\n"
    "   LD   A,(HL)\n"
    "   AND  A\n"
    "   RET  Z\n"
    "   SUB  $10        ; divided by 65536\n"
    "   LD   (HL),A\n"
    "   RET\n"
    "\n";

// RECLAIM-1 takes the first byte to remove in DE and the first byte to keep in HL. Stacked string
// parameters that point into the workspace are void afterwards, so UpdateStrVar calls this after
// its LDIR.
constexpr std::string_view kCleanWorkspace =
    "CleanWorkspace:\n"
    "   LD   HL,($5C63)\n"
    "   LD   DE,($5C61)\n"
    "   CALL $19E5      ; [ROM] RECLAIM-1: the workspace is emptied\n"
    "   RET\n"
    "\n";

// Row order is the order of emission, not that of the Flag values. A needed routine must stand
// below the one that needs it, so that one downward pass still meets it: UpdateFORVar sets
// UpdateNumVar, which in turn sets ReclaimStackItem further down. The array size comes from
// FlagCount, so a forgotten row would compile as an all-zero one, which means flag 0 with no text.
constexpr std::array<Routine, FlagCount> kRoutines = {{
    {DoNext, {-1, -1}, kDoNext},
    {UpdateFORVar, {UpdateNumVar, -1}, kUpdateFORVar},
    {StackStringVar, {-1, -1}, kStackStringVar},
    {StackNumericVar, {-1, -1}, kStackNumericVar},
    {UpdateNumVar, {ReclaimStackItem, -1}, kUpdateNumVar},
    {UpdateStrVar, {UpdateJumpTable, CleanWorkspace}, kUpdateStrVar},
    {UpdateJumpTable, {-1, -1}, kUpdateJumpTable},
    {GetStackedNumber, {-1, -1}, kGetStackedNumber},
    {GetTwoStackedNumbers, {-1, -1}, kGetTwoStackedNumbers},
    {ReclaimStackItem, {-1, -1}, kReclaimStackItem},
    {StackShortInt, {-1, -1}, kStackShortInt},
    {NegateStackItem, {-1, -1}, kNegateStackItem},
    {RNDReplacement, {-1, -1}, kRNDReplacement},
    {CleanWorkspace, {-1, -1}, kCleanWorkspace},
}};

}  // namespace

// The span refers to a constant with static storage, so it stays valid for the whole run.
std::span<const Routine> Routines() { return kRoutines; }

}  // namespace talvoc::basic_runtime
