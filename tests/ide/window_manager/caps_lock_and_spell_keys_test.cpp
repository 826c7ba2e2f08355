// Keys typed in the display window as a program reads them, on a real X
// server: with the CAPS LOCK a program set by POKE 23658,8, and with the Caps
// Lock key, in the display window and in the listing; and in 128K mode keys
// held or typed while machine code is in its spell in ROM 0, which 48K
// BASIC's KEYBOARD, called by ROM 0's interrupt, puts into LAST_K.
#include <algorithm>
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

  // The X server's Caps Lock, whose lock the whole desktop shares: pressed
  // an even number of times by the end of the test, so the next test finds
  // it as this one did.
  class CapsLockKey {
   public:
    explicit CapsLockKey(XInput& x) : x_(x) {}
    ~CapsLockKey() {
      if (presses_ % 2) x_.Tap(XK_Caps_Lock);
    }
    CapsLockKey(const CapsLockKey&) = delete;
    CapsLockKey& operator=(const CapsLockKey&) = delete;
    void Press() {
      x_.Tap(XK_Caps_Lock);
      ++presses_;
    }

   private:
    XInput& x_;
    int presses_ = 0;
  };
};

// A program that turns CAPS LOCK on with POKE 23658,8 gets capitals for
// the letters typed in the display window, however it reads them: INPUT,
// LAST_K, INKEY$; as on a Spectrum, whose key decoding makes them capitals.
TEST_F(TypedAsTheProgramReadsIt, CapsLockSetByAProgramGivesItCapitals) {
  settings.ErrorNotify.fill(false);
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
// the keyboard: Caps Lock in the display window turns off the CAPS LOCK the
// program turned on; Caps Lock in the listing turns it on again, its letters
// and the status bar's C or L follow, and so do the keys the next program
// gets in the display window.
TEST_F(TypedAsTheProgramReadsIt, TheCapsLockKeyAndAPokeChangeOneState) {
  settings.ErrorNotify.fill(false);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  CapsLockKey capsLock(x);
  ASSERT_TRUE(Run({"10 POKE 23658,8: INPUT a$: PRINT a$"}));
  ASSERT_TRUE(ClickDisplay()) << "the display window never had the keyboard: it is on " << XFocusName();
  ASSERT_TRUE(WaitsAt(10, true)) << "the program does not wait in INPUT";
  capsLock.Press();
  ASSERT_TRUE(TypeIntoInput("yes")) << "INPUT did not take the keys";
  ASSERT_TRUE(Ended()) << "the program still waits in INPUT";
  EXPECT_EQ(Row(0), "yes") << "Caps Lock in the display window did not turn CAPS LOCK off";
  EXPECT_EQ(M().GetByte(sysvar::FLAGS2) & 8, 0);

  // A line typed in the listing, then taken back.
  ASSERT_TRUE(TypeAtTheEnd("PRINT \"yes"));
  EXPECT_TRUE(WaitFor([&] { return M().CursorMode == 'L'; })) << "the status bar shows " << M().CursorMode;
  capsLock.Press();
  EXPECT_TRUE(WaitFor([&] { return M().CursorMode == 'C'; })) << "the status bar shows " << M().CursorMode;
  EXPECT_EQ(M().GetByte(sysvar::FLAGS2) & 8, 8) << "Caps Lock in the listing did not turn CAPS LOCK on";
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
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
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
