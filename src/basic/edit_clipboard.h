// Cut, copy and paste on the ROM's edit line. Clipboard text is plain text
// with Spectrum codes written as escapes; the caller moves it to and from the
// system clipboard.
#pragma once

#include <string>
#include <string_view>

namespace talvoc {
class Machine;
}

namespace talvoc::basic {

// The selection, or the whole line when nothing is selected, as escaped text.
std::string CopyEditLine(const Machine& m);

// CopyEditLine, then the Delete command (DeleteEditSelection); returns the
// copied text.
std::string CutEditLine(Machine& m);

// Pastes escaped text (line ends CR, LF or CR LF). One line goes in at the
// cursor, replacing a selection, and the cursor ends after it. Several lines
// are entered one after another: the first at once (ENTER is queued), the
// others by the paste trap, which takes them from Machine::PasteLines with
// GetPastedLine. A faulty escape group never raises a report here: its text
// is taken as it stands.
void PasteIntoEditLine(Machine& m, std::string_view clipboardText);

}  // namespace talvoc::basic
