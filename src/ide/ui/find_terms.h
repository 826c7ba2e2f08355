// What Find and Replace share: the term boxes (the text typed goes to the
// top of the box's list, and is evaluated as a BASIC expression when asked)
// and the Direction, Origin and Options choices.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QString;
class QWidget;

namespace talvoc::ui {

// The text of a box, moved to the top of its list.
std::string RememberBoxTerm(QComboBox* box);

// The term to search for: the text itself, or its value as an expression;
// nullopt after an evaluation error (shown in a box with errorCaption).
std::optional<std::string> ResolveTerm(const std::string& text, bool asExpression,
                                       std::string_view errorCaption);

// The Direction and Origin groups side by side and the Options group below
// them, added to column: forward and from the cursor chosen, the three
// options (Case Sensitive first) unticked.
struct SearchChoices {
  QRadioButton* Forward;
  QRadioButton* Backward;
  QRadioButton* FromStart;
  QRadioButton* FromCursor;
  std::array<QCheckBox*, 3> Options;
};
// directionName, originName: the groups' component names; options: the
// captions of the second and third option.
SearchChoices AddSearchChoices(QWidget* client, QBoxLayout* column, const char* directionName,
                               const char* originName, const QString& option2, const QString& option3);

}  // namespace talvoc::ui
