// The character and UDG editor window: the magnified editing grid with its
// actual-size and onion-skin previews, the strip of all graphics, the
// twenty transform buttons, the film strip of the animation and the menus.
// The set and every change of it are the engine's (graphics/udg_set.h); the
// window draws with graphics/udg_views.h and forwards the mouse.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "graphics/udg_set.h"
#include "graphics/udg_views.h"
#include <QPoint>

#include "ui/form.h"

class QLabel;
class QScrollArea;
class QToolButton;

namespace talvoc::ui {

class TFastIMG;
class TUDGGrabWindow;
class TGridSetUpWindow;

class TUDGWindow : public TForm {
  Q_OBJECT

 public:
  // is128K: the machine's BASIC when the window is made (19 UDGs, not 21).
  explicit TUDGWindow(bool is128K = false);

  graphics::UdgSet Set;
  graphics::FrameStrip Strip;
  graphics::UdgColours Colours;
  int CellWidth = 1, CellHeight = 1;
  int DragGraphic = 0, DragMode = 0, DragX = 0, DragY = 0;

  // Called after graphics were sent to memory (the token table redraws).
  std::function<void()> MemorySent;

  // The first load, when due and the machine has started; then a redraw.
  void FormShow();
  void RenderEditor();
  void RenderStrip();
  void RenderFrames(bool reset);
  // Sizes the strip, empties the overlay, draws the strip; a new set also
  // starts the frames anew (Insert new and Delete keep them: their frames
  // follow the graphics).
  void LayoutStrip(bool newFrames = true);
  void FormResize();
  void UpdateStatusBar();
  // The enabled states of the menu items, as each menu opens.
  void OnEnterMenuLoop();
  void UpdateMenuStates();
  void MenuItemClick(int tag, QObject* sender) override;

  // The commands that open dialogs or files, and the three bound to no
  // control.
  void New1Click();
  void Open1Click();
  void SaveAs1Click();
  void FromMemory1Click();
  void Send1Click(bool wholeSet);
  void Button3Click();
  void CopyASMdb1Click();
  void Copysetasasm1Click();
  void SpeedButton21Click();
  // Edit > Grid > Setup and Edit > Characters > Set Character Count, through
  // the grid setup dialog.
  void Setup1Click();
  void SetupCount1Click();

  TFastIMG* EditorImage() const { return img1_; }
  TFastIMG* PreviewImage() const { return img3_; }
  TFastIMG* OverlayImage() const { return img6_; }
  TFastIMG* StripImage() const { return img2_; }
  TFastIMG* DragImage() const { return img4_; }
  TFastIMG* FramesImage() const { return img5_; }
  QWidget* EditorPanel() const { return panel3_; }
  QScrollArea* StripBox() const { return scrollBox1_; }
  QToolButton* Button(int n) const { return buttons_[n]; }
  QString StatusLine() const;

  enum Tags {
    tNew = 1, tOpen, tFromUdgs, tFromChars, tFromAddress, tExport, tSaveAs, tExit, tAnimator,
    tUndo, tCut, tCopy, tPaste, tInsert, tDelete, tSetCount, tExportCharacter,
    tFill, tSetup, tHelp,
    tCharFirst = 100,  // + Transform: the current graphic
    tGridFirst = 200,  // + Transform: the grid
  };

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  TGridSetUpWindow* ShowGridSetup(int mode);
  void BuildMenus();
  void BuildButtons(QWidget* parent);
  void Transform(bool grid, graphics::UdgSet::Transform t);
  void StripDown(int button, int x, int y);
  void StripMove(QPoint global);
  void StripUp(int button, int x, int y, QPoint global);
  void PlaceDragImage(QPoint global);
  int DropGraphic() const;
  // The grid cell under a point of an image with cells of cw x ch pixels.
  int CellAt(int x, int y, int pixelW, int pixelH) const;
  void AfterSetChange();
  // Sizes the strip for the graphic count and size (nothing else changes).
  void SizeStrip();
  TUDGGrabWindow* ShowGrab(int mode, const QString& heading, const QString (&boxes)[4]);
  void UpdateButtons();
  Machine* M() const;
  FileUi* Ui() const;

  TFastIMG* img1_;
  TFastIMG* img2_;
  TFastIMG* img3_;
  TFastIMG* img4_;
  TFastIMG* img5_;
  TFastIMG* img6_;
  QWidget* panel2_;
  QWidget* panel3_;
  QScrollArea* scrollBox1_;
  QWidget* stripHolder_;
  QToolButton* buttons_[22] = {};
  QLabel* status_;
  int framePanelHeight_ = 0;
  QPoint dragPointer_;
};

}  // namespace talvoc::ui
