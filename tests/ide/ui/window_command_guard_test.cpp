// Every command of the tool windows (assembler, tape image builder, paint
// program, UDG editor, display, printer and console windows) works the first
// time a user reaches it: each menu item, tool bar item and button of a
// window is in one of its tables, either as opening a window or a dialog
// (run, and what it brings up checked) or as acting in the window (run from
// a fresh start set up so that it has something to do, and its effect on
// the text, picture, list, paper or machine checked).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "assembler/ui/asm_editor_window.h"
#include "basic/edit_line.h"
#include "basic/program_area.h"
#include "basic/variables_area.h"
#include "core/system_variables.h"
#include "core/ui/console_form.h"
#include "core/ui/printer_form.h"
#include "graphics/grid_setup.h"
#include "graphics/ui/paint_view_point.h"
#include "graphics/ui/scr_paint_form.h"
#include "graphics/ui/udg_dialogs.h"
#include "graphics/ui/fast_img.h"
#include "graphics/ui/udg_window.h"
#include "graphics/udg_views.h"
#include "ide/help_pages.h"
#include "ide/ui/first_use_fixture.h"
#include "ide/ui/help_window.h"
#include "ide/ui/tape_window.h"
#include "platform/file_io.h"

namespace talvoc::test {
namespace {

// --- The commands that open a window ------------------------------------------------------

constexpr Opens kAssemblerCommands[] = {
    {"Open1", "F:Load Assembly Source"},
    {"Save1", "F:Save Assembly Text"},
    {"SaveAs1", "F:Save Assembly Text"},
    {"AsDATA1", "W:AssembleForm"},
    {"ToBinary1", "F:Save Binary File"},
    {"ToTape1", "W:TapeWindow"},
    {"Compile1", "M:Statements Not Compiled"},
    {"Find1", "W:FindForm"},
    {"FindNext1", "M:Find Finished."},
    {"Replace1", "W:ReplaceForm"},
};

constexpr Opens kTapeCommands[] = {
    {"OpenTapeImage1", "F:Open Tape File"},
    {"AddFromImage1", "F:Insert From Tape File"},
    {"AddFromFile1", "F:Insert From File"},
    {"MemoryBlock1", "W:MemBlockWindow"},
    {"FromFile1", "F:Insert From File"},
    {"MemoryBlock2", "W:MemBlockWindow"},
    {"TapeCreatorHelp1", "W:HelpWindow"},
    // With a block in the list (the program's).
    {"SaveImageAs1", "F:Save Tape Image"},
    {"SaveAs1", "F:Save as .bas file..."},
    {"Properties1", "W:BlockProperties"},
};

constexpr Opens kPaintCommands[] = {
    {"Open1", "F:Load screen image"},
    {"SaveAs1", "F:Save Screen Image as..."},
    {"Import1", "W:BMPImportForm"},
    {"SendtoTape1", "W:TapeWindow"},
    {"Setgridsize1", "W:GridSetUpWindow"},
    {"Defineselection1", "W:GridSetUpWindow"},
    {"Load1", "F:Load Selection"},
    {"Contents1", "W:HelpWindow"},
    {"SpeedOpen", "F:Load screen image"},
    {"SpeedSave", "F:Save Screen Image as..."},
    {"SpeedImport", "W:BMPImportForm"},
};

constexpr Opens kUdgCommands[] = {
    {"New1", "W:UDGNew"},
    {"Open1", "F:Load Code Block"},
    {"FromMemory1", "W:UDGGrabWindow"},
    {"Send1", "W:BinaryWindow"},
    {"SaveAs1", "F:Save CODE Block"},
    {"Setup1", "W:GridSetUpWindow"},
    {"SetupCount1", "W:GridSetUpWindow"},
    {"ExportCharacter1", "W:BinaryWindow"},
    {"UDGEditorHelp1", "W:HelpWindow"},
};
constexpr Opens kDisplayCommands[] = {
    {"SaveImage1", "F:Save Display as Bitmap Image"},
    {"Print1", "W:PrintForm"},
    {"DisplayHelp1", "W:HelpWindow"},
};
constexpr Opens kPrinterCommands[] = {
    {"BitBtn1", "W:PrintForm"},
    {"BitBtn2", "M:ZX Printer Output"},
    {"Button2", "W:HelpWindow"},
};

// A window's commands that open a window: the window as a fresh start
// opens it from the main window's menu (none: the display window, there
// from the start), setUp giving its commands something to work on, and
// refresh bringing its menus up to date before each command, as opening
// them does.
class CommandGuardOf;
struct WindowMenus {
  const char* name;
  const char* menuItem;
  const char* window;
  std::span<const Opens> commands;
  void (*setUp)(CommandGuardOf&, ui::TForm&) = nullptr;
  void (*refresh)(ui::TForm&) = nullptr;
};

void PrintTo(const WindowMenus& w, std::ostream* out) { *out << w.name; }

class CommandGuardOf : public CommandGuard, public ::testing::WithParamInterface<WindowMenus> {
 public:
  using CommandGuard::Activate;
  using CommandGuard::Command;
  using CommandGuard::TypeInto;
};

// The tape image builder: its list empty, then holding the program's block
// (one clicked in the list).
void TapeWithTheProgram(CommandGuardOf&, ui::TForm& window) {
  auto& tape = static_cast<ui::TTapeWindow&>(window);
  tape.findChild<QAction*>(QStringLiteral("Program1"))->trigger();
  ASSERT_GT(tape.List()->topLevelItemCount(), 0);
}

const WindowMenus kWindowMenus[] = {
    {"Assembler", "Assembler1", "ASMEditorWindow", kAssemblerCommands,
     [](CommandGuardOf& t, ui::TForm& window) {
       ASSERT_TRUE(t.TypeInto(static_cast<ui::TASMEditorWindow&>(window), {"  ORG 40000", "  LD A,1", "  RET"}));
     },
     [](ui::TForm& window) { static_cast<ui::TASMEditorWindow&>(window).UpdateMenuStates(); }},
    {"TapeCreatorEmpty", "TapeCreator1", "TapeWindow", std::span(kTapeCommands).first(7), nullptr,
     [](ui::TForm& window) { static_cast<ui::TTapeWindow&>(window).UpdateEnabling(); }},
    {"TapeCreatorWithABlock", "TapeCreator1", "TapeWindow", std::span(kTapeCommands).subspan(7), TapeWithTheProgram,
     [](ui::TForm& window) {
       auto& tape = static_cast<ui::TTapeWindow&>(window);
       QTest::mouseClick(tape.List()->viewport(), Qt::LeftButton, {},
                         tape.List()->visualItemRect(tape.List()->topLevelItem(0)).center());
       tape.UpdateEnabling();
     }},
    {"PaintAndToolBar", "ScreenPaintbox1", "ScrPaintForm", kPaintCommands, nullptr,
     [](ui::TForm& window) { static_cast<ui::TScrPaintForm&>(window).OnEnterMenuLoop(); }},
    {"UdgEditor", "UDGEditor1", "UDGWindow", kUdgCommands},
    {"DisplayWindow", nullptr, "DisplayWindow", kDisplayCommands},
    // Paper printed: Clear asks first.
    {"PrinterWindowButtons", "ZXPrinterOutput1", "PrinterForm", kPrinterCommands,
     [](CommandGuardOf& t, ui::TForm&) {
       ASSERT_TRUE(t.Activate());
       ASSERT_TRUE(t.Command("LPRINT \"HI\""));
     }},
};

TEST_P(CommandGuardOf, EachCommandOpensItsWindow) {
  const WindowMenus& w = GetParam();
  ASSERT_TRUE(FreshStart({"10 LET x=1: PRINT x"}));
  ui::TForm* window = w.menuItem ? OpenFromMenu<ui::TForm>(w.menuItem, w.window) : &Display();
  ASSERT_TRUE(window);
  if (w.setUp) w.setUp(*this, *window);
  if (HasFatalFailure()) return;
  Guard(*window, w.commands, w.refresh ? std::function<void()>([&] { w.refresh(*window); }) : std::function<void()>());
}

INSTANTIATE_TEST_SUITE_P(Windows, CommandGuardOf, ::testing::ValuesIn(kWindowMenus),
                         [](const ::testing::TestParamInfo<WindowMenus>& info) { return std::string(info.param.name); });

// --- The commands that act in their window ------------------------------------------------

// A command that opens no window of its own and what it does: setUp brings
// the window, as the commands before left it, to where the command has
// something to do; check looks for its effect.
struct WindowEffect {
  const char* item;
  std::function<void()> setUp = {};
  std::function<void()> check = {};
  // What the command brings up besides ("W:" a window, "F:" a file dialog,
  // "M:" a box, as in Opens); nothing else may show.
  const char* shows = nullptr;
  // A button that runs the same command as this item of the table: set up
  // and checked as that item is.
  const char* same = nullptr;
  // An item of the popup menu that this button opens.
  const char* via = nullptr;
  // The command runs the machine (it stops again, back in the editor).
  bool runs = false;
  // Offered disabled: the command has no action (setUp and check, when
  // given, look at what the item shows).
  bool disabled = false;
  // Opens the popup the item is on, where no button does (a right click).
  std::function<void()> openPopup = {};
};

// The menus an item sits in, the outermost first.
std::vector<QMenu*> MenusOf(QAction* a) {
  std::vector<QMenu*> chain;
  for (QAction* at = a;;) {
    QMenu* menu = nullptr;
    for (QObject* o : at->associatedObjects())
      if ((menu = qobject_cast<QMenu*>(o))) break;
    if (!menu) break;
    chain.insert(chain.begin(), menu);
    at = menu->menuAction();
  }
  return chain;
}

QToolBar* ToolBarOf(QAction* a) {
  for (QObject* o : a->associatedObjects())
    if (auto* bar = qobject_cast<QToolBar*>(o)) return bar;
  return nullptr;
}

// The popup menu open now (null when none is).
QMenu* OpenPopup() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) return m;
  return nullptr;
}

// The popup menu that open brings up (a click on a button, a right click),
// closed again once seen, as choosing an item closes it; null when none came.
QMenu* PopupFrom(const std::function<void()>& open) {
  QMenu* seen = nullptr;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QMenu* m = OpenPopup(); m && !seen) {
      seen = m;
      m->close();
    }
  });
  poll.start(10);
  open();
  WaitFor([&] { return seen != nullptr; }, 2000);
  return seen;
}

// A click on a button; for its popup, a button with a menu beside it is
// clicked on its arrow.
void ClickButton(QAbstractButton* button, bool forPopup = false) {
  auto* tool = qobject_cast<QToolButton*>(button);
  const bool arrow = forPopup && tool && tool->popupMode() == QToolButton::MenuButtonPopup;
  QTest::mouseClick(button, Qt::LeftButton, {},
                    arrow ? QPoint(button->width() - 3, button->height() / 2) : button->rect().center());
}

class WindowCommandEffects : public CommandGuard {
 protected:
  void TearDown() override {
    QApplication::clipboard()->clear();
    CommandGuard::TearDown();
  }

  // Runs a command as the user does: a menu item from its menus opened in
  // turn (each one's states set as it shows), a tool bar item or a button by
  // a click on it, a popup item from the popup its button (or right click)
  // opens.
  void Reach(ui::TForm& window, const WindowEffect& c) {
    QAction* a = window.findChild<QAction*>(QString::fromLatin1(c.item));
    if (c.via || c.openPopup) {
      auto* button = c.via ? window.findChild<QAbstractButton*>(QString::fromLatin1(c.via)) : nullptr;
      if (c.via) {
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled()) << c.via << " is not offered";
      }
      QMenu* popup = PopupFrom(c.openPopup ? c.openPopup : [button] { ClickButton(button, true); });
      ASSERT_TRUE(popup) << "no popup came";
      ASSERT_TRUE(a) << c.item;
      const std::vector<QMenu*> menus = MenusOf(a);
      ASSERT_TRUE(!menus.empty() && menus.front() == popup) << c.item << " is not on that popup";
      for (size_t i = 1; i < menus.size(); ++i) emit menus[i]->aboutToShow();
      ASSERT_TRUE(a->isVisible() && a->isEnabled()) << c.item << " is not offered";
      a->trigger();
      return;
    }
    if (a) {
      if (QToolBar* bar = ToolBarOf(a)) {
        QWidget* button = bar->widgetForAction(a);
        ASSERT_TRUE(button && button->isVisible()) << c.item;
        // The bar's buttons follow the window's state as the pointer comes.
        ASSERT_TRUE(WaitFor([&] { return a->isEnabled(); }, 500)) << c.item << " is not offered";
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
      for (QMenu* m : MenusOf(a)) {
        ASSERT_TRUE(m->menuAction()->isVisible() && m->menuAction()->isEnabled()) << m->objectName().toStdString();
        emit m->aboutToShow();
      }
      ASSERT_TRUE(a->isVisible() && a->isEnabled()) << c.item << " is not offered";
      a->trigger();
      return;
    }
    auto* b = window.findChild<QAbstractButton*>(QString::fromLatin1(c.item));
    ASSERT_TRUE(b) << c.item;
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << c.item << " is not offered";
    ClickButton(b);
  }

  // Runs the commands of a table in their order, each from the state the
  // one before left, from the window's own menus, bars and buttons.
  void RunEffects(ui::TForm& window, const std::vector<WindowEffect>& effects) {
    for (const WindowEffect& c : effects) {
      SCOPED_TRACE(c.item);
      const WindowEffect* model = &c;
      if (c.same) {
        const auto it = std::find_if(effects.begin(), effects.end(),
                                     [&](const WindowEffect& e) { return std::string_view(e.item) == c.same; });
        ASSERT_NE(it, effects.end()) << c.same;
        model = &*it;
      }
      if (window.isVisible()) {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
      }
      if (model->setUp) model->setUp();
      if (HasFatalFailure()) return;
      if (c.disabled) {
        QAction* a = window.findChild<QAction*>(QString::fromLatin1(c.item));
        ASSERT_TRUE(a) << c.item;
        for (QMenu* m : MenusOf(a)) emit m->aboutToShow();
        EXPECT_FALSE(a->isEnabled()) << c.item << " is offered, with no action";
        if (c.check) c.check();
        continue;
      }
      std::set<QWidget*> before;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) before.insert(w);
      const size_t dialogs = fileUi.dialogs.size(), messages = fileUi.messages.size(),
                   questions = fileUi.questions.size();
      const int returns = Main().EditorReturns;
      int stops = 0;
      const Subscription watch = Main().Emu().RunningChanged.Subscribe([&](bool running) { stops += !running; });
      std::vector<std::string> got;
      {
        ModalAnswers answers;
        Reach(window, c);
        if (HasFatalFailure()) return;
        if (c.runs) {
          EXPECT_TRUE(WaitFor([&] {
            return stops > 0 && !M().CPU.Running && !QApplication::activeModalWidget() &&
                   Main().EditorReturns > returns;
          }, 10000)) << c.item << " did not stop";
        }
        // Nothing to wait for: a window the command opens late has a moment to come.
        QTest::qWait(20);
        for (const std::string& name : answers.Seen)
          // The report of a program run, closed as the user closes it.
          if (!(c.runs && name == "ErrorForm")) got.push_back("W:" + name);
        escapeIgnored.insert(escapeIgnored.end(), answers.EscapeIgnored.begin(), answers.EscapeIgnored.end());
      }
      std::vector<QWidget*> shown;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.count(w) && !qobject_cast<QMenu*>(w)) shown.push_back(w);
      for (QWidget* w : shown) got.push_back("W:" + w->objectName().toStdString());
      for (size_t i = dialogs; i < fileUi.dialogs.size(); ++i) got.push_back("F:" + fileUi.dialogs[i].Title);
      for (size_t i = messages; i < fileUi.messages.size(); ++i) got.push_back("M:" + fileUi.messages[i].caption);
      for (size_t i = questions; i < fileUi.questions.size(); ++i) got.push_back("M:" + fileUi.questions[i].caption);
      EXPECT_EQ(got, c.shows ? std::vector<std::string>{c.shows} : std::vector<std::string>{});
      if (model->check) model->check();
      for (QWidget* w : shown) ModalAnswers::Dismiss(w, &escapeIgnored);
      if (QMenu* m = OpenPopup()) m->close();
      fileUi.answer = MessageResult::No;
      fileUi.answers.clear();
      fileUi.dialogAnswer = {};
      if (HasFatalFailure()) return;
    }
  }

  // Gives a window the keyboard, as a click on it does.
  static bool ActivateWindow(QWidget* w) {
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
  }
  // A direct command run from the listing, the window back in front after.
  bool CommandFrom(QWidget* window, const char* text) {
    const bool ran = Activate() && Command(text);
    return ActivateWindow(window) && ran;
  }
  QString Clipboard() { return QApplication::clipboard()->text(); }

  // --- The printer window ---------------------------------------------------------------
  ZXPrinter& Printer() { return Main().Emu().Zx().Devices->Printer; }
  ui::TPrinterForm* printer = nullptr;
  size_t rowsBefore = 0;

  // The bit of a screen's pixel.
  static bool ScreenPixel(const uint8_t* screen, int x, int y) {
    const int offset = ((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | (x >> 3);
    return screen[offset] & (0x80 >> (x & 7));
  }
  static uint8_t ScreenAttr(const uint8_t* screen, int x, int y) { return screen[6144 + (y / 8) * 32 + x / 8]; }
  // The paper holds the displayed screen from row first on: each dot as
  // dot(pixel, attribute) has it.
  void ExpectScreenOnPaper(size_t first, const std::function<uint8_t(bool, uint8_t)>& dot) {
    const uint8_t* screen = M().DisplayedScreen();
    ASSERT_GE(Printer().Rows(), first + 192);
    int wrong = 0;
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 256; ++x)
        wrong += Printer().Paper[(first + static_cast<size_t>(y)) * 256 + static_cast<size_t>(x)] !=
                 dot(ScreenPixel(screen, x, y), ScreenAttr(screen, x, y));
    EXPECT_EQ(wrong, 0) << "dots unlike the screen";
  }

  std::vector<WindowEffect> PrinterEffects() {
    return {
        {"BitBtn4", [this] { rowsBefore = Printer().Rows(); },
         [this] {
           EXPECT_EQ(Printer().Rows(), rowsBefore + 1);
           EXPECT_EQ(printer->ScrollPosition(), printer->ScrollBar()->maximum()) << "the view left the paper's end";
         }},
        {"BitBtn3", {},
         [] {
           QMenu* menu = OpenPopup();
           ASSERT_TRUE(menu) << "no choice of copies";
           QStringList items;
           for (QAction* a : menu->actions()) items << a->objectName();
           EXPECT_EQ(items, QStringList({"DisplayAreaBW1", "DisplayAndAttrsColour1"}));
         }},
        {"DisplayAreaBW1",
         [this] {
           ASSERT_TRUE(CommandFrom(printer, "CLS: PLOT 0,0: DRAW 255,175: PRINT AT 3,3;\"COPY\""));
           rowsBefore = Printer().Rows();
         },
         [this] { ExpectScreenOnPaper(rowsBefore - 1, [](bool ink, uint8_t) { return uint8_t{ink}; }); }, nullptr,
         nullptr, "BitBtn3"},
        {"DisplayAndAttrsColour1",
         [this] {
           ASSERT_TRUE(CommandFrom(printer, "PAPER 1: INK 6: BRIGHT 1: CLS: PLOT 0,0: DRAW 255,175"));
           rowsBefore = Printer().Rows();
         },
         [this] {
           ExpectScreenOnPaper(rowsBefore - 1, [](bool ink, uint8_t attr) {
             const int bright = attr & 0x40 ? 8 : 0;
             return static_cast<uint8_t>(16 + (ink ? attr & 7 : (attr >> 3) & 7) + bright);
           });
         },
         nullptr, nullptr, "BitBtn3"},
        {"Button1", {},
         [this] {
           EXPECT_FALSE(printer->isVisible());
           EXPECT_FALSE(Printer().Attached) << "the printer stays attached";
         }},
    };
  }

  // --- The console window ---------------------------------------------------------------
  ConsoleDevice& Console() { return Main().Emu().Zx().Devices->Console; }
  ui::TConsoleOutForm* console = nullptr;

  std::vector<WindowEffect> ConsoleEffects() {
    return {
        {"Clear",
         [this] {
           // A program writes a line: it shows in the input box.
           ASSERT_TRUE(CommandFrom(console, "OUT 1259,0: OUT 1515,72: OUT 1515,73"));
           ASSERT_TRUE(WaitFor([&] { return console->InputBox()->text() == "HI"; }, 2000))
               << console->InputBox()->text().toStdString();
         },
         [this] {
           EXPECT_EQ(console->InputBox()->text(), QString());
           // The program reads blanks where the line was.
           ASSERT_TRUE(CommandFrom(console, "OUT 1259,0: LET c=IN 1515"));
           EXPECT_EQ(basic::GetVariableValueText(M(), "c"), "32");
         }},
        {"Button1",
         [this] {
           ASSERT_TRUE(CommandFrom(console, "OUT 1259,0: OUT 1515,79: OUT 1515,75: OUT 1259,255"));
           ASSERT_TRUE(WaitFor([&] { return console->LogBox()->toPlainText() == "OK"; }, 2000))
               << console->LogBox()->toPlainText().toStdString();
         },
         [this] {
           EXPECT_EQ(console->LogBox()->toPlainText(), QString());
           EXPECT_TRUE(Console().Log.empty());
         }},
    };
  }

  // --- The tape image builder -----------------------------------------------------------
  TapeList& Tape() { return Main().Emu().Zx().Tapes; }
  ui::TTapeWindow* tape = nullptr;
  std::vector<TTapeEntry> entriesBefore;
  bool wasOn = false;

  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < tape->List()->topLevelItemCount(); ++i)
      rows.push_back(tape->List()->topLevelItem(i)->text(1).toStdString());
    return rows;
  }
  // A row clicked; the entries as they are then kept.
  void SelectRow(int row) {
    QTreeWidgetItem* item = tape->List()->topLevelItem(row);
    ASSERT_TRUE(item) << row;
    QTest::mouseClick(tape->List()->viewport(), Qt::LeftButton, {}, tape->List()->visualItemRect(item).center());
    ASSERT_EQ(tape->Selected(), std::optional<size_t>(static_cast<size_t>(row)));
    entriesBefore = Tape().TapeEntries;
  }
  static bool Holds(const TTapeEntry& entry, std::string_view bytes) {
    return std::search(entry.begin(), entry.end(), bytes.begin(), bytes.end(),
                       [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }) != entry.end();
  }
  bool HoldsScreen(const TTapeEntry& entry) {
    const std::string screen(M().Memory.begin() + 16384, M().Memory.begin() + 16384 + 6912);
    return Holds(entry, screen);
  }
  // The rows after the command: the rows before with one moved (a swap).
  void ExpectSwapped(size_t a, size_t b, size_t selected) {
    std::vector<TTapeEntry> expected = entriesBefore;
    std::swap(expected[a], expected[b]);
    EXPECT_EQ(Tape().TapeEntries, expected);
    EXPECT_EQ(tape->Selected(), std::optional<size_t>(selected)) << "the moved block is not selected";
  }

  std::vector<WindowEffect> TapeEffects() {
    const std::filesystem::path image = dir / "blocks.tap";
    return {
        {"Program1", {},
         [this] {
           ASSERT_EQ(Rows().size(), 1u);
           EXPECT_EQ(Rows()[0].rfind("Program: ", 0), 0u) << Rows()[0];
           EXPECT_TRUE(Holds(Tape().TapeEntries[0], "\xEAtape")) << "the program is not in the block";
         }},
        // The block loads: LOAD "" from the list takes the program back.
        {"Button5",
         [this] {
           ASSERT_TRUE(Activate());
           QTest::keyClicks(L(), "10 REM changed");
           QTest::keyClick(L(), Qt::Key_Return);
           ASSERT_TRUE(ActivateWindow(tape));
         },
         [this] {
           EXPECT_TRUE(Tape().RedirectLoad);
           EXPECT_NE(ide::ProgramListingText(M()).find("10 REM tape"), std::string::npos)
               << ide::ProgramListingText(M());
         },
         // The program changed since it was last saved.
         "M:Save changes?", nullptr, nullptr, true},
        {"Screen1", {},
         [this] {
           ASSERT_EQ(Rows().size(), 2u);
           EXPECT_NE(Rows()[1].find("CODE 16384,6912"), std::string::npos) << Rows()[1];
           EXPECT_TRUE(HoldsScreen(Tape().TapeEntries[1])) << "the screen is not in the block";
         }},
        {"Program2", {},
         [this] {
           ASSERT_EQ(Rows().size(), 3u);
           EXPECT_TRUE(Holds(Tape().TapeEntries[2], "\xEAtape"));
         },
         nullptr, nullptr, "Button1"},
        {"Screen2", {},
         [this] {
           ASSERT_EQ(Rows().size(), 4u);
           EXPECT_TRUE(HoldsScreen(Tape().TapeEntries[3]));
         },
         nullptr, nullptr, "Button1"},
        {"Button1", {},
         [] {
           QMenu* menu = OpenPopup();
           ASSERT_TRUE(menu) << "no Add menu";
           QStringList items;
           for (QAction* a : menu->actions())
             if (!a->isSeparator()) items << (a->menu() ? a->menu()->objectName() : a->objectName());
           EXPECT_EQ(items, QStringList({"FromFile1", "FromCurrent1"}));
         }},
        {"MoveUp1", [this] { SelectRow(1); }, [this] { ExpectSwapped(0, 1, 0); }},
        {"MoveDown1", [this] { SelectRow(0); }, [this] { ExpectSwapped(0, 1, 1); }},
        {"BitBtn1", {}, {}, nullptr, "MoveUp1"},
        {"BitBtn2", {}, {}, nullptr, "MoveDown1"},
        {"CopyBlock1", [this] { SelectRow(0); },
         [this] {
           EXPECT_EQ(Tape().TapeClipboard, entriesBefore[0]);
           EXPECT_EQ(Tape().TapeEntries, entriesBefore);
         }},
        {"PasteBlock1", [this] { SelectRow(2); },
         [this] {
           std::vector<TTapeEntry> expected = entriesBefore;
           expected.insert(expected.begin() + 2, Tape().TapeClipboard);
           EXPECT_EQ(Tape().TapeEntries, expected);
         }},
        {"CutBlock1", [this] { SelectRow(1); },
         [this] {
           std::vector<TTapeEntry> expected = entriesBefore;
           expected.erase(expected.begin() + 1);
           EXPECT_EQ(Tape().TapeEntries, expected);
           EXPECT_EQ(Tape().TapeClipboard, entriesBefore[1]);
           EXPECT_EQ(Rows().size(), expected.size());
         }},
        {"DeleteBlock1",
         [this] {
           SelectRow(0);
           entriesBefore.push_back(Tape().TapeClipboard);
         },
         [this] {
           const TTapeEntry clipboard = entriesBefore.back();
           entriesBefore.pop_back();
           std::vector<TTapeEntry> expected = entriesBefore;
           expected.erase(expected.begin());
           EXPECT_EQ(Tape().TapeEntries, expected);
           EXPECT_EQ(Rows().size(), expected.size());
           EXPECT_EQ(Tape().TapeClipboard, clipboard) << "Delete took the block to the clipboard";
         }},
        {"Button2", {}, {}, nullptr, "DeleteBlock1"},
        // The block's own properties (as Block > Properties).
        {"Button4", [this] { SelectRow(0); }, {}, "W:BlockProperties"},
        {"LOADMERGEVERIFYCommands1", [this] { wasOn = Tape().RedirectLoad; },
         [this] {
           EXPECT_NE(Tape().RedirectLoad, wasOn);
           tape->UpdateEnabling();
           EXPECT_EQ(tape->Item("LOADMERGEVERIFYCommands1")->isChecked(), Tape().RedirectLoad);
         }},
        {"SAVECommands1", [this] { wasOn = Tape().RedirectSave; },
         [this] {
           EXPECT_NE(Tape().RedirectSave, wasOn);
           tape->UpdateEnabling();
           EXPECT_EQ(tape->Item("SAVECommands1")->isChecked(), Tape().RedirectSave);
         }},
        {"SaveImage1", [=, this] { fileUi.dialogAnswer = {true, {image.string()}}; },
         [=, this] {
           const auto bytes = platform::ReadWholeFile(image);
           ASSERT_TRUE(bytes) << "no tape image written";
           std::vector<uint8_t> expected;
           for (const TTapeEntry& e : Tape().TapeEntries) expected.insert(expected.end(), e.begin(), e.end());
           EXPECT_EQ(*bytes, expected);
           EXPECT_FALSE(Tape().HasUnsavedEntries());
         },
         "F:Save Tape Image"},
        // Saved: emptied without a question.
        {"Button3", [this] { ASSERT_FALSE(Tape().TapeEntries.empty()); },
         [this] {
           EXPECT_TRUE(Tape().TapeEntries.empty());
           EXPECT_EQ(tape->List()->topLevelItemCount(), 0);
         }},
        {"Exit1", {}, [this] { EXPECT_FALSE(tape->isVisible()); }},
    };
  }

  // --- The assembler --------------------------------------------------------------------
  ui::TASMEditorWindow* assembler = nullptr;
  AsmText linesBefore;
  int tabsBefore = 0;

  asmedit::TAsmFile& AsmFile() { return *assembler->Current(); }
  void AsmKeys(Qt::Key key, int count, Qt::KeyboardModifiers mods = {}) {
    for (int i = 0; i < count; ++i) QTest::keyClick(assembler->View(), key, mods);
  }

  std::vector<WindowEffect> AssemblerEffects() {
    return {
        // "LOOP" of the second line, selected with the keys.
        {"Copy1",
         [this] {
           AsmKeys(Qt::Key_Up, 2);
           AsmKeys(Qt::Key_Home, 1);
           AsmKeys(Qt::Key_Right, 4, Qt::ShiftModifier);
           QApplication::clipboard()->clear();
           linesBefore = AsmFile().Lines;
         },
         [this] {
           EXPECT_EQ(Clipboard(), "LOOP");
           EXPECT_EQ(AsmFile().Lines, linesBefore);
         }},
        // The third line's text, selected.
        {"Cut1",
         [this] {
           AsmKeys(Qt::Key_Down, 1);
           AsmKeys(Qt::Key_Home, 1);
           AsmKeys(Qt::Key_Right, 5, Qt::ShiftModifier);
           QApplication::clipboard()->clear();
         },
         [this] {
           EXPECT_EQ(Clipboard(), "  RET");
           ASSERT_GE(AsmFile().Lines.size(), 3u);
           EXPECT_EQ(AsmFile().Lines[2], "");
           EXPECT_TRUE(AsmFile().Modified);
         }},
        // Back as a line of its own above the cursor's.
        {"Paste1", [this] { linesBefore = AsmFile().Lines; },
         [this] {
           AsmText expected = linesBefore;
           expected.insert(expected.begin() + 2, "  RET");
           EXPECT_EQ(AsmFile().Lines, expected);
         }},
        {"ToMemory1",
         [this] {
           std::fill(M().Memory.begin() + 40000, M().Memory.begin() + 40003, uint8_t{0});
         },
         [this] {
           EXPECT_EQ(std::vector<uint8_t>(M().Memory.begin() + 40000, M().Memory.begin() + 40003),
                     (std::vector<uint8_t>{0x3E, 42, 0xC9}));
           const auto& symbols = assembler->AsmSymbolList();
           EXPECT_NE(std::find_if(symbols.begin(), symbols.end(),
                                  [](const std::string& s) { return s.find("LOOP") != std::string::npos; }),
                     symbols.end())
               << ::testing::PrintToString(symbols);
         },
         "M:Assembly Completed"},
        {"SymbolBrowser1", [this] { wasOn = assembler->SymbolBrowser()->isVisible(); },
         [this] {
           EXPECT_NE(assembler->SymbolBrowser()->isVisible(), wasOn);
           EXPECT_EQ(settings.Opt_AsmLabelList, !wasOn);
         }},
        {"StatusBar1", [this] { wasOn = assembler->statusBar()->isVisible(); },
         [this] {
           EXPECT_NE(assembler->statusBar()->isVisible(), wasOn);
           EXPECT_EQ(settings.Opt_AsmStatusBar, !wasOn);
         }},
        {"New1", [this] { tabsBefore = assembler->TabCount(); },
         [this] {
           ASSERT_EQ(assembler->TabCount(), tabsBefore + 1);
           EXPECT_EQ(assembler->CurrentIndex(), tabsBefore);
           EXPECT_EQ(AsmFile().FileName, "Untitled2.asm");
           EXPECT_FALSE(AsmFile().HasText());
           EXPECT_EQ(assembler->TabBar()->tabText(tabsBefore), "Untitled2");
         }},
        // The new, untouched tab goes without a question.
        {"Close1", [this] { tabsBefore = assembler->TabCount(); },
         [this] {
           ASSERT_EQ(assembler->TabCount(), tabsBefore - 1);
           EXPECT_EQ(AsmFile().FileName, "Untitled1.asm");
           EXPECT_EQ(assembler->TabBar()->count(), tabsBefore - 1);
         }},
        {"Contents1", {}, {}, nullptr, nullptr, nullptr, false, true},
        {"Quit1", {}, [this] { EXPECT_FALSE(assembler->isVisible()); }},
    };
  }

  // --- The display window ---------------------------------------------------------------
  QRect imageBefore;
  QPoint keywordAt;

  // The line the ROM edits (an INPUT's, while a program waits there).
  std::string EditLine() {
    const basic::EditLineSpan span = basic::GetEditLineSpan(M());
    return std::string(M().Memory.begin() + span.start, M().Memory.begin() + std::max(span.start, span.end));
  }
  bool EditLineIs(const std::string& text) {
    return WaitFor([&] { return EditLine() == text; }, 2000);
  }
  // A key pressed on the display and held until the ROM has taken it.
  void DisplayKey(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyPress(&Display(), key, mods);
    WaitFor([&] { return KeyTaken(); }, 30000);
    QTest::keyRelease(&Display(), key, mods);
  }
  bool WaitingAtInput() {
    return WaitFor([&] { return M().CPU.Running && (M().GetByte(sysvar::FLAGX) & 0x20) && M().TypedChars.empty(); },
                   5000);
  }
  // A key on the display ends what runs: Escape BREAKs the program, a
  // space ends the command's PAUSE.
  void EndRun(Qt::Key key) {
    ModalAnswers report;
    const int returns = Main().EditorReturns;
    DisplayKey(key);
    ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 5000)) << "still running";
    ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget(); }, 2000));
    ASSERT_TRUE(ActivateWindow(&Display()));
  }
  // The token popup opened by a right click on a keyword of the edit line:
  // the command running, RND on the bottom line.
  void RightClickKeyword() {
    QWidget* image = Display().findChild<QWidget*>(QStringLiteral("DisplayIMG"));
    ASSERT_TRUE(image);
    QTest::mouseClick(image, Qt::RightButton, {}, keywordAt);
  }
  void FindKeyword() {
    const QRect r = Display().ImageRect();
    const double fx = r.width() / 320.0, fy = r.height() / 240.0;
    for (int column = 0; column < 32; ++column) {
      const QPoint at(static_cast<int>((32 + column * 8 + 4) * fx), static_cast<int>((24 + 23 * 8 + 4) * fy));
      if (Display().PrepareTokenPopup(at.x(), at.y()) &&
          Display().TokenPopup()->actions().front()->text() == QStringLiteral("RND")) {
        keywordAt = at;
        return;
      }
    }
    FAIL() << "no RND on the bottom line";
  }
  bool ImageSizeIs(QSize size) {
    return WaitFor([&] { return Display().ImageRect().size() == size; }, 2000);
  }

  std::vector<WindowEffect> DisplayEffects() {
    return {
        // The program waits at INPUT: "abc" typed and "bc" selected with the keys.
        {"Copy1",
         [this] {
           Choose("Run2");
           ASSERT_TRUE(WaitingAtInput()) << "the program does not wait at INPUT";
           ASSERT_TRUE(ActivateWindow(&Display()));
           for (Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_C}) DisplayKey(key);
           ASSERT_TRUE(EditLineIs("\"abc\"")) << EditLine();
           for (int i = 0; i < 2; ++i) DisplayKey(Qt::Key_Left, Qt::ShiftModifier);
           QApplication::clipboard()->clear();
         },
         [this] {
           EXPECT_EQ(Clipboard(), "bc");
           EXPECT_EQ(EditLine(), "\"abc\"");
         }},
        {"Cut1", [] { QApplication::clipboard()->clear(); },
         [this] {
           EXPECT_EQ(Clipboard(), "bc");
           EXPECT_TRUE(EditLineIs("\"a\"")) << EditLine();
         }},
        {"Paste1", [] { QApplication::clipboard()->setText(QStringLiteral("xyz")); },
         [this] { EXPECT_TRUE(EditLineIs("\"axyz\"")) << EditLine(); }},
        // Nothing selected: the whole line goes.
        {"Delete1", {},
         [this] {
           EXPECT_TRUE(EditLineIs("")) << EditLine();
           EXPECT_TRUE(M().ProgramActive) << "the INPUT ended";
         }},
        // A command runs with RND in the edit line: its popup.
        {"Token1",
         [this] {
           EndRun(Qt::Key_Escape);
           ASSERT_TRUE(Activate());
           QTest::keyClick(L(), Qt::Key_End, Qt::ControlModifier);
           ASSERT_TRUE(EnterCommand("PAUSE 0: PRINT RND"));
           ASSERT_TRUE(ActivateWindow(&Display()));
           FindKeyword();
         },
         [this] { EXPECT_EQ(Display().TokenPopup()->actions().front()->text(), QStringLiteral("RND")); }, nullptr,
         nullptr, nullptr, false, true},
        {"Help2", {},
         [this] {
           auto* help = App().MadeAs<ui::THelpWindow>(QStringLiteral("HelpWindow"));
           EXPECT_EQ(help ? help->CurrentPage() : QString(), QString::fromStdString(ide::KeywordHelpPage("RND")));
         },
         "W:HelpWindow", nullptr, nullptr, false, false, [this] { RightClickKeyword(); }},
        // It would rewrite the line the ROM runs.
        {"Detokenise1", {}, {}, nullptr, nullptr, nullptr, false, true},
        {"FullSpeed1",
         [this] {
           EndRun(Qt::Key_Space);
           wasOn = M().FastMode != 0;
         },
         [this] { EXPECT_NE(M().FastMode != 0, wasOn); }},
        {"N200640x4801", {}, [this] { EXPECT_TRUE(ImageSizeIs({640, 480})) << Display().ImageRect().width(); }},
        {"N3001", {}, [this] { EXPECT_TRUE(ImageSizeIs({960, 720})) << Display().ImageRect().width(); }},
        {"N4001", {}, [this] { EXPECT_TRUE(ImageSizeIs({1280, 960})) << Display().ImageRect().width(); }},
        // Larger than the screen: as large as it allows.
        {"N6001920x14401", {},
         [this] {
           EXPECT_TRUE(WaitFor([&] { return Display().ImageRect().width() > 1280; }, 2000))
               << Display().ImageRect().width();
           EXPECT_TRUE(Display().screen()->availableGeometry().contains(Display().frameGeometry()));
         }},
        {"N100320x2401", {}, [this] { EXPECT_TRUE(ImageSizeIs({320, 240})) << Display().ImageRect().width(); }},
        {"Force11Aspect1",
         [this] {
           // A window wider than the picture: the image is fitted to it.
           wasOn = settings.Opt_MaintainAspect;
           const QRect narrow = Display().ImageRect();
           Display().resize(Display().width() + 200, Display().height());
           WaitFor([&] { return Display().ImageRect() != narrow; }, 30000);
           imageBefore = Display().ImageRect();
         },
         [this] {
           EXPECT_NE(settings.Opt_MaintainAspect, wasOn);
           EXPECT_TRUE(WaitFor([&] { return Display().ImageRect() != imageBefore; }, 2000))
               << "the picture kept its shape";
         }},
        {"Close1", {}, [this] { EXPECT_FALSE(Display().isVisible()); }},
    };
  }

  // --- The UDG editor -------------------------------------------------------------------
  ui::TUDGWindow* udg = nullptr;
  using Picture = std::vector<std::vector<bool>>;  // rows of pixels
  Picture pictureBefore;
  std::vector<uint8_t> bytesBefore;
  int countBefore = 0;

  graphics::UdgSet& Set() { return udg->Set; }
  std::vector<uint8_t> GraphicBytes(int g) {
    const uint8_t* p = Set().GraphicData(g);
    return std::vector<uint8_t>(p, p + Set().GraphicSize());
  }
  // The current graphic's picture, or the grid's.
  Picture PictureOf(bool grid) {
    const graphics::UdgSet& s = Set();
    const int gw = grid ? s.GridWidth : 1, gh = grid ? s.GridHeight : 1, w = 8 * s.GraphicWidth, h = s.GraphicHeight;
    Picture p(static_cast<size_t>(gh * h), std::vector<bool>(static_cast<size_t>(gw * w)));
    for (int r = 0; r < gh; ++r)
      for (int c = 0; c < gw; ++c)
        if (const int g = grid ? s.CellGraphic(r * gw + c) : s.CurrentGraphic)
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p[static_cast<size_t>(r * h + y)][static_cast<size_t>(c * w + x)] = s.Pixel(g, x, y);
    return p;
  }
  static bool Blank(const Picture& p) {
    return std::all_of(p.begin(), p.end(), [](const auto& row) { return std::find(row.begin(), row.end(), true) == row.end(); });
  }
  // What each transform makes of a picture (shifts wrap around).
  static Picture Transformed(const Picture& p, graphics::UdgSet::Transform t) {
    using T = graphics::UdgSet::Transform;
    const int h = static_cast<int>(p.size()), w = static_cast<int>(p[0].size());
    const bool turned = t == T::RotateLeft || t == T::RotateRight;
    Picture out(static_cast<size_t>(turned ? w : h), std::vector<bool>(static_cast<size_t>(turned ? h : w)));
    for (int y = 0; y < static_cast<int>(out.size()); ++y)
      for (int x = 0; x < static_cast<int>(out[0].size()); ++x) {
        const auto at = [&](int sx, int sy) -> bool { return p[static_cast<size_t>(sy)][static_cast<size_t>(sx)]; };
        bool v = false;
        switch (t) {
          case T::Clear: v = false; break;
          case T::Invert: v = !at(x, y); break;
          case T::FlipH: v = at(w - 1 - x, y); break;
          case T::FlipV: v = at(x, h - 1 - y); break;
          case T::RotateLeft: v = at(w - 1 - y, x); break;
          case T::RotateRight: v = at(y, h - 1 - x); break;
          case T::ShiftLeft: v = at((x + 1) % w, y); break;
          case T::ShiftRight: v = at((x + w - 1) % w, y); break;
          case T::ShiftUp: v = at(x, (y + 1) % h); break;
          case T::ShiftDown: v = at(x, (y + h - 1) % h); break;
        }
        out[static_cast<size_t>(y)][static_cast<size_t>(x)] = v;
      }
    return out;
  }
  // Edit > Grid > Setup, answered with a grid of 2 x 2 as the user types it.
  void GridOfFour() {
    if (Set().GridWidth == 2 && Set().GridHeight == 2) return;
    ModalAnswers answers([](QWidget* w) {
      auto* dialog = qobject_cast<ui::TGridSetUpWindow*>(w);
      if (!dialog) return;
      for (int box : {graphics::kBoxWidth, graphics::kBoxHeight}) {
        dialog->Box(box)->selectAll();
        QTest::keyClicks(dialog->Box(box), "2");
      }
      QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    QAction* setup = udg->Item(QStringLiteral("Setup1"));
    for (QMenu* m : MenusOf(setup)) emit m->aboutToShow();
    setup->trigger();
    ASSERT_EQ(answers.Seen, std::vector<std::string>{"GridSetUpWindow"});
    ASSERT_EQ(std::pair(Set().GridWidth, Set().GridHeight), std::pair(2, 2));
  }
  // A graphic chosen with a click on it in the strip.
  void ClickGraphic(int g) {
    const platform::TFastDIB& strip = udg->StripImage()->Bitmap;
    for (int y = 0; y < strip.Height(); ++y)
      for (int x = 0; x < strip.Width(); ++x)
        if (graphics::StripIndexAt(Set(), x, y) == g - 1) {
          QTest::mouseClick(udg->StripImage(), Qt::LeftButton, {}, QPoint(x + 2, y + 2));
          ASSERT_EQ(Set().CurrentGraphic, g);
          return;
        }
    FAIL() << "graphic " << g << " is not in the strip";
  }

  // The transforms of the current graphic (grid false) or of the grid, each
  // as the menu item and as the button, the clearing ones last.
  void AddTransforms(std::vector<WindowEffect>& e, bool grid) {
    using T = graphics::UdgSet::Transform;
    static const char* const kItems[2][10] = {
        {"Clear1", "Invert1", "Horizontal1", "Vertical1", "N901", "N90Right1", "Left1", "Right1", "Up1", "Down1"},
        {"Clear2", "Invert2", "Horizontal2", "Vertical2", "N90Left1", "N90Right2", "Left2", "Right2", "Up2", "Down2"}};
    static const char* const kButtons[2][10] = {
        {"SpeedButton6", "SpeedButton5", "SpeedButton3", "SpeedButton4", "SpeedButton1", "SpeedButton2",
         "SpeedButton7", "SpeedButton8", "SpeedButton9", "SpeedButton10"},
        {"SpeedButton11", "SpeedButton12", "SpeedButton13", "SpeedButton14", "SpeedButton15", "SpeedButton16",
         "SpeedButton17", "SpeedButton18", "SpeedButton19", "SpeedButton20"}};
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}) {
      const T t = static_cast<T>(i);
      e.push_back({kItems[grid][i],
                   [=, this] {
                     if (grid) GridOfFour();
                     // Something to clear: an earlier clearing undone (Ctrl+Z).
                     if (t == T::Clear && Blank(PictureOf(grid))) QTest::keyClick(udg, Qt::Key_Z, Qt::ControlModifier);
                     pictureBefore = PictureOf(grid);
                     ASSERT_FALSE(Blank(pictureBefore));
                   },
                   [=, this] { EXPECT_EQ(PictureOf(grid), Transformed(pictureBefore, t)); }});
      if (t == T::Clear && !grid)
        e.push_back({"Undo1", {}, [this] { EXPECT_EQ(PictureOf(false), pictureBefore) << "not as before Clear"; }});
      e.push_back({kButtons[grid][i], {}, {}, nullptr, kItems[grid][i]});
    }
  }

  std::vector<WindowEffect> UdgEffects() {
    // The ROM's letter F: no transform leaves it as it is.
    const uint8_t* romF = M().Rom48Image.data() + 0x3D00 + ('F' - 32) * 8;
    std::vector<WindowEffect> e = {
        {"FromUDGs1",
         [this] { ASSERT_TRUE(CommandFrom(udg, "FOR i=0 TO 7: POKE USR \"a\"+i,PEEK (15616+38*8+i): NEXT i")); },
         [=, this] {
           EXPECT_EQ(Set().GraphicCount, 21);
           EXPECT_EQ(GraphicBytes(1), std::vector<uint8_t>(romF, romF + 8));
           EXPECT_EQ(Set().CurrentGraphic, 1);
         }},
    };
    AddTransforms(e, false);
    AddTransforms(e, true);
    const std::vector<WindowEffect> more = {
        {"Fill1", [this] { ClickGraphic(7); },
         [this] {
           EXPECT_EQ(Set().GridCells, std::vector<uint16_t>(4, 7));
         }},
        {"Copy1", [this] { ClickGraphic(2); },
         [this] {
           EXPECT_TRUE(Set().CopyValid);
           EXPECT_EQ(Set().CopyBuffer, GraphicBytes(2));
         }},
        {"Paste1", [this] { ClickGraphic(5); }, [this] { EXPECT_EQ(GraphicBytes(5), Set().CopyBuffer); }},
        {"Insertnew1",
         [this] {
           countBefore = Set().GraphicCount;
           bytesBefore = GraphicBytes(5);
         },
         [this] {
           EXPECT_EQ(Set().GraphicCount, countBefore + 1);
           EXPECT_EQ(GraphicBytes(5), std::vector<uint8_t>(8, 0));
           EXPECT_EQ(GraphicBytes(6), bytesBefore) << "the graphics after did not move up";
         }},
        {"Delete1", [this] { countBefore = Set().GraphicCount; },
         [this] {
           EXPECT_EQ(Set().GraphicCount, countBefore - 1);
           EXPECT_EQ(GraphicBytes(5), bytesBefore);
         }},
        {"Cut1",
         [this] {
           countBefore = Set().GraphicCount;
           bytesBefore = GraphicBytes(6);
         },
         [this] {
           EXPECT_EQ(Set().GraphicCount, countBefore - 1);
           EXPECT_EQ(Set().CopyBuffer, GraphicBytes(2)) << "the clipboard is not the graphic cut";
           EXPECT_EQ(GraphicBytes(5), bytesBefore);
         }},
        // Two frames of the animation ("a" adds the graphic shown): the preview.
        {"SpeedButton21",
         [this] {
           for (int i = 0; i < 2; ++i) QTest::keyClick(udg, Qt::Key_A);
           ASSERT_EQ(Set().FrameCount(), 2);
         },
         {}, "W:AnimPreviewWindow"},
        {"FromCurrentCHARS1", {},
         [=, this] {
           EXPECT_EQ(Set().GraphicCount, 96);
           EXPECT_EQ(Set().Address, 15616);
           EXPECT_EQ(GraphicBytes('F' - 32 + 1), std::vector<uint8_t>(romF, romF + 8));
         }},
        {"Animator1", {}, {}, nullptr, nullptr, nullptr, false, true},
        {"Exit1", {}, [this] { EXPECT_FALSE(udg->isVisible()); }},
    };
    e.insert(e.end(), more.begin(), more.end());
    return e;
  }

  // --- The paint program ----------------------------------------------------------------
  ui::TScrPaintForm* paint = nullptr;
  graphics::ScreenBytes shownBefore{};
  std::vector<uint8_t> selectedBefore;
  int area = 0, zoomBefore = 0, imagesBefore = 0, fresh = 0;
  std::filesystem::path recentExpected;

  graphics::ScrPaint& P() { return paint->Paint(); }
  graphics::TScrImage& Img() { return P().CurrentImage(); }
  QWidget* Port() { return paint->ViewArea()->viewport(); }
  // The view's point over an image pixel.
  QPoint At(int x, int y) { return PaintViewPoint(*paint, x, y); }
  void Drag(int x0, int y0, int x1, int y1) {
    QTest::mousePress(Port(), Qt::LeftButton, {}, At(x0, y0));
    QTest::mouseMove(Port(), At(x1, y1));
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, At(x1, y1));
  }
  void ClickAt(int x, int y) { Drag(x, y, x, y); }
  // A tool chosen with a click on its button (not on its menu's arrow).
  void Tool(int n) {
    QToolButton* b = paint->ToolButton(n);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
    ASSERT_TRUE(b->isChecked()) << n;
  }
  // A command of the window given in a set-up, from its menu.
  void Do(const char* name) {
    paint->OnEnterMenuLoop();
    QAction* a = paint->Action(QString::fromLatin1(name));
    ASSERT_TRUE(a && a->isEnabled()) << name;
    a->trigger();
  }
  void DropSelection() {
    if (Img().HasSelection) Do("Selectnone1");
  }
  // The picture as the user sees it: the image with its selection.
  graphics::ScreenBytes Seen() {
    graphics::ScreenBytes b;
    P().PackScreenBytes(P().CurrentTab, b);
    return b;
  }
  bool Ink(int x, int y) { return ScreenPixel(Seen().data(), x, y); }
  // A point of the bottom rows no command has touched yet.
  graphics::Point Fresh() {
    ++fresh;
    return {4 + 6 * (fresh % 40), 186 - 3 * (fresh / 40)};
  }
  // A new rectangle selected with the Select tool, over the filled
  // rectangle's corner; each one a size of its own.
  void SelectArea() {
    DropSelection();
    Tool(8);
    ++area;
    Drag(56, 96, 70 + area, 110 + area);
    ASSERT_TRUE(Img().HasSelection);
    selectedBefore = Img().SelPixels;
    ASSERT_NE(std::count(selectedBefore.begin(), selectedBefore.end(), 1), 0) << "no ink selected";
  }
  bool RegionBlank(int x0, int y0, int w, int h) {
    const graphics::ScreenBytes b = Seen();
    for (int x = x0; x < x0 + w; ++x)
      for (int y = y0; y < y0 + h; ++y)
        if (ScreenPixel(b.data(), x, y)) return false;
    return true;
  }
  // Cells with more ink than paper.
  int InkyCells() {
    const graphics::ScreenBytes b = Seen();
    int cells = 0;
    for (int c = 0; c < 32; ++c)
      for (int r = 0; r < 24; ++r) {
        int ink = 0;
        for (int x = 0; x < 8; ++x)
          for (int y = 0; y < 8; ++y) ink += ScreenPixel(b.data(), c * 8 + x, r * 8 + y);
        cells += ink > 32;
      }
    return cells;
  }
  std::vector<uint8_t> ScreenMemory() {
    return std::vector<uint8_t>(M().Memory.begin() + 16384, M().Memory.begin() + 16384 + 6912);
  }
  static std::vector<uint8_t> Bytes(const graphics::ScreenBytes& b) { return std::vector<uint8_t>(b.begin(), b.end()); }
  // A picture transformed as each image command has it.
  static bool Moved(const graphics::ScreenBytes& before, const graphics::ScreenBytes& after,
                    const std::function<std::pair<int, int>(int, int)>& from) {
    for (int x = 0; x < 256; ++x)
      for (int y = 0; y < 192; ++y) {
        const auto [fx, fy] = from(x, y);
        if (ScreenPixel(after.data(), x, y) != ScreenPixel(before.data(), fx, fy)) return false;
      }
    return true;
  }
  static uint8_t Swapped(uint8_t a) { return static_cast<uint8_t>((a & 0xC0) | ((a >> 3) & 7) | ((a & 7) << 3)); }
  bool AnyAttr(uint8_t bits) {
    const graphics::ScreenBytes b = Seen();
    return std::any_of(b.begin() + 6144, b.end(), [&](uint8_t a) { return a & bits; });
  }
  // A click on the colour panel (x, y of the panel).
  void ColourPanel(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(paint->ColourPanel(), button, {}, QPoint(x, y));
  }
  // A toggle of the view, its menu item and its bar button agreeing.
  WindowEffect Toggle(const char* item, std::function<bool()> state) {
    return {item, [=, this] { wasOn = state(); }, [=, this] { EXPECT_NE(state(), wasOn); }};
  }

  // The pointer over the view, as the settings keep it.
  WindowEffect Pointer(const char* item, int image) {
    return {item, [=, this] { ASSERT_NE(paint->Tools().MouseImage, image); },
            [=, this] {
              EXPECT_EQ(paint->Tools().MouseImage, image);
              EXPECT_EQ(settings.Opt_MouseImage, image);
            }};
  }

  std::vector<WindowEffect> PaintEffects() {
    std::vector<WindowEffect> e = {
        // --- The tools, each chosen and used once ---
        {"ToolButton1", [this] { Tool(8); },
         [this] {
           const graphics::Point p = Fresh();
           ClickAt(p.X, p.Y);
           EXPECT_TRUE(Ink(p.X, p.Y)) << "the pen drew nothing";
           EXPECT_FALSE(Img().HasSelection);
         }},
        {"ToolButton4", {},
         [this] {
           Drag(20, 170, 40, 170);
           for (int x = 20; x <= 40; ++x) EXPECT_TRUE(Ink(x, 170)) << x;
         }},
        {"ToolButton6", {},
         [this] {
           Drag(60, 100, 80, 120);
           EXPECT_TRUE(Ink(60, 100));
           EXPECT_TRUE(Ink(70, 110)) << "not filled";
         }},
        {"Filled1", {},
         [this] {
           EXPECT_FALSE(P().Filled);
           Drag(90, 100, 110, 120);
           EXPECT_TRUE(Ink(90, 100));
           EXPECT_FALSE(Ink(100, 110)) << "filled";
         },
         nullptr, nullptr, "ToolButton6"},
        // The last of the two turned off: the other comes back on.
        {"DrawOutline1", {},
         [this] {
           EXPECT_FALSE(P().DrawOutline);
           EXPECT_TRUE(P().Filled);
         },
         nullptr, nullptr, "ToolButton6"},
        // INK 2 chosen on the colour panel.
        {"ToolButton5", [this] { ColourPanel(5, 2 * 15 + 5); },
         [this] {
           ClickAt(130, 50);
           EXPECT_EQ(Seen()[6144 + 6 * 32 + 16] & 7, 2) << "the cell's INK";
           EXPECT_FALSE(Ink(130, 50)) << "a pixel was drawn";
         }},
        {"ToolButton8",
         [this] {
           ColourPanel(5, 5);
           DropSelection();
         },
         [this] {
           Drag(150, 40, 170, 60);
           ASSERT_TRUE(Img().HasSelection);
           EXPECT_EQ(std::tuple(Img().SelX, Img().SelY, Img().SelWidth, Img().SelHeight), std::tuple(150, 40, 20, 20));
         }},
        {"Select1",
         [this] {
           DropSelection();
           Tool(1);
         },
         [this] {
           EXPECT_TRUE(paint->ToolButton(8)->isChecked());
           Drag(150, 40, 170, 60);
           EXPECT_TRUE(Img().HasSelection);
         },
         nullptr, nullptr, "ToolButton8"},
        // The whole picture moves with the drag.
        {"ToolButton12",
         [this] {
           DropSelection();
           Tool(1);
           ClickAt(200, 20);
           ASSERT_FALSE(Ink(205, 20));
         },
         [this] {
           Drag(100, 80, 105, 80);
           EXPECT_TRUE(Ink(205, 20));
           EXPECT_FALSE(Ink(200, 20));
         }},
        // A click places the text: the Create Text window comes.
        {"ToolButton7", {},
         [this] {
           ClickAt(50, 60);
           ui::TForm* text = App().Made(QStringLiteral("TextForm"));
           EXPECT_TRUE(text && WaitFor([&] { return text->isVisible(); }, 2000)) << "no text window";
           if (text) text->close();
         }},
        {"ToolButton2", {},
         [this] {
           ClickAt(250, 186);
           EXPECT_TRUE(Ink(250, 186));
           EXPECT_TRUE(Ink(230, 150)) << "not filled";
         }},
        // --- Undo and Redo of the fill ---
        {"Undo1", {}, [this] { EXPECT_FALSE(Ink(230, 150)); }},
        {"Redo1", {}, [this] { EXPECT_TRUE(Ink(230, 150)); }},
        {"SpeedUndo", {}, {}, nullptr, "Undo1"},
        {"SpeedRedo", {}, {}, nullptr, "Redo1"},
        // --- Selections, the fill undone (Ctrl+Z) ---
        {"Selectall1",
         [this] {
           QTest::keyClick(paint, Qt::Key_Z, Qt::ControlModifier);
           ASSERT_FALSE(Ink(230, 150));
           shownBefore = Seen();
         },
         [this] {
           ASSERT_TRUE(Img().HasSelection);
           EXPECT_EQ(std::tuple(Img().SelX, Img().SelY, Img().SelWidth, Img().SelHeight), std::tuple(0, 0, 256, 192));
         }},
        {"Selectnone1", {},
         [this] {
           EXPECT_FALSE(Img().HasSelection);
           EXPECT_EQ(Bytes(graphics::ScreenBytesOf(Img())), Bytes(shownBefore)) << "the picture is not whole again";
         }},
        {"Copy1",
         [this] {
           SelectArea();
           shownBefore = Seen();
         },
         [this] {
           EXPECT_TRUE(P().ClipHasData);
           EXPECT_EQ(std::pair(P().ClipWidth, P().ClipHeight), std::pair(Img().SelWidth, Img().SelHeight));
           EXPECT_EQ(P().ClipPixels, selectedBefore);
           EXPECT_EQ(Bytes(Seen()), Bytes(shownBefore));
         }},
        {"SpeedCopy", {}, {}, nullptr, "Copy1"},
        {"Cut1", [this] { SelectArea(); },
         [this] {
           EXPECT_EQ(P().ClipPixels, selectedBefore);
           EXPECT_EQ(P().ClipWidth, 14 + area);
           EXPECT_FALSE(Img().HasSelection);
           EXPECT_TRUE(RegionBlank(56, 96, 14 + area, 14 + area)) << "the cut part is still there";
         }},
        {"SpeedCut", {}, {}, nullptr, "Cut1"},
        {"Paste1", [this] { DropSelection(); },
         [this] {
           ASSERT_TRUE(Img().HasSelection);
           EXPECT_EQ(Img().SelPixels, P().ClipPixels);
           EXPECT_EQ(Img().SelWidth, P().ClipWidth);
         }},
        {"SpeedPaste", {}, {}, nullptr, "Paste1"},
        // Only the clipboard's ink is pasted.
        {"PasteTransparent1", [this] { DropSelection(); },
         [this] {
           ASSERT_TRUE(Img().HasSelection);
           EXPECT_EQ(Img().SelMask, Img().SelPixels);
           EXPECT_NE(std::count(Img().SelMask.begin(), Img().SelMask.end(), 0), 0);
         }},
        {"Clear1",
         [this] {
           // The filled rectangle drawn again under the selection.
           DropSelection();
           Tool(6);
           Drag(60, 100, 80, 120);
           SelectArea();
         },
         [this] {
           EXPECT_FALSE(Img().HasSelection);
           EXPECT_TRUE(RegionBlank(56, 96, 14 + area, 14 + area));
         }},
        {"SpeedClear", {}, {}, nullptr, "Clear1"},
        {"Expand1",
         [this] {
           DropSelection();
           Tool(6);
           Drag(60, 100, 80, 120);
           SelectArea();
         },
         [this] {
           EXPECT_EQ(std::pair(Img().SelX, Img().SelWidth), std::pair(55, 16 + area));
           EXPECT_EQ(std::pair(Img().SelY, Img().SelHeight), std::pair(95, 16 + area));
         }},
        {"Shrink1", [this] { selectedBefore = Img().SelMask; },
         [this] {
           EXPECT_LT(std::count(Img().SelMask.begin(), Img().SelMask.end(), 1),
                     std::count(selectedBefore.begin(), selectedBefore.end(), 1));
         }},
        {"Maketransparent1", [this] { SelectArea(); },
         [this] {
           EXPECT_EQ(Img().SelMask, Img().SelPixels);
           EXPECT_NE(std::count(Img().SelMask.begin(), Img().SelMask.end(), 0), 0);
         }},
        {"ShowMarquee1", [this] { wasOn = P().ShowMarquee; }, [this] { EXPECT_NE(P().ShowMarquee, wasOn); }},
        {"Saveas1", [this] { fileUi.dialogAnswer = {true, {(dir / "part.tvl").string()}}; },
         [this] {
           std::error_code ec;
           EXPECT_GT(std::filesystem::file_size(dir / "part.tvl", ec), 0u) << "no selection file";
         },
         "F:Save Selection as..."},
        {"Copybitmap1",
         [this] {
           DropSelection();
           QApplication::clipboard()->clear();
         },
         [this] {
           const QImage copied = QApplication::clipboard()->image();
           ASSERT_EQ(copied.size(), QSize(256, 192));
           const graphics::ScreenBytes b = Seen();
           int wrong = 0;
           for (int y = 0; y < 192; ++y)
             for (int x = 0; x < 256; ++x) {
               const uint8_t attr = ScreenAttr(b.data(), x, y);
               const int colour = (ScreenPixel(b.data(), x, y) ? attr & 7 : (attr >> 3) & 7) + (attr & 0x40 ? 8 : 0);
               wrong += (copied.pixel(x, y) & 0xFFFFFF) != (P().Palette[static_cast<size_t>(colour)] & 0xFFFFFF);
             }
           EXPECT_EQ(wrong, 0);
         }},
        // The picture on the clipboard goes to the importer.
        {"Pastebitmap1", [] { ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasImage()); }, {},
         "W:BMPImportForm"},
        // --- How strokes paint ---
        // Attributes only: a stroke draws no pixel (then back to both).
        {"Pixels1", [this] { Tool(1); },
         [this] {
           EXPECT_EQ(P().PaintMode, 0);
           const graphics::Point p = Fresh();
           ClickAt(p.X, p.Y);
           EXPECT_FALSE(Ink(p.X, p.Y));
           Do("Pixels1");
         }},
        // INK left out on the mask panel first.
        {"All1",
         [this] {
           QTest::mouseClick(paint->MaskPanel(), Qt::LeftButton, {}, QPoint(5, 5));
           ASSERT_EQ(P().AttrMask, 14);
         },
         [this] { EXPECT_EQ(P().AttrMask, 15); }},
    };
    const struct {
      const char* item;
      uint8_t bit;
    } masks[] = {{"Ink1", 1}, {"Paper1", 2}, {"Bright1", 4}, {"Flash1", 8}};
    for (const auto& m : masks)
      e.push_back({m.item, [this] { countBefore = P().AttrMask; },
                   [=, this] { EXPECT_EQ(P().AttrMask, countBefore ^ m.bit); }});
    const std::vector<WindowEffect> view = {
        // --- The view ---
        Toggle("Grid1", [this] { return paint->View().ShowGrid; }),
        {"SpeedGrid", {}, {}, nullptr, "Grid1"},
        Toggle("Snaptogrid1", [this] { return P().SnapToGrid; }),
        {"SpeedSnap", {}, {}, nullptr, "Snaptogrid1"},
        Toggle("ShowAttributes1", [this] { return paint->View().ShowAttributes; }),
        {"SpeedAttrs", {}, {}, nullptr, "ShowAttributes1"},
        Toggle("ShowBrushShapes1", [this] { return paint->View().ShowPenShapes; }),
        {"SpeedPens", {}, {}, nullptr, "ShowBrushShapes1"},
        {"Zoomin1", [this] { zoomBefore = Img().Zoom; }, [this] { EXPECT_EQ(Img().Zoom, zoomBefore + 1); }},
        {"ToolButton10", {}, {}, nullptr, "Zoomin1"},
        {"Zoomout1", [this] { zoomBefore = Img().Zoom; }, [this] { EXPECT_EQ(Img().Zoom, zoomBefore - 1); }},
        {"ToolButton11", {}, {}, nullptr, "Zoomout1"},
        Pointer("None1", 0),
        Pointer("Windowspointer1", 1),
        Pointer("Crosshair1", 2),
        // --- The picture's commands ---
        {"Flip1",
         [this] {
           DropSelection();
           shownBefore = Seen();
         },
         [this] { EXPECT_TRUE(Moved(shownBefore, Seen(), [](int x, int y) { return std::pair(x, 191 - y); })); }},
        {"Mirror1", [this] { shownBefore = Seen(); },
         [this] { EXPECT_TRUE(Moved(shownBefore, Seen(), [](int x, int y) { return std::pair(255 - x, y); })); }},
        {"Invertpixels1", [this] { shownBefore = Seen(); },
         [this] {
           const graphics::ScreenBytes b = Seen();
           for (size_t i = 0; i < 6144; ++i) ASSERT_EQ(b[i], static_cast<uint8_t>(~shownBefore[i])) << i;
         }},
        {"InvertINKPAPER1", [this] { shownBefore = Seen(); },
         [this] {
           const graphics::ScreenBytes b = Seen();
           for (size_t i = 6144; i < 6912; ++i) ASSERT_EQ(b[i], Swapped(shownBefore[i])) << i;
         }},
        // A stroke in BRIGHT and FLASH (chosen on the colour panel).
        {"RemoveBRIGHT1",
         [this] {
           Do("All1");
           ColourPanel(30, 5);
           ColourPanel(5, 155);
           Tool(1);
           ClickAt(9, 9);
           ASSERT_TRUE(AnyAttr(0x40) && AnyAttr(0x80));
         },
         [this] {
           EXPECT_FALSE(AnyAttr(0x40));
           EXPECT_TRUE(AnyAttr(0x80)) << "FLASH went too";
         }},
        {"RemoveFLASH1", [this] { ASSERT_TRUE(AnyAttr(0x80)); }, [this] { EXPECT_FALSE(AnyAttr(0x80)); }},
        // Cells more ink than paper are turned round (ink for paper); an
        // optimised picture inverted has them again.
        {"Optimisefortape1",
         [this] {
           if (!InkyCells()) Do("Invertpixels1");
           ASSERT_GT(InkyCells(), 0);
         },
         [this] { EXPECT_EQ(InkyCells(), 0); }},
        {"SpeedOptimise", {}, {}, nullptr, "Optimisefortape1"},
        // --- The picture and the machine ---
        {"GrabfromDisplayOutput1",
         [this] {
           ASSERT_TRUE(CommandFrom(paint, "CLS: PLOT 0,0: DRAW 255,175: PRINT AT 5,5; INK 2;\"GRAB\""));
           ASSERT_NE(Bytes(Seen()), ScreenMemory());
         },
         [this] { EXPECT_EQ(Bytes(graphics::ScreenBytesOf(Img())), ScreenMemory()); }},
        {"SendtoCurrentScreen1",
         [this] {
           Tool(1);
           ClickAt(100, 150);
           ASSERT_NE(Bytes(Seen()), ScreenMemory());
         },
         [this] { EXPECT_EQ(Bytes(Seen()), ScreenMemory()); }},
        {"PacktoMemory1",
         [this] {
           ClickAt(110, 150);
           ASSERT_NE(Bytes(Seen()), ScreenMemory());
         },
         [this] { EXPECT_EQ(Bytes(Seen()), ScreenMemory()); }},
        {"PacktoTape1", {}, {}, nullptr, nullptr, nullptr, false, true},
        // --- The images ---
        {"New1", [this] { imagesBefore = P().ImageCount(); },
         [this] {
           ASSERT_EQ(P().ImageCount(), imagesBefore + 1);
           EXPECT_EQ(P().CurrentTab, imagesBefore);
           EXPECT_EQ(paint->Tabs()->count(), imagesBefore + 1);
           graphics::TScrImage blank;
           graphics::ClearScrImage(blank);
           EXPECT_EQ(Bytes(Seen()), Bytes(graphics::ScreenBytesOf(blank))) << "not blank";
         }},
        {"SpeedNew", {}, {}, nullptr, "New1"},
        {"Close1", [this] { imagesBefore = P().ImageCount(); },
         [this] {
           EXPECT_EQ(P().ImageCount(), imagesBefore - 1);
           EXPECT_EQ(paint->Tabs()->count(), imagesBefore - 1);
         }},
        // Saved once under a name; a stroke since.
        {"Save1",
         [this] {
           fileUi.dialogAnswer = {true, {(dir / "saved.scr").string()}};
           Do("SaveAs1");
           fileUi.dialogAnswer = {};
           Tool(1);
           ClickAt(120, 150);
           ASSERT_TRUE(Img().Modified);
         },
         [this] {
           const auto bytes = platform::ReadWholeFile(dir / "saved.scr");
           ASSERT_TRUE(bytes);
           EXPECT_EQ(*bytes, Bytes(graphics::ScreenBytesOf(Img()))) << "the stroke is not in the file";
           EXPECT_FALSE(Img().Modified);
         }},
    };
    e.insert(e.end(), view.begin(), view.end());
    // File > Recent: ten pictures saved, each a pixel apart; each item opens
    // its file into a new image.
    static const char* const kRecent[] = {"Item1", "Item2", "Item3", "Item4", "Item5",
                                          "Item6", "Item7", "Item8", "Item9", "Item10"};
    for (int i = 0; i < 10; ++i)
      e.push_back({kRecent[i],
                   [=, this] {
                     if (i == 0)
                       for (int k = 0; k < 10; ++k) {
                         ClickAt(10 + 4 * k, 20);
                         fileUi.dialogAnswer = {true, {(dir / ("recent" + std::to_string(k) + ".scr")).string()}};
                         Do("SaveAs1");
                       }
                     fileUi.dialogAnswer = {};
                     ASSERT_GT(P().RecentFiles.size(), static_cast<size_t>(i));
                     recentExpected = P().RecentFiles[static_cast<size_t>(i)];
                     Do("New1");
                   },
                   [this] {
                     EXPECT_EQ(Img().FileName, recentExpected.string());
                     const auto bytes = platform::ReadWholeFile(recentExpected);
                     ASSERT_TRUE(bytes);
                     EXPECT_EQ(Bytes(graphics::ScreenBytesOf(Img())), *bytes);
                   }});
    e.push_back({"Exit1", {}, [this] { EXPECT_FALSE(paint->isVisible()); }});
    return e;
  }
};

TEST_F(WindowCommandEffects, PaintProgram) {
  ASSERT_TRUE(FreshStart());
  ASSERT_TRUE(paint = OpenFromMenu<ui::TScrPaintForm>("ScreenPaintbox1", "ScrPaintForm"));
  RunEffects(*paint, PaintEffects());
}

TEST_F(WindowCommandEffects, UdgEditor) {
  ASSERT_TRUE(FreshStart());
  ASSERT_TRUE(udg = OpenFromMenu<ui::TUDGWindow>("UDGEditor1", "UDGWindow"));
  RunEffects(*udg, UdgEffects());
}

TEST_F(WindowCommandEffects, DisplayWindow) {
  ASSERT_TRUE(FreshStart({"10 INPUT a$: PRINT a$"}));
  // On a screen that holds 400 %, and less than 600 %.
  ASSERT_TRUE(MoveToScreen(&Display(), ScreenNamed("Desk")));
  RunEffects(Display(), DisplayEffects());
}

TEST_F(WindowCommandEffects, PrinterWindow) {
  ASSERT_TRUE(FreshStart());
  ASSERT_TRUE(printer = OpenFromMenu<ui::TPrinterForm>("ZXPrinterOutput1", "PrinterForm"));
  RunEffects(*printer, PrinterEffects());
}

// The printer is attached while its window shows, as a Spectrum's printer
// is plugged in: an LPRINT before the window ever showed finds no printer
// and leaves the paper blank. Paper printed is the printer's, kept from one
// run to the next: the window made in a new run shows it, and Clear asks
// about it before emptying it.
TEST_F(WindowCommandEffects, PaperPrintedBeforeTheWindowWasMadeIsShownAndClearAsks) {
  ASSERT_TRUE(FreshStart());
  ASSERT_TRUE(Command("LPRINT \"HELLO\""));
  ASSERT_TRUE(printer = OpenFromMenu<ui::TPrinterForm>("ZXPrinterOutput1", "PrinterForm"));
  EXPECT_TRUE(Printer().PaperEmpty()) << "printed without a printer";
  ASSERT_TRUE(CommandFrom(printer, "LPRINT \"HELLO\""));
  ASSERT_FALSE(Printer().PaperEmpty());
  const std::vector<uint8_t> printed = Printer().Paper;
  printer->close();

  ASSERT_TRUE(Restart() && Boot() && Activate());
  ASSERT_FALSE(App().Made(QStringLiteral("PrinterForm")));
  EXPECT_EQ(Printer().Paper, printed);
  ASSERT_TRUE(printer = OpenFromMenu<ui::TPrinterForm>("ZXPrinterOutput1", "PrinterForm"));
  const platform::TFastDIB& view = printer->View();
  int dark = 0;
  for (int y = 0; y < view.Height(); ++y)
    for (int x = 0; x < view.Width(); ++x) dark += view.Pixel(x, y) == platform::Rgb(0, 0, 0);
  EXPECT_GT(dark, 20) << "the paper is not shown";
  fileUi.answer = MessageResult::Cancel;
  QTest::mouseClick(printer->findChild<QAbstractButton*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
  ASSERT_EQ(fileUi.questions.size(), 1u) << "Clear did not ask";
  EXPECT_EQ(fileUi.questions[0].caption, "ZX Printer Output");
  EXPECT_EQ(Printer().Paper, printed) << "Cancel emptied the paper";
  printer->close();
}

TEST_F(WindowCommandEffects, ConsoleWindow) {
  ASSERT_TRUE(FreshStart());
  ASSERT_TRUE(console = OpenFromMenu<ui::TConsoleOutForm>("vivevidaz1", "ConsoleOutForm"));
  RunEffects(*console, ConsoleEffects());
}

TEST_F(WindowCommandEffects, TapeImageBuilder) {
  ASSERT_TRUE(FreshStart({"10 REM tape"}));
  ASSERT_TRUE(tape = OpenFromMenu<ui::TTapeWindow>("TapeCreator1", "TapeWindow"));
  RunEffects(*tape, TapeEffects());
}

TEST_F(WindowCommandEffects, Assembler) {
  ASSERT_TRUE(FreshStart());
  assembler = AssemblerWith({"  ORG 40000", "LOOP: LD A,42", "  RET"});
  ASSERT_TRUE(assembler);
  RunEffects(*assembler, AssemblerEffects());
}

// --- Every command is in a table -----------------------------------------------------------

// The commands a user reaches in a window: its menu items and tool bar
// buttons (those hidden by design left out) and its push and tool buttons.
std::vector<std::string> CommandsOf(const QWidget& window) {
  std::vector<std::string> names;
  for (const QAction* a : window.findChildren<QAction*>())
    if (!a->objectName().isEmpty() && !a->isSeparator() && !a->menu() && a->isVisible())
      names.push_back(a->objectName().toStdString());
  for (const QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
    const auto* tool = qobject_cast<const QToolButton*>(b);
    const QString name = b->objectName();
    // Qt's own buttons (menu bar and tool bar overflow, tab scrolling) and
    // the buttons of tool bar items are not the window's.
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || name.startsWith(QLatin1String("Scroll")) ||
        (tool && tool->defaultAction()) || qobject_cast<const QCheckBox*>(b))
      continue;
    names.push_back(name.toStdString());
  }
  return names;
}

// Every command of each window is in one table (opening a window, or
// acting where it is), and every name of the tables is a command there.
TEST_F(WindowCommandEffects, EveryCommandOfTheToolWindowsIsInATable) {
  ASSERT_TRUE(Start());
  const struct {
    const char* window;
    std::span<const Opens> opens;
    std::vector<WindowEffect> effects;
  } windows[] = {
      {"ASMEditorWindow", kAssemblerCommands, AssemblerEffects()},
      {"TapeWindow", kTapeCommands, TapeEffects()},
      {"PrinterForm", kPrinterCommands, PrinterEffects()},
      {"ConsoleOutForm", {}, ConsoleEffects()},
      {"DisplayWindow", kDisplayCommands, DisplayEffects()},
      {"UDGWindow", kUdgCommands, UdgEffects()},
      {"ScrPaintForm", kPaintCommands, PaintEffects()},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.window);
    ui::TForm* window = App().Find(QString::fromLatin1(w.window));
    ASSERT_TRUE(window);
    std::multiset<std::string> listed;
    for (const Opens& o : w.opens) listed.insert(o.item);
    for (const WindowEffect& e : w.effects) listed.insert(e.item);
    const std::vector<std::string> commands = CommandsOf(*window);
    for (const std::string& name : commands)
      EXPECT_EQ(listed.count(name), 1u) << name << (listed.count(name) ? " is in both tables" : " is in no table");
    for (const std::string& name : listed)
      EXPECT_NE(std::find(commands.begin(), commands.end(), name), commands.end()) << name << " is no command there";
  }
}

}  // namespace
}  // namespace talvoc::test
