// A label drawing a coded text: colour codes, bold and italic switches (the
// Syntax Helper lines).
#pragma once

#include <QWidget>

#include <string>

namespace talvoc::ui {

class TColourLabel : public QWidget {
  Q_OBJECT

 public:
  explicit TColourLabel(QWidget* parent = nullptr);
  // The coded text to draw (see ColourTextRuns).
  void SetColourText(const std::string& coded);
  const std::string& ColourText() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::string text_;
  bool italic_ = false;  // the italic state the last text left
};

}  // namespace talvoc::ui
