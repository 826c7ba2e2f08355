// Helpers for tests that run the patched ROM: a booted machine, programs
// put into the program area as token bytes, typing through the ROM editor.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "basic/edit_line.h"
#include "basic/program_area.h"
#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "core/system_variables.h"
#include "basic/tokeniser.h"
#include "emulation/headless.h"
#include "emulation/rom_files.h"
#include "core/testdata.h"

namespace talvoc::testing_rom {

// The ROM images as the program finds them (TALVOC_ROM_DIR among the
// folders), read once for the whole test program; empty when missing.
inline const RomImages& Images() {
  static const RomImages images = LoadRomImages(nullptr).value_or(RomImages{});
  return images;
}

// Boots a machine of type T (a HeadlessSpectrum) to the ROM's editor, with
// every report printed by the ROM unless notify is set. Null when the ROM
// images are missing.
template <typename T = HeadlessSpectrum>
std::unique_ptr<T> Boot(bool with128k = false, bool notify = false) {
  auto zx = std::make_unique<T>();
  if (!zx->Init(Images(), with128k, nullptr)) return nullptr;
  zx->Options.ErrorNotify.fill(notify);
  if (!zx->BootToEditor()) ADD_FAILURE() << "the ROM did not reach its editor";
  return zx;
}

#define REQUIRE_BOOTED(zx) \
  if (!(zx)) MISSING_TEST_INPUT() << "ROM images not found (set TALVOC_ROM_DIR)"

// Appends program lines ("10 PRINT 1") as the ROM stores them: tokens, and
// the hidden 5-byte form after every number.
inline void PutProgram(Machine& m, const std::vector<std::string>& lines) {
  basic::ExactLiteralConverter literals;
  for (const std::string& line : lines) {
    size_t digits = 0;
    while (digits < line.size() && isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
    const int number = std::stoi(line.substr(0, digits));
    std::string body = *basic::InsertHiddenNumbers(basic::TokeniseLine(line.substr(digits)), literals);
    body.push_back('\r');
    std::string record;
    record.push_back(static_cast<char>(number >> 8));
    record.push_back(static_cast<char>(number & 0xFF));
    record.push_back(static_cast<char>(body.size() & 0xFF));
    record.push_back(static_cast<char>(body.size() >> 8));
    record += body;
    const uint16_t at = m.GetWord(sysvar::VARS);
    const uint16_t prog = m.GetWord(sysvar::PROG);
    ASSERT_TRUE(basic::MakeRoom(m, at, static_cast<int32_t>(record.size())));
    m.PutWord(sysvar::PROG, prog);  // an empty program starts where it was
    std::copy(record.begin(), record.end(), m.Memory.begin() + at);
  }
  // As the IDE does after entering lines.
  const basic::ProgramModes modes = basic::ScanProgramFor128K(m);
  m.Is128KMode = modes.Is128KMode;
  m.Program48KOnly = modes.Program48KOnly;
}

// Types characters into the ROM editor through the typed-character queue,
// letting the machine run after each one until the editor waits again (or,
// when a key runs a command, until the machine stops).
inline void TypeKeys(HeadlessSpectrum& zx, const std::string& keys) {
  for (char c : keys) {
    zx.Zx().Keys.AddTypedChar(static_cast<uint8_t>(c));
    zx.Continue();
    zx.RunUntilStopped(500);
  }
}

// The ROM shows the edit line when its key wait starts again: lets the
// machine run a few frames there (it then runs on, waiting for a key).
inline void ShowEditLine(HeadlessSpectrum& zx) {
  zx.Continue();
  for (int i = 0; i < 3; ++i) zx.Frame();
}

}  // namespace talvoc::testing_rom
