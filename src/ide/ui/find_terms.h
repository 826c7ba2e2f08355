// The term boxes of Find and Replace: the text typed goes to the top of the
// box's list, and is evaluated as a BASIC expression when asked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class QComboBox;

namespace talvoc::ui {

// The text of a box, moved to the top of its list.
std::string RememberBoxTerm(QComboBox* box);

// The term to search for: the text itself, or its value as an expression;
// nullopt after an evaluation error (shown in a box with errorCaption).
std::optional<std::string> ResolveTerm(const std::string& text, bool asExpression,
                                       std::string_view errorCaption);

}  // namespace talvoc::ui
