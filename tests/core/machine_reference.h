// The machine as it is without the traps, to hold what the traps leave
// against: a Spectrum booted on the patched ROM gets the standard 48K ROM
// back but for the sites a statement cannot run without here (the tape
// traps, which read and write files, and the hand-over of the RAM-disk
// statements to ROM 0), and is typed at key by key through the ROM's own
// editor. "Start tape, then press any key." is answered with a space and
// "scroll?" with y, as a user does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "basic/tokeniser.h"
#include "booted_spectrum.h"
#include "core/system_variables.h"
#include "emulation/rom.h"

namespace talvoc::testing_rom {

// The screen system variables, named, as text for a readable difference;
// without lowerScreen those a report printed in the lower screen sets are
// left out.
inline std::string ScreenVariables(const Machine& m, bool lowerScreen) {
  struct Var {
    const char* name;
    uint16_t address;
    int size;
    bool lower;  // what the report printed in the lower screen sets
  };
  static const Var vars[] = {
      {"DF_SZ", sysvar::DF_SZ, 1, true},     {"S_POSN", sysvar::S_POSN, 2, false},
      {"SPOSNL", sysvar::SPOSNL, 2, true},   {"SCR_CT", sysvar::SCR_CT, 1, false},
      {"TV_FLAG", sysvar::TV_FLAG, 1, true}, {"DF_CC", sysvar::DF_CC, 2, false},
      {"DFCCL", sysvar::DFCCL, 2, true},     {"ECHO_E", sysvar::ECHO_E, 2, true},
      {"FLAGS", sysvar::FLAGS, 1, false},    {"FLAGS2", sysvar::FLAGS2, 1, false},
      {"FLAGX", sysvar::FLAGX, 1, false},    {"ATTR_T", sysvar::ATTR_T, 1, false},
      {"MASK_T", sysvar::MASK_T, 1, false},  {"P_FLAG", sysvar::P_FLAG, 1, false},
  };
  std::string text;
  for (const Var& v : vars) {
    if (v.lower && !lowerScreen) continue;
    const int value = v.size == 1 ? m.Memory[v.address] : m.GetWord(v.address);
    char item[32];
    std::snprintf(item, sizeof item, "%s=%0*X ", v.name, v.size * 2, value);
    text += item;
  }
  return text;
}

class MachineReference {
 public:
  // SAVEs go to folder. Null Zx() when the ROM images are missing.
  MachineReference(bool with128k, const std::filesystem::path& folder) : zx_(Boot(with128k)) {
    if (!zx_) return;
    Machine& m = zx_->M();
    for (const RomPatch& p : Rom48Patches()) {
      if (Kept(p.Address)) continue;
      std::copy_n(p.Original.begin(), p.Length, m.Memory.begin() + p.Address);
      std::copy_n(p.Original.begin(), p.Length, m.Rom48Image.begin() + p.Address);
    }
    zx_->Zx().Transfer.ProgramFolder = folder.string();
  }

  HeadlessSpectrum* Zx() { return zx_.get(); }

  // Types line and ENTER into the editor waiting for a key, and answers an
  // INPUT with the keys of input and ENTER; runs until the editor waits for
  // the next line (false when it does not within maxFrames).
  bool Type(std::string_view line, std::string_view input = {}, int maxFrames = 3000) {
    Machine& m = zx_->M();
    std::string keys = basic::TokeniseLine(std::string(line)) + '\r';
    std::string answer = std::string(input) + '\r';
    m.CPUBreakpoints[kWaitKey] = 1;
    bool waiting = m.CPU.PC == kWaitKey;  // where the last line left it
    zx_->Continue();
    for (int frame = 0; frame < maxFrames;) {
      if (!waiting) {
        zx_->Frame();
        ++frame;
        if (!m.CPUBreakHit) continue;
      }
      waiting = false;
      // WAIT-KEY was called; its caller tells what the key is for.
      const uint16_t caller = m.GetWord(m.CPU.SP);
      std::string* from = nullptr;
      uint8_t key = 0;
      if (caller == kEditorLoop && (m.Memory[sysvar::FLAGX] & 0x20)) {
        from = &answer;
      } else if (caller == kEditorLoop) {
        from = &keys;
      } else if (caller == kScrollQuestion) {
        key = 'y';
      } else if (caller == kStartTape) {
        key = ' ';
      } else {
        ADD_FAILURE() << "a key is waited for from " << std::hex << caller;
        break;
      }
      if (from) {
        if (from->empty()) {
          if (from == &answer) ADD_FAILURE() << "an INPUT with nothing to answer it";
          m.CPUBreakpoints[kWaitKey] = 0;
          m.CPUBreakHit = 0;
          zx_->SetRunning(m, false);
          return from == &keys;
        }
        key = static_cast<uint8_t>((*from)[0]);
        from->erase(0, 1);
      }
      m.Memory[sysvar::LAST_K] = key;
      m.Memory[sysvar::FLAGS] |= 0x20;  // a new key
      m.CPUBreakHit = 1;                // one instruction, past the breakpoint
      m.RunFrame();
      m.CPUBreakHit = 0;
    }
    m.CPUBreakpoints[kWaitKey] = 0;
    return false;
  }

 private:
  static constexpr uint16_t kWaitKey = 0x15D4;
  // Callers of WAIT-KEY: ED-LOOP, PO-SCR's "scroll?" and SA-CONTRL.
  static constexpr uint16_t kEditorLoop = 0x0F3B, kScrollQuestion = 0x0CB6, kStartTape = 0x0984;

  static bool Kept(uint16_t address) {
    constexpr uint16_t kSites[] = {0x04C2, 0x056C, 0x063A,  // SA-BYTES, LD-START, the file name
                                   0x1B44, 0x1B6D};         // the statement and class dispatch
    return std::find(std::begin(kSites), std::end(kSites), address) != std::end(kSites);
  }

  std::unique_ptr<HeadlessSpectrum> zx_;
};

}  // namespace talvoc::testing_rom
