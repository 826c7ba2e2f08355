// The Spectrum's reports: the 28 of the 48K ROM, the 15 of the 128K ROM and
// a fallback, with the text the error windows show and their help texts.
// Also the bookkeeping of report messages that the system writes into the
// live copy of the 48K ROM so that the ROM prints them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace talvoc {

class Machine;

inline constexpr int kSpectrumReportCount = 44;
// Entries 0-27 are the 48K ROM's reports (0 to R), 28-42 the 128K ROM's
// (a to o), 43 the fallback for codes the system does not know.
inline constexpr int kFirst128kReport = 28;
inline constexpr int kUnknownReport = 43;

struct TSpectrumError {
  uint16_t RomAddress;     // start of the report's message in the 48K ROM
  std::string_view Title;  // the code character, a blank and the message
};

// The 128K reports have no message of their own in the 48K ROM; they point
// at report 0's.
inline constexpr std::array<TSpectrumError, kSpectrumReportCount> SpectrumErrors = {{
    {0x1392, "0 OK"},
    {0x1394, "1 NEXT without FOR"},
    {0x13A4, "2 Variable not found"},
    {0x13B6, "3 Subscript wrong"},
    {0x13C5, "4 Out of memory"},
    {0x13D2, "5 Out of screen"},
    {0x13DF, "6 Number too big"},
    {0x13ED, "7 RETURN without GO SUB"},
    {0x1401, "8 End of file"},
    {0x140C, "9 STOP statement"},
    {0x141A, "A Invalid argument"},
    {0x142A, "B Integer out of range"},
    {0x143E, "C Nonsense in BASIC"},
    {0x144F, "D BREAK - CONT repeats"},
    {0x1463, "E Out of DATA"},
    {0x146E, "F Invalid filename"},
    {0x147F, "G No room for line"},
    {0x148F, "H STOP in INPUT"},
    {0x149C, "I FOR without NEXT"},
    {0x14AC, "J Invalid I/O device"},
    {0x14BE, "K Invalid colour"},
    {0x14CC, "L BREAK into program"},
    {0x14DE, "M RAMTOP no good"},
    {0x14EC, "N Statement lost"},
    {0x14FA, "O Invalid Stream"},
    {0x1508, "P FN without DEF"},
    {0x1516, "Q Parameter error"},
    {0x1525, "R File loading error"},
    {0x1392, "a MERGE error"},
    {0x1392, "b Wrong file type"},
    {0x1392, "c CODE error"},
    {0x1392, "d Too many brackets"},
    {0x1392, "e File already exists"},
    {0x1392, "f Invalid name"},
    {0x1392, "g RAMDisk error"},
    {0x1392, "h File does not exist"},
    {0x1392, "i Invalid device"},
    {0x1392, "j Invalid baud rate"},
    {0x1392, "k Invalid note name"},
    {0x1392, "l Number too big"},
    {0x1392, "m Note out of range"},
    {0x1392, "n Out of range"},
    {0x1392, "o Too many tied notes"},
    {0x1392, "? Unknown error"},
}};

struct TReportDescription {
  std::string_view Code;         // "0" ... "R", "a" ... "o", "?"
  std::string_view Title;        // as the error help window shows it
  std::string_view Description;  // what went wrong
  std::string_view Situation;    // the statements where it happens
};
extern const std::array<TReportDescription, kSpectrumReportCount> ReportDescriptions;

// The SpectrumErrors index of the report with the ROM's error code ERR_NR
// (FFh is report 0). The 128K ROM skips one code after report R, and codes
// past the table give the fallback entry.
int ReportIndexFromErrNr(uint8_t errNr);

// The 48K ROM's message table: a leading byte at 1391h, then one message per
// report, each ended by a character with bit 7 set.
inline constexpr uint16_t RomMessageTable = 0x1391;
// Report 7's message ("RETURN without GOSUB", 20 characters), one of the
// longest of the table: the report trap prints the 128K reports' texts
// through its slot.
inline constexpr int kLongestMessageReport = 7;
inline constexpr size_t kLongestMessageLength = 20;

// Writes text (Spectrum codes) into the live ROM copy at address as a report
// message: the last character gets bit 7. At most room characters are
// written, so a message never runs into the next one. The span written is
// remembered until RestoreReportTexts.
void WriteRomMessage(Machine& m, uint16_t address, std::string_view text, size_t room);
// Writes the remembered span back from Rom48Image, the ROM's own bytes.
// While a 128K ROM is paged in there is nothing to repair (paging the 48K
// ROM back copies it whole) and the record is dropped.
void RestoreReportTexts(Machine& m);

}  // namespace talvoc
