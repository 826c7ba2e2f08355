// The clipboard's text pasted everywhere text is pasted: into the listing
// (unescaped, cut into program lines for Add Program Lines, or inserted at
// the cursor), into the edit line of a machine waiting in the editor (one
// line at the cursor, several queued for the paste trap), and into an
// assembler tab.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "assembler/asm_editor.h"
#include "basic/edit_clipboard.h"
#include "basic/edit_line.h"
#include "basic/spectrum_text.h"
#include "core/machine.h"
#include "core/system_variables.h"
#include "files/settings.h"
#include "fuzz_input.h"
#include "ide/add_code.h"
#include "ide/commands.h"
#include "ide/listing_editor.h"

namespace {

// The edit line as the editor leaves it: the program's end marker, the line
// "PRINT 1" with the cursor after it, then the work space.
void EditorWaiting(talvoc::Machine& m) {
  using namespace talvoc::sysvar;
  constexpr uint16_t kChans = 23734, kProg = 23755;
  std::fill(m.Memory.begin() + 0x4000, m.Memory.end(), 0);
  const std::string text = "\x80PRINT 1\r\x80";
  std::copy(text.begin(), text.end(), m.Memory.begin() + kProg);
  const uint16_t eline = kProg + 1, workspace = static_cast<uint16_t>(kProg + text.size());
  m.PutWord(CHANS, kChans);
  m.PutWord(CURCHL, kChans);
  m.PutWord(PROG, kProg);
  m.PutWord(VARS, kProg);
  m.PutWord(E_LINE, eline);
  m.PutWord(K_CUR, static_cast<uint16_t>(eline + 7));
  for (uint16_t v : {WORKSP, STKBOT, STKEND}) m.PutWord(v, workspace);
  m.PutWord(NXTLIN, kProg);
  m.PutWord(DATADD, kProg - 1);
  m.PutWord(CH_ADD, eline);
  m.Memory[FLAGX] = 0;
  m.Memory[TV_FLAG] = 0x01;
  m.CPU.SP = 0xFF40;
  m.CPU.IFF = 1;
  m.EditAnchor = m.GetWord(K_CUR);
  m.TypedChars.clear();
  m.PasteLines.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  if (size > 20000) return 0;  // a longer clipboard only takes longer
  const std::string_view clip = fuzz::Text(data, size);

  // The listing.
  const std::string codes = basic::UnescapeSpectrumText(clip);
  const std::vector<std::string> pieces = ide::PastedProgramLines(codes);
  std::vector<std::string> added;
  ide::AddProgramLines(added, pieces);
  static auto machine = std::make_unique<Machine>();
  static Settings settings;
  if (pieces.empty()) {
    ide::ListingEditor editor(*machine, settings);
    editor.InsertAt(1, codes);
    editor.UpdateCursorPos(1 + static_cast<int>(codes.size()), false);
  }

  // The edit line.
  EditorWaiting(*machine);
  basic::PasteIntoEditLine(*machine, clip);
  basic::GetEditLineText(*machine);
  for (size_t i = 0; i < machine->PasteLines.size(); ++i) basic::GetPastedLine(*machine, i);

  // An assembler tab, with the cursor on its second line.
  asmedit::TAsmFile tab;
  tab.SetText({" ORG 32768", " RET"});
  tab.SetCursorPos({1, 2}, false);
  tab.PasteLines(clip);
  tab.GetSelectedText();
  return 0;
}
