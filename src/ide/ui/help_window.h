// The help window: the program's own pages (HTML compiled in as resources
// under ":/help/"), with back, forward, home, an index of the pages and
// Find in page. Every help command and Help button opens its page through
// ShowHelpPage.
#pragma once

#include <QString>
#include <QTextBrowser>
#include <string_view>

#include "ui/form.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace talvoc::ui {

// The text of a help page as the window shows it: the page's HTML with the
// keyword pages' syntax filled in. Empty when there is no such page.
QString HelpPageHtml(const QString& page);
// Whether a page (a name such as "kwd_goto.html", anchor allowed) exists.
bool HelpPageExists(std::string_view page);
// Every page among the resources, by file name.
QStringList HelpPageNames();

class THelpBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  using QTextBrowser::QTextBrowser;
  QVariant loadResource(int type, const QUrl& name) override;
};

class THelpWindow : public TForm {
  Q_OBJECT

 public:
  explicit THelpWindow(QWidget* parent = nullptr);

  // Opens a page, with its anchor when it has one (kwd_goto.html#example); a
  // page that does not
  // exist opens the contents with a one-line note.
  void OpenPage(std::string_view page);
  // The page shown, without the anchor ("kwd_goto.html"), and its anchor.
  QString CurrentPage() const;
  QString CurrentAnchor() const;

  THelpBrowser* Browser() const { return browser_; }
  QListWidget* Index() const { return index_; }
  QLineEdit* FindBox() const { return find_; }
  QLabel* Note() const { return note_; }
  // Finds the text of the Find box after the cursor (wrapping at the end);
  // false when the page does not hold it.
  bool FindNext(bool backward = false);

 protected:
  // Shown with no page yet (brought back at start, as it was open at the
  // last exit): the contents.
  void showEvent(QShowEvent* e) override;

 private:
  void FillIndex();
  // The title and the index follow the page shown.
  void PageShown();

  THelpBrowser* browser_ = nullptr;
  QListWidget* index_ = nullptr;
  QLineEdit* find_ = nullptr;
  QLabel* note_ = nullptr;
};

// The one help window (made on first use, one of the program's windows
// in TApplication) and the route every help command
// takes: it opens the page and brings the window to the front. When a modal
// window is up, the help window is shown modal above it so it can be used.
THelpWindow& HelpWindow();
void ShowHelpPage(std::string_view page);

}  // namespace talvoc::ui
