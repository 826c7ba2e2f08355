// Machine code of 128K programs that page memory themselves, as Z80 source
// for pasmo (test::PasmoBinary).
#pragma once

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

}  // namespace talvoc::testing_rom
