// The "Print" dialog: previews and prints the ZX Printer's paper, the
// program listing or the screen, cut into pages of whole character rows,
// scaled, in one or more columns. The page setup is the program's own
// (kept in the settings); a printer's own defaults are never changed.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string_view>

#include "ide/print_layout.h"
#include "ui/form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace talvoc {
struct Settings;
}

namespace talvoc::ui {

class TPrintForm;

// The preview page with its drop shadow (FastIMG1 and Shape1).
class TPrintPreview : public QWidget {
 public:
  explicit TPrintPreview(QWidget* parent);
  void SetPage(const QImage& page);
  const QImage& Page() const { return page_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage page_;
};

class TPrintForm : public TForm {
  Q_OBJECT

 public:
  explicit TPrintForm(Settings& settings);
  ~TPrintForm() override;

  // Where the pictures come from: the paper, the listing cut at a break
  // column, and the screen (as the display window shows it, or the plain
  // 320 x 240 picture with its border).
  std::function<QImage()> PaperSource;
  std::function<QImage(int breakColumn)> ListingSource;
  std::function<QImage(bool asIs)> ScreenSource;
  std::function<void()> SilenceSound;
  std::function<void(std::string_view page)> ShowHelp;

  // The callers choose the source, centre the dialog and show it modally.
  void ShowFor(ide::PrintSource source);
  void SetSource(ide::PrintSource source);
  ide::PrintSource Source() const;

  // State.
  ide::PrintPage Page() const { return page_; }
  int Scaling = 100;
  bool MultipleColumns = true;
  int PageCount = 1;
  int CurrentPage = 1;
  int BreakColumn = 32;

  // The printer object of the dialog, set up from the settings.
  QPrinter& Printer() { return *printer_; }
  // The picture of the current source.
  QImage SourceImage();
  // Re-reads the printer and draws the preview.
  void Refresh();
  // Prints pages from..to (kept inside the page count) copies times on
  // printer; the number of pages printed (0: the printer did not start).
  int PrintTo(QPrinter& printer, int from, int to, int copies);
  // The "Print" button: the system's print dialog, then printing.
  void PrintClick();
  void PrinterSettingsClick();
  void NextPage();
  void PreviousPage();

  TPrintPreview* Preview() const { return preview_; }
  QLabel* PageLabel() const { return pageLabel_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void MakePrinter();
  void DrawPreview();
  void SetControls();
  void TimerTick();
  ide::PageLayout LayOut(const QImage& source, int page);

  Settings& settings_;
  std::unique_ptr<QPrinter> printer_;
  ide::PrintPage page_;
  bool updating_ = false;
  QTimer timer_;

  TPrintPreview* preview_ = nullptr;
  QComboBox* source_ = nullptr;
  QSpinBox* scaling_ = nullptr;
  QCheckBox* columns_ = nullptr;
  QLabel* breakLabel_ = nullptr;
  QSpinBox* breakColumn_ = nullptr;
  QCheckBox* asIs_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
};

}  // namespace talvoc::ui
