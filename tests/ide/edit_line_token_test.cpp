// The display window's token popup: which keyword lies under the mouse in
// the ROM's edit line.
#include <gtest/gtest.h>

#include <memory>

#include "core/system_variables.h"
#include "basic/edit_line_token.h"
#include "core/machine.h"

using namespace talvoc;

namespace {

// The edit line holds bytes (then 13), on the bottom line with DF_SZ 2.
std::unique_ptr<Machine> WithEditLine(const std::string& bytes) {
  auto m = std::make_unique<Machine>();
  m->Memory[sysvar::DF_SZ] = 2;
  m->PutWord(sysvar::E_LINE, 0x6000);
  for (size_t i = 0; i < bytes.size(); ++i) m->Memory[0x6000 + i] = static_cast<uint8_t>(bytes[i]);
  m->Memory[0x6000 + bytes.size()] = 13;
  return m;
}

int X(int column) { return column * 8 + 3; }
constexpr int kBottom = 23 * 8 + 4;

}  // namespace

TEST(EditLineToken, ATokenIsOfferedForDetokenising) {
  // x = RND: the token RND takes three cells.
  auto m = WithEditLine(std::string("x=\xA5", 3));
  for (int column : {2, 3, 4}) {
    const EditLineToken t = TokenAtScreenPoint(*m, X(column), kBottom);
    ASSERT_TRUE(t.Found) << column;
    EXPECT_EQ(t.Keyword, "RND");
    EXPECT_FALSE(t.Tokenise);
  }
  EXPECT_FALSE(TokenAtScreenPoint(*m, X(1), kBottom).Found);  // "=" is no keyword
  EXPECT_FALSE(TokenAtScreenPoint(*m, X(5), kBottom).Found);  // past the line
  EXPECT_FALSE(TokenAtScreenPoint(*m, X(2), kBottom - 8).Found);  // the blank line above
}

TEST(EditLineToken, AKeywordSpeltOutIsOfferedForTokenising) {
  auto m = WithEditLine("10 print go to");
  EditLineToken t = TokenAtScreenPoint(*m, X(3), kBottom);
  ASSERT_TRUE(t.Found);
  EXPECT_EQ(t.Keyword, "PRINT");
  EXPECT_TRUE(t.Tokenise);
  // The keywords are tried in code order: INT (inside "print") comes first.
  EXPECT_EQ(TokenAtScreenPoint(*m, X(6), kBottom).Keyword, "INT");
  t = TokenAtScreenPoint(*m, X(11), kBottom);  // the blank inside GO TO
  ASSERT_TRUE(t.Found);
  EXPECT_EQ(t.Keyword, "GO TO");
  EXPECT_FALSE(TokenAtScreenPoint(*m, X(1), kBottom).Found);
}

TEST(EditLineToken, ALongLineWrapsOntoTheNextRows) {
  // DF_SZ 3: the line starts on row 22 and its 33rd character is on row 23.
  auto m = WithEditLine(std::string(32, 'a') + "rnd");
  m->Memory[sysvar::DF_SZ] = 3;
  const EditLineToken t = TokenAtScreenPoint(*m, X(1), kBottom);
  ASSERT_TRUE(t.Found);
  EXPECT_EQ(t.Keyword, "RND");
}
