// The report tables and the ROM message bookkeeping.
#include "core/reports.h"

#include <algorithm>
#include <cstring>

#include "core/machine.h"

namespace talvoc {

// The entries stand in the same order as SpectrumErrors, so one index from ReportIndexFromErrNr
// serves both tables: "a" must stay at kFirst128kReport and "?" at kUnknownReport. Codes differ by
// case, "A" and "a" being separate reports. The array's size is fixed, so an entry too many does
// not compile, but one too few would leave blank strings at the end.
const std::array<TReportDescription, kSpectrumReportCount> ReportDescriptions = {{
    {"0", "Ok",
     "The command or program finished without a problem, or jumped to a line beyond the last one. "
     "CONTINUE is not changed by this report.",
     "Any"},
    {"1", "NEXT without FOR",
     "NEXT named a variable that is not a FOR loop's control variable, although an ordinary "
     "variable of that name exists.",
     "NEXT"},
    {"2", "Variable not found",
     "A variable was used before it was given a value by LET, READ, INPUT, FOR or LOAD, or an "
     "array was used before DIM set it up.",
     "Any"},
    {"3", "Subscript Wrong",
     "A subscript lies outside the array's dimension, or the number of subscripts is wrong.",
     "Subscripted variables, substrings"},
    {"4", "Out of memory",
     "There is not enough free memory for what the statement needs. Deleting lines or lowering "
     "RAMTOP with CLEAR can make room.",
     "LET, INPUT, FOR, DIM, GO SUB, LOAD, MERGE; sometimes while an expression is evaluated"},
    {"5", "Out of screen space",
     "INPUT needed more than 23 lines in the lower part of the screen, or PRINT AT used line 22.",
     "INPUT, PRINT AT"},
    {"6", "Number too big ",
     "A calculation gave a number larger than about 1.7E38.", "Any arithmetic"},
    {"7", "RETURN without GO SUB",
     "There has been one more RETURN than there were GO SUBs.", "RETURN"},
    {"8", "Fatal unknown error message",
     "An input stream has no more data (end of file). The keyboard never runs dry, so the "
     "report comes from other channels or machine code.",
     "INPUT #, INKEY$ # on channels other than the keyboard"},
    {"9", "STOP statement",
     "A STOP statement was executed. CONTINUE goes on with the statement after it.", "STOP"},
    {"A", "Invalid Argument",
     "A function was given an argument it cannot work with, such as the square root or "
     "logarithm of a negative number.",
     "SQR, LN, ASN, ACS, USR with a string argument"},
    {"B", "Integer out of range",
     "A value that must be a whole number within certain limits is outside them after rounding.",
     "RUN, RANDOMIZE, POKE, DIM, GO TO, GO SUB, LIST, LLIST, PAUSE, PLOT, CHR$, PEEK, USR with "
     "a number, array subscripts"},
    {"C", "Nonsense in BASIC",
     "The text given to VAL or VAL$ is not a valid expression.", "VAL, VAL$"},
    {"D", "BREAK - CONTINUE repeats",
     "BREAK was pressed during a peripheral operation, or the answer to \"scroll?\" was N, SPACE "
     "or STOP. CONTINUE repeats the statement.",
     "LOAD, SAVE, VERIFY, MERGE, LPRINT, LLIST, COPY; the \"scroll?\" question"},
    {"E", "Out of DATA", "READ ran past the end of the DATA list.", "READ"},
    {"F", "Invalid Filename",
     "The file name given to SAVE is empty or longer than 10 characters.", "SAVE"},
    {"G", "No room for line",
     "There is not enough free memory to add the line to the program.",
     "Entering a program line"},
    {"H", "STOP in INPUT",
     "An INPUT was answered with STOP. CONTINUE repeats the INPUT statement.", "INPUT"},
    {"I", "FOR without NEXT",
     "A FOR loop was to be skipped because its start value was already past the limit, and no "
     "NEXT for its variable was found.",
     "FOR"},
    {"J", "Invalid I/O device",
     "A stream was used in a direction its channel does not support, such as input from the "
     "screen.",
     "INPUT #, PRINT #, OPEN #"},
    {"K", "Invalid colour",
     "A colour number is out of range: INK and PAPER take 0 to 9, BORDER 0 to 7, BRIGHT and "
     "FLASH 0, 1 or 8, INVERSE and OVER 0 or 1.",
     "INK, PAPER, BORDER, FLASH, BRIGHT, INVERSE, OVER, colour control characters"},
    {"L", "BREAK into program",
     "BREAK was pressed between two statements. CONTINUE goes on with the statement after the "
     "one reported.",
     "Any"},
    {"M", "RAMTOP no good",
     "The address given for RAMTOP is too high or too low.", "CLEAR, sometimes RUN"},
    {"N", "Statement lost",
     "A jump went to a statement that no longer exists.", "RETURN, NEXT, CONTINUE"},
    {"O", "Invalid stream",
     "The stream number is outside 0 to 15, or the stream cannot be used that way.",
     "INPUT #, PRINT #, OPEN #, CLOSE #"},
    {"P", "FN without DEF FN",
     "A user-defined function was called but no DEF FN statement defines it.", "FN"},
    {"Q", "Parameter error",
     "A user-defined function was called with the wrong number or type of arguments.", "FN"},
    {"R", "File loading error",
     "A file was found but could not be loaded, or did not match when verified.",
     "LOAD, VERIFY, MERGE"},
    {"a", "MERGE error",
     "MERGE ! can only merge a program file from the RAM disk.", "MERGE !"},
    {"b", "Wrong file type",
     "The file on the RAM disk is not of the type the command asked for.",
     "LOAD !, VERIFY !, MERGE !"},
    {"c", "CODE error",
     "The CODE file on the RAM disk is longer than the length given in the command.",
     "LOAD ! CODE, VERIFY ! CODE"},
    {"d", "Too many brackets",
     "A PLAY string nests its repeat brackets too deeply.", "PLAY"},
    {"e", "File already exists",
     "A file of that name is already on the RAM disk; erase it first or choose another name.",
     "SAVE !"},
    {"f", "Invalid name",
     "The file name is empty or longer than 10 characters.",
     "SAVE !, LOAD !, VERIFY !, MERGE !, ERASE !"},
    {"g", "RAMDisk error",
     "The RAM disk has no room left for the file.", "SAVE !"},
    {"h", "File does not exist",
     "No file of that name is on the RAM disk.", "LOAD !, MERGE !, ERASE !"},
    {"i", "Invalid device",
     "The device named is not one the machine knows.", "FORMAT, OPEN #"},
    {"j", "Invalid baud rate",
     "The speed given for the serial port is not valid.", "FORMAT"},
    {"k", "Invalid note name",
     "A PLAY string holds a character that is neither a note nor a command.", "PLAY"},
    {"l", "Number too big",
     "A number in a PLAY string is too large for its command.", "PLAY"},
    {"m", "Note out of range",
     "A note in a PLAY string is higher or lower than the sound chip can play.", "PLAY"},
    {"n", "Out of range",
     "A value in a PLAY string is outside its range, or PLAY was given more than eight strings.",
     "PLAY"},
    {"o", "Too many tied notes",
     "A PLAY string ties together more notes than PLAY can hold.", "PLAY"},
    {"?", "Unknown Error",
     "The program stopped with a report code the system does not know, usually one set by "
     "machine code.",
     "Any"},
}};

namespace {
// Every 128K report's message (its title from the third character on) fits
// the slot the report trap prints it from.
constexpr bool TitlesFitLongestSlot() {
  // The code character and the blank are not counted: "e File already exists" has 21 characters
  // and needs 19 of the 20 places. The loop runs to the end of the table, so the fallback entry is
  // checked too. A title shorter than two characters would wrap to a huge unsigned length and fail
  // the check.
  for (int i = kFirst128kReport; i < kSpectrumReportCount; ++i)
    if (SpectrumErrors[i].Title.size() - 2 > kLongestMessageLength) return false;
  return true;
}
// Checked at compile time, so lengthening a title in SpectrumErrors beyond the slot stops the
// build instead of having WriteRomMessage cut the text off when it is given that slot's length as
// room.
static_assert(TitlesFitLongestSlot());
}  // namespace

int ReportIndexFromErrNr(uint8_t errNr) {
  // The cast makes the sum wrap at 8 bits, so FFh becomes 0, the entry of report 0. Without it FFh
  // would give 256 and end up at the fallback.
  int index = static_cast<uint8_t>(errNr + 1);
  // Closes the gap in the 128K codes so that the table needs no empty entry. Code 1Dh gives 30,
  // lowered to 29, which is report b; code 1Ah gives 27, report R, and is left alone.
  if (index > kFirst128kReport) --index;
  // Keeps the result within both report tables whatever the code: 2Ah gives 43, lowered to 42, the
  // last 128K report, while C8h gives 200 and is cut to 43.
  return std::min(index, kUnknownReport);
}

void WriteRomMessage(Machine& m, uint16_t address, std::string_view text, size_t room) {
  size_t n = std::min(text.size(), room);
  // An empty text or no room leaves both memory and the record untouched. Going on would put the
  // last address one below the first and record a byte that was never written.
  if (n == 0) return;
  for (size_t i = 0; i < n; ++i) {
    // Bit 7 is cleared on every character first, since a set bit in the middle would end the
    // message early when the ROM prints it. "OK" is stored as 4Fh, CBh.
    uint8_t c = static_cast<uint8_t>(text[i]) & 0x7F;
    m.Memory[static_cast<uint16_t>(address + i)] = static_cast<uint8_t>(i + 1 == n ? c | 0x80 : c);
  }
  // The last address is inclusive. A 20-character text at 13EDh, report 7's slot, ends at 1400h,
  // just before report 8's message at 1401h.
  uint16_t last = static_cast<uint16_t>(address + n - 1);
  // The record is a single span that grows to cover each write since the last restore. Bytes lying
  // between two messages fall inside it as well and are later copied back from the ROM image along
  // with them.
  m.RomTextLo = std::min(m.RomTextLo, address);
  m.RomTextHi = std::max(m.RomTextHi, last);
}

void RestoreReportTexts(Machine& m) {
  // Low above high is the empty record, so calling this again, or with nothing written, does
  // nothing.
  if (m.RomTextLo > m.RomTextHi) return;
  // The upper limit keeps the copy inside the 16K ROM area: a span reaching 4000h or beyond is
  // dropped without being copied, because RAM starts there.
  if (!m.Rom128Paged && m.RomTextHi < 0x4000)
    std::memcpy(m.Memory.data() + m.RomTextLo, m.Rom48Image.data() + m.RomTextLo,
                m.RomTextHi - m.RomTextLo + 1u);
  // Reset whether or not anything was copied. These extremes make the min and max in
  // WriteRomMessage take the next message's own addresses as the new span.
  m.RomTextLo = 0xFFFF;
  m.RomTextHi = 0;
}

}  // namespace talvoc
