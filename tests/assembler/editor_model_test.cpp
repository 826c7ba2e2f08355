// The assembler editor's model: keys, selection, naming, definitions, word
// classes, TAB expansion, files, search and symbol upkeep.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <filesystem>

#include "assembler/asm_editor.h"
#include "peak_memory.h"
#include "platform/file_io.h"

namespace talvoc::asmedit {
namespace {

// Drives the assembler editor's in-memory text model through its public calls and compares the
// resulting lines, cursor, selection, symbols and saved bytes with literal expectations. Many
// tests build a TAsmFile with FileOf, place the cursor with SetCursorPos, send keys through
// PerformKey and read the fields back. Positions are written {column, line}, both counted from 1,
// while Lines and the index given to InsertLine and DeleteLine count from 0. The file tests write
// real files in folders of their own under the temporary directory and remove them at the end.
TAsmFile FileOf(AsmText lines) {
  TAsmFile f;
  f.SetText(std::move(lines));
  return f;
}

// One key press with the text and cursor before and after it. Both results are compared in each
// row, so a key that only moves the cursor must repeat its text unchanged in expectText.
struct KeyCase {
  const char* name;
  AsmText text;
  TextPos at;
  EditKey key;
  bool ctrl;
  AsmText expectText;
  TextPos expectCursor;
};

TEST(AsmEditorKeys, EditAndMoveAsTheTableSays) {
  // Tab stops lie 16 columns apart, at 1, 17 and 33. Tab therefore inserts 16 blanks at column 1,
  // a single one at column 16, and 16 again at column 17, which is already a stop.
  const std::string b16(16, ' ');
  const KeyCase cases[] = {
      {"backspace joins", {"AB", "CD"}, {1, 2}, EditKey::Backspace, false, {"ABCD"}, {3, 1}},
      {"backspace removes", {"ABC"}, {3, 1}, EditKey::Backspace, false, {"AC"}, {2, 1}},
      {"backspace at start", {"AB"}, {1, 1}, EditKey::Backspace, false, {"AB"}, {1, 1}},
      {"delete joins", {"AB", "CD"}, {3, 1}, EditKey::Delete, false, {"ABCD"}, {3, 1}},
      {"enter splits", {"ABCD"}, {3, 1}, EditKey::Enter, false, {"AB", "CD"}, {1, 2}},
      {"enter past end", {"AB"}, {3, 1}, EditKey::Enter, false, {"AB", ""}, {1, 2}},
      {"tab at 1", {"X"}, {1, 1}, EditKey::Tab, false, {b16 + "X"}, {17, 1}},
      {"tab at 16", {std::string(15, 'a')}, {16, 1}, EditKey::Tab, false, {std::string(15, 'a') + " "}, {17, 1}},
      {"tab at 17", {std::string(16, 'a')}, {17, 1}, EditKey::Tab, false, {std::string(16, 'a') + b16}, {33, 1}},
      {"left wraps", {"AB", "CD"}, {1, 2}, EditKey::Left, false, {"AB", "CD"}, {3, 1}},
      {"right wraps", {"AB", "CD"}, {3, 1}, EditKey::Right, false, {"AB", "CD"}, {1, 2}},
      {"right stays at end", {"AB"}, {3, 1}, EditKey::Right, false, {"AB"}, {3, 1}},
      {"ctrl+end", {"AB", "CDE"}, {1, 1}, EditKey::End, true, {"AB", "CDE"}, {4, 2}},
      {"ctrl+home", {"AB", "CDE"}, {2, 2}, EditKey::Home, true, {"AB", "CDE"}, {1, 1}},
      {"up limits column", {"AB", "CDEF"}, {5, 2}, EditKey::Up, false, {"AB", "CDEF"}, {3, 1}},
      {"ctrl+left word start", {"  LD A,B"}, {9, 1}, EditKey::Left, true, {"  LD A,B"}, {8, 1}},
      {"ctrl+left to line start word", {"LD A"}, {3, 1}, EditKey::Left, true, {"LD A"}, {1, 1}},
      {"ctrl+left across lines", {"LD A", "  ;"}, {3, 2}, EditKey::Left, true, {"LD A", "  ;"}, {4, 1}},
      {"ctrl+right next word", {"LD A,B"}, {1, 1}, EditKey::Right, true, {"LD A,B"}, {4, 1}},
      {"ctrl+right across lines", {"LD", "   NOP"}, {1, 1}, EditKey::Right, true, {"LD", "   NOP"}, {4, 2}},
  };
  for (const KeyCase& c : cases) {
    TAsmFile f = FileOf(c.text);
    // With false the cursor is placed without selecting; the selection tests pass true to extend
    // from the earlier position.
    f.SetCursorPos(c.at, false);
    // The arguments after the key are Ctrl, Shift and the typed character, which is 0 here because
    // no row uses EditKey::Char.
    f.PerformKey(c.key, c.ctrl, false, 0, 20);
    EXPECT_EQ(f.Lines, c.expectText) << c.name;
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((TextPos{f.CursorColumn, f.CursorLine}), c.expectCursor) << c.name;
  }
}

TEST(AsmEditorKeys, EditingKeysMarkModifiedEvenWhenNothingChanges) {
  TAsmFile f = FileOf({"AB"});
  // The cursor move has to be checked first, since nothing later in this test clears the mark
  // again.
  f.PerformKey(EditKey::Right, false, false, 0, 20);
  EXPECT_FALSE(f.Modified);
  f.SetCursorPos({1, 1}, false);
  f.PerformKey(EditKey::Backspace, false, false, 0, 20);
  EXPECT_TRUE(f.Modified);
  EXPECT_EQ(f.Lines, AsmText{"AB"});
  // Shift is passed as true, the same flag that makes Right select in the next test.
  f.PerformKey(EditKey::Char, false, true, 'x', 20);
  EXPECT_EQ(f.Lines, AsmText{"xAB"});
  EXPECT_FALSE(f.HasSelection()) << "a typed character never extends the selection";
}

TEST(AsmEditorSelection, RunsFromTheEarlierPositionToTheLater) {
  // A selection runs from anchor to cursor, in either direction. Selected text joins its lines
  // with CR LF, although Lines holds no line ends.
  struct Case {
    TextPos anchor, cursor;
    const char* text;
  } cases[] = {
      {{1, 1}, {2, 1}, "A"},                 // Shift+Right from column 1
      {{2, 1}, {1, 1}, "A"},                 // Shift+Left back over it
      {{2, 1}, {1, 2}, "BC\r\n"},            // cursor in column 1 ends with the line break
      {{3, 2}, {4, 1}, "\r\nDE"},            // cursor past its line's end: from the break
      {{2, 1}, {2, 2}, "BC\r\nD"},
      {{2, 2}, {2, 2}, ""},
  };
  for (const Case& c : cases) {
    TAsmFile f = FileOf({"ABC", "DEF"});
    f.SetCursorPos(c.anchor, false);
    f.SetCursorPos(c.cursor, true);
    EXPECT_EQ(f.GetSelectedText(), c.text) << c.anchor.Column << "," << c.anchor.Line;
  }
  TAsmFile f = FileOf({"ABC", "DEF"});
  f.PerformKey(EditKey::Right, false, true, 0, 20);
  f.DeleteSelection();
  EXPECT_EQ(f.Lines, (AsmText{"BC", "DEF"})) << "Shift+Right then Cut removes exactly column 1";
  // Selecting upwards over three lines: what stands before {2,1} is "A" and what stands from {2,3}
  // on is "HI", so deleting leaves the one line "AHI" with the cursor at the earlier position.
  f = FileOf({"ABC", "DEF", "GHI"});
  f.SetCursorPos({2, 3}, false);
  f.SetCursorPos({2, 1}, true);
  EXPECT_TRUE(f.DeleteSelection());
  EXPECT_EQ(f.Lines, (AsmText{"AHI"}));
  EXPECT_EQ((TextPos{f.CursorColumn, f.CursorLine}), (TextPos{2, 1}));
}

// The number offered is one more than the untitled tabs counted, and names match without regard to
// case, so "untitled1.ASM" followed by "Untitled2.asm" gives 3.
TEST(AsmEditorNames, UntitledCountsTheLeadingUntitledTabs) {
  EXPECT_EQ(UntitledName({}), "Untitled1.asm");
  EXPECT_EQ(UntitledName({"Untitled1.asm", "foo.asm"}), "Untitled2.asm");
  EXPECT_EQ(UntitledName({"foo.asm"}), "Untitled1.asm");
  EXPECT_EQ(UntitledName({"untitled1.ASM", "Untitled2.asm"}), "Untitled3.asm");
  // Just the last extension goes; an earlier dot belongs to the name.
  EXPECT_EQ(StripFolderAndExtension("/a/b/prog.x.asm"), "prog.x");
}

// The result is a kind digit followed by the name in upper case: 0 for a label, 1 for EQU or a
// spaced "=", 2 for MACRO, 3 for STRUCT, 4 for DEFINE. An empty string means the line defines
// nothing, as when the name does not start in column 1. A colon settles the matter before the next
// word is looked at, so "LOOP: EQU 4" is a label.
TEST(AsmEditorWords, ClassifyDefinition) {
  const std::pair<const char*, const char*> cases[] = {
      {"LOOP: NOP", "0LOOP"},    {"loop", "0LOOP"},          {"SIZE EQU 4", "1SIZE"},
      {"SIZE = 4", "1SIZE"},     {"SIZE=4", ""},       {"M1 MACRO", "2M1"},        {"NAME STRUCT", "3NAME"},
      {"DEFINE SIZE 4", "4SIZE"}, {"Z: NOP", ""},            {" LOOP: NOP", ""},
      {"LOOP: EQU 4", "0LOOP"},  {"A(B", ""},                {".local ret", "0.LOCAL"},
      {"", ""},                  {"1ABC", ""},               {"_x nop", "0_X"},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(ClassifyDefinition(line), expected) << line;
}

// A prefix or suffix picks the base and the remaining digits must fit it: "%102" fails on the 2
// and "18O" on the 8. A bare "$", "0X" or "H" has no digits and fails too. The colouring is laxer
// than the evaluator here: "FFH" counts as a number, whereas the expression tests expect it to be
// read as an undefined symbol.
TEST(AsmEditorWords, IsNumberText) {
  const std::pair<const char*, bool> cases[] = {
      {"0", true},    {"X", false},    {"$FF", true},   {"$", false},   {"&1G", false}, {"0X1F", true},
      {"0X", false},  {"FFH", true},   {"0FFH", true},  {"%101", true}, {"%102", false}, {"101B", true},
      {"17O", true},  {"18O", false},  {"123", true},   {"12A", false}, {"H", false},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(IsNumberText(word), expected) << word;
}

// Classes of every word of each line, in order, for a file holding the lines.
std::vector<std::pair<std::string, WordClass>> Classes(const TAsmFile& f, const std::string& line) {
  // Shared by the calls for one line, so words must be classified from left to right: after JP or
  // JR a C or Z is a condition and takes the mnemonic's class, while in "LD A,C" it is a register.
  // It starts at false for each line.
  bool condition = false;
  std::vector<std::pair<std::string, WordClass>> out;
  for (const LineWord& w : SplitLineWords(line)) out.emplace_back(w.Text, ClassifyWord(w, f, condition));
  return out;
}

TEST(AsmEditorWords, ColourClasses) {
  using W = WordClass;
  // Classes depend on what the file defines: LOOP is a label and SIZE an EQU name because of these
  // two lines, and LOOPX stays Other since the whole word has to match.
  const TAsmFile f = FileOf({"LOOP: NOP", "SIZE EQU 4"});
  const std::pair<std::string, std::vector<std::pair<std::string, WordClass>>> cases[] = {
      {"  LD A,C", {{"LD", W::Mnemonic}, {"A", W::Register}, {",", W::Symbol}, {"C", W::Register}}},
      {"  JP C,X", {{"JP", W::Mnemonic}, {"C", W::Mnemonic}, {",", W::Symbol}, {"X", W::Other}}},
      {"  JR Z,LOOP", {{"JR", W::Mnemonic}, {"Z", W::Mnemonic}, {",", W::Symbol}, {"LOOP", W::Label}}},
      {"  LD YL,0FFh", {{"LD", W::Mnemonic}, {"YL", W::Register}, {",", W::Symbol}, {"0", W::Number}, {"FFh", W::Number}}},
      {"  DEFB 10abc", {{"DEFB", W::Keyword}, {"10", W::Number}, {"abc", W::Other}}},
      {"  JP LOOPX", {{"JP", W::Mnemonic}, {"LOOPX", W::Other}}},
      {"  LD A,SIZE", {{"LD", W::Mnemonic}, {"A", W::Register}, {",", W::Symbol}, {"SIZE", W::EquName}}},
      {" DEFM \"A;B\" ;x", {{"DEFM", W::Keyword}, {"\"A", W::String}, {";B\"", W::Comment}, {";x", W::Comment}}},
  };
  // Some rows pin how words are cut as much as their class: "0FFh" splits after the leading 0, and
  // a semicolon inside quotes still starts a comment, so the string in the DEFM row ends at "A.
  for (const auto& [line, expected] : cases) EXPECT_EQ(Classes(f, line), expected) << line;
  EXPECT_EQ(StyleOf(W::Label).Ink, 1);
  EXPECT_TRUE(StyleOf(W::Label).Bold);
  EXPECT_EQ(StyleOf(W::Other).Ink, 2);
  EXPECT_EQ(StyleOf(W::Register).Ink, 3);
}

TEST(AsmEditorWords, TrailingBlanksDoNotChangeTheNextLine) {
  // A single word is expected, so the blanks after NOP produce no entry of their own.
  const std::vector<LineWord> a = SplitLineWords("  NOP   ");
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].Column, 3);
  // The hex escape ends before the X, which is no hex digit, so the string holds two characters.
  // Column counts characters from 1, while Cell counts screen positions from 0.
  const std::vector<LineWord> b = SplitLineWords("\x01X");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].Column, 2);
  EXPECT_EQ(b[0].Cell, 0) << "a control code takes no cell";
}

TEST(AsmEditorFiles, TabsEndingsAndHighCodesSurviveARoundTrip) {
  EXPECT_EQ(ExpandTabs("\tLD A,1"), std::string(16, ' ') + "LD A,1");
  // Three characters stand before the tab, so 13 blanks fill up to the 16th.
  EXPECT_EQ(ExpandTabs("abc\tX"), "abc" + std::string(13, ' ') + "X");
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "talvoc_asm_files";
  std::filesystem::create_directories(dir);
  std::string high = "DEFM \"";
  // The counter is an int because a signed char could not reach 256. Each code above 127 has to
  // come back as the same single byte.
  for (int c = 128; c < 256; ++c) high += static_cast<char>(c);
  high += "\"";
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    // The text ends with a line end, yet two lines are expected below: a final line end adds no
    // empty line.
    const std::string bytes = "; x" + std::string(eol) + high + eol;
    const std::filesystem::path file = dir / "round.asm";
    ASSERT_TRUE(platform::WriteFileAtomic(file, std::string_view(bytes)));
    const auto loaded = LoadAsmSource(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Lines, (AsmText{"; x", high}));
    TAsmFile f = FileOf(loaded->Lines);
    // SetText receives just the lines, so the line ending found on loading must be carried over by
    // hand for the saved bytes to match in all three rounds.
    f.Ending = loaded->Ending;
    // Set by hand so that the check after saving shows SaveTo clearing it.
    f.Modified = true;
    ASSERT_TRUE(f.SaveTo(file.string(), nullptr));
    EXPECT_FALSE(f.Modified);
    const auto back = platform::ReadWholeFile(file);
    EXPECT_EQ(std::string(back->begin(), back->end()), bytes);
  }
  // An empty file gives no result at all, not a source with one empty line.
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "empty.asm", std::string_view("")));
  EXPECT_FALSE(LoadAsmSource(dir / "empty.asm"));
  std::filesystem::remove_all(dir);
}

// A source over 4 MiB is not read; below it a file of empty lines opens in
// at most 48 bytes a line, its own bytes counted (the text, one string
// each, and a slot for the definition a line may make).
TEST(AsmEditorFiles, SourcesKeepToTheSizeLimitAndTakeMemoryByTheirLines) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "talvoc_asm_limits";
  std::filesystem::create_directories(dir);
  const std::filesystem::path huge = dir / "huge.asm";
  FILE* f = ::fopen(huge.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // Extends the new file to one byte over the limit without writing megabytes of data.
  ASSERT_EQ(::ftruncate(::fileno(f), kMaxSourceBytes + 1), 0);
  ::fclose(f);
  EXPECT_FALSE(LoadAsmSource(huge));

  // 524288 lines of one byte each make a 512 KiB file, well below the size limit, and 48 bytes a
  // line allow a peak of 24 MiB.
  const size_t lines = size_t{1} << 19;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "lines.asm", std::string(lines, '\n')));
  const int64_t peak = test::PeakMemoryGrowth([&] {
    auto loaded = LoadAsmSource(dir / "lines.asm");
    TAsmFile tab;
    // The lines are moved, not copied; a second copy of the list would count towards the peak.
    if (loaded) tab.SetText(std::move(loaded->Lines));
  });
  // Checked on its own because a negative figure would slip under the upper limit below.
  EXPECT_GE(peak, 0);
  EXPECT_LT(peak, static_cast<int64_t>(lines) * 48);
  // The measured block skips SetText when loading fails, which would also keep the peak low.
  // Loading again outside it shows that the file really opens with all its lines.
  const auto loaded = LoadAsmSource(dir / "lines.asm");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Lines.size(), lines);
  std::filesystem::remove_all(dir);
}

TEST(AsmEditorFiles, AFailedSaveKeepsWhatWasThereAndTheModifiedMark) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "talvoc_asm_failed_save";
  // Creates taken.asm itself as a folder, and the file put inside it shows later that the failed
  // save left the contents alone.
  std::filesystem::create_directories(dir / "taken.asm");
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "taken.asm" / "inside", std::string_view("OLD\n")));
  // A folder where the file would go, and a folder that does not exist.
  for (const std::filesystem::path& target : {dir / "taken.asm", dir / "missing" / "x.asm"}) {
    TAsmFile f = FileOf({"NEW"});
    f.Modified = true;
    std::string error;
    EXPECT_FALSE(f.SaveTo(target.string(), &error)) << target;
    EXPECT_TRUE(f.Modified);
    // A failed save must not give the tab the name it could not write to.
    EXPECT_FALSE(f.Named);
    EXPECT_FALSE(error.empty());
  }
  const auto back = platform::ReadWholeFile(dir / "taken.asm" / "inside");
  ASSERT_TRUE(back);
  EXPECT_EQ(std::string(back->begin(), back->end()), "OLD\n");
  // Counts the entries of the outer folder, where taken.asm should be the only one; a leftover
  // beside it would make two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file is left";
  std::filesystem::remove_all(dir);
}

TEST(AsmEditorFind, ForwardAndBackward) {
  const TAsmFile f = FileOf({"ld a,b", "NOP", "xa"});
  // Positions found are where the match starts. A backward match must lie before the given
  // position, and the search does not wrap: "ld" stands at {1,1} itself, so searching back from
  // there finds nothing.
  struct Case {
    const char* text;
    TextPos from;
    bool forward, caseSensitive;
    std::optional<TextPos> found;
  } cases[] = {
      {"A", {1, 1}, true, false, TextPos{4, 1}},
      {"A", {5, 1}, true, false, TextPos{2, 3}},  // the last character of a line
      {"A", {1, 1}, true, true, std::nullopt},
      {"a", {1, 3}, false, false, TextPos{4, 1}},  // column 1: from the previous line's end
      {"a", {3, 3}, false, false, TextPos{2, 3}},
      {"ld", {1, 1}, false, false, std::nullopt},  // nothing before line 1 column 1
      {"nop", {1, 1}, true, false, TextPos{1, 2}},
  };
  for (const Case& c : cases) {
    const auto r = c.forward ? f.FindForward(c.text, c.from, c.caseSensitive) : f.FindBackward(c.text, c.from, c.caseSensitive);
    EXPECT_EQ(r, c.found) << c.text << " from " << c.from.Column << "," << c.from.Line;
  }
}

TEST(AsmEditorSymbols, LinesKeepTheirSymbolsInStep) {
  TAsmFile f = FileOf({"START: NOP", "  NOP", "SIZE EQU 2"});
  int refills = 0;
  // Set after FileOf has filled the file, so that first fill is not counted.
  f.SymbolsChanged = [&] { ++refills; };
  // Flattens each entry to its kind digit and name, the form ClassifyDefinition returns, paired
  // with its line counted from 1.
  const auto names = [&] {
    std::vector<std::pair<std::string, int>> out;
    for (const SymbolEntry& s : f.Symbols()) out.emplace_back(std::string(1, s.Kind) + s.Name, s.Line);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::pair<std::string, int>>{{"0START", 1}, {"1SIZE", 3}}));
  // Goes in before index 0, so the symbols below move down by one: START from 1 to 2 and SIZE from
  // 3 to 4.
  f.InsertLine(0, "TOP:");
  EXPECT_EQ(names(), (std::vector<std::pair<std::string, int>>{{"0TOP", 1}, {"0START", 2}, {"1SIZE", 4}}));
  f.DeleteLine(1);
  EXPECT_EQ(names(), (std::vector<std::pair<std::string, int>>{{"0TOP", 1}, {"1SIZE", 3}}));
  EXPECT_FALSE(f.HasSymbol('0', "START"));
  // Typing turns a line into a definition; editing it renames.
  f.SetCursorPos({1, 2}, false);
  f.PerformKey(EditKey::Char, false, false, 'X', 20);
  EXPECT_EQ(f.Lines[1], "X  NOP");
  EXPECT_TRUE(f.HasSymbol('0', "X"));
  f.PerformKey(EditKey::Backspace, false, false, 0, 20);
  EXPECT_FALSE(f.HasSymbol('0', "X"));
  // Compared with the count after the edits, so the test does not depend on how often each of them
  // called back.
  const int before = refills;
  f.SetCursorPos({3, 3}, false);
  f.PerformKey(EditKey::Right, false, false, 0, 20);
  EXPECT_EQ(refills, before) << "moving the cursor leaves the browser alone";
  f.PasteLines("A1:\r\nA2:");
  EXPECT_EQ(f.Lines[2], "A1:");
  EXPECT_EQ(f.Lines[3], "A2:");
  EXPECT_EQ(f.Symbols()[1].Name, "A1");
  EXPECT_EQ(f.Symbols()[1].Line, 3);
}

}  // namespace
}  // namespace talvoc::asmedit
