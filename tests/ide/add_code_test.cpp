/*
 * These tests cover the step that takes pieces of BASIC text, gathers them into numbered program
 * lines and enters those lines into a listing. AddProgramLines turns the pieces into whole lines
 * in a memo, and MergeProgramLines then takes lines from the front of that memo and offers them to
 * a MergeHost. FakeListing stands in for the editor: it holds the lines by number, plays back
 * scripted answers and records what it was asked. The memo is both input and output, so the tests
 * check what is left in it as well as what reached the listing.
 */
#include "ide/add_code.h"

#include <gtest/gtest.h>

#include <map>

namespace talvoc::ide {
namespace {

using Lines = std::vector<std::string>;

TEST(AddProgramLines, GathersStatementsIntoTheirLines) {
  Lines memo;
  // A piece with a line number opens a new line once its leading newline is gone. A piece without
  // one is joined to the line before with no space added, hence "THENPRINT 3". A lone newline adds
  // nothing.
  AddProgramLines(memo, {"10 PRINT 1:", "PRINT 2", "\n20 IF a THEN", "PRINT 3", "\n", "30 STOP"});
  EXPECT_EQ(memo, (Lines{"10 PRINT 1:PRINT 2", "20 IF a THENPRINT 3", "30 STOP"}));

  memo.clear();
  AddProgramLines(memo, {"  \t", "PRINT 1", "PRINT 2", "40 GO TO 10\\", "then x", "50 a then  "});
  EXPECT_EQ(memo, (Lines{"PRINT 1", "PRINT 2", "40 GO TO 10\\then x", "50 a then  "}));
  // A second call appends.
  AddProgramLines(memo, {"60 REM"});
  EXPECT_EQ(memo.back(), "60 REM");
}

// A listing that refuses lines holding "bad" and asks before replacing a
// line number it already has.
class FakeListing : public MergeHost {
 public:
  std::map<int, std::string> lines;
  bool confirm = false;
  std::vector<OverwriteAnswer> answers;
  std::vector<std::string> asked;
  bool running = false;
  int logShown = 0;

  // False has two meanings here: a "bad" line leaves confirm as it was, while a number already
  // present turns it on. The caller can tell them apart through OverwriteConfirm(), and a second
  // try with confirm on replaces the line and turns it off again.
  bool AddLine(const std::string& line) override {
    if (line.find("bad") != std::string::npos) return false;
    const int n = std::stoi(line);
    if (lines.count(n) && !confirm) {
      confirm = true;  // the editor asks for a confirmation
      return false;
    }
    confirm = false;
    lines[n] = line;
    return true;
  }
  bool OverwriteConfirm() override { return confirm; }
  void SetOverwriteConfirm(bool on) override { confirm = on; }
  std::string EditText() override {
    std::string t;
    for (auto& [n, l] : lines) t += l + "\r";
    return t;
  }
  void SetEditText(const std::string& text) override { restored = text; }
  OverwriteAnswer AskOverwrite(std::string_view number) override {
    asked.emplace_back(number);
    // The script must hold an answer for every question, because front() on an empty vector is
    // undefined.
    OverwriteAnswer a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  bool MachineRunning() override { return running; }
  void ShowLogWindow() override { ++logShown; }
  std::string restored;
};

TEST(MergeProgramLines, OverwriteQuestionsYesYesToAllAndCancel) {
  FakeListing listing;
  listing.lines = {{10, "10 old"}, {20, "20 old"}, {30, "30 old"}, {40, "40 old"}};
  listing.answers = {OverwriteAnswer::Yes, OverwriteAnswer::YesToAll};
  Lines memo{"10 new", "15 new", "20 new", "30 new", "40 new"};
  EXPECT_TRUE(MergeProgramLines(memo, listing, true));
  EXPECT_TRUE(memo.empty());
  EXPECT_EQ(listing.asked, (Lines{"10", "20"}));  // Yes to All answers 30 and 40
  EXPECT_EQ(listing.lines[30], "30 new");
  EXPECT_EQ(listing.lines[40], "40 new");
  EXPECT_EQ(listing.lines[15], "15 new");
  EXPECT_FALSE(listing.confirm);

  FakeListing cancelled;
  cancelled.lines = {{10, "10 old"}, {20, "20 old"}};
  cancelled.answers = {OverwriteAnswer::Cancel};
  memo = {"5 new", "10 new", "20 new"};
  const std::string before = "5 new\r10 old\r20 old\r";
  EXPECT_TRUE(MergeProgramLines(memo, cancelled, true));
  EXPECT_EQ(cancelled.restored, before);
  EXPECT_EQ(cancelled.lines[10], "10 old");
  EXPECT_EQ(cancelled.lines[20], "20 old");
  EXPECT_TRUE(memo.empty()) << "cancelled lines would be entered later unasked";

  // Without protection nothing is asked.
  FakeListing quiet;
  quiet.lines = {{10, "10 old"}};
  memo = {"10 new"};
  EXPECT_TRUE(MergeProgramLines(memo, quiet, false));
  EXPECT_TRUE(quiet.asked.empty());
  EXPECT_EQ(quiet.lines[10], "10 new");
}

TEST(MergeProgramLines, RefusedLineStopsTheMerge) {
  FakeListing listing;
  Lines memo{"10 ok", "20 bad", "30 ok"};
  EXPECT_FALSE(MergeProgramLines(memo, listing, true));
  // The refused line stays at the front of the memo, with the lines after it still waiting in
  // order.
  EXPECT_EQ(memo, (Lines{"20 bad", "30 ok"}));
  EXPECT_EQ(listing.logShown, 1);
  EXPECT_EQ(listing.lines.size(), 1u);

  // While the machine runs the refused line is dropped and the rest wait.
  FakeListing running;
  running.running = true;
  memo = {"10 ok", "20 bad", "30 ok"};
  EXPECT_TRUE(MergeProgramLines(memo, running, true));
  EXPECT_EQ(memo, (Lines{"30 ok"}));
  EXPECT_EQ(running.logShown, 0);
}

TEST(MergeProgramLines, QuestionText) {
  EXPECT_EQ(OverwriteQuestion("20"), "Line 20 Will be overwritten with new code.\rContinue overwrite?");
}

}  // namespace
}  // namespace talvoc::ide
