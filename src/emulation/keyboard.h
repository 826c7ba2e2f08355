// The emulated keyboard and the Kempston mouse.
//
// Keys reach the machine two ways. Programs that read port FEh see the 8 x 5
// key matrix, driven by PC key presses and releases (PC keys without a
// Spectrum key of their own become CAPS SHIFT / SYMBOL SHIFT combinations).
// The ROM's own key reading does not scan the matrix: its KEY-LINE trap is
// fed typed characters that are already translated (Machine::TypedChars), so
// the ROM editor gets letters, symbols and editing codes as the PC produced
// them. A program that calls KEY-SCAN itself gets the matrix, as on the
// machine, and so does the ROM's KEYBOARD that ROM 0's interrupt calls while
// a program is in its spell in ROM 0, when the keys go to the matrix alone.
//
// PC keys are named by the virtual-key codes below; the window layer
// translates its own key events into them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ports.h"

namespace talvoc {

class Machine;

// PC virtual-key codes. Digits are '0'-'9' (30h-39h), letters 'A'-'Z'.
namespace vk {
inline constexpr uint16_t Back = 0x08, Return = 0x0D, Shift = 0x10, Control = 0x11,
                          Capital = 0x14, Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22,
                          End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27,
                          Down = 0x28, Delete = 0x2E, Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B,
                          Subtract = 0x6D, Decimal = 0x6E, Divide = 0x6F, F1 = 0x70, F8 = 0x77,
                          NumLock = 0x90, Scroll = 0x91, Oem1 = 0xBA /* ; : */,
                          OemPlus = 0xBB /* = + */, OemComma = 0xBC /* , < */,
                          OemMinus = 0xBD /* - _ */, OemPeriod = 0xBE /* . > */,
                          Oem2 = 0xBF /* / ? */, Oem3 = 0xC0 /* ' @ */, Oem4 = 0xDB /* [ { */,
                          Oem5 = 0xDC /* \ | */, Oem6 = 0xDD /* ] } */, Oem7 = 0xDE /* # ~ */,
                          Oem8 = 0xDF;
// Inside queued key sequences FFh also names SYMBOL SHIFT.
inline constexpr uint16_t SymbolShift = 0xFF;
}  // namespace vk

// The Spectrum's CAPS LOCK is FLAGS2 bit 3 in the machine's memory; the PC's
// Caps Lock is the one lock the whole desktop shares. They are one state:
// whichever side changed it since they last agreed gives it to the other
// (Keyboard::SyncCapsLock). The Spectrum's side is changed by the program
// (POKE 23658, its own code, CAPS SHIFT+2 taken by the ROM), the PC's by the
// Caps Lock key in any program.
bool CapsLockOn(const Machine& m);
// CAPS LOCK written into the machine's memory: when it changes, TV_FLAG bit
// 3 has the ROM's editor show its cursor anew (as after CAPS SHIFT+2) and
// the status bar's C or L follows.
void SetCapsLock(Machine& m, bool on);

// What the keyboard needs to know of the PC. The default is a PC with no
// key held, no lock on, a plain US layout and no mouse.
class KeyboardHost {
 public:
  virtual ~KeyboardHost() = default;
  virtual bool ShiftDown() { return false; }
  virtual bool ControlDown() { return false; }
  virtual bool RightAltDown() { return false; }
  // The PC's Caps Lock, and setting it. The default is a lock of its own
  // that only SetPcCapsLock changes.
  virtual bool PcCapsLock() { return capsLock_; }
  virtual void SetPcCapsLock(bool on) { capsLock_ = on; }
  virtual bool NumLockOn() { return false; }
  virtual bool ScrollLockOn() { return false; }
  // The character(s) the keyboard layout gives for vk with the keys now held,
  // as Latin-1 bytes (so "£" is A3h); empty for none or a dead key.
  virtual std::string VKToChar(uint16_t vkCode);
  // The mouse cursor in screen pixels; false when not known.
  virtual bool CursorPos(int& x, int& y) { return false; }
  // The display window's scale: screen pixels per Spectrum pixel.
  virtual int DisplayScale() { return 1; }
  // Page Up / Page Down in the emulated editor recall a command (-1, +1).
  virtual void RecallCommand(Machine& m, int direction) {}

 private:
  bool capsLock_ = false;
};

// Whose a PC key's event is, as the keyboard has the key.
enum class KeyClaim {
  None,     // not the machine's: a key it never had, or a fresh press of one it let go
  Held,     // the machine has the key: its press, repeats and release are its own
  Dropped,  // the machine let it go with the PC key still down (a reset, the
            // run's end, a state restored, the keyboard leaving the program):
            // its repeats and its release are the machine's and press nothing
};

// One owner for every key the machine holds, with one rule: whatever goes
// into the machine (a key in the matrix, INKEY$'s character, KSTATE's key, a
// queued key event) stays there until the machine has had it for
// kScanFrames frame ends, and every key is let go on every path (its
// release, the keyboard leaving the program, the run's end, a reset, a
// machine restored). Nothing else writes INKEY$'s character or the key queue.
class Keyboard : public KeyboardPorts {
 public:
  // graphicsMethod: the option choosing how graphics mode is entered (0 Right
  // Alt, 1 Scroll Lock, 2 Num Lock), read at every use.
  explicit Keyboard(Machine& m, KeyboardHost* host = nullptr, const int* graphicsMethod = nullptr);

  void SetHost(KeyboardHost* host) { host_ = host ? host : &nullHost_; }
  KeyboardHost& Host() { return *host_; }

  // --- Keys held for the machine -----------------------------------------------------
  // Every PC key the machine gets goes down and comes up here, named by the
  // caller's own number for the physical key (its scan code), so that its
  // release finds it whatever the modifiers are by then. A press goes into
  // the matrix, INKEY$'s character, KSTATE's key and, with asTyped, the
  // ROM's typed characters (its editor code); with a 128K ROM in, whose own
  // scan reads the matrix, through the queue that holds each press for it.
  // A release lets the key go once the machine has had it down for
  // kScanFrames frame ends, so that a tap whose press and release come
  // together (a busy PC handles both before the next frame) is still seen
  // by a frame's scan, an IN that reads its row, INKEY$ and the ROM's
  // KEYBOARD alike. repeat: the press repeats the key held down (the X
  // server's auto-repeat); a key the machine let go while it was down
  // presses nothing more up to its release.
  static constexpr uint32_t kScanFrames = 2;
  void PressKey(uint32_t pcKey, uint16_t vkCode, bool shift, bool asTyped, bool repeat = false);
  void ReleaseKey(uint32_t pcKey);
  // Whose the PC key's event is (a press, or its release; repeat as for
  // PressKey), asked before it goes anywhere. A fresh press of a key the
  // machine let go ends the machine's claim on it.
  KeyClaim ClaimKey(uint32_t pcKey, bool press, bool repeat);
  // The machine has the PC key down (its release not yet come, or come and
  // not yet let go).
  bool HoldsKey(uint32_t pcKey) const;
  // The key's editor code typed for the ROM, with no key held (the mouse
  // wheel's Page Up and Page Down): INKEY$ has it as it has a tap.
  void TypeKey(uint16_t vkCode, bool shift);
  // A key of the matrix pressed and let go through the queue (a Run that
  // answers a waiting INPUT, a session restored with ENTER waiting).
  void TapKey(uint16_t vkCode);
  // The user-defined graphic of a letter typed for the ROM with no key held
  // (Right Alt with a menu's letter): INKEY$ has the letter as a tap.
  void TypeGraphic(char letter);
  // The keyboard left the program: every key is let go as its release
  // would let it go (a press not yet seen stays for its scan).
  void LetGoKeys();
  // Every key let go at once, nothing left queued and nothing owed to
  // KSTATE but the key's going: the run ended, a GO TO from the editor, or
  // the machine was replaced by a stored state.
  void DropKeys();
  // The character INKEY$ returns now (0: none).
  uint8_t InkeyChar();

  // --- The matrix -------------------------------------------------------------------
  // The machine reset: every key let go at once (as DropKeys), nothing owed
  // to KSTATE, no forward delete pending.
  void ClearKeyboard();
  // Presses (state 0) or releases (state 1) the Spectrum keys of a PC key.
  void MapPCKey(uint16_t vkCode, uint8_t state);
  // One Spectrum matrix key by its PC name (digit, letter, Return, Space,
  // Shift = CAPS SHIFT, Control or FFh = SYMBOL SHIFT); false for others.
  bool SetMatrixKey(uint16_t vkCode, bool down);

  // --- Queued key events (state, key) ----------------------------------------------
  // Dropped when 240 bytes are already queued.
  void QueueKeyEvent(uint8_t state, uint8_t vkCode);
  void QueueKeyEvents(const std::vector<uint8_t>& pairs);
  bool HasKeyEvents() const override { return !events_.empty(); }
  size_t QueuedKeyEvents() const { return events_.size() / 2; }
  // Feeds the next event into the matrix once the machine has had the last
  // one fed for kScanFrames frame ends. Called by the ULA port read.
  void NextKeyEvent() override;
  // Feeds every queued event into the matrix at once, none left queued: a
  // key pressed and let go is up, a key still held is down.
  void SettleKeyEvents();
  // Once per frame: the keys let go whose release waited for the frame's
  // scan.
  void FrameTick();

  // --- Typed characters ---------------------------------------------------------------
  // Queues a character for the ROM (at most 5 wait; with interrupts disabled
  // only the newest), with no key held: INKEY$ has it as it has a tap.
  void AddTypedChar(uint8_t ch);
  // The KEY-LINE trap: moves the next typed character into LAST_K and sets
  // FLAGS bit 5 when the ROM has taken the previous one.
  void FeedTypedChar();
  // The ROM editor's key code for a display-window key (FFh: none, the key
  // is only the matrix's). The cursor keys move the edit line's cursor
  // themselves only while the ROM's editor takes the keys (a typed line, an
  // INPUT); otherwise they are the Spectrum's own cursor keys.
  uint8_t EditorKeyCode(uint16_t vkCode, bool shift);
  // The ROM's graphics mode follows the PC's lock key chosen for it: a
  // GRAPHICS code is typed for the ROM to take.
  void SyncLockKeys();

  // --- CAPS LOCK --------------------------------------------------------------------
  // The PC's Caps Lock as the desktop last told it (a key's own state, the
  // lock changed in any program). Nothing is written into the machine.
  void PcCapsLockIs(bool on);
  bool HeardPcCapsLock() const { return pcCapsLock_; }
  // The lock in force now: the Spectrum's when the program changed it since
  // the two last agreed, else the PC's. Nothing is written.
  bool CapsLock() const;
  // Makes the two one state, the side that changed winning: the PC's lock
  // is set, or CAPS LOCK written into the machine's memory. Called only where
  // that memory is the ROM's key handling's or the listing editor's: as the
  // ROM takes a typed key or waits for one, and while the editor has the
  // machine. A program that keeps its own bytes over the system variables
  // and reads the keys itself never has them written.
  void SyncCapsLock();
  // The program itself set CAPS LOCK (a POKE of FLAGS2): the PC's lock
  // follows, whatever the PC's lock did meanwhile.
  void CapsLockSetByProgram();
  // The ROM's KEYBOARD routine runs (the frame interrupt's call): KSTATE
  // has the key held since its last call, then the next typed character is
  // fed (FeedTypedChar).
  void KeyboardRoutine();

  // --- Kempston mouse -----------------------------------------------------------------
  void UpdateKempstonMouse() override;
  // The display window's mouse buttons.
  void SetMouseButtons(bool left, bool right);
  uint8_t KempstonButtons() const override { return buttons_; }
  uint8_t KempstonXPort() const override { return KempstonPortX; }
  uint8_t KempstonYPort() const override { return KempstonPortY; }

  // State.
  bool ForwardDeletePending = false;
  int32_t KempstonX = 0, KempstonY = 0;
  uint8_t KempstonPortX = 0, KempstonPortY = 0;
  int32_t LastMouseX = 0, LastMouseY = 0;

 private:
  void ExtendedSequence(uint16_t letter);
  void SymbolPair(uint16_t key, uint16_t other, uint8_t state);
  int GraphicsMethod() const { return graphicsMethod_ ? *graphicsMethod_ : 0; }
  bool InGraphicsMode() const;

  bool SpectrumChangedCaps() const;

  // A PC key the machine holds or held: the Spectrum key it is (none for a
  // character typed with no key held), the frame it went down, whether the
  // PC key is still down, whether the machine has it, and the INKEY$
  // character it gave. A key let go by its release is kept until its next
  // press, which is the machine's again when it repeats the key.
  struct HeldKey {
    uint32_t PcKey = 0;
    uint16_t Vk = 0;
    uint32_t DownAt = 0;
    bool Down = true;       // its release has not come
    bool InMachine = true;  // in the matrix (or the queue), INKEY$ and KSTATE
    bool Dropped = false;   // let go by the machine, not by its release
    bool Queued = false;    // pressed through the queue (a 128K ROM was in)
    uint8_t Inkey = 0;
  };
  // A character typed for the ROM with no key held.
  static constexpr uint32_t kTypedChar = 0xFFFFFFFF;
  bool Seen(const HeldKey& k) const { return frame_ - k.DownAt >= kScanFrames; }
  std::vector<HeldKey>::iterator Find(uint32_t pcKey);
  void LetGo(HeldKey& key);
  // Holds a character for INKEY$ as a tap holds it.
  void TapInkey(uint8_t ch);
  // Queues a character for the ROM; the character it gives INKEY$, if any.
  std::optional<uint8_t> QueueTypedChar(uint8_t ch);
  void DropAll();
  // A machine state restored since the last look: nothing held or owed
  // before it is the new machine's.
  void FollowRestores();

  Machine& m_;
  std::vector<HeldKey> held_;  // in the order pressed
  uint32_t frame_ = 0;         // frames ended
  std::vector<uint8_t> events_;             // queued (state, key) pairs
  uint32_t fedAt_ = 0u - kScanFrames;       // the frame the last queued event was fed
  uint8_t inkey_ = 0;                       // INKEY$'s character
  uint32_t keysRestoresSeen_ = 0;
  bool pcCapsLock_ = false;
  bool capsAgreed_ = false;     // the lock both sides last shared
  uint32_t restoresSeen_ = 0;   // Machine::StatesRestored at that time
  std::optional<uint8_t> kstateKey_;  // owed to KSTATE+4
  KeyboardHost nullHost_;
  KeyboardHost* host_;
  const int* graphicsMethod_;
  uint8_t buttons_ = 0xFF;
  bool mouseSeen_ = false;  // a mouse position has been read
};

}  // namespace talvoc
