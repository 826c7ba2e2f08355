// The Renumber dialog's check of what the user typed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace talvoc::ide {

inline constexpr std::string_view kInvalidRenumberCaption = "Invalid Renumber";
inline constexpr std::string_view kRangeOrderText =
    "The current Range start value\rmust be less than the Range End value.";
inline constexpr std::string_view kTooHighText =
    "The current Start and Step values will\rgenerate line numbers greater than\r9999.";

struct RenumberEntries {
  std::string Start, Step, From, To;  // the four boxes
  bool WholeProgram = true;
  int LineCount = 0;  // lines of the whole program
};

struct RenumberCheck {
  enum Verdict {
    Accepted,
    Beep,     // a warning beep and the focus to Box
    Message,  // an "Invalid Renumber" box with Text
  } Result = Beep;
  enum BoxId { StartBox, StepBox, FromBox, ToBox } Box = StartBox;
  std::string Text;
  int StartLine = 0, Step = 0, FromLine = 0, ToLine = 0;
};

// Checks the entries; evaluate reads a box (expressions allowed) and gives
// -1 for an entry it cannot read. The step must be 1..9998, so that no line
// gets the start number twice and no second line number passes 9999.
RenumberCheck CheckRenumber(const RenumberEntries& entries,
                            const std::function<long double(std::string_view)>& evaluate);

}  // namespace talvoc::ide
