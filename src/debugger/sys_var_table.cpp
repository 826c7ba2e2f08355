/*
 * Holds the system variables as a constant table, checks at compile time that its rows join up,
 * and hands it out as a read-only span. Callers name a variable by its row index.
 */
#include "debugger/sys_var_table.h"

#include <array>

namespace talvoc::debugger {

namespace {

// The row order is shared with kDescriptions in sys_var_values.cpp, which is matched by index, so
// a row added or moved here needs the same change there.
constexpr std::array<TSysVar, 71> kSysVars = {{
    {8, "KSTATE", 23552}, {1, "LAST_K", 23560}, {1, "REPDEL", 23561}, {1, "REPPER", 23562},
    {2, "DEFADD", 23563}, {1, "K_DATA", 23565}, {2, "TVDATA", 23566}, {38, "STRMS", 23568},
    {2, "CHARS", 23606}, {1, "RASP", 23608}, {1, "PIP", 23609}, {1, "ERR_NR", 23610},
    {1, "FLAGS", 23611}, {1, "TV_FLAG", 23612}, {2, "ERR_SP", 23613}, {2, "LIST_SP", 23615},
    {1, "MODE", 23617}, {2, "NEWPPC", 23618}, {1, "NSPPC", 23620}, {2, "PPC", 23621},
    {1, "SUBPPC", 23623}, {1, "BORDCR", 23624}, {2, "E_PPC", 23625}, {2, "VARS", 23627},
    {2, "DEST", 23629}, {2, "CHANS", 23631}, {2, "CURCHL", 23633}, {2, "PROG", 23635},
    {2, "NXTLIN", 23637}, {2, "DATADD", 23639}, {2, "E_LINE", 23641}, {2, "K_CUR", 23643},
    {2, "CH_ADD", 23645}, {2, "X_PTR", 23647}, {2, "WORKSP", 23649}, {2, "STKBOT", 23651},
    {2, "STKEND", 23653}, {1, "BREG", 23655}, {2, "MEM", 23656}, {1, "FLAGS2", 23658},
    {1, "DF_SZ", 23659}, {2, "S_TOP", 23660}, {2, "OLDPPC", 23662}, {1, "OSPCC", 23664},
    {1, "FLAGX", 23665}, {2, "STRLEN", 23666}, {2, "T_ADDR", 23668}, {2, "SEED", 23670},
    {3, "FRAMES", 23672}, {2, "UDG", 23675}, {1, "COORDSX", 23677}, {1, "COORDSY", 23678},
    {1, "P_POSN", 23679}, {1, "PR_CC", 23680}, {1, "UNUSED1", 23681}, {2, "ECHO_E", 23682},
    {2, "DF_CC", 23684}, {2, "DF_CCL", 23686}, {1, "S_POSN", 23688}, {1, "PRPOSN", 23689},
    {2, "SPOSNL", 23690}, {1, "SCR_CT", 23692}, {1, "ATTR_P", 23693}, {1, "MASP_P", 23694},
    {1, "ATTR_T", 23695}, {1, "MASK_T", 23696}, {1, "P_FLAG", 23697}, {30, "MEMBOT", 23698},
    {2, "UNUSED2", 23728}, {2, "RAMTOP", 23730}, {2, "P_RAMT", 23732},
}};

// Each variable ends where the next begins; P_RAMT ends the area at 23734.
constexpr bool Contiguous() {
  // Compares each row with its successor, for example STRMS at 23568 + 38 = 23606, the address of
  // CHARS. The last row has no successor and is checked on its own below.
  for (size_t i = 0; i + 1 < kSysVars.size(); ++i)
    if (kSysVars[i].Address + kSysVars[i].Size != kSysVars[i + 1].Address) return false;
  return kSysVars.back().Address + kSysVars.back().Size == 23734;
}
// A mistyped size or address that opens a gap or an overlap stops the build here.
static_assert(Contiguous());

}  // namespace

// The span refers to static storage, so it stays valid for the whole run.
std::span<const TSysVar> SysVarTable() { return kSysVars; }

}  // namespace talvoc::debugger
