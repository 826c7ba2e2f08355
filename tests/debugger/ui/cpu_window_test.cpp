// The CPU monitor window: it comes up when a breakpoint stops the machine,
// shows its texts, and a double click on the view toggles the breakpoint of
// the cursor line; a bad register edit says so.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/booted_spectrum.h"
#include "debugger/ui/cpu_window.h"
#include "files/settings.h"
#include "files/test_util.h"
#include "ide/ui/desktop_fixture.h"

namespace talvoc::ui {
namespace {

class CpuWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApp();
    zx = testing_rom::Boot();
    ASSERT_TRUE(zx) << "ROM images not found (TALVOC_ROM_DIR)";
    SetFileUi(&ui);
    symbols.LoadRomSymbols();
    window = std::make_unique<TCPUWindow>(zx->M(), options, symbols);
  }
  void TearDown() override {
    window.reset();
    SetFileUi(nullptr);
  }
  Machine& M() { return zx->M(); }
  QPushButton* Button(const QString& text) {
    for (auto* b : window->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }

  std::unique_ptr<HeadlessSpectrum> zx;
  Settings options;
  debugger::TAddressSymbols symbols;
  test::RecordingUi ui;
  std::unique_ptr<TCPUWindow> window;
};

TEST_F(CpuWindowTest, ComesUpOnABreakAndADoubleClickTogglesTheBreakpoint) {
  // LD A,1; LD B,2; JR $ at 8000h, a breakpoint on the second instruction.
  const uint8_t code[] = {0x3E, 0x01, 0x06, 0x02, 0x18, 0xFE};
  std::copy(std::begin(code), std::end(code), M().Memory.begin() + 0x8000);
  M().CPUBreakpoints[0x8002] = 1;
  M().BreakpointsChanged();
  zx->RunDirectCommand("RANDOMIZE USR 32768", 0);
  for (int i = 0; i < 100 && !M().CPUBreakHit; ++i) zx->Frame();
  ASSERT_EQ(M().CPUBreakHit, 1);
  // As the idle pump does.
  const bool wasRunning = M().CPU.Running;
  M().Host().SetRunning(M(), false);
  window->BreakHit(wasRunning);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_EQ(window->windowTitle(), "CPU Monitor");
  for (const char* text : {"View...", "Run", "Run To", "Step", "Step Over", "Exit Func", "Help", "<-"})
    EXPECT_NE(Button(text), nullptr) << text;
  EXPECT_EQ(window->RegisterEdit(0)->text(), "32770");  // PC, decimal by default
  EXPECT_EQ(window->Monitor().View.CursorAddress, 0x8002);
  EXPECT_EQ(M().CPUWindowLive, 1);

  // Double click on the cursor line: the breakpoint goes, and comes back.
  const int row = window->Monitor().View.CursorRow;
  const QPoint at(100, row * 8 + 4);
  QTest::mouseDClick(window->View(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(M().CPUBreakpoints[0x8002], 0);
  QTest::mouseDClick(window->View(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(M().CPUBreakpoints[0x8002] & 1, 1);

  // Step runs the LD B,2.
  QTest::mouseClick(Button("Step"), Qt::LeftButton);
  EXPECT_EQ(M().CPU.B, 2);
  EXPECT_EQ(window->RegisterEdit(0)->text(), "32772");
  // What the step changed (PC, BC) shows in the highlight colours, the rest
  // (DE) as usual.
  const QColor highlight = window->palette().color(QPalette::Highlight);
  EXPECT_EQ(window->RegisterEdit(0)->palette().color(QPalette::Base), highlight);
  EXPECT_EQ(window->RegisterEdit(2)->palette().color(QPalette::Base), highlight);
  EXPECT_NE(window->RegisterEdit(3)->palette().color(QPalette::Base), highlight);
  // The window cannot be made narrower than its button row.
  EXPECT_GT(window->minimumSizeHint().width(), Button("Help")->width() * 7);
}

// Enter in "Paged Banks" and a key in any flag box or in "Interrupts
// Enabled" write what the register edits hold; the key still ticks the box.
TEST_F(CpuWindowTest, PagedBanksEnterAndKeysInTheCheckBoxesApplyTheEdits) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  auto* banks = window->findChild<QLineEdit*>(QStringLiteral("Edit17"));
  auto* carry = window->findChild<QCheckBox*>(QStringLiteral("CheckBox9"));
  auto* interrupts = window->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
  ASSERT_TRUE(banks && carry && interrupts);
  window->RegisterEdit(2)->setText("4660");  // BC
  banks->setFocus();
  QTest::keyClick(banks, Qt::Key_Return);
  EXPECT_EQ(M().CPU.BC, 4660);

  window->RegisterEdit(3)->setText("$1234");  // DE
  const uint8_t carryBefore = M().CPU.F & 1;
  carry->setFocus();
  QTest::keyClick(carry, Qt::Key_Space);
  EXPECT_EQ(M().CPU.DE, 0x1234);
  EXPECT_EQ(M().CPU.F & 1, carryBefore ^ 1);

  window->RegisterEdit(4)->setText("99");  // HL
  const uint8_t iffBefore = M().CPU.IFF;
  interrupts->setFocus();
  QTest::keyClick(interrupts, Qt::Key_Space);
  EXPECT_EQ(M().CPU.HL, 99);
  EXPECT_EQ(M().CPU.IFF, iffBefore ? 0 : 1);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CpuWindowTest, BadRegisterValueIsRefusedWithTheTwoLineMessage) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->RegisterEdit(0)->setText("40000");
  window->RegisterEdit(6)->setText("65536");
  window->RegisterEdit(0)->setFocus();
  QTest::keyClick(window->RegisterEdit(0), Qt::Key_Return);
  EXPECT_EQ(M().CPU.PC, 40000);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Value Error");
  EXPECT_EQ(ui.messages[0].text, "Invalid value for Register IY.\rValues may range from 0 to 65535 ($FFFF).");
}

}  // namespace
}  // namespace talvoc::ui
