// Our .bas reader against zmakebas, an independent tool that turns BASIC text
// into a Spectrum program image, on its own example files; and .bas files
// written and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "basic/bas_format.h"
#include "basic/rom_number.h"
#include "basic/spectrum_number.h"
#include "platform/file_io.h"
#include "program_fixture.h"
#include "spectrum48.h"
#include "core/testdata.h"

namespace talvoc::basic {
namespace {

namespace fs = std::filesystem;

fs::path Fixture(const char* name) { return fs::path(TALVOC_TEST_SOURCE_DIR) / "data" / name; }

std::string ReadText(const fs::path& file) {
  auto bytes = platform::ReadWholeFile(file);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::optional<std::string> Zmakebas(const std::string& args, const fs::path& source) {
  const fs::path out = fs::temp_directory_path() / ("talvoc_zmb_" + std::to_string(getpid()) + ".raw");
  const std::string command = "zmakebas " + args + " -r -o '" + out.string() + "' '" + source.string() + "'";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::string raw = ReadText(out);
  fs::remove(out);
  return raw;
}

struct Record {
  int number;
  std::string body;
};

std::vector<Record> Records(std::string_view image) {
  std::vector<Record> records;
  const std::span bytes(reinterpret_cast<const uint8_t*>(image.data()), image.size());
  for (const LineRecord& r : ProgramLines(bytes, 0, static_cast<uint32_t>(bytes.size())))
    records.push_back({r.number, std::string(image.substr(r.body(), r.end() - r.body()))});
  return records;
}

// The known differences, undone on zmakebas's side:
//  - it takes the digits of a name ("is48") for a number and stores a
//    hidden number after them;
//  - it reads "val$" as VAL and "$";
//  - it leaves out the placeholders after DEF FN parameters (none here);
//  - its "\{n}" puts code n in the line, where ours is a colour group (none
//    here), and it rounds fractions exactly where the ROM does not (none).
std::string WithoutKnownDifferences(std::string body) {
  for (size_t p; (p = body.find("is48\x0e")) != std::string::npos;) body.erase(p + 4, 6);
  for (size_t p; (p = body.find("\xB0$")) != std::string::npos;) body.replace(p, 2, "\xAE");
  return body;
}

void ExpectSameProgram(const fs::path& source, const std::string& zmakebasArgs) {
  if (std::system("command -v zmakebas >/dev/null 2>&1") != 0) MISSING_TEST_INPUT() << "zmakebas is not installed";
  const std::optional<std::string> theirs = Zmakebas(zmakebasArgs, source);
  ASSERT_TRUE(theirs);
  ExactLiteralConverter conv;
  BasReadOptions options;
  options.numbers = &conv;
  const BasLoad ours = ParseBasFile(ReadText(source), options);
  EXPECT_EQ(ours.log.size(), 2u) << ours.log[1];  // only the start and "Success"
  const std::vector<Record> a = Records(ours.program), b = Records(*theirs);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_GT(a.size(), 30u);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].number, b[i].number);
    EXPECT_EQ(a[i].body, WithoutKnownDifferences(b[i].body)) << "line " << a[i].number;
  }
}

TEST(BasZmakebasTest, DemoSameProgram) { ExpectSameProgram(Fixture("zmakebas_demo.bas"), ""); }

TEST(BasZmakebasTest, LabelledDemoSameProgram) {
  ExpectSameProgram(Fixture("zmakebas_demolbl.bas"), "-l -s 10 -i 10");
}

// .bas -> image -> .bas -> the same image, with variables of every kind.
TEST(BasZmakebasTest, RoundTripWithVariables) {
  ExactLiteralConverter conv;
  BasReadOptions read;
  read.numbers = &conv;
  std::string text = ReadText(Fixture("zmakebas_demo.bas"));
  text += "Var z: Num = 0.1\r\nVar long1: Num = -3.25E-12\r\nVar q: NumArray(2, 2) = 1, 2, 3, 4\r\n"
          "Var f: NumFOR = 1, 10, 0.5, 1000, 2\r\nVar s$: Str = \"say \\#034hi\\#034 \\{i2}\\a\"\r\n"
          "Var c$: StrArray(2, 2) = \"ab\",\"cd\"\r\nAuto 30\r\n";
  read.acceptAutostart = true;
  const BasLoad first = ParseBasFile(text, read);
  ASSERT_EQ(first.log.size(), 2u) << first.log[1];
  // z 6, long1 10, q 3+4+1+20, f 19, s$ 3+12, c$ 3+4+1+4 bytes.
  ASSERT_EQ(first.variables.size(), 90u);

  for (bool pretty : {false, true}) {
    const std::string image = first.program + first.variables;
    BasWriteOptions write;
    write.autostart = first.autostart;
    write.pretty = pretty;
    write.numbers = &conv;
    const std::string written = WithBasCheckLine(
        BuildBasText(std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()),
                     first.program.size(), write));
    const BasLoad second = ParseBasFile(written, read);
    EXPECT_FALSE(second.checksumMismatch);
    EXPECT_EQ(second.program, first.program);
    EXPECT_EQ(second.autostart, 30);
    EXPECT_EQ(second.variables, first.variables);
  }
}

// With the ROM's own conversion, fractions read back to the bytes the ROM
// gave them: lines and variables alike.
TEST(BasZmakebasTest, RoundTripWithRomNumbers) {
  auto rom = testing::LoadRom48();
  if (!rom) MISSING_TEST_INPUT() << "no 48K ROM image (48.rom)";
  RomLiteralConverter conv(*rom);
  BasReadOptions read;
  read.numbers = &conv;
  const BasLoad first = ParseBasFile(
      "10 PRINT 0.1;0.5;1.1;3.14159;1E-20;1E38\r\nVar a: NumArray(4) = 0.1, 0.7, 1.1, 2.2\r\n"
      "Var x: Num = -0.3\r\n",
      read);
  ASSERT_EQ(first.log.size(), 2u) << first.log[1];
  EXPECT_NE(first.program.find(std::string("0.1\x0e") + conv.Convert("0.1")), std::string::npos);
  const std::string image = first.program + first.variables;
  BasWriteOptions write;
  write.numbers = &conv;
  const std::string text =
      BuildBasText(std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()),
                   first.program.size(), write);
  EXPECT_NE(text.find("Var a: NumArray(4) = 0.1, 0.7, 1.1, 2.2\r\nVar x: Num = -0.3\r\n"), std::string::npos)
      << text;
  const BasLoad second = ParseBasFile(text, read);
  EXPECT_EQ(second.program, first.program);
  EXPECT_EQ(second.variables, first.variables);
}

}  // namespace
}  // namespace talvoc::basic
