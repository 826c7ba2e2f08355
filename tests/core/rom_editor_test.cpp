// The ROM's editor under the traps: typed keys, the edit line spelled out
// and tokenised, the cursor, selection and error marker, forward delete,
// token printing in 48K and 128K BASIC.
#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

#include "booted_spectrum.h"
#include "rom_machine.h"
#include "basic/variables_area.h"
#include "emulation/keyboard.h"
#include "files/transfer.h"
#include "files/test_util.h"

namespace talvoc {
namespace {

using testing_rom::Boot;
using testing_rom::PutProgram;
using testing_rom::ShowEditLine;
using testing_rom::TypeKeys;

std::string EditLine(Machine& m) {
  const basic::EditLineSpan s = basic::GetEditLineSpan(m);
  return std::string(m.Memory.begin() + s.start, m.Memory.begin() + s.end);
}

// The screen row holding text, or -1.
int RowOf(HeadlessSpectrum& zx, std::string_view text) {
  for (int r = 0; r < 24; ++r)
    if (zx.ScreenRow(r).find(text) != std::string::npos) return r;
  return -1;
}

TEST(EditorTraps, TypedKeysReachTheEditLineAndEnterRunsIt) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  TypeKeys(*zx, "\xEF\"\"");  // the LOAD token, two quotes
  EXPECT_EQ(EditLine(m), "\xEF\"\"");
  EXPECT_EQ(m.CursorMode, 'L');
  ShowEditLine(*zx);
  EXPECT_NE(RowOf(*zx, "LOAD \"\""), -1) << zx->ScreenText();
  // ENTER: the line is tokenised and LOAD runs up to the tape reader.
  m.CPUBreakpoints[0x0556] = 1;
  zx->Zx().Keys.AddTypedChar(0x0D);
  zx->Continue();
  ASSERT_TRUE(zx->RunUntilStopped());
  EXPECT_EQ(m.CPU.PC, 0x0556);
  EXPECT_EQ(EditLine(m), "\xEF\"\"");
}

TEST(EditorTraps, LettersAreTokenisedAtEnter) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  TypeKeys(*zx, "print 7");
  EXPECT_EQ(EditLine(m), "print 7");
  EXPECT_EQ(m.CursorMode, 'L');
  TypeKeys(*zx, "\r");
  EXPECT_EQ(zx->ScreenRow(0), "7");
}

TEST(EditorTraps, DefFnLineStoredWithOnePlaceholderPerParameter) {
  // The ROM makes room for each parameter's value itself when it checks the
  // line; the tokenised line it is handed must not hold them already.
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  TypeKeys(*zx, "10 def fn f(x,y)=x*y\r");
  const uint16_t prog = m.GetWord(23635);
  const uint16_t length = m.GetWord(static_cast<uint16_t>(prog + 2));
  const std::string body(m.Memory.begin() + prog + 4, m.Memory.begin() + prog + 4 + length);
  EXPECT_EQ(std::count(body.begin(), body.end(), '\x0E'), 2) << length;
  EXPECT_EQ(body.find("x\x0E"), body.find('x'));
}

TEST(EditorTraps, KeysTypedAheadAllArrive) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  for (char c : std::string("abcd")) zx->Zx().Keys.AddTypedChar(static_cast<uint8_t>(c));
  for (int i = 0; i < 10 && !m.TypedChars.empty(); ++i) {
    zx->Continue();
    zx->RunUntilStopped(100);
  }
  EXPECT_EQ(EditLine(m), "abcd") << "drawing the cursor between keys keeps the queue";
}

TEST(EditorTraps, ColourControlTypedOverASelectionIsInserted) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  TypeKeys(*zx, "ab");
  m.EditAnchor = m.GetWord(sysvar::E_LINE);  // "ab" selected
  TypeKeys(*zx, "\x10\x02");  // a colour key and its parameter
  // The selection stays; the control and its parameter are added after it
  // and the line is whole.
  const std::string line = EditLine(m);
  ASSERT_EQ(line.size(), 6u);
  EXPECT_EQ(line.substr(0, 2), "ab");
  EXPECT_LT(static_cast<uint8_t>(line[2]), 0x20);
  const uint16_t worksp = m.GetWord(sysvar::WORKSP);
  EXPECT_EQ(m.Memory[worksp - 2], 0x0D);
  EXPECT_EQ(m.Memory[worksp - 1], 0x80);
  EXPECT_EQ(m.EditAnchor, m.GetWord(sysvar::K_CUR));
}

TEST(EditorTraps, ForwardDelete) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  auto forwardDelete = [&] {
    EXPECT_EQ(zx->Zx().Keys.EditorKeyCode(vk::Delete, false), 0x0E);
    TypeKeys(*zx, "\x0E");
  };
  TypeKeys(*zx, "ab\x08");  // cursor left: before "b"
  forwardDelete();
  EXPECT_EQ(EditLine(m), "a");
  // At the end of a one-character line nothing changes.
  forwardDelete();
  EXPECT_EQ(EditLine(m), "a");
  // Before the only character, the line empties.
  TypeKeys(*zx, "\x08");
  forwardDelete();
  EXPECT_EQ(EditLine(m), "");
  EXPECT_FALSE(zx->Zx().Keys.ForwardDeletePending);
}

TEST(EditorTraps, SelectionIsShownInverseAndTypingReplacesIt) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  TypeKeys(*zx, "abcd");
  const uint16_t start = m.GetWord(sysvar::E_LINE);
  m.EditAnchor = static_cast<uint16_t>(start + 1);  // "bcd" selected, cursor at the end
  ShowEditLine(*zx);
  const int row = RowOf(*zx, "abcd");
  ASSERT_NE(row, -1) << zx->ScreenText();
  const uint8_t* attrs = m.DisplayedScreen() + 6144 + row * 32;
  EXPECT_EQ(attrs[0], 0x38);  // not selected: black on white
  EXPECT_EQ(attrs[1], 0x07);  // selected: white on black
  EXPECT_EQ(attrs[3], 0x07);
  EXPECT_EQ(attrs[4], 0xF9);  // the cursor: flashing blue on white
  TypeKeys(*zx, "x");
  EXPECT_EQ(EditLine(m), "ax");
}

TEST(EditorTraps, SyntaxErrorMarkerAndCursor) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  TypeKeys(*zx, "print 1: print 1)+2\r");
  ShowEditLine(*zx);
  EXPECT_EQ(m.CursorMode, '?');
  const uint16_t start = m.GetWord(sysvar::E_LINE);
  const std::string line = EditLine(m);
  ASSERT_EQ(line.substr(0, 6), "PRINT ");
  const uint16_t cursor = m.GetWord(sysvar::K_CUR);
  EXPECT_EQ(m.Memory[cursor], ')') << "the cursor is on the offending character of the spelled-out line";
  const int row = RowOf(*zx, "PRINT 1: PRINT 1");
  EXPECT_EQ(zx->ScreenRow(row), "PRINT 1: PRINT 1)+2");
  ASSERT_NE(row, -1);
  EXPECT_EQ(m.DisplayedScreen()[6144 + row * 32 + (cursor - start)], 0xFA);  // flashing red on white
}

TEST(EditorTraps, TokensPrintWith48kOr128kNumbering) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  PutProgram(m, {"10 PRINT \"\xA3\xA4\": PRINT RND"});
  ASSERT_TRUE(zx->RunDirectCommand("LIST"));
  EXPECT_EQ(zx->ScreenRow(0), "  10 PRINT \"TU\": PRINT RND") << "UDGs T and U in 48K BASIC";
  // A program with PLAY is 128K BASIC: A3 and A4 are keywords.
  PutProgram(m, {"20 \xA4\"c\": \xA3"});
  ASSERT_TRUE(zx->RunDirectCommand("CLS: LIST"));
  EXPECT_EQ(m.Is128KMode, 1);
  const std::string listing = "  10 PRINT \" SPECTRUM PLAY \": PR\nINT RND\n  20 PLAY \"c\": SPECTRUM\n";
  EXPECT_EQ(zx->ScreenText().substr(0, listing.size()), listing);
  // Messages keep their spacing.
  EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:2");
}

TEST(EditorTraps, LongEditLineShowsItsLast672Characters) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  std::string text = "REM " + std::string(700, 'a') + "z";
  TypeKeys(*zx, " ");  // the lower screen is the editor's
  basic::SetEditLineText(m, text);
  zx->Continue();
  for (int i = 0; i < 50; ++i) zx->Frame();  // printing 21 lines takes a while
  EXPECT_EQ(EditLine(m), text);
  EXPECT_EQ(zx->ScreenRow(23), std::string(29, 'a') + "z");
  EXPECT_EQ(zx->ScreenRow(3), std::string(32, 'a'));
  EXPECT_EQ(zx->ScreenRow(2), "") << "21 lines of 32 shown, \"REM\" not among them";
}

// Keys typed as a program's INPUT starts, still waiting when the ROM's
// editor comes in, are the INPUT's first keys.
TEST(EditorTraps, KeysWaitingAsInputStartsAreItsFirstKeys) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  PutProgram(m, {"10 INPUT n: PRINT n*2"});
  m.CPUBreakpoints[0x0F2C] = 1;  // EDITOR
  basic::SetEditLineText(m, "RUN");
  basic::EnterEditLine(m);
  zx->Continue();
  ASSERT_TRUE(zx->RunUntilStopped(50) && m.CPUBreakHit && m.CPU.PC == 0x0F2C) << "INPUT's editor was not reached";
  m.CPUBreakpoints[0x0F2C] = 0;
  for (char c : std::string("21\r")) zx->Zx().Keys.AddTypedChar(static_cast<uint8_t>(c));
  zx->Continue();
  ASSERT_TRUE(zx->RunUntilStopped(200)) << "the INPUT still waits";
  EXPECT_EQ(zx->ScreenRow(0), "42");
}

TEST(EditorTraps, InputLineIsNotTokenised) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  PutProgram(m, {"10 INPUT LINE a$: PRINT a$"});
  ASSERT_FALSE(zx->RunDirectCommand("RUN", 20)) << "waits for the input";
  for (char c : std::string("print\r")) {
    zx->Zx().Keys.AddTypedChar(static_cast<uint8_t>(c));
    for (int i = 0; i < 10 && m.CPU.Running; ++i) zx->Frame();
  }
  zx->RunUntilStopped();
  EXPECT_EQ(zx->ScreenRow(0), "print");
}

TEST(EditorTraps, MatrixKeysAsBasicReadsThem) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Keyboard& keys = zx->Zx().Keys;
  keys.MapPCKey(vk::Shift, 0);  // CAPS SHIFT
  keys.MapPCKey('M', 0);
  ASSERT_TRUE(zx->RunDirectCommand("PRINT IN 65278;\" \";IN 32766;\" \";IN 254"));
  EXPECT_EQ(zx->ScreenRow(0), "190 187 186");
}

// A typed SAVE writes into the program folder (that of the file last opened
// or saved), wherever the program was started.
TEST(EditorTraps, SaveFromTheEditorWritesIntoTheProgramFolder) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  test::TempDir dir;
  zx->Zx().Transfer.ProgramFolder = dir.path().string();
  PutProgram(zx->M(), {"10 PRINT 1"});
  const bool ran = zx->RunDirectCommand("SAVE \"x\"", 2000);
  zx->Zx().Transfer.ProgramFolder.clear();
  ASSERT_TRUE(ran);
  EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:1");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "x.bas"));
}

TEST(EditorTraps, RamDiskStatementsGetHiddenNumbers) {
  basic::ExactLiteralConverter literals;
  const std::string load = basic::TokeniseLine("LOAD !\"x\" CODE 32768,10: PRINT 5");
  const std::string out = Add128kHiddenNumbers(load, literals);
  const std::string want = *basic::InsertHiddenNumbers(basic::TokeniseLine("LOAD !\"x\" CODE 32768,10:"), literals) +
                           basic::TokeniseLine(" PRINT 5");
  EXPECT_EQ(out, want);
  EXPECT_NE(out.find('\x0E'), std::string::npos);
  // The tape form, and keywords inside strings, are left alone.
  for (const char* text : {"LOAD \"x\" CODE 32768", "PRINT \"LOAD !1\"", "SAVE \"a\""}) {
    const std::string t = basic::TokeniseLine(text);
    EXPECT_EQ(Add128kHiddenNumbers(t, literals), t) << text;
  }
}

// Enter with damaged edit-line pointers (a POKE can make them): the line is
// taken as far as memory goes and the trap goes on, never throwing.
TEST(EditorTraps, EnterWithDamagedEditLinePointers) {
  struct Case {
    uint16_t eline, worksp, stkbot;
    uint8_t flagx;
  } cases[] = {
      {0xFF00, 0x8000, 0x8000, 0x00},  // edit line above WORKSP, no 13 up to FFFFh
      {0xFFFF, 0x0000, 0x0000, 0x00},
      {0x8000, 0x8001, 0x8001, 0x00},
      {0x6000, 0x6000, 0x5000, 0x20},  // INPUT: WORKSP above STKBOT
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.eline << " " << c.worksp);
    auto zx = Boot();
    REQUIRE_BOOTED(zx);
    Machine& m = zx->M();
    std::fill(m.Memory.begin() + 0x5C00 + 0x100, m.Memory.end(), 'A');
    m.PutWord(sysvar::E_LINE, c.eline);
    m.PutWord(sysvar::WORKSP, c.worksp);
    m.PutWord(sysvar::STKBOT, c.stkbot);
    m.Memory[sysvar::FLAGX] = c.flagx;
    const basic::EditLineSpan span = basic::GetEditLineSpan(m);
    EXPECT_LE(span.start, span.end);
    m.CPU.PC = 0x1028;  // the trap at 1027h has just been fetched
    EXPECT_NO_THROW(zx->Zx().Traps.DoRomTrap(m));
    EXPECT_EQ(m.CPU.PC, 0x102A);
  }
}

}  // namespace
}  // namespace talvoc

// Cursor down while INPUT waits does what it does on the machine: the ROM
// (ED-DOWN) sends it to ED-STOP, which ends INPUT LINE with report H and
// has any other INPUT edited again. The reference is the ROM without the
// traps, given the same keys through its key matrix; the machine with the
// traps gets them as the display window types them.
class CursorDownAtInput : public talvoc::testing::RomMachine {
 protected:
  Keyboard matrix{m};

  void Start() {
    Boot();
    matrix.ClearKeyboard();
    for (int frame = 0; frame < 10; ++frame) RunOneFrame();
  }
  // One PC key held for a few frames and let go, as the ROM's key scan
  // needs it.
  void Press(uint16_t vkCode) {
    matrix.MapPCKey(vkCode, 0);
    for (int frame = 0; frame < 6; ++frame) RunOneFrame();
    matrix.MapPCKey(vkCode, 1);
    for (int frame = 0; frame < 6; ++frame) RunOneFrame();
  }
};

// What a machine shows after the keys: still waiting at INPUT, or the
// report code (ERR_NR) and line it stopped with, and a$ (or n).
struct InputOutcome {
  bool waiting = false;
  int errNr = 0;
  int line = 0;
  std::string value;
  bool operator==(const InputOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const InputOutcome& o) {
  return os << (o.waiting ? "waiting" : "stopped") << " ERR_NR " << o.errNr << " line " << o.line << " value '"
            << o.value << "'";
}

InputOutcome Outcome(Machine& m, const char* variable) {
  InputOutcome o;
  o.waiting = (m.Memory[sysvar::FLAGX] & 0x20) != 0;
  o.errNr = m.Memory[sysvar::ERR_NR];
  o.line = m.GetWord(sysvar::PPC);
  o.value = basic::GetVariableValueText(m, variable);
  return o;
}

TEST_F(CursorDownAtInput, AsOnTheMachine) {
  REQUIRE_BOOTED(testing_rom::Boot());
  struct Case {
    const char* line;
    const char* variable;
    const char* typed;
    bool stops;  // what the machine does: report H, or the INPUT waits on
  } cases[] = {
      {"10 INPUT LINE a$", "a$", "ab", true},
      {"10 INPUT a$", "a$", "ab", false},
      {"10 INPUT n", "n", "5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The machine without traps, from a fresh start: RUN (a key in K mode),
    // then the keys.
    Start();
    testing_rom::PutProgram(m, {c.line});
    Press('R');  // RUN
    Press(vk::Return);

    for (const char* k = c.typed; *k; ++k) Press(static_cast<uint16_t>(toupper(*k)));
    Press(vk::Down);  // CAPS SHIFT + 6
    const InputOutcome reference = Outcome(m, c.variable);
    EXPECT_EQ(reference.waiting, !c.stops) << reference;
    if (c.stops) {
      EXPECT_EQ(reference.errNr, 0x10) << "H STOP in INPUT";
    }

    // The machine with traps, from a fresh start.
    auto traps = testing_rom::Boot();
    ASSERT_TRUE(traps);
    Machine& t = traps->M();
    testing_rom::PutProgram(t, {c.line});
    ASSERT_FALSE(traps->RunDirectCommand("RUN", 20)) << "waits for the input";
    Keyboard& keys = traps->Zx().Keys;
    const auto type = [&](uint8_t code) {
      keys.AddTypedChar(code);
      for (int frame = 0; frame < 10 && t.CPU.Running; ++frame) traps->Frame();
    };
    for (const char* k = c.typed; *k; ++k) type(static_cast<uint8_t>(*k));
    type(keys.EditorKeyCode(vk::Down, false));
    traps->RunUntilStopped(50);
    EXPECT_EQ(Outcome(t, c.variable), reference);
    if (c.stops) {
      EXPECT_EQ(traps->ScreenRow(23), "H STOP in INPUT, 10:1");
    }

    // An INPUT that waits on takes the text at Enter.
    if (!c.stops) {
      Press(vk::Return);
      type(0x0D);
      traps->RunUntilStopped(50);
      EXPECT_EQ(Outcome(t, c.variable), Outcome(m, c.variable));
      EXPECT_EQ(basic::GetVariableValueText(t, c.variable), std::string(c.variable) == "n" ? "5" : "\"ab\"");
    }
  }
}
