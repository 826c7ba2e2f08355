// The Options dialog: seven pages of settings, filled from the settings when
// shown and stored back only by "Okay" (the editor font is previewed at once
// and put back when the dialog closes without "Okay").
#pragma once

#include <QComboBox>

#include <functional>
#include <string>

#include "files/font_files.h"
#include "ui/form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace talvoc {
class Machine;
class TapeList;
}

namespace talvoc::ui {

// A combo box that shows no list of its own: its drop-down runs OnDropDown
// (which shows the font tree in its place).
class TListlessComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> OnDropDown;
  void showPopup() override {
    if (OnDropDown) OnDropDown();
  }
};

class TOptionsWindow : public TForm {
 public:
  TOptionsWindow(Settings& settings, Machine& machine, TapeList& tape);

  // What "Okay" and the font preview need of the main window.
  // Everything stored: language, sound, display and listing follow.
  std::function<void()> Applied;
  // Loads the editor font (path, custom) at once; the listing repaints.
  std::function<void(const std::string& file, bool custom)> LoadFont;
  // The "Colors" button.
  std::function<void()> ShowColours;
  // The add-on was switched off: the console window closes.
  std::function<void()> CloseConsole;

  // The marker file that lets more than one copy of the program run.
  static std::filesystem::path AllowInstanceFile();

  void Okay();
  // A font of the tree chosen by its index in FontFileList (0: the default).
  void ChooseFont(int index);
  const FontTree& Fonts() const { return fonts_; }
  QString ChosenFont() const { return chosenFont_; }
  QImage FontPreview() const { return preview_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void FormShow();
  void FilterRule();
  void UpdateLabels();
  void GatherFonts();
  void RenderFontPreview();
  void DropTree();
  void SizeTree();
  void HideTree();
  void BrowseFontFolder();
  void BrowseExternal();
  QCheckBox* Check(QWidget* page, const char* name, const QString& caption);

  Settings& s_;
  Machine& m_;
  TapeList& tape_;
  bool okayed_ = false;
  bool aspectFlag_ = false, integerFlag_ = false;
  int previousMethod_ = 0;
  QString chosenFont_;
  QString scannedFolder_;  // the folder the tree shows
  FontTree fonts_;
  QImage preview_;

  QTabWidget* pages_ = nullptr;
  // TalvoC
  QCheckBox *autoSession_, *syntaxHelper_, *autoList_, *predictive_, *highlighting_, *indenting_,
      *multipleInstances_;
  QSlider* indentSize_;
  QComboBox *graphicsMethod_, *brackets_, *overwrite_, *language_;
  // Editor fonts
  QLineEdit* fontFolder_;
  TListlessComboBox* fontCombo_;
  QTreeWidget* fontTree_;
  QComboBox* fontSize_;
  QLabel* previewLabel_;
  // Error reporting
  QListWidget* reports_;
  QCheckBox* cursorToError_;
  // Emulation
  QSlider* speed_;
  QLabel *speedMHz_, *speedTs_;
  QCheckBox *savePrinting_, *fastPrinting_, *ulaPlus_, *kMouse_, *consoleAddon_, *fastResets_;
  // Display
  QCheckBox *aspect_, *integer_, *stretch8_, *autoSkip_, *scanlines_, *corners_;
  QComboBox* renderMethod_;
  QSlider* frameSkip_;
  QLabel* frameSkipLabel_;
  // Sound
  QCheckBox *soundOn_, *editorSounds_, *stereo_, *dsoundSynch_;
  QLabel* keyClickLabel_;
  QComboBox *keyClick_, *frequency_, *bits_;
  QSlider *volume_, *buffers_, *latency_;
  QLabel *buffersLabel_, *latencyLabel_;
  // Files
  QComboBox *z80Version_, *hardwareMode_;
  QCheckBox *savePretty_, *loadAutoStart_, *autostart_, *showNotes_, *rewind_, *trapLoad_, *trapSave_,
      *autoBackup_;
  QLineEdit* external_;
};

// "n Frame" / "n Frames".
QString FramesText(int n);
// The clock rate of a frame length: "3.49 mHz".
QString ClockText(int tstates);

}  // namespace talvoc::ui
