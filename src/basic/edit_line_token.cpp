#include "basic/edit_line_token.h"

#include <algorithm>

#include "basic/char_codes.h"
#include "basic/keywords.h"
#include "core/system_variables.h"
#include "core/machine.h"

namespace talvoc {

EditLineToken TokenAtScreenPoint(const Machine& m, int sx, int sy) {
  EditLineToken result;
  const int dfsz = m.GetByte(sysvar::DF_SZ);
  // The edit line starts on the lower screen's second line (its first is
  // the blank line under the upper screen).
  if (sx < 0 || sx >= 256 || sy < 192 - (dfsz - 1) * 8 || sy >= 192 || dfsz < 1) return result;
  const int row = sy / 8, column = sx / 8;
  const int target = row * 32 + column;

  // The edit line's bytes and the screen cells each one takes when printed.
  const uint16_t start = m.GetWord(sysvar::E_LINE);
  std::string line;
  for (uint32_t a = start; a <= 0xFFFF && m.GetByte(static_cast<uint16_t>(a)) != 13 && line.size() < 0x4000; ++a)
    line.push_back(static_cast<char>(m.GetByte(static_cast<uint16_t>(a))));
  int cell = (25 - dfsz) * 32;
  size_t hit = line.size();
  for (size_t i = 0; i < line.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(line[i]);
    int width = 0;
    if (c >= 32 && c <= 163) {
      width = 1;
    } else if (c >= 164) {
      width = static_cast<int>(basic::TokenKeyword(c).size());
      if (c >= 202) {
        ++width;
        const uint8_t before = i > 0 ? static_cast<uint8_t>(line[i - 1]) : 0;
        if (before >= 32 && before <= 201) ++width;
      }
    }
    if (target >= cell && target < cell + width) {
      hit = i;
      break;
    }
    cell += width;
  }
  if (hit >= line.size()) return result;

  const uint8_t c = static_cast<uint8_t>(line[hit]);
  if (c < 32) return result;
  if (c >= 164 && c <= 201) {
    result = {true, std::string(basic::TokenKeyword(c)), false};
    return result;
  }
  // A keyword spelt out in letters over a stretch that holds the byte.
  std::string upper = line;
  std::transform(upper.begin(), upper.end(), upper.begin(), basic::UpperAscii);
  for (int code = 163; code <= 253; ++code) {
    const std::string_view word = basic::TokenKeyword(code);
    if (word.empty()) continue;
    const size_t first = hit + 1 >= word.size() ? hit + 1 - word.size() : 0;
    for (size_t at = first; at <= hit && at + word.size() <= upper.size(); ++at) {
      if (upper.compare(at, word.size(), word) == 0) {
        result = {true, std::string(word), true};
        return result;
      }
    }
  }
  return result;
}

}  // namespace talvoc
