// Programs with the tricks of real tapes (a header that states too short a
// program, wrong or zero line lengths, a last line without its 13, a control
// parameter that looks like a token, lines numbered 16384 and above, a data
// block longer than its header says): each made as a small tape, opened
// through the ROM's LOAD, and listed, saved, read back and renumbered with
// no line lost. The reference for every listing is the real ROM's LIST run
// over the same memory.
#include <gtest/gtest.h>

#include <fstream>

#include "basic/bas_format.h"
#include "basic/program_area.h"
#include "basic/renumber.h"
#include "basic/rom_listing.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"
#include "emulation/dump_text.h"
#include "ide/listing_editor.h"
#include "rom_files.h"

namespace talvoc::test {
namespace {

using namespace std::string_literals;  // the bytes hold zeros

std::string Word(uint16_t w) { return {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; }

// A TAP block: length, flag, bytes, check byte, then any bytes past the
// check byte.
std::string TapBlock(uint8_t flag, const std::string& bytes, const std::string& after = "") {
  uint8_t check = flag;
  for (char c : bytes) check ^= static_cast<uint8_t>(c);
  const std::string block = static_cast<char>(flag) + bytes + static_cast<char>(check) + after;
  return Word(static_cast<uint16_t>(block.size())) + block;
}

// A program tape named "t": its header states the data length and the
// program length; no autostart.
std::string ProgramTape(const std::string& data, size_t programLength, const std::string& after = "") {
  const std::string header = std::string(1, '\0') + "t         " + Word(static_cast<uint16_t>(data.size())) +
                             Word(0x8000) + Word(static_cast<uint16_t>(programLength));
  return TapBlock(0, header) + TapBlock(0xFF, data, after);
}

// A record as it stands on the tape: number, the length field given, body.
std::string Record(uint16_t number, uint16_t lengthField, const std::string& body) {
  return std::string{static_cast<char>(number >> 8), static_cast<char>(number & 0xFF)} + Word(lengthField) + body;
}
std::string Line(uint16_t number, const std::string& body) {
  return Record(number, static_cast<uint16_t>(body.size()), body);
}

const std::string kRandomizeUsr0 = "\xF9\xC0" "0\x0E\0\0\0\0\0\r"s;  // RANDOMIZE USR 0, hidden 0

// A body as LIST prints it: the six bytes of each hidden number left out.
std::string WithoutHiddenNumbers(std::string_view body) {
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == 14) {
      i += 6;
      if (i >= body.size()) break;
    }
    out += body[i];
  }
  return out;
}

// Our listing, as the user sees it: each line escaped, without the blank
// after a final keyword.
std::vector<std::string> Listing(const Machine& m) {
  std::vector<std::string> lines;
  const std::string text = ide::ProgramListingText(m);
  size_t start = 0;
  for (size_t end; (end = text.find('\r', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(basic::EscapeSpectrumText(line));
  }
  return lines;
}

std::string Text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Case {
  const char* name;
  std::string tape;
  std::vector<std::string> listing;  // ours, escaped
  // How ours stands to the ROM's LIST: the same lines, the same up to the
  // first line numbered 16384 or more (where LIST stops), or (machine code
  // in a REM line) kept whole where LIST splits it.
  enum { Same, UpTo16384, RemKeptWhole } rom = Same;
  std::string romLine10 = {};  // RemKeptWhole: what LIST prints of line 10
};

std::vector<Case> Cases() {
  const std::string cls = Line(10, "\xFB\r");
  return {
      {"a header stating a program length of 5 before a 14-byte line",
       ProgramTape(Line(10, kRandomizeUsr0), 5),
       {"10 RANDOMIZE USR 0"}},
      {"a header stating a program length of 5 before two lines",
       ProgramTape(Line(10, kRandomizeUsr0) + Line(20, "\xE2\r"), 5),
       {"10 RANDOMIZE USR 0", "20 STOP"}},
      {"length fields of 255 and 65360 in a short program",
       [&] {
         const std::string p = cls + Record(20, 255, "\xF5" "1\x0E\0\0\x01\0\0\r"s) +
                               Record(30, 65360, "\xF5" "2\x0E\0\0\x02\0\0\r"s) + Line(40, "\xE2\r");
         return ProgramTape(p, p.size());
       }(),
       {"10 CLS", "20 PRINT 1", "30 PRINT 2", "40 STOP"}},
      {"line 10 with a length field of 0, then 20 RANDOMIZE",
       [] {
         const std::string p = Record(10, 0, "\xEAhi\r") + Line(20, "\xF9\r");
         return ProgramTape(p, p.size());
       }(),
       {"10 REM hi", "20 RANDOMIZE"}},
      {"line 10 a bare record of length 0, then 20 RANDOMIZE",
       [] {
         // LIST takes the next record's four bytes as line 10's text.
         const std::string p = Record(10, 0, "") + Line(20, "\xF9\r");
         return ProgramTape(p, p.size());
       }(),
       {"10 \\#000\\{v2}\\#000 RANDOMIZE"}},
      {"a data block one byte longer than its header says",
       [] {
         const std::string p = Line(10, "\xEAok\r");
         return ProgramTape(p, p.size(), "\x55");
       }(),
       {"10 REM ok"}},
      {"AT 255,255 before a REM",
       [&] {
         const std::string p = cls + Line(20, "\x16\xFF\xFF\xEA\r");
         return ProgramTape(p, p.size());
       }(),
       {"10 CLS", "20 \\{a255,255} REM"}},
      {"lines numbered 16384 and 65535",
       [&] {
         const std::string p = cls + Line(16384, "\xE2\r") + Line(65535, "\xEAlast\r");
         return ProgramTape(p, p.size());
       }(),
       {"10 CLS", "16384 STOP", "65535 REM last"},
       Case::UpTo16384},
      {"a last line without its 13",
       [&] {
         const std::string p = cls + Record(20, 3, "\xF5x");
         return ProgramTape(p, p.size());
       }(),
       {"10 CLS", "20 PRINT x"}},
      {"machine code with 13 bytes in a REM line",
       [&] {
         // LD A,13; DEC C; RET: the length field steps over the 13s.
         const std::string p = Line(10, "\xEA\x3E\r\r\xC9\r") + Line(20, "\xF9\r");
         return ProgramTape(p, p.size());
       }(),
       // The listing shows each 13 of the code as a line break, as it always
       // has; the bytes stay in line 10 (the .bas read back shows it).
       {"10 REM >", "\\#201", "20 RANDOMIZE"},
       Case::RemKeptWhole, "\xEA>"},
      {"machine code in a REM line whose 13 falls in the five bytes after a 14",
       [&] {
         // LD C,5 as the line's last code: the 14 is no number here.
         const std::string p = Line(10, "\xEA\x0E\x05\r") + Line(20, "\xF9\r");
         return ProgramTape(p, p.size());
       }(),
       {"10 REM \\#014\\#005", "20 RANDOMIZE"},
       // LIST takes the 14 for a number and runs on past the line's 13.
       Case::RemKeptWhole, "\xEA\0\xF9"s},
  };
}

class ListedProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    rom_ = testing::LoadRom48();
    if (!rom_) MISSING_TEST_INPUT() << "no 48K ROM image (48.rom)";
  }
  void Check(const Case& k, RomFiles& b);
  std::optional<std::vector<uint8_t>> rom_;
};

TEST_F(ListedProgram, EveryLineIsListedSavedReadBackAndRenumbered) {
  for (const Case& k : Cases()) {
    SCOPED_TRACE(k.name);
    RomFiles b;
    REQUIRE_ROM_FILES(b);
    Check(k, b);
  }
}

void ListedProgram::Check(const Case& k, RomFiles& b) {
  {
    std::ofstream out(b.dir / "t.tap", std::ios::binary);
    out << k.tape;
  }
  ASSERT_TRUE(b.Open((b.dir / "t.tap").string()));
  ASSERT_EQ(b.Report(), "0 OK, 0:1") << "the tape loads";
  Machine& m = b.m();
  EXPECT_EQ(Listing(m), k.listing);

  // The ROM's LIST over the same memory (as far as the variables' end
  // marker: a line without its 13 runs on into the edit line there).
  const std::vector<basic::LineRecord> ours = basic::ProgramLines(m);
  const std::vector<testing::RomListedLine> rom =
      testing::RomListing(*rom_, m, m.GetWord(sysvar::E_LINE) - 1u);
  size_t compared = ours.size();
  if (k.rom == Case::UpTo16384) {
    compared = 0;
    while (compared < ours.size() && ours[compared].number < 16384) ++compared;
  }
  if (k.rom == Case::RemKeptWhole) {
    ASSERT_EQ(ours.size(), 2u);
    ASSERT_GE(rom.size(), 1u);
    EXPECT_EQ(rom[0].bytes, k.romLine10);
    EXPECT_EQ(ours[0].end() - ours[0].address, ours[0].length + 4u) << "ours runs to its length field";
    EXPECT_EQ(ours[1].number, 20);
  } else {
    ASSERT_EQ(rom.size(), compared);
    for (size_t i = 0; i < compared; ++i) {
      EXPECT_EQ(ours[i].number, rom[i].number) << "line " << i;
      const std::string body(m.Memory.begin() + ours[i].body(), m.Memory.begin() + ours[i].bodyEnd);
      EXPECT_EQ(WithoutHiddenNumbers(body), rom[i].bytes) << "line " << ours[i].number;
    }
  }

  // -dumptxt writes every line; the .bas reader reads them all back.
  std::string why;
  ASSERT_TRUE(DumpListingToText(testing_rom::Images(), (b.dir / "t.tap").string(), &why, BuiltDataArchive())) << why;
  const std::string dump = Text(b.dir / "t.tap_BASIC.txt");
  basic::ExactLiteralConverter exact;
  basic::BasReadOptions read;
  read.numbers = &exact;
  const basic::BasLoad reread = basic::ParseBasFile(dump, read);
  EXPECT_EQ(reread.report, "");
  EXPECT_EQ(basic::ProgramLines(std::span(reinterpret_cast<const uint8_t*>(reread.program.data()),
                                          reread.program.size()),
                                0, static_cast<uint32_t>(reread.program.size()))
                .size(),
            ours.size())
      << dump;

  // Saved by the ROM's SAVE as .bas and opened again: the same listing.
  ASSERT_TRUE(b.Command("SAVE \"t.bas\""));
  ASSERT_TRUE(b.Command("NEW"));
  ASSERT_TRUE(b.Open((b.dir / "t.bas").string()));
  EXPECT_EQ(Listing(m), k.listing) << Text(b.dir / "t.bas");

  // Renumbered: every line stays, with its text.
  ASSERT_TRUE(b.Open((b.dir / "t.tap").string()));
  const basic::RenumberOutcome renumbered = basic::RenumberProgram(m, 1, 9999, 100, 10);
  EXPECT_TRUE(renumbered.done) << (renumbered.log.empty() ? "" : renumbered.log[0]);
  std::vector<std::string> after = Listing(m), before = k.listing;
  ASSERT_EQ(after.size(), before.size());
  for (std::vector<std::string>* lines : {&after, &before})
    for (std::string& l : *lines) l = l.substr(std::min(l.size(), l.find(' ')));
  EXPECT_EQ(after, before);
  EXPECT_EQ(m.GetWord(sysvar::VARS), basic::ProgramEnd(m)) << "the variables start after the last line";
}

}  // namespace
}  // namespace talvoc::test
