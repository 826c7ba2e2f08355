// The SCREEN$ paint program's window: images in tabs over the paint view,
// the tool bar with its drop-down tool menus, the menus, the colour and
// attribute-mask panels, the navigator thumbnail and the status bar. The
// engine (ScrPaint, PaintView, PaintTools, PaintNavigator) does the work;
// the window shows it and forwards the mouse.
#pragma once

#include <QAbstractScrollArea>
#include <QTimer>
#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <span>

#include "graphics/paint_navigator.h"
#include "graphics/paint_tools.h"
#include "graphics/paint_view.h"
#include "graphics/scr_paint.h"
#include "graphics/text_tool.h"
#include "graphics/ui/image_import_form.h"
#include "ui/form.h"

class QLabel;
class QTabBar;
class QToolButton;
class QToolBar;

namespace talvoc {
class FileUi;
class Spectrum;
struct Settings;
}  // namespace talvoc

namespace talvoc::ui {

class TScrPaintForm;

// The paint view: only the visible part of the magnified image is drawn.
class TPaintViewArea : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TPaintViewArea(TScrPaintForm& form);
  // Scroll bars from the engine's layout.
  void SyncScrollBars();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  TScrPaintForm& form_;
  bool syncing_ = false;
};

class TScrPaintForm : public TForm {
  Q_OBJECT

 public:
  TScrPaintForm(Spectrum& zx, Settings& settings, FileUi& ui);
  ~TScrPaintForm() override;

  graphics::ScrPaint& Paint() { return *paint_; }
  graphics::PaintView& View() { return *view_; }
  graphics::PaintTools& Tools() { return *tools_; }
  graphics::PaintNavigator& Navigator() { return navigator_; }
  graphics::TextTool& Text() { return *text_; }
  TPaintViewArea* ViewArea() const { return area_; }
  QTabBar* Tabs() const { return tabs_; }
  QWidget* ColourPanel() const { return colourPanel_; }
  QWidget* MaskPanel() const { return maskPanel_; }
  QWidget* Thumbnail() const { return thumbnail_; }
  QLabel* StatusPanel(int n) const { return status_[static_cast<size_t>(n)]; }
  // ToolButton1 ... ToolButton12 by number (null for ones that are not tools).
  QToolButton* ToolButton(int n) const;
  QTimer& Timer1() { return timer_; }
  Settings& Options() { return settings_; }
  FileUi& Ui() { return ui_; }
  // A menu item or speed button by its name (null when there is none).
  QAction* Action(const QString& name) const;

  void MenuItemClick(int tag, QObject* sender) override;
  // A tool button clicked (ToolButton1Click), and a drop-down item chosen.
  void ToolButton1Click(QToolButton* button);
  void ChooseToolItem(QAction* item);
  // The shape tools' "Draw Outline" and "Filled" items; one always stays on.
  void CheckBox1Click(QAction* sender);
  void RenderPaintImage();
  // Menu states, captions and the recent list.
  void OnEnterMenuLoop();
  void UpdateRecentMenu();
  void DrawColourPanel();
  // The thumbnail's pop-up, when its reopen flag is set.
  void ShowNavigator();
  // At program exit: asks about every modified image; false when cancelled.
  bool AskSaveAllImages();
  // The text window enables the tool buttons again when it closes.
  void EnableToolButtons(bool enable);
  // The image point under the pointer, for the status bar.
  void UpdateStatus();
  // Shows the Spectrum font's characters (the ROM's) in a panel.
  const graphics::SpectrumFont& RomFont() const { return text_->BuiltInFont; }
  // The emulated 64 KB address space (the brush library reads it).
  std::span<const uint8_t> Memory() const;

  // Status panel 2 for an image point: the attribute there and its swatch.
  void StatusBar1DrawPanel(graphics::Point p);
  QImage StatusSwatch() const;
  // Edit > Copy bitmap and Paste bitmap, through the desktop's clipboard.
  void CopyBitmapToClipboard();
  void PasteBitmapFromClipboard();
  bool ClipboardHasBitmap() const;
  // View > Set grid size... and Selection > Define selection..., through the
  // grid setup dialog.
  void SetGridSize();
  void DefineSelection();
  // A wheel event over the view or the window: zooms by its notches, each
  // through the wheel's gate (tests set its clock).
  void WheelNotch(QWheelEvent* e);
  graphics::WheelZoomGate& WheelGate() { return wheel_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  // The Text tool's click at an image point (at a view point): the Create
  // Text window opens beside the text it places there.
  void PlaceTextWindow(graphics::Point image, graphics::Point view);
  class Services;
  friend class TPaintViewArea;
  void BuildMenus();
  void BuildToolBar();
  void SyncTabs();
  void TimerTick();
  void SetChecks();
  void AfterImageCommand();
  // Activates this window again after the importer closed.
  void TakeFocusBack();
  void Command(int tag);
  TBMPImportForm::UndoHook ImportUndoHook();
  TBMPImportForm::DoneHook ImportDoneHook();

  Spectrum& zx_;
  Settings& settings_;
  FileUi& ui_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<graphics::ScrPaint> paint_;
  std::unique_ptr<graphics::PaintView> view_;
  std::unique_ptr<graphics::PaintTools> tools_;
  std::unique_ptr<graphics::TextTool> text_;
  graphics::PaintNavigator navigator_;
  TPaintViewArea* area_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QToolBar* toolBar2_ = nullptr;  // the tools
  std::array<QToolButton*, 13> toolButtons_{};
  QToolButton* currentToolButton_ = nullptr;
  QToolButton* zoomOut_ = nullptr;
  QWidget* colourPanel_ = nullptr;
  QWidget* maskPanel_ = nullptr;
  QWidget* thumbnail_ = nullptr;
  std::array<QLabel*, 3> status_{};
  std::map<QString, QAction*> speed_;
  QTimer timer_;
  bool syncingTabs_ = false;
  graphics::WheelZoomGate wheel_;
};

}  // namespace talvoc::ui
