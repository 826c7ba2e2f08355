// Machine state: construction, reset, snapshots, stack routines, default hooks.
#include "core/machine.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <random>

#include "platform/populated_allocator.h"

namespace talvoc {

namespace {
TrapHandler defaultTraps;
IoBus defaultBus;
DeviceHooks defaultDevices;
DebugHooks defaultDebug;
MachineHost defaultHost;

// Advances state by a fixed step and returns a scrambled copy of it, so repeated calls with the
// same state variable give a new number each time.
uint64_t SplitMix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

// --- Tables ------------------------------------------------------------------

const TPixelLUT& PixelLUT() {
  // Built on the first call and never freed, so references to it stay good until the program ends.
  static const TPixelLUT* table = [] {
    auto* t = new TPixelLUT;
    for (int attr = 0; attr < 128; ++attr) {
      // Attribute 47h is BRIGHT with ink 7 and paper 0, which gives ink 15 and paper 8.
      int bright = (attr & 0x40) ? 8 : 0;
      uint8_t ink = static_cast<uint8_t>(bright + (attr & 7));
      uint8_t paper = static_cast<uint8_t>(bright + ((attr >> 3) & 7));
      for (int v = 0; v < 256; ++v)
        for (int n = 0; n < 8; ++n) (*t)[attr][v][n] = (v & (0x80 >> n)) ? ink : paper;
    }
    return t;
  }();
  return *table;
}

// --- Default hooks -------------------------------------------------------------

uint8_t IoBus::PortIn(Machine& m, uint16_t port) {
  // Any even port address counts as the ULA's, since only bit 0 is looked at.
  if (!(port & 1)) return m.ReadKeyboard(port);
  return 0xFF;
}

void IoBus::PortOut(Machine& m, uint16_t port, uint8_t value) {
  if (!(port & 1)) {
    // LastFE keeps the whole byte, while the border takes just the low three bits.
    m.CPU.LastFE = value;
    m.SetBorder(value & 7);
  }
}

// Even without a device each tick takes its step off the counter, so the count does not pile up.
// An override has to see to that itself, as SpectrumDevices::AYTick does.
void DeviceHooks::PrinterTick(Machine& m) { m.PrinterTStates -= m.PrinterStepTStates; }
void DeviceHooks::AYTick(Machine& m) { m.AYTStates -= m.AYTStatesPerTick; }
void DeviceHooks::SoundSample(Machine& m) { m.SampleTStates -= m.TStatesPerSample; }

void MachineHost::SetRunning(Machine& m, bool running) { m.CPU.Running = running ? 1 : 0; }

// A steady clock that setting the system time does not move; only differences between two readings
// mean anything.
uint64_t MachineHost::TickCountMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// --- Register record -------------------------------------------------------------

void WriteRegsRecord(const TCPUState& c, std::span<uint8_t, RegsRecordSize> out) {
  namespace o = regs_offset;
  uint8_t* p = out.data();
  // Bytes of the record that no field covers are thus zero, and equal states give equal records.
  std::memset(p, 0, RegsRecordSize);
  PutDWord(p + o::PC, c.PC);
  PutWord(p + o::MEMPTR, c.MEMPTR);
  // Stored as a difference, so a record with 0 here reads back with IFF2 equal to IFF. IFF 0 with
  // IFF2 1 stores 1, and reading turns it into !0 = 1.
  p[o::IFF2Differs] = (c.IFF2 != 0) != (c.IFF != 0) ? 1 : 0;
  p[o::Q] = c.Q;
  p[o::EIDelay] = c.EIDelay;
  p[o::IntPending] = c.IntPending;
  PutWord(p + o::IX, c.IX);
  PutWord(p + o::IY, c.IY);
  PutWord(p + o::SP, c.SP);
  p[o::R] = c.RValue();
  p[o::I] = c.I;
  for (int i = 0; i < 8; ++i) {
    p[o::F + i] = c.Main8[i];
    p[o::AltF + i] = c.Alt8[i];
  }
  p[o::RBit7] = c.RBit7 & 0x80;
  p[o::FlashPhase] = c.FlashPhase;
  p[o::IntMode] = c.IntMode;
  p[o::LastFE] = c.LastFE;
  p[o::Running] = c.Running;
  p[o::Halted] = c.Halted;
  p[o::IFF] = c.IFF;
}

// Brings the fields into range as it reads: flags become 0 or 1 and an interrupt mode above 2
// becomes 0, so a damaged record cannot set a mode that does not exist.
void ReadRegsRecord(TCPUState& c, std::span<const uint8_t, RegsRecordSize> in) {
  namespace o = regs_offset;
  const uint8_t* p = in.data();
  c.PC = GetWord(p + o::PC);
  c.MEMPTR = GetWord(p + o::MEMPTR);
  c.Q = p[o::Q];
  c.EIDelay = p[o::EIDelay] ? 1 : 0;
  c.IntPending = p[o::IntPending] ? 1 : 0;
  c.IX = GetWord(p + o::IX);
  c.IY = GetWord(p + o::IY);
  c.SP = GetWord(p + o::SP);
  c.R = p[o::R];
  c.I = p[o::I];
  for (int i = 0; i < 8; ++i) {
    c.Main8[i] = p[o::F + i];
    c.Alt8[i] = p[o::AltF + i];
  }
  c.RBit7 = p[o::RBit7] & 0x80;
  c.FlashPhase = p[o::FlashPhase] ? 1 : 0;
  c.IntMode = p[o::IntMode] > 2 ? 0 : p[o::IntMode];
  c.LastFE = p[o::LastFE];
  c.Running = p[o::Running] ? 1 : 0;
  c.Halted = p[o::Halted] ? 1 : 0;
  c.IFF = p[o::IFF] ? 1 : 0;
  // Has to follow the line that restores IFF, from which it is worked out.
  c.IFF2 = p[o::IFF2Differs] ? !c.IFF : c.IFF;
}

// --- Snapshot record ---------------------------------------------------------------

std::vector<uint8_t> TMachineSnapshot::Serialise() const {
  // The paging state is not part of these bytes, so a snapshot that went through them comes back
  // without its RAM banks.
  std::vector<uint8_t> out(Size);
  std::memcpy(out.data(), Mem.data(), Mem.size());
  std::memcpy(out.data() + RegsOffset, Regs.data(), Regs.size());
  out[ProgramActiveOffset] = SnapProgramActive;
  out[CursorModeOffset] = SnapCursorMode;
  out[EditModeOffset] = SnapEditMode;
  out[StateOffset] = SnapState;
  PutDWord(out.data() + BorderOffset, SnapBorder);
  return out;
}

bool TMachineSnapshot::Deserialise(std::span<const uint8_t> bytes) {
  // Too short an input leaves the snapshot as it was; bytes beyond Size are ignored.
  if (bytes.size() < Size) return false;
  std::memcpy(Mem.data(), bytes.data(), Mem.size());
  std::memcpy(Regs.data(), bytes.data() + RegsOffset, Regs.size());
  SnapProgramActive = bytes[ProgramActiveOffset];
  SnapCursorMode = bytes[CursorModeOffset];
  SnapEditMode = bytes[EditModeOffset];
  SnapState = bytes[StateOffset];
  SnapBorder = GetDWord(bytes.data() + BorderOffset);
  // Drops paging data left from an earlier use of this object, which would not belong to the
  // memory just read.
  Paging = TPagingSnapshot{};
  return true;
}

// --- Machine -------------------------------------------------------------------------

void* Machine::operator new(size_t size) { return platform::MapPopulated(size); }

// Unmapping needs the size that operator new mapped, so this form of delete takes it too.
void Machine::operator delete(void* p, size_t size) { platform::UnmapPopulated(p, size); }

Machine::Machine()
    : traps_(&defaultTraps),
      bus_(&defaultBus),
      devices_(&defaultDevices),
      debug_(&defaultDebug),
      host_(&defaultHost),
      randomState_(std::random_device{}()) {
  // A clear bit means a pressed key, so FFh is a row with none down.
  KeyboardPorts.fill(0xFF);
}

void Machine::SetTrapHandler(TrapHandler* h) { traps_ = h ? h : &defaultTraps; }
void Machine::SetIoBus(IoBus* b) { bus_ = b ? b : &defaultBus; }
void Machine::SetDeviceHooks(DeviceHooks* d) { devices_ = d ? d : &defaultDevices; }
// Replaces every hook added so far; null leaves just the default.
void Machine::SetDebugHooks(DebugHooks* d) {
  debugFanOut_ = DebugHooksFanOut();
  AddDebugHooks(d);
}

void Machine::AddDebugHooks(DebugHooks* d) {
  if (d) debugFanOut_.Add(d);
  const auto& members = debugFanOut_.Members();
  // A single hook is called directly, and the fan-out comes in only from the second one on.
  debug_ = members.empty() ? &defaultDebug : members.size() == 1 ? members.front() : &debugFanOut_;
}

void Machine::RemoveDebugHooks(DebugHooks* d) {
  debugFanOut_.Remove(d);
  // Adds nothing, but makes debug_ be chosen again, so that it no longer points at the removed
  // hook.
  AddDebugHooks(nullptr);
}

void DebugHooksFanOut::Add(DebugHooks* d) {
  // Adding a hook twice keeps one entry, so it is not called twice for one event.
  if (std::find(members_.begin(), members_.end(), d) == members_.end()) members_.push_back(d);
}

void DebugHooksFanOut::Remove(DebugHooks* d) { std::erase(members_, d); }

void DebugHooksFanOut::AddProfileTStates(Machine& m, uint32_t tstates) {
  // Walks the list itself, so a hook must not add or remove hooks while it is being called; the
  // same holds for the two loops below.
  for (DebugHooks* d : members_) d->AddProfileTStates(m, tstates);
}

void DebugHooksFanOut::ProfileStatementHook(Machine& m) {
  for (DebugHooks* d : members_) d->ProfileStatementHook(m);
}

void DebugHooksFanOut::UpdateCPUWindowAtPC(Machine& m) {
  for (DebugHooks* d : members_) d->UpdateCPUWindowAtPC(m);
}
void Machine::SetHost(MachineHost* h) { host_ = h ? h : &defaultHost; }

// A clear bit in the port's high byte selects a row, and the selected rows are combined so that a
// key down in any of them reads as 0. FEFEh reads row 0 alone, 00FEh all eight. Bits 5 and 7 come
// back set, bit 6 clear.
uint8_t Machine::ReadKeyboard(uint16_t port) const {
  uint8_t v = 0xFF;
  uint8_t lines = static_cast<uint8_t>(port >> 8);
  for (int n = 0; n < 8; ++n)
    if (!(lines & (1 << n))) v &= KeyboardPorts[n];
  return static_cast<uint8_t>((v & 0x1F) | 0xA0);
}

void Machine::SetBorder(uint8_t colour) {
  colour &= 7;
  // The colour is repeated in all four bytes, so 2 becomes 02020202h. Writing the same colour
  // again does not mark the border as changed.
  if (CPU.BorderFill != colour * 0x01010101u) {
    CPU.BorderFill = colour * 0x01010101u;
    CPU.BorderChanged = 1;
  }
}

void Machine::BuildEmulationLUTs() {
  // The picture's table (256 KB) is built by the first picture drawn: a
  // machine that draws none (a listing dumped from the command line) never
  // touches its pages.
  host_->WriteLog("Build Emulation LUTs");
}


const uint8_t* Machine::DisplayedScreen() const {
  if (!CPU.ShadowScreen) return Memory.data() + 0x4000;
  // While bank 7 is paged in at C000h its current bytes are those in Memory; RamBanks serves when
  // another bank is there.
  if (CPU.RamBank == 7) return Memory.data() + 0xC000;
  return RamBanks.data() + 7 * 0x4000;
}

void Machine::RandomiseScreen() {
  for (int i = 0; i < 6912; i += 8) {
    // One 64-bit number fills eight bytes, so the 6912 bytes of pixels and attributes take 864
    // calls.
    uint64_t r = SplitMix64(randomState_);
    for (int k = 0; k < 8 && i + k < 6912; ++k) Memory[0x4000 + i + k] = static_cast<uint8_t>(r >> (8 * k));
  }
}

// Puts paging, processor, keyboard and sound back to their start-up state. Apart from the screen
// and the two system variables set below, it does not clear the RAM itself.
void Machine::ResetMachine() {
  CPU.RamBank = 0;
  // Low above high makes the range empty.
  RomTextLo = 0xFFFF;
  RomTextHi = 0;
  PageROM(false);
  ResetRom128Page();
  CPU.ShadowScreen = 0;
  CPU.PagingLocked = 0;
  // With both at FFFFh there is no program or variable to be found in the old memory contents
  // before the ROM has set up its own values.
  PutWord(23635, 0xFFFF);  // PROG
  PutWord(23627, 0xFFFF);  // VARS
  TCPUState& c = CPU;
  c.PC = 0;
  c.AF = c.BC = c.DE = c.HL = 0;
  c.AltAF = c.AltBC = c.AltDE = c.AltHL = 0;
  c.I = c.R = c.RBit7 = 0;
  c.IX = c.IY = c.SP = 0;
  c.IntMode = 0;
  c.IFF = c.IFF2 = 0;
  c.Halted = 0;
  c.MEMPTR = 0;
  c.Q = c.EIDelay = c.IntPending = 0;
  c.FlashPhase = c.FlashCounter = 0;
  CarriedTStates = 0;
  KeyboardPorts.fill(0xFF);
  devices_->ClearKeyboard(*this);
  RamFillCount = 0;
  RandomiseScreen();
  c.BorderFill = 0;
  // Set even if the border was black already, which SetBorder would not do.
  c.BorderChanged = 1;
  devices_->ResetAY(*this);
  bus_->ResetPorts(*this);
}

void Machine::SaveMachineState(TMachineSnapshot& s) {
  // Memory includes whatever ROM and RAM bank are paged in now, which is why a restore with paging
  // data need not page them in again.
  s.Mem = Memory;
  WriteRegsRecord(CPU, s.Regs);
  s.SnapProgramActive = ProgramActive;
  s.SnapCursorMode = CursorMode;
  s.SnapEditMode = host_->IsEditMode(*this);
  s.SnapState = EmuState;
  s.SnapBorder = CPU.BorderFill;
  s.Paging.RamBanks.assign(RamBanks.begin(), RamBanks.end());
  SavePagingState(s.Paging);
}

// Leaves p.RamBanks alone; the caller copies the banks, as SaveMachineState does.
void Machine::SavePagingState(TPagingSnapshot& p) const {
  p.Valid = true;
  p.RamBank = CPU.RamBank;
  p.PagingLocked = CPU.PagingLocked;
  p.ShadowScreen = CPU.ShadowScreen;
  p.Rom128Paged = Rom128Paged;
  p.Rom1Selected = Rom1Selected;
  p.Last7FFD = Last7FFD;
  p.RamDiskEmpty = RamDiskEmpty;
  p.Rom128PageIn = Rom128PageIn;
  p.AsidePage = AsidePage;
  p.Rom0Spell = Rom0Spell;
  p.Rom0SpellAside = Rom0SpellAside;
  p.Rom0SpellEndingSP = Rom0SpellEndingSP;
  p.Rom0WaysToRom1 = Rom0WaysToRom1;
  p.Rom0SpellInterrupted = Rom0SpellInterrupted;
}

// Sets the paging variables but not the contents of the banks. putRom is for a caller whose Memory
// does not yet hold the right ROM; RestoreMachineState passes false because it has just copied all
// of Memory.
void Machine::RestorePagingState(const TPagingSnapshot& p, bool putRom) {
  CPU.RamBank = p.RamBank & 7;
  CPU.PagingLocked = p.PagingLocked;
  CPU.ShadowScreen = p.ShadowScreen;
  Rom1Selected = p.Rom1Selected;
  Last7FFD = p.Last7FFD;
  RamDiskEmpty = p.RamDiskEmpty;
  Rom128PageIn = p.Rom128PageIn;
  AsidePage = p.AsidePage;
  Rom0Spell = p.Rom0Spell;
  Rom0SpellAside = p.Rom0SpellAside;
  Rom0SpellEndingSP = p.Rom0SpellEndingSP;
  Rom0WaysToRom1 = p.Rom0WaysToRom1;
  Rom0SpellInterrupted = p.Rom0SpellInterrupted;
  // Compares with the ROM paged in until now, so Rom128Paged may be overwritten only afterwards.
  if (putRom && p.Rom128Paged != Rom128Paged) PutRom(p.Rom128Paged != 0);
  Rom128Paged = p.Rom128Paged;
}

void Machine::RestoreMachineState(const TMachineSnapshot& s, bool notify) {
  const bool paging = s.Paging.Valid && s.Paging.RamBanks.size() == RamBanks.size();
  // Comes before the copy into Memory, so that the snapshot's own bytes are the ones that stay.
  if (!paging) PageROM(false);
  Memory = s.Mem;
  ++StatesRestored;
  ReadRegsRecord(CPU, s.Regs);
  // T-states left over from the state being replaced must not count towards the restored one.
  CarriedTStates = 0;
  // A snapshot taken in memory also brings back the 128K paging state; the
  // Memory copy already holds the ROM and the bank that were paged in.
  if (paging) {
    std::memcpy(RamBanks.data(), s.Paging.RamBanks.data(), RamBanks.size());
    RestorePagingState(s.Paging, false);
  }
  CPU.BorderFill = s.SnapBorder;
  CPU.BorderChanged = 1;
  // Sending the border colour to the port overwrites LastFE on the default bus, so the snapshot's
  // value is kept here and sent again once the screen has been drawn.
  const uint8_t lastFE = CPU.LastFE;
  PortOut(0x00FE, static_cast<uint8_t>(CPU.BorderFill & 7));
  host_->RenderScreen(*this);
  host_->PresentDisplay(*this);
  PortOut(0x00FE, lastFE);
  // The state is whole before the host hears of the running state, which
  // it shows with the program's state (paused, running, editing).
  ProgramActive = s.SnapProgramActive;
  RomEditorBusy = 0;
  CursorMode = s.SnapCursorMode;
  EmuState = s.SnapState;
  host_->SetRunning(*this, s.Regs[regs_offset::Running] != 0);
  // Without notify the caller has to bring the buttons, program, variables and status bar up to
  // date.
  if (notify) {
    host_->PostMainMessage(MainMessage::UpdateRunButtons);
    host_->PostMainMessage(MainMessage::ProgramChanged);
    host_->PostMainMessage(MainMessage::VariablesChanged);
    host_->PostMainMessage(MainMessage::StatusBar);
  }
}

// --- Stack routines -------------------------------------------------------------------

void Machine::PushWord(uint16_t value) {
  // SP wraps at 16 bits and moves even where a write is refused. With SP 0 the word goes to FFFEh
  // and FFFFh; with SP 1 the high byte falls on address 0 and is stored only if CpuMayWrite allows
  // it.
  CPU.SP = static_cast<uint16_t>(CPU.SP - 2);
  uint16_t sp = CPU.SP;
  uint16_t sp1 = static_cast<uint16_t>(sp + 1);
  if (CpuMayWrite(sp)) Memory[sp] = static_cast<uint8_t>(value);
  if (CpuMayWrite(sp1)) Memory[sp1] = static_cast<uint8_t>(value >> 8);
}

uint16_t Machine::PopWord() {
  uint16_t v = GetWord(CPU.SP);
  CPU.SP = static_cast<uint16_t>(CPU.SP + 2);
  return v;
}

// For Exit Func a trap's return and call count as the RET and CALL they
// replace.
void Machine::PopPC() {
  CPU.PC = PopWord();
  // The return counts down only while Exit Func is active. The SP test keeps it from stopping
  // while the stack is still at or below the level noted in ExitFuncSP, as after a return to an
  // address the routine pushed itself.
  if (ExitFuncActive && --ExitFuncDepth <= 0 && CPU.SP > ExitFuncSP) CPUBreakHit = 1;
}

void Machine::EmulateCall(uint16_t addr) {
  // PC must still be at the three-byte CALL: from 8000h the return address pushed is 8003h.
  PushWord(static_cast<uint16_t>(CPU.PC + 3));
  CPU.PC = addr;
  ++ExitFuncDepth;
}

}  // namespace talvoc
