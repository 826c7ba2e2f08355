// Random key and mouse sequences never take the editor outside its text:
// the cursor, the selection and the layout stay consistent whatever is
// typed, entered, deleted or undone.
#include <gtest/gtest.h>

#include <random>

#include "files/settings.h"
#include "ide/listing_editor.h"
#include "../basic/program_fixture.h"

namespace talvoc::testing {
namespace {

TEST(EditorKeysFuzz, CursorAndLayoutStayInsideTheText) {
  BasicAreas a;
  a.Layout(TypedLine(10, "PRINT \"a:b\": LET x=1") + TypedLine(20, "IF x THEN GO TO 10"), "", "");
  Settings s;
  s.Opt_Indenting = true;
  ide::ListingEditor ed(a.m, s);
  ed.SetViewSize(320, 200);
  a.m.EmuState = esNormal;
  ed.RebuildListing();
  ed.DrawListing(true);
  std::mt19937 rng(12345);
  const int keys[] = {ide::VkBack,  ide::VkTab,  ide::VkReturn, ide::VkPrior, ide::VkNext,
                      ide::VkEnd,   ide::VkHome, ide::VkLeft,   ide::VkUp,    ide::VkRight,
                      ide::VkDown,  ide::VkInsert, ide::VkDelete, ide::VkF2};
  const char chars[] = "10 PRINT\":;()THEN REM.,x=\x10\x03+";
  for (int i = 0; i < 3000; ++i) {
    const int what = static_cast<int>(rng() % 10);
    ide::KeyModifiers mods;
    mods.Shift = rng() % 4 == 0;
    mods.Ctrl = rng() % 8 == 0;
    if (what < 4) {
      ed.EditorKeyDown(keys[rng() % std::size(keys)], mods);
    } else if (what < 8) {
      const char c = chars[rng() % (sizeof(chars) - 1)];
      ed.EditorKeyDown(c >= '0' && c <= '9' ? c : 0, {}, static_cast<uint8_t>(c));
    } else if (what == 8) {
      ed.MouseDown(static_cast<int>(rng() % 320), static_cast<int>(rng() % 200), true, mods.Shift);
      ed.MouseUp();
    } else {
      if (rng() % 2) ed.Undo(); else ed.Redo();
    }
    // Commands typed would start the machine: it stays in the editor here.
    a.m.CPU.Running = 0;
    a.m.ProgramActive = 0;
    const int n = ide::TextLength(ed.EditText);
    ASSERT_GE(n, 1) << "step " << i;
    ASSERT_GE(ed.CursorPos, 1) << "step " << i;
    ASSERT_LE(ed.CursorPos, n) << "step " << i;
    ASSERT_GE(ed.SelectionStart(), 1) << "step " << i;
    ASSERT_LE(ed.SelectionEnd(), n + 1) << "step " << i;
    ASSERT_FALSE(ed.Rows().empty());
  }
}

}  // namespace
}  // namespace talvoc::testing
