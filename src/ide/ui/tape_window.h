// The Tape Image Builder: the in-memory tape as a list, and its editing
// (blocks from files, the program, the screen or memory; order, clipboard,
// properties, single-block saves, streaming switches and LOAD).
#pragma once

#include <optional>

#include "files/file_host.h"
#include "files/tape.h"
#include "ui/form.h"

class QMenu;
class QPushButton;
class QTreeWidget;

namespace talvoc::ui {

class TTalvoOutput;

class TTapeWindow : public TForm {
 public:
  explicit TTapeWindow(TTalvoOutput& main);

  enum Tags {
    tOpenImage = 1, tAddFromImage, tSaveImage, tSaveImageAs, tExit, tCut, tCopy, tPaste, tDelete, tAddFromFile,
    tAddProgram, tAddScreen, tAddMemory, tSaveBlockAs, tMoveUp, tMoveDown, tProperties, tStreamLoad, tStreamSave,
    tHelp, tFromFile, tClear, tLoad,
  };
  void MenuItemClick(int tag, QObject* sender) override;

  void UpdateTapeList();
  void ClearSelection();
  // "Export Tap..." of the main menu.
  void ExportTap();
  // "Attach Tape Image..." of the main menu: LOAD takes the tape chosen.
  void AttachTapeImage();
  std::optional<size_t> Selected() const;
  void Select(size_t row);
  // Enables the menu items (as when a menu opens) and the buttons.
  void UpdateEnabling();

  QTreeWidget* List() const { return list_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  TapeList& Tape();
  uint16_t ProgramAutostart();
  FileContext Files();
  void Import(const std::string& title, uint32_t mask, bool replace, bool askAlways);
  void AddEntry(std::optional<TTapeEntry> entry);
  void Properties();
  void AddMemoryBlock();
  void SaveBlockAs();

  TTalvoOutput& main_;
  QTreeWidget* list_;
  QPushButton *clear_, *add_, *delete_, *properties_, *load_, *up_, *down_;
  QMenu* addMenu_;
  bool rebuilding_ = false;
};

}  // namespace talvoc::ui
