// Keyboard matrix, key-event queue, typed characters, editor key codes and
// the Kempston mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "core/system_variables.h"
#include "emulation/keyboard.h"
#include "core/machine.h"
#include "core/ports.h"

namespace talvoc {
namespace {

struct FakeKeys : KeyboardHost {
  bool shift = false, ctrl = false, rightAlt = false, num = false, scroll = false;
  int x = 0, y = 0, scale = 1;
  bool ShiftDown() override { return shift; }
  bool ControlDown() override { return ctrl; }
  bool RightAltDown() override { return rightAlt; }
  bool NumLockOn() override { return num; }
  bool ScrollLockOn() override { return scroll; }
  bool CursorPos(int& cx, int& cy) override {
    cx = x;
    cy = y;
    return true;
  }
  int DisplayScale() override { return scale; }
};

struct KeyboardFixture : ::testing::Test {
  std::unique_ptr<Machine> m = std::make_unique<Machine>();
  FakeKeys host;
  int graphicsMethod = 0;
  Keyboard kb{*m, &host, &graphicsMethod};
  SpectrumBus bus{nullptr, &kb, nullptr};
  KeyboardFixture() {
    m->SetIoBus(&bus);
    m->CPU.IFF = 1;
  }
  // Which keys read as held, as (half-row port, bit) pairs.
  std::vector<std::pair<uint16_t, int>> HeldKeys() {
    std::vector<std::pair<uint16_t, int>> held;
    for (int row = 0; row < 8; ++row) {
      const uint16_t port = static_cast<uint16_t>(((0xFF ^ (1 << row)) << 8) | 0xFE);
      const uint8_t v = m->PortIn(port);
      for (int bit = 0; bit < 5; ++bit)
        if (!(v & (1 << bit))) held.emplace_back(port, bit);
    }
    return held;
  }
};

TEST_F(KeyboardFixture, EveryMatrixKeyReadsOnItsHalfRow) {
  struct Key {
    uint16_t vkCode;
    uint16_t port;
    int bit;
  };
  const Key keys[] = {
      {vk::Shift, 0xFEFE, 0}, {'Z', 0xFEFE, 1}, {'X', 0xFEFE, 2}, {'C', 0xFEFE, 3}, {'V', 0xFEFE, 4},
      {'A', 0xFDFE, 0}, {'S', 0xFDFE, 1}, {'D', 0xFDFE, 2}, {'F', 0xFDFE, 3}, {'G', 0xFDFE, 4},
      {'Q', 0xFBFE, 0}, {'W', 0xFBFE, 1}, {'E', 0xFBFE, 2}, {'R', 0xFBFE, 3}, {'T', 0xFBFE, 4},
      {'1', 0xF7FE, 0}, {'2', 0xF7FE, 1}, {'3', 0xF7FE, 2}, {'4', 0xF7FE, 3}, {'5', 0xF7FE, 4},
      {'0', 0xEFFE, 0}, {'9', 0xEFFE, 1}, {'8', 0xEFFE, 2}, {'7', 0xEFFE, 3}, {'6', 0xEFFE, 4},
      {'P', 0xDFFE, 0}, {'O', 0xDFFE, 1}, {'I', 0xDFFE, 2}, {'U', 0xDFFE, 3}, {'Y', 0xDFFE, 4},
      {vk::Return, 0xBFFE, 0}, {'L', 0xBFFE, 1}, {'K', 0xBFFE, 2}, {'J', 0xBFFE, 3}, {'H', 0xBFFE, 4},
      {vk::Space, 0x7FFE, 0}, {vk::Control, 0x7FFE, 1}, {'M', 0x7FFE, 2}, {'N', 0x7FFE, 3}, {'B', 0x7FFE, 4},
  };
  ASSERT_EQ(std::size(keys), 40u);
  for (const Key& k : keys) {
    kb.MapPCKey(k.vkCode, 0);
    EXPECT_EQ(HeldKeys(), (std::vector<std::pair<uint16_t, int>>{{k.port, k.bit}})) << "key " << k.vkCode;
    EXPECT_EQ(m->PortIn(k.port), static_cast<uint8_t>(0xBF & ~(1 << k.bit)));
    kb.MapPCKey(k.vkCode, 1);
    EXPECT_TRUE(HeldKeys().empty());
  }
}

TEST_F(KeyboardFixture, PcKeysBecomeShiftCombinations) {
  kb.MapPCKey(vk::Back, 0);
  EXPECT_EQ(HeldKeys(), (std::vector<std::pair<uint16_t, int>>{{0xFEFE, 0}, {0xEFFE, 0}}));
  kb.MapPCKey(vk::Back, 1);
  kb.MapPCKey(vk::Delete, 0);
  EXPECT_EQ(HeldKeys(), (std::vector<std::pair<uint16_t, int>>{{0xFEFE, 0}, {0xEFFE, 0}}));
  kb.MapPCKey(vk::Delete, 1);
  kb.MapPCKey(vk::Up, 0);  // CAPS SHIFT + 7
  EXPECT_EQ(HeldKeys(), (std::vector<std::pair<uint16_t, int>>{{0xFEFE, 0}, {0xEFFE, 3}}));
  kb.MapPCKey(vk::Up, 1);
  // Shift with "=" gives SYMBOL SHIFT + K ("+"), releasing CAPS SHIFT;
  // with Shift released while the key repeats, SYMBOL SHIFT + L.
  host.shift = true;
  kb.MapPCKey(vk::Shift, 0);
  kb.MapPCKey(vk::OemPlus, 0);
  EXPECT_EQ(HeldKeys(), (std::vector<std::pair<uint16_t, int>>{{0xBFFE, 2}, {0x7FFE, 1}}));
  host.shift = false;
  kb.MapPCKey(vk::Shift, 1);
  kb.MapPCKey(vk::OemPlus, 0);
  EXPECT_EQ(HeldKeys(), (std::vector<std::pair<uint16_t, int>>{{0xBFFE, 1}, {0x7FFE, 1}}));
  kb.MapPCKey(vk::OemPlus, 1);
  EXPECT_TRUE(HeldKeys().empty());
}

TEST_F(KeyboardFixture, QueuedSequencePlaysOutOneEventPerTwoFrames) {
  kb.MapPCKey(vk::Oem4, 0);  // "[": extended mode, then Y
  EXPECT_EQ(kb.QueuedKeyEvents(), 6u);
  kb.MapPCKey(vk::Oem4, 1);  // nothing on release
  EXPECT_EQ(kb.QueuedKeyEvents(), 6u);
  std::vector<std::vector<std::pair<uint16_t, int>>> seen;
  for (int frame = 0; frame < 14; ++frame) {
    for (int read = 0; read < 5; ++read) m->PortIn(0xFEFE);  // many reads in one frame
    seen.push_back(HeldKeys());
    kb.FrameTick();
  }
  EXPECT_FALSE(kb.HasKeyEvents());
  using K = std::vector<std::pair<uint16_t, int>>;
  const K caps{{0xFEFE, 0}}, sym{{0x7FFE, 1}}, both{{0xFEFE, 0}, {0x7FFE, 1}}, symY{{0xDFFE, 4}, {0x7FFE, 1}};
  const std::vector<K> want = {caps, caps, both, both, sym, sym, symY, symY, sym, sym, {}, {}, {}, {}};
  EXPECT_EQ(seen, want);
}

TEST_F(KeyboardFixture, KeyEventQueueIsBounded) {
  for (int i = 0; i < 200; ++i) kb.QueueKeyEvent(0, 'A');
  EXPECT_EQ(kb.QueuedKeyEvents(), 120u);
}

TEST_F(KeyboardFixture, TypedCharacters) {
  for (uint8_t c : {'a', 'b', 'c', 'd', 'e', 'f', 'g'}) kb.AddTypedChar(c);
  EXPECT_EQ(m->TypedChars, "abcde");  // the newest are dropped
  EXPECT_EQ(kb.InkeyChar(), 'g');
  m->CPU.IFF = 0;  // with interrupts disabled only the newest stays
  kb.AddTypedChar('z');
  EXPECT_EQ(m->TypedChars, "z");
  kb.AddTypedChar(0x0F);
  EXPECT_EQ(kb.InkeyChar(), 'z');  // GRAPHICS is not INKEY$'s
  m->TypedChars = "xy";
  m->Memory[sysvar::FLAGS] = 0;
  kb.FeedTypedChar();
  EXPECT_EQ(m->Memory[sysvar::LAST_K], 'x');
  EXPECT_EQ(m->Memory[sysvar::FLAGS], 0x20);
  kb.FeedTypedChar();  // the ROM has not taken the key yet
  EXPECT_EQ(m->TypedChars, "y");
  // Right Alt with a letter: user-defined graphics (T and U only in 48K BASIC).
  host.rightAlt = true;
  kb.AddTypedChar('t');
  EXPECT_EQ(kb.InkeyChar(), 0xA3);
  m->Is128KMode = 1;
  kb.AddTypedChar('b');
  EXPECT_EQ(kb.InkeyChar(), 0x91);
  kb.AddTypedChar('t');
  EXPECT_EQ(kb.InkeyChar(), 0x91);
}

// A frame ends with its interrupt just taken, which turns interrupts off at
// the handler's first instruction: keys typed between frames all stay, in
// interrupt mode 1 and 2 alike; elsewhere with interrupts off only the last.
TEST_F(KeyboardFixture, KeysTypedBetweenFramesAllStay) {
  m->CPU.IFF = m->CPU.IFF2 = 0;
  m->CPU.I = 0x80;
  m->PutWord(0x80FF, 0x9000);
  struct Case {
    int mode;
    uint16_t pc;
    const char* kept;
  };
  for (const Case& c : {Case{1, 0x0038, "21\r"}, Case{2, 0x9000, "21\r"}, Case{1, 0x9000, "\r"}, Case{2, 0x0038, "\r"}}) {
    SCOPED_TRACE(c.mode);
    m->CPU.IntMode = static_cast<uint8_t>(c.mode);
    m->CPU.PC = c.pc;
    m->TypedChars.clear();
    for (uint8_t ch : {'2', '1', '\r'}) kb.AddTypedChar(ch);
    EXPECT_EQ(m->TypedChars, c.kept);
  }
}

TEST_F(KeyboardFixture, EditorKeyCodes) {
  EXPECT_EQ(kb.EditorKeyCode(vk::Back, false), 0x0C);
  EXPECT_FALSE(kb.ForwardDeletePending);
  EXPECT_EQ(kb.EditorKeyCode(vk::Delete, false), 0x0E);
  EXPECT_TRUE(kb.ForwardDeletePending);
  EXPECT_EQ(kb.EditorKeyCode('A', false), 'a');
  host.shift = true;
  EXPECT_EQ(kb.EditorKeyCode('A', true), 'A');
  host.shift = false;
  m->Memory[sysvar::FLAGS2] = 8;  // CAPS LOCK
  EXPECT_EQ(kb.EditorKeyCode('Q', false), 'Q');
  m->Memory[sysvar::FLAGS2] = 0;
  EXPECT_EQ(kb.EditorKeyCode(vk::Oem3, false), 0x7F);  // "`" is the copyright sign
  EXPECT_EQ(kb.EditorKeyCode(vk::F1 + 1, false), 0x07);
  EXPECT_EQ(kb.EditorKeyCode(vk::Left, false), 0x08);
  EXPECT_EQ(kb.EditorKeyCode(0x5D, false), 0xFF);  // no character: none
  m->Memory[sysvar::MODE] = 2;  // graphics mode
  EXPECT_EQ(kb.EditorKeyCode('1', false), 0x81);
  EXPECT_EQ(kb.EditorKeyCode('8', true), 0x8F);
  EXPECT_EQ(kb.EditorKeyCode('U', false), 0xA4);
  EXPECT_EQ(kb.EditorKeyCode(vk::F8, false), 0x18);
  EXPECT_EQ(kb.EditorKeyCode(vk::F1, true), 0x11);
  m->Is128KMode = 1;
  EXPECT_EQ(kb.EditorKeyCode('U', false), 0xFF);
}

TEST_F(KeyboardFixture, EscapeLeavesHaltOnlyWhenHalted) {
  m->CPU.PC = 0x1303;
  m->CPU.Halted = 0;
  EXPECT_EQ(kb.EditorKeyCode(vk::Escape, false), 0x20);
  EXPECT_EQ(m->CPU.PC, 0x1303);
  m->CPU.Halted = 1;
  kb.EditorKeyCode(vk::Escape, false);
  EXPECT_EQ(m->CPU.PC, 0x1304);
  EXPECT_EQ(m->CPU.Halted, 0);
  // A running program in the lower screen (INPUT, "scroll?") gets no key:
  // the BREAK stops it there. A PAUSE ends.
  m->ProgramActive = 1;
  m->Memory[sysvar::TV_FLAG] = 1;
  m->EmuState = esPaused;
  m->CPU.BC = 500;
  EXPECT_EQ(kb.EditorKeyCode(vk::Escape, false), 0xFF);
  EXPECT_EQ(m->TypedChars, "");
  EXPECT_EQ(m->CPU.BC, 0);
}

// CAPS LOCK (FLAGS2 bit 3) and the PC's Caps Lock are one state. News of
// the PC's lock writes nothing; a sync (where the ROM's key handling or the
// editor has the memory) writes it, and the ROM's editor shows its cursor
// anew (as after CAPS SHIFT+2), the status bar's C or L with it. A change
// the program made itself (machine code, CAPS SHIFT+2) goes the other way:
// the PC's lock follows. Memory replaced as a whole is no such change.
TEST_F(KeyboardFixture, CapsLockIsOneStateWithThePcsLock) {
  // The Caps Lock key pressed in any program: the desktop's lock, and the
  // news of it.
  const auto capsLockKey = [&](bool on) {
    host.SetPcCapsLock(on);
    kb.PcCapsLockIs(on);
  };
  m->Memory[sysvar::FLAGS2] = 0x10;
  m->Memory[sysvar::TV_FLAG] = 0;
  m->CursorMode = 'L';
  kb.SyncCapsLock();
  capsLockKey(true);
  EXPECT_EQ(m->Memory[sysvar::FLAGS2], 0x10) << "news of the PC's lock wrote the memory";
  EXPECT_EQ(kb.EditorKeyCode('Y', false), 'Y') << "a key typed now has the PC's lock";
  kb.SyncCapsLock();
  EXPECT_EQ(m->Memory[sysvar::FLAGS2], 0x18);
  EXPECT_EQ(m->Memory[sysvar::TV_FLAG], 8) << "the ROM's editor shows its cursor anew";
  EXPECT_EQ(m->CursorMode, 'C');
  capsLockKey(false);
  kb.SyncCapsLock();
  EXPECT_EQ(m->Memory[sysvar::FLAGS2], 0x10);
  EXPECT_EQ(m->CursorMode, 'L');
  EXPECT_EQ(kb.EditorKeyCode('Y', false), 'y');
  EXPECT_EQ(kb.EditorKeyCode(vk::Capital, false), 0xFF) << "no key code for the ROM";

  // The program sets it: its keys are capitals, and the PC's lock follows
  // at the sync.
  m->Memory[sysvar::FLAGS2] |= 8;
  EXPECT_EQ(kb.EditorKeyCode('Y', false), 'Y');
  EXPECT_FALSE(host.PcCapsLock());
  kb.SyncCapsLock();
  EXPECT_TRUE(host.PcCapsLock());
  EXPECT_TRUE(CapsLockOn(*m));
  // The PC's lock changes after that: it wins.
  capsLockKey(false);
  kb.SyncCapsLock();
  EXPECT_FALSE(CapsLockOn(*m));

  // A state restored (the run taken back) with the lock on is no change of
  // the program's: the PC's lock stands.
  TMachineSnapshot before;
  m->SaveMachineState(before);
  before.Mem[sysvar::FLAGS2] |= 8;
  m->RestoreMachineState(before, false);
  kb.SyncCapsLock();
  EXPECT_FALSE(host.PcCapsLock());
  EXPECT_FALSE(CapsLockOn(*m));

  // A POKE of FLAGS2 is the program's, whatever the PC's lock did meanwhile.
  capsLockKey(true);
  m->Memory[sysvar::FLAGS2] &= static_cast<uint8_t>(~8);
  kb.CapsLockSetByProgram();
  EXPECT_FALSE(host.PcCapsLock());
  EXPECT_FALSE(CapsLockOn(*m));
}

// The keys write the machine's memory only through the ROM's own key
// handling: KSTATE+4 as its KEYBOARD runs, CAPS LOCK as it takes a typed
// key. A program that reads the matrix itself, its interrupts off, keeps
// every byte of the system variables' area through presses, releases,
// cursor keys and the keyboard leaving it; the new key's flag the ROM set
// stays until the program takes it, as on the machine.
TEST_F(KeyboardFixture, KeysWriteTheSystemVariablesOnlyThroughTheRom) {
  for (uint32_t a = 0x5C00; a < 0x5D00; ++a) m->Memory[a] = static_cast<uint8_t>(a * 7 + 0x20);
  m->CPU.IFF = 0;
  const std::vector<uint8_t> before(m->Memory.begin() + 0x5C00, m->Memory.begin() + 0x5D00);
  kb.PcCapsLockIs(!CapsLockOn(*m));  // the Caps Lock key in another program
  uint32_t pcKey = 1;
  for (uint16_t key : {uint16_t{'Q'}, uint16_t{vk::Space}, uint16_t{vk::Return}, uint16_t{vk::Down}, uint16_t{vk::Up},
                       uint16_t{vk::End}, uint16_t{vk::Home}, uint16_t{vk::Prior}}) {
    SCOPED_TRACE(key);
    kb.PressKey(pcKey, key, false, true);
    for (int frame = 0; frame < 3; ++frame) kb.FrameTick();
    kb.ReleaseKey(pcKey);
    kb.PressKey(++pcKey, key, true, true);
    kb.LetGoKeys();
    for (int frame = 0; frame < 3; ++frame) kb.FrameTick();
    ++pcKey;
    const auto changed = std::mismatch(before.begin(), before.end(), m->Memory.begin() + 0x5C00);
    ASSERT_EQ(changed.first, before.end()) << "the key wrote " << std::hex << 0x5C00 + (changed.first - before.begin());
  }
  EXPECT_TRUE(HeldKeys().empty());

  m->Memory[sysvar::FLAGS] = 0;
  m->TypedChars.clear();
  kb.PressKey(100, 'Q', false, true);
  kb.KeyboardRoutine();
  EXPECT_EQ(m->Memory[sysvar::KSTATE + 4], 'Q');
  EXPECT_EQ(m->Memory[sysvar::LAST_K], 'Q') << "the PC's Caps Lock is on";
  EXPECT_TRUE(CapsLockOn(*m)) << "the ROM took a key: its CAPS LOCK is the PC's";
  EXPECT_EQ(m->Memory[sysvar::FLAGS], 0x20);
  for (int frame = 0; frame < 3; ++frame) kb.FrameTick();
  kb.ReleaseKey(100);
  kb.KeyboardRoutine();
  EXPECT_EQ(m->Memory[sysvar::FLAGS], 0x20) << "a key's release took back the new key's flag";
  EXPECT_EQ(m->Memory[sysvar::KSTATE + 4], 0xFF);
}

// Every press the machine gets is held until it has had a frame's scan,
// however soon its release comes; the newest key still down is INKEY$'s;
// the keyboard leaving, the run's end and a state restored let every key go.
TEST_F(KeyboardFixture, EveryPressIsSeenAndLetGo) {
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) kb.FrameTick();
  };
  const std::vector<std::pair<uint16_t, int>> q = {{0xFBFE, 0}}, w = {{0xFBFE, 1}};
  // A tap whose press and release come before the next frame.
  kb.PressKey(24, 'Q', false, true);
  kb.ReleaseKey(24);
  EXPECT_EQ(HeldKeys(), q);
  EXPECT_EQ(kb.InkeyChar(), 'q');
  frames(1);
  EXPECT_EQ(HeldKeys(), q) << "let go before a whole frame had it down";
  frames(1);
  EXPECT_TRUE(HeldKeys().empty());
  EXPECT_EQ(kb.InkeyChar(), 0);
  EXPECT_FALSE(kb.HoldsKey(24));
  // A key held long is let go at its release; the other key still down is
  // INKEY$'s again.
  kb.PressKey(25, 'W', false, true);
  kb.PressKey(24, 'Q', false, true);
  frames(5);
  kb.ReleaseKey(24);
  EXPECT_EQ(HeldKeys(), w);
  EXPECT_EQ(kb.InkeyChar(), 'w');
  // The keyboard leaves the program: W is let go, a press not yet seen
  // stays for its scan.
  kb.PressKey(24, 'Q', false, true);
  kb.LetGoKeys();
  EXPECT_EQ(HeldKeys(), q);
  frames(2);
  EXPECT_TRUE(HeldKeys().empty());
  EXPECT_EQ(kb.InkeyChar(), 0);
  // The run's end, and a state restored: all at once.
  kb.PressKey(24, 'Q', false, true);
  kb.DropKeys();
  EXPECT_TRUE(HeldKeys().empty());
  EXPECT_FALSE(kb.HoldsKey(24));
  kb.PressKey(24, 'Q', false, true);
  TMachineSnapshot state;
  m->SaveMachineState(state);
  m->RestoreMachineState(state, false);
  frames(1);
  EXPECT_TRUE(HeldKeys().empty());
  EXPECT_EQ(kb.InkeyChar(), 0);
  m->Memory[sysvar::KSTATE + 4] = 0x55;
  kb.KeyboardRoutine();
  EXPECT_EQ(m->Memory[sysvar::KSTATE + 4], 0x55) << "a key of the machine replaced was owed to KSTATE";
}

// A key held while the machine lets it go by any way but its release (a
// reset, the run's end or a GO TO from the editor, a state restored, the
// keyboard leaving the program): it is up in the matrix and gone from
// INKEY$ and KSTATE, and stays the machine's to its release: its repeats
// (also after a release the X server sends with a repeat) press nothing,
// and only a fresh press is anyone's again.
TEST_F(KeyboardFixture, AKeyLetGoWithThePcKeyDownPressesNothingToItsRelease) {
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) kb.FrameTick();
  };
  TMachineSnapshot state;
  m->SaveMachineState(state);
  struct Way {
    const char* what;
    std::function<void()> letGo;
  };
  const Way ways[] = {
      {"a reset", [&] { kb.ClearKeyboard(); }},
      {"the run's end", [&] { kb.DropKeys(); }},
      {"a state restored", [&] { m->RestoreMachineState(state, false); }},
      {"the keyboard left the program", [&] { kb.LetGoKeys(); }},
  };
  uint32_t pcKey = 24;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    ++pcKey;
    kb.PressKey(pcKey, 'Q', false, true);
    frames(3);
    ASSERT_EQ(kb.InkeyChar(), 'q');
    m->TypedChars.clear();
    way.letGo();
    frames(1);
    EXPECT_TRUE(HeldKeys().empty());
    EXPECT_EQ(kb.InkeyChar(), 0) << "INKEY$ kept the key";
    for (bool plainRelease : {false, true}) {
      // The X server's repeat, its release marked as such or a plain one.
      if (plainRelease) {
        EXPECT_EQ(kb.ClaimKey(pcKey, false, false), KeyClaim::Dropped);
        kb.ReleaseKey(pcKey);
      }
      EXPECT_EQ(kb.ClaimKey(pcKey, true, true), KeyClaim::Dropped) << "a repeat was nobody's";
      kb.PressKey(pcKey, 'Q', false, true, true);
      frames(3);
      EXPECT_TRUE(HeldKeys().empty()) << "a repeat pressed the key again";
      EXPECT_EQ(kb.InkeyChar(), 0);
      EXPECT_EQ(m->TypedChars, "") << "a repeat was typed";
    }
    kb.ReleaseKey(pcKey);
    EXPECT_EQ(kb.ClaimKey(pcKey, true, false), KeyClaim::None) << "a fresh press was the machine's";
    kb.PressKey(pcKey, 'Q', false, true);
    EXPECT_EQ(HeldKeys(), (std::vector<std::pair<uint16_t, int>>{{0xFBFE, 0}}));
    EXPECT_EQ(kb.InkeyChar(), 'q');
    kb.ReleaseKey(pcKey);
    frames(2);
    EXPECT_TRUE(HeldKeys().empty());
  }
}

// A key the machine let go at its release, the release one the X server
// sent with a repeat, and the run ended before the repeat's press came:
// that press is the machine's still, and presses nothing.
TEST_F(KeyboardFixture, ARepeatAfterTheRunsEndIsTheMachinesStill) {
  kb.PressKey(24, 'Q', false, true);
  for (int i = 0; i < 3; ++i) kb.FrameTick();
  kb.ReleaseKey(24);
  EXPECT_TRUE(HeldKeys().empty());
  kb.DropKeys();
  EXPECT_EQ(kb.ClaimKey(24, true, true), KeyClaim::Dropped);
  // While the run goes on, such a repeat presses the key again.
  kb.ReleaseKey(24);
  EXPECT_EQ(kb.ClaimKey(24, true, false), KeyClaim::None);
  kb.PressKey(24, 'Q', false, true);
  for (int i = 0; i < 3; ++i) kb.FrameTick();
  kb.ReleaseKey(24);
  EXPECT_EQ(kb.ClaimKey(24, true, true), KeyClaim::Held);
  kb.PressKey(24, 'Q', false, true, true);
  EXPECT_EQ(HeldKeys(), (std::vector<std::pair<uint16_t, int>>{{0xFBFE, 0}}));
}

// A character typed for the ROM with no key held (the token table, the
// mouse wheel, a menu's graphic with Right Alt) is INKEY$'s as a tap is:
// for kScanFrames frame ends, then gone.
TEST_F(KeyboardFixture, INKEYHasACharacterTypedWithNoKeyAsATap) {
  struct Way {
    const char* what;
    std::function<void()> type;
    uint8_t inkey;
  };
  const Way ways[] = {
      {"a token", [&] { kb.AddTypedChar(0xF5); }, 0xF5},
      {"the wheel", [&] { kb.TypeKey(vk::Next, false); }, 0x0A},
      {"a menu's graphic", [&] { kb.TypeGraphic('C'); }, 'C'},
  };
  m->PutWord(sysvar::ERR_SP, 0xFF00);
  m->PutWord(0xFF00, 0x107F);  // the ROM's editor edits a line: the wheel scrolls it
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    way.type();
    EXPECT_EQ(kb.InkeyChar(), way.inkey);
    kb.FrameTick();
    EXPECT_EQ(kb.InkeyChar(), way.inkey) << "gone before a frame's scan";
    kb.FrameTick();
    EXPECT_EQ(kb.InkeyChar(), 0) << "INKEY$ kept a character with no key held";
  }
}

// The queue's own events follow the one rule: each is the machine's for
// kScanFrames frame ends before the next changes the matrix, however often
// the program reads it; dropped, a press and its release still queued
// leave the key up at once, as a reset does.
TEST_F(KeyboardFixture, QueuedKeysFollowTheOneRule) {
  m->Rom128Paged = 1;
  const std::vector<std::pair<uint16_t, int>> q = {{0xFBFE, 0}};
  kb.PressKey(1, 'Q', false, true);
  kb.ReleaseKey(1);
  std::vector<bool> down;
  for (uint32_t frame = 0; frame <= 2 * Keyboard::kScanFrames; ++frame) {
    for (int read = 0; read < 3; ++read) m->PortIn(0xFBFE);
    down.push_back(HeldKeys() == q);
    kb.FrameTick();
  }
  EXPECT_EQ(down, (std::vector<bool>{true, true, false, false, false}));
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "a reset" : "dropped");
    kb.PressKey(2, 'W', false, true);
    m->PortIn(0xFBFE);
    kb.ReleaseKey(2);
    ASSERT_FALSE(HeldKeys().empty());
    if (reset)
      kb.ClearKeyboard();
    else
      kb.DropKeys();
    EXPECT_TRUE(HeldKeys().empty());
    EXPECT_FALSE(kb.HasKeyEvents());
    for (int frame = 0; frame < 4; ++frame) {
      m->PortIn(0xFBFE);
      kb.FrameTick();
    }
    EXPECT_TRUE(HeldKeys().empty());
  }
}

// The cursor keys move the edit line's cursor themselves only while the
// ROM's editor takes the keys (ED-ERROR its error handler); otherwise they
// are CAPS SHIFT with 5 to 8, typed as the ROM decodes them.
TEST_F(KeyboardFixture, CursorKeysMoveTheEditLineOnlyInTheRomsEditor) {
  m->PutWord(sysvar::ERR_SP, 0xFF00);
  m->PutWord(0xFF00, 0x1303);
  m->PutWord(sysvar::K_CUR, 0x5D20);
  EXPECT_EQ(kb.EditorKeyCode(vk::Down, false), 0x0A);
  EXPECT_EQ(kb.EditorKeyCode(vk::Up, false), 0x0B);
  EXPECT_EQ(kb.EditorKeyCode(vk::End, false), 0xFF);
  EXPECT_EQ(m->GetWord(sysvar::K_CUR), 0x5D20);
  kb.PressKey(1, vk::Down, false, true);
  EXPECT_EQ(HeldKeys(), (std::vector<std::pair<uint16_t, int>>{{0xFEFE, 0}, {0xEFFE, 4}}));
}

TEST_F(KeyboardFixture, GraphicsLockKeyQueuesOneGraphicsCode) {
  graphicsMethod = 2;
  host.num = true;
  kb.SyncLockKeys();
  kb.SyncLockKeys();
  EXPECT_EQ(m->TypedChars, "\x0F");
  m->TypedChars.clear();
  m->Memory[sysvar::MODE] = 2;
  kb.SyncLockKeys();
  EXPECT_TRUE(m->TypedChars.empty());
}

TEST_F(KeyboardFixture, KempstonMouseIsRelativeAndWraps) {
  host.scale = 2;
  host.x = 100;
  host.y = 100;
  const uint8_t x0 = m->PortIn(0xFBDF), y0 = m->PortIn(0xFFDF);
  host.x = 110;  // 10 screen pixels right: 5 at scale 2
  host.y = 90;   // up 10: Y grows by 5
  EXPECT_EQ(m->PortIn(0xFBDF), static_cast<uint8_t>(x0 + 5));
  EXPECT_EQ(m->PortIn(0x079F), static_cast<uint8_t>(y0 + 5));
  host.x = 110 - 2 * 300;
  EXPECT_EQ(m->PortIn(0xFBDF), static_cast<uint8_t>(x0 + 5 - 300));
  kb.SetMouseButtons(true, false);
  EXPECT_EQ(m->PortIn(0xFADF), 0xFD);
  kb.SetMouseButtons(false, true);
  EXPECT_EQ(m->PortIn(0x06D7), 0xFE);
}

TEST_F(KeyboardFixture, ResetReleasesEverything) {
  kb.MapPCKey('Q', 0);
  kb.QueueKeyEvent(0, 'W');
  kb.ForwardDeletePending = true;
  kb.ClearKeyboard();
  EXPECT_TRUE(HeldKeys().empty());
  EXPECT_FALSE(kb.HasKeyEvents());
  EXPECT_FALSE(kb.ForwardDeletePending);
}

}  // namespace
}  // namespace talvoc
