// The paint program's tools without a window: tool codes chosen by tags,
// grid snapping, what a press, a drag and a release do with each tool, the
// undo names, the pointer shapes and the status texts. The window feeds it
// mouse events in view pixels (of the magnified image) and shows the result.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "graphics/paint_view.h"
#include "graphics/scr_paint.h"

namespace talvoc::graphics {

enum class PaintPointer { Arrow, Cross, Hand, Blank };

class PaintTools {
 public:
  PaintTools(ScrPaint& paint, PaintView& view) : paint_(paint), view_(view) {}

  // The tool code of a tool button's tag (0 for an unknown tag).
  static int ToolOfTag(int tag);
  static const char* ToolName(int tool);

  bool MouseIsDown = false;
  int MouseButton = 0;  // 0 left, 1 right, 2 middle
  Point DownPoint;
  int DownViewX = 0;
  int PrevTool = 0;
  Point CloneSource, CloneAnchor, CloneOrigin;
  int MouseImage = 1;  // the pointer setting: 0 none, 1 the desktop's arrow, 2 crosshair
  PaintPointer Pointer = PaintPointer::Arrow;
  // The status bar: panel 0, panel 1 and the attribute under the pointer.
  std::string StatusTool, StatusInfo;
  uint8_t StatusAttr = 0;

  // The text window: placed for a click at an image point (at view point
  // view), moved to another, closed as its Cancel does. It also tells where
  // its text is anchored, for the cross.
  std::function<void(Point image, Point view)> PlaceText;
  std::function<void(Point image)> MoveText;
  std::function<void()> CloseText;
  std::function<Point()> TextPoint;
  // The current colours changed (colour picker).
  std::function<void()> ColoursChanged;

  int Tool() const { return paint_.CurrentTool; }
  void SelectTool(int tag);

  // Snapped view position when SnapToGrid is on (halves to the even multiple).
  Point Snap(int x, int y) const;
  void MouseDown(int button, bool shift, bool ctrl, int x, int y);
  void MouseMove(bool shift, bool ctrl, int x, int y);
  void MouseUp(int x, int y);
  // The texts for image point p.
  void UpdatePaintStatus(Point p);
  // What the view draws over the picture for the tool.
  ViewOverlay Overlay() const;
  // Renders the view for the current tool.
  void Render();

  // Before a tab change, New, Open, Close, Undo or Redo: a pending curve
  // ends (nothing restored), a polygon in progress is given up and the text
  // window is closed as its Cancel does, so no snapshot of one image can be
  // restored into another.
  void EndPending();
  // The image commands that change which image is current, each ending
  // what is pending first.
  void ChangeTab(int index);
  void NewImage();
  void OpenImage(bool ask);
  bool CloseImage();

  struct Tick {
    bool Rendered = false;
    bool FlashFlipped = false;
  };
  // The view timer (every 80 ms).
  Tick TimerTick();

 private:
  ScrPaint& paint_;
  PaintView& view_;

  TScrImage& Image() { return paint_.CurrentImage(); }
  int Zoom() const { return std::max(paint_.Images[static_cast<size_t>(paint_.CurrentTab)]->Zoom, 1); }
  // The picture as it was at the press (an exact copy: a snapshot without
  // selection arrays must not leave an older selection's behind).
  void RestoreSnapshot();
  void Modified() { Image().Modified = 1; }
  int Ink() const { return MouseButton == 0 ? 1 : 0; }
  bool OnSelectionCell(Point p);
  void SelectionCall(int tool, Point p, int mode);
  void PickColour(Point p);
  void Clone(Point p);
  void PushUndo(const char* name) { paint_.Services().PushUndo(paint_, name, true); }
};

// Records the undo step (PushUndo of paint_undo.h) for callers that hold only
// the paint engine.
void RecordUndoName(ScrPaint& paint, std::string_view name, bool clearRedo);
// The name of an undo record (the text before its byte 255).
std::string UndoRecordName(const std::string& record);

}  // namespace talvoc::graphics
