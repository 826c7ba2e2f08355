// The Spectrum's system variables: their addresses in the emulated memory
// (the standard map, KSTATE 23552 to P_RAMT 23732). Word-sized variables are
// little-endian addresses or counts.
#pragma once

#include <cstdint>

namespace talvoc::sysvar {

inline constexpr uint16_t KSTATE = 23552, LAST_K = 23560, REPDEL = 23561, REPPER = 23562,
                          DEFADD = 23563, K_DATA = 23565, TVDATA = 23566, STRMS = 23568,
                          CHARS = 23606, RASP = 23608, PIP = 23609, ERR_NR = 23610,
                          FLAGS = 23611, TV_FLAG = 23612, ERR_SP = 23613, LIST_SP = 23615,
                          MODE = 23617, NEWPPC = 23618, NSPPC = 23620, PPC = 23621,
                          SUBPPC = 23623, BORDCR = 23624, E_PPC = 23625;

// The fourteen pointer variables, in address order, that move when room is
// made or reclaimed: VARS up to STKEND.
inline constexpr uint16_t VARS = 23627, DEST = 23629, CHANS = 23631, CURCHL = 23633,
                          PROG = 23635, NXTLIN = 23637, DATADD = 23639, E_LINE = 23641,
                          K_CUR = 23643, CH_ADD = 23645, X_PTR = 23647, WORKSP = 23649,
                          STKBOT = 23651, STKEND = 23653;
inline constexpr int kPointerCount = 14;

inline constexpr uint16_t BREG = 23655, MEM = 23656, FLAGS2 = 23658, DF_SZ = 23659,
                          S_TOP = 23660, OLDPPC = 23662, OSPCC = 23664, FLAGX = 23665,
                          STRLEN = 23666, T_ADDR = 23668, SEED = 23670, FRAMES = 23672,
                          UDG = 23675, COORDS = 23677, P_POSN = 23679, PR_CC = 23680,
                          ECHO_E = 23682, DF_CC = 23684, DFCCL = 23686, S_POSN = 23688,
                          SPOSNL = 23690, SCR_CT = 23692, ATTR_P = 23693, MASK_P = 23694,
                          ATTR_T = 23695, MASK_T = 23696, P_FLAG = 23697, MEMBOT = 23698,
                          NMIADD = 23728, RAMTOP = 23730, P_RAMT = 23732;

}  // namespace talvoc::sysvar
