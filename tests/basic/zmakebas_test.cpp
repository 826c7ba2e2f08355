// Our tokenised lines against those of zmakebas, an independent tool that
// turns BASIC text into a Spectrum program image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"
#include "platform/file_io.h"

using namespace talvoc::basic;
namespace fs = std::filesystem;

namespace {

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
  if (std::system("command -v zmakebas >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "zmakebas is not installed";
  fs::path source = fs::path(TALVOC_TEST_SOURCE_DIR) / "data" / "zmakebas_lines.bas";
  fs::path dir = fs::temp_directory_path() / ("talvoc_zmakebas_" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path raw = dir / "out.raw";
  std::string command = "zmakebas -r -o '" + raw.string() + "' '" + source.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto image = talvoc::platform::ReadWholeFile(raw);
  fs::remove_all(dir);
  ASSERT_TRUE(image);
  std::vector<Record> theirs = SplitProgram(*image);

  std::ifstream in(source);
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
