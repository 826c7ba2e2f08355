// The listing editor's widget: it shows the editor's bitmap (magnified by
// the font scale) with scroll bars and forwards keys, mouse, wheel, focus
// and the blink timer to the engine (ide/listing_editor.h). All editing
// happens in the engine.
//
// The widget is the editor's host for repaints and scroll positions; every
// other request goes on to the host given here (the main window).
#pragma once

#include <QAbstractScrollArea>
#include <QTimer>

#include <functional>

#include "ide/listing_editor.h"

namespace talvoc::ui {

class TRulerWidget;

class TListingWidget : public QAbstractScrollArea, public ide::ListingEditorHost {
  Q_OBJECT

 public:
  // outer: the main window's side of the editor (may be null).
  TListingWidget(ide::ListingEditor& editor, Settings& settings, ide::ListingEditorHost* outer,
                 QWidget* parent = nullptr);
  ~TListingWidget() override;

  ide::ListingEditor& Editor() { return editor_; }
  // The character ruler shown above the Syntax Helper (repainted with the
  // listing); null for none.
  void SetRuler(TRulerWidget* ruler) { ruler_ = ruler; }
  // The key as the editor knows it, from a Qt key event.
  static int EditorKeyOf(int qtKey);
  // The same, a shifted digit key read as its digit (by its key code, or
  // else by the sign a US keyboard gives).
  static int EditorKeyOf(int qtKey, quint32 scanCode);

  // ListingEditorHost: kept here.
  void Repaint() override;
  void RepaintArea(int x, int y, int width, int height, bool ruler) override;
  void ScrollPositionChanged(int x, int y) override;
  // Passed on to the outer host.
  void PlayClick(int kind) override { outer_->PlayClick(kind); }
  void AddLogLine(std::string_view text) override { outer_->AddLogLine(text); }
  int BreakpointState(int line, int statement) override { return outer_->BreakpointState(line, statement); }
  void ToggleBreakpoint(int line, int statement) override { outer_->ToggleBreakpoint(line, statement); }
  void RefreshBreakpoints() override { outer_->RefreshBreakpoints(); }
  bool VarExists(std::string_view name) override { return outer_->VarExists(name); }
  void UpdateVarsList() override { outer_->UpdateVarsList(); }
  void RunStarts() override { outer_->RunStarts(); }
  void BringMainWindowToFront() override { outer_->BringMainWindowToFront(); }
  void RenderAndPresent() override { outer_->RenderAndPresent(); }
  void RunButtonsChanged(const ide::RunButtons& b) override { outer_->RunButtonsChanged(b); }
  void ParseTextChanged() override { outer_->ParseTextChanged(); }
  void StatusTextChanged() override { outer_->StatusTextChanged(); }
  void MenuChanged() override { outer_->MenuChanged(); }
  bool AddProgramLinesPending() override { return outer_->AddProgramLinesPending(); }
  bool MergeProgramLines() override { return outer_->MergeProgramLines(); }
  void ShowAddProgramLines() override { outer_->ShowAddProgramLines(); }
  void SendTokenTableEntry(int entry) override { outer_->SendTokenTableEntry(entry); }
  void ShowHelp(bool contents) override { outer_->ShowHelp(contents); }
  void BreakKey() override { outer_->BreakKey(); }
  void QueueEnterKey() override { outer_->QueueEnterKey(); }
  void DropMachineKeys() override { outer_->DropMachineKeys(); }
  std::string ProjectName() override { return outer_->ProjectName(); }
  std::optional<ide::ProgramOwner> Owner() override { return outer_->Owner(); }
  void RestoreOwner(const ide::ProgramOwner& owner) override { outer_->RestoreOwner(owner); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateScrollRanges();
  static bool IsRightAlt(const QKeyEvent* e);
  // The key goes to the running program, not to the editor.
  bool RunTakes(const QKeyEvent& e) const;

  ide::ListingEditor& editor_;
  Settings& settings_;
  ide::ListingEditorHost nullOuter_;
  ide::ListingEditorHost* outer_;
  QTimer blink_;
  bool settingScroll_ = false;
  bool rightAltHeld_ = false;
  TRulerWidget* ruler_ = nullptr;
};

// The character ruler: shows the editor's ruler bitmap; the mouse over it
// moves the ruler's mouse line like the mouse over the listing.
class TRulerWidget : public QWidget {
  Q_OBJECT

 public:
  TRulerWidget(ide::ListingEditor& editor, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  ide::ListingEditor& editor_;
};

}  // namespace talvoc::ui
