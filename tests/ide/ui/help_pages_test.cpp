// The help pages: every page the program names exists, every link leads to
// a page, every keyword and report has its page, the keyword pages show the
// syntax helper's templates, and the BASIC examples on the pages pass the
// syntax checker and, where a page says what they leave on the screen, do so
// on the real ROM.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <set>

#include "basic/keywords.h"
#include "basic/parser.h"
#include "core/booted_spectrum.h"
#include "core/reports.h"
#include "desktop_fixture.h"
#include "ide/help_pages.h"
#include "ide/help_syntax.h"
#include "ide/ui/help_window.h"
#include "ui/form.h"

namespace talvoc::test {
namespace {

namespace fs = std::filesystem;

QString PageSource(const QString& page) {
  QFile f(QStringLiteral(":/help/") + page);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The text of an HTML fragment: tags dropped, entities decoded, line
// breaks kept as they stand.
std::string PlainText(const QString& html) {
  QString text = html;
  text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
  text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
  text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return text.toStdString();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// A BASIC example of a page: <pre class="example"> is checked only;
// <pre class="run"> (48K) and <pre class="run128"> (128K) are run, and the
// <pre class="screen"> after them (text may come between) holds the top
// rows of the screen they leave; a <p class="report"> after that holds the
// report they stop with
// (else they must end with "0 OK" or "9 STOP statement").
struct Example {
  std::string page, kind;
  std::vector<std::string> lines, screen;
  std::string report;
};

std::vector<Example> Examples() {
  static const QRegularExpression block(
      QStringLiteral("<pre class=\"(example|run|run128)\">(.*?)</pre>((?:(?!<pre).)*?<pre class=\"screen\">(.*?)</pre>)?"
                     "((?:(?!<pre).)*?<p class=\"report\">(.*?)</p>)?"),
      QRegularExpression::DotMatchesEverythingOption);
  std::vector<Example> out;
  for (const QString& page : ui::HelpPageNames()) {
    auto it = block.globalMatch(PageSource(page));
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      Example e{page.toStdString(), m.captured(1).toStdString(), Lines(PlainText(m.captured(2))), {}, {}};
      if (m.capturedLength(3) > 0) e.screen = Lines(PlainText(m.captured(4)));
      if (m.capturedLength(5) > 0) e.report = PlainText(m.captured(6));
      out.push_back(std::move(e));
    }
  }
  return out;
}

// Every page name written in the program's sources: "xxx.html" in quotes,
// with its anchor when it has one.
std::set<std::string> PageNamesInTheCode() {
  const fs::path src = fs::path(TALVOC_TEST_SOURCE_DIR) / ".." / ".." / ".." / "src";
  static const QRegularExpression name(QStringLiteral("\"([a-z0-9_]+\\.html(#[a-z0-9_]+)?)\""));
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    QFile f(QString::fromStdString(entry.path().string()));
    if (!f.open(QIODevice::ReadOnly)) continue;
    auto it = name.globalMatch(QString::fromUtf8(f.readAll()));
    while (it.hasNext()) names.insert(it.next().captured(1).toStdString());
  }
  return names;
}

bool HasAnchor(const QString& page, const QString& anchor) {
  return PageSource(page).contains(QStringLiteral("name=\"%1\"").arg(anchor));
}

TEST(HelpPages, EveryPageTheCodeNamesExistsWithItsAnchor) {
  EnsureApp();
  const std::set<std::string> names = PageNamesInTheCode();
  // The scan finds the names the windows use.
  ASSERT_TRUE(names.count("index.html") && names.count("window_find.html")) << names.size();
  for (const std::string& n : names) {
    EXPECT_TRUE(ui::HelpPageExists(n)) << n;
    const size_t hash = n.find('#');
    if (hash != std::string::npos) {
      EXPECT_TRUE(HasAnchor(QString::fromStdString(n.substr(0, hash)), QString::fromStdString(n.substr(hash + 1))))
          << n;
    }
  }
  for (std::string_view page : {ide::kHelpContentsPage, ide::kHelpManualPage, ide::kHelpReportsPage})
    EXPECT_TRUE(ui::HelpPageExists(page)) << page;
}

TEST(HelpPages, EveryLinkOfEveryPageLeadsToAPage) {
  EnsureApp();
  static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
  const QStringList pages = ui::HelpPageNames();
  ASSERT_FALSE(pages.isEmpty());
  for (const QString& page : pages) {
    const QString html = PageSource(page);
    EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << page.toStdString();
    auto it = href.globalMatch(html);
    while (it.hasNext()) {
      const QString link = it.next().captured(1);
      const QString file = link.section('#', 0, 0), anchor = link.section('#', 1);
      const QString target = file.isEmpty() ? page : file;
      EXPECT_TRUE(pages.contains(target)) << page.toStdString() << " links to " << link.toStdString();
      if (!anchor.isEmpty()) {
        EXPECT_TRUE(HasAnchor(target, anchor)) << page.toStdString() << " links to " << link.toStdString();
      }
    }
  }
}

TEST(HelpPages, EveryKeywordHasAPageWithTheSyntaxHelpersTemplates) {
  EnsureApp();
  // The keywords of both tables: the token table and the syntax checker's.
  std::vector<std::string> keywords;
  for (int code = basic::kFirstToken; code <= basic::kLastToken; ++code)
    keywords.emplace_back(basic::TokenKeyword(code));
  for (std::string_view entry : basic::ParserKeywords) keywords.emplace_back(entry.substr(0, entry.rfind('-')));
  ASSERT_EQ(keywords.size(), 183u);
  for (const std::string& keyword : keywords) {
    const std::string page = ide::KeywordHelpPage(keyword);
    ASSERT_TRUE(ui::HelpPageExists(page)) << keyword << ": " << page;
    const QString html = ui::HelpPageHtml(QString::fromStdString(page));
    EXPECT_TRUE(PageSource(QString::fromStdString(page)).contains("<!--syntax-->")) << page;
    const std::vector<ide::SyntaxLine> syntax = ide::KeywordSyntax(keyword);
    ASSERT_FALSE(syntax.empty()) << keyword;
    for (const ide::SyntaxLine& line : syntax) {
      EXPECT_FALSE(line.Text.empty()) << keyword;
      EXPECT_TRUE(html.contains(QString::fromStdString(line.Text).toHtmlEscaped())) << keyword << ": " << line.Text;
    }
    EXPECT_TRUE(html.contains(QStringLiteral("<pre class=\"run")) || html.contains(QStringLiteral("<pre class=\"example")))
        << page << " has no example";
  }
  // The templates are the syntax helper's own.
  basic::SyntaxChecker checker;
  const std::string gotoTemplate = checker.ParseLine("GO TO ").Template;
  EXPECT_NE(gotoTemplate.find("Line Number"), std::string::npos);
  EXPECT_EQ(ide::KeywordSyntax("GO TO")[0].Text, "GO TO Line Number");
  EXPECT_EQ(ide::KeywordSyntax("GO TO")[0].Kind, "Statement");
  EXPECT_EQ(ide::KeywordSyntax("TO")[0].Text, "FOR Var = Start TO End [ STEP Increment]");
}

TEST(HelpPages, EveryReportHasAPage) {
  EnsureApp();
  for (int i = 0; i < kUnknownReport; ++i) {
    const std::string page = ide::ReportHelpPage(i);
    ASSERT_TRUE(ui::HelpPageExists(page)) << page;
    // The page names the report as the Spectrum prints it.
    const std::string title(SpectrumErrors[static_cast<size_t>(i)].Title);
    EXPECT_NE(PlainText(PageSource(QString::fromStdString(page))).find(title), std::string::npos)
        << page << " does not name " << title;
  }
}

// A page shows its markup as markup: no tag written out as text (an escaped
// "<sup>" reads as "10<sup>38</sup>" in the help window).
TEST(HelpPages, NoPageShowsMarkupAsText) {
  EnsureApp();
  static const QRegularExpression tag(QStringLiteral("</?(sup|sub|b|i|code|br|p|span|table|tr|td)>"));
  for (const QString& page : ui::HelpPageNames()) {
    const QString text = QString::fromStdString(PlainText(PageSource(page)));
    const QRegularExpressionMatch m = tag.match(text);
    EXPECT_FALSE(m.hasMatch()) << page.toStdString() << " shows " << m.captured(0).toStdString();
  }
}

// --- Menu paths -------------------------------------------------------------------------------

// A menu path a page names: <span class="menu">Tools &gt; Tape Editor...</span>,
// in the main window's menus, or with data-window="TapeWindow" in that
// window's own.
struct MenuPath {
  std::string page, window, text;
  QStringList steps;
};

std::vector<MenuPath> MenuPathsOfPages() {
  static const QRegularExpression span(
      QStringLiteral("<span class=\"menu\"(?: data-window=\"(\\w+)\")?>(.*?)</span>"),
      QRegularExpression::DotMatchesEverythingOption);
  std::vector<MenuPath> out;
  for (const QString& page : ui::HelpPageNames()) {
    auto it = span.globalMatch(PageSource(page));
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      const std::string text = PlainText(m.captured(2));
      MenuPath path{page.toStdString(), m.capturedLength(1) ? m.captured(1).toStdString() : "TalvoOutput", text, {}};
      for (const QString& step : QString::fromStdString(text).split(QStringLiteral(" > ")))
        path.steps << step.simplified();
      out.push_back(std::move(path));
    }
  }
  return out;
}

// An item's caption as the menu shows it: no "&" marker, no shortcut.
QString Caption(const QAction* item) {
  QString text = item->text().section('\t', 0, 0);
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove('&');
  text.replace(QChar(1), QChar('&'));
  return text.trimmed();
}

// Whether the steps lead through shown items of the menu bar.
bool MenuBarHasPath(const QMenuBar* bar, const QStringList& steps) {
  QList<QAction*> items = bar->actions();
  for (qsizetype i = 0; i < steps.size(); ++i) {
    const auto found = std::find_if(items.begin(), items.end(), [&](const QAction* a) {
      return a->isVisible() && !a->isSeparator() && Caption(a) == steps[i];
    });
    if (found == items.end()) return false;
    if (i + 1 == steps.size()) return true;
    if (!(*found)->menu()) return false;
    items = (*found)->menu()->actions();
  }
  return false;
}

class HelpMenuPaths : public Desktop {};

// Every menu path a page names is one the user finds in the program's menus
// as they read (in English, as the program starts), and no page names a path
// in prose ("File menu, Open") that escapes this check.
TEST_F(HelpMenuPaths, EveryMenuPathAPageNamesIsInTheRealMenus) {
  ASSERT_TRUE(Start());
  const std::vector<MenuPath> paths = MenuPathsOfPages();
  ASSERT_GT(paths.size(), 40u);
  std::set<std::string> windows;
  for (const MenuPath& path : paths) {
    windows.insert(path.window);
    ui::TForm* form = ui::TApplication::Instance().Find(QString::fromStdString(path.window));
    ASSERT_TRUE(form) << path.page << " names the window " << path.window;
    const QMenuBar* bar = form->findChild<QMenuBar*>();
    ASSERT_TRUE(bar) << path.window;
    EXPECT_TRUE(MenuBarHasPath(bar, path.steps)) << path.page << ": " << path.text << " is not in the menus of " << path.window;
  }
  EXPECT_TRUE(windows.count("TapeWindow")) << "the tape window's own menus are checked too";

  QStringList tops;
  for (const QAction* a : Main().findChild<QMenuBar*>()->actions())
    if (a->isVisible()) tops << QRegularExpression::escape(Caption(a));
  ASSERT_TRUE(tops.contains(QStringLiteral("Tools")));
  const QRegularExpression prose(QStringLiteral("\\b(%1) menu, [A-Z]").arg(tops.join('|')));
  for (const QString& page : ui::HelpPageNames()) {
    const QRegularExpressionMatch m = prose.match(QString::fromStdString(PlainText(PageSource(page))));
    EXPECT_FALSE(m.hasMatch()) << page.toStdString() << " names a menu path in prose: " << m.captured(0).toStdString();
  }
}

TEST(HelpExamples, EveryExamplePassesTheSyntaxChecker) {
  EnsureApp();
  const std::vector<Example> examples = Examples();
  ASSERT_GT(examples.size(), 90u);
  for (const Example& e : examples) {
    ASSERT_FALSE(e.lines.empty()) << e.page;
    for (const std::string& line : e.lines) {
      basic::SyntaxChecker checker;
      const basic::TParseError r = checker.ParseLine(line);
      EXPECT_TRUE(r.Code == basic::kCodeAccepted || r.Code == basic::kCodeStatements)
          << e.page << ": " << line << " -> " << r.Message;
    }
  }
}

TEST(HelpExamples, RunnableExamplesLeaveTheScreenThePageShows) {
  EnsureApp();
  std::unique_ptr<HeadlessSpectrum> zx48 = testing_rom::Boot(false), zx128 = testing_rom::Boot(true);
  ASSERT_TRUE(zx48 && zx128) << "the ROM images were not found (TALVOC_ROM_DIR)";
  int run = 0;
  for (const Example& e : Examples()) {
    if (e.kind == "example") continue;
    ++run;
    HeadlessSpectrum& zx = e.kind == "run128" ? *zx128 : *zx48;
    ASSERT_TRUE(zx.RunDirectCommand("NEW")) << e.page;
    std::vector<std::string> program;
    for (const std::string& line : e.lines)
      if (!line.empty()) program.push_back(line);
    testing_rom::PutProgram(zx.M(), program);
    ASSERT_TRUE(zx.RunDirectCommand("RUN", 3000)) << e.page << ": the example did not stop";
    std::string shown;
    for (size_t row = 0; row < e.screen.size(); ++row) shown += zx.ScreenRow(static_cast<int>(row)) + "\n";
    std::string stated;
    for (const std::string& row : e.screen) stated += row + "\n";
    EXPECT_EQ(shown, stated) << e.page << ": " << e.lines[0];
    const std::string report = zx.ScreenRow(23);
    if (!e.report.empty())
      EXPECT_EQ(report, e.report) << e.page << ": " << e.lines[0];
    else
      EXPECT_TRUE(report.starts_with("0 OK") || report.starts_with("9 STOP statement"))
          << e.page << ": " << e.lines[0] << " stopped with " << report;
  }
  EXPECT_GT(run, 60);
}

}  // namespace
}  // namespace talvoc::test
