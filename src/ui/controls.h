// Small controls many windows use: a scroll box that reports its scrolling,
// a flat bevel, a sunken line, and switching a window's drawing off while it is rebuilt.
#pragma once

#include <QFrame>
#include <QScrollArea>

#include <functional>

namespace talvoc::ui {

// The scroll codes a scroll box reports.
enum ScrollCode {
  SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8,
};

// A scroll box that reports each scroll after it has scrolled: the position
// (the thumb's while dragging) and the kind of scroll.
class TNewScrollBox : public QScrollArea {
  Q_OBJECT

 public:
  using ScrollEvent = std::function<void(TNewScrollBox* sender, int16_t pos, int eventType)>;
  explicit TNewScrollBox(QWidget* parent = nullptr);
  ScrollEvent OnVerticalScroll, OnHorizontalScroll;

 private:
  void Connect(QScrollBar* bar, bool vertical);
};

// A flat bevel: a box, a frame or one line, lowered or raised.
class TThemeBevel : public QFrame {
  Q_OBJECT

 public:
  enum class Shape { Box, Frame, TopLine, BottomLine, LeftLine, RightLine, Spacer };
  explicit TThemeBevel(QWidget* parent = nullptr, Shape shape = Shape::Box, bool raised = false);
  void SetShape(Shape shape, bool raised);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  Shape shape_;
  bool raised_;
};

// A plain sunken line across a dialog, between groups of controls.
QFrame* NewSunkenLine(QWidget* parent);

// Switches a window's drawing off (lock) or on again and redraws it whole.
void LockWindowRedraw(QWidget* box, bool lock);

}  // namespace talvoc::ui
