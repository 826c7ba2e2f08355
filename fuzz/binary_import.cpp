// Binary import (File > Import Binary, the binary import window): a file's
// bytes as DATA lines in decimal or hex, a REM line of code, a BASIC program
// image turned back into text, or bytes poked into memory, with options the
// first eight bytes give (each checked as the window checks them first).
#include <array>
#include <cstdlib>
#include <memory>
#include <string>

#include "files/binary_queue.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  if (size < 8) return 0;
  static auto memory = std::make_unique<std::array<uint8_t, 0x10000>>();
  BasicBinaryGenerators generators(*memory);
  BinaryQueue queue;
  const std::string bytes(reinterpret_cast<const char*>(data) + 8, size - 8);
  queue.AddBinaryObject("fuzz.bin", bytes);
  BinaryImportOptions& o = queue.Objects.back().Options;
  o.Type = static_cast<BinaryImportType>(data[0] % kBinaryImportTypeCount);
  o.BytesPerLine = std::to_string(data[1]);
  o.StartLine = std::to_string((data[2] | (data[3] << 8)) % 10001);
  o.Step = std::to_string(data[4]);
  o.Address = std::to_string(16000 + (data[5] | (data[6] << 8)));
  o.Flag = data[7] & 1;
  o.ForceJump = data[7] & 2;
  const NumberEvaluator evaluate = [](std::string_view text) -> long double {
    return std::strtold(std::string(text).c_str(), nullptr);
  };
  size_t lines = 0;
  queue.Process(evaluate, generators, [&](const std::vector<std::string>& added) { lines += added.size(); });
  return 0;
}
