#include "ide/ui/find_terms.h"

#include <QComboBox>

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
  basic::ExpressionEvaluator* evaluator = services ? services->Evaluator() : nullptr;
  if (!evaluator) return std::nullopt;
  const ide::EvaluatedTerm result = ide::EvaluateSearchTerm(*evaluator, services->M(), text);
  if (!result.Ok) {
    if (!result.Error.empty()) services->Ui().ShowMessage(result.Error, errorCaption, MessageIcon::Warning);
    return std::nullopt;
  }
  return result.Term;
}

}  // namespace talvoc::ui
