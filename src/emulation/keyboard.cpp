// Keyboard matrix, key-event queue, typed characters and the Kempston mouse.
#include "emulation/keyboard.h"

#include <algorithm>
#include <cctype>

#include "basic/edit_line.h"
#include "basic/program_area.h"
#include "core/system_variables.h"
#include "core/machine.h"

namespace talvoc {

namespace {

// The Spectrum's key matrix: half-row n (read with address line A(8+n) low,
// FEFEh first) and bit.
struct MatrixPos {
  int8_t Row = -1, Bit = 0;
};
constexpr const char* kHalfRows[8] = {"\x10ZXCV", "ASDFG", "QWERT", "12345",
                                      "09876", "POIUY", "\x0DLKJH", " \x11MNB"};

MatrixPos FindKey(uint16_t vkCode) {
  if (vkCode == vk::SymbolShift) vkCode = vk::Control;
  if (vkCode >= 'a' && vkCode <= 'z') vkCode = static_cast<uint16_t>(vkCode - 32);
  for (int row = 0; row < 8; ++row)
    for (int bit = 0; bit < 5; ++bit)
      if (static_cast<uint8_t>(kHalfRows[row][bit]) == vkCode)
        return {static_cast<int8_t>(row), static_cast<int8_t>(bit)};
  return {};
}

constexpr uint8_t kNoCode = 0xFF;
// ED-ERROR: the ROM's EDITOR makes it the error handler (ERR_SP points at
// it) for as long as it edits a typed line or an INPUT.
constexpr uint16_t kEditorErrorHandler = 0x107F;

// The ROM's editor is the one taking the keys: only then is the edit line's
// cursor (K_CUR) its to be moved.
bool RomEditorTakesKeys(const Machine& m) {
  return !m.Rom128Paged && m.GetWord(m.GetWord(sysvar::ERR_SP)) == kEditorErrorHandler;
}
constexpr size_t kMaxKeyEventBytes = 240;
constexpr size_t kMaxTypedChars = 5;

}  // namespace

bool CapsLockOn(const Machine& m) { return (m.Memory[sysvar::FLAGS2] & 8) != 0; }

void SetCapsLock(Machine& m, bool on) {
  if (CapsLockOn(m) == on) return;
  m.Memory[sysvar::FLAGS2] ^= 8;
  m.Memory[sysvar::TV_FLAG] |= 8;
  if (m.CursorMode == 'L' || m.CursorMode == 'C') {
    m.CursorMode = on ? 'C' : 'L';
    m.Host().PostMainMessage(MainMessage::StatusBar);
  }
}

std::string KeyboardHost::VKToChar(uint16_t vkCode) {
  const bool shift = ShiftDown();
  if (vkCode >= 'A' && vkCode <= 'Z')
    return std::string(1, static_cast<char>(shift ? vkCode : vkCode + 32));
  if (vkCode >= '0' && vkCode <= '9')
    return std::string(1, shift ? ")!@#$%^&*("[vkCode - '0'] : static_cast<char>(vkCode));
  if (vkCode >= vk::Numpad0 && vkCode <= vk::Numpad0 + 9)
    return std::string(1, static_cast<char>('0' + vkCode - vk::Numpad0));
  struct Pair {
    uint16_t Key;
    char Plain, Shifted;
  };
  static constexpr Pair kPunctuation[] = {
      {vk::Space, ' ', ' '},     {vk::Oem1, ';', ':'},      {vk::OemPlus, '=', '+'},
      {vk::OemComma, ',', '<'},  {vk::OemMinus, '-', '_'},  {vk::OemPeriod, '.', '>'},
      {vk::Oem2, '/', '?'},      {vk::Oem3, '`', '~'},      {vk::Oem4, '[', '{'},
      {vk::Oem5, '\\', '|'},     {vk::Oem6, ']', '}'},      {vk::Oem7, '\'', '"'},
      {vk::Multiply, '*', '*'},  {vk::Add, '+', '+'},       {vk::Subtract, '-', '-'},
      {vk::Decimal, '.', '.'},   {vk::Divide, '/', '/'},
  };
  for (const Pair& p : kPunctuation)
    if (p.Key == vkCode) return std::string(1, shift ? p.Shifted : p.Plain);
  return {};
}

Keyboard::Keyboard(Machine& m, KeyboardHost* host, const int* graphicsMethod)
    : m_(m), host_(host ? host : &nullHost_), graphicsMethod_(graphicsMethod) {}

// --- Matrix ------------------------------------------------------------------------

void Keyboard::ClearKeyboard() {
  // Nothing queued goes through: every key is up, and nothing typed before
  // is the ROM's that starts afresh.
  events_.clear();
  DropAll();
  m_.KeyboardPorts.fill(0xFF);
  m_.TypedChars.clear();
  kstateKey_.reset();
  ForwardDeletePending = false;
}

// --- Keys held for the machine ------------------------------------------------------

namespace {

// KSTATE's key for a held PC key: the code of a letter, digit, space or
// Enter, FFh for any other.
uint8_t KstateCode(uint16_t vkCode) {
  const bool plain = (vkCode >= 'A' && vkCode <= 'Z') || (vkCode >= '0' && vkCode <= '9') ||
                     vkCode == vk::Space || vkCode == vk::Return;
  return plain ? static_cast<uint8_t>(vkCode) : 0xFF;
}

}  // namespace

std::vector<Keyboard::HeldKey>::iterator Keyboard::Find(uint32_t pcKey) {
  return std::find_if(held_.begin(), held_.end(), [&](const HeldKey& k) { return k.PcKey == pcKey; });
}

void Keyboard::FollowRestores() {
  if (m_.StatesRestored == keysRestoresSeen_) return;
  keysRestoresSeen_ = m_.StatesRestored;
  DropAll();
  m_.TypedChars.clear();
  kstateKey_.reset();
}

void Keyboard::PressKey(uint32_t pcKey, uint16_t vkCode, bool shift, bool asTyped, bool repeat) {
  FollowRestores();
  auto it = Find(pcKey);
  if (it != held_.end() && it->Dropped) {
    // Let go with the PC key down: its repeats press nothing.
    if (repeat) {
      it->Down = true;
      return;
    }
    if (it->InMachine) LetGo(*it);
    held_.erase(it);
    it = held_.end();
  }
  // Let go by its release: pressed anew, the newest key.
  if (it != held_.end() && !it->InMachine) {
    held_.erase(it);
    it = held_.end();
  }
  if (it == held_.end()) {
    held_.push_back({pcKey, vkCode, frame_});
    it = held_.end() - 1;
  }
  it->Down = true;
  // A 128K ROM scans the matrix at each frame's interrupt and keeps its own
  // KSTATE: the key goes to the matrix alone, through the queue.
  if (m_.Rom128Paged) {
    QueueKeyEvent(0, static_cast<uint8_t>(vkCode));
    it->Queued = true;
    return;
  }
  if (asTyped) {
    const uint8_t code = EditorKeyCode(vkCode, shift);
    if (code != kNoCode)
      if (const std::optional<uint8_t> inkey = QueueTypedChar(code)) {
        inkey_ = *inkey;
        it->Inkey = *inkey;
      }
  }
  MapPCKey(vkCode, 0);
  kstateKey_ = KstateCode(vkCode);
}

void Keyboard::ReleaseKey(uint32_t pcKey) {
  FollowRestores();
  const auto it = Find(pcKey);
  if (it == held_.end()) return;
  const bool wasDown = it->Down;
  it->Down = false;
  // Let go already: nothing of it is in the machine.
  if (!it->InMachine || it->Dropped || !wasDown) return;
  // Control let go in graphics mode leaves it, when Right Alt is the
  // graphics key.
  if (GraphicsMethod() == 0 && it->Vk == vk::Control && InGraphicsMode()) QueueTypedChar(0x0F);
  if (it->Queued || m_.Rom128Paged) {
    // The queue holds the press for the ROM's scan; the release follows it.
    QueueKeyEvent(1, static_cast<uint8_t>(it->Vk));
    it->Queued = true;
    it->DownAt = frame_ - kScanFrames;
  }
  if (Seen(*it)) LetGo(*it);
}

KeyClaim Keyboard::ClaimKey(uint32_t pcKey, bool press, bool repeat) {
  FollowRestores();
  const auto it = Find(pcKey);
  if (it == held_.end()) return KeyClaim::None;
  const KeyClaim claim = it->Dropped ? KeyClaim::Dropped : KeyClaim::Held;
  if (!press || repeat || (it->InMachine && !it->Dropped)) return claim;
  // A fresh press of a key the machine let go: nobody's here.
  if (it->InMachine) LetGo(*it);
  held_.erase(it);
  return KeyClaim::None;
}

bool Keyboard::HoldsKey(uint32_t pcKey) const {
  return std::any_of(held_.begin(), held_.end(), [&](const HeldKey& k) { return k.PcKey == pcKey && k.InMachine; });
}

void Keyboard::TypeKey(uint16_t vkCode, bool shift) {
  FollowRestores();
  if (m_.Rom128Paged) return;
  const uint8_t code = EditorKeyCode(vkCode, shift);
  if (code != kNoCode) AddTypedChar(code);
}

void Keyboard::TapKey(uint16_t vkCode) {
  FollowRestores();
  const auto key = static_cast<uint8_t>(vkCode);
  QueueKeyEvents({0, key, 1, key});
}

void Keyboard::TypeGraphic(char letter) {
  FollowRestores();
  // The letter's user-defined graphic is 90h for A on.
  QueueTypedChar(static_cast<uint8_t>(letter + 79));
  TapInkey(static_cast<uint8_t>(letter));
}

void Keyboard::TapInkey(uint8_t ch) {
  // One such character at a time: the newest is INKEY$'s.
  std::erase_if(held_, [](const HeldKey& k) { return k.PcKey == kTypedChar; });
  HeldKey tap{kTypedChar, 0, frame_};
  tap.Down = false;
  tap.Inkey = ch;
  held_.push_back(tap);
  inkey_ = ch;
}

uint8_t Keyboard::InkeyChar() {
  FollowRestores();
  return inkey_;
}

void Keyboard::LetGo(HeldKey& key) {
  key.InMachine = false;
  if (key.Vk && !key.Queued) MapPCKey(key.Vk, 1);
  // INKEY$ and KSTATE have the newest key still down, if any.
  if (key.Inkey && inkey_ == key.Inkey) {
    inkey_ = 0;
    for (const HeldKey& k : held_)
      if (k.InMachine && k.Inkey) inkey_ = k.Inkey;
  }
  if (key.Vk && !key.Queued) {
    uint8_t code = 0xFF;
    for (const HeldKey& k : held_)
      if (k.InMachine && !k.Queued && KstateCode(k.Vk) != 0xFF) code = KstateCode(k.Vk);
    kstateKey_ = code;
  }
}

void Keyboard::LetGoKeys() {
  FollowRestores();
  for (HeldKey& k : held_) {
    if (!k.InMachine || k.PcKey == kTypedChar) continue;
    if (k.Queued && k.Down) QueueKeyEvent(1, static_cast<uint8_t>(k.Vk));
    if (k.Queued) k.DownAt = frame_ - kScanFrames;
    k.Dropped = true;
    if (Seen(k)) LetGo(k);
  }
}

void Keyboard::DropKeys() {
  FollowRestores();
  DropAll();
}

void Keyboard::DropAll() {
  // Up in the matrix at once, with whatever the queue still held.
  SettleKeyEvents();
  inkey_ = 0;
  bool any = false;
  for (HeldKey& k : held_) {
    if (k.InMachine && k.Vk) MapPCKey(k.Vk, 1);
    any = any || k.InMachine;
    k.InMachine = false;
    k.Dropped = true;
  }
  std::erase_if(held_, [](const HeldKey& k) { return k.PcKey == kTypedChar; });
  if (any) kstateKey_ = 0xFF;
}

void Keyboard::FrameTick() {
  FollowRestores();
  ++frame_;
  for (HeldKey& k : held_)
    if (k.InMachine && (!k.Down || k.Dropped) && Seen(k)) LetGo(k);
  std::erase_if(held_, [](const HeldKey& k) { return k.PcKey == kTypedChar && !k.InMachine; });
}

bool Keyboard::SetMatrixKey(uint16_t vkCode, bool down) {
  MatrixPos p = FindKey(vkCode);
  if (p.Row < 0) return false;
  uint8_t& cell = m_.KeyboardPorts[p.Row];
  const uint8_t mask = static_cast<uint8_t>(1 << p.Bit);
  cell = down ? static_cast<uint8_t>(cell & ~mask) : static_cast<uint8_t>(cell | mask);
  return true;
}

void Keyboard::ExtendedSequence(uint16_t letter) {
  const uint8_t key = static_cast<uint8_t>(letter);
  QueueKeyEvents({0, vk::Shift, 0, vk::SymbolShift, 1, vk::Shift, 0, key, 1, key, 1, vk::SymbolShift});
}

void Keyboard::SymbolPair(uint16_t key, uint16_t other, uint8_t state) {
  // Only one key of a pair is down, so changing Shift while the PC key is
  // held (its repeats) swaps the Spectrum key.
  if (other) SetMatrixKey(other, false);
  SetMatrixKey(vk::Shift, false);
  SetMatrixKey(vk::SymbolShift, state == 0);
  SetMatrixKey(key, state == 0);
}

void Keyboard::MapPCKey(uint16_t vkCode, uint8_t state) {
  const bool shifted = host_->ShiftDown() || host_->ControlDown();
  if (state <= 1) {
    const bool down = state == 0;
    struct PunctuationPair {
      uint16_t Key, Plain, Shifted;
    };
    static constexpr PunctuationPair kPairs[] = {
        {vk::Oem1, 'O', 'Z'},      {vk::OemPlus, 'L', 'K'},   {vk::OemComma, 'N', 'R'},
        {vk::OemMinus, 'J', '0'},  {vk::OemPeriod, 'M', 'T'}, {vk::Oem2, 'V', 'C'},
        {vk::Oem3, '7', '2'},
    };
    const PunctuationPair* pair = nullptr;
    for (const auto& p : kPairs)
      if (p.Key == vkCode) pair = &p;
    switch (vkCode) {
      case vk::Back:
      case vk::Delete:
        SetMatrixKey(vk::Shift, down);
        SetMatrixKey('0', down);
        break;
      case vk::Control:
      case vk::SymbolShift:
        SetMatrixKey(vk::SymbolShift, down);
        break;
      case vk::Escape:
        // BREAK, wired as CAPS SHIFT and SPACE.
        SetMatrixKey(vk::Shift, down);
        SetMatrixKey(vk::Space, down);
        break;
      case vk::Left:
      case vk::Down:
      case vk::Up:
      case vk::Right:
        SetMatrixKey(vk::Shift, down);
        SetMatrixKey(vkCode == vk::Left ? '5' : vkCode == vk::Down ? '6' : vkCode == vk::Up ? '7' : '8',
                     down);
        break;
      case vk::Multiply: SymbolPair('B', 0, state); break;
      case vk::Add: SymbolPair('K', 0, state); break;
      case vk::Subtract: SymbolPair('J', 0, state); break;
      case vk::Decimal: SymbolPair('M', 0, state); break;
      case vk::Divide: SymbolPair('V', 0, state); break;
      case vk::Oem7:
        if (!shifted)
          SymbolPair('3', 0, state);
        else if (down)
          ExtendedSequence('A');
        break;
      case vk::Oem4: if (down) ExtendedSequence(shifted ? 'F' : 'Y'); break;
      case vk::Oem5: if (down) ExtendedSequence(shifted ? 'S' : 'D'); break;
      case vk::Oem6: if (down) ExtendedSequence(shifted ? 'G' : 'U'); break;
      case vk::Oem8: if (down) ExtendedSequence('P'); break;
      default:
        if (pair)
          SymbolPair(shifted ? pair->Shifted : pair->Plain, shifted ? pair->Plain : pair->Shifted, state);
        else if (vkCode >= vk::Numpad0 && vkCode <= vk::Numpad0 + 9)
          SetMatrixKey(static_cast<uint16_t>('0' + vkCode - vk::Numpad0), down);
        else
          SetMatrixKey(vkCode, down);  // Enter, Space, Shift, digits, letters; others none
    }
  }
  // The new key's flag (FLAGS bit 5) stays as it is: a key the ROM was fed
  // stays new after its release until PAUSE, INPUT or the editor takes it,
  // as on the machine.
}

// --- Event queue -----------------------------------------------------------------------

void Keyboard::QueueKeyEvent(uint8_t state, uint8_t vkCode) {
  FollowRestores();
  if (events_.size() >= kMaxKeyEventBytes) return;
  events_.push_back(state);
  events_.push_back(vkCode);
}

void Keyboard::QueueKeyEvents(const std::vector<uint8_t>& pairs) {
  FollowRestores();
  events_.insert(events_.end(), pairs.begin(), pairs.end() - (pairs.size() & 1));
}

void Keyboard::NextKeyEvent() {
  // The one rule: the machine has each event for kScanFrames frame ends
  // before the next changes the matrix.
  if (frame_ - fedAt_ < kScanFrames || events_.size() < 2) return;
  const uint8_t state = events_[0], key = events_[1];
  events_.erase(events_.begin(), events_.begin() + 2);
  MapPCKey(key, state);
  fedAt_ = frame_;
}

void Keyboard::SettleKeyEvents() {
  // A symbol's press queues its own sequence of keys: that is settled too.
  while (events_.size() >= 2) {
    std::vector<uint8_t> events;
    events.swap(events_);
    for (size_t i = 0; i + 1 < events.size(); i += 2) MapPCKey(events[i + 1], events[i]);
  }
  events_.clear();
  fedAt_ = frame_ - kScanFrames;
}

// --- Typed characters -------------------------------------------------------------------

std::optional<uint8_t> Keyboard::QueueTypedChar(uint8_t ch) {
  basic::QueueTypedChar(m_, ch);
  if (ch == 0x0F) return std::nullopt;  // GRAPHICS is no key for INKEY$
  if (GraphicsMethod() == 0 && host_->RightAltDown()) {
    // Right Alt with a letter: the user-defined graphic of that letter (A-S
    // with 128K BASIC, whose T and U are keywords; A-U with 48K BASIC).
    const int letter = std::toupper(ch);
    const int last = m_.Is128KMode ? 'S' : 'U';
    if (letter >= 'A' && letter <= last) return static_cast<uint8_t>(0x90 + letter - 'A');
    return std::nullopt;
  }
  return ch;
}

void Keyboard::AddTypedChar(uint8_t ch) {
  FollowRestores();
  if (const std::optional<uint8_t> inkey = QueueTypedChar(ch)) TapInkey(*inkey);
}

void Keyboard::KeyboardRoutine() {
  FollowRestores();
  if (kstateKey_) m_.Memory[sysvar::KSTATE + 4] = *kstateKey_;
  kstateKey_.reset();
  FeedTypedChar();
}

void Keyboard::FeedTypedChar() {
  uint8_t& flags = m_.Memory[sysvar::FLAGS];
  if ((flags & 0x20) || m_.TypedChars.empty()) return;
  // The ROM takes a key: its CAPS LOCK is the one in force.
  SyncCapsLock();
  flags |= 0x20;
  m_.Memory[sysvar::LAST_K] = static_cast<uint8_t>(m_.TypedChars[0]);
  m_.TypedChars.erase(0, 1);
}

bool Keyboard::InGraphicsMode() const { return m_.Memory[sysvar::MODE] == 2; }

uint8_t Keyboard::EditorKeyCode(uint16_t vkCode, bool shift) {
  const bool graphics = InGraphicsMode();
  const bool caps = CapsLock();
  const bool editor = RomEditorTakesKeys(m_);
  const bool editing = editor && basic::IsEditMode(m_);
  auto cursorKey = [&](int key) {
    return basic::EditLineCursorKey(m_, key, shift, host_->ControlDown(),
                                    [this](int direction) { host_->RecallCommand(m_, direction); });
  };
  uint8_t code = kNoCode;
  switch (vkCode) {
    case vk::Back: code = 0x0C; break;
    case vk::Delete:
      code = 0x0E;
      ForwardDeletePending = true;
      break;
    case vk::Return:
      if (!m_.ProgramActive &&
          m_.GetWord(sysvar::WORKSP) - m_.GetWord(sysvar::E_LINE) > 2) {
        m_.SaveMachineState(m_.CommandState);
        m_.SaveMachineState(m_.PreRunState);
      }
      code = 0x0D;
      break;
    case vk::Space: code = 0x20; break;
    case vk::Escape:
      // A running program waiting in the lower screen (INPUT, "scroll?")
      // gets no key: the BREAK that Escape asks for stops it there. Typing
      // STOP would stop a numeric INPUT only, and only on an empty line.
      if (!((m_.Memory[sysvar::TV_FLAG] & 1) && m_.ProgramActive)) code = 0x20;
      if (m_.CPU.Halted) {
        m_.CPU.Halted = 0;
        m_.CPU.PC = static_cast<uint16_t>(m_.CPU.PC + 1);
      }
      if (m_.EmuState == esPaused) m_.CPU.BC = 0;
      break;
    case vk::Control:
      if (GraphicsMethod() == 0 && host_->RightAltDown() && !graphics) code = 0x0F;
      break;
    case vk::NumLock:
      if (GraphicsMethod() == 2) code = 0x0F;
      break;
    case vk::Scroll:
      if (GraphicsMethod() == 1) code = 0x0F;
      break;
    case vk::Left: code = 0x08; break;
    case vk::Right: code = 0x09; break;
    case vk::Up:
    case vk::Down:
      if (!editor)
        code = vkCode == vk::Up ? 0x0B : 0x0A;  // CAPS SHIFT+7 and +6 as the ROM decodes them
      else if (m_.TypedChars.empty())
        code = cursorKey(vkCode == vk::Up ? basic::KeyUp : basic::KeyDown);
      break;
    case vk::Home:
    case vk::End:
      if (m_.TypedChars.empty() && editing)
        code = cursorKey(vkCode == vk::Home ? basic::KeyHome : basic::KeyEnd);
      break;
    case vk::Prior:
    case vk::Next:
      if (editing) {
        if (shift)
          code = cursorKey(vkCode == vk::Prior ? basic::KeyPageUp : basic::KeyPageDown);
        else
          code = vkCode == vk::Prior ? 0x0B : 0x0A;
      }
      break;
    default:
      if (vkCode >= vk::F1 && vkCode <= vk::F8) {
        const int n = vkCode - vk::F1;  // F1 = 0
        if (graphics) {
          if (n == 7)
            code = shift ? 0x10 : 0x18;
          else
            code = static_cast<uint8_t>((shift ? 0x11 : 0x19) + n);
        } else {
          static constexpr uint8_t kFunctionCodes[8] = {0x00, 0x07, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00};
          code = kFunctionCodes[n];
        }
      }
  }
  if (code != kNoCode) return code;
  if (graphics) {
    if (vkCode >= '1' && vkCode <= '8') {
      static constexpr uint8_t kBlocks[8] = {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x80};
      static constexpr uint8_t kShiftedBlocks[8] = {0x8E, 0x8D, 0x8C, 0x8B, 0x8A, 0x89, 0x88, 0x8F};
      return (shift ? kShiftedBlocks : kBlocks)[vkCode - '1'];
    }
    const uint16_t last = m_.Is128KMode ? 'S' : 'U';
    if (vkCode >= 'A' && vkCode <= last) return static_cast<uint8_t>(vkCode + 0x4F);
    return kNoCode;
  }
  const std::string s = host_->VKToChar(vkCode);
  if (s.empty()) return kNoCode;
  uint8_t c = static_cast<uint8_t>(s[0]);
  if (c >= 'A' && c <= 'Z' && !shift && !caps) return static_cast<uint8_t>(c + 32);
  if (c >= 'a' && c <= 'z' && (shift || caps)) return static_cast<uint8_t>(c - 32);
  if (c == '`') return 0x7F;   // the copyright sign
  if (c == 0xA3) return 0x60;  // the pound sign
  if (c > 0x7E) return 0x7F;
  return c;
}

void Keyboard::SyncLockKeys() {
  const int method = GraphicsMethod();
  if (method != 1 && method != 2) return;
  const bool lock = method == 2 ? host_->NumLockOn() : host_->ScrollLockOn();
  // One GRAPHICS code at a time: the ROM toggles on each.
  if (lock != InGraphicsMode() && m_.TypedChars.find('\x0F') == std::string::npos &&
      m_.TypedChars.size() < kMaxTypedChars)
    m_.TypedChars.push_back('\x0F');
}

// --- CAPS LOCK ------------------------------------------------------------------------

void Keyboard::PcCapsLockIs(bool on) { pcCapsLock_ = on; }

bool Keyboard::SpectrumChangedCaps() const {
  // Memory replaced as a whole (a snapshot, a state restored) is no change
  // the program made: the PC's lock stands.
  return m_.StatesRestored == restoresSeen_ && CapsLockOn(m_) != capsAgreed_;
}

bool Keyboard::CapsLock() const { return SpectrumChangedCaps() ? CapsLockOn(m_) : pcCapsLock_; }

void Keyboard::SyncCapsLock() {
  if (SpectrumChangedCaps()) {
    CapsLockSetByProgram();
    return;
  }
  restoresSeen_ = m_.StatesRestored;
  capsAgreed_ = pcCapsLock_;
  SetCapsLock(m_, pcCapsLock_);
}

void Keyboard::CapsLockSetByProgram() {
  restoresSeen_ = m_.StatesRestored;
  capsAgreed_ = CapsLockOn(m_);
  if (pcCapsLock_ == capsAgreed_) return;
  pcCapsLock_ = capsAgreed_;
  host_->SetPcCapsLock(capsAgreed_);
}

// --- Kempston mouse ------------------------------------------------------------------------

void Keyboard::UpdateKempstonMouse() {
  int x = 0, y = 0;
  if (!host_->CursorPos(x, y)) return;
  const int scale = std::max(1, host_->DisplayScale());
  x /= scale;
  y /= scale;
  if (!mouseSeen_) {
    // The first position only sets the reference: movement is relative.
    mouseSeen_ = true;
  } else if (x != LastMouseX || y != LastMouseY) {
    KempstonX = (KempstonX + x - LastMouseX) & 0xFF;
    KempstonY = (KempstonY - (y - LastMouseY)) & 0xFF;  // the Y counter grows upwards
    KempstonPortX = static_cast<uint8_t>(KempstonX);
    KempstonPortY = static_cast<uint8_t>(KempstonY);
  }
  LastMouseX = x;
  LastMouseY = y;
}

void Keyboard::SetMouseButtons(bool left, bool right) {
  buttons_ = static_cast<uint8_t>(0xFF & ~(right ? 1 : 0) & ~(left ? 2 : 0));
}

}  // namespace talvoc
