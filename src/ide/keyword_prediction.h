// Keyword prediction: the rest of the keyword that a typed word begins.
#pragma once

#include <string>
#include <string_view>

namespace talvoc::ide {

// The predicted keyword from the word's last character on (so it starts
// with the character just typed), or empty. Mode 0: a statement keyword;
// 1: one of the rest (TO, STEP, THEN..., functions and operators); 2: a
// statement keyword when one fits, else one of the rest. "GOS" is read as
// "GO S" and "DEFF" as "DEF F". A keyword exactly as long as the word is no
// prediction.
std::string PredictKeyword(std::string_view word, int mode);

}  // namespace talvoc::ide
