// Opening and saving a 40 KB BASIC program in each format, per operation:
// what the tape traps and back-ends do around the ROM's LOAD and SAVE (file
// read, parse, header and data handed to the ROM; program taken from memory,
// built and written), without the ROM's own LOAD and SAVE code.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "core/system_variables.h"
#include "basic/tokeniser.h"
#include "core/machine.h"
#include "emulation/tape_traps.h"
#include "files/file_ui.h"
#include "files/save_files.h"
#include "files/settings.h"
#include "files/tape.h"
#include "files/tape_image.h"
#include "files/transfer.h"

using namespace talvoc;

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kProg = 23755;
constexpr uint16_t kRequest = 0x6000;  // the ROM's header request (IX - 17)

// A machine holding a program of about 40 KB and a few variables.
std::unique_ptr<Machine> ProgramMachine() {
  auto m = std::make_unique<Machine>();
  basic::ExactLiteralConverter numbers;
  std::string program;
  for (int line = 1; program.size() < 40 * 1024; ++line) {
    const std::string text = "PRINT AT " + std::to_string(line % 22) + ",3;\"line " + std::to_string(line) +
                             "\";a*2.5+1: IF a>" + std::to_string(line) + " THEN GO TO 10";
    std::string body = *basic::InsertHiddenNumbers(basic::TokeniseLine(text), numbers);
    body.push_back('\r');
    program.push_back(static_cast<char>(line >> 8));
    program.push_back(static_cast<char>(line & 0xFF));
    program.push_back(static_cast<char>(body.size() & 0xFF));
    program.push_back(static_cast<char>(body.size() >> 8));
    program += body;
  }
  const std::string vars = std::string("\x61\x00\x00\x05\x00\x00", 6) + "\x42\x02\x00hi" + "\x80";
  std::copy(program.begin(), program.end(), m->Memory.begin() + kProg);
  std::copy(vars.begin(), vars.end(), m->Memory.begin() + kProg + program.size());
  const uint16_t eline = static_cast<uint16_t>(kProg + program.size() + vars.size());
  m->PutWord(sysvar::PROG, kProg);
  m->PutWord(sysvar::VARS, static_cast<uint16_t>(kProg + program.size()));
  m->PutWord(sysvar::E_LINE, eline);
  m->Memory[eline] = '\r';
  m->Memory[eline + 1] = 0x80;
  m->PutWord(sysvar::RAMTOP, 0xFF57);
  m->PutWord(sysvar::UDG, 0xFF58);
  m->CPU.SP = 0xFF40;
  return m;
}

struct Bench {
  std::unique_ptr<Machine> m = ProgramMachine();
  Settings settings;
  TransferState transfer;
  TapeList tape;
  FileUi ui;
  TapeTraps traps{settings, transfer, tape};
  fs::path dir = fs::temp_directory_path() / ("talvoc_bench_" + std::to_string(::getpid()));

  Bench() {
    traps.SetUi(&ui);
    settings.SnapshotSaveMode = ssAlways48k;
    fs::create_directories(dir);
  }
  ~Bench() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string File(const std::string& name) const { return (dir / name).string(); }

  void Trap(uint16_t address, uint8_t a, uint16_t ix, uint16_t de, bool carry) {
    TCPUState& c = m->CPU;
    m->PushWord(0x1234);
    c.A = a;
    c.IX = ix;
    c.DE = de;
    c.F = carry ? 1 : 0;
    c.PC = static_cast<uint16_t>(address + 1);
    traps.DoTapeTrap(*m, address);
  }

  // The ROM's SAVE "name" of the program: header block, data block.
  void SaveTrap(const std::string& name) {
    transfer.TransferFileName = name;
    TTapeHeader h;
    h.Name = TapeName("bench");
    h.Length = static_cast<uint16_t>(m->GetWord(sysvar::E_LINE) - kProg - 1);
    h.Param1 = 10;
    h.Param2 = static_cast<uint16_t>(m->GetWord(sysvar::VARS) - kProg);
    const auto bytes = h.ToBytes();
    std::copy(bytes.begin(), bytes.end(), m->Memory.begin() + kRequest);
    Trap(TapeTraps::SaveBytesTrap, 0, kRequest, 17, true);
    Trap(TapeTraps::SaveBytesTrap, 0xFF, kProg, h.Length, true);
  }

  // The ROM's LOAD "" of a program from the file: header request (the
  // back-end reads the file), then the data into the program area.
  bool OpenTrap(const std::string& file) {
    m->Memory[sysvar::T_ADDR] = 1;
    m->Memory[kRequest] = 0;
    m->Memory[kRequest + 1] = 0xFF;
    tape.RedirectLoad = false;
    transfer.TransferFileName = file;
    Trap(TapeTraps::LoadBytesTrap, 0, kRequest + 17, 17, true);
    const uint16_t length = m->GetWord(kRequest + 17 + 11);
    Trap(TapeTraps::LoadBytesTrap, 0xFF, kProg, length, true);
    return m->CPU.F & 1;
  }
};

void BM_Open(benchmark::State& s, const char* name) {
  Bench b;
  const std::string file = b.File(name);
  const std::string ext = LowerExtension(file);
  if (ext == ".tap" || ext == ".tzx") {
    b.tape.RedirectSave = true;
    b.SaveTrap("");
    SaveTapeImage(b.ui, file, b.tape.TapeEntries);
    b.tape.RedirectSave = false;
  } else {
    b.SaveTrap(file);
  }
  for (auto _ : s) {
    if (!b.OpenTrap(file)) s.SkipWithError("the program did not load");
  }
}

void BM_Save(benchmark::State& s, const char* name) {
  Bench b;
  const std::string file = b.File(name);
  const std::string ext = LowerExtension(file);
  const bool image = ext == ".tap" || ext == ".tzx";
  for (auto _ : s) {
    if (image) {
      // SAVE streamed into the tape list, then the list written as an image.
      b.tape.TapeEntries.clear();
      b.tape.RedirectSave = true;
      b.SaveTrap("");
      SaveTapeImage(b.ui, file, b.tape.TapeEntries);
    } else {
      b.SaveTrap(file);
    }
  }
  if (!fs::exists(file)) s.SkipWithError("nothing written");
}

}  // namespace

BENCHMARK_CAPTURE(BM_Open, bas, "p.bas")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, tap, "p.tap")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, tzx, "p.tzx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, sna, "p.sna")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, z80, "p.z80")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, bas, "p.bas")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, tap, "p.tap")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, tzx, "p.tzx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, sna, "p.sna")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, z80, "p.z80")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
