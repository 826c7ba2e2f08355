// The LOAD back-ends: when the ROM's LOAD asks the tape for a header, the
// tape trap hands the request to the back-end for the requested type. It
// finds the file (asking with the file dialog when the LOAD named none),
// reads it and leaves the 17-byte header and the data in the transfer
// buffers; the ROM then finishes the LOAD itself.
//
// The request: IX points at the 17 bytes where the loaded header goes; the
// 17 bytes before them hold the header the LOAD built from the command (type,
// requested name with FFh first when none was given, and for CODE the
// requested start and length, 0 when not given).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/file_host.h"

namespace talvoc {

enum class LoadResult {
  Ready,            // TransferHeader (17 bytes) and TransferData are filled
  TapeAttached,     // a tape image replaced the tape list; RedirectLoad is set
  Reported,         // a report R was raised; the LOAD stops with it
  MachineReplaced,  // a session file replaced the whole machine
};

// The four back-ends, by requested type: 0 program, 1 number array,
// 2 character array, 3 CODE.
LoadResult LoadProgramFile(FileContext& c);
LoadResult LoadNumberArrayFile(FileContext& c);
LoadResult LoadCharArrayFile(FileContext& c);
LoadResult LoadCodeFile(FileContext& c);
// The back-end for a requested type (an unknown type is served as a program).
LoadResult LoadFileForType(FileContext& c, uint8_t type);

// Replaces the tape list with the entries of a .tap or .tzx file and sets
// RedirectLoad. Raises "File not found" or "File not recognised" (false)
// when nothing could be attached, and cancelText when the user would not
// have unsaved blocks of the tape replaced.
bool AttachTapeImage(FileContext& c, const std::string& fileName, std::string_view cancelText);

// Whether the file name is that of a tape image (.tap or .tzx).
bool NamesTapeImage(std::string_view fileName);

// The ten name bytes of a header named after a file: its name part without
// the extension, cut to ten and padded with blanks.
std::string HeaderNameFromFile(std::string_view fileName);

}  // namespace talvoc
