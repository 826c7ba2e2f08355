// Escape is Cancel in every dialog, as on the desktop the user knows: each
// dialog opened from a fresh start through its command (no window made
// before the user asks for it), touched as a user touches it, then Escape
// pressed on the control that has the keyboard. What the dialog would have
// done is not done, and nothing else opens.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "assembler/ui/asm_editor_window.h"
#include "basic/variables_area.h"
#include "desktop_fixture.h"
#include "ide/single_instance.h"
#include "platform/file_io.h"

namespace talvoc::test {
namespace {

class DialogEscape : public Desktop {
 protected:
  ReportWindowCloser report_;  // the command's report

  ui::TForm* Form(const char* name) { return ui::TApplication::Instance().Made(QString::fromLatin1(name)); }
  template <typename T>
  static T* Child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
  }
  static QPushButton* Button(QWidget* w, const QString& text) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  // A click on a check box's square (a box as wide as its page takes a
  // click on its label or square only).
  static void ClickBox(QCheckBox* box) {
    const bool was = box->isChecked();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_NE(box->isChecked(), was) << box->objectName().toStdString() << " did not change";
  }
  // Types a direct command into the listing and waits for the editor.
  bool Command(const char* text) {
    const int returns = Main().EditorReturns;
    if (!EnterCommand(text)) return false;
    return WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 5000);
  }
};

TEST_F(DialogEscape, EscapeCancelsEveryDialog) {
  struct Case {
    const char* what;
    const char* dialog;               // the window's name
    std::function<void()> open;       // the user's command
    std::function<void(QWidget*)> touch;  // what the user does in it first
    std::function<bool()> cancelled;  // nothing the dialog would do was done (checked once closed)
  };
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_EQ(ui::TApplication::Instance().Forms().size(), 2u) << "windows made before the user asked for them";
  ASSERT_TRUE(Command("DIM a(3)"));
  const std::filesystem::path blob = dir / "blob.bin";
  ASSERT_TRUE(platform::WriteFileAtomic(blob, std::string(100, 'b')));
  const bool markerBefore = MultipleInstancesAllowed();
  const bool aspectBefore = Main().Options().Opt_MaintainAspect;
  bool optionsStayed = false;  // Escape in the colours closed them only
  const auto trigger = [this](const char* item) {
    return [this, item] {
      Main().UpdateMenu();
      Main().Item(QString::fromLatin1(item))->trigger();
    };
  };
  const Case cases[] = {
      {"Options after a click on a tab", "OptionsWindow", trigger("TalvoOptions1"),
       [](QWidget* d) {
         // Maintain Aspect Ratio ticked on the Display page, then the
         // Emulation page's tab clicked: the tab has the keyboard.
         QTabBar* tabs = Child<QTabWidget>(d, "PageControl1")->tabBar();
         QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
         ClickBox(Child<QCheckBox>(d, "CheckBox4"));
         QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
       },
       [&] { return Main().Options().Opt_MaintainAspect == aspectBefore; }},
      {"Options after a click on a control", "OptionsWindow", trigger("TalvoOptions1"),
       [](QWidget* d) {
         QTabBar* tabs = Child<QTabWidget>(d, "PageControl1")->tabBar();
         QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
         ClickBox(Child<QCheckBox>(d, "CheckBox9"));
       },
       [&] { return MultipleInstancesAllowed() == markerBefore; }},
      {"Breakpoint properties", "BPProperties",
       [&] { trigger("AddBreakpoint1")(); },
       [](QWidget*) { QTest::keyClicks(QApplication::focusWidget(), "5"); },
       [this] { return Main().Debugger().Breakpoints.UsedCount() == 0; }},
      {"Watch properties", "WatchProperties",
       [&] { trigger("AddWatch1")(); },
       [](QWidget*) { QTest::keyClicks(QApplication::focusWidget(), "a(1)"); },
       [this] { return Main().Debugger().Watches.UpdateWatchList().empty(); }},
      {"the array editor after a value was entered", "SpecialVarsWindow",
       [this] {
         Main().Item("Variables1")->trigger();
         ui::TForm* vars = Form("VariablesWindow");
         auto* list = vars->findChild<QTreeWidget*>();
         list->setCurrentItem(list->topLevelItem(0));
         QTest::mouseClick(Button(vars, QStringLiteral("Edit")), Qt::LeftButton);
       },
       [](QWidget* d) {
         auto* rows = d->findChild<QListWidget*>();
         QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).center());
         QTest::keyClicks(QApplication::focusWidget(), "7");
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
       },
       [this] { return basic::GetVariableValueText(M(), "a").find('7') == std::string::npos; }},
      {"Assemble as DATA options", "AssembleForm",
       [this] {
         Main().Item("Assembler1")->trigger();
         auto* editor = ui::TApplication::Instance().FindAs<ui::TASMEditorWindow>(QStringLiteral("ASMEditorWindow"));
         editor->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
         QTest::keyClicks(editor->View(), " ORG 32768");
         QTest::keyClick(editor->View(), Qt::Key_Return);
         QTest::keyClicks(editor->View(), " LD A,1");
         editor->Item(QStringLiteral("AsDATA1"))->trigger();
       },
       [](QWidget*) {}, [this] { return !Form("AddCodeWindow") || !Form("AddCodeWindow")->ShownOnce(); }},
      {"Import Binary", "BinaryWindow",
       [&] {
         fileUi.dialogAnswer = {true, {blob.string()}};
         trigger("ImportBASIC1")();
       },
       [](QWidget*) {}, [this] { return M().GetByte(32768) != 'b'; }},
      // Escape printed nothing: no print dialog came up (below, as nothing
      // else may).
      {"Print after a change of scale", "PrintForm", trigger("Print1"),
       [](QWidget* d) {
         auto* scale = d->findChild<QSpinBox*>();
         QTest::mouseClick(scale, Qt::LeftButton);
         QTest::keyClick(scale, Qt::Key_Up);
       },
       [] { return true; }},
      {"the syntax colours from Options", "ColoursWindow",
       [&] {
         // Options comes first; its Colours button opens the colours dialog.
         QTimer::singleShot(50, [this, &optionsStayed] {
           ui::TForm* options = Form("OptionsWindow");
           ASSERT_TRUE(options && options->isVisible());
           QTabBar* tabs = Child<QTabWidget>(options, "PageControl1")->tabBar();
           QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
           QTest::mouseClick(Child<QPushButton>(options, "Button3"), Qt::LeftButton);
           optionsStayed = options->isVisible();
           options->close();  // once the colours are done with
         });
         trigger("TalvoOptions1")();
       },
       [](QWidget*) {}, [&] { return optionsStayed; }},
      // Escape exported nothing to BASIC (that shows Add Program Lines).
      {"the palette editor after a start line was typed", "UlaColoursWindow", trigger("UlaPlusPalette1"),
       [](QWidget* d) {
         auto* start = Child<QLineEdit>(d, "Edit1");
         QTest::mouseClick(start, Qt::LeftButton);
         QTest::keyClicks(start, "0");
       },
       [] { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool cancelled = false, stillShown = true, seen = false;
    // The modal windows that came up above the dialog after Escape (closed
    // again at once).
    std::vector<std::string> opened;
    QWidget* dialog = nullptr;
    bool escaped = false;
    std::set<QWidget*> shownBefore;  // the windows on show at the Escape
    // A timer of its own: the one that presses Escape waits in it while
    // what Escape opened runs its own loop.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (escaped && modal && !shownBefore.count(modal) && modal->isVisible()) {
        opened.push_back(modal->objectName().isEmpty() ? modal->metaObject()->className()
                                                       : modal->objectName().toStdString());
        modal->close();
      }
    });
    watch.start(20);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (seen) return;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(c.dialog) && w->isVisible()) dialog = w;
      if (!dialog) return;
      seen = true;
      QTest::qWait(50);
      c.touch(dialog);
      QWidget* focus = QApplication::focusWidget();
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) shownBefore.insert(w);
      escaped = true;
      QTest::keyClick(focus && focus->window() == dialog ? focus : dialog, Qt::Key_Escape);
      QTest::qWait(50);
      stillShown = dialog->isVisible();
      // Never left open: the next case goes on.
      if (dialog->isVisible()) dialog->close();
    });
    poll.start(20);
    c.open();
    WaitFor([&] { return seen && !dialog->isVisible(); }, 10000);
    QTest::qWait(50);
    poll.stop();
    watch.stop();
    // The command that showed the dialog has ended.
    cancelled = c.cancelled();
    EXPECT_TRUE(seen) << "the dialog did not open";
    EXPECT_FALSE(stillShown) << "Escape left the dialog open";
    EXPECT_TRUE(cancelled) << "Escape did more than Cancel";
    EXPECT_EQ(opened, std::vector<std::string>{}) << "Escape opened a window";
    // What opened the dialog is closed again (Options under the colours).
    for (const char* under : {"OptionsWindow", "VariablesWindow", "ASMEditorWindow"})
      if (ui::TForm* w = ui::TApplication::Instance().Made(under); w && w->isVisible() && w != dialog) w->close();
    QTest::qWait(50);
  }
}

}  // namespace
}  // namespace talvoc::test
