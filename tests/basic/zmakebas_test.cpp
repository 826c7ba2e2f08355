// Our tokenised lines against those of zmakebas, an independent tool that
// turns BASIC text into a Spectrum program image, and our spelled-out lines
// against listbasic, an independent lister of programs on tape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"
#include "platform/file_io.h"
#include "core/testdata.h"
#include "files/test_util.h"

using namespace talvoc::basic;
namespace fs = std::filesystem;

namespace {

using talvoc::test::HaveTool;

fs::path Fixture() { return fs::path(TALVOC_TEST_SOURCE_DIR) / "data" / "zmakebas_lines.bas"; }

// Runs a shell command in a fresh folder and gives the bytes it wrote to the
// file out there; nullopt when the command fails.
std::optional<std::vector<uint8_t>> RunTool(const std::string& command, const std::string& out) {
  fs::path dir = fs::temp_directory_path() / ("talvoc_tool_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string full = "cd '" + dir.string() + "' && " + command;
  std::optional<std::vector<uint8_t>> bytes;
  if (std::system(full.c_str()) == 0) bytes = talvoc::platform::ReadWholeFile(dir / out);
  fs::remove_all(dir);
  return bytes;
}

struct Record {
  int number;
  std::string body;  // without the closing 13
};

std::vector<Record> SplitProgram(const std::vector<uint8_t>& image) {
  std::vector<Record> records;
  size_t pos = 0;
  while (pos + 4 <= image.size()) {
    size_t length = image[pos + 2] | (image[pos + 3] << 8);
    if (length == 0 || pos + 4 + length > image.size()) break;
    records.push_back({image[pos] * 256 + image[pos + 1],
                       std::string(image.begin() + pos + 4, image.begin() + pos + 4 + length - 1)});
    pos += 4 + length;
  }
  return records;
}

// Our placeholders after DEF FN parameters; zmakebas leaves them out.
std::string WithoutDefFnPlaceholders(std::string body) {
  const std::string ph("\x0e\x00\x00\x00\x00\x00", 6);
  if (body.find('\xCE') == std::string::npos) return body;
  for (size_t p; (p = body.find(ph)) != std::string::npos;) body.erase(p, 6);
  return body;
}

// zmakebas's known differences, undone on its side: it reads "val$" as VAL
// and "$", and takes the digits of a name ("is48") for a number.
std::string WithoutKnownQuirks(std::string body) {
  for (size_t p; (p = body.find("\xB0$")) != std::string::npos;) body.replace(p, 2, "\xAE");
  for (size_t p = body.find("is48\x0e"); p != std::string::npos; p = body.find("is48\x0e"))
    body.erase(p + 4, 6);
  return body;
}

}  // namespace

TEST(Zmakebas, SameTokenisedLines) {
  if (!HaveTool("zmakebas")) MISSING_TEST_INPUT() << "zmakebas is not installed";
  auto image = RunTool("zmakebas -r -o out.raw '" + Fixture().string() + "'", "out.raw");
  ASSERT_TRUE(image);
  std::vector<Record> theirs = SplitProgram(*image);

  std::ifstream in(Fixture());
  std::string text;
  ExactLiteralConverter conv;
  size_t index = 0;
  while (std::getline(in, text)) {
    if (text.empty()) continue;
    size_t blank = text.find(' ');
    int number = std::stoi(text.substr(0, blank));
    std::string codes = UnescapeSpectrumText(text.substr(blank + 1));
    auto ours = InsertHiddenNumbers(TokeniseLine(codes), conv);
    ASSERT_TRUE(ours) << text;
    ASSERT_LT(index, theirs.size());
    EXPECT_EQ(theirs[index].number, number);
    EXPECT_EQ(WithoutDefFnPlaceholders(*ours), WithoutKnownQuirks(theirs[index].body)) << text;
    // And spelled out again, the line tokenises to the same bytes.
    EXPECT_EQ(TokeniseLine(DeTokeniseLine(*ours)), TokeniseLine(codes)) << text;
    ++index;
  }
  EXPECT_EQ(index, theirs.size());
}

namespace {
// Blanks outside strings removed, "\@" written plainly as listbasic does.
std::string NormalisedListing(const std::string& text) {
  std::string out;
  bool inQuote = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') inQuote = !inQuote;
    if (text[i] == ' ' && !inQuote) continue;
    if (text.compare(i, 2, "\\@") == 0) ++i;
    out += text[i];
  }
  return out;
}
}  // namespace

TEST(Listbasic, SameSpelledOutLines) {
  if (!HaveTool("zmakebas") || !HaveTool("listbasic"))
    MISSING_TEST_INPUT() << "zmakebas or listbasic (fuse-emulator-utils) is not installed";
  auto raw = RunTool("zmakebas -r -o out.raw '" + Fixture().string() + "'", "out.raw");
  auto listing = RunTool("zmakebas -o out.tap '" + Fixture().string() + "' && listbasic out.tap > out.txt",
                         "out.txt");
  ASSERT_TRUE(raw && listing);
  std::istringstream lines(std::string(listing->begin(), listing->end()));
  std::vector<Record> records = SplitProgram(*raw);
  std::string line;
  size_t index = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int number = 0;
    fields >> number;
    std::string rest;
    std::getline(fields, rest);
    ASSERT_LT(index, records.size());
    EXPECT_EQ(records[index].number, number);
    std::string ours = EscapeSpectrumText(DeTokeniseLine(records[index].body));
    EXPECT_EQ(NormalisedListing(ours), NormalisedListing(rest)) << line;
    ++index;
  }
  EXPECT_EQ(index, records.size());
}
