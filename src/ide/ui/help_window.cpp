/*
 * Shows the program's help pages, HTML read from Qt resources, in a window with an index, history
 * buttons and a text search. Requests to open a page, whether from ShowHelpPage, the Home button,
 * an index item or a link in a page, meet in OpenPage, which checks the name and sets the
 * browser's source. The browser then asks loadResource for the HTML, and HelpPageHtml fills in the
 * keyword syntax on the way. Back and Forward move the browser directly, so its sourceChanged
 * signal brings the title and index up to date. The browser's source is the sole record of the
 * current page.
 */
#include "ide/ui/help_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QVBoxLayout>

#include "ide/help_pages.h"
#include "ide/help_syntax.h"

namespace talvoc::ui {

namespace {

// The file path of the resources; OpenPage builds the URL form of the same place, "qrc:/help/", so
// the two must change together.
const QString kRoot = QStringLiteral(":/help/");
const QString kSyntaxMark = QStringLiteral("<!--syntax-->");

QString ReadResource(const QString& name) {
  QFile f(kRoot + name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// A page name of ours: [a-z0-9_] and ".html", nothing else.
QString SafeName(const QString& page) {
  // A name that the check would alter is refused with an empty string, not replaced by its altered
  // form, so callers need test only for empty.
  const std::string safe = ide::SafeHelpPageName(page.toStdString());
  return safe == page.toStdString() ? page : QString();
}

// The captured title passes through an HTML fragment to decode its entities: "Print &amp; Input"
// is listed as "Print & Input". The fallback serves only a page without a title element; an empty
// title stays empty.
QString TitleOf(const QString& html, const QString& fallback) {
  static const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"));
  const QRegularExpressionMatch m = title.match(html);
  return m.hasMatch() ? QTextDocumentFragment::fromHtml(m.captured(1)).toPlainText().trimmed() : fallback;
}

}  // namespace

QString HelpPageHtml(const QString& page) {
  const QString name = SafeName(page);
  if (name.isEmpty()) return {};
  QString html = ReadResource(name);
  if (html.contains(kSyntaxMark))
    html.replace(kSyntaxMark, QString::fromStdString(ide::KeywordSyntaxHtml(name.toStdString())));
  return html;
}

// Without a '#', find gives npos and substr keeps the whole name. "kwd_goto.html#example" is
// looked up as "kwd_goto.html"; the anchor itself is not checked. A bare "#example" leaves no file
// name and gives false.
bool HelpPageExists(std::string_view page) {
  const std::string_view file = page.substr(0, page.find('#'));
  const QString name = SafeName(QString::fromUtf8(file.data(), static_cast<int>(file.size())));
  return !name.isEmpty() && QFile::exists(kRoot + name);
}

QStringList HelpPageNames() {
  return QDir(kRoot).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

// HTML is fetched by file name alone, through the name check and the syntax filling; other qrc
// resources take QTextBrowser's usual way.
QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
  if (type == QTextDocument::HtmlResource && name.scheme() == QStringLiteral("qrc"))
    return HelpPageHtml(name.fileName());
  if (name.scheme() != QStringLiteral("qrc")) return {};  // the pages load nothing from outside
  return QTextBrowser::loadResource(type, name);
}

THelpWindow::THelpWindow(QWidget* parent) : TForm(QStringLiteral("HelpWindow"), parent) {
  setWindowTitle(QStringLiteral("Help"));
  // Qt leaves this window out when it decides whether the last window has closed, so open help
  // does not keep the program running.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(860, 620);

  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(4, 4, 4, 4);
  note_ = new QLabel(central);
  note_->setObjectName(QStringLiteral("HelpNote"));
  note_->setWordWrap(true);
  note_->hide();
  v->addWidget(note_);

  auto* split = new QSplitter(central);
  index_ = new QListWidget(split);
  index_->setObjectName(QStringLiteral("HelpIndex"));
  browser_ = new THelpBrowser(split);
  browser_->setObjectName(QStringLiteral("HelpBrowser"));
  browser_->setOpenExternalLinks(false);
  // With this off a click only emits anchorClicked, and the handler below sends it through
  // OpenPage. Otherwise the browser would follow links itself, without the note for a missing
  // page.
  browser_->setOpenLinks(false);
  browser_->document()->setDefaultStyleSheet(QStringLiteral(
      "pre.example, pre.run, pre.run128 { background: #f2f2ea; }"
      "pre.screen { background: #d8d8d8; color: #000000; }"
      "p.syntax code { font-weight: bold; }"
      "p.report { font-family: monospace; }"));
  split->addWidget(index_);
  split->addWidget(browser_);
  split->setStretchFactor(1, 1);
  split->setSizes({220, 640});
  v->addWidget(split, 1);

  auto* findRow = new QHBoxLayout;
  auto* findLabel = new QLabel(QStringLiteral("&Find in page:"), central);
  find_ = new QLineEdit(central);
  find_->setObjectName(QStringLiteral("HelpFind"));
  find_->setClearButtonEnabled(true);
  findLabel->setBuddy(find_);
  findRow->addWidget(findLabel);
  findRow->addWidget(find_, 1);
  v->addLayout(findRow);

  QToolBar* bar = addToolBar(QStringLiteral("Navigation"));
  bar->setObjectName(QStringLiteral("HelpToolBar"));
  bar->setMovable(false);
  QAction* back = bar->addAction(QStringLiteral("Back"), browser_, &QTextBrowser::backward);
  back->setObjectName(QStringLiteral("HelpBack"));
  back->setShortcut(QKeySequence::Back);
  back->setEnabled(false);
  QAction* forward = bar->addAction(QStringLiteral("Forward"), browser_, &QTextBrowser::forward);
  forward->setObjectName(QStringLiteral("HelpForward"));
  forward->setShortcut(QKeySequence::Forward);
  forward->setEnabled(false);
  QAction* home = bar->addAction(QStringLiteral("Home"), this,
                                 [this] { OpenPage(ide::kHelpContentsPage); });
  home->setObjectName(QStringLiteral("HelpHome"));
  home->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] { PageShown(); });
  // A link to a page of ours opens it; links that leave the pages go nowhere.
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    // Links are relative to the page shown: "#example" on kwd_goto.html resolves to
    // qrc:/help/kwd_goto.html#example, and OpenPage receives "kwd_goto.html#example".
    const QUrl url = browser_->source().resolved(link);
    if (url.scheme() != QStringLiteral("qrc")) return;
    QString page = url.fileName();
    if (url.hasFragment()) page += QLatin1Char('#') + url.fragment();
    OpenPage(page.toStdString());
  });

  // A page of the index opens when it is clicked or chosen with Return; only
  // moving through the list (or its focus) opens nothing.
  const auto openItem = [this](QListWidgetItem* item) {
    if (item) OpenPage(item->data(Qt::UserRole).toString().toStdString());
  };
  // Where the desktop activates items on a single click, both signals arrive for one click. The
  // second does no harm, as OpenPage finds the source already set.
  connect(index_, &QListWidget::itemClicked, this, openItem);
  connect(index_, &QListWidget::itemActivated, this, openItem);
  connect(find_, &QLineEdit::returnPressed, this, [this] { FindNext(); });
  auto* findKey = new QShortcut(QKeySequence::Find, this);
  connect(findKey, &QShortcut::activated, this, [this] {
    find_->setFocus();
    find_->selectAll();
  });
  auto* nextKey = new QShortcut(QKeySequence::FindNext, this);
  connect(nextKey, &QShortcut::activated, this, [this] { FindNext(); });
  auto* previousKey = new QShortcut(QKeySequence::FindPrevious, this);
  connect(previousKey, &QShortcut::activated, this, [this] { FindNext(true); });
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, [this] { close(); });

  FillIndex();
}

void THelpWindow::FillIndex() {
  struct Entry {
    QString title, page;
  };
  std::vector<Entry> entries;
  for (const QString& page : HelpPageNames()) entries.push_back({TitleOf(ReadResource(page), page), page});
  // Sorted by title without regard to case, since file names would give readers no useful order.
  // The file name travels with each title and becomes the item's UserRole data, which opening and
  // PageShown rely on.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return QString::compare(a.title, b.title, Qt::CaseInsensitive) < 0;
  });
  for (const Entry& e : entries) {
    auto* item = new QListWidgetItem(e.title, index_);
    item->setData(Qt::UserRole, e.page);
  }
}

void THelpWindow::OpenPage(std::string_view page) {
  std::string_view file = page.substr(0, page.find('#'));
  const std::string_view anchor =
      page.find('#') == std::string_view::npos ? std::string_view() : page.substr(page.find('#') + 1);
  if (HelpPageExists(file)) {
    note_->hide();
  } else {
    note_->setText(QStringLiteral("There is no help page \"%1\"; here are the contents.")
                       .arg(QString::fromUtf8(page.data(), static_cast<int>(page.size())).toHtmlEscaped()));
    note_->show();
    file = ide::kHelpContentsPage;
  }
  QUrl url(QStringLiteral("qrc:/help/") + QString::fromUtf8(file.data(), static_cast<int>(file.size())));
  if (!anchor.empty()) url.setFragment(QString::fromUtf8(anchor.data(), static_cast<int>(anchor.size())));
  // Asking again for the same page and anchor leaves the reader's scroll position alone. PageShown
  // may already have run through sourceChanged; running it twice only sets the same title and row.
  if (url != browser_->source()) browser_->setSource(url);
  PageShown();
}

void THelpWindow::PageShown() {
  setWindowTitle(QStringLiteral("Help - ") + browser_->documentTitle());
  // The index shows the page (choosing an item there is what opens one).
  const QString page = CurrentPage();
  for (int i = 0; i < index_->count(); ++i)
    if (index_->item(i)->data(Qt::UserRole).toString() == page) {
      // Selecting a row from code emits neither itemClicked nor itemActivated, so this does not
      // lead back into OpenPage.
      index_->setCurrentRow(i);
      index_->scrollToItem(index_->item(i));
    }
}

void THelpWindow::showEvent(QShowEvent* e) {
  // ShowHelpPage opens its page before showing the window, so that page is kept here.
  if (CurrentPage().isEmpty()) OpenPage(ide::kHelpContentsPage);
  TForm::showEvent(e);
}

QString THelpWindow::CurrentPage() const { return browser_->source().fileName(); }

QString THelpWindow::CurrentAnchor() const { return browser_->source().fragment(); }

// The search starts at the browser's cursor, and a hit becomes the selection, so repeated calls
// step from hit to hit.
bool THelpWindow::FindNext(bool backward) {
  const QString text = find_->text();
  if (text.isEmpty()) return false;
  const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  if (browser_->find(text, flags)) return true;
  // Once more from the other end of the page.
  QTextCursor c = browser_->textCursor();
  // Past the last hit, a forward search restarts at the top and finds the first one again;
  // backward restarts at the end. If that fails too, the cursor stays at that end and the old
  // selection is gone.
  c.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
  browser_->setTextCursor(c);
  return browser_->find(text, flags);
}

THelpWindow& HelpWindow() {
  // One of the program's windows (made by its maker once the main window has
  // registered it); made here for a window that asks for help on its own.
  if (auto* window = TApplication::Instance().FindAs<THelpWindow>(QStringLiteral("HelpWindow"))) return *window;
  return *new THelpWindow;
}

void ShowHelpPage(std::string_view page) {
  THelpWindow& w = HelpWindow();
  w.OpenPage(page);
  // Above a modal window the help must be modal too, or it could not be used.
  QWidget* modal = QApplication::activeModalWidget();
  const Qt::WindowModality wanted = modal && modal != &w ? Qt::ApplicationModal : Qt::NonModal;
  if (w.windowModality() != wanted) {
    // Qt applies a new modality only when a window is next shown, so a visible window must be
    // hidden first. An unchanged modality skips this and avoids a flicker.
    w.hide();
    w.setWindowModality(wanted);
  }
  w.show();
  w.raise();
  w.activateWindow();
  w.Browser()->setFocus();
}

}  // namespace talvoc::ui
