// The help window: pages, links, back and forward, the index, Find in page
// and the note for a missing page; F1 in the listing and the error report
// window's Help open it at their pages.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "desktop_fixture.h"
#include "ide/ui/error_forms.h"
#include "ide/ui/help_window.h"
#include "ide/ui/main_commands.h"

namespace talvoc::test {
namespace {

TEST(HelpWindowTest, LinksHistoryIndexFindAndAMissingPage) {
  EnsureApp();
  ui::THelpWindow w;
  w.show();
  w.OpenPage("kwd_goto.html#example");
  EXPECT_EQ(w.CurrentPage(), "kwd_goto.html");
  EXPECT_EQ(w.CurrentAnchor(), "example");
  EXPECT_FALSE(w.Note()->isVisible());
  EXPECT_TRUE(w.Browser()->toPlainText().contains("GO TO Line Number")) << "the generated syntax";

  // A link to another page, then back, forward and home.
  emit w.Browser()->anchorClicked(QUrl(QStringLiteral("kwd_gosub.html")));
  EXPECT_EQ(w.CurrentPage(), "kwd_gosub.html");
  QAction* back = w.findChild<QAction*>("HelpBack");
  QAction* forward = w.findChild<QAction*>("HelpForward");
  QAction* home = w.findChild<QAction*>("HelpHome");
  ASSERT_TRUE(back && forward && home);
  ASSERT_TRUE(back->isEnabled());
  back->trigger();
  EXPECT_EQ(w.CurrentPage(), "kwd_goto.html");
  ASSERT_TRUE(w.Index()->currentItem());
  EXPECT_EQ(w.Index()->currentItem()->text(), "GO TO") << "the index follows back and forward too";
  ASSERT_TRUE(forward->isEnabled());
  forward->trigger();
  EXPECT_EQ(w.CurrentPage(), "kwd_gosub.html");
  home->trigger();
  EXPECT_EQ(w.CurrentPage(), "index.html");
  // Links that leave the pages go nowhere.
  emit w.Browser()->anchorClicked(QUrl(QStringLiteral("https://example.org/")));
  EXPECT_EQ(w.CurrentPage(), "index.html");

  // The index lists every page by its title; moving through it opens
  // nothing, a click or Return opens the page chosen.
  EXPECT_EQ(w.Index()->count(), ui::HelpPageNames().size());
  EXPECT_EQ(w.Index()->findItems(QStringLiteral("Comparisons (=, <, >, <=, >=, <>)"), Qt::MatchExactly).size(), 1)
      << "titles are shown as text";
  const QList<QListWidgetItem*> found = w.Index()->findItems(QStringLiteral("RETURN"), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  const QList<QListWidgetItem*> plot = w.Index()->findItems(QStringLiteral("PLOT"), Qt::MatchExactly);
  ASSERT_EQ(plot.size(), 1);
  w.Index()->scrollToItem(plot[0]);
  QTest::mouseClick(w.Index()->viewport(), Qt::LeftButton, {}, w.Index()->visualItemRect(plot[0]).center());
  EXPECT_EQ(w.CurrentPage(), "kwd_plot.html");
  w.Index()->setFocus();
  w.Index()->setCurrentRow(0);
  QTest::keyClick(w.Index(), Qt::Key_Down);
  EXPECT_EQ(w.CurrentPage(), "kwd_plot.html");
  w.Index()->setCurrentItem(found[0]);
  EXPECT_EQ(w.CurrentPage(), "kwd_plot.html");
  QTest::keyClick(w.Index(), Qt::Key_Return);
  EXPECT_EQ(w.CurrentPage(), "kwd_return.html");
  // The index follows the page shown, however it was opened.
  w.OpenPage("kwd_goto.html");
  ASSERT_TRUE(w.Index()->currentItem());
  EXPECT_EQ(w.Index()->currentItem()->text(), "GO TO");
  EXPECT_TRUE(w.Index()->currentItem()->isSelected());
  w.OpenPage("kwd_return.html");

  // Find in page: Ctrl+F, the text, Return; a second Return wraps round.
  w.activateWindow();
  QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
  QTest::keyClicks(w.FindBox(), "GO SUB");
  QTest::keyClick(w.FindBox(), Qt::Key_Return);
  EXPECT_EQ(w.Browser()->textCursor().selectedText(), "GO SUB");
  const int first = w.Browser()->textCursor().position();
  while (w.FindNext() && w.Browser()->textCursor().position() != first) {
  }
  EXPECT_EQ(w.Browser()->textCursor().position(), first) << "the search wraps round";
  w.FindBox()->setText(QStringLiteral("no such words here"));
  EXPECT_FALSE(w.FindNext());

  // A page that does not exist: the contents with a one-line note.
  w.OpenPage("window_nothing.html");
  EXPECT_EQ(w.CurrentPage(), "index.html");
  EXPECT_TRUE(w.Note()->isVisible());
  EXPECT_TRUE(w.Note()->text().contains("window_nothing.html"));
  w.OpenPage("../index.html");
  EXPECT_TRUE(w.Note()->isVisible()) << "names outside the pages are not pages";
  w.OpenPage("kwd_print.html");
  EXPECT_FALSE(w.Note()->isVisible());
}

class HelpFromTheWindows : public Desktop {};

TEST_F(HelpFromTheWindows, F1OnGoToOpensItsKeywordPage) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.Opt_Predictive = false;
  ui::HelpWindow().close();
  QTest::keyClicks(Main().Listing(), "10 GO TO 10");
  for (int i = 0; i < 5; ++i) QTest::keyClick(Main().Listing(), Qt::Key_Left);  // onto "TO"
  QTest::keyClick(Main().Listing(), Qt::Key_F1);
  ASSERT_TRUE(WaitFor([] { return ui::HelpWindow().isVisible(); }, 3000));
  EXPECT_EQ(ui::HelpWindow().CurrentPage(), "kwd_goto.html");
  EXPECT_TRUE(fileUi.messages.empty());
  ui::HelpWindow().close();
}

TEST_F(HelpFromTheWindows, ErrorReportHelpOpensThePageOfTheReport) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.Opt_Predictive = false;
  ui::HelpWindow().close();
  QTest::keyClicks(Main().Listing(), "10 PRINT nothere");
  QTest::keyClick(Main().Listing(), Qt::Key_Return);
  auto* form = ui::TApplication::Instance().FindAs<ui::TErrorForm>("ErrorForm");
  ASSERT_NE(form, nullptr);
  QString page;
  bool usable = false;
  QTimer::singleShot(300, [&] {
    form->findChild<QPushButton*>("Button3")->click();
    page = ui::HelpWindow().CurrentPage();
    // Above the modal report the help window takes input.
    usable = ui::HelpWindow().isVisible() && QApplication::activeModalWidget() == &ui::HelpWindow();
    ui::HelpWindow().close();
    form->OkayButton()->click();
  });
  Main().MenuItemClick(34, nullptr);  // Run
  ASSERT_TRUE(WaitFor([&] { return !page.isEmpty(); }, 10000));
  EXPECT_EQ(page, "report_2.html");
  EXPECT_TRUE(usable);
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && !form->isVisible(); }, 10000));
  // Opened from the main window again, it is not modal.
  Main().Commands->ShowHelp("index.html");
  EXPECT_EQ(ui::HelpWindow().windowModality(), Qt::NonModal);
  ui::HelpWindow().close();
}

// Open at the last exit, the help window comes back at the next start with
// its contents, not empty.
TEST_F(HelpFromTheWindows, OpenAtExitItComesBackWithTheContents) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  Main().Commands->ShowHelp("kwd_goto.html");
  ASSERT_TRUE(WaitFor([] { return ui::HelpWindow().isVisible(); }, 3000));
  ASSERT_TRUE(Restart());
  auto* help = ui::TApplication::Instance().MadeAs<ui::THelpWindow>("HelpWindow");
  ASSERT_TRUE(help) << "not brought back";
  ASSERT_TRUE(WaitFor([&] { return help->isVisible(); }, 3000));
  EXPECT_EQ(help->CurrentPage(), "index.html");
  EXPECT_TRUE(help->Browser()->toPlainText().contains("TalvoC help")) << help->Browser()->toPlainText().toStdString();
  help->close();
}

}  // namespace
}  // namespace talvoc::test
