// A 48K Spectrum running the real ROM, for tests in which the ROM judges
// our bytes: lines are ENTERed through its edit line (it checks them and
// adds its own hidden numbers) or put straight into the program area, and
// programs are RUN.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/machine.h"
#include "platform/file_io.h"

namespace talvoc::testing {

inline std::optional<std::vector<uint8_t>> LoadRom48() {
  std::vector<std::filesystem::path> dirs;
  if (const char* env = std::getenv("TALVOC_ROM_DIR")) dirs.emplace_back(env);
  dirs.emplace_back(TALVOC_ROM_DIR);
  dirs.emplace_back("/usr/share/spectrum-roms");
  for (const auto& dir : dirs) {
    auto rom = platform::ReadWholeFile(dir / "48.rom");
    if (rom && rom->size() == 0x4000) return rom;
  }
  return std::nullopt;
}

class Spectrum48 {
  std::unique_ptr<Machine> machine_ = std::make_unique<Machine>();  // before m

 public:
  // System variables.
  static constexpr uint16_t VARS = 23627, DEST = 23629, PROG = 23635, NXTLIN = 23637,
                            DATADD = 23639, E_LINE = 23641, K_CUR = 23643, CH_ADD = 23645,
                            X_PTR = 23647, WORKSP = 23649, STKBOT = 23651, STKEND = 23653,
                            ERR_NR = 23610, PPC = 23621;

  explicit Spectrum48(const std::vector<uint8_t>& rom) : m(*machine_) {
    std::copy(rom.begin(), rom.end(), m.Rom48Image.begin());
    m.ResetMachine();
    m.BuildEmulationLUTs();
    m.CPU.Running = 1;
  }

  // Runs until the ROM has set up BASIC and waits in its editor.
  bool Boot() {
    for (int f = 0; f < 400; ++f) {
      Frames(1);
      if (m.GetWord(PROG) == 23755 && Idle()) return RunUntilIdle(10);
    }
    return false;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      m.RunFrame();
      if (m.CPUBreakHit && OnBreakpoint) {
        // A CPU breakpoint cut the frame short: the hook looks, then the
        // frame goes on.
        OnBreakpoint();
        m.CPUBreakHit = 0;
        --i;
        continue;
      }
      m.EndFrame();
    }
  }

  // Called when the CPU arrives at an address marked in m.CPUBreakpoints.
  std::function<void()> OnBreakpoint;

  // Holds a key for a few frames, then lets it go.
  void PressKey(int halfRow, int bit) {
    m.KeyboardPorts[halfRow] &= static_cast<uint8_t>(~(1 << bit));
    Frames(4);
    m.KeyboardPorts[halfRow] |= static_cast<uint8_t>(1 << bit);
    Frames(6);
  }
  void PressEnter() { PressKey(6, 0); }

  // Whether the ROM waits for a key in its editor with an empty edit line.
  bool Idle() const {
    // A frame ends by accepting the interrupt: the interrupted address is on
    // the stack.
    uint16_t pc = m.CPU.PC == 0x0038 ? m.GetWord(m.CPU.SP) : m.CPU.PC;
    bool waiting = (pc >= 0x10A8 && pc < 0x1110) || (pc >= 0x15D4 && pc < 0x1610);
    return waiting && m.GetByte(m.GetWord(E_LINE)) == 13;
  }

  // Runs until the ROM has been idle for a few frames; false after maxFrames.
  bool RunUntilIdle(int maxFrames) {
    int idle = 0;
    for (int f = 0; f < maxFrames; ++f) {
      Frames(1);
      idle = Idle() ? idle + 1 : 0;
      if (idle == 3) return true;
    }
    return false;
  }

  // Puts bytes into the edit line (which must be empty) and presses ENTER.
  // A numbered line ends up in the program, a command is executed; false
  // when the ROM is not back in its editor within maxFrames.
  bool EnterLine(const std::string& body, int maxFrames = 200) {
    uint16_t at = m.GetWord(E_LINE);
    Insert(at, body, false);
    m.PutWord(K_CUR, static_cast<uint16_t>(at + body.size()));
    PressEnter();
    return RunUntilIdle(maxFrames);
  }

  // Puts whole line records at the start of the program area.
  void InsertProgram(const std::string& records) { Insert(m.GetWord(PROG), records, true); }

  // The program area, PROG to VARS.
  std::string Program() const {
    uint16_t prog = m.GetWord(PROG), vars = m.GetWord(VARS);
    return std::string(reinterpret_cast<const char*>(m.Memory.data() + prog), vars - prog);
  }

  std::string Bytes(uint16_t address, size_t count) const {
    return std::string(reinterpret_cast<const char*>(m.Memory.data() + address), count);
  }

  Machine& m;

 private:
  // Opens room at address as the ROM does and fills it; the pointers above
  // (and, with moveEqual, those at address) move up.
  void Insert(uint16_t at, const std::string& bytes, bool moveEqual) {
    uint16_t end = m.GetWord(STKEND);
    size_t n = bytes.size();
    std::memmove(m.Memory.data() + at + n, m.Memory.data() + at, end - at);
    std::memcpy(m.Memory.data() + at, bytes.data(), n);
    for (uint16_t sv : {VARS, DEST, NXTLIN, DATADD, E_LINE, K_CUR, CH_ADD, X_PTR, WORKSP, STKBOT,
                        STKEND}) {
      uint16_t p = m.GetWord(sv);
      if (p > at || (moveEqual && p == at)) m.PutWord(sv, static_cast<uint16_t>(p + n));
    }
  }
};

}  // namespace talvoc::testing
