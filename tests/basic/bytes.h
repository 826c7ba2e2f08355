// Byte strings of Spectrum codes written as lists of numbers.
#pragma once

#include <initializer_list>
#include <string>

namespace talvoc::testing {

inline std::string B(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

}  // namespace talvoc::testing
