/*
 * Edits the program's settings in a seven-tab dialog whose controls hold the pending values until
 * the user confirms. Each show from the program runs FormShow, which fills the controls from the
 * settings, the machine and the tape list. Okay copies them back, limits them, calls Applied and
 * closes. Cancelling just closes, so the settings stay as they were. The font is the exception:
 * choosing one loads it at once for the preview, and closeEvent then loads whatever the settings
 * name. The font tree is a hand-placed child widget that an application-wide event filter puts
 * away.
 */
#include "ide/ui/options_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <system_error>

#include "core/machine.h"
#include "core/reports.h"
#include "files/file_ui.h"
#include "files/tape.h"
#include "ide/editor_font.h"
#include "platform/file_io.h"
#include "ide/single_instance.h"
#include "platform/paths.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

namespace {

// Indexed by the current tab, so the order must be that of the addTab calls. A new tab needs a
// page here and a higher upper limit in the Help button's clamp.
constexpr const char* kHelpPages[] = {"options_talvo.html",   "options_editor_fonts.html", "options_error_reporting.html",
                                      "options_emulation.html", "options_display.html",     "options_sound.html",
                                      "options_files.html"};
// T-states per frame. At 50 frames a second, 69888 gives 3.49 MHz, the 48K Spectrum's speed, and
// 139776 gives 6.99 MHz.
constexpr int kDefaultFrame = 69888, kDoubleFrame = 139776;
constexpr const char* kDefaultFont = "Default Sinclair";

// The tick interval just spaces the marks; values between them can still be chosen. No start value
// is set here, as FormShow supplies it.
QSlider* Slider(QWidget* parent, const char* name, int lo, int hi, int tick) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(name);
  s->setRange(lo, hi);
  s->setTickInterval(tick);
  s->setTickPosition(QSlider::TicksBelow);
  return s;
}

// Many settings store the chosen index itself, so the order of the items is part of the settings'
// meaning. Inserting or moving an entry changes what saved values select.
QComboBox* List(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->addItems(items);
  return c;
}

// Walks the folders depth first; a null parent puts the nodes at the top level of the tree. Each
// item carries its index into FontFileList, or 0 for a folder, which is why the search in
// GatherFonts looks at indexes above 0.
void AddTreeNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<FontTreeNode>& nodes) {
  for (const FontTreeNode& n : nodes) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, QString::fromStdString(n.Name));
    item->setData(0, Qt::UserRole, n.IsFolder ? 0 : n.Index);
    AddTreeNodes(item, tree, n.Children);
  }
}

}  // namespace

// Just 1 takes the singular, so 0 reads "0 Frames".
QString FramesText(int n) { return QString::number(n) + (n == 1 ? QStringLiteral(" Frame") : QStringLiteral(" Frames")); }

// Multiplies by 50 frames a second and scales to millions: 69888 becomes 3494400, shown as 3.49.
QString ClockText(int tstates) {
  return QString::number(tstates * 50.0 / 1000000.0, 'f', 2) + QStringLiteral(" mHz");
}

std::filesystem::path TOptionsWindow::AllowInstanceFile() { return AllowInstanceMarker(); }

QCheckBox* TOptionsWindow::Check(QWidget* page, const char* name, const QString& caption) {
  auto* c = new QCheckBox(caption, page);
  c->setObjectName(name);
  return c;
}

// Builds the pages and wires their signals, but reads no stored option; that waits for FormShow,
// so one window can be shown again with fresh values. The settings, machine and tape list are held
// by reference and must outlive the window.
TOptionsWindow::TOptionsWindow(Settings& settings, Machine& machine, TapeList& tape)
    : TForm(QStringLiteral("OptionsWindow")), s_(settings), m_(machine), tape_(tape) {
  Tag = 1;
  setWindowTitle(QStringLiteral("Options"));
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(8, 8, 8, 8);
  pages_ = new QTabWidget(client);
  pages_->setObjectName("PageControl1");
  // Every tab shows its whole caption: the dialog is at least as wide as
  // the row of tabs needs, whatever the font.
  pages_->setUsesScrollButtons(false);
  pages_->setElideMode(Qt::ElideNone);
  column->addWidget(pages_);

  // --- TalvoC
  {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    autoSession_ = Check(page, "CheckBox1", QStringLiteral("Restore previous session"));
    syntaxHelper_ = Check(page, "CheckBox2", QStringLiteral("Show Syntax helper on startup"));
    autoList_ = Check(page, "CheckBox3", QStringLiteral("Auto Line Number (.)"));
    predictive_ = Check(page, "CheckBox6", QStringLiteral("Predictive Auto-Typing"));
    highlighting_ = Check(page, "CheckBox7", QStringLiteral("Syntax Highlighting"));
    auto* colours = new QPushButton(QStringLiteral("Colors"), page);
    colours->setObjectName("Button3");
    indenting_ = Check(page, "CheckBox8", QStringLiteral("Indent 5 Spaces"));
    indentSize_ = Slider(page, "TrackBar7", 1, 8, 1);
    // Though hidden, these two controls are still filled by FormShow and read by Okay, which
    // carries the stored indent settings through an edit unchanged, apart from the clamp to 1 to
    // 8.
    indenting_->setVisible(false);
    indenting_->setEnabled(false);
    indentSize_->setVisible(false);
    multipleInstances_ = Check(page, "CheckBox9", QStringLiteral("Allow Multiple Instances"));
    graphicsMethod_ = List(page, "ComboBox1", {QStringLiteral("Alt-Gr (XP/NT Only)"), QStringLiteral("Scroll Lock"),
                                               QStringLiteral("Num Lock")});
    brackets_ = List(page, "ComboBox5", {QStringLiteral("None"), QStringLiteral("Auto Typed"), QStringLiteral("Auto Complete")});
    overwrite_ = List(page, "ComboBox6", {QStringLiteral("None"), QStringLiteral("Protect all"),
                                          QStringLiteral("Only for new lines")});
    language_ = List(page, "ComboBox7", {});
    // A string_view need not end in a zero byte, so its size is passed along.
    for (std::string_view l : kLanguages) language_->addItem(QString::fromUtf8(l.data(), static_cast<int>(l.size())));
    int r = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{autoSession_, syntaxHelper_, autoList_, predictive_})
      g->addWidget(w, r++, 0, 1, 2);
    // Rows that hold two widgets advance r on the second one, so both land on the same line of the
    // grid.
    g->addWidget(highlighting_, r, 0);
    g->addWidget(colours, r++, 1);
    g->addWidget(indenting_, r, 0);
    g->addWidget(indentSize_, r++, 1);
    g->addWidget(multipleInstances_, r++, 0, 1, 2);
    const std::pair<const char*, QComboBox*> lists[] = {{"Graphics Modifier:", graphicsMethod_},
                                                        {"Brackets Completion", brackets_},
                                                        {"Line overwrite protection", overwrite_},
                                                        {"Menu Language", language_}};
    for (const auto& [label, list] : lists) {
      g->addWidget(new QLabel(QString::fromUtf8(label), page), r, 0);
      g->addWidget(list, r++, 1);
    }
    g->setRowStretch(r, 1);
    pages_->addTab(page, QStringLiteral("TalvoC"));
    connect(colours, &QPushButton::clicked, this, [this] {
      if (ShowColours) ShowColours();
    });
    connect(indentSize_, &QSlider::valueChanged, this, [this](int n) {
      indenting_->setText(QStringLiteral("Indent %1 %2").arg(n).arg(n == 1 ? QStringLiteral("Space") : QStringLiteral("Spaces")));
    });
  }

  // --- Editor fonts
  {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    g->addWidget(new QLabel(QStringLiteral("Font folder"), page), 0, 0, 1, 2);
    fontFolder_ = new QLineEdit(page);
    fontFolder_->setObjectName("Edit1");
    auto* browse = new QPushButton(QStringLiteral("..."), page);
    browse->setObjectName("Button6");
    g->addWidget(fontFolder_, 1, 0);
    g->addWidget(browse, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Editor font"), page), 2, 0, 1, 2);
    // This combo box never holds more than the chosen font's name. Its drop-down request is passed
    // to DropTree, which shows the tree instead of a list.
    fontCombo_ = new TListlessComboBox(page);
    fontCombo_->setObjectName("ComboBox4");
    g->addWidget(fontCombo_, 3, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Size:"), page), 4, 0, 1, 2);
    fontSize_ = List(page, "ComboBox3", {QStringLiteral("Normal"), QStringLiteral("Double "), QStringLiteral("Triple"),
                                         QStringLiteral("Quadruple"), QStringLiteral("Quintuple"), QStringLiteral("Sextuple")});
    g->addWidget(fontSize_, 5, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Font preview"), page), 6, 0, 1, 2);
    previewLabel_ = new QLabel(page);
    previewLabel_->setObjectName("FontPreview");
    previewLabel_->setFixedSize(242, 150);
    g->addWidget(previewLabel_, 7, 0, 1, 2);
    g->setRowStretch(8, 1);
    // The tree drops down over the page below the combo box: a part of the
    // page, so that the dialog's other controls and keys stay live.
    fontTree_ = new QTreeWidget(page);
    fontTree_->setObjectName("TreeView1");
    fontTree_->setHeaderHidden(true);
    fontTree_->hide();
    pages_->addTab(page, QStringLiteral("Editor fonts"));
    fontCombo_->OnDropDown = [this] { DropTree(); };
    // Shared by clicks and activation, so a double click may arrive here more than once. That does
    // no harm, because choosing the same index again gives the same result and HideTree accepts a
    // tree that is already hidden.
    const auto choose = [this](QTreeWidgetItem* item) {
      if (item->childCount() > 0) return;  // a folder opens or closes
      ChooseFont(item->data(0, Qt::UserRole).toInt());
      HideTree();
    };
    connect(fontTree_, &QTreeWidget::itemClicked, this, choose);
    connect(fontTree_, &QTreeWidget::itemActivated, this, choose);  // Enter
    connect(fontTree_, &QTreeWidget::itemExpanded, this, [this] { SizeTree(); });
    connect(fontTree_, &QTreeWidget::itemCollapsed, this, [this] { SizeTree(); });
    connect(browse, &QPushButton::clicked, this, [this] { BrowseFontFolder(); });
    // A folder typed in (Enter, or on leaving the box) is scanned as a
    // browsed one is.
    connect(fontFolder_, &QLineEdit::editingFinished, this, [this] {
      // editingFinished comes on Enter and again when the box loses focus. Comparing with the
      // folder last scanned avoids reading the disk twice for one change.
      if (fontFolder_->text() != scannedFolder_) GatherFonts();
    });
  }

  // --- Error reporting
  {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    reports_ = new QListWidget(page);
    reports_->setObjectName("CheckListBox1");
    // Row i stands for report i, and FormShow and Okay rely on this when they match rows to
    // ErrorNotify. The unknown report gets its own caption here, so the SpectrumErrors table is
    // not read for it.
    for (int i = 0; i < kReportCount; ++i) {
      const std::string_view title = i == kUnknownReport ? std::string_view("Unknown Errors") : SpectrumErrors[static_cast<size_t>(i)].Title;
      auto* item = new QListWidgetItem(QString::fromUtf8(title.data(), static_cast<int>(title.size())), reports_);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Checked);
    }
    cursorToError_ = Check(page, "CheckBox10", QStringLiteral("Move Editor Cursor to Error"));
    v->addWidget(reports_);
    v->addWidget(cursorToError_);
    pages_->addTab(page, QStringLiteral("Error Reporting"));
  }

  // --- Emulation
  {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    g->addWidget(new QLabel(QStringLiteral("Speed Tuning"), page), 0, 0, 1, 3);
    // The top of the range is 16 times the default frame, 16 * 69888 = 1118208, or about 55.91
    // MHz.
    speed_ = Slider(page, "TrackBar1", 4, 1118208, 13000);
    g->addWidget(speed_, 1, 0, 1, 3);
    speedMHz_ = new QLabel(page);
    speedMHz_->setObjectName("Label3");
    speedTs_ = new QLabel(page);
    speedTs_->setObjectName("Label4");
    auto* reset = new QPushButton(QStringLiteral("Default"), page);
    reset->setObjectName("ButtonReset");
    auto* twice = new QPushButton(QStringLiteral("Double"), page);
    twice->setObjectName("Button5");
    g->addWidget(speedMHz_, 2, 0);
    g->addWidget(speedTs_, 2, 1);
    g->addWidget(reset, 3, 0);
    g->addWidget(twice, 3, 1);
    savePrinting_ = Check(page, "CheckBox11", QStringLiteral("Save output between sessions"));
    fastPrinting_ = Check(page, "CheckBox12", QStringLiteral("Accelerate printing"));
    ulaPlus_ = Check(page, "CheckBox13", QStringLiteral("UlaPlus Ula64 Mode"));
    kMouse_ = Check(page, "CheckBox14", QStringLiteral("Kempston Mouse"));
    consoleAddon_ = Check(page, "CheckBox15", QStringLiteral("ViveviDAZ Addon"));
    fastResets_ = Check(page, "CheckBox17", QStringLiteral("Fast Resets"));
    int r = 4;
    for (QCheckBox* c : {savePrinting_, fastPrinting_, ulaPlus_, kMouse_, consoleAddon_, fastResets_})
      g->addWidget(c, r++, 0, 1, 3);
    g->setRowStretch(r, 1);
    pages_->addTab(page, QStringLiteral("Emulation"));
    connect(speed_, &QSlider::valueChanged, this, [this] { UpdateLabels(); });
    // The two buttons just move the slider, whose signal refreshes the labels. The machine keeps
    // its speed until Okay.
    connect(reset, &QPushButton::clicked, this, [this] { speed_->setValue(kDefaultFrame); });
    connect(twice, &QPushButton::clicked, this, [this] { speed_->setValue(kDoubleFrame); });
  }

  // --- Display
  {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    aspect_ = Check(page, "CheckBox4", QStringLiteral("Maintain Aspect Ratio"));
    integer_ = Check(page, "CheckBox5", QStringLiteral("Use Integer Scaling"));
    stretch8_ = Check(page, "CheckBox16", QStringLiteral("Use 8Bit Stretch for GDI Mode"));
    // FilterRule splits this list by position: entries 0 and 1 leave the aspect and integer boxes
    // free, and those from 2 on force them.
    renderMethod_ = List(page, "ComboBox2", {QStringLiteral("None (GDI)"), QStringLiteral("Bilinear"), QStringLiteral("Scale2x"),
                                             QStringLiteral("Hq2x"), QStringLiteral("Super 2xSAI"), QStringLiteral("Super Eagle")});
    frameSkip_ = Slider(page, "TrackBar2", 1, 50, 1);
    frameSkipLabel_ = new QLabel(page);
    frameSkipLabel_->setObjectName("Label6");
    autoSkip_ = Check(page, "CheckBox18", QStringLiteral("Automatically skip if necessary"));
    scanlines_ = Check(page, "CheckBox19", QStringLiteral("Scanlines simulation"));
    corners_ = Check(page, "CheckBox20", QStringLiteral("Rounded Display Corners"));
    g->addWidget(aspect_, 0, 0, 1, 2);
    g->addWidget(integer_, 1, 0, 1, 2);
    g->addWidget(stretch8_, 2, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Scaling Method"), page), 3, 0);
    g->addWidget(renderMethod_, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Update Every:"), page), 4, 0);
    g->addWidget(frameSkipLabel_, 4, 1);
    g->addWidget(frameSkip_, 5, 0, 1, 2);
    g->addWidget(autoSkip_, 6, 0, 1, 2);
    g->addWidget(scanlines_, 7, 0, 1, 2);
    g->addWidget(corners_, 8, 0, 1, 2);
    g->setRowStretch(9, 1);
    pages_->addTab(page, QStringLiteral("Display"));
    connect(renderMethod_, &QComboBox::currentIndexChanged, this, [this] { FilterRule(); });
    // clicked is emitted for the user's own clicks and not for setChecked, so the ticks that
    // FilterRule forces don't overwrite the remembered choice. The toggled signal would lose it.
    connect(aspect_, &QCheckBox::clicked, this, [this] { aspectFlag_ = aspect_->isChecked(); });
    connect(integer_, &QCheckBox::clicked, this, [this] { integerFlag_ = integer_->isChecked(); });
    connect(frameSkip_, &QSlider::valueChanged, this, [this] { UpdateLabels(); });
  }

  // --- Sound
  {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    soundOn_ = Check(page, "CheckBox21", QStringLiteral("Beeper/AY Sound"));
    editorSounds_ = Check(page, "CheckBox22", QStringLiteral("Editor Sounds"));
    keyClickLabel_ = new QLabel(QStringLiteral("Key Click Type"), page);
    keyClick_ = List(page, "ComboBox8", {QStringLiteral("48k"), QStringLiteral("128k")});
    volume_ = Slider(page, "TrackBar3", 1, 30000, 600);
    // Okay turns the chosen text back into a number, so these entries must stay plain digits.
    frequency_ = List(page, "ComboBox9", {QStringLiteral("11025"), QStringLiteral("22050"), QStringLiteral("44100")});
    bits_ = List(page, "ComboBox11", {QStringLiteral("8 Bit"), QStringLiteral("16 Bit")});
    stereo_ = Check(page, "CheckBox23", QStringLiteral("Stereo"));
    dsoundSynch_ = Check(page, "CheckBox24", QStringLiteral("DSound synch"));
    buffers_ = Slider(page, "TrackBar5", static_cast<int>(kMinSoundBuffers), static_cast<int>(kMaxSoundBuffers), 1);
    latency_ = Slider(page, "TrackBar6", 0, 50, 1);
    buffersLabel_ = new QLabel(page);
    buffersLabel_->setObjectName("Label10");
    latencyLabel_ = new QLabel(page);
    latencyLabel_->setObjectName("Label11");
    int r = 0;
    g->addWidget(soundOn_, r++, 0, 1, 2);
    g->addWidget(editorSounds_, r++, 0, 1, 2);
    g->addWidget(keyClickLabel_, r, 0);
    g->addWidget(keyClick_, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Volume"), page), r, 0);
    g->addWidget(volume_, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Frequency (Hz)"), page), r, 0);
    g->addWidget(frequency_, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Bit Depth"), page), r, 0);
    g->addWidget(bits_, r++, 1);
    g->addWidget(stereo_, r++, 0, 1, 2);
    g->addWidget(dsoundSynch_, r++, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Sound buffer size"), page), r, 0);
    g->addWidget(buffersLabel_, r++, 1);
    g->addWidget(buffers_, r++, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Sound Latency"), page), r, 0);
    g->addWidget(latencyLabel_, r++, 1);
    g->addWidget(latency_, r++, 0, 1, 2);
    g->setRowStretch(r, 1);
    pages_->addTab(page, QStringLiteral("Sound"));
    connect(editorSounds_, &QCheckBox::toggled, this, [this] { UpdateLabels(); });
    connect(buffers_, &QSlider::valueChanged, this, [this] { UpdateLabels(); });
    connect(latency_, &QSlider::valueChanged, this, [this] { UpdateLabels(); });
  }

  // --- Files
  {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    z80Version_ = List(page, "ComboBox12", {QStringLiteral("v1.45"), QStringLiteral("v2.01"), QStringLiteral("v3.5")});
    hardwareMode_ = List(page, "ComboBox13", {QStringLiteral("Always 48k"), QStringLiteral("Always 128k"), QStringLiteral("Ask")});
    savePretty_ = Check(page, "CheckBox25", QStringLiteral("Break Multistatement Lines"));
    loadAutoStart_ = Check(page, "CheckBox26", QStringLiteral("Allow BAS files to autostart"));
    autostart_ = Check(page, "CheckBox27", QStringLiteral("Save with Autostart"));
    showNotes_ = Check(page, "CheckBox28", QStringLiteral("Auto Show Notes"));
    rewind_ = Check(page, "CheckBox29", QStringLiteral("Rewind when tapes end"));
    trapLoad_ = Check(page, "CheckBox30", QStringLiteral("Trap LOAD/MERGE/VERIFY"));
    trapSave_ = Check(page, "CheckBox31", QStringLiteral("Trap SAVE Operations"));
    autoBackup_ = Check(page, "CheckBox32", QStringLiteral("Backup as .BAS every 3 minutes"));
    external_ = new QLineEdit(page);
    external_->setObjectName("Edit2");
    auto* browse = new QPushButton(QStringLiteral("..."), page);
    browse->setObjectName("SpeedButton2");
    g->addWidget(new QLabel(QStringLiteral("Save .z80 Version"), page), 0, 0);
    g->addWidget(z80Version_, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Save as Hardware Mode"), page), 1, 0);
    g->addWidget(hardwareMode_, 1, 1, 1, 2);
    int r = 2;
    for (QCheckBox* c : {savePretty_, loadAutoStart_, autostart_, showNotes_, rewind_, trapLoad_, trapSave_, autoBackup_})
      g->addWidget(c, r++, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("External Utility"), page), r++, 0, 1, 3);
    g->addWidget(external_, r, 0, 1, 2);
    g->addWidget(browse, r++, 2);
    g->setRowStretch(r, 1);
    pages_->addTab(page, QStringLiteral("Files"));
    connect(browse, &QPushButton::clicked, this, [this] { BrowseExternal(); });
  }

  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("Okay"), client);
  ok->setObjectName("Button1");
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), client);
  cancel->setObjectName("Button2");
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  help->setObjectName("HelpBtn");
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  column->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &TOptionsWindow::Okay);
  connect(cancel, &QPushButton::clicked, this, &TOptionsWindow::close);
  CloseOnEscape(this, cancel);
  connect(help, &QPushButton::clicked, this, [this] {
    // The current index is -1 when a tab widget has no page, and the clamp keeps the lookup within
    // the seven entries.
    if (IdeServices* services = Services()) services->ShowHelp(kHelpPages[std::clamp(pages_->currentIndex(), 0, 6)]);
  });
  resize(460, 520);
}

void TOptionsWindow::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  // Restoring a minimised window also sends a show event. Refilling the controls then would throw
  // away changes not yet confirmed.
  if (!e->spontaneous()) FormShow();
}

// Fills the controls from the live values. The order matters in two places: the aspect and integer
// boxes must be set before FilterRule runs, and chosenFont_ before GatherFonts, which looks for it
// in the tree.
void TOptionsWindow::FormShow() {
  okayed_ = false;
  aspectFlag_ = s_.Opt_MaintainAspect;
  integerFlag_ = s_.Opt_IntegerScaling;
  autoSession_->setChecked(s_.Opt_AutoLoadSession);
  syntaxHelper_->setChecked(s_.Opt_ShowingSyntax);
  autoList_->setChecked(s_.Opt_AutoList);
  predictive_->setChecked(s_.Opt_Predictive);
  highlighting_->setChecked(s_.Opt_SyntaxHightlight);
  indenting_->setChecked(s_.Opt_Indenting);
  indentSize_->setValue(std::clamp(s_.Opt_IndentSize, 1, 8));
  // What the next start will do: the marker decides it.
  multipleInstances_->setChecked(MultipleInstancesAllowed());
  graphicsMethod_->setCurrentIndex(s_.Opt_GraphicsMethod);
  brackets_->setCurrentIndex(s_.Opt_AutoBracket);
  // Folds two flags into one list: protection off gives 0 whatever the second flag says, on gives
  // 1, and on for new lines gives 2. Okay splits the index again, so index 0 clears both flags.
  overwrite_->setCurrentIndex(!s_.Opt_OverwriteProtect ? 0 : s_.Opt_ProtectNewOnly ? 2 : 1);
  // findText gives -1 for a language that isn't listed, and max turns that into the first entry.
  language_->setCurrentIndex(std::max(0, language_->findText(QString::fromStdString(s_.Opt_Language))));

  fontFolder_->setText(QString::fromStdString(s_.Opt_EditorFontFolder));
  // The scale counts from 1 and the list from 0, so a stored 3 selects entry 2, "Triple". Okay
  // adds the 1 back.
  fontSize_->setCurrentIndex(std::clamp(s_.Opt_FontScale, 1, 6) - 1);

  for (int i = 0; i < kReportCount; ++i)
    reports_->item(i)->setCheckState(s_.ErrorNotify[static_cast<size_t>(i)] ? Qt::Checked : Qt::Unchecked);
  cursorToError_->setChecked(s_.Opt_CursorToError);

  // The speed comes from the running machine and not from the settings. The slider limits it to
  // its own range.
  speed_->setValue(static_cast<int>(m_.FrameTStates));
  savePrinting_->setChecked(s_.Opt_SavePrinting);
  fastPrinting_->setChecked(s_.Opt_FastPrinting);
  ulaPlus_->setChecked(s_.Opt_64Colours);
  kMouse_->setChecked(s_.Opt_KMouse);
  consoleAddon_->setChecked(s_.Opt_ConsoleAddon);
  fastResets_->setChecked(s_.Opt_FastResets);

  aspect_->setChecked(s_.Opt_MaintainAspect);
  integer_->setChecked(s_.Opt_IntegerScaling);
  stretch8_->setChecked(s_.Opt_8BitStretch);
  frameSkip_->setValue(s_.Opt_FrameSkip);
  autoSkip_->setChecked(s_.Opt_AutoFrameSkip);
  scanlines_->setChecked(s_.Opt_Scanlines);
  corners_->setChecked(s_.Opt_ClipCorners);
  {
    // Changing the index would call FilterRule while previousMethod_ still holds the value from
    // the last time the window was shown. The signal is held back until that is reset, and the
    // inner scope ends the block before the call.
    const QSignalBlocker hold(renderMethod_);
    renderMethod_->setCurrentIndex(std::clamp(s_.Opt_RenderMethod, 0, 5));
  }
  // Makes FilterRule treat the stored method as just chosen from an unforced one, so it saves the
  // two boxes first. With method 3 stored and aspect off, the box shows ticked and grey, and
  // switching to Bilinear unticks it again.
  previousMethod_ = 0;
  FilterRule();

  soundOn_->setChecked(s_.Opt_SoundEnabled);
  editorSounds_->setChecked(s_.Opt_EditorSounds);
  keyClick_->setCurrentIndex(s_.Opt_KeyClick48k ? 0 : 1);
  volume_->setValue(s_.Opt_SoundVolume);
  // A rate missing from the list falls back to the first entry, 11025.
  frequency_->setCurrentIndex(std::max(0, frequency_->findText(QString::number(s_.Opt_SoundFrequency))));
  bits_->setCurrentIndex(s_.Opt_SoundBits == 8 ? 0 : 1);
  stereo_->setChecked(s_.Opt_SoundStereo != 0);
  dsoundSynch_->setChecked(s_.Opt_DSoundSynch);
  buffers_->setValue(static_cast<int>(s_.Opt_NumSoundBuffers));
  latency_->setValue(static_cast<int>(s_.Opt_SoundLatency));

  z80Version_->setCurrentIndex(static_cast<int>(s_.Opt_z80Version));
  hardwareMode_->setCurrentIndex(s_.SnapshotSaveMode);
  savePretty_->setChecked(s_.Opt_SavePretty);
  loadAutoStart_->setChecked(s_.Opt_LoadAutoStart);
  autostart_->setChecked(s_.Opt_Autostart);
  showNotes_->setChecked(s_.Opt_ShowNotes);
  rewind_->setChecked(s_.Opt_TapeRewind);
  // The two trap options live in the tape list, not in the settings, and Okay writes them back
  // there.
  trapLoad_->setChecked(tape_.RedirectLoad);
  trapSave_->setChecked(tape_.RedirectSave);
  autoBackup_->setChecked(s_.Opt_AutoBackup);
  external_->setText(QString::fromStdString(s_.Opt_ExternalExec));

  // Called directly because a slider set to the value it already had emits no signal, which would
  // leave its label empty on the first show.
  UpdateLabels();
  chosenFont_ = QString::fromStdString(s_.Opt_EditorCustomFont ? s_.Opt_EditorFontFilename : std::string(kDefaultFont));
  GatherFonts();
}

// Applies the scaling method to the aspect and integer boxes. The user's own choice is kept in
// aspectFlag_ and integerFlag_ while the boxes show forced ticks, and it returns when a method
// below 2 is picked.
void TOptionsWindow::FilterRule() {
  const int method = renderMethod_->currentIndex();
  if (method < 2) {
    aspect_->setChecked(aspectFlag_);
    integer_->setChecked(integerFlag_);
    aspect_->setEnabled(true);
    integer_->setEnabled(true);
    stretch8_->setEnabled(method == 0);
  } else {
    // Saves the boxes just when crossing from a free method to a forced one. Going from 3 to 4
    // would otherwise store the forced ticks as the user's choice.
    if (previousMethod_ < 2) {
      aspectFlag_ = aspect_->isChecked();
      integerFlag_ = integer_->isChecked();
    }
    aspect_->setChecked(true);
    integer_->setChecked(true);
    aspect_->setEnabled(false);
    integer_->setEnabled(false);
  }
  previousMethod_ = method;
}

// Refreshes all the derived captions whichever control moved. It reads just the current control
// values, so it can be called at any time after the pages are built.
void TOptionsWindow::UpdateLabels() {
  speedMHz_->setText(ClockText(speed_->value()));
  speedTs_->setText(QString::number(speed_->value()) + QStringLiteral(" Ts/Frame"));
  frameSkipLabel_->setText(FramesText(frameSkip_->value()));
  buffersLabel_->setText(FramesText(buffers_->value()));
  latencyLabel_->setText(FramesText(latency_->value()));
  keyClickLabel_->setEnabled(editorSounds_->isChecked());
  keyClick_->setEnabled(editorSounds_->isChecked());
}

// Copies the controls into the settings, the machine and the tape list. Everything must be stored
// before Applied and close run at the end, since the font is loaded from the settings as the
// window closes.
void TOptionsWindow::Okay() {
  s_.Opt_AutoLoadSession = autoSession_->isChecked();
  s_.Opt_ShowingSyntax = syntaxHelper_->isChecked();
  s_.Opt_AutoList = autoList_->isChecked();
  s_.Opt_Predictive = predictive_->isChecked();
  s_.Opt_SyntaxHightlight = highlighting_->isChecked();
  s_.Opt_Indenting = indenting_->isChecked();
  s_.Opt_IndentSize = std::clamp(indentSize_->value(), 1, 8);
  s_.Opt_AllowMultipleInstances = multipleInstances_->isChecked();
  s_.Opt_GraphicsMethod = graphicsMethod_->currentIndex();
  s_.Opt_AutoBracket = brackets_->currentIndex();
  s_.Opt_OverwriteProtect = overwrite_->currentIndex() != 0;
  s_.Opt_ProtectNewOnly = overwrite_->currentIndex() == 2;
  s_.Opt_Language = language_->currentText().toStdString();
  s_.Opt_FontScale = fontSize_->currentIndex() + 1;

  for (int i = 0; i < kReportCount; ++i)
    s_.ErrorNotify[static_cast<size_t>(i)] = reports_->item(i)->checkState() == Qt::Checked;
  s_.Opt_CursorToError = cursorToError_->isChecked();

  // The old state is read before the option is overwritten, so that CloseConsole runs on a change
  // from on to off and not each time the add-on is off.
  const bool consoleWasOn = s_.Opt_ConsoleAddon;
  m_.FrameTStates = m_.UserFrameTStates = static_cast<uint32_t>(speed_->value());
  s_.Opt_SavePrinting = savePrinting_->isChecked();
  s_.Opt_FastPrinting = fastPrinting_->isChecked();
  s_.Opt_64Colours = ulaPlus_->isChecked();
  s_.Opt_KMouse = kMouse_->isChecked();
  s_.Opt_ConsoleAddon = consoleAddon_->isChecked();
  s_.Opt_FastResets = fastResets_->isChecked();
  if (consoleWasOn && !s_.Opt_ConsoleAddon && CloseConsole) CloseConsole();

  // Taken from the flags and not from the boxes, which show forced ticks for methods 2 and up.
  // With Hq2x chosen and aspect off before, the stored value stays off.
  s_.Opt_MaintainAspect = aspectFlag_;
  s_.Opt_IntegerScaling = integerFlag_;
  s_.Opt_8BitStretch = stretch8_->isChecked();
  s_.Opt_RenderMethod = renderMethod_->currentIndex();
  s_.Opt_FrameSkip = frameSkip_->value();
  s_.Opt_AutoFrameSkip = autoSkip_->isChecked();
  s_.Opt_Scanlines = scanlines_->isChecked();
  s_.Opt_ClipCorners = corners_->isChecked();

  s_.Opt_z80Version = static_cast<uint32_t>(z80Version_->currentIndex());
  s_.SnapshotSaveMode = static_cast<uint8_t>(hardwareMode_->currentIndex());
  s_.Opt_SavePretty = savePretty_->isChecked();
  s_.Opt_LoadAutoStart = loadAutoStart_->isChecked();
  s_.Opt_Autostart = autostart_->isChecked();
  s_.Opt_ShowNotes = showNotes_->isChecked();
  s_.Opt_TapeRewind = rewind_->isChecked();
  tape_.RedirectLoad = trapLoad_->isChecked();
  tape_.RedirectSave = trapSave_->isChecked();
  s_.Opt_AutoBackup = autoBackup_->isChecked();

  // The marker file that lets another copy of the program start.
  std::error_code ec;
  const std::filesystem::path marker = AllowInstanceFile();
  // The presence of the file is the whole message, so its content is empty and an existing one is
  // left alone. Removing a file that isn't there counts as no error, and the error_code forms
  // report failures without throwing.
  if (s_.Opt_AllowMultipleInstances) {
    if (!std::filesystem::exists(marker, ec)) platform::WriteFileAtomic(marker, std::string_view());
  } else {
    std::filesystem::remove(marker, ec);
  }

  s_.Opt_SoundEnabled = soundOn_->isChecked();
  s_.Opt_EditorSounds = editorSounds_->isChecked();
  s_.Opt_KeyClick48k = keyClick_->currentIndex() == 0;
  // The slider ends at 30000, so the value fits 16 bits.
  s_.Opt_SoundVolume = static_cast<uint16_t>(volume_->value());
  s_.Opt_SoundFrequency = frequency_->currentText().toUInt();
  s_.Opt_SoundBits = bits_->currentIndex() == 0 ? 8 : 16;
  s_.Opt_SoundStereo = stereo_->isChecked() ? 1 : 0;
  s_.Opt_DSoundSynch = dsoundSynch_->isChecked();
  s_.Opt_NumSoundBuffers = static_cast<uint32_t>(buffers_->value());
  s_.Opt_SoundLatency = static_cast<uint32_t>(latency_->value());
  // The flag is worked out first because the next line depends on it: the built-in font is stored
  // as an empty file name.
  s_.Opt_EditorCustomFont = chosenFont_ != QLatin1String(kDefaultFont);
  s_.Opt_EditorFontFilename = s_.Opt_EditorCustomFont ? chosenFont_.toStdString() : std::string();
  s_.Opt_EditorFontFolder = fontFolder_->text().toStdString();
  s_.Opt_ExternalExec = external_->text().toStdString();
  // Limits the values before Applied is called, so the callback finds them already in range.
  ClampSettings(s_);
  okayed_ = true;
  if (Applied) Applied();
  close();
}

// Runs for Okay, Cancel and the title bar's button alike. HideTree comes first, so the
// application-wide filter is gone before the window is.
void TOptionsWindow::closeEvent(QCloseEvent* e) {
  HideTree();
  // The font in use comes back unless "Okay" kept the one previewed.
  if (LoadFont) LoadFont(s_.Opt_EditorFontFilename, s_.Opt_EditorCustomFont);
  TForm::closeEvent(e);
}

// Scans the folder in the box, rebuilds the tree and marks the chosen font in it. A font that
// isn't found there leaves the default entry marked, but chosenFont_ keeps its value.
void TOptionsWindow::GatherFonts() {
  scannedFolder_ = fontFolder_->text();
  // The qualified name picks the free function; without it the call would mean this method.
  fonts_ = talvoc::GatherFonts(std::filesystem::path(scannedFolder_.toStdString()));
  fontTree_->clear();
  auto* defaults = new QTreeWidgetItem(fontTree_);
  defaults->setText(0, QLatin1String(kDefaultFont));
  defaults->setData(0, Qt::UserRole, 0);
  AddTreeNodes(nullptr, fontTree_, fonts_.Nodes);
  fontCombo_->clear();
  QTreeWidgetItem* chosen = defaults;
  // The iterator also visits items inside closed folders. Indexes above 0 leave out folders and
  // the default entry, and the paths are compared without regard to case.
  for (QTreeWidgetItemIterator it(fontTree_); *it; ++it) {
    const int index = (*it)->data(0, Qt::UserRole).toInt();
    if (index > 0 && QString::fromStdString(fonts_.FontFileList[static_cast<size_t>(index)])
                             .compare(chosenFont_, Qt::CaseInsensitive) == 0)
      chosen = *it;
  }
  fontTree_->setCurrentItem(chosen);
  fontTree_->scrollToItem(chosen);
  fontCombo_->addItem(chosen->text(0));
  RenderFontPreview();
}

// Takes an index into FontFileList and ignores one out of range. The font is loaded before the
// preview is drawn, as RenderFontPreview draws with the editor's current font. Index 0 means the
// default font, so the second argument of LoadFont is false for it.
void TOptionsWindow::ChooseFont(int index) {
  if (index < 0 || static_cast<size_t>(index) >= fonts_.FontFileList.size()) return;
  chosenFont_ = QString::fromStdString(fonts_.FontFileList[static_cast<size_t>(index)]);
  if (LoadFont) LoadFont(fonts_.FontFileList[static_cast<size_t>(index)], index != 0);
  fontCombo_->clear();
  fontCombo_->addItem(index == 0 ? QString::fromLatin1(kDefaultFont)
                                 : QString::fromStdString(std::filesystem::path(chosenFont_.toStdString()).filename().string()));
  RenderFontPreview();
}

// The tree is sized before it is shown, and raised because it covers other controls of the page.
// Filtering the whole application is what lets a press on any other widget put it away; HideTree
// removes the filter.
void TOptionsWindow::DropTree() {
  SizeTree();
  fontTree_->show();
  fontTree_->raise();
  if (QTreeWidgetItem* item = fontTree_->currentItem()) fontTree_->scrollToItem(item);
  fontTree_->setFocus();
  qApp->installEventFilter(this);
}

// As high as its open rows need, but not past the page's foot.
void TOptionsWindow::SizeTree() {
  QWidget* page = fontTree_->parentWidget();
  // The tree is in no layout, so its place is worked out in the page's coordinates, 2 pixels under
  // the combo box.
  const QPoint below = fontCombo_->mapTo(page, QPoint(0, fontCombo_->height() + 2));
  int rows = 0;
  for (QTreeWidgetItemIterator it(fontTree_, QTreeWidgetItemIterator::NotHidden); *it; ++it) {
    bool shown = true;
    // NotHidden still lets through the children of closed folders, so a row counts just when each
    // of its ancestors is open.
    for (QTreeWidgetItem* p = (*it)->parent(); p && shown; p = p->parent()) shown = p->isExpanded();
    rows += shown ? 1 : 0;
  }
  // sizeHintForRow gives -1 when there is no such row, and the font's height then stands in.
  const int rowHeight = std::max(fontTree_->sizeHintForRow(0), fontTree_->fontMetrics().height());
  const int wanted = rows * rowHeight + 2 * fontTree_->frameWidth() + 4;
  // Leaves 16 pixels free at the foot but grants at least two rows. On a page 300 high with the
  // tree starting at 120 there is room for 164: five 18 pixel rows with a 1 pixel frame want 96
  // and get it, while twenty want 366 and are cut to 164.
  const int room = std::max(rowHeight * 2, page->height() - below.y() - 16);
  fontTree_->setGeometry(below.x(), below.y(), fontCombo_->width(), std::min(wanted, room));
}

void TOptionsWindow::HideTree() {
  // The filter goes first: hiding a focused widget moves the focus, and that FocusIn would
  // otherwise come back here through eventFilter. The early return below keeps a call with no open
  // tree, as from closeEvent, from moving the focus.
  qApp->removeEventFilter(this);
  if (!fontTree_->isVisible()) return;
  fontTree_->hide();
  fontCombo_->setFocus();
}

// While the tree is down: Escape, a press anywhere outside it or the focus
// going elsewhere puts it away (the press still does what it does there).
bool TOptionsWindow::eventFilter(QObject* watched, QEvent* e) {
  if (!fontTree_->isVisible()) return TForm::eventFilter(watched, e);
  // An application filter also sees events for objects that aren't widgets; for those the cast
  // gives null and the checks below pass them on.
  auto* widget = qobject_cast<QWidget*>(watched);
  // Presses land on the tree's viewport or scroll bars rather than on the tree itself, so its
  // descendants count as inside.
  const bool inTree = widget && (widget == fontTree_ || fontTree_->isAncestorOf(widget));
  switch (e->type()) {
    case QEvent::ShortcutOverride:
      // Escape comes to the tree as a key, not to the dialog as Cancel.
      if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && widget && widget->window() == this) {
        e->accept();
        return true;
      }
      break;
    case QEvent::KeyPress:
      // This is the key press that follows the override accepted above. Testing the window leaves
      // Escape in other windows alone.
      if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && widget && widget->window() == this) {
        HideTree();
        return true;
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // The press is swallowed here. If it went on, the combo box would ask for its drop-down
      // again and the tree would reopen at once.
      if (widget && (widget == fontCombo_ || fontCombo_->isAncestorOf(widget))) {
        HideTree();  // the drop-down's own button puts the tree away again
        return true;
      }
      if (widget && !inTree) HideTree();
      break;
    case QEvent::FocusIn:
      // Focus moving to another window leaves the tree open; just a control of this dialog closes
      // it.
      if (widget && !inTree && widget->window() == this) HideTree();
      break;
    default: break;
  }
  return TForm::eventFilter(watched, e);
}

// Draws a framed sheet of the characters 32 to 127 in the editor's current font and colours.
// Without the services there is neither font nor palette, and just the sheet and its frame are
// drawn.
void TOptionsWindow::RenderFontPreview() {
  IdeServices* services = Services();
  platform::TFastDIB dib(242, 150, 32);
  const TSpectrumColours colours = services ? services->Colours() : TSpectrumColours{};
  dib.Fill(colours[7] | 0xFF000000u);
  for (int x = 0; x < 242; ++x) {
    dib.SetPixel(x, 0, colours[0] | 0xFF000000u);
    dib.SetPixel(x, 149, colours[0] | 0xFF000000u);
  }
  for (int y = 0; y < 150; ++y) {
    dib.SetPixel(0, y, colours[0] | 0xFF000000u);
    dib.SetPixel(241, y, colours[0] | 0xFF000000u);
  }
  if (services) {
    const TEditorFont& font = services->EditorFont();
    platform::TFastDIB glyph(8, 8, 32);
    for (int c = 32; c < 128; ++c) {
      glyph.Fill(colours[7] | 0xFF000000u);
      DrawSpectrumText(glyph, 0, 1, std::string(1, static_cast<char>(c)), 0, 7, 0, false, false, font, colours, nullptr);
      // Thirteen characters to a row, 18 pixels apart. For 'A', c = 65 and i = 33, so it is in
      // column 7 of row 2, at 132, 40. The last, i = 95, starts at 78, 130 and ends at row 145,
      // inside the frame.
      const int i = c - 32, x0 = 6 + (i % 13) * 18, y0 = 4 + (i / 13) * 18;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) dib.SetPixel(x0 + x, y0 + y, glyph.ColorAt(x / 2, y / 2));
    }
  }
  // The QImage points into dib, a local, so the copy is needed for preview_ to outlive this
  // method.
  preview_ = QImage(dib.Bits(), 242, 150, static_cast<qsizetype>(dib.BytesPerLine()), QImage::Format_RGB32).copy();
  previewLabel_->setPixmap(QPixmap::fromImage(preview_));
}

void TOptionsWindow::BrowseFontFolder() {
  ModalScope hold;
  const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Browse for Fonts folder"), fontFolder_->text());
  // A cancelled dialog gives an empty name, and the folder and tree stay as they are.
  if (folder.isEmpty()) return;
  fontFolder_->setText(folder);
  // setText doesn't emit editingFinished, so the scan has to be started here.
  GatherFonts();
}

void TOptionsWindow::BrowseExternal() {
  IdeServices* services = Services();
  if (!services) return;
  const std::string file = FileDialog(services->Ui(), "Please select an executable file", ftExe, external_->text().toStdString(),
                                      false, false);
  // An empty result leaves the old path in place. A chosen one goes into the box and reaches the
  // settings through Okay.
  if (!file.empty()) external_->setText(QString::fromStdString(file));
}

}  // namespace talvoc::ui
