/*
 * Drives the paint tools from mouse events in view coordinates, which are snapped to the grid and
 * divided by the zoom to give image points. A press records the start point and, for shapes and
 * transforms, a snapshot; most tools then go straight on into the move handler, which does the
 * drawing, and the release records the undo step. Some tools have two stages and switch
 * CurrentTool between them, so the handlers must run in press, move, release order. Leaving an
 * image first ends whatever is pending, and the timer keeps flashing, the marquee and sparse pens
 * going.
 */
#include "graphics/paint_tools.h"

#include <algorithm>
#include <cmath>

#include "graphics/paint_transform.h"
#include "graphics/paint_undo.h"

namespace talvoc::graphics {

namespace {

std::string P(Point p) { return std::to_string(p.X) + ", " + std::to_string(p.Y); }

std::string AttrText(uint8_t a) {
  std::string text = "[";
  text += std::to_string(a);
  text += "] (I: " + std::to_string(a % 8);
  text += " P: " + std::to_string((a >> 3) & 7);
  text += " B: " + std::to_string((a >> 6) & 1);
  text += " F: " + std::to_string(a >> 7);
  return text + ")";
}

}  // namespace

void RecordUndoName(ScrPaint& paint, std::string_view name, bool clearRedo) { PushUndo(paint, name, clearRedo); }

// The name ends at the first 0xFF byte; a record without one is returned whole.
std::string UndoRecordName(const std::string& record) { return record.substr(0, record.find('\xFF')); }

// Tags 20 to 25 map to tools 22 to 27, so tag 21 gives 23, and an unknown tag gives 0. Tools 6, 16
// and 19 have no tag: the mouse handlers enter them as second stages of the curve, selection and
// text tools.
int PaintTools::ToolOfTag(int tag) {
  switch (tag) {
    case 19: return 1;
    case 1: return 2;
    case 2: return 3;
    case 6: return 4;
    case 7: return 5;
    case 17: return 7;
    case 8: return 9;
    case 10: return 10;
    case 9: return 11;
    case 11: return 12;
    case 12: return 13;
    case 13: return 14;
    case 14: return 15;
    case 4: return 18;
    case 18: return 20;
    case 5: return 21;
    default: return tag >= 20 && tag <= 25 ? tag + 2 : 0;
  }
}

const char* PaintTools::ToolName(int tool) {
  switch (tool) {
    case 1: return "Attribute Paint";
    case 2: return "Freehand";
    case 3: return "Freehand line";
    case 4: return "Line";
    case 5: case 6: return "Curve";
    case 7: return "Flood Fill";
    case 9: return "Rectangle";
    case 10: return "Circle";
    case 11: return "Ellipse";
    case 12: return "Polygon";
    case 13: return "Select Rectangle";
    case 14: return "Select Freehand";
    case 15: return "Magic Wand";
    case 16: return "Move Selection";
    case 18: return "Create Text";
    case 19: return "Move Text";
    case 20: return "Colour Picker";
    case 21: return "Clone Brush";
    case 22: return "Pan/Scroll";
    case 23: return "Colour Pan/Scroll";
    case 24: return "Rotate";
    case 25: return "Colour Rotate";
    case 26: return "Skew";
    case 27: return "Colour Skew";
    default: return "No Tool";
  }
}

// Undoes the preview of the previous mouse move, so that a shape can be drawn afresh at its new
// size. It relies on MouseDown having filled ToolSnapshot for this stroke or an earlier stage of
// it.
void PaintTools::RestoreSnapshot() { CopyImageContents(paint_.ToolSnapshot, Image()); }

void PaintTools::SelectTool(int tag) {
  paint_.CurrentTool = ToolOfTag(tag);
  Render();
}

void PaintTools::Render() {
  paint_.Services().Render(paint_);
}

ViewOverlay PaintTools::Overlay() const {
  ViewOverlay o;
  o.Tool = paint_.CurrentTool;
  o.CloneDragging = o.Tool == 21 && MouseIsDown;
  o.CloneOrigin = CloneOrigin;
  o.CloneCross = o.Tool == 21;
  o.CloneSource = CloneSource;
  o.TextCross = o.Tool == 19 && TextPoint;
  // TextCross is true only when the TextPoint callback is set, so it can be called here.
  if (o.TextCross) o.TextPoint = TextPoint();
  return o;
}

Point PaintTools::Snap(int x, int y) const {
  if (!paint_.SnapToGrid) return {x, y};
  const int z = Zoom();
  // The grid is in image pixels, so a step in the view is grid times zoom; a grid size below 1
  // counts as 1. At zoom 2 and GridX 8 the step is 16: x = 23 snaps to 16 and x = 25 to 32. Near
  // the right edge 511 snaps to 512, image column 256, which is already off the screen.
  const double sx = static_cast<double>(z) * std::max(paint_.GridX, 1), sy = static_cast<double>(z) * std::max(paint_.GridY, 1);
  return {static_cast<int>(std::nearbyint(x / sx) * sx), static_cast<int>(std::nearbyint(y / sy) * sy)};
}

bool PaintTools::OnSelectionCell(Point p) {
  const TScrImage& im = Image();
  // SelInside has to come before SelIndex, so that the mask is read only at points within the
  // selection.
  return im.HasSelection && im.SelInside(p.X, p.Y) && im.SelMask[im.SelIndex(p.X - im.SelX, p.Y - im.SelY)] == 1;
}

// Starts a selection at the press. The rectangle runs from DownPoint, which must be set already,
// and the freehand outline restarts with p as its one point; any tool but 13 and 14 is taken as
// the wand.
void PaintTools::SelectionCall(int tool, Point p, int mode) {
  if (tool == 13) {
    paint_.SelectRectangle(DownPoint.X, DownPoint.Y, p.X, p.Y, mode);
  } else if (tool == 14) {
    paint_.PolyPoints = {p};
    paint_.SelectFreehand(mode);
  } else {
    paint_.SelectMagicWand(p.X, p.Y, mode);
  }
}

void PaintTools::MouseDown(int button, bool shift, bool ctrl, int x, int y) {
  if (paint_.CurrentTab < 0) return;
  const Point v = Snap(x, y);
  const int z = Zoom();
  const Point p{v.X / z, v.Y / z};
  MouseIsDown = true;
  MouseButton = button;
  // With LastPoint equal to the press point, the first move has no distance to cover.
  DownPoint = paint_.LastPoint = p;
  DownViewX = v.X;
  const int tool = paint_.CurrentTool;
  // These tools redraw from the untouched picture on each move. A polygon keeps the snapshot of
  // its first click through all later ones. Tool 6 is left out on purpose: it goes on using the
  // snapshot taken for tool 5, from before the straight line, so the curve replaces that line.
  if (tool == 4 || tool == 5 || (tool >= 9 && tool <= 11) || (tool >= 22 && tool <= 27) ||
      (tool == 12 && paint_.PolyPoints.empty()))
    CopyImageContents(Image(), paint_.ToolSnapshot);

  switch (tool) {
    case 7: {
      const TScrImage& im = Image();
      // While there is a selection, a click outside its mask fills nothing.
      if (!im.HasSelection || OnSelectionCell(p)) {
        paint_.FloodFill(p.X, p.Y, Ink());
        Modified();
        Render();
        PushUndo("Flood Fill");
      }
      return;
    }
    case 12: {
      std::vector<Point>& poly = paint_.PolyPoints;
      // Clicking the last corner again closes the polygon. Clicks at A, B and B give {A, A}, then
      // {A, A, B}, then the final drawing. Clearing the points lets the next click start a new
      // polygon with its own snapshot.
      if (!poly.empty() && poly.back() == p) {
        RestoreSnapshot();
        paint_.DrawPolygon(Ink(), paint_.Filled);
        poly.clear();
        Render();
        PushUndo("Polygon");
        return;
      }
      if (poly.empty())
        poly = {p, p};
      else
        poly.push_back(p);
      RestoreSnapshot();
      paint_.DrawPolygon(Ink(), paint_.Filled);
      Modified();
      Render();
      return;
    }
    case 13: case 14: case 15:
      paint_.NullSelection = false;
      if (button == 1) {
        paint_.DropSelection();
        Render();
        PushUndo(tool == 15 ? "Null selection" : "Null Selection");
        // Keeps a drag with this button held from making a new selection; the next press of a
        // selection tool resets it.
        paint_.NullSelection = true;
      } else if (!shift && !ctrl) {
        // A plain press on a selected cell moves the selection instead of replacing it. MouseUp
        // brings back PrevTool.
        if (OnSelectionCell(p)) {
          PrevTool = tool;
          paint_.CurrentTool = 16;
          return;
        }
        paint_.DropSelection();
        SelectionCall(tool, p, 0);
        Render();
      } else {
        // CombineCopy must be filled before DropSelection changes the image.
        CopyScrImage(Image(), paint_.CombineCopy);
        paint_.DropSelection();
        // Shift gives mode 1, Ctrl 2 and both 3; MouseMove builds its keys value the same way.
        SelectionCall(tool, p, (shift ? 1 : 0) + (ctrl ? 2 : 0));
        Render();
      }
      return;
    case 18:
      paint_.CurrentTool = 19;
      if (PlaceText) PlaceText(p, v);
      Render();
      return;
    case 19:
      if (MoveText) MoveText(p);
      return;
    case 21:
      if (button == 0)
        CloneAnchor = p;
      else
        CloneSource = p;
      break;
    default: break;
  }
  // Lets a click without any movement draw too. It gets the raw x and y because MouseMove does its
  // own snapping.
  MouseMove(shift, ctrl, x, y);
}

void PaintTools::PickColour(Point p) {
  // Off-screen points (snapped to the edge, or a captured drag) pick nothing.
  if (!TScrImage::OnScreen(p.X, p.Y)) return;
  const TScrImage& im = Image();
  // On a selected cell the floating attribute wins over the one beneath it. Attribute 71 sets ink
  // 7, paper 0, bright 1 and flash 0.
  const uint8_t a = OnSelectionCell(p) ? im.SelAttrs[im.SelIndex(p.X - im.SelX, p.Y - im.SelY)] : im.CellAttr(p.X, p.Y);
  paint_.CurInk = a & 7;
  paint_.CurPaper = (a >> 3) & 7;
  paint_.CurBright = (a >> 6) & 1;
  paint_.CurFlash = a >> 7;
  if (ColoursChanged) ColoursChanged();
}

void PaintTools::Clone(Point p) {
  // The loop below overwrites the current colours with those of each source pixel, so they are
  // saved here and put back at the end.
  const int ink = paint_.CurInk, paper = paint_.CurPaper, bright = paint_.CurBright, flash = paint_.CurFlash;
  Point half{};
  if (paint_.CentreOnMouse) half = {paint_.PenWidth / 2, paint_.PenHeight / 2};
  // With the source at (10, 10), the anchor at (100, 50) and the pointer at (103, 52), an
  // uncentred pen reads from (13, 12). Half the pen is taken off both here and at the plotted
  // point, so centring does not alter the distance between source and target.
  CloneOrigin = {p.X + CloneSource.X - CloneAnchor.X - half.X, p.Y + CloneSource.Y - CloneAnchor.Y - half.Y};
  const TScrImage& im = Image();
  for (int i = 0; i < paint_.PenHeight; ++i)
    for (int j = 0; j < paint_.PenWidth; ++j) {
      if (!paint_.PenShape[static_cast<size_t>(i * paint_.PenWidth + j)]) continue;
      const Point s{CloneOrigin.X + j, CloneOrigin.Y + i};
      // Pen cells whose source is off the screen leave their target as it was.
      if (!TScrImage::OnScreen(s.X, s.Y)) continue;
      uint8_t v, a;
      if (OnSelectionCell(s)) {
        const size_t k = im.SelIndex(s.X - im.SelX, s.Y - im.SelY);
        v = im.SelPixels[k];
        a = im.SelAttrs[k];
      } else {
        v = im.Pixel(s.X, s.Y);
        a = im.CellAttr(s.X, s.Y);
      }
      paint_.CurInk = a & 7;
      paint_.CurPaper = (a >> 3) & 7;
      paint_.CurBright = (a >> 6) & 1;
      paint_.CurFlash = (a >> 7) & 1;
      paint_.PlotWithPen(p.X + j - half.X, p.Y + i - half.Y, kPlotPixel, v);
    }
  paint_.CurInk = ink, paint_.CurPaper = paper, paint_.CurBright = bright, paint_.CurFlash = flash;
  Modified();
}

void PaintTools::MouseMove(bool shift, bool ctrl, int x, int y) {
  if (paint_.CurrentTab < 0) return;
  const Point v = Snap(x, y);
  view_.ViewPoint = v;
  const int z = Zoom();
  const Point p{v.X / z, v.Y / z};
  const int tool = paint_.CurrentTool;
  const bool selecting = tool >= 13 && tool <= 15;
  // The order decides: the hand over a selected cell comes before MouseImage, and the cross is the
  // selection tools' pointer unless MouseImage is 1.
  if (selecting && OnSelectionCell(p))
    Pointer = PaintPointer::Hand;
  else if (MouseImage == 1)
    Pointer = PaintPointer::Arrow;
  else if (MouseImage == 2 || selecting)
    Pointer = PaintPointer::Cross;
  else
    Pointer = PaintPointer::Blank;
  view_.MouseInView = true;
  // Must run before LastPoint is updated below, since some status texts show the distance from it.
  UpdatePaintStatus(p);

  if (MouseIsDown) {
    const Point d{p.X - DownPoint.X, p.Y - DownPoint.Y};
    const int keys = (shift ? 1 : 0) + (ctrl ? 2 : 0);
    switch (tool) {
      case 1: {
        // The paint mode is 0 for this one call only and is then put back, so the chosen mode
        // outlives the stroke.
        const int mode = paint_.PaintMode;
        paint_.PaintMode = 0;
        paint_.PlotWithPen(p.X, p.Y, kPlotPixel, MouseButton == 1 ? 0 : 1);
        paint_.PaintMode = mode;
        Modified();
        break;
      }
      case 2: paint_.PlotWithPen(p.X, p.Y, kPlotPen, Ink()); Modified(); break;
      case 3:
        paint_.DrawPenLine(paint_.LastPoint.X, paint_.LastPoint.Y, p.X, p.Y, Ink());
        Modified();
        break;
      case 4: case 5:
        RestoreSnapshot();
        paint_.DrawPenLine(DownPoint.X, DownPoint.Y, p.X, p.Y, Ink());
        Modified();
        break;
      case 6:
        RestoreSnapshot();
        paint_.DrawCurve(p.X, p.Y, Ink());
        Modified();
        break;
      case 9:
        RestoreSnapshot();
        paint_.DrawRectangle(DownPoint.X, DownPoint.Y, p.X, p.Y, Ink(), paint_.Filled);
        Modified();
        break;
      case 10: {
        RestoreSnapshot();
        // DrawEllipse takes a point the radii are measured to, not the radii.
        const int r = static_cast<int>(std::lround(std::sqrt(static_cast<double>(d.X * d.X + d.Y * d.Y))));
        // A drag of 3 across and 4 down gives r = 5, passed as the point 5 right of and 5 below
        // the centre.
        paint_.DrawEllipse(DownPoint.X, DownPoint.Y, DownPoint.X + r, DownPoint.Y + r, Ink(), paint_.Filled);
        Modified();
        break;
      }
      case 11:
        RestoreSnapshot();
        paint_.DrawEllipse(DownPoint.X, DownPoint.Y, p.X, p.Y, Ink(), paint_.Filled);
        Modified();
        break;
      case 12:
        // After the closing click the polygon is part of the picture: the
        // snapshot from before it must not come back.
        if (!paint_.PolyPoints.empty()) {
          RestoreSnapshot();
          // The last point is the corner being dragged; the earlier ones stay fixed.
          paint_.PolyPoints.back() = p;
          paint_.DrawPolygon(Ink(), paint_.Filled);
          Modified();
        }
        break;
      case 13:
        if (!paint_.NullSelection) {
          paint_.DropSelection();
          paint_.SelectRectangle(DownPoint.X, DownPoint.Y, p.X, p.Y, keys);
        }
        break;
      case 14:
        if (!paint_.NullSelection) {
          paint_.PolyPoints.push_back(p);
          paint_.DropSelection();
          paint_.SelectFreehand(keys);
        }
        break;
      case 16:
        // Moves by the step since the last event, so it depends on LastPoint advancing each time.
        // The selection may leave the screen.
        Image().SelX += p.X - paint_.LastPoint.X;
        Image().SelY += p.Y - paint_.LastPoint.Y;
        Modified();
        break;
      case 19:
        if (MoveText) MoveText(p);
        break;
      case 20: PickColour(p); break;
      case 21:
        if (MouseButton == 1)
          CloneSource = p;
        else
          Clone(p);
        break;
      case 22: case 23: case 24: case 25: case 26: case 27:
        // The transforms start from the picture as it was at the press, so
        // no error builds up over the drag.
        RestoreSnapshot();
        DragTransform(paint_, tool, DownPoint, DownViewX, p, v.X, MouseButton == 1);
        Modified();
        break;
      default: break;
    }
    Render();
  } else if (view_.MouseInView && view_.ShowPenShapes) {
    Render();
  }
  // Freehand lines and selection moves need LastPoint to follow the pointer. The transforms keep
  // it at the press point during a drag, so the status shows the whole offset rather than the last
  // step.
  if (!(MouseIsDown && tool >= 22 && tool <= 27)) paint_.LastPoint = p;
}

void PaintTools::MouseUp(int x, int y) {
  // A release without a press is ignored, including one that arrives after EndPending has cleared
  // MouseIsDown.
  if (paint_.CurrentTab < 0 || !MouseIsDown) return;
  const Point v = Snap(x, y);
  const int z = Zoom();
  const Point p{v.X / z, v.Y / z};
  MouseIsDown = false;
  const char* name = nullptr;
  switch (paint_.CurrentTool) {
    case 1: name = "Attribute painting"; break;
    case 2: name = "Freehand drawing"; break;
    case 3: name = "Freehand (Connected)"; break;
    case 4: name = "Line drawing"; break;
    case 5:
      // The first stroke of a curve only fixes its ends. No undo name is set, so the step is
      // recorded once, when the second stroke has bent the curve and tool 5 returns.
      paint_.CurveStart = DownPoint;
      paint_.CurveEnd = p;
      paint_.CurrentTool = 6;
      break;
    case 6:
      paint_.CurrentTool = 5;
      name = "Curves";
      break;
    case 7: name = "Flood Fill"; break;
    case 9: name = "Rectangle"; break;
    case 10: name = "Circle"; break;
    case 11: name = "Ellipse"; break;
    case 13: name = "Rectangular Selection"; break;
    case 14:
      paint_.PolyPoints.clear();
      name = "Freehand Selection";
      break;
    case 15: name = "Magic Wand"; break;
    case 16:
      paint_.CurrentTool = PrevTool;
      name = "Move Selection";
      break;
    case 21: name = "Clone Brush"; break;
    case 22: name = "Pan"; break;
    case 23: name = "Colour Pan"; break;
    case 24: name = "Rotate"; break;
    case 25: name = "Colour Rotation"; break;
    case 26: name = "Skew"; break;
    case 27: name = "Colour Skew"; break;
    default: break;
  }
  if (name) PushUndo(name);
}

void PaintTools::UpdatePaintStatus(Point p) {
  const TScrImage& im = Image();
  std::string pos = "--, --", cell = "--, --";
  // Off the screen the position shows dashes and the attribute counts as 0.
  StatusAttr = 0;
  if (view_.MouseInView && TScrImage::OnScreen(p.X, p.Y)) {
    pos = P(p);
    cell = std::to_string(p.X / 8) + ", " + std::to_string(p.Y / 8);
    StatusAttr = im.CellAttr(p.X, p.Y);
  }
  const std::string a = AttrText(StatusAttr);
  const int tool = paint_.CurrentTool;
  const Point d{p.X - DownPoint.X, p.Y - DownPoint.Y};
  const Point moved{p.X - paint_.LastPoint.X, p.Y - paint_.LastPoint.Y};
  std::string info = pos;
  switch (tool) {
    case 1: info = cell + "  " + a; break;
    case 4: case 5:
      if (MouseIsDown) info = P(DownPoint) + " -> " + pos;
      break;
    case 6: info = P(paint_.CurveStart) + " -> " + P(paint_.CurveEnd) + "  [" + pos + "]"; break;
    case 9:
      if (MouseIsDown)
        info = P(DownPoint) + " -> " + pos + "  (" + std::to_string(std::abs(d.X)) + "x" + std::to_string(std::abs(d.Y)) + ")";
      break;
    case 10:
      if (MouseIsDown)
        info = P(DownPoint) + " Radius " +
               std::to_string(std::lround(std::sqrt(static_cast<double>(d.X * d.X + d.Y * d.Y))));
      break;
    case 11:
      if (MouseIsDown) info = P(DownPoint) + " Radii " + std::to_string(std::abs(d.X)) + "x" + std::to_string(std::abs(d.Y));
      break;
    case 12:
      if (MouseIsDown && paint_.PolyPoints.size() > 2)
        info = pos + "  (" + std::to_string(paint_.PolyPoints.size()) + " Sides)";
      break;
    case 13: case 14:
      // The second point is exclusive: a selection at 8 with width 16 is shown as running to 24.
      if (MouseIsDown)
        info = P({im.SelX, im.SelY}) + " -> " + P({im.SelX + im.SelWidth, im.SelY + im.SelHeight}) + "  (" +
               std::to_string(im.SelWidth) + "x" + std::to_string(im.SelHeight) + ")";
      break;
    case 16: info = pos + "  (" + std::to_string(im.SelWidth) + "x" + std::to_string(im.SelHeight) + ")"; break;
    case 20: info = pos + "  " + a; break;
    case 21:
      if (MouseIsDown)
        info = P({p.X + CloneSource.X - CloneAnchor.X, p.Y + CloneSource.Y - CloneAnchor.Y}) + " -> " + pos;
      break;
    case 22: case 23:
      info = MouseIsDown ? pos + "  (Offset: " + P(moved) + ")" : pos + "  (LMB - Pan, RMB - Scroll)";
      break;
    case 24: case 25:
      if (MouseIsDown) {
        // One view pixel is one degree, and the sign survives the remainder: a drag of 370 pixels
        // left shows 10, one of 30 right shows -30.
        info = std::to_string((DownViewX - view_.ViewPoint.X) % 360) + "\u00B0";
        if (!im.HasSelection) info += "  Centre: " + P(DownPoint);
      }
      break;
    case 26: case 27:
      info = MouseIsDown ? "  " + std::to_string(moved.X) + " Pixels X, " + std::to_string(moved.Y) + " Pixels Y"
                         : pos + "  (LMB - Pan, RMB - Scroll)";
      break;
    default: break;
  }
  StatusTool = std::string(" ") + ToolName(tool);
  StatusInfo = " " + info;
}

// Called before the current image changes, as the points, the held button and the open text belong
// to the one being left. A half-made curve goes back to its first stage; what is already drawn
// stays.
void PaintTools::EndPending() {
  if (paint_.CurrentTool == 6) paint_.CurrentTool = 5;
  paint_.PolyPoints.clear();
  MouseIsDown = false;
  if (CloseText) CloseText();
}

void PaintTools::ChangeTab(int index) {
  if (index == paint_.CurrentTab) return;
  EndPending();
  paint_.TabControl1Change(index);
}

void PaintTools::NewImage() {
  EndPending();
  paint_.NewScrImage();
}

void PaintTools::OpenImage(bool ask) {
  EndPending();
  paint_.Open1Click(ask);
}

bool PaintTools::CloseImage() {
  // The last remaining image cannot be closed, and a refusal leaves pending work alone.
  if (paint_.ImageCount() <= 1) return false;
  EndPending();
  return paint_.CloseScrImage(paint_.CurrentTab);
}

PaintTools::Tick PaintTools::TimerTick() {
  Tick t;
  if (paint_.CurrentTab < 0) return t;
  TScrImage& im = Image();
  if (view_.FirstTick) {
    // Takes the largest whole zoom at which the image fits both ways: a client area of 1024 x 600
    // gives 4 across and 3 down, so 3, subject to the zoom limits.
    im.Zoom = std::min(std::max(view_.ClientWidth / kScrWidth, 1), std::max(view_.ClientHeight / kScrHeight, 1));
    im.Zoom = std::clamp(im.Zoom, kMinZoom, kMaxZoom);
    paint_.SetWindowCaption();
    Render();
    t.Rendered = true;
    view_.FirstTick = false;
  }
  // With a density below 100 a held button goes on working while the pointer rests, by repeating
  // the move at the last view point.
  if (MouseIsDown && paint_.Density < 100) MouseMove(false, false, view_.ViewPoint.X, view_.ViewPoint.Y);
  bool flashing = false;
  // Flips the phase on every fourth tick. FlashFlipped is reported even for an image without
  // FLASH, but only one with it is redrawn for the flip.
  if (++view_.TickCount > 3) {
    view_.FlashPhase ^= 1;
    view_.TickCount -= 4;
    t.FlashFlipped = true;
    flashing = im.HasFlash;
  }
  view_.MarqueePhase = (view_.MarqueePhase + 1) % 8;
  if (im.HasSelection || flashing) {
    Render();
    t.Rendered = true;
  }
  return t;
}

}  // namespace talvoc::graphics
