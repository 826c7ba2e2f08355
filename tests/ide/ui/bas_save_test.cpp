// A protected program from a tape saved from the main window and from the
// tape window: what a .bas file cannot hold is named before anything is
// written, and the program can be kept as a tape image instead.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include "tape_desktop.h"
#include "basic/program_area.h"
#include "core/system_variables.h"
#include "files/tape.h"
#include "files/tape_edit.h"
#include "files/tape_image.h"
#include "ide/ui/tape_window.h"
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

class BasSave : public TapeDesktop {};

// Programs the text holds (a hidden number other than the one shown, and a
// variable; a header whose program length ends inside the last line, with
// code after the variables' end marker), and one it does not (line 2's
// length field covers a stray byte, so that the next line is read as
// 32768), each as the data of a program entry.
struct ProgramCase {
  const char* name;
  std::string program, variables;
  const char* unkept;  // the question's text, "" when the text holds it all
  size_t shortBy = 0;  // the header's program length is this much short of the lines
  size_t ProgramLength() const { return program.size() - shortBy; }
};

std::vector<ProgramCase> ProgramCases() {
  return {
      {"hidden", Line(1, "\xEA protected\r") + Line(10, "\xF9\xC0" "37721\x0E\0\0\x82\xB8\0\r"s),
       "\x61\0\0\x05\0\0"s, ""},
      {"pastvars", Line(1, "\xEA protected\r") + Line(2, "\xEA code\r"), "\x61\0\0\x05\0\0\x80\xC9"s, "", 4},
      {"stray", Record(1, 12, "\xEA protected\r") + Record(2, 3, "\xFB\r") + "\x80" +
                    Record(10, 0xFF3F, "\x11\x07\xEF\"\"\xAF\r"),
       "", "A .bas file cannot hold every byte of this program: lines 2 and 32768 will not come back as they are."
           "\r\rSave a tape image (.tap) instead? It keeps every byte."},
  };
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::vector<uint8_t> EntryData(const TTapeEntry& e) {
  const auto data = PairData(e);
  return {data.begin(), data.end()};
}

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
  WriteProgramTape(dir / "protected.tap", image, image.size());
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

// Variables areas of real tapes, a few bytes each, opened from their tapes,
// saved as .bas and opened again: the program and variables areas are as
// they were, byte for byte, VARS where it was, and nothing is asked. The
// loader's code kept in a$() at VARS+6 runs, and so without RUN.
TEST_F(BasSave, VariablesComeBackFromTheirText) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.ErrorNotify[0] = false;
  const std::string loader = Line(10, "\xEA loader\r");
  struct Case {
    const char* name;
    std::string program, variables;
    size_t programLength;
  };
  const Case cases[] = {
      {"aftermark", loader, "a\0\0\x01\0\0\x80\x01\x2A\0\xC9"s, loader.size()},
      {"noletter", loader, "\x40\x01\0x"s, loader.size()},
      {"floating5", loader, "f\x83\x20\0\0\0"s, loader.size()},  // 5 as a division leaves it
      {"pastvars", loader + Line(20, "\xEA code\r"), "z\0\0\x07\0\0"s, loader.size() + 3},
      // Last, a loader's: a$(4) holding LD BC,42: RET, then n = 1.
      {"inorder", loader, "\xC1\x07\0\x01\x04\0\x01\x2A\0\xC9" "n\0\0\x01\0\0"s, loader.size()},
  };
  // PROG to VARS, or VARS up to the end marker before E_LINE.
  auto area = [&](uint16_t from, uint16_t to) {
    const uint16_t end = M().GetWord(to) - (to == sysvar::E_LINE ? 1 : 0);
    return std::string(M().Memory.begin() + M().GetWord(from), M().Memory.begin() + end);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = c.program + c.variables;
    WriteProgramTape(dir / (c.name + ".tap"s), Bytes(image), c.programLength);
    Open(dir / (c.name + ".tap"s));
    ASSERT_TRUE(WaitFor([&] { return ProgramImage() == Bytes(image) && !M().CPU.Running; }, 10000));
    ASSERT_EQ(area(sysvar::PROG, sysvar::VARS).size(), c.programLength);

    fileUi.questions.clear();
    SaveAs(dir / (c.name + ".bas"s));
    ASSERT_TRUE(std::filesystem::exists(dir / (c.name + ".bas"s)));
    EXPECT_TRUE(fileUi.questions.empty()) << fileUi.questions[0].text;
    Main().Item("New1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return basic::ProgramLines(M()).empty() && !M().CPU.Running; }, 10000));
    Open(dir / (c.name + ".bas"s));
    ASSERT_TRUE(WaitFor([&] { return !basic::ProgramLines(M()).empty() && !M().CPU.Running; }, 10000));
    EXPECT_EQ(area(sysvar::PROG, sysvar::VARS), c.program.substr(0, c.programLength));
    EXPECT_EQ(area(sysvar::VARS, sysvar::E_LINE), image.substr(c.programLength));
  }

  // The loader, as opened from its text: its code is where it calls it
  // (and only then called: elsewhere it would run into other bytes).
  ASSERT_EQ(area(sysvar::VARS, sysvar::E_LINE), cases[std::size(cases) - 1].variables);
  ASSERT_TRUE(Activate());
  // A line of its own below the program, as the user makes it.
  QTest::keyClick(Main().Listing(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(Main().Listing(), Qt::Key_Return);
  const int returns = Main().EditorReturns;
  // So short a command may be back before it is seen running.
  EnterCommand("CLS: PRINT USR (PEEK 23627+256*PEEK 23628+6)");
  ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 5000));
  EXPECT_TRUE(CellShows(M(), 0, 0, '4') && CellShows(M(), 0, 1, '2'));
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
  WriteProgramTape(dir / "protected.tap", image, image.size());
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
  EXPECT_EQ(EntryData(entries[0]), image);
  EXPECT_EQ(Main().Project.ProjectFileName, (dir / "kept.tap").string());
  std::filesystem::remove(dir / "kept.tap");
  fileUi.questions.clear();
  Main().UpdateMenu();
  Main().Item("Save1")->trigger();
  EXPECT_TRUE(fileUi.questions.empty());
  EXPECT_EQ(platform::ReadWholeFile(dir / "kept.tap"), kept);

  // The tape image's name is made from the one chosen: a file of that name
  // is not replaced without a question.
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "kept.tap", std::string_view("other")));
  fileUi.questions.clear();
  fileUi.answers = {MessageResult::Yes, MessageResult::No};
  SaveAs(dir / "kept.bas");
  ASSERT_EQ(fileUi.questions.size(), 2u);
  EXPECT_EQ(fileUi.questions[1].text, "File kept.tap already exists.\rAre you sure you want to overwrite it?");
  EXPECT_EQ(platform::ReadWholeFile(dir / "kept.tap"), std::vector<uint8_t>({'o', 't', 'h', 'e', 'r'}));
  EXPECT_FALSE(std::filesystem::exists(dir / "kept.bas"));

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

// The tape window's Block > Save As... of a program block asks the save's
// question before a .bas file that would not give the block back is
// written: Cancel writes nothing, No the text, Yes a tape image of that
// block alone. A block the text holds is written without a question and
// comes back from the file as it was.
TEST_F(BasSave, TheTapeWindowAsksBeforeABlockIsWrittenAsText) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ui::TTapeWindow* tape = OpenTapeWindow();
  ASSERT_TRUE(tape);
  for (const ProgramCase& p : ProgramCases()) {
    SCOPED_TRACE(p.name);
    const std::vector<uint8_t> image = Bytes(p.program + p.variables);
    const std::filesystem::path tap = dir / (p.name + ".tap"s);
    const TTapeEntry entry = WriteProgramTape(tap, image, p.ProgramLength());
    fileUi.dialogAnswer = {true, {tap.string()}, 0};
    fileUi.answer = MessageResult::Yes;  // the tape of the case before goes
    ASSERT_TRUE(Choose(*tape, "File1", "OpenTapeImage1"));
    ASSERT_EQ(Tape().TapeEntries.size(), 1u);
    ASSERT_EQ(Tape().TapeEntries[0], entry);
    ClickRow(*tape, 0);

    struct Answer {
      MessageResult answer;
      std::string name, written;  // the file the answer writes, "" for none
    };
    const std::string n = p.name;
    const std::vector<Answer> answers =
        *p.unkept ? std::vector<Answer>{{MessageResult::Cancel, n + "-cancelled.bas", ""},
                                        {MessageResult::No, n + "-plain.bas", n + "-plain.bas"},
                                        {MessageResult::Yes, n + "-kept.bas", n + "-kept.tap"}}
                  // Cancel, were anything asked, would write nothing.
                  : std::vector<Answer>{{MessageResult::Cancel, n + "-plain.bas", n + "-plain.bas"}};
    for (const Answer& a : answers) {
      SCOPED_TRACE(a.name);
      fileUi.questions.clear();
      fileUi.answer = a.answer;
      fileUi.dialogAnswer = {true, {(dir / a.name).string()}, 0};
      ASSERT_TRUE(Choose(*tape, "Block1", "SaveAs1"));
      EXPECT_EQ(fileUi.dialogs.back().Title, "Save as .bas file...");
      if (*p.unkept) {
        ASSERT_EQ(fileUi.questions.size(), 1u);
        EXPECT_EQ(fileUi.questions[0].text, p.unkept);
        EXPECT_EQ(fileUi.questions[0].caption, "Lines not kept");
      } else {
        EXPECT_TRUE(fileUi.questions.empty()) << fileUi.questions[0].text;
      }
      for (const std::string& file : {n + "-cancelled.bas", n + "-cancelled.tap", n + "-plain.tap", n + "-kept.bas"})
        EXPECT_FALSE(std::filesystem::exists(dir / file)) << file;
      if (!a.written.empty()) { EXPECT_TRUE(std::filesystem::exists(dir / a.written)); }
    }
    // The tape image holds the block as it was.
    if (*p.unkept) {
      const auto kept = platform::ReadWholeFile(dir / (n + "-kept.tap"));
      ASSERT_TRUE(kept);
      EXPECT_EQ(ReadTapImage(*kept), std::vector<TTapeEntry>{entry});
      // Asked again, that tape image is not replaced without a question.
      fileUi.questions.clear();
      fileUi.answers = {MessageResult::Yes, MessageResult::No};
      ASSERT_TRUE(Choose(*tape, "Block1", "SaveAs1"));
      ASSERT_EQ(fileUi.questions.size(), 2u);
      EXPECT_EQ(fileUi.questions[1].caption, "Overwrite file?");
      EXPECT_EQ(platform::ReadWholeFile(dir / (n + "-kept.tap")), kept);
    } else {
      // The text, added back from its file, gives the block's bytes.
      fileUi.dialogAnswer = {true, {(dir / (n + "-plain.bas")).string()}, 0};
      ASSERT_TRUE(Choose(*tape, "Block1", "AddFromFile1"));
      ASSERT_EQ(Tape().TapeEntries.size(), 2u);
      EXPECT_EQ(EntryData(Tape().TapeEntries[1]), image);
      EXPECT_EQ(GetWord(&Tape().TapeEntries[1][tape_entry::Param2]), p.ProgramLength());
    }
  }
  tape->close();
}

// The tape window's Block > Add From Current... > Program puts the program in
// memory on the tape byte for byte, with its variables and its length as the
// ROM's SAVE writes them, named after the project and with the autostart
// line of the options.
TEST_F(BasSave, TheCurrentProgramGoesOnTheTapeAsItsBytes) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.ErrorNotify[0] = false;
  settings.Opt_Autostart = true;  // as set in the Options dialog
  settings.AutostartLine = 1;
  ui::TTapeWindow* tape = OpenTapeWindow();
  ASSERT_TRUE(tape);
  for (const ProgramCase& p : ProgramCases()) {
    SCOPED_TRACE(p.name);
    const std::vector<uint8_t> image = Bytes(p.program + p.variables);
    const std::filesystem::path tap = dir / (p.name + ".tap"s);
    WriteProgramTape(tap, image, p.ProgramLength());
    fileUi.answer = MessageResult::Yes;  // the tape of the case before goes
    Open(tap);
    ASSERT_TRUE(WaitFor([&] { return ProgramImage() == image && !M().CPU.Running; }, 10000));

    QTest::mouseClick(tape->findChild<QPushButton*>(QStringLiteral("Button3")), Qt::LeftButton);  // Clear
    ASSERT_TRUE(Choose(*tape, "Block1", "Program1"));
    ASSERT_EQ(Tape().TapeEntries.size(), 1u);
    const TTapeEntry& added = Tape().TapeEntries[0];
    EXPECT_EQ(EntryData(added), image);
    EXPECT_EQ(GetWord(&added[tape_entry::Param2]), p.ProgramLength());
    EXPECT_EQ(GetWord(&added[tape_entry::Param1]), 1);
    EXPECT_EQ(TapeEntryName(added), p.name);  // the project, named after the file opened
    EXPECT_EQ(tape->List()->topLevelItem(0)->text(1).toStdString(),
              "Program: " + TapeEntryName(added) + " LINE 1");
  }
  tape->close();
}

}  // namespace
}  // namespace talvoc::test
