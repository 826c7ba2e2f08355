/*
 * Lists the system variables with their live values from the machine and lets the user edit one or
 * turn it into a watch. The rows are added in the order of the system variable table, so a row
 * number is also the table index that every read, edit and watch uses. Values are refreshed
 * through UpdateSysVars, whether a button, the menu, the timer, a stop of the debugger or showing
 * the window asks for it. Edits write to the machine first, and the list is then read back from
 * it.
 */
#include "debugger/ui/sys_vars_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "debugger/sys_var_table.h"
#include "debugger/sys_var_values.h"
#include "debugger/ui/hex_window.h"
#include "ui/ide_services.h"
#include "ui/latin1.h"

namespace talvoc::ui {


TSysVarsWindow::TSysVarsWindow(debugger::BasicDebugger& dbg, Machine& m)
    : TForm(QStringLiteral("SysVarsWindow")), dbg_(dbg), m_(m) {
  setWindowTitle(QStringLiteral("System Variables"));
  CloseOnEscape(this);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* outer = new QVBoxLayout(client);
  list_ = new QTreeWidget(client);
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Address"), QStringLiteral("Value")});
  list_->setColumnWidth(0, 75);
  list_->setColumnWidth(1, 85);
  list_->setColumnWidth(2, 120);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  outer->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  choice_ = new QComboBox(client);
  for (const debugger::SysVarUpdateChoice& c : debugger::SysVarUpdateChoices()) choice_->addItem(Q(c.Text));
  auto* refresh = new QPushButton(QStringLiteral("Refresh"), client);
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  auto* closeButton = new QPushButton(QStringLiteral("Close"), client);
  buttons->addWidget(choice_);
  buttons->addWidget(refresh);
  buttons->addStretch();
  buttons->addWidget(help);
  buttons->addWidget(closeButton);
  outer->addLayout(buttons);
  popup_ = new QMenu(this);
  QAction* editItem = popup_->addAction(QStringLiteral("Edit this SysVar"));
  QAction* watchItem = popup_->addAction(QStringLiteral("Watch this SysVar"));
  QAction* refreshItem = popup_->addAction(QStringLiteral("Refresh the List"));
  connect(editItem, &QAction::triggered, this, [this] { EditSysVar(); });
  connect(watchItem, &QAction::triggered, this, [this] { WatchSysVar(); });
  connect(refreshItem, &QAction::triggered, this, [this] { UpdateSysVars(false); });
  connect(refresh, &QPushButton::clicked, this, [this] { UpdateSysVars(false); });
  connect(help, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_system_variables.html");
  });
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
  connect(choice_, &QComboBox::activated, this, [this](int i) { SetUpdateChoice(i); });
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_->popup(list_->viewport()->mapToGlobal(at)); });
  connect(&timer_, &QTimer::timeout, this, [this] { UpdateSysVars(false); });
  Ask = [](const std::string&, const std::string&, const std::string&) { return std::string(); };
  // A long system variable is edited as a block of the memory viewer,
  // centred over this window, the machine paused until it closes.
  ShowMemory = [this](uint16_t address, int size, const std::string& name) {
    if (auto* hex = TApplication::Instance().FindAs<THexWindow>(QStringLiteral("HexWindow")))
      hex->EditBlock(address, size, Q(name), geometry().center());
  };
  // Needs the choice box filled already, since SetUpdateChoice ignores an index that is outside
  // the list of choices.
  SetUpdateChoice(1);
  FillSysVarList();
  // Shown with "on each step", the values follow every stop at a statement.
  Follow(dbg_.Stopped.Subscribe([this] {
    if (isVisible() && UpdateOnStep) UpdateSysVars(false);
  }));
}

// Keeps the combo box, the step flag and the timer in agreement. An index out of range changes
// none of them. Setting the combo box here does not call back, because activated is emitted for
// the user's choices only.
void TSysVarsWindow::SetUpdateChoice(int index) {
  const auto choices = debugger::SysVarUpdateChoices();
  if (index < 0 || index >= static_cast<int>(choices.size())) return;
  choice_->setCurrentIndex(index);
  UpdateOnStep = choices[index].OnStep;
  // Starting a running timer restarts it with the new interval; a choice without an interval must
  // stop it, or the former one would go on ticking.
  if (choices[index].TimerMs > 0)
    timer_.start(choices[index].TimerMs);
  else
    timer_.stop();
}

// Appends without clearing, so it may run only on an empty list; UpdateSysVars checks the row
// count for that reason.
void TSysVarsWindow::FillSysVarList() {
  const auto table = debugger::SysVarTable();
  for (size_t i = 0; i < table.size(); ++i) {
    // Giving the tree as parent appends the item and hands over its ownership. The value stays
    // blank until UpdateSysVars fills column 2.
    auto* item = new QTreeWidgetItem(list_, {Q(table[i].Name), Q(debugger::SysVarAddressText(static_cast<int>(i))),
                                             QString()});
    item->setToolTip(0, Q(table[i].Name) + QStringLiteral(": ") +
                            Q(debugger::SysVarDescription(static_cast<int>(i))));
  }
}

// Values are read before the base class handles the event, as stops are not followed while the
// window is hidden.
void TSysVarsWindow::showEvent(QShowEvent* e) {
  UpdateSysVars(false);
  TForm::showEvent(e);
}

// With listOnly the call just makes sure that the rows exist and reads nothing from the machine.
void TSysVarsWindow::UpdateSysVars(bool listOnly) {
  if (list_->topLevelItemCount() == 0) FillSysVarList();
  if (listOnly) return;
  // Painting is held back so that the new values appear together instead of row by row.
  list_->setUpdatesEnabled(false);
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    list_->topLevelItem(i)->setText(2, Q(debugger::SysVarValueText(m_, i)));
  list_->setUpdatesEnabled(true);
}

// A tree can have a current item that is not selected, so both are tested; otherwise the result is
// -1.
int TSysVarsWindow::SelectedRow() const {
  QTreeWidgetItem* item = list_->currentItem();
  return item && item->isSelected() ? list_->indexOfTopLevelItem(item) : -1;
}

void TSysVarsWindow::EditSysVar(int row) {
  if (row < 0) row = SelectedRow();
  if (row >= 0) {
    const debugger::TSysVar& v = debugger::SysVarTable()[row];
    if (debugger::SysVarEditsAsNumber(row)) {
      std::string text = debugger::SysVarPlainValue(m_, row);
      // A refused answer becomes the start text of the next question, so the user can correct it
      // rather than retype it. An empty answer leaves the variable as it was.
      for (;;) {
        const std::string answer = Ask(std::string(v.Name), "New value:", text);
        if (answer.empty()) break;
        text = answer;
        const debugger::DialogMessage d = debugger::EditSysVar(dbg_.Evaluator(), m_, row, text);
        if (!d.Refused()) {
          UpdateSysVars(false);
          break;
        }
        ShowDebuggerWarning(d.Text, d.Caption);
      }
    } else {
      // The list is read again right after this call, which relies on ShowMemory returning only
      // once the viewer has closed.
      ShowMemory(v.Address, v.Size, std::string(v.Name));
      UpdateSysVars(false);
    }
  }
  dbg_.UpdateWatches(m_);
}

void TSysVarsWindow::WatchSysVar(int row) {
  if (row < 0) row = SelectedRow();
  if (row < 0) return;
  // The row is stored as a byte, which holds for the table's rows 0 to 70. A false result is
  // reported as a full watch list.
  if (!dbg_.AddWatch(debugger::wtSysVar, static_cast<uint8_t>(row), "", ""))
    ShowDebuggerWarning(std::string(debugger::kWatchesFull), "Watch List");
}

}  // namespace talvoc::ui
