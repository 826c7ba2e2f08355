// A paint engine over a recording file interface and transfer state, with
// services that record what the engine asked of the windows.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "files/test_util.h"
#include "files/transfer.h"
#include "graphics/scr_paint.h"

namespace talvoc::graphics::test {

using talvoc::test::RecordingUi;
using talvoc::test::TempDir;

class RecordingServices : public PaintServices {
 public:
  std::vector<std::string> undoNames;
  int renders = 0, navigatorRefreshes = 0, screensSent = 0, tapeShown = 0, tapeUpdates = 0;
  void PushUndo(ScrPaint&, std::string_view name, bool) override { undoNames.emplace_back(name); }
  void RefreshNavigator(ScrPaint&) override { ++navigatorRefreshes; }
  void Render(ScrPaint&) override { ++renders; }
  void ScreenSent() override { ++screensSent; }
  void ShowTapeWindow() override { ++tapeShown; }
  void UpdateTapeList() override { ++tapeUpdates; }
};

using Points = std::set<std::pair<int, int>>;

// The points of the rectangle with corners (x0, y0) and (x1, y1), both included.
inline Points Rect(int x0, int y0, int x1, int y1) {
  Points p;
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y) p.insert({x, y});
  return p;
}

struct PaintBench {
  RecordingUi ui;
  TransferState transfer;
  RecordingServices services;
  ScrPaint paint{ui, transfer, &services};
  PaintBench() { paint.NewScrImage(); }
  TScrImage& image() { return paint.CurrentImage(); }
};

// An outside tool the test needs: missing, the test fails on CI and is
// skipped elsewhere.
#define REQUIRE_TOOL(name)                                                    \
  if (!talvoc::test::HaveTool(name)) {                                        \
    if (std::getenv("CI")) FAIL() << name << " is not installed";             \
    GTEST_SKIP() << name << " is not installed (scripts/setup.sh adds it)";   \
  }

}  // namespace talvoc::graphics::test
