// Helpers shared by the assembler tests: assemble a text into a zeroed
// buffer for 4000h-FFFFh and read back bytes and errors.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assembler/assembler.h"

namespace talvoc::test {

inline AsmText Lines(const std::string& text) {
  AsmText lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

struct AsmRun {
  std::vector<uint8_t> memory = std::vector<uint8_t>(0xC000, 0);
  TZ80Assembler assembler;
  AsmText source;
  std::vector<std::pair<int, int>> emitted;  // (address, length) per emit call
  int passes = 0;

  AsmRun() {
    assembler.SetOutputMemory(memory.data());
    assembler.EmitProc = [this](TZ80Assembler&, uint16_t address, uint16_t& length, TZ80MemBlock*,
                                int32_t, int32_t) { emitted.emplace_back(address, length); };
    assembler.OnPassStart = [this](TZ80Assembler&) {
      ++passes;
      emitted.clear();
    };
  }

  int Assemble(const std::string& text, int org = -1) {
    source = Lines(text);
    return assembler.Assemble(source, org, "");
  }

  std::vector<uint8_t> Bytes(int address, int count) const {
    return std::vector<uint8_t>(memory.begin() + (address - 0x4000),
                                memory.begin() + (address - 0x4000 + count));
  }

  // The bytes from the lowest to the highest address written.
  std::vector<uint8_t> Written() const {
    const TZ80MemBlock* b = assembler.OutputBlock();
    if (b->HighestWritten <= b->LowestWritten) return {};
    return Bytes(b->LowestWritten, b->HighestWritten - b->LowestWritten);
  }

  int FirstCode() const { return assembler.ErrorCount() ? assembler.Errors()[0].Code : 0; }
  int FirstLine() const { return assembler.ErrorCount() ? assembler.Errors()[0].Line : 0; }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const TAsmError& e : assembler.Errors()) codes.push_back(e.Code);
    return codes;
  }
  int32_t Symbol(const std::string& name) const {
    const TAsmSymbol* s = assembler.FindSymbol(name);
    return s ? s->Value : INT32_MIN;
  }
};

// A temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "asm_test_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }
  // Writes a file in the folder and returns its full name.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    return (path_ / name).string();
  }

 private:
  std::filesystem::path path_;
};

// The bytes one statement assembles to at 8000h, or its first error code.
struct Encoded {
  std::vector<uint8_t> bytes;
  int error = 0;
};

inline Encoded EncodeAt8000(const std::string& statement) {
  AsmRun run;
  run.Assemble(" ORG 8000H\n " + statement);
  Encoded e;
  e.error = run.FirstCode();
  if (e.error == 0) e.bytes = run.Written();
  return e;
}

}  // namespace talvoc::test
