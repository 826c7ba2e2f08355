/*
 * Presents the profiler's statements as a list with usage bars and lets the user narrow it to
 * chosen rows. RefreshProfileResults is the centre: it picks the statements to show, has the
 * debugger code compute their rows, and stores each row's percentage and T-states in item roles
 * that the delegate and SelectionChanged read back. ShownStatements and ShowingSelection hold the
 * current view, so code that wants the full list back resets both before a refresh. Rows and
 * ShownStatements must keep the same order, because ShowSelected matches them by index.
 */
#include "debugger/ui/profile_form.h"

#include <algorithm>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/machine.h"
#include "ide/listing_editor.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

namespace {

// The hidden share of a row in percent (-1: none) and its T-states.
constexpr int kPercentRole = Qt::UserRole;
constexpr int kTStatesRole = Qt::UserRole + 1;

// The "Usage" column: a bar P + 1 pixels wide, navy (white while the row is
// selected); rows without a share are grey.
class TUsageDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Draws the whole cell itself and never calls the base paint. Column 0 holds only the bar; the
  // other columns draw elided text. A share of 0 is treated like a missing one (-1): no bar and
  // grey text, even while the row is selected.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    if (selected) p->fillRect(option.rect, option.palette.highlight());
    const int percent = index.data(kPercentRole).toInt();
    if (index.column() == 0) {
      if (percent > 0) {
        const QRect cell = option.rect.adjusted(1, 1, 0, 0);
        // The extra pixel keeps a 1% share visible as 2 pixels. At 100% the bar is 101 pixels wide
        // and still fits the column's initial width of 108.
        p->fillRect(QRect(cell.left(), cell.top(), percent + 1, cell.height()), selected ? Qt::white : QColor(0, 0, 128));
      }
      return;
    }
    QColor text = percent > 0 ? option.palette.color(QPalette::WindowText) : QColor(Qt::gray);
    if (selected && percent > 0) text = option.palette.color(QPalette::HighlightedText);
    p->setPen(text);
    p->drawText(option.rect.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                option.fontMetrics.elidedText(o.text, Qt::ElideRight, option.rect.width() - 5));
  }
};

QString TimeText(uint64_t t, const Machine& m) {
  return QString::fromStdString(debugger::ProfileTimeText(t, m.FrameTStates));
}

}  // namespace

std::string MainListingText() {
  IdeServices* s = Services();
  ide::ListingEditor* editor = s ? s->Editor() : nullptr;
  return editor ? editor->EditText : std::string();
}

TProfileForm::TProfileForm(debugger::BasicDebugger& dbg, Machine& m) : TForm("ProfileForm"), dbg_(dbg), m_(m) {
  setWindowTitle(QStringLiteral("Profile Results - (Profiling Disabled)"));
  CloseOnEscape(this);
  // The caption and the New/Stop button say whether profiling is on.
  Follow(dbg_.ProfilingSwitched.Subscribe([this] { RefreshProfileResults(); }));
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(8, 8, 8, 8);
  total_ = new QLabel(client);
  total_->setObjectName("Label2");
  project_ = new QLabel(client);
  project_->setObjectName("Label1");
  column->addWidget(total_);
  column->addWidget(project_);

  list_ = new QTreeWidget(client);
  list_->setObjectName("ListView1");
  list_->setColumnCount(3);
  list_->setHeaderLabels({QStringLiteral("Usage"), QStringLiteral("Line"), QStringLiteral("Contents")});
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setItemDelegate(new TUsageDelegate(list_));
  list_->header()->setStretchLastSection(false);
  list_->setColumnWidth(0, 108);
  list_->setColumnWidth(1, 70);
  column->addWidget(list_, 1);

  selection_ = new QLabel(client);
  selection_->setObjectName("Label3");
  column->addWidget(selection_);

  auto* buttons = new QHBoxLayout;
  relative_ = new QCheckBox(QStringLiteral("Relative Statistics"), client);
  relative_->setObjectName("CheckBox1");
  buttons->addWidget(relative_);
  buttons->addStretch(1);
  new_ = new QPushButton(QStringLiteral("New"), client);
  new_->setObjectName("Button4");
  refresh_ = new QPushButton(QStringLiteral("Refresh"), client);
  refresh_->setObjectName("Button5");
  showSelected_ = new QPushButton(QStringLiteral("Show Selected"), client);
  showSelected_->setObjectName("Button2");
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  help->setObjectName("Button3");
  auto* close = new QPushButton(QStringLiteral("Close"), client);
  close->setObjectName("Button1");
  int buttonsWidth = relative_->sizeHint().width() + 30;
  for (QPushButton* b : {new_, refresh_, showSelected_, help, close}) {
    buttons->addWidget(b);
    buttonsWidth += b->sizeHint().width() + buttons->spacing();
  }
  column->addLayout(buttons);
  // No narrower than the row of controls needs, with the style's sizes.
  ensurePolished();
  setMinimumWidth(std::max(buttonsWidth + column->contentsMargins().left() + column->contentsMargins().right(),
                           client->minimumSizeHint().width()));
  setMinimumHeight(3 * (total_->sizeHint().height() + project_->sizeHint().height() + 2 * column->spacing() + 8));

  connect(new_, &QPushButton::clicked, this, &TProfileForm::NewOrStop);
  connect(refresh_, &QPushButton::clicked, this, [this] {
    // With profiling off the button does nothing, so the list keeps the results of its last
    // refresh.
    if (m_.ProfilingEnabled) RefreshProfileResults();
  });
  connect(showSelected_, &QPushButton::clicked, this, &TProfileForm::ShowSelected);
  connect(relative_, &QCheckBox::toggled, this, &TProfileForm::RefreshProfileResults);
  connect(help, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_profiling_results.html");
  });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &TProfileForm::SelectionChanged);
  resize(560, 400);
  RefreshProfileResults();
}

// Starts a new profile or ends the running one. It does not rebuild the list itself; that is left
// to the ProfilingSwitched subscription made in the constructor.
void TProfileForm::NewOrStop() {
  if (m_.ProfilingEnabled) {
    dbg_.SetProfiling(m_, false);
  } else {
    dbg_.StartProfile(m_);
    // The view is reset before profiling is switched on, so that a refresh caused by the switch
    // takes the new profile's statements and not an old selection.
    ShownStatements.clear();
    ShowingSelection = false;
    dbg_.SetProfiling(m_, true);
  }
  if (IdeServices* s = Services()) s->UpdateMenu();
}

void TProfileForm::RefreshProfileResults() {
  const bool on = m_.ProfilingEnabled != 0;
  setWindowTitle(on ? QStringLiteral("Profile Results - (Profiling Enabled)")
                    : QStringLiteral("Profile Results - (Profiling Disabled)"));
  new_->setText(on ? QStringLiteral("Stop") : QStringLiteral("New"));
  // A narrowed view is kept across refreshes, for example when "Relative Statistics" is toggled.
  // An empty one falls back to the full list.
  if (ShowingSelection && !ShownStatements.empty()) {
    showSelected_->setText(QStringLiteral("Show All"));
    showSelected_->setEnabled(true);
  } else {
    ShowingSelection = false;
    // Copied anew on each refresh of the full list, so statements that the profiler has gained or
    // dropped since are picked up.
    ShownStatements = dbg_.Profiler.ProfileStatements;
    showSelected_->setText(QStringLiteral("Show Selected"));
    // The rebuilt list has no selected rows; SelectionChanged enables the button again once there
    // is one.
    showSelected_->setEnabled(false);
  }
  const bool relative = relative_->isChecked();
  const debugger::TProfileResults results = debugger::ProfileResults(dbg_.Profiler, ShownStatements, relative);
  // Keeps the rebuild from calling SelectionChanged halfway through; the selection label is
  // cleared by hand at the end instead.
  list_->blockSignals(true);
  list_->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(results.Rows.size()));
  for (const debugger::TProfileRow& row : results.Rows) {
    // The contents are passed with their length, so a zero byte inside a line does not cut the
    // text short.
    auto* item = new QTreeWidgetItem({QString(), QString::fromStdString(row.LineText),
                                      QString::fromLatin1(row.Contents.data(), static_cast<qsizetype>(row.Contents.size()))});
    // The percentage goes into all three columns because the delegate asks the cell it is
    // painting. The T-states are needed only once per row, in column 0.
    for (int c = 0; c < 3; ++c) item->setData(c, kPercentRole, row.HasValue ? row.Percent : -1);
    item->setData(0, kTStatesRole, QVariant::fromValue<qulonglong>(row.TStates));
    items.push_back(item);
  }
  list_->addTopLevelItems(items);
  list_->blockSignals(false);
  const std::string path = ProjectFileName ? ProjectFileName() : std::string();
  project_->setText(QStringLiteral("Project \"%1\"").arg(QString::fromStdString(path)));
  total_->setText((relative ? QStringLiteral("Max Time: ") : QStringLiteral("Total Time: ")) +
                  TimeText(results.Total, m_));
  selection_->clear();
}

void TProfileForm::SelectionChanged() {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  // While a selection is shown the button reads "Show All" and must stay enabled whatever is
  // selected.
  if (!ShowingSelection) showSelected_->setEnabled(!selected.isEmpty());
  if (selected.isEmpty()) {
    selection_->clear();
    return;
  }
  uint64_t sum = 0;
  // Adds raw T-states and formats only the sum: rows of 1000 and 2500 give 3500 before TimeText
  // turns it into text.
  for (const QTreeWidgetItem* item : selected) sum += item->data(0, kTStatesRole).toULongLong();
  selection_->setText(QStringLiteral("Selected: ") + TimeText(sum, m_));
}

// Switches between the full list and the selected rows. A narrowed list cannot be narrowed again,
// since the next click restores all statements.
void TProfileForm::ShowSelected() {
  if (ShowingSelection) {
    ShownStatements.clear();
    ShowingSelection = false;
  } else {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    std::vector<debugger::TProfileStatement> chosen;
    // Walks the rows in list order, as the row number is also the index into ShownStatements:
    // selecting rows 0 and 3 keeps statements 0 and 3, in that order whichever was clicked first.
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
      if (list_->topLevelItem(i)->isSelected() && static_cast<size_t>(i) < ShownStatements.size())
        chosen.push_back(ShownStatements[static_cast<size_t>(i)]);
    // Replaced only after the loop, which still reads the old statements by row number.
    ShownStatements = std::move(chosen);
    ShowingSelection = true;
  }
  RefreshProfileResults();
}

// Each showing starts from the full list, so a narrowed view does not survive hiding the window.
void TProfileForm::showEvent(QShowEvent* e) {
  ShownStatements.clear();
  ShowingSelection = false;
  RefreshProfileResults();
  TForm::showEvent(e);
}

void TProfileForm::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  FitContentsColumn();
}

// Gives "Contents" the width left by the other two columns, with a floor of 40 pixels: a viewport
// of 500 with columns of 108 and 70 leaves 322. It runs on window resizes only, so dragging a
// column header does not refit it.
void TProfileForm::FitContentsColumn() {
  const int rest = list_->viewport()->width() - list_->columnWidth(0) - list_->columnWidth(1);
  list_->setColumnWidth(2, std::max(40, rest));
}

}  // namespace talvoc::ui
