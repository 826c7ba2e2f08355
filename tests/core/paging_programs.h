// Machine code of 128K programs that page memory themselves, as Z80 source
// for pasmo (test::PasmoBinary).
#pragma once

#include <string>

namespace talvoc::testing_rom {

// Pages ROM 0 in with interrupts on, keeping BANKM as 128K programs do:
// ROM 0's handler at 0038h calls 48K BASIC's through SWAP at 5B00h, and
// back. BC returns the frames counted over two HALTs (2). At 40000.
inline constexpr const char* kRom0WithInterrupts = R"(
FRAMES  EQU 5C78H
BANKM   EQU 5B5CH
        ORG 40000
        DI
        LD HL,(FRAMES)
        PUSH HL
        XOR A
        LD (BANKM),A
        LD BC,7FFDH
        OUT (C),A
        EI
        HALT
        HALT
        DI
        LD A,10H
        LD (BANKM),A
        OUT (C),A
        EI
        LD HL,(FRAMES)
        POP DE
        OR A
        SBC HL,DE
        LD B,H
        LD C,L
        RET
)";

// ROM 0 paged in by the program's own write of the latch, BANKM (5B5Ch)
// kept, its interrupts on.
inline constexpr const char* kRom0ByOwnOut = R"(
        DI
        XOR A
        LD (5B5CH),A
        LD BC,7FFDH
        OUT (C),A
        EI
)";

// The ways a program selects ROM 1 again after its time in ROM 0: its own
// write of the latch, or a call of the 128K ROM's SWAP at 5B00h.
inline constexpr const char* kRom1ByOwnOut = R"(
        DI
        LD A,10H
        LD (BANKM),A
        LD BC,7FFDH
        OUT (C),A
        EI
)";
inline constexpr const char* kRom1BySwap = R"(
        CALL 5B00H
)";

// KEEP: copies the page 5B00h-5B57h to DE.
inline constexpr const char* kKeepPage = R"(
KEEP:   LD HL,5B00H
        LD BC,88
        LDIR
        RET
)";

// A spell in ROM 0 that keeps what the page 5B00h-5B57h holds before it
// (at 50000), during it, after its first interrupt (at 50100), and once
// rom1 has selected ROM 1 again (at 50200): ROM 0 paged in with BANKM kept
// and interrupts on, two interrupts through ROM 0's handler. With
// untilFlag, the spell lasts until the byte at 50300 is not 0 (one
// interrupt at least). At 40000.
inline std::string Rom0Spell(const char* rom1, bool untilFlag = false) {
  return std::string(R"(
BANKM   EQU 5B5CH
FLAG    EQU 50300
        ORG 40000
        LD DE,50000
        CALL KEEP
        DI
        XOR A
        LD (BANKM),A
        LD BC,7FFDH
        OUT (C),A
        EI
        HALT
        LD DE,50100
        CALL KEEP
)") + (untilFlag ? R"(
WAIT:   HALT
        LD A,(FLAG)
        OR A
        JR Z,WAIT
)" : R"(
        HALT
)") + rom1 + R"(
        LD DE,50200
        CALL KEEP
        RET
)" + kKeepPage;
}

// A spell in ROM 0 over a stack that holds a word of the page 5B00h-5B57h,
// pushed before ROM 0 is paged in: its own routine's address at 5B20h
// (returned into once ROM 1 is back, ownRoutine) or only data (popped).
// The routine, which the program copies there first, gives 1234 in BC. The
// page is kept before the spell (at 50000), after two interrupts in it (at
// 50100) and a frame after rom1 has selected ROM 1 again (at 50200). At
// 40000.
inline std::string Rom0SpellOverPushedWord(const char* rom1, bool ownRoutine) {
  return std::string(R"(
BANKM   EQU 5B5CH
OWN     EQU 5B20H
        ORG 40000
        LD HL,ROUTINE
        LD DE,OWN
        LD BC,ROUTEND-ROUTINE
        LDIR
        LD DE,50000
        CALL KEEP
        LD HL,DONE
        PUSH HL
        LD HL,OWN
        PUSH HL
)") + kRom0ByOwnOut + R"(
        HALT
        HALT
        LD DE,50100
        CALL KEEP
)" + rom1 + R"(
        HALT
        LD DE,50200
        CALL KEEP
)" + (ownRoutine ? "" : R"(
        POP HL
        LD BC,0
)") + R"(
        RET
DONE:   RET
)" + kKeepPage + R"(
ROUTINE:
        LD BC,1234
        RET
ROUTEND:
)";
}

// A spell in ROM 0 over a stack that holds the pair ROM 0's own way to a
// ROM 1 routine leaves there, pushed before ROM 0 is paged in: a ROM 1
// address (top) over the way back into the paging routines (under), as RST
// 28h (0000h over 5B14h) or ROM 0's interrupt handler (0038h over 5B00h)
// leave them. After two interrupts the program selects ROM 1 again with
// its own write of the latch; the page 5B00h-5B57h is kept before the spell
// (at 50000), in it (at 50100), right after that write (at 50200) and a
// frame later (at 50300); then the pair is popped. At 40000.
inline std::string Rom0SpellOverRom0Pair(uint16_t top, uint16_t under) {
  return R"(
BANKM   EQU 5B5CH
        ORG 40000
        LD DE,50000
        CALL KEEP
        LD HL,)" + std::to_string(under) + R"(
        PUSH HL
        LD HL,)" + std::to_string(top) + R"(
        PUSH HL
)" + kRom0ByOwnOut + R"(
        HALT
        HALT
        LD DE,50100
        CALL KEEP
)" + kRom1ByOwnOut + R"(
        LD DE,50200
        CALL KEEP
        HALT
        LD DE,50300
        CALL KEEP
        POP HL
        POP HL
        LD BC,0
        RET
)" + kKeepPage;
}

// A program's own hook of SWAP in its spell in ROM 0: after the spell's
// first interrupt it puts JP HOOK at 5B00h, HOOK counting its calls and
// then doing what SWAP does; two interrupts later it selects ROM 1 again,
// with unhook first putting SWAP's own bytes back. BC returns the calls
// counted; the page 5B00h-5B57h once ROM 1 is back is kept at 50200. At
// 40000.
inline std::string SwapHook(bool unhook) {
  return std::string(R"(
BANKM   EQU 5B5CH
SWAP    EQU 5B00H
        ORG 40000
        LD HL,0
        LD (COUNT),HL
        DI
        XOR A
        LD (BANKM),A
        LD BC,7FFDH
        OUT (C),A
        EI
        HALT
        DI
        LD HL,SWAP
        LD DE,KEPT
        LD BC,3
        LDIR
        LD A,0C3H
        LD (SWAP),A
        LD HL,HOOK
        LD (SWAP+1),HL
        EI
        HALT
        HALT
        DI
)") + (unhook ? R"(
        LD HL,KEPT
        LD DE,SWAP
        LD BC,3
        LDIR
)" : "") + R"(
        LD A,10H
        LD (BANKM),A
        LD BC,7FFDH
        OUT (C),A
        EI
        LD HL,SWAP
        LD DE,50200
        LD BC,88
        LDIR
        LD BC,(COUNT)
        RET
HOOK:   PUSH HL
        LD HL,(COUNT)
        INC HL
        LD (COUNT),HL
        POP HL
        PUSH AF
        PUSH BC
        LD BC,7FFDH
        LD A,(BANKM)
        XOR 10H
        DI
        LD (BANKM),A
        OUT (C),A
        EI
        POP BC
        POP AF
        RET
COUNT:  DEFW 0
KEPT:   DEFS 3
)";
}

// Polls for BREAK once a frame, eight times, with check (ending with carry
// clear for BREAK); BC returns the polls that saw it. At 42000.
inline std::string BreakPolls(const char* check) {
  return std::string(R"(
        ORG 42000
        LD BC,0
        LD E,8
POLL:   PUSH BC
        PUSH DE
)") + check + R"(
        POP DE
        POP BC
        JR C,NEXT
        INC BC
NEXT:   HALT
        DEC E
        JR NZ,POLL
        RET
)";
}
// The ROM's BREAK-KEY, and a game's own scan of CAPS SHIFT and SPACE.
inline constexpr const char* kBreakKeyCall = R"(
        CALL 1F54H
)";
inline constexpr const char* kOwnBreakScan = R"(
        LD A,7FH
        IN A,(0FEH)
        LD D,A
        LD A,0FEH
        IN A,(0FEH)
        OR D
        RRA
)";

// A spell in ROM 0 that waits for a key: the program sets FLAGS bit 3 (L
// mode, else K mode) and FLAGS2 bit 3 (CAPS LOCK) as asked, MODE 0, clears
// LAST_K and FLAGS bit 5, pages ROM 0 in with interrupts on, waits with
// HALT until its own read of the keyboard finds a key down, takes four
// interrupts more and selects ROM 1 again; then it keeps LAST_K at 50400
// and FLAGS at 50401 and returns LAST_K. At 40000.
inline std::string KeyInSpell(bool lMode, bool capsLock) {
  return std::string(R"(
BANKM   EQU 5B5CH
LAST_K  EQU 5C08H
FLAGS   EQU 5C3BH
MODE    EQU 5C41H
FLAGS2  EQU 5C6AH
        ORG 40000
        XOR A
        LD (LAST_K),A
        LD (MODE),A
        LD HL,FLAGS
        RES 5,(HL)
)") + (lMode ? "        SET 3,(HL)\n" : "        RES 3,(HL)\n") +
         (capsLock ? "        LD A,8\n" : "        XOR A\n") + R"(
        LD (FLAGS2),A
        DI
        XOR A
        LD (BANKM),A
        LD BC,7FFDH
        OUT (C),A
        EI
WAIT:   HALT
        XOR A
        IN A,(0FEH)
        CPL
        AND 1FH
        JR Z,WAIT
        LD B,4
MORE:   HALT
        DJNZ MORE
        DI
        LD A,10H
        LD (BANKM),A
        LD BC,7FFDH
        OUT (C),A
        EI
        LD A,(LAST_K)
        LD (50400),A
        LD C,A
        LD B,0
        LD A,(FLAGS)
        LD (50401),A
        RET
)";
}

}  // namespace talvoc::testing_rom
