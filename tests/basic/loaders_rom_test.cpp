// The generated loaders, entered on the booted machine and RUN, put exactly
// the data bytes into memory.
#include <gtest/gtest.h>

#include "basic/loaders.h"
#include "basic/rom_number.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"
#include "program_fixture.h"
#include "spectrum48.h"
#include "core/testdata.h"

using namespace talvoc::basic;
using talvoc::testing::LineRecordBytes;
using talvoc::testing::LoadRom48;
using talvoc::testing::Spectrum48;

namespace {

class RomLoaders : public ::testing::Test {
 protected:
  void SetUp() override {
    rom_ = LoadRom48();
    if (!rom_) MISSING_TEST_INPUT() << "48.rom not found (TALVOC_ROM_DIR)";
    conv_ = std::make_unique<RomLiteralConverter>(*rom_);
    spectrum_ = std::make_unique<Spectrum48>(*rom_);
    ASSERT_TRUE(spectrum_->Boot());
  }

  // A generated text line in our stored form: number and body.
  std::pair<int, std::string> Stored(const std::string& line) {
    size_t blank = line.find(' ');
    std::string codes = UnescapeSpectrumText(line.substr(blank + 1));
    auto body = InsertHiddenNumbers(TokeniseLine(codes), *conv_);
    EXPECT_TRUE(body) << line;
    return {std::stoi(line.substr(0, blank)), body.value_or("")};
  }

  // Enters the lines through the ROM's edit line; each is stored by the ROM
  // exactly as we would store it.
  void EnterThroughRom(const std::vector<std::string>& lines) {
    std::string ours;
    for (const std::string& line : lines) {
      auto [number, body] = Stored(line);
      ASSERT_TRUE(spectrum_->EnterLine(std::to_string(number) + StripHiddenNumbers(body))) << line;
      ours += LineRecordBytes(number, body);
    }
    EXPECT_EQ(spectrum_->Program(), ours);
  }

  void Run(int maxFrames) { EXPECT_TRUE(spectrum_->EnterLine("\xF7", maxFrames)); }  // RUN

  // A REM code line with its stub is put straight into the program (its
  // bytes are not for the ROM's editor) and called with GO SUB.
  void CallRemLine(const std::string& data, uint16_t address, bool jump) {
    RemCodeLine rem = MakeRemCodeLine(data, true, 9000, address, jump);
    ASSERT_FALSE(rem.holdsCarriageReturn);
    auto [number, body] = Stored(rem.line);
    spectrum_->InsertProgram(LineRecordBytes(number, body));
    ASSERT_TRUE(spectrum_->EnterLine("\xED" "9000"));  // GO SUB 9000
  }

  std::string Data(size_t n) {
    std::string data;
    for (size_t i = 0; i < n; ++i) data += static_cast<char>((i * 37 + 11) & 0xFF);
    return data;
  }

  std::optional<std::vector<uint8_t>> rom_;
  std::unique_ptr<RomLiteralConverter> conv_;
  std::unique_ptr<Spectrum48> spectrum_;
};

}  // namespace

TEST_F(RomLoaders, DecimalDataLoader) {
  std::string data = Data(40);
  EnterThroughRom(MakeDecimalDataLines(data, true, 16, 10, 10, 40000));
  Run(3000);
  EXPECT_EQ(spectrum_->Bytes(40000, data.size()), data);
}

TEST_F(RomLoaders, HexDataLoader) {
  std::string data = Data(40) + std::string("\x00\xFF\x0A\xA0", 4);
  EnterThroughRom(MakeHexDataLines(data, true, 12, 100, 10, 50000));
  Run(6000);
  EXPECT_EQ(spectrum_->Bytes(50000, data.size()), data);
}

TEST_F(RomLoaders, HexDataLoaderWithLinesClosedAtTheirLength) {
  // More bytes per line than a line can hold: the loader's formula follows
  // the lines as written.
  std::string data = Data(300);
  std::vector<std::string> lines = MakeHexDataLines(data, true, 0, 10, 10, 45000);
  ASSERT_GT(lines.size(), 3u);
  std::string program;
  for (const std::string& line : lines) {
    auto [number, body] = Stored(line);
    program += LineRecordBytes(number, body);
  }
  spectrum_->InsertProgram(program);
  Run(30000);
  EXPECT_EQ(spectrum_->Bytes(45000, data.size()), data);
}

TEST_F(RomLoaders, RemCodeLineWithStub) {
  std::string data = Data(30);
  CallRemLine(data, 0x9000, false);
  EXPECT_EQ(spectrum_->Bytes(0x9000, data.size()), data);
}

TEST_F(RomLoaders, RemCodeLineWithStubAndJump) {
  // The copied code runs: LD A,42: LD (9C00h),A: RET.
  std::string code("\x3E\x2A\x32\x00\x9C\xC9", 6);
  CallRemLine(code, 0x9C40, true);
  EXPECT_EQ(spectrum_->Bytes(0x9C40, code.size()), code);
  EXPECT_EQ(spectrum_->m.GetByte(0x9C00), 42);
}
