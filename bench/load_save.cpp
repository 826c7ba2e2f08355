// Opening and saving a 40 KB BASIC program in each format, per operation:
// what the tape traps and back-ends do around the ROM's LOAD and SAVE (file
// read, parse, header and data handed to the ROM; program taken from memory,
// built and written), without the ROM's own LOAD and SAVE code.
//
// And a 40 KB .bas text against zmakebas turning the same text into a
// tape, whole process against whole process, interleaved, two ways: the
// parser alone (start, read, parse, tokenise, place in memory, exit:
// bas_reader, no ROM), whose program bytes must equal those of zmakebas's
// tape, or the bench fails; and the program's own path (talvoc FILE
// -dumptxt: the program starts, sets up a machine, LOADs the file through the
// ROM and writes its listing), whose listing must have every line (goal:
// under 150 ms, an answer at once).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
#include "platform/file_io.h"
#include "interleaved.h"
#include "table.h"
#include "tape_trap_driver.h"


using namespace talvoc;

namespace {

namespace fs = std::filesystem;

using bench::kProg;
using bench::Median;
using bench::RunProcess;
using bench::kRequest;

// The text of a line of the benchmark's program.
std::string LineText(int line) {
  return "PRINT AT " + std::to_string(line % 22) + ",3;\"line " + std::to_string(line) + "\";a*2.5+1: IF a>" +
         std::to_string(line) + " THEN GO TO 10";
}

// A machine holding a program of about `bytes` (40 KB unless told) and a
// few variables.
std::unique_ptr<Machine> ProgramMachine(size_t bytes = 40 * 1024) {
  auto m = std::make_unique<Machine>();
  basic::ExactLiteralConverter numbers;
  std::string program;
  for (int line = 1; program.size() < bytes; ++line) {
    const std::string text = LineText(line);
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
  explicit Bench(size_t programBytes = 40 * 1024) : m(ProgramMachine(programBytes)) {
    traps.SetUi(&ui);
    settings.SnapshotSaveMode = ssAlways48k;
    fs::create_directories(dir);
  }
  std::unique_ptr<Machine> m;
  Settings settings;
  TransferState transfer;
  TapeList tape;
  FileUi ui;
  TapeTraps traps{settings, transfer, tape};
  fs::path dir = fs::temp_directory_path() / ("talvoc_bench_" + std::to_string(::getpid()));

  ~Bench() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string File(const std::string& name) const { return (dir / name).string(); }

  void Trap(uint16_t address, uint8_t a, uint16_t ix, uint16_t de, bool carry) {
    bench::EnterTapeTrap(*m, traps, address, a, ix, de, carry);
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

  bool OpenTrap(const std::string& file, uint16_t* loaded = nullptr) {
    return bench::LoadProgramThroughTraps(*m, traps, tape, transfer, file, loaded);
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
    b.tape.MarkSaved();  // as the tape window does once the image is written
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

// --- .bas text, whole process against zmakebas ---------------------------------------

std::string basSummary;
// The measures of its rows.
constexpr const char* kParserRow = "40 KB .bas read, the parser alone (bas_reader, no ROM), whole process";
constexpr const char* kDumpRow = "40 KB .bas read through the program's own path (talvoc FILE -dumptxt)";
// Its goal: what a user feels, a conversion that answers at once (see the
// README).
constexpr double kDumpGoalSeconds = 150e-3;
bool basFailed = false;

void BM_BasTextWholeProcessAgainstZmakebas(benchmark::State& s) {
  const fs::path dir = fs::temp_directory_path() / ("talvoc_bench_bas_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string text;
  // Few numbers, so that the program stays within what the machine holds
  // (each number stores 6 bytes more than its digits).
  const char* bodies[] = {"PRINT \"line of the listing\";a$;TAB 3;b$", "LET a$=b$+c$: IF a$=\"x\" THEN PRINT a$",
                          "REM words of the program text", "INPUT \"name? \";n$: PRINT INK a;n$"};
  for (int line = 1; text.size() < 40 * 1024; ++line)
    text += std::to_string(line) + " " + bodies[line % 4] + "\n";
  const std::string bas = (dir / "p.bas").string();
  const std::string tap = (dir / "p.tap").string();
  platform::WriteFileAtomic(bas, text);
  // The reading process is a program of its own beside this one; the
  // program is the one the build made.
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  const std::string reader = (bin / "bas_reader").string();
  const std::string program = (bin.parent_path() / "talvoc").string();
  const fs::path listing = dir / "p.bas_BASIC.txt";
  std::vector<double> ours, own, peer;
  for (auto _ : s) {
    for (int round = 0; round < 25; ++round) {
      bool ok = false;
      ours.push_back(RunProcess({reader, bas}, &ok));
      if (!ok) basFailed = true;
      std::error_code ec;
      fs::remove(listing, ec);
      own.push_back(RunProcess({program, bas, "-dumptxt"}, &ok));
      const auto dumped = platform::ReadWholeFile(listing);
      if (!ok || !dumped || std::count(dumped->begin(), dumped->end(), '\n') != std::count(text.begin(), text.end(), '\n'))
        basFailed = true;
      peer.push_back(RunProcess({"/usr/bin/zmakebas", "-o", tap, bas}, &ok));
      if (!ok || fs::file_size(tap, ec) < 30000) basFailed = true;
    }
  }
  // The same program from both: the reader's program area against the data
  // block of zmakebas's tape (2 bytes of length, the flag byte, the data,
  // the checksum; after the 21 bytes of the header block).
  const std::string area = (dir / "p.prog").string();
  bool ok = false;
  RunProcess({reader, bas, area}, &ok);
  const auto placed = platform::ReadWholeFile(area);
  const auto tape = platform::ReadWholeFile(tap);
  std::vector<uint8_t> expected;
  if (tape && tape->size() > 21 + 4) expected.assign(tape->begin() + 21 + 3, tape->end() - 1);
  const bool same = ok && placed && !expected.empty() && *placed == expected;
  if (!same) {
    basFailed = true;
    std::fprintf(stderr, "the program read from the .bas differs from zmakebas's: %zu bytes against %zu\n",
                 placed ? placed->size() : 0, expected.size());
  }
  const double o = Median(ours), w = Median(own), p = Median(peer);
  const bench::Figure parser = bench::RatioFigure(ours, peer), dump = bench::MedianFigure(own);
  char line[480];
  std::snprintf(line, sizeof line,
                "40 KB .bas, whole processes, median of %zu interleaved runs: the parser alone (bas_reader) %.2f ms, "
                "the program's own path (talvoc FILE -dumptxt) %.2f ms (%.2f-%.2f), zmakebas %.2f ms; parser/zmakebas "
                "%.2f (%.2f-%.2f), program/zmakebas %.2f; program bytes %s zmakebas's\n",
                ours.size(), o * 1e3, w * 1e3, dump.low * 1e3, dump.high * 1e3, p * 1e3, parser.value, parser.low,
                parser.high, bench::RatioFigure(own, peer).value, same ? "equal to" : "DIFFERENT FROM");
  basSummary = line;
  basSummary += bench::RowText({kParserRow, bench::TimeText(o), bench::TimeText(p) + " zmakebas",
                                bench::RatioOf(parser.value), parser, bench::AtMost(1, "at most 1")});
  // The program's own path starts a whole program with its machine and ROM
  // where zmakebas only converts: it is held to what a user feels.
  basSummary += bench::RowText({kDumpRow, bench::TimeText(w), bench::TimeText(p) + " zmakebas",
                                bench::RatioOf(bench::RatioFigure(own, peer).value), dump,
                                bench::Under(kDumpGoalSeconds, "under " + bench::TimeText(kDumpGoalSeconds)),
                                bench::TimeText});
  s.counters["ours_ms"] = o * 1e3;
  s.counters["zmakebas_ms"] = p * 1e3;
  if (basFailed) s.SkipWithError("a process did not read or write the program");
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_BasTextWholeProcessAgainstZmakebas)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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

int main(int argc, char** argv) {
  return talvoc::bench::RunWithSummary(argc, argv, basSummary, basFailed, {kParserRow, kDumpRow});
}
