// The small shared controls.
#include <QScrollBar>

#include "desktop_fixture.h"
#include "ui/controls.h"

using namespace talvoc;
using namespace talvoc::test;

// Moves a scroll box's vertical bar by one step, a drag and a jump to the top, checking the
// position and code its callback receives each time.
TEST(ScrollBox, ReportsTheScrollAfterScrolling) {
  EnsureApp();
  ui::TNewScrollBox box;
  auto* content = new QWidget;
  // Much taller than the 100-pixel box, so the bar's range reaches the 300 used below.
  content->resize(200, 2000);
  box.setWidget(content);
  box.resize(200, 100);
  box.show();
  std::vector<std::pair<int, int>> seen;
  box.OnVerticalScroll = [&](ui::TNewScrollBox*, int16_t pos, int code) { seen.emplace_back(pos, code); };
  QScrollBar* bar = box.verticalScrollBar();
  bar->setSingleStep(7);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::pair{7, int(ui::SB_LINEDOWN)}));
  EXPECT_EQ(bar->value(), 7);  // it had scrolled when told
  // With the slider held down, the move to 300 counts as a drag; letting go reports 300 again, as
  // the final position.
  bar->setSliderDown(true);
  bar->setSliderPosition(300);
  bar->setSliderDown(false);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[seen.size() - 2], (std::pair{300, int(ui::SB_THUMBTRACK)}));
  EXPECT_EQ(seen.back(), (std::pair{300, int(ui::SB_THUMBPOSITION)}));
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(seen.back(), (std::pair{0, int(ui::SB_TOP)}));
}
