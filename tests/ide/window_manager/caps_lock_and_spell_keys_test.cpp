// Keys typed in the display window as a program reads them, on a real X
// server: with the CAPS LOCK a program set by POKE 23658,8, and with the Caps
// Lock key, in the display window and in the listing; and in 128K mode keys
// held or typed while machine code is in its spell in ROM 0, which 48K
// BASIC's KEYBOARD, called by ROM 0's interrupt, puts into LAST_K.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/paging_programs.h"
#include "emulation/headless.h"
#include "files/test_util.h"
#include "x_desktop.h"

namespace talvoc::test {
namespace {

class TypedAsTheProgramReadsIt : public XDesktop {
 protected:
  QWidget* Picture() { return Display().findChild<QWidget*>(QStringLiteral("DisplayIMG")); }
  // A click on the picture gives the display window the keyboard.
  bool ClickDisplay() {
    ClickAt(Picture(), Picture()->rect().center());
    return WaitForXFocus(&Display());
  }
  std::string Row(int row) { return ScreenRowText(M(), row); }

  // The listing's text (the program's lines and the one being typed).
  std::string Listing() { return Main().Editor().EditText; }
  // Types text on a fresh line at the end of the listing, as the user puts
  // it there with Ctrl+End and Return (when the listing has a line).
  bool TypeAtTheEnd(const std::string& text) {
    if (!Activate()) return false;
    x.KeyDown(XK_Control_L);
    x.Tap(XK_End);
    x.KeyUp(XK_Control_L);
    if (Listing() != "\r") x.Tap(XK_Return);
    x.Type(text);
    if (WaitFor([&] { return Listing().find(text + "\r") != std::string::npos; })) return true;
    ADD_FAILURE() << "the listing holds \"" << Listing() << "\", not what was typed";
    return false;
  }
  // Types each line at the end of the listing and enters it.
  bool EnterLines(const std::vector<std::string>& lines) {
    settings.Opt_Predictive = false;
    for (const std::string& line : lines) {
      const uint16_t vars = M().GetWord(sysvar::VARS);
      if (!TypeAtTheEnd(line)) return false;
      x.Tap(XK_Return);
      // The program area has grown or shrunk by the line.
      if (!WaitFor([&] { return M().GetWord(sysvar::VARS) != vars && !M().CPU.Running; })) {
        ADD_FAILURE() << "the line was not entered: " << line;
        return false;
      }
    }
    return true;
  }
  // Enters the lines and runs the program with the Run menu's key.
  bool Run(const std::vector<std::string>& lines) {
    if (!EnterLines(lines)) return false;
    x.Tap(XK_F9);
    if (WaitFor([&] { return M().CPU.Running && M().ProgramActive; })) return true;
    ADD_FAILURE() << "F9 did not run the program; the X server's focus is on " << XFocusName();
    return false;
  }
  // The running program has come to the line, where it waits for a key;
  // in INPUT (FLAGX bit 5) when asked.
  bool WaitsAt(int line, bool input = false) {
    return WaitFor([&] {
      return M().ProgramActive && M().CPU.Running && M().GetWord(sysvar::PPC) == line &&
             (!input || (M().GetByte(sysvar::FLAGX) & 0x20));
    });
  }
  // Types into INPUT key by key, as a user's typing comes: each once the
  // display window has had the one before and the ROM has taken it.
  bool TypeIntoInput(const std::string& text) {
    PressCount presses(&Display());
    for (const char ch : text + "\r") {
      const int before = presses.count;
      if (ch == '\r')
        x.Tap(XK_Return);
      else
        x.Type(std::string(1, ch));
      if (!WaitFor([&] {
            return presses.count > before && M().TypedChars.empty() && !(M().GetByte(sysvar::FLAGS) & 0x20);
          }))
        return false;
    }
    return true;
  }
  bool Ended() { return WaitFor([&] { return !M().ProgramActive && !M().CPU.Running; }); }

  // The X server's Caps Lock, whose lock the whole desktop shares: put
  // back as the test found it by its end, so the next test finds it so.
  class CapsLockKept {
   public:
    explicit CapsLockKept(XInput& x) : x_(x), on_(x.CapsLockOn()) {}
    ~CapsLockKept() {
      if (x_.CapsLockOn() != on_) x_.SetCapsLock(on_);
    }
    CapsLockKept(const CapsLockKept&) = delete;
    CapsLockKept& operator=(const CapsLockKept&) = delete;

   private:
    XInput& x_;
    bool on_;
  };
};

// A program that turns CAPS LOCK on with POKE 23658,8 gets capitals for
// the letters typed in the display window, however it reads them: INPUT,
// LAST_K, INKEY$; as on a Spectrum, whose key decoding makes them capitals.
TEST_F(TypedAsTheProgramReadsIt, CapsLockSetByAProgramGivesItCapitals) {
  settings.ErrorNotify.fill(false);
  CapsLockKept kept(x);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  struct Case {
    const char* reads;
    std::vector<std::string> lines;  // in capitals, as CAPS LOCK may be on
    bool input;  // the program waits in INPUT for "yes" (else it polls for C held)
    const char* shows;
  };
  const Case cases[] = {
      {"INPUT", {"10 POKE 23658,8: INPUT A$: PRINT A$"}, true, "YES"},
      {"LAST_K", {"10 POKE 23658,8: POKE 23560,0", "20 IF PEEK 23560=0 THEN GO TO 20", "30 PRINT PEEK 23560"}, false,
       "67"},
      {"INKEY$", {"10 POKE 23658,8", "20 LET K$=INKEY$: IF K$=\"\" THEN GO TO 20", "30 PRINT K$"}, false, "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reads);
    ASSERT_TRUE(Run(c.lines));
    ASSERT_TRUE(ClickDisplay()) << "the display window never had the keyboard: it is on " << XFocusName();
    ASSERT_TRUE(WaitsAt(c.input ? 10 : 20, c.input)) << "the program does not wait for its key";
    if (c.input) {
      ASSERT_TRUE(TypeIntoInput("yes")) << "INPUT did not take the keys";
      ASSERT_TRUE(Ended()) << "the program still waits in INPUT";
    } else {
      // Held until the program has it, as INKEY$ wants it.
      x.KeyDown(XK_c);
      const bool ended = Ended();
      x.KeyUp(XK_c);
      ASSERT_TRUE(ended) << "the program still waits for its key";
    }
    EXPECT_EQ(Row(0), c.shows);
  }
}

// The Caps Lock key and POKE 23658 change one state, whichever window has
// the keyboard: the POKE turns the PC's lock on, Caps Lock in the display
// window turns it off and the program's CAPS LOCK with it; Caps Lock in the
// listing turns both on again, its letters and the status bar's C or L
// follow, and so do the keys the next program gets in the display window.
TEST_F(TypedAsTheProgramReadsIt, TheCapsLockKeyAndAPokeChangeOneState) {
  settings.ErrorNotify.fill(false);
  CapsLockKept kept(x);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Run({"10 POKE 23658,8: INPUT a$: PRINT a$"}));
  ASSERT_TRUE(ClickDisplay()) << "the display window never had the keyboard: it is on " << XFocusName();
  ASSERT_TRUE(WaitsAt(10, true)) << "the program does not wait in INPUT";
  EXPECT_TRUE(x.CapsLockOn()) << "POKE 23658,8 did not turn the PC's Caps Lock on";
  x.Tap(XK_Caps_Lock);
  ASSERT_TRUE(TypeIntoInput("yes")) << "INPUT did not take the keys";
  ASSERT_TRUE(Ended()) << "the program still waits in INPUT";
  EXPECT_EQ(Row(0), "yes") << "Caps Lock in the display window did not turn CAPS LOCK off";
  EXPECT_EQ(M().GetByte(sysvar::FLAGS2) & 8, 0);
  EXPECT_FALSE(x.CapsLockOn());

  // A line typed in the listing, then taken back.
  ASSERT_TRUE(TypeAtTheEnd("PRINT \"yes"));
  EXPECT_TRUE(WaitFor([&] { return M().CursorMode == 'L'; })) << "the status bar shows " << M().CursorMode;
  x.Tap(XK_Caps_Lock);
  EXPECT_TRUE(WaitFor([&] { return M().CursorMode == 'C'; })) << "the status bar shows " << M().CursorMode;
  EXPECT_EQ(M().GetByte(sysvar::FLAGS2) & 8, 8) << "Caps Lock in the listing did not turn CAPS LOCK on";
  EXPECT_TRUE(x.CapsLockOn());
  x.Type("no\"");
  EXPECT_TRUE(WaitFor([&] { return Listing().find("PRINT \"yesNO\"\r") != std::string::npos; })) << Listing();
  for (int i = 0; i < 13; ++i) x.Tap(XK_BackSpace);
  ASSERT_TRUE(WaitFor([&] { return Listing().find("yesNO") == std::string::npos; })) << Listing();

  // The next program's INPUT, its line typed in capitals.
  ASSERT_TRUE(Run({"10 INPUT A$: PRINT A$"}));
  ASSERT_TRUE(ClickDisplay()) << "the display window never had the keyboard: it is on " << XFocusName();
  ASSERT_TRUE(WaitsAt(10, true)) << "the program does not wait in INPUT";
  ASSERT_TRUE(TypeIntoInput("yes")) << "INPUT did not take the keys";
  ASSERT_TRUE(Ended()) << "the program still waits in INPUT";
  EXPECT_EQ(Row(0), "YES") << "the listing's Caps Lock did not reach the program";
}

// The PC's Caps Lock, on before the program starts, is the Spectrum's CAPS
// LOCK from the start: letters typed without Shift come in capitals in the
// listing, which shows C, and in a program's INPUT in the display window.
// The Caps Lock key pressed in the program turns both off; POKE 23658,8
// turns the PC's lock on, and POKE 23658,0 off again; a lock another
// program sets is followed too.
TEST_F(TypedAsTheProgramReadsIt, ThePcsCapsLockIsTheSpectrums) {
  settings.ErrorNotify.fill(false);
  settings.Opt_Predictive = false;
  CapsLockKept kept(x);
  x.SetCapsLock(true);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activate()) << "the main window never had the keyboard: it is on " << XFocusName();
  // Types a line on a fresh line at the end of the listing and enters it.
  const auto enter = [&](const std::string& typed, const std::string& shown) {
    x.KeyDown(XK_Control_L);
    x.Tap(XK_End);
    x.KeyUp(XK_Control_L);
    if (Listing() != "\r") x.Tap(XK_Return);
    x.Type(typed);
    if (!WaitFor([&] { return Listing().find(shown + "\r") != std::string::npos; })) {
      ADD_FAILURE() << "the listing holds \"" << Listing() << "\", not \"" << shown << "\"";
      return false;
    }
    EXPECT_EQ(M().CursorMode, shown == "poke 23658,8" ? 'L' : 'C') << "the status bar after " << shown;
    x.Tap(XK_Return);
    return true;
  };
  const uint16_t vars = M().GetWord(sysvar::VARS);
  ASSERT_TRUE(enter("10 input a$: print a$", "10 INPUT A$: PRINT A$"));
  ASSERT_TRUE(WaitFor([&] { return M().GetWord(sysvar::VARS) != vars && !M().CPU.Running; }))
      << "the line was not entered";
  x.Tap(XK_F9);
  ASSERT_TRUE(WaitFor([&] { return M().CPU.Running && M().ProgramActive; })) << "F9 did not run the program";
  ASSERT_TRUE(ClickDisplay()) << "the display window never had the keyboard: it is on " << XFocusName();
  ASSERT_TRUE(WaitsAt(10, true)) << "the program does not wait in INPUT";
  EXPECT_EQ(M().GetByte(sysvar::FLAGS2) & 8, 8) << "INPUT's CAPS LOCK is off";
  ASSERT_TRUE(TypeIntoInput("yes")) << "INPUT did not take the keys";
  ASSERT_TRUE(Ended()) << "the program still waits in INPUT";
  EXPECT_EQ(Row(0), "YES");

  ASSERT_TRUE(Activate()) << "the main window never had the keyboard: it is on " << XFocusName();
  x.Tap(XK_Caps_Lock);
  EXPECT_TRUE(WaitFor([&] { return !x.CapsLockOn(); })) << "the Caps Lock key left the PC's lock on";
  // On the fresh line the status bar shows K; L or C once a keyword is typed.
  EXPECT_TRUE(WaitFor([&] { return M().CursorMode != 'C' && !(M().GetByte(sysvar::FLAGS2) & 8); }))
      << "the status bar shows " << M().CursorMode << ", FLAGS2 " << int(M().GetByte(sysvar::FLAGS2));

  ASSERT_TRUE(enter("poke 23658,8", "poke 23658,8"));
  EXPECT_TRUE(WaitFor([&] { return x.CapsLockOn(); })) << "POKE 23658,8 left the PC's Caps Lock off";
  EXPECT_TRUE(WaitFor([&] { return M().CursorMode != 'L' && (M().GetByte(sysvar::FLAGS2) & 8) && !M().CPU.Running; }))
      << "the status bar shows " << M().CursorMode;
  ASSERT_TRUE(enter("poke 23658,0", "POKE 23658,0"));
  EXPECT_TRUE(WaitFor([&] { return !x.CapsLockOn(); })) << "POKE 23658,0 left the PC's Caps Lock on";
  // Another program locks it: CAPS LOCK follows with no key typed here.
  ASSERT_TRUE(WaitFor([&] { return !(M().GetByte(sysvar::FLAGS2) & 8) && !M().CPU.Running; }));
  x.SetCapsLock(true);
  EXPECT_TRUE(WaitFor([&] { return (M().GetByte(sysvar::FLAGS2) & 8) != 0; }))
      << "CAPS LOCK did not follow the lock set by another program";
}

// Machine code that keeps its own bytes over the system variables
// (5C00h-5CFFh), its interrupts off, reading the keys itself, started once
// a key ends PAUSE 0: that key's release, keys typed in the display window
// and in the main window (the cursor keys too), the keyboard moved between
// them, and the Caps Lock changed by another program leave every byte as
// the program wrote it.
TEST_F(TypedAsTheProgramReadsIt, AProgramOverTheSystemVariablesKeepsEveryByte) {
  settings.ErrorNotify.fill(false);
  CapsLockKept lock(x);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  const std::vector<uint8_t> code = PasmoBinary(
      "\torg 40000\n"
      "\tdi\n"
      "\tld hl,5C00H\n"
      "fill:\tld a,l\n"
      "\txor 85H\n"
      "\tld (hl),a\n"
      "\tinc l\n"
      "\tjr nz,fill\n"
      "keys:\tld a,0\n"
      "\tin a,(0FEH)\n"
      "\tjr keys\n");
  ASSERT_FALSE(code.empty()) << "pasmo is not installed (make setup installs it)";
  std::copy(code.begin(), code.end(), M().Memory.begin() + 40000);
  const auto written = [&] {
    for (int a = 0x5C00; a <= 0x5CFF; ++a)
      if (M().Memory[a] != ((a & 0xFF) ^ 0x85)) return a;
    return 0;
  };
  ASSERT_TRUE(Run({"10 CLEAR 39999: PAUSE 0: RANDOMIZE USR 40000"}));
  ASSERT_TRUE(ClickDisplay()) << "the display window never had the keyboard: it is on " << XFocusName();
  ASSERT_TRUE(WaitsAt(10)) << "the program does not wait in PAUSE 0";
  x.KeyDown(XK_q);
  ASSERT_TRUE(WaitFor([&] { return RunsIn(M(), 40000, 40000 + static_cast<uint16_t>(code.size())) && !written(); }))
      << "the program never came to its own loop";
  x.KeyUp(XK_q);
  ASSERT_TRUE(WaitFor([&] { return (M().KeyboardPorts[2] & 1) != 0; })) << "the key that ended PAUSE 0 stays down";
  EXPECT_EQ(written(), 0) << "the release of the key that ended PAUSE 0 wrote " << std::hex << written();
  Keyboard& keys = Main().Emu().Zx().Keys;
  // Each key held until the key matrix the program reads has it down, then
  // let go until it is up again.
  struct MatrixKey {
    XInput::XKeySym sym;
    int row, bit;
  };
  const auto typed = [&](std::initializer_list<MatrixKey> typing) {
    for (const MatrixKey& k : typing) {
      const auto down = [&] { return !(M().KeyboardPorts[k.row] & (1 << k.bit)); };
      x.KeyDown(k.sym);
      const bool had = WaitFor(down);
      x.KeyUp(k.sym);
      if (!had || !WaitFor([&] { return !down(); })) return false;
    }
    return true;
  };
  ASSERT_TRUE(typed({{XK_q, 2, 0}, {XK_z, 0, 1}, {XK_space, 7, 0}, {XK_1, 3, 0}, {XK_Down, 4, 4}, {XK_Up, 4, 3}}))
      << "the display window did not have the keys";
  EXPECT_EQ(written(), 0) << "keys in the display window wrote " << std::hex << written();
  ClickAt(Main().Listing(), Main().Listing()->rect().center());
  ASSERT_TRUE(WaitForXFocus(&Main())) << "the main window never had the keyboard: it is on " << XFocusName();
  ASSERT_TRUE(typed({{XK_a, 1, 0}, {XK_b, 7, 4}, {XK_Down, 4, 4}, {XK_Up, 4, 3}}))
      << "the keys typed in the main window did not reach the program";
  EXPECT_EQ(written(), 0) << "keys in the main window wrote " << std::hex << written();
  ASSERT_TRUE(ClickDisplay()) << "the display window never had the keyboard: it is on " << XFocusName();
  EXPECT_EQ(written(), 0) << "the keyboard arriving wrote " << std::hex << written();
  for (const bool on : {!x.CapsLockOn(), x.CapsLockOn()}) {
    x.SetCapsLock(on);
    ASSERT_TRUE(WaitFor([&] { return keys.HeardPcCapsLock() == on; })) << "the program never heard of the lock";
    EXPECT_EQ(written(), 0) << "the Caps Lock of another program wrote " << std::hex << written();
  }
}

// Machine code that turns CAPS LOCK on itself (LD A,(23658): OR 8:
// LD (23658),A) before an INPUT: "yes" typed comes as YES, as on a
// Spectrum, and the PC's Caps Lock follows.
TEST_F(TypedAsTheProgramReadsIt, CapsLockSetByMachineCodeGivesCapitals) {
  settings.ErrorNotify.fill(false);
  CapsLockKept kept(x);
  x.SetCapsLock(false);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  const std::vector<uint8_t> code =
      PasmoBinary("\torg 40000\n\tld a,(23658)\n\tor 8\n\tld (23658),a\n\tret\n");
  ASSERT_FALSE(code.empty()) << "pasmo is not installed (make setup installs it)";
  std::copy(code.begin(), code.end(), M().Memory.begin() + 40000);
  ASSERT_TRUE(Run({"10 CLEAR 39999: RANDOMIZE USR 40000: INPUT a$: PRINT a$"}));
  ASSERT_TRUE(ClickDisplay()) << "the display window never had the keyboard: it is on " << XFocusName();
  ASSERT_TRUE(WaitsAt(10, true)) << "the program does not wait in INPUT";
  EXPECT_TRUE(WaitFor([&] { return x.CapsLockOn(); })) << "the PC's Caps Lock did not follow the program's";
  ASSERT_TRUE(TypeIntoInput("yes")) << "INPUT did not take the keys";
  ASSERT_TRUE(Ended()) << "the program still waits in INPUT";
  EXPECT_EQ(Row(0), "YES");
}

// In 128K mode machine code pages ROM 0 in with its interrupts on and waits
// there for a key, then pages ROM 1 back and reads LAST_K. A key held or
// typed in the display window meanwhile is there, decoded in the program's
// mode, with FLAGS bit 5 set: ROM 0's interrupt calls 48K BASIC's KEYBOARD,
// as on a 128 (the values the unpatched ROM pair gives, Rom128k tests). The
// same key again in the next spell too.
TEST_F(TypedAsTheProgramReadsIt, AKeyInASpellInRom0ReachesLastK) {
  settings.ErrorNotify.fill(false);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(M().Rom128Loaded) << "no 128K ROM pair";
  struct Case {
    const char* what;
    XInput::XKeySym key;
    bool held;  // through the spell, else pressed and let go
    bool capsLock;
    const char* lastK;
  };
  const Case cases[] = {
      {"C held", XK_c, true, false, "99"},
      {"C typed", XK_c, false, false, "99"},
      {"C typed, CAPS LOCK on", XK_c, false, true, "67"},
      {"5 typed", XK_5, false, false, "53"},
  };
  CapsLockKept kept(x);
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The PC's lock, which the program's own (set by its code) follows at the key.
    x.SetCapsLock(c.capsLock);
    const std::vector<uint8_t> code = PasmoBinary(testing_rom::KeyInSpell(true, c.capsLock));
    ASSERT_FALSE(code.empty()) << "pasmo is not installed (make setup installs it)";
    std::copy(code.begin(), code.end(), M().Memory.begin() + 40000);
    M().Memory[50401] = 0;
    if (first) {
      ASSERT_TRUE(Run({"10 CLEAR 39999: PRINT USR 40000"}));
      first = false;
    } else {
      ASSERT_TRUE(Activate());
      x.Tap(XK_F9);
    }
    ASSERT_TRUE(WaitFor([&] { return M().ProgramActive && M().Rom0Spell != Machine::kNoRom0Spell; }))
        << "the program is not in its spell";
    ASSERT_TRUE(ClickDisplay()) << "the display window never had the keyboard: it is on " << XFocusName();
    if (c.held) {
      x.KeyDown(c.key);
    } else {
      x.Tap(c.key);
    }
    const bool ended = Ended();
    if (c.held) x.KeyUp(c.key);
    ASSERT_TRUE(ended) << "the program never saw the key";
    EXPECT_EQ(Row(0), c.lastK) << "LAST_K";
    EXPECT_EQ(M().Memory[50401] & 0x20, 0x20) << "FLAGS bit 5: a new key";
  }
}

}  // namespace
}  // namespace talvoc::test
