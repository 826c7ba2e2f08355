/*
 * Turns blocks of bytes into BASIC lines, turns a program image back into text, and copies bytes
 * straight into memory. The two DATA generators build an optional loader line first and then the
 * lines it reads, so the loader's counts and addresses must agree with how the bytes are split.
 * The REM generator prepends optional machine code and a USR call that finds the bytes from the
 * end of its own line.
 */
#include "basic/loaders.h"

#include <algorithm>

#include "basic/program_area.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"

namespace talvoc::basic {

namespace {

size_t Digits(long v) { return std::to_string(v).size(); }

// Bytes per hexadecimal DATA line: the requested number, limited to what
// fits in a line with the widest line number the run will use.
size_t HexBytesPerLine(size_t count, size_t requested, long firstLine, long step) {
  size_t width = Digits(firstLine);
  while (true) {
    size_t fits = (kMaxDataLineLength - width - 8) / 2;  // N DATA "..."
    size_t k = requested ? std::min(requested, fits) : fits;
    size_t lines = (count + k - 1) / k;
    size_t lastWidth = Digits(firstLine + static_cast<long>(lines - 1) * step);
    if (lastWidth <= width) return k;
    width = lastWidth;
  }
}

}  // namespace

std::vector<std::string> MakeDecimalDataLines(std::string_view data, bool withLoader,
                                              uint16_t bytesPerLine, uint16_t startLine,
                                              uint16_t step, uint16_t address) {
  std::vector<std::string> lines;
  if (data.empty()) return lines;
  long ln = startLine;
  if (withLoader) {
    // RESTORE may name a line that does not exist: BASIC goes on to the next one, here the first
    // DATA line.
    lines.push_back(std::to_string(ln) + " RESTORE " + std::to_string(ln + 1) +
                    ": FOR F=" + std::to_string(address) + " TO " +
                    std::to_string(long(address) + long(data.size()) - 1) +
                    ": READ A: POKE F,A: NEXT F");
    ln += step;
  }
  size_t i = 0;
  while (i < data.size()) {
    std::string line = std::to_string(ln) + " DATA ";
    size_t inLine = 0;
    while (i < data.size() && (bytesPerLine == 0 || inLine < bytesPerLine)) {
      std::string value = std::to_string(static_cast<uint8_t>(data[i]));
      size_t extra = value.size() + (inLine ? 1 : 0);
      // The length limit holds for a requested count too. The first value is exempt, so each line
      // takes at least one byte and the outer loop advances.
      if (inLine && line.size() + extra > kMaxDataLineLength) break;
      if (inLine) line += ',';
      line += value;
      ++inLine;
      ++i;
    }
    lines.push_back(line);
    ln += step;
  }
  return lines;
}

std::vector<std::string> MakeHexDataLines(std::string_view data, bool withLoader,
                                          uint16_t bytesPerLine, uint16_t startLine, uint16_t step,
                                          uint16_t address) {
  std::vector<std::string> lines;
  if (data.empty()) return lines;
  static const char kHex[] = "0123456789ABCDEF";
  long first = withLoader ? long(startLine) + step : startLine;
  size_t k = HexBytesPerLine(data.size(), bytesPerLine, first, step);
  size_t count = (data.size() + k - 1) / k;
  if (withLoader) {
    // The loader relies on POKE rounding its address: for address 30000, g=1 gives 29999.5, which
    // becomes 30000, and g=3 gives 30001. The 7 is subtracted only for letters, so "A" is
    // 65-48-7=10. The f*k term needs k bytes in every line before the last.
    lines.push_back(std::to_string(startLine) + " RESTORE " + std::to_string(first) +
                    ": FOR f=0 TO " + std::to_string(count - 1) +
                    ": READ a$: FOR g=1 TO LEN a$ STEP 2: POKE " + std::to_string(long(address) - 1) +
                    "+(g/2)+(f*" + std::to_string(k) +
                    "),(16*(CODE(a$(g))-48-(7 AND a$(g)>\"9\")))+CODE(a$(g+1))-48-(7 AND "
                    "a$(g+1)>\"9\"): NEXT g: NEXT f");
  }
  long ln = first;
  for (size_t i = 0; i < data.size(); i += k) {
    std::string line = std::to_string(ln) + " DATA \"";
    for (size_t j = i; j < std::min(data.size(), i + k); ++j) {
      uint8_t b = static_cast<uint8_t>(data[j]);
      line += kHex[b >> 4];
      line += kHex[b & 15];
    }
    line += '"';
    lines.push_back(line);
    ln += step;
  }
  return lines;
}

RemCodeLine MakeRemCodeLine(std::string_view data, bool addStub, uint16_t lineNumber,
                            uint16_t address, bool forceJump) {
  RemCodeLine r;
  auto lo = [](unsigned v) { return static_cast<char>(v & 0xFF); };
  auto hi = [](unsigned v) { return static_cast<char>((v >> 8) & 0xFF); };
  std::string code;
  if (addStub) {
    // LD HL,stub length; ADC HL,BC (BC = the USR address, carry clear): HL is
    // the first data byte. LD DE,address; LD BC,length; LDIR; then JP address
    // or RET.
    unsigned stubLength = forceJump ? 16 : 14;
    code += {'\x21', lo(stubLength), hi(stubLength), '\xED', '\x4A', '\x11', lo(address),
             hi(address), '\x01', lo(unsigned(data.size())), hi(unsigned(data.size())), '\xED',
             '\xB0'};
    if (!forceJump) code += '\xC9';
  }
  if (forceJump) code += {'\xC3', lo(address), hi(address)};
  std::string payload = code + std::string(data);
  // The search covers the stub as well as the data, so an address or length byte of 13 also sets
  // the flag.
  r.holdsCarriageReturn = payload.find('\r') != std::string::npos;
  if (code.empty()) {
    r.line = std::to_string(lineNumber) + " REM " + EscapeSpectrumText(payload);
    return r;
  }
  // NXTLIN is the address after this line's closing 13, so the payload
  // starts payload length + 1 bytes before it.
  r.line = std::to_string(lineNumber) + " RANDOMIZE USR (PEEK 23637+256*PEEK 23638-" +
           std::to_string(payload.size() + 1) + "): RETURN: REM " + EscapeSpectrumText(payload);
  return r;
}

std::vector<std::string> ProgramImageToText(std::string_view image) {
  std::vector<std::string> lines;
  const std::span<const uint8_t> area(reinterpret_cast<const uint8_t*>(image.data()), image.size());
  // No program length is known: lines run as long as LIST takes them.
  for (const LineRecord& r : ProgramLines(area, 0, 0)) {
    // The record's offsets count from the start of area, which spans the same bytes as image, so
    // they can cut image directly.
    const std::string_view body = image.substr(r.body(), r.bodyEnd - r.body());
    lines.push_back(std::to_string(r.number) + " " + EscapeSpectrumText(DeTokeniseLine(body)));
  }
  return lines;
}

void PokeBytes(std::string_view data, uint16_t address, std::span<uint8_t, 0x10000> memory) {
  // A start below 4000h drops the whole block, even if its end would reach RAM.
  if (address < 0x4000) return;
  // Cuts the block at the top of memory: from FFFEh at most two bytes are written, with no wrap to
  // 0.
  size_t count = std::min(data.size(), size_t{0x10000} - address);
  std::copy_n(reinterpret_cast<const uint8_t*>(data.data()), count, memory.begin() + address);
}

}  // namespace talvoc::basic
