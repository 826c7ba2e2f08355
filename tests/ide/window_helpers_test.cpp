// Window placement, the small text functions and the project's names.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "ide/window_helpers.h"

using namespace talvoc;

namespace {
const TRect kScreen{0, 0, 1024, 768};
}

TEST(WindowPlacement, BoundsKeepAMarginToTheScreenEdges) {
  EXPECT_EQ(KeepBoundsOnScreen(1000, 100, 100, 50, kScreen), (TRect{908, 100, 100, 50}));
  EXPECT_EQ(KeepBoundsOnScreen(5, 5, 100, 50, kScreen), (TRect{16, 16, 100, 50}));
  EXPECT_EQ(KeepBoundsOnScreen(100, 740, 100, 50, kScreen), (TRect{100, 702, 100, 50}));
}

TEST(WindowPlacement, FormsStayOnTheScreenAndNeverGoNegative) {
  const TRect form{0, 0, 300, 200};
  EXPECT_EQ(KeepFormOnScreen(form, 900, 700, kScreen), (TRect{724, 568, 300, 200}));
  EXPECT_EQ(KeepFormOnScreen(form, -50, -10, kScreen), (TRect{0, 0, 300, 200}));
  // Wider and taller than the screen: the left and top edges stay on it.
  EXPECT_EQ(KeepFormOnScreen({0, 0, 2000, 1000}, 100, 100, kScreen), (TRect{0, 0, 2000, 1000}));
  // A second screen to the right: its own edges count.
  EXPECT_EQ(KeepFormOnScreen(form, 900, 10, {1024, 0, 800, 600}), (TRect{1024, 10, 300, 200}));
}

TEST(WindowPlacement, CentringOverTheOwnerOrTheScreen) {
  const TRect form{0, 0, 201, 101};
  const TRect owner{100, 100, 400, 300};
  EXPECT_EQ(CentreForm(form, &owner, kScreen), (TRect{200, 200, 201, 101}));
  EXPECT_EQ(CentreForm(form, nullptr, kScreen), (TRect{412, 334, 201, 101}));
  EXPECT_EQ(CentreFormAt(form, 10, 10, kScreen), (TRect{0, 0, 201, 101}));
}

TEST(WindowPlacement, AFirstPlaceIsBesideItsOriginElseCascadedAndAlwaysOnTheScreen) {
  const TRect form{0, 0, 300, 200};
  struct Row {
    TRect origin;
    int step;
    TRect place;
  };
  for (const Row& r : {
           Row{{100, 100, 400, 300}, 1, {500, 128, 300, 200}},  // room to the right
           Row{{600, 100, 400, 300}, 2, {300, 156, 300, 200}},  // only to the left
           Row{{200, 100, 700, 300}, 1, {228, 128, 300, 200}},  // neither: cascaded
           Row{{200, 100, 700, 300}, 3, {284, 184, 300, 200}},  // the third one further down
           Row{{100, 500, 400, 300}, 4, {212, 568, 300, 200}},  // too low beside: cascaded, kept on
       })
    EXPECT_EQ(FirstPlace(form, r.origin, r.step, kScreen), r.place) << r.origin.Left << "," << r.step;
  // Larger than the screen: its top left corner stays on it.
  EXPECT_EQ(FirstPlace({0, 0, 1100, 800}, {100, 100, 400, 300}, 1, kScreen), (TRect{0, 0, 1100, 800}));
}

TEST(WindowPlacement, TwoFirstWindowsStandSideBySideWithRoomBetweenThem) {
  const TRect main{0, 0, 640, 480}, display{0, 0, 328, 267};
  struct Row {
    const char* screen;
    TRect on, main, display;
  };
  for (const Row& r : {
           Row{"wide: the room left shared in three", {0, 0, 1280, 1024}, {104, 272, 640, 480}, {848, 272, 328, 267}},
           Row{"1024 wide", kScreen, {18, 144, 640, 480}, {676, 144, 328, 267}},
           Row{"a screen beside another", {1280, 24, 1024, 744}, {1298, 156, 640, 480}, {1956, 156, 328, 267}},
           Row{"too narrow for both: the first narrower", {0, 0, 800, 600}, {16, 60, 424, 480}, {456, 60, 328, 267}},
           Row{"too narrow even so: the second over the first", {0, 0, 600, 400}, {0, 0, 300, 480}, {272, 0, 328, 267}},
       }) {
    const auto [first, second] = SideBySide(main, display, 300, r.on);
    EXPECT_EQ(first, r.main) << r.screen;
    EXPECT_EQ(second, r.display) << r.screen;
  }
  // The second taller than the first: the taller in the middle, both on the screen.
  const auto [first, second] = SideBySide(display, {0, 0, 640, 980}, 300, {0, 0, 1280, 1024});
  EXPECT_EQ(first, (TRect{104, 22, 328, 267}));
  EXPECT_EQ(second, (TRect{536, 22, 640, 980}));
}

// Two windows from their stored places, fitted onto the screen: apart as at
// a first start where the fit left one over the other, as they are where
// the places fitted as they were (over one another too: the user's).
TEST(WindowPlacement, WindowsFittedOverOneAnotherGoSideBySide) {
  const TRect screen{0, 0, 1280, 1024};
  const TRect main{564, 520, 700, 520}, display{936, 741, 328, 267};
  struct Row {
    const char* what;
    TRect first, second;
    bool fitted;
    TRect placedFirst, placedSecond;
  };
  for (const Row& r : {
           Row{"fitted into one corner", main, display, true, {84, 252, 700, 520}, {868, 252, 328, 267}},
           Row{"put over one another by the user", main, display, false, main, display},
           Row{"fitted apart", {0, 0, 640, 480}, {900, 700, 328, 267}, true, {0, 0, 640, 480}, {900, 700, 328, 267}},
           Row{"the first as large as the screen", screen, {0, 0, 328, 267}, true, {16, 0, 904, 1024},
               {936, 0, 328, 267}},
       }) {
    const auto [first, second] = KeepApart(r.first, r.second, r.fitted, 300, screen);
    EXPECT_EQ(first, r.placedFirst) << r.what;
    EXPECT_EQ(second, r.placedSecond) << r.what;
  }
}

TEST(WindowPlacement, AWindowKeepsClearOfABandItWouldCover) {
  const TRect band{200, 100, 700, 50};  // a main window's title and menu bars
  struct Row {
    const char* where;
    TRect form, place;
  };
  for (const Row& r : {
           Row{"clear of it: unchanged", {300, 150, 300, 200}, {300, 150, 300, 200}},
           Row{"beside it: unchanged", {900, 100, 100, 200}, {900, 100, 100, 200}},
           Row{"over it: below it", {228, 128, 300, 200}, {228, 150, 300, 200}},
       })
    EXPECT_EQ(KeepClearOf(r.form, band, kScreen), r.place) << r.where;
  const TRect low{100, 500, 600, 50};
  EXPECT_EQ(KeepClearOf({150, 520, 300, 400}, low, kScreen), (TRect{150, 100, 300, 400})) << "above it";
  EXPECT_EQ(KeepClearOf({150, 520, 300, 600}, low, kScreen), (TRect{700, 520, 300, 600})) << "to its right";
  EXPECT_EQ(KeepClearOf({150, 520, 400, 600}, {500, 500, 500, 50}, kScreen), (TRect{100, 520, 400, 600}))
      << "to its left";
  EXPECT_EQ(KeepClearOf({150, 520, 500, 600}, low, kScreen), (TRect{150, 550, 500, 218})) << "below it, cut";
}

TEST(TextFunctions, HexWords) {
  EXPECT_EQ(WordToHex4(48879), "BEEF");
  EXPECT_EQ(WordToHex4(10), "000A");
  EXPECT_EQ(WordToHex4(0x12345), "2345");
}

TEST(TextFunctions, NumbersAlwaysUseAPoint) {
  // A locale with a decimal comma must not change the text.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.5, "1.5"},          {1e20, "1E20"},     {-2.25, "-2.25"},   {0, "0"},
      {1.5e-7, "1.5E-7"},    {0.00001, "0.00001"}, {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},        {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"},
      {65535, "65535"},      {-1e-10, "-1E-10"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStrDot(c.value), c.text) << c.value;
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TextFunctions, StripExtension) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"game.bas", "game"}, {"archive.tar.gz", "archive.tar"}, {"name.", "name"},
               {"readme", "readme"}, {".profile", ".profile"},          {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(StripExtension(c.in), c.out) << c.in;
}

TEST(TextFunctions, ShortenPathDropsLeadingFoldersUntilItFits) {
  const auto measure = [](std::string_view s) { return static_cast<int>(s.size()) * 7; };
  const std::string path = "/home/user/programs/games/game.bas";
  EXPECT_EQ(ShortenPath(path, 1000, measure), path);
  EXPECT_EQ(ShortenPath(path, 7 * 20, measure), "/.../games/game.bas");
  EXPECT_EQ(ShortenPath(path, 7 * 5, measure), "/.../game.bas");  // the shortest form, even too wide
  EXPECT_EQ(ShortenPath("averyveryverylongname.bas", 10, measure), "averyveryverylongname.bas");
}

TEST(Project, NamesFollowTheFile) {
  TProject p;
  EXPECT_EQ(p.ProjectName, "Untitled");
  EXPECT_FALSE(p.ProjectNamed);
  p.SetProjectName("/home/u/my.game.bas");
  EXPECT_EQ(p.ProjectName, "my.game");
  EXPECT_EQ(p.LastFileOpened, "my.game.bas");
  EXPECT_EQ(p.ProjectFileName, "/home/u/my.game.bas");
  EXPECT_TRUE(p.ProjectNamed);
  p.SetUntitled();
  EXPECT_EQ(p.ProjectFileName, "Untitled");
  EXPECT_FALSE(p.ProjectNamed);
}
