// A protected program from a tape saved from the main window: what a .bas
// file cannot hold is named before anything is written, and the program can
// be kept as a tape image instead.
#include "desktop_fixture.h"
#include "basic/program_area.h"
#include "core/system_variables.h"
#include "files/tape.h"
#include "files/tape_image.h"
#include "platform/file_io.h"

namespace talvoc::test {
namespace {

using namespace std::string_literals;  // the bytes hold zeros

std::string Word(uint16_t w) { return {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; }
std::string Record(uint16_t number, uint16_t lengthField, const std::string& body) {
  return std::string{static_cast<char>(number >> 8), static_cast<char>(number & 0xFF)} + Word(lengthField) + body;
}

std::string Line(uint16_t number, const std::string& body) {
  return Record(number, static_cast<uint16_t>(body.size()), body);
}

class BasSave : public Desktop {
 protected:
  // The program area as the ROM's SAVE takes it: PROG up to the variables'
  // end marker.
  std::vector<uint8_t> ProgramImage() {
    const uint16_t prog = M().GetWord(sysvar::PROG), end = M().GetWord(sysvar::E_LINE) - 1;
    return {M().Memory.begin() + prog, M().Memory.begin() + end};
  }
  void Open(const std::filesystem::path& file) {
    fileUi.dialogAnswer = {true, {file.string()}, 0};
    Main().Item("Load1")->trigger();
  }
  void SaveAs(const std::filesystem::path& file) {
    fileUi.dialogAnswer = {true, {file.string()}, 0};
    Main().Item("SaveBASICas1")->trigger();
  }
};

// A protected loader (three lines numbered 1, a hidden number other than
// the one shown, blanks outside strings, machine code after a statement)
// opened from its tape, saved as .bas and opened again: the same bytes, and
// nothing asked.
TEST_F(BasSave, AProtectedProgramComesBackFromItsText) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.ErrorNotify[0] = false;
  const std::string program =
      Line(1, "\xEA protected\r") +
      Line(1, "\xF9\xC0" "37721\x0E\0\0\x82\xB8\0 :\xF1" "a = 5\x0E\0\0\x05\0\0\r"s) +
      Line(1, "\xF9\xC0(\xBE" "23641\x0E\0\0\x59\x5C\0)\x21\x0E\x01\x02\x03\x04\x05.5\xC9\r"s);
  const std::vector<uint8_t> image(program.begin(), program.end());
  const TTapeEntry entry = *MakeProgramTapeEntry("protected", 32768, image, static_cast<uint16_t>(image.size()));
  ASSERT_TRUE(SaveTapeImage(fileUi, (dir / "protected.tap").string(), std::span(&entry, 1)));
  Open(dir / "protected.tap");
  ASSERT_TRUE(WaitFor([&] { return ProgramImage() == image && !M().CPU.Running; }, 10000));

  SaveAs(dir / "protected.bas");
  ASSERT_TRUE(std::filesystem::exists(dir / "protected.bas"));
  EXPECT_TRUE(fileUi.questions.empty());
  ASSERT_TRUE(Main().Item("New1"));
  Main().Item("New1")->trigger();
  ASSERT_TRUE(WaitFor([&] { return basic::ProgramLines(M()).empty() && !M().CPU.Running; }, 10000));
  Open(dir / "protected.bas");
  ASSERT_TRUE(WaitFor([&] { return !basic::ProgramLines(M()).empty() && !M().CPU.Running; }, 10000));
  EXPECT_EQ(ProgramImage(), image);
}

TEST_F(BasSave, WhatATextCannotHoldIsNamedFirstAndATapeImageKeepsIt) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.ErrorNotify[0] = false;  // "0 OK" is printed by the ROM
  // Two lines numbered 1, one with a hidden number other than the one shown
  // (the text holds those); line 2's length field covers a stray byte, so
  // that the next line is read as 32768 with a length field of its own.
  const std::string program = Record(1, 12, "\xEA protected\r") +
                              Record(1, 14, "\xF9\xC0" "37721\x0E\0\0\x82\xB8\0\r"s) +
                              Record(2, 3, "\xFB\r") + "\x80" + Record(10, 0xFF3F, "\x11\x07\xEF\"\"\xAF\r");
  const std::vector<uint8_t> image(program.begin(), program.end());
  const TTapeEntry entry = *MakeProgramTapeEntry("protected", 32768, image, static_cast<uint16_t>(image.size()));
  ASSERT_TRUE(SaveTapeImage(fileUi, (dir / "protected.tap").string(), std::span(&entry, 1)));
  Open(dir / "protected.tap");
  ASSERT_TRUE(WaitFor([&] { return basic::FindLineAddress(M(), 2) >= 0 && !M().CPU.Running; }, 10000));
  ASSERT_EQ(ProgramImage(), image);

  const std::string question =
      "A .bas file cannot hold every byte of this program: lines 2 and 32768 will not come back as they are."
      "\r\rSave a tape image (.tap) instead? It keeps every byte.";
  struct Answer {
    MessageResult answer;
    const char* name;
    const char* written;  // the file the answer writes, "" for none
  };
  const Answer answers[] = {
      {MessageResult::Cancel, "cancelled.bas", ""},
      {MessageResult::No, "plain.bas", "plain.bas"},
      {MessageResult::Yes, "kept.bas", "kept.tap"},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.name);
    fileUi.questions.clear();
    fileUi.answer = a.answer;
    SaveAs(dir / a.name);
    ASSERT_EQ(fileUi.questions.size(), 1u);
    EXPECT_EQ(fileUi.questions[0].text, question);
    EXPECT_EQ(fileUi.questions[0].caption, "Lines not kept");
    for (const char* file : {"cancelled.bas", "cancelled.tap", "plain.tap", "kept.bas"})
      EXPECT_FALSE(std::filesystem::exists(dir / file)) << file;
    if (*a.written) { EXPECT_TRUE(std::filesystem::exists(dir / a.written)); }
  }

  // The tape image holds every byte; the project is that image, and Save
  // writes it again without asking.
  const auto kept = platform::ReadWholeFile(dir / "kept.tap");
  ASSERT_TRUE(kept);
  const std::vector<TTapeEntry> entries = ReadTapImage(*kept);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(std::vector<uint8_t>(entries[0].begin() + tape_entry::Data, entries[0].end() - 1), image);
  EXPECT_EQ(Main().Project.ProjectFileName, (dir / "kept.tap").string());
  std::filesystem::remove(dir / "kept.tap");
  fileUi.questions.clear();
  Main().UpdateMenu();
  Main().Item("Save1")->trigger();
  EXPECT_TRUE(fileUi.questions.empty());
  EXPECT_EQ(platform::ReadWholeFile(dir / "kept.tap"), kept);

  // Saved as .bas all the same and opened again: every line is there, in
  // its order, and the lines the text holds are as they were.
  fileUi.answer = MessageResult::No;
  Open(dir / "plain.bas");
  ASSERT_TRUE(WaitFor([&] { return ProgramImage() != image && !M().CPU.Running; }, 10000));
  std::vector<uint16_t> numbers;
  for (const basic::LineRecord& r : basic::ProgramLines(M())) numbers.push_back(r.number);
  EXPECT_EQ(numbers, (std::vector<uint16_t>{1, 1, 2, 32768}));
  const std::vector<uint8_t> reopened = ProgramImage();
  const size_t bothOnes = 16 + 18;  // the lines numbered 1, hidden number and all
  ASSERT_GE(reopened.size(), bothOnes);
  EXPECT_EQ(std::vector<uint8_t>(reopened.begin(), reopened.begin() + bothOnes),
            std::vector<uint8_t>(image.begin(), image.begin() + bothOnes));
}

}  // namespace
}  // namespace talvoc::test
