// The hex grid: a view of a THexDocument with a gutter of decimal row
// offsets, hex and text columns and a cursor. Hex digits typed in the hex
// column set the cursor byte's nibbles, characters typed in the text column
// set whole bytes (Tab switches column), Ctrl+Z undoes. Bytes changed since
// loading are drawn in red.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>

#include "debugger/hex_document.h"

namespace talvoc::ui {

class THexGrid : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit THexGrid(debugger::THexDocument& doc, QWidget* parent = nullptr);

  // The document was loaded anew.
  void Reload();
  int BytesPerRow() const { return bytesPerRow_; }
  void SetBytesPerRow(int n);
  size_t Cursor() const { return cursor_; }
  // Moves the cursor (limited to the data) and scrolls it into view.
  void SetCursor(size_t offset);
  // Moves the cursor to a place asked for (Go): its row becomes the
  // second row in view, whole, with the row before it above.
  void ShowAt(size_t offset);
  // The offset of the first byte in view.
  size_t TopOffset() const;
  // The width of the letter "a" and of the offset gutter, in pixels.
  int CharWidth() const;
  int GutterWidth() const;

 signals:
  // Before a key is handled, and after any scrolling.
  void KeyDown();
  void Scrolled();
  void CursorMoved();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  // Tab switches between the hex and text columns.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  int Rows() const;
  int VisibleRows() const;
  int LineHeight() const;
  void UpdateScrollBar();
  void Move(long delta);

  debugger::THexDocument& doc_;
  QFont font_;
  int bytesPerRow_ = 16;
  size_t cursor_ = 0;
  bool lowNibble_ = false;
  bool textColumn_ = false;
};

}  // namespace talvoc::ui
