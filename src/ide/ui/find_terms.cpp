/*
 * Holds the steps that a search dialog goes through before the search itself, and builds its
 * choice boxes. The text of the term box is first put into its list, then used as it stands or
 * evaluated through the IDE services, where no result means that the caller must stop. The choices
 * come back as bare pointers to widgets that belong to the dialog's client widget, so they are
 * valid as long as that widget lives.
 */
#include "ide/ui/find_terms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

#include "files/file_ui.h"
#include "ide/find_replace.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

std::string RememberBoxTerm(QComboBox* box) {
  const QString text = box->currentText();
  std::vector<std::string> terms;
  for (int i = 0; i < box->count(); ++i) terms.push_back(box->itemText(i).toStdString());
  ide::RememberTerm(terms, text.toStdString());
  // Clearing and refilling the box changes its edit text on the way, and the Find button follows
  // that signal. The typed text is put back last, because the first item added can replace it, so
  // listeners have nothing to catch up with afterwards.
  box->blockSignals(true);
  box->clear();
  for (const std::string& t : terms) box->addItem(QString::fromStdString(t));
  box->setEditText(text);
  box->blockSignals(false);
  return text.toStdString();
}

std::optional<std::string> ResolveTerm(const std::string& text, bool asExpression,
                                       std::string_view errorCaption) {
  if (!asExpression) return text;
  IdeServices* services = Services();
  // One test covers both missing services and a missing evaluator, so services is not null below
  // it. Either case ends the search without a message.
  basic::ExpressionEvaluator* evaluator = services ? services->Evaluator() : nullptr;
  if (!evaluator) return std::nullopt;
  const ide::EvaluatedTerm result = ide::EvaluateSearchTerm(*evaluator, services->M(), text);
  if (!result.Ok) {
    if (!result.Error.empty()) services->Ui().ShowMessage(result.Error, errorCaption, MessageIcon::Warning);
    return std::nullopt;
  }
  return result.Term;
}

SearchChoices AddSearchChoices(QWidget* client, QBoxLayout* column, const char* directionName,
                               const char* originName, const QString& option2, const QString& option3) {
  SearchChoices c{};
  auto* groups = new QHBoxLayout;
  // A group of two choices beside the other group, the first or the second
  // chosen.
  const auto addGroup = [&](const QString& title, const char* name, QRadioButton*& first, const QString& firstText,
                            QRadioButton*& second, const QString& secondText, bool firstChosen) {
    auto* group = new QGroupBox(title, client);
    group->setObjectName(QString::fromLatin1(name));
    auto* box = new QVBoxLayout(group);
    // Radio buttons with the same parent exclude one another, so each pair needs its own group
    // box: choosing a direction must not clear the origin.
    first = new QRadioButton(firstText, group);
    second = new QRadioButton(secondText, group);
    (firstChosen ? first : second)->setChecked(true);
    box->addWidget(first);
    box->addWidget(second);
    groups->addWidget(group);
  };
  addGroup(QStringLiteral(" Direction "), directionName, c.Forward, QStringLiteral("Forward"), c.Backward,
           QStringLiteral("Backward"), true);
  addGroup(QStringLiteral(" Origin "), originName, c.FromStart, QStringLiteral("Start of BASIC"), c.FromCursor,
           QStringLiteral("Current Program Cursor"), false);
  column->addLayout(groups);

  auto* options = new QGroupBox(QStringLiteral(" Options "), client);
  auto* row = new QHBoxLayout(options);
  // The order is fixed: TFindForm reads index 0 as case, 1 as expression and 2 as whole word. The
  // object names count from one, so index 2 is CheckBox3.
  const QString captions[] = {QStringLiteral("Case Sensitive"), option2, option3};
  for (int i = 0; i < 3; ++i) {
    c.Options[i] = new QCheckBox(captions[i], options);
    c.Options[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
    row->addWidget(c.Options[i]);
  }
  column->addWidget(options);
  return c;
}

}  // namespace talvoc::ui
