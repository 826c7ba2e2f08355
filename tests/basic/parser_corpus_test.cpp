// The syntax checker over a corpus of valid BASIC: no line the ROM accepts may
// be refused, apart from the deliberate differences listed in parser_corpus.h.
#include <gtest/gtest.h>

#include <set>

#include "basic/loaders.h"
#include "parser_corpus.h"

using namespace talvoc::basic;
using namespace talvoc::basic::test;

namespace {

std::string Describe(const TParseError& v) {
  return "code " + std::to_string(v.Code) + " \"" + v.Message + "\" statement " + std::to_string(v.Statement) +
         " columns " + std::to_string(v.ErrorStart) + ".." + std::to_string(v.ErrorEnd) + " in \"" + v.Text + "\"";
}

// Checks each line as typed and in the form line entry checks it.
void ExpectAccepted(const std::vector<CorpusLine>& lines) {
  ASSERT_FALSE(lines.empty());
  SyntaxChecker checker;
  for (const CorpusLine& line : lines) {
    const TParseError typed = checker.ParseLine(line.text);
    EXPECT_FALSE(Refused(typed) && !IsDeliberateDifference(typed)) << line.source << ": " << EscapeSpectrumText(line.text) << "\n  " << Describe(typed);
    const std::string entry = EntryForm(line.text);
    const TParseError entered = checker.ParseLine(entry);
    EXPECT_FALSE(Refused(entered) && !IsDeliberateDifference(entered)) << line.source << " (entry form): " << EscapeSpectrumText(entry) << "\n  "
                                   << Describe(entered);
  }
}

}  // namespace

TEST(SyntaxCorpus, OwnCorpusIsAccepted) {
  const auto lines = ReadCorpus(TestDataDir() / "syntax_corpus.bas");
  // Every statement keyword, function and clause word appears in the corpus.
  // (MOVE is left out: the ROM's form of it is a deliberate difference.)
  std::set<std::string> missing;
  for (std::string_view entry : ParserKeywords) missing.insert(std::string(entry.substr(0, entry.find('-'))));
  missing.erase("MOVE");
  for (const CorpusLine& line : lines) {
    for (auto it = missing.begin(); it != missing.end();) {
      std::string upper = line.text;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      it = upper.find(*it) != std::string::npos ? missing.erase(it) : std::next(it);
    }
  }
  EXPECT_TRUE(missing.empty()) << "keywords missing from the corpus: " << *missing.begin();
  ExpectAccepted(lines);
}

TEST(SyntaxCorpus, ZmakebasExamplesAreAccepted) {
  ExpectAccepted(ReadZmakebasProgram(TestDataDir() / "zmakebas_demo.bas"));
}

TEST(SyntaxCorpus, TokeniserFixtureIsAccepted) {
  // The tokeniser's fixture exercises spellings, not meaning: its line 110
  // adds VAL$ "a$" (a string) to a number, which the ROM refuses as well.
  std::vector<CorpusLine> lines;
  SyntaxChecker checker;
  for (const CorpusLine& line : ReadCorpus(TestDataDir() / "zmakebas_lines.bas")) {
    if (line.text.starts_with("110 ")) {
      const TParseError v = checker.ParseLine(line.text);
      EXPECT_EQ(v.Code, kCodeExpressionError);
      EXPECT_EQ(v.Message, "Cannot Add a String to a Numeric.");
      continue;
    }
    lines.push_back(line);
  }
  ExpectAccepted(lines);
}

TEST(SyntaxCorpus, GeneratedLoadersAreAccepted) {
  std::string data;
  for (int i = 0; i < 300; ++i) data += static_cast<char>(i * 37 % 256);
  std::vector<CorpusLine> lines;
  auto add = [&](const std::vector<std::string>& generated, const char* what) {
    for (const std::string& text : generated) lines.push_back({what, UnescapeSpectrumText(text), false});
  };
  add(MakeDecimalDataLines(data, true, 0, 10, 10, 32768), "decimal loader");
  add(MakeDecimalDataLines(data, true, 8, 9000, 1, 60000), "decimal loader, 8 a line");
  add(MakeHexDataLines(data, true, 0, 10, 10, 32768), "hex loader");
  add(MakeHexDataLines(data, true, 16, 100, 5, 40000), "hex loader, 16 a line");
  for (bool stub : {false, true}) {
    RemCodeLine rem = MakeRemCodeLine(std::string("\x3e\x01\xc9", 3), stub, 1, 30000, false);
    lines.push_back({"REM code line", UnescapeSpectrumText(rem.line), false});
  }
  ExpectAccepted(lines);
}

TEST(SyntaxCorpus, DeliberateDifferencesAreRefused) {
  // The list must stay true: each of its lines is refused as typed, and the
  // entry form is refused too unless the entry marks the typed form only.
  SyntaxChecker checker;
  for (const DeliberateDifference& d : kDeliberateDifferences) {
    EXPECT_TRUE(Refused(checker.ParseLine(d.line))) << d.line;
    EXPECT_EQ(Refused(checker.ParseLine(EntryForm(d.line))), !d.typedFormOnly) << d.line;
  }
}
