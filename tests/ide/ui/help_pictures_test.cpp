// Every page about a window shows a picture of that window: the picture is
// among the program's resources, is a real picture, and is linked from its
// page. `make help-pictures` takes the pictures anew.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <set>

namespace talvoc::test {
namespace {

TEST(HelpPictures, EveryWindowPageShowsAPictureOfItsWindow) {
  const QRegularExpression windowPage(
      QStringLiteral("^(window_.*|options_.*|display|program_information)\\.html$"));
  int pages = 0;
  for (QDirIterator it(QStringLiteral(":/help")); it.hasNext();) {
    const QString name = QFileInfo(it.next()).fileName();
    if (!windowPage.match(name).hasMatch()) continue;
    ++pages;
    SCOPED_TRACE(name.toStdString());
    QFile page(QStringLiteral(":/help/") + name);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    const QString picture = QStringLiteral("images/") + name.chopped(5) + QStringLiteral(".png");
    EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"") + picture + '"')) << "the page links no picture";
    const QImage image(QStringLiteral(":/help/") + picture);
    ASSERT_FALSE(image.isNull()) << picture.toStdString() << " is not among the resources";
    EXPECT_GE(image.width(), 100);
    EXPECT_GE(image.height(), 60);
    // A window, not a blank rectangle.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 3; y += 4)
      for (int x = 0; x < image.width() && colours.size() < 3; x += 4) colours.insert(image.pixel(x, y));
    EXPECT_GE(colours.size(), 3u);
  }
  EXPECT_GT(pages, 0) << "no window pages were found among the resources";
}

}  // namespace
}  // namespace talvoc::test
