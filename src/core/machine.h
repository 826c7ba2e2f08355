// The emulated Spectrum 48K/128K: memory, RAM banks, access map, keyboard
// half-rows, the Z80 register record, run state, debugger state and the
// machine-state snapshots, with the Z80 that runs on them.
//
// A Machine is one whole, independent computer: the live machine and the
// expression evaluator's private machine are two instances. It reaches the
// rest of the program only through the hook interfaces below, each with a
// do-nothing default, so a Machine runs headless in tests and tools.
//
// A Machine is large (about 1 MB): create it on the heap.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/luts.h"
#include "platform/populated_allocator.h"

namespace talvoc {

static_assert(std::endian::native == std::endian::little,
              "register pairs are stored as little-endian words");

class Machine;

// ---------------------------------------------------------------------------
// The Z80 register record.
//
// The main and alternate registers are stored so that each pair reads as a
// little-endian word (F below A, C below B...). The stored form is the 64-byte
// record written by WriteRegsRecord; the in-memory layout is free.
struct TCPUState {
  uint16_t PC = 0;
  union {
    struct { uint8_t IXL, IXH; };
    uint16_t IX = 0;
  };
  union {
    struct { uint8_t IYL, IYH; };
    uint16_t IY = 0;
  };
  uint16_t SP = 0;
  // R's low 7 bits count instruction fetches (M1 cycles); bit 7 of R is
  // RBit7, kept apart because only LD R,A changes it.
  uint8_t R = 0;
  uint8_t I = 0;
  union {
    struct { uint8_t F, A, C, B, E, D, L, H; };
    struct { uint16_t AF, BC, DE, HL; };
    uint8_t Main8[8] = {};
  };
  union {
    struct { uint8_t AltF, AltA, AltC, AltB, AltE, AltD, AltL, AltH; };
    struct { uint16_t AltAF, AltBC, AltDE, AltHL; };
    uint8_t Alt8[8] = {};
  };
  uint8_t RBit7 = 0;       // 00h or 80h
  uint8_t IntMode = 0;     // 0, 1 or 2
  uint8_t IFF = 0;         // IFF1: maskable interrupts accepted
  uint8_t IFF2 = 0;        // copy kept for NMI/RETN and read by LD A,I / LD A,R
  uint8_t Halted = 0;      // the CPU sits on a HALT (PC stays on the opcode)
  uint8_t Running = 0;     // the machine runs (see MachineHost::SetRunning)
  uint8_t LastFE = 0;      // last byte written to the ULA port
  uint8_t FlashPhase = 0;  // 0 or 1, toggled every 16 frames
  uint16_t MEMPTR = 0;     // the chip's internal WZ register
  uint8_t Q = 0;           // flags written by the last instruction, 0 if none (SCF/CCF)
  uint8_t EIDelay = 0;     // the last instruction was EI: no interrupt before the next one
  uint8_t IntPending = 0;  // a frame-end interrupt waits for the instruction after EI

  // Kept only in memory, never stored.
  uint8_t RamBank = 0;        // 128K bank now at C000h
  uint8_t FlashCounter = 0;   // frames since the last FLASH change, 0-15
  uint8_t PagingLocked = 0;   // port 7FFDh bit 5 seen
  uint8_t ShadowScreen = 0;   // port 7FFDh bit 3: bank 7 is displayed
  uint8_t FrameReady = 0;     // a frame has ended and waits to be drawn
  uint8_t BorderChanged = 0;  // the border must be repainted
  uint32_t BorderFill = 0;    // border colour 0-7 in all four bytes

  // The value LD A,R reads.
  uint8_t RValue() const { return static_cast<uint8_t>((R & 0x7F) | RBit7); }
};

static_assert(std::is_trivially_copyable_v<TCPUState>, "a register record is copied by assignment");

// The stored 64-byte register record (offsets are the stored format).
inline constexpr size_t RegsRecordSize = 64;
namespace regs_offset {
inline constexpr size_t PC = 0, IX = 16, IY = 18, SP = 20, R = 32, I = 33, F = 34, A = 35, C = 36,
                        B = 37, E = 38, D = 39, L = 40, H = 41, AltF = 42, RBit7 = 53,
                        FlashPhase = 55, IntMode = 56, LastFE = 57, Running = 58, Halted = 59,
                        IFF = 61;
// Reserved bytes (zero in older records) that keep the rest of the chip's
// state so that a save and restore is exact: MEMPTR (word), IFF2 stored as
// "differs from IFF" (so 0 means IFF2 = IFF), the Q latch, the EI delay and
// a pending interrupt.
inline constexpr size_t MEMPTR = 4, IFF2Differs = 6, Q = 7, EIDelay = 8, IntPending = 9;
}  // namespace regs_offset

void WriteRegsRecord(const TCPUState& cpu, std::span<uint8_t, RegsRecordSize> out);
// Fills the stored fields of cpu from a record; fields not stored are kept.
void ReadRegsRecord(TCPUState& cpu, std::span<const uint8_t, RegsRecordSize> in);

// ---------------------------------------------------------------------------
// Machine state snapshots.

enum TEmuState : uint8_t { esNormal = 0, esReport = 1, esStarting = 2, esPaused = 3 };

// The 128K ROM's paging routines, which it runs from 5B00h (SWAP first).
inline constexpr size_t kPagingRoutinesSize = 0x58;

// 128K paging state and bank contents; kept by the in-memory snapshot slots
// only (the stored record has no room for them), and without the banks by
// the listing editor's undo records.
struct TPagingSnapshot {
  bool Valid = false;
  // 8 x 16 KB when Valid, mapped with its pages present: a snapshot is
  // taken after every program load, and faulting in its 32 pages one by one
  // costs more than the copy.
  std::vector<uint8_t, platform::PopulatedAllocator<uint8_t, 8 * 0x4000>> RamBanks;
  uint8_t RamBank = 0, PagingLocked = 0, ShadowScreen = 0;
  uint8_t Rom128Paged = 0, Rom1Selected = 0, Last7FFD = 0, RamDiskEmpty = 0, Rom128PageIn = 0;
  std::array<uint8_t, 256> AsidePage{};
  uint8_t Rom0Spell = 0;
  std::array<uint8_t, kPagingRoutinesSize> Rom0SpellAside{};
  uint16_t Rom0SpellEndingSP = 0;
  uint8_t Rom0WaysToRom1 = 0, Rom0SpellInterrupted = 0;
};

struct TMachineSnapshot {
  // The stored form: 65608 bytes.
  static constexpr size_t Size = 65608;
  static constexpr size_t RegsOffset = 65536;
  static constexpr size_t ProgramActiveOffset = 65600;
  static constexpr size_t CursorModeOffset = 65601;
  static constexpr size_t EditModeOffset = 65602;
  static constexpr size_t StateOffset = 65603;
  static constexpr size_t BorderOffset = 65604;

  std::array<uint8_t, 65536> Mem{};
  std::array<uint8_t, RegsRecordSize> Regs{};
  uint8_t SnapProgramActive = 0;
  uint8_t SnapCursorMode = 0;
  uint8_t SnapEditMode = 0;
  uint8_t SnapState = 0;
  uint32_t SnapBorder = 0;
  TPagingSnapshot Paging;  // in memory only

  std::vector<uint8_t> Serialise() const;  // exactly Size bytes
  // Fills the record from the stored form; false (record untouched) when
  // fewer than Size bytes are given. Paging becomes invalid.
  bool Deserialise(std::span<const uint8_t> bytes);
};

// ---------------------------------------------------------------------------
// Hooks. Each Machine holds one of each; a null hook means the default.

// The ROM trap dispatcher: ED 00 calls DoRomTrap with PC = trap address + 1
// and charges no T-states. The handler sets PC for whatever the replaced ROM
// code would have done; leaving PC alone runs the 00 after ED as a NOP.
class TrapHandler {
 public:
  virtual ~TrapHandler() = default;
  virtual void DoRomTrap(Machine& m) {}
};

// The I/O bus. CPU.PC during the call: OUT (n),A at the instruction; IN
// A,(n) and IN r,(C) past the instruction; OUT (C),r and the block I/O
// instructions at the byte after ED.
// Default: a bare ULA (keyboard half-rows on even ports, border and LastFE
// on even-port writes), FFh elsewhere.
class IoBus {
 public:
  virtual ~IoBus() = default;
  virtual uint8_t PortIn(Machine& m, uint16_t port);
  virtual void PortOut(Machine& m, uint16_t port, uint8_t value);
  // Called by ResetMachine: port devices go back to their power-on state.
  virtual void ResetPorts(Machine& m) {}
};

// Time-driven devices. RunFrame calls a tick when its counter in Machine
// (PrinterTStates, AYTStates, SampleTStates) has reached its step; the tick
// takes off its counter what it consumed. The defaults just take the step.
//
// The loop runs on to the nearest tick without looking at each instruction:
// a tick that leaves its counter at or above its step is called again after
// the very next instruction, which slows the machine down; keep the counter
// below the step while the device idles.
class DeviceHooks {
 public:
  virtual ~DeviceHooks() = default;
  virtual void PrinterTick(Machine& m);
  virtual void AYTick(Machine& m);
  virtual void SoundSample(Machine& m);
  // Called by ResetMachine: empty the key-event queue / reset the AY chip.
  virtual void ClearKeyboard(Machine& m) {}
  virtual void ResetAY(Machine& m) {}
  // Called when the 48K ROM takes over from a 128K ROM, whose key scan took
  // the queued key events: those still queued go into the key matrix at
  // once, so a key still held stays down and nothing pressed is left over.
  virtual void SettleKeyEvents(Machine& m) {}
  // Called by EndFrame once per frame of a running machine.
  virtual void FrameEnded(Machine& m) {}
};

// The debugger and profiler.
class DebugHooks {
 public:
  virtual ~DebugHooks() = default;
  // While ProfilingEnabled, every instruction's T-states, in order; the run
  // loop adds them a batch at a time, the exact sum up to each
  // ProfileStatementHook.
  virtual void AddProfileTStates(Machine& m, uint32_t tstates) {}
  // By HALT at 1303h while ProfilingEnabled (the trap code calls it too).
  virtual void ProfileStatementHook(Machine& m) {}
  // After RunFrame/RunFast while CPUWindowLive.
  virtual void UpdateCPUWindowAtPC(Machine& m) {}
};

// Several debugger hooks behind the machine's one slot (the CPU monitor and
// the profiler both listen); each call goes to every member in order.
class DebugHooksFanOut : public DebugHooks {
 public:
  void Add(DebugHooks* d);
  void Remove(DebugHooks* d);
  const std::vector<DebugHooks*>& Members() const { return members_; }
  void AddProfileTStates(Machine& m, uint32_t tstates) override;
  void ProfileStatementHook(Machine& m) override;
  void UpdateCPUWindowAtPC(Machine& m) override;

 private:
  std::vector<DebugHooks*> members_;
};

// Main-window refresh messages (posted, never sent): WM_USER+3..+7.
inline constexpr uint32_t WmUser = 0x0400;
enum class MainMessage : uint32_t {
  ProgramChanged = WmUser + 3,    // rebuild the listing (WParam 1: take the checksum as saved)
  VariablesChanged = WmUser + 4,  // the variables changed
  GoToLine = WmUser + 5,          // move the editor cursor to a line and statement
  UpdateRunButtons = WmUser + 6,  // update the run buttons
  StatusBar = WmUser + 7,         // repaint the status bar
};

// The IDE as the machine sees it.
class MachineHost {
 public:
  virtual ~MachineHost() = default;
  virtual void PostMainMessage(MainMessage msg, uintptr_t wParam = 0, intptr_t lParam = 0) {}
  virtual void RenderScreen(Machine& m) {}
  virtual void PresentDisplay(Machine& m) {}
  // The one switch that starts or stops the machine (sound, display thread,
  // buttons follow it). The default only sets CPU.Running.
  virtual void SetRunning(Machine& m, bool running);
  // 1 while the ROM edits a line, 0 during INPUT (stored in snapshots).
  virtual uint8_t IsEditMode(Machine& m) { return 1; }
  virtual void WriteLog(std::string_view text) {}
  // Brings the display window to the front (the edit line was rewritten).
  virtual void RaiseDisplayWindow(Machine& m) {}
  // Milliseconds of a monotonic clock (RunFast's 20 ms slices).
  virtual uint64_t TickCountMs();
};

// ---------------------------------------------------------------------------
class Machine {
 public:
  Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  // A machine is over half a megabyte, zeroed at once by its constructor:
  // its pages are mapped in one call rather than faulted in one by one.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  // --- Memory ---------------------------------------------------------------
  // The Z80 address space; 0000h-3FFFh holds the paged-in ROM. The CPU's
  // writes below 4000h are dropped while the ROM write guard is on; the
  // program's own code may write anywhere.
  std::array<uint8_t, 0x10000> Memory{};
  // Eight 16 KB banks of the 128K machine. The bank at C000h lives in Memory
  // and its copy here is stale until it is paged out.
  std::array<uint8_t, 8 * 0x4000> RamBanks{};
  uint8_t* Bank(int n) { return RamBanks.data() + (n & 7) * 0x4000; }
  // One byte per address: bit 0 read, bit 1 written, bit 2 executed.
  std::array<uint8_t, 0x10000> AccessMap{};
  static constexpr uint8_t AccessRead = 1, AccessWritten = 2, AccessExecuted = 4;
  // Keyboard half-rows, bit clear = key held. Entry n is the half-row read
  // when address line A(8+n) is 0: 0 = FEFEh ... 7 = 7FFEh.
  std::array<uint8_t, 8> KeyboardPorts{};

  // The patched 48K ROM and the 128K pair (ROM 0 then ROM 1).
  std::array<uint8_t, 0x4000> Rom48Image{};
  std::array<uint8_t, 0x8000> Plus2Rom{};

  // 128K paging state besides CPU.RamBank, PagingLocked, ShadowScreen.
  uint8_t Rom128Loaded = 0;  // the 128K pair was loaded
  uint8_t Rom128Paged = 0;   // a 128K ROM is in 0000h-3FFFh
  uint8_t Rom1Selected = 0;  // port 7FFDh bit 4 as last accepted
  uint8_t Last7FFD = 0;      // last value accepted on 7FFDh

  // --- Registers and run state ---------------------------------------------
  TCPUState CPU;
  uint8_t EmuState = esStarting;
  uint8_t FastMode = 0;
  uint8_t TrapActive = 0;
  uint8_t RomEditorBusy = 0;
  uint8_t EvaluatorRunning = 0;
  // The option (read at every use; null means on) that gives an edit line
  // typed as "." the next line number. The machine's owner points it at the
  // settings.
  const bool* AutoListOption = nullptr;
  uint32_t RamFillCount = 0;
  uint8_t RamDiskEmpty = 1;
  // 5B00h-5BFFh is one RAM: 48K BASIC's printer buffer, where programs also
  // keep code and data. The 128K ROM keeps its paging routines and system
  // variables there (the RAM disk's SFNEXT and SFSPACE at 5B83h-5B87h among
  // them) and borrows the page while it runs a statement (PLAY, the RAM
  // disk): Rom128PageIn is then set and AsidePage holds the program's
  // bytes; otherwise AsidePage holds the 128K ROM's page as it left it.
  static constexpr uint16_t kSystemPage = 0x5B00;
  uint8_t Rom128PageIn = 0;
  std::array<uint8_t, 256> AsidePage{};
  // ROM 0, paged in by a program's own code, has taken an interrupt (a
  // spell): the paging routines were put at 5B00h-5B57h, and
  // Rom0SpellAside holds the program's bytes that were there. Ending: ROM 1
  // is back, selected from within the routines, which the CPU has still to
  // leave (SP was Rom0SpellEndingSP as they wrote the latch).
  enum : uint8_t { kNoRom0Spell = 0, kRom0SpellOn = 1, kRom0SpellEnding = 2 };
  uint8_t Rom0Spell = kNoRom0Spell;
  std::array<uint8_t, kPagingRoutinesSize> Rom0SpellAside{};
  uint16_t Rom0SpellEndingSP = 0;
  // In a spell: ROM 0's own jumps and calls to SWAP whose selection of
  // ROM 1 is still to come (an interrupt may nest one in
  // another before SWAP's DI). Ending: an interrupt was taken while the CPU
  // was still in the routines.
  uint8_t Rom0WaysToRom1 = 0;
  uint8_t Rom0SpellInterrupted = 0;
  // A file opened from the IDE waits for the tape LOAD trap (its name is
  // already chosen). Kept here rather than in the ROM image, which programs
  // read.
  uint8_t OpenFilePending = 0;
  // The program in memory uses 128K-only BASIC (SPECTRUM, PLAY, the RAM-disk
  // forms): the 128K keyword numbering is used to print and type. Set by the
  // scan of the program area.
  uint8_t Is128KMode = 0;
  // A string literal of the program holds the codes of UDGs T or U, which
  // 128K BASIC reads as keywords.
  uint8_t Program48KOnly = 0;
  // The span of the ROM copy in Memory that report texts overwrote
  // (RestoreReportTexts writes Rom48Image back over it); Lo > Hi when none.
  uint16_t RomTextLo = 0xFFFF, RomTextHi = 0;
  std::vector<std::string> PasteLines;
  // Characters waiting for the ROM's key reading (at most 5), and the start
  // of the selection in the ROM's edit line (equal to K_CUR when nothing is
  // selected).
  std::string TypedChars;
  uint16_t EditAnchor = 0;
  // Counts the times the memory was replaced as a whole, not by the code the
  // machine ran: a state or snapshot restored, the machine started afresh.
  // What changed then is no change the program made (CAPS LOCK among it).
  uint32_t StatesRestored = 0;
  // Editor state stored in snapshots (the editor and the traps keep them).
  uint8_t ProgramActive = 0;
  uint8_t CursorMode = 'L';

  // --- Frame timing and devices ---------------------------------------------
  uint32_t FrameTStates = 69888;
  uint32_t UserFrameTStates = 69888;
  uint32_t PrinterTStates = 0, PrinterStepTStates = 64;
  uint32_t AYTStates = 0, AYTStatesPerTick = 16;
  uint32_t SampleTStates = 0, TStatesPerSample = 79;  // round(3500000 / 44100)
  uint8_t SoundActive = 0;  // with sound a HALT does not end the frame early
  // T-states of the last interrupt acceptance, counted into the next frame.
  uint32_t CarriedTStates = 0;
  // Every T-state run by the frame loop and fast mode since the machine was
  // made (measurements of emulated speed).
  uint64_t TStatesRun = 0;

  // --- Debugger ---------------------------------------------------------------
  // Non-zero: stop before the instruction there (bit 0 user, bit 1 temporary).
  // A stop happens on arrival only: an instruction that leaves PC where it
  // was (a HALT turn, a repeating block instruction) never stops again.
  // The frame loop looks at the table when it starts; a change made while a
  // trap runs (from a modal window) is followed at once after
  // BreakpointsChanged().
  std::array<uint8_t, 0x10000> CPUBreakpoints{};
  void BreakpointsChanged() { breakpointsChanged_ = true; }
  uint8_t CPUBreakHit = 0;
  uint8_t ExitFuncActive = 0;
  int32_t ExitFuncDepth = 0;
  // SP when Exit Func was armed: the return that ends it lifts SP above it.
  uint16_t ExitFuncSP = 0;
  uint8_t ProfilingEnabled = 0;
  uint8_t CPUWindowLive = 0;
  uint8_t MemMapVisible = 0;  // RunFrame clears AccessMap at each frame start

  // --- Snapshot slots ---------------------------------------------------------
  TMachineSnapshot CommandState, PreRunState, LoadState;

  // --- Hooks -----------------------------------------------------------------
  void SetTrapHandler(TrapHandler* h);
  void SetIoBus(IoBus* b);
  void SetDeviceHooks(DeviceHooks* d);
  // One listener in place of all others (null: none).
  void SetDebugHooks(DebugHooks* d);
  // Listeners that share the slot: one is called directly, several through
  // the fan-out. Removing one that is not there does nothing.
  void AddDebugHooks(DebugHooks* d);
  void RemoveDebugHooks(DebugHooks* d);
  void SetHost(MachineHost* h);
  TrapHandler& Traps() { return *traps_; }
  IoBus& Bus() { return *bus_; }
  DeviceHooks& Devices() { return *devices_; }
  DebugHooks& Debug() { return *debug_; }
  MachineHost& Host() { return *host_; }
  uint8_t PortIn(uint16_t port) { return bus_->PortIn(*this, port); }
  void PortOut(uint16_t port, uint8_t value) { bus_->PortOut(*this, port, value); }

  // Pieces of the ULA that any bus can use.
  uint8_t ReadKeyboard(uint16_t port) const;  // (AND of the selected half-rows AND 1Fh) OR A0h
  void SetBorder(uint8_t colour);             // BorderFill and BorderChanged when it differs

  // --- ROM write guard ----------------------------------------------------------
  // On by default: the CPU never writes 0000h-3FFFh. Off for programs that
  // run from RAM everywhere (the instruction exercisers).
  void SetRomWriteGuard(bool on) { writeFloor_ = on ? 0x4000 : 0; }
  bool RomWriteGuard() const { return writeFloor_ != 0; }
  // Whether the CPU may write the address.
  bool CpuMayWrite(uint16_t addr) const { return addr >= writeFloor_; }
  // Told by the trap opcode: the loops look at the breakpoints again.
  void NoteTrapRan() { trapRan_ = true; }
  // Told by the trap opcode and the HALT at 1303h before their hooks run,
  // with the T-states of the run loop's current batch of instructions so
  // far: adds what is not yet counted to TStatesRun and the profiler, so a
  // hook sees the exact count at its instruction. Nothing happens outside
  // the run loop's own batches (a trap's own instructions, ExecuteInstruction).
  void BookBatchTStates(uint32_t usedSoFar);

  // --- Execution ----------------------------------------------------------------
  // Runs one instruction (a lone DD/FD prefix, or one turn of a HALT, counts
  // as one) and returns its T-states. Marks the access map.
  uint32_t ExecuteInstruction();
  // Up to FrameTStates T-states, stopping early on a breakpoint, CPUBreakHit,
  // Running = 0 or (without sound) HALT. At least one instruction runs; with
  // CPUBreakHit set on entry exactly one does.
  void RunFrame();
  // Runs without pacing or device ticks for 20 ms of wall-clock time.
  void RunFast();
  // FLASH phase, FrameReady and the frame's one maskable interrupt.
  void EndFrame();
  // Accepts a maskable interrupt; returns its T-states (13 in IM 0/1, 19 in IM 2).
  uint32_t DoInterrupt();

  // --- Reset and snapshots ----------------------------------------------------
  void ResetMachine();
  void RandomiseScreen();
  // Puts the 48K ROM (false) or the selected ROM of the 128K pair (true)
  // into 0000h-3FFFh. The 48K ROM coming in ends a borrowing of the page at
  // 5B00h and a program's spell in ROM 0: the program's bytes go back there.
  // In place of a 128K ROM it settles the key events queued for that ROM's
  // key scan (DeviceHooks::SettleKeyEvents).
  void PageROM(bool rom128);
  // An interrupt is taken at 0038h: when ROM 0, paged in by a program, is
  // in, whose handler there calls ROM 1's through SWAP, the 128K ROM's
  // paging routines are put at 5B00h-5B57h as its start-up leaves them,
  // once a spell: what the program then writes there stays, as on a 128.
  // Nothing with another ROM in, nor while a 128K statement has its page in.
  void PutPagingRoutines();
  // An ending spell ends once the CPU has returned out of the paging
  // routines, not into an interrupt taken in them (the run loop asks while
  // it is ending, after each instruction run in the routines).
  void FinishRom0Spell();
  // The CPU runs ROM 0's own JP or CALL to SWAP at 5B00h (its interrupt
  // handler's and RST 28h's way to a ROM 1 routine): the selection of ROM 1
  // that follows keeps the spell.
  void NoteRom0JumpToSwap();
  // An interrupt is taken (before PC is pushed): in an ending spell with
  // the CPU still in the routines, the handler returns into them.
  void NoteInterruptInPagingRoutines();
  // A 128K statement starts: the program's bytes at 5B00h-5BFFh are put
  // aside and the 128K ROM's page put in (nothing while it is in already).
  void BorrowRom128Page();
  // The 128K ROM's system page: in memory while a 128K statement has it,
  // else AsidePage.
  uint8_t* Rom128Page();
  const uint8_t* Rom128Page() const;
  // The 128K ROM's system page as its start-up leaves it, without the RAM
  // disk (RamDiskEmpty); all zero without the 128K ROM.
  void ResetRom128Page();
  // Port 7FFDh, the 128K paging latch (ignored without the 128K ROM; BASIC's
  // OUT 32765,0 pages the 48K ROM back). Bit 4 (ROM 1, 48K BASIC) selects the
  // patched 48K ROM, but for the pair's own ROM 1 while a 128K statement
  // runs. Redraws the screen.
  void Write7FFD(uint8_t value);
  // Puts RAM bank n (0-7) at C000h, keeping the one there in its bank store.
  void SelectRamBank(uint8_t n);
  // Copies Memory C000h-FFFFh out to bank oldBank and bank newBank (mod 8)
  // in, without changing CPU.RamBank (the 128K snapshot writer walks the
  // banks with it). Nothing else in memory changes.
  void SwapRamBank(uint8_t newBank, uint8_t oldBank);
  // Writes the empty RAM-disk catalogue once after a reset (128K ROM only):
  // its pointers into the 128K ROM's page, its end marker into bank 7,
  // wherever each lives.
  void InitRamDisk();
  // The RAM disk's pointers as they stand now: in memory while a 128K
  // statement runs, else as it left them.
  std::array<uint8_t, 5> CurrentRamDiskPointers() const;
  // The RAM disk's catalogue holds at least one file (its next-entry
  // pointer SFNEXT has moved down from the empty catalogue's EBECh).
  bool RamDiskHasFiles() const;
  // The screen memory shown: 4000h, or bank 7 while ShadowScreen is set.
  const uint8_t* DisplayedScreen() const;
  // Logs "Build Emulation LUTs"; the shared tables are built at their first
  // use.
  void BuildEmulationLUTs();
  // Takes the whole state, 128K paging and all, into a snapshot slot.
  void SaveMachineState(TMachineSnapshot& state);
  // Puts a state back. A state without its paging (Paging not valid: read
  // from a session file) runs the 48K ROM: a 128K ROM, a spell in ROM 0 or
  // a borrowed page of the machine ends first, as at the end of a run.
  void RestoreMachineState(const TMachineSnapshot& state, bool notify);
  // The paging state alone (a slot's Paging, its banks left out), taken and
  // put back; putRom also brings back the ROM that was paged in, for memory
  // put back without its own copy of it.
  void SavePagingState(TPagingSnapshot& p) const;
  void RestorePagingState(const TPagingSnapshot& p, bool putRom);
  // The page 5B00h-5BFFh as the program has it, for what keeps the machine
  // without its 128K paging (a 48K snapshot, a session file): its own bytes
  // where a 128K statement has borrowed the page or a spell in ROM 0 has put
  // the paging routines (those the program left as they were: what it wrote
  // over them is its own, as when the spell ends). Of the machine, or of a
  // state taken of it.
  std::array<uint8_t, 0x100> ProgramsPage() const;
  std::array<uint8_t, 0x100> ProgramsPage(const TMachineSnapshot& s) const;

  // --- Stack routines for the trap handlers ---------------------------------------
  // They follow the CPU's write rule (nothing written below 4000h while the
  // guard is on) and do not mark the access map. SP and PC wrap at 16 bits.
  void PopPC();                     // RET
  void EmulateCall(uint16_t addr);  // CALL addr replacing a CALL nn at PC
  void PushWord(uint16_t value);
  uint16_t PopWord();

  // --- Memory accessors (wrap at 64 KB, no guard, no marks) ---------------------
  uint8_t GetByte(uint16_t addr) const { return Memory[addr]; }
  void PutByte(uint16_t addr, uint8_t v) { Memory[addr] = v; }
  uint16_t GetWord(uint16_t addr) const {
    return static_cast<uint16_t>(Memory[addr] | (Memory[static_cast<uint16_t>(addr + 1)] << 8));
  }
  void PutWord(uint16_t addr, uint16_t v) {
    Memory[addr] = static_cast<uint8_t>(v);
    Memory[static_cast<uint16_t>(addr + 1)] = static_cast<uint8_t>(v >> 8);
  }
  uint32_t GetDWord(uint16_t addr) const {
    return GetWord(addr) | (static_cast<uint32_t>(GetWord(static_cast<uint16_t>(addr + 2))) << 16);
  }
  void PutDWord(uint16_t addr, uint32_t v) {
    PutWord(addr, static_cast<uint16_t>(v));
    PutWord(static_cast<uint16_t>(addr + 2), static_cast<uint16_t>(v >> 16));
  }
  void IncWord(uint16_t addr) { PutWord(addr, static_cast<uint16_t>(GetWord(addr) + 1)); }
  void DecWord(uint16_t addr) { PutWord(addr, static_cast<uint16_t>(GetWord(addr) - 1)); }

 private:
  template <bool Fast>
  void RunLoop();
  // ROM 0's 88 bytes at 006Bh, the routines the 128K ROM runs from 5B00h.
  void CopyPagingRoutines(uint8_t* page) const;
  // PageROM without ending anything.
  void PutRom(bool rom128);
  // A program's write of the latch selects ROM 1: the patched 48K ROM comes
  // in, which ends its time in ROM 0 unless the write is made on ROM 0's
  // own way to a ROM 1 routine through the paging routines (noted as ROM 0
  // jumped to SWAP), which come back to ROM 0.
  void SelectRom1();
  // The spell is over: the program's bytes go back to 5B00h-5B57h unless
  // it changed the routines meanwhile (its own hook of SWAP stays).
  void EndRom0Spell();
  // The 88 bytes at page are the paging routines as the 128K ROM has them.
  bool HoldsPagingRoutines(const uint8_t* page) const;
  std::array<uint8_t, 0x100> ProgramsPage(const uint8_t* memory, uint8_t pageIn,
                                          const std::array<uint8_t, 0x100>& aside, uint8_t spell,
                                          const std::array<uint8_t, kPagingRoutinesSize>& spellAside) const;
  static bool InPagingRoutines(uint16_t address) {
    return static_cast<uint16_t>(address - kSystemPage) < kPagingRoutinesSize;
  }
  uint32_t writeFloor_ = 0x4000;
  bool trapRan_ = false;
  bool breakpointsChanged_ = false;
  bool inRunLoop_ = false;
  bool batchOpen_ = false;      // the run loop is running a batch of instructions
  uint32_t batchBooked_ = 0;    // T-states of that batch booked by BookBatchTStates
  TrapHandler* traps_;
  IoBus* bus_;
  DeviceHooks* devices_;
  DebugHooks* debug_;
  DebugHooksFanOut debugFanOut_;
  MachineHost* host_;
  uint64_t randomState_;
};

// Unaligned little-endian accessors over any byte buffer (file buffers,
// records). The caller keeps them inside the buffer.
inline uint8_t GetByte(const uint8_t* p) { return p[0]; }
inline uint16_t GetWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetDWord(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutWord(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutDWord(uint8_t* p, uint32_t v) {
  PutWord(p, static_cast<uint16_t>(v));
  PutWord(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void IncWord(uint8_t* p) { PutWord(p, static_cast<uint16_t>(GetWord(p) + 1)); }
inline void DecWord(uint8_t* p) { PutWord(p, static_cast<uint16_t>(GetWord(p) - 1)); }

}  // namespace talvoc
