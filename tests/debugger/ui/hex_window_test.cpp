// The memory viewer window as a user meets it: keys to the grid, the
// address box's Go and Find, Okay and closing, while the machine changes
// memory behind it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "core/booted_spectrum.h"
#include "debugger/ui/hex_grid.h"
#include "debugger/ui/hex_window.h"
#include "files/test_util.h"
#include "ide/ui/desktop_fixture.h"

namespace talvoc::ui {
namespace {

class HexWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApp();
    zx = testing_rom::Boot();
    ASSERT_TRUE(zx) << "ROM images not found (TALVOC_ROM_DIR)";
    SetFileUi(&ui);
    window = std::make_unique<THexWindow>(zx->M());
  }
  void TearDown() override {
    window.reset();
    SetFileUi(nullptr);
  }
  void OpenWholeMemory() {
    window->ShowBlock(0, 65536, QStringLiteral("Edit Memory"));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  QPushButton* Button(const QString& text) {
    for (auto* b : window->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  Machine& M() { return zx->M(); }

  std::unique_ptr<HeadlessSpectrum> zx;
  test::RecordingUi ui;
  std::unique_ptr<THexWindow> window;
};

TEST_F(HexWindowTest, OpensWithItsTexts) {
  OpenWholeMemory();
  EXPECT_EQ(window->windowTitle(), "Memory Viewer");
  for (const char* text : {"Go", "Find", "Help", "Okay", "Close"}) EXPECT_NE(Button(text), nullptr) << text;
  EXPECT_TRUE(window->AddressBox()->isVisible());
  EXPECT_EQ(window->AddressBox()->currentText(), "0");
  EXPECT_EQ(window->Status()->text().toStdString(),
            "Address: 0   Value: " + std::to_string(M().Memory[0]) + "  Word: " + std::to_string(M().GetWord(0)));
  // Block mode hides the address box.
  window->ShowBlock(23568, 38, QStringLiteral("STRMS"));
  EXPECT_FALSE(window->AddressBox()->isVisible());
  EXPECT_EQ(window->windowTitle(), "STRMS");
}

TEST_F(HexWindowTest, BytesPerRowFollowTheWidth) {
  OpenWholeMemory();
  THexGrid* grid = window->Grid();
  for (int width : {500, 800, 1200}) {
    window->resize(width, 500);
    QApplication::processEvents();
    const int w = grid->CharWidth();
    const int expected = ((grid->viewport()->width() - grid->GutterWidth() - 2 * w) / 4) / w;
    ASSERT_GT(expected, 0);
    EXPECT_EQ(grid->BytesPerRow(), expected) << width;
  }
  // Too narrow for one byte: the last setting stays.
  const int before = grid->BytesPerRow();
  grid->setFixedWidth(grid->GutterWidth());
  QApplication::processEvents();
  window->resize(window->width() - 1, 500);
  QApplication::processEvents();
  EXPECT_EQ(grid->BytesPerRow(), before);
}

// As the System Variables window opens a variable of more than three
// bytes: modal, the machine paused; typed bytes are stored by Okay.
TEST_F(HexWindowTest, SystemVariableBlockIsEditedModally) {
  struct Switch : RunSwitch {
    Machine& m;
    explicit Switch(Machine& machine) : m(machine) {}
    bool Running() override { return m.CPU.Running != 0; }
    void SetRunning(bool running) override { m.CPU.Running = running ? 1 : 0; }
  } runSwitch(M());
  TApplication::Instance().SetRunSwitch(&runSwitch);
  const uint16_t strms = 23568;
  M().CPU.Running = 1;
  bool wasModal = false, paused = false;
  QTimer::singleShot(0, [&] {
    wasModal = window->ModalShowing();
    paused = M().CPU.Running == 0;
    EXPECT_FALSE(window->AddressBox()->isVisible());
    window->Grid()->setFocus();
    QTest::keyClicks(window->Grid(), "AB");
    QTest::mouseClick(Button("Okay"), Qt::LeftButton);
  });
  window->EditBlock(strms, 38, QStringLiteral("STRMS"), QPoint(300, 300));
  EXPECT_TRUE(wasModal);
  EXPECT_TRUE(paused);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(M().Memory[strms], 0xAB);
  EXPECT_EQ(window->windowTitle(), "STRMS");
  EXPECT_EQ(M().CPU.Running, 1) << "the machine runs on afterwards";
  TApplication::Instance().SetRunSwitch(nullptr);
}

TEST_F(HexWindowTest, TypingEditsUndoesAndLeavesTheRomAlone) {
  OpenWholeMemory();
  THexGrid* grid = window->Grid();
  grid->setFocus();
  window->AddressBox()->setEditText(QStringLiteral("16383"));
  QTest::mouseClick(Button("Go"), Qt::LeftButton);
  ASSERT_EQ(grid->Cursor(), 16383u);
  const uint8_t rom = M().Memory[16383];
  QTest::keyClicks(grid, "A5");
  EXPECT_EQ(M().Memory[16383], rom);
  QTest::keyClick(grid, Qt::Key_Right);
  QTest::keyClicks(grid, "A5");
  EXPECT_EQ(M().Memory[16384], 0xA5);
  EXPECT_EQ(grid->Cursor(), 16385u);
  QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(M().Memory[16384], 0x00);
  // The text column takes characters.
  QTest::keyClick(grid, Qt::Key_Tab);
  QTest::keyClicks(grid, "Hi");
  EXPECT_EQ(M().Memory[16385], 'H');
  EXPECT_EQ(M().Memory[16386], 'i');
}

TEST_F(HexWindowTest, KeysScrollingAndOkayLeaveTheProgramsBytesAlone) {
  OpenWholeMemory();
  THexGrid* grid = window->Grid();
  window->AddressBox()->setEditText(QStringLiteral("40000"));
  QTest::mouseClick(Button("Go"), Qt::LeftButton);
  // The program runs on while the viewer is open.
  ASSERT_TRUE(zx->RunDirectCommand("POKE 40000,7: POKE 40001,8"));
  QTest::keyClick(grid, Qt::Key_Right);
  QTest::keyClick(grid, Qt::Key_Left);
  QTest::keyClick(grid, Qt::Key_PageDown);
  grid->verticalScrollBar()->setValue(100);
  EXPECT_EQ(M().Memory[40000], 7);
  EXPECT_EQ(M().Memory[40001], 8);
  QTest::mouseClick(Button("Okay"), Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_EQ(M().Memory[40000], 7);

  // A byte the user changed and the program changed again is asked about;
  // "Yes" writes that byte only.
  OpenWholeMemory();
  window->AddressBox()->setEditText(QStringLiteral("40002"));
  QTest::mouseClick(Button("Go"), Qt::LeftButton);
  QTest::keyClicks(grid, "11");
  EXPECT_EQ(M().Memory[40002], 0x11);
  ASSERT_TRUE(zx->RunDirectCommand("POKE 40002,9: POKE 40000,3"));
  ui.answer = MessageResult::Yes;
  window->close();
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0].text, "You have made changes to the Memory.\rDo you want to store those changes?");
  EXPECT_EQ(M().Memory[40002], 0x11);
  EXPECT_EQ(M().Memory[40000], 3);
}

// Go shows its target on a whole row near the top, whichever way it moved,
// also where the window's height leaves a row only partly in view.
TEST_F(HexWindowTest, GoPutsTheTargetOnAWholeRowNearTheTop) {
  OpenWholeMemory();
  THexGrid* grid = window->Grid();
  window->resize(640, 407);
  QApplication::processEvents();
  for (const char* target : {"40000", "20000", "60000", "16"}) {
    SCOPED_TRACE(target);
    window->AddressBox()->setEditText(QString::fromLatin1(target));
    QTest::mouseClick(Button("Go"), Qt::LeftButton);
    const size_t row = grid->Cursor() / static_cast<size_t>(grid->BytesPerRow());
    const size_t top = grid->TopOffset() / static_cast<size_t>(grid->BytesPerRow());
    EXPECT_EQ(grid->Cursor(), std::stoul(target));
    EXPECT_LE(row - top, 1u);
    EXPECT_EQ(window->AddressBox()->currentText().toULong(), grid->TopOffset());
  }
}

TEST_F(HexWindowTest, FindWrapsOrSaysFindFinished) {
  OpenWholeMemory();
  // The ROM's report text (its last letter has bit 7 set) stands before the cursor.
  window->AddressBox()->setEditText(QStringLiteral("50000"));
  QTest::mouseClick(Button("Go"), Qt::LeftButton);
  window->AddressBox()->setEditText(QStringLiteral("nonsense in basi"));
  QTest::mouseClick(Button("Find"), Qt::LeftButton);
  EXPECT_LT(window->Grid()->Cursor(), 16384u);
  EXPECT_TRUE(ui.messages.empty());
  window->AddressBox()->setEditText(QStringLiteral("no such text anywhere"));
  QTest::mouseClick(Button("Find"), Qt::LeftButton);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Find Finished");
  EXPECT_EQ(ui.messages[0].text, "Could not find any more instances of\r'no such text anywhere'");
}

}  // namespace
}  // namespace talvoc::ui
