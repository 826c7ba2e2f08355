// The fixture of the first-use tests: a fresh start as the program starts
// (only the main and display windows made), the modal windows answered as
// a user answers them, and the commands of a window run from its menus.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "assembler/ui/asm_editor_window.h"
#include "ide/ui/desktop_fixture.h"

namespace talvoc::test {

inline ui::TApplication& App() { return ui::TApplication::Instance(); }

inline QPushButton* Button(QWidget* window, const QString& text) {
  for (auto* b : window->findChildren<QPushButton*>())
    if (b->text() == text && b->isVisible()) return b;
  return nullptr;
}

// Answers the modal windows that open while it lives, one at a time: the
// window's name is kept, and answer (when given) works it and closes it;
// otherwise Escape closes it, or Cancel (or Close) where Escape does not.
class ModalAnswers {
 public:
  explicit ModalAnswers(std::function<void(QWidget*)> answer = {}) : answer_(std::move(answer)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start(10);
  }
  std::vector<std::string> Seen;
  // Dialogs that Escape left open (closed with their Cancel button).
  std::vector<std::string> EscapeIgnored;

  static void Dismiss(QWidget* w, std::vector<std::string>* ignored) {
    QWidget* target = w->focusWidget() ? w->focusWidget() : w;
    QTest::keyClick(target, Qt::Key_Escape);
    if (WaitFor([&] { return !w->isVisible(); }, 300)) return;
    if (ignored) ignored->push_back(w->objectName().toStdString());
    for (const char* text : {"Cancel", "&Cancel", "Close", "&Close"})
      if (QPushButton* b = Button(w, QString::fromLatin1(text))) {
        QTest::mouseClick(b, Qt::LeftButton);
        if (WaitFor([&] { return !w->isVisible(); }, 300)) return;
      }
    w->close();
  }

 private:
  void Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (busy_ || !w || !w->isVisible()) return;
    busy_ = true;
    Seen.push_back(w->objectName().toStdString());
    QTest::qWait(20);
    if (answer_) answer_(w);
    // An answer that failed half way leaves the window open: it goes too.
    if (w->isVisible()) Dismiss(w, &EscapeIgnored);
    busy_ = false;
  }
  std::function<void(QWidget*)> answer_;
  QTimer poll_;
  bool busy_ = false;
};

class FirstUse : public Desktop {
 protected:
  QWidget* L() { return Main().Listing(); }
  ide::ListingEditor& Ed() { return Main().Editor(); }
  debugger::BasicDebugger& Dbg() { return Main().Debugger(); }

  // The windows made that the user has never seen, besides the two made at
  // start.
  static std::vector<std::string> Unseen() {
    std::vector<std::string> names;
    for (ui::TForm* f : App().Forms()) {
      const std::string name = f->Name().toStdString();
      if (name != "TalvoOutput" && name != "DisplayWindow" && !f->ShownOnce()) names.push_back(name);
    }
    return names;
  }
  static std::vector<std::string> MadeNames() {
    std::vector<std::string> names;
    for (ui::TForm* f : App().Forms()) names.push_back(f->Name().toStdString());
    return names;
  }

  // A fresh start: only the start windows exist; the program is typed in.
  bool FreshStart(const std::vector<std::string>& program = {}) {
    if (!Start() || !Boot() || !Activate()) return false;
    EXPECT_EQ(MadeNames(), (std::vector<std::string>{"TalvoOutput", "DisplayWindow"}));
    settings.Opt_Predictive = false;
    for (const std::string& line : program) {
      TypeKeys(L(), QString::fromStdString(line));
      QTest::keyClick(L(), Qt::Key_Return);
    }
    return true;
  }
  // A direct command typed and entered, run to its report (the report box,
  // when it shows, closed as the user closes it) and back in the editor.
  bool Command(const char* text) {
    ModalAnswers reportBox;
    const int returns = Main().EditorReturns;
    if (!EnterCommand(text)) return false;
    return WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000) && Activate();
  }
  template <typename T>
  T* Shown(const char* name) {
    auto* w = App().MadeAs<T>(QString::fromLatin1(name));
    return w && WaitFor([&] { return w->isVisible(); }, 2000) ? w : nullptr;
  }
  // A window opened from the main window's menu item, as the user opens it.
  template <typename T>
  T* OpenFromMenu(const char* item, const char* name) {
    Choose(item);
    return Shown<T>(name);
  }
  // Tools > Assembler, with these lines typed into its editor.
  ui::TASMEditorWindow* AssemblerWith(std::initializer_list<const char*> lines) {
    Choose("Assembler1");
    auto* editor = Shown<ui::TASMEditorWindow>("ASMEditorWindow");
    return editor && TypeInto(*editor, lines) ? editor : nullptr;
  }
  // Lines typed into the assembler's editor, its window made active first.
  static bool TypeInto(ui::TASMEditorWindow& editor, std::initializer_list<const char*> lines) {
    editor.activateWindow();
    if (!QTest::qWaitForWindowActive(&editor)) return false;
    for (const char* line : lines) {
      QTest::keyClicks(editor.View(), line);
      QTest::keyClick(editor.View(), Qt::Key_Return);
    }
    return true;
  }
  // The item of a context menu opened by a right click at a point of a
  // widget, chosen by the start of its caption (the menu closed first, as
  // choosing closes it).
  static bool ChooseFromPopup(QWidget* widget, QPoint at, const QString& text) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    QMenu* menu = nullptr;
    WaitFor([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
      return menu != nullptr;
    });
    if (!menu) return false;
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions())
      if (a->text().startsWith(text) && a->isVisible() && a->isEnabled()) chosen = a;
    menu->close();
    if (!chosen) return false;
    chosen->trigger();
    return true;
  }
  // The row of a list with that text in its column, clicked.
  static QTreeWidgetItem* Click(QTreeWidget* list, int column, const QString& text, bool twice = false) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = list->topLevelItem(i);
      if (item->text(column) != text) continue;
      const QPoint at = list->visualItemRect(item).center();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
      if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
      return item;
    }
    return nullptr;
  }
};

// --- Every command that opens a window opens it ------------------------------------------

// A command of a window's menus or tool bar and what it brings up: "W:" a
// window (by name), "F:" a file dialog (by title), "M:" a box (by caption).
struct Opens {
  const char* item;
  const char* shows;
};

class CommandGuard : public FirstUse {
 protected:
  // Runs the command and closes again whatever it brought up (Escape, or
  // Cancel or Close where Escape does nothing); true when what it names
  // appeared. got lists all that appeared.
  bool Opened(QAction* action, const std::string& expected, std::vector<std::string>& got) {
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    const size_t dialogs = fileUi.dialogs.size(), messages = fileUi.messages.size(),
                 questions = fileUi.questions.size();
    ModalAnswers answers;
    const auto shownSince = [&] {
      std::vector<QWidget*> shown;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.count(w) && !qobject_cast<QMenu*>(w)) shown.push_back(w);
      return shown;
    };
    const auto collect = [&] {
      got.clear();
      for (const std::string& name : answers.Seen) got.push_back("W:" + name);
      for (QWidget* w : shownSince()) got.push_back("W:" + w->objectName().toStdString());
      for (size_t i = dialogs; i < fileUi.dialogs.size(); ++i) got.push_back("F:" + fileUi.dialogs[i].Title);
      for (size_t i = messages; i < fileUi.messages.size(); ++i) got.push_back("M:" + fileUi.messages[i].caption);
      for (size_t i = questions; i < fileUi.questions.size(); ++i) got.push_back("M:" + fileUi.questions[i].caption);
      return std::find(got.begin(), got.end(), expected) != got.end();
    };
    action->trigger();
    const bool seen = WaitFor(collect, 2000);
    QTest::qWait(20);
    collect();
    for (QWidget* w : shownSince()) ModalAnswers::Dismiss(w, &escapeIgnored);
    escapeIgnored.insert(escapeIgnored.end(), answers.EscapeIgnored.begin(), answers.EscapeIgnored.end());
    return seen;
  }
  // The listing's point (viewport pixels) on a character of a text shown
  // there (its first place), offset characters in.
  QPoint PointOf(const char* text, int offset) {
    const size_t found = Ed().EditText.find(text);
    EXPECT_NE(found, std::string::npos) << text;
    const int pos = static_cast<int>(found) + 1 + offset;
    Ed().DrawListing(false);
    return {(Ed().ColumnOfPos(pos) - Ed().LeftColumn) * 8 + 3, (Ed().RowOfPos(pos) - Ed().TopRow) * 8 + 3};
  }
  // The listing's popup opened by a right click at a point and its item of
  // that name chosen (the menu closed first, as choosing closes it).
  void ChoosePopupItem(QPoint at, const char* name) {
    QWidget* viewport = Main().Listing()->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    auto* popup = Main().findChild<QMenu*>(QStringLiteral("PopupMenu1"));
    ASSERT_TRUE(popup && WaitFor([&] { return popup->isVisible(); }, 2000)) << "no popup";
    popup->close();
    QAction* a = Main().Item(QString::fromLatin1(name));
    ASSERT_TRUE(a) << name;
    ASSERT_TRUE(a->isVisible() && a->isEnabled()) << name << " is not offered there";
    a->trigger();
  }
  // Each command of a table, run from the window's menus as they show.
  void Guard(ui::TForm& window, std::span<const Opens> commands, const std::function<void()>& refresh) {
    for (const Opens& c : commands) {
      SCOPED_TRACE(c.item);
      if (refresh) refresh();
      QAction* a = window.findChild<QAction*>(QString::fromLatin1(c.item));
      // A push or tool button is clicked as the user clicks it.
      QAction click;
      if (auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(c.item)); !a && button) {
        QObject::connect(&click, &QAction::triggered, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
        click.setEnabled(button->isEnabled());
        a = &click;
      }
      ASSERT_TRUE(a) << c.item;
      ASSERT_TRUE(a->isEnabled()) << c.item;
      std::vector<std::string> got;
      EXPECT_TRUE(Opened(a, c.shows, got)) << c.item << " did not open " << c.shows << "; it showed: "
                                           << ::testing::PrintToString(got);
      // Back where the user was: the machine stopped in the editor.
      ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running; }, 10000)) << c.item;
      if (window.isVisible()) {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
      }
    }
  }
  void TearDown() override {
    // Escape left these dialogs open (each was closed with Cancel or Close).
    if (!escapeIgnored.empty()) RecordProperty("EscapeIgnored", ::testing::PrintToString(escapeIgnored));
    FirstUse::TearDown();
  }
  std::vector<std::string> escapeIgnored;
};

}  // namespace talvoc::test
