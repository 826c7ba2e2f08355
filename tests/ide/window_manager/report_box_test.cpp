// The report box on a real X server with a window manager: each report comes
// up at its own text's size and place, whatever report came before it, and
// stays there while it is on show.
#include <QAbstractNativeEventFilter>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <map>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "ide/ui/error_forms.h"
#include "x_desktop.h"

namespace talvoc::test {
namespace {

// The sizes and places the X server gives the program's windows while each
// is mapped: its own size at every change, and its place on the screen as
// the window manager tells it (a window manager's notices carry the place
// on the screen; the server's own, the place in the frame). Once a window
// is unmapped, the window manager moves it out of its frame, which the
// user does not see.
class XGeometryWatch : public QAbstractNativeEventFilter {
 public:
  struct Record {
    bool mapped = false, unmapped = false;
    std::vector<QSize> sizes;
    std::vector<QPoint> places;
  };
  XGeometryWatch() { QCoreApplication::instance()->installNativeEventFilter(this); }
  ~XGeometryWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
  XGeometryWatch(const XGeometryWatch&) = delete;
  XGeometryWatch& operator=(const XGeometryWatch&) = delete;

  Record Of(WId w) const {
    const auto it = records_.find(static_cast<xcb_window_t>(w));
    return it == records_.end() ? Record{} : it->second;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t kind = e->response_type & 0x7F;
    if (kind == XCB_MAP_NOTIFY) {
      records_[reinterpret_cast<const xcb_map_notify_event_t*>(e)->window].mapped = true;
    } else if (kind == XCB_UNMAP_NOTIFY) {
      records_[reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window].unmapped = true;
    } else if (kind == XCB_CONFIGURE_NOTIFY) {
      const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
      Record& r = records_[c->window];
      if (!r.mapped || r.unmapped) return false;
      r.sizes.emplace_back(c->width, c->height);
      if (e->response_type & 0x80) r.places.emplace_back(c->x, c->y);
    }
    return false;
  }

 private:
  std::map<xcb_window_t, Record> records_;
};

class ReportBoxOnX : public XDesktop {
 protected:
  struct Shown {
    std::string title;
    QSize size;          // as the X server had it once the box was up
    QPoint at;
    int textHeight = 0;  // the report's text as laid out in the box
    int labelHeight = 0;
    std::vector<QSize> sizes;
    std::vector<QPoint> places;
    XInput::XWindow owner = 0;  // the window it is a box of
  };

  // Enters the command; its report box, once it is up and the window
  // manager has caught up, is measured and closed with a click on Okay.
  Shown Report(const char* line) {
    Shown shown;
    XGeometryWatch watch;
    settings.Opt_Predictive = false;
    const auto enter = [&] {
      if (TypeLine(line)) x.Tap(XK_Return);
    };
    const bool reported = WhenShows(ReportBox, enter, [&](QWidget& window) {
      auto& box = static_cast<ui::TErrorForm&>(window);
      // Its window as shown (closed, Qt lets the window go, and the next
      // showing makes another).
      const WId shownAs = box.winId();
      if (!WaitFor([&] { return Framed(&box); })) ADD_FAILURE() << "the report box never came on the screen";
      ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
      const std::optional<XBox> area = frames.AreaOf(box.winId());
      shown.title = box.windowTitle().toStdString();
      shown.owner = x.OwnerOf(box.winId());
      shown.size = area ? QSize(area->width, area->height) : QSize();
      shown.at = area ? QPoint(area->x, area->y) : QPoint();
      // The text wrapped at the label's width, as the label draws it.
      QLabel* label = box.TextLabel();
      const QRect room = label->contentsRect();
      shown.textHeight = QFontMetrics(label->font())
                             .boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, label->text())
                             .height();
      shown.labelHeight = room.height();
      ClickButton(box.OkayButton());
      WaitFor([&] { return !box.isVisible(); });
      const XGeometryWatch::Record seen = watch.Of(shownAs);
      if (!seen.mapped) ADD_FAILURE() << "the box's mapping was not seen";
      shown.sizes = seen.sizes;
      shown.places = seen.places;
    });
    EXPECT_TRUE(reported) << line << " gave no report box";
    return shown;
  }
};

// A short report on a fresh start, then a long one, then the short one
// again: the short report's box is the size it was the first time, its text
// fills its label, and no box changes size or place from the time it is
// mapped until it closes. Each is the main window's box, which a window
// manager gives the keyboard back to as it goes (xfwm4 gave it to the
// display window the run had left it in).
TEST_F(ReportBoxOnX, EachReportComesUpAtItsOwnSizeAndStays) {
  settings.ErrorNotify.fill(true);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  const Shown shortFirst = Report("READ a");
  const Shown longer = Report("PRINT CHR$ 300");
  const Shown shortAgain = Report("READ a");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(shortFirst.title.substr(0, 1), "E");
  EXPECT_EQ(longer.title.substr(0, 1), "B");
  EXPECT_NE(longer.size, shortFirst.size) << "the reports' texts are of one size";
  EXPECT_EQ(shortAgain.size, shortFirst.size) << "the short report after the long one is not at its own size";
  EXPECT_EQ(shortAgain.at, shortFirst.at) << "the short report after the long one is not at its own place";
  for (const Shown* s : {&shortFirst, &longer, &shortAgain}) {
    SCOPED_TRACE(s->title);
    EXPECT_EQ(s->labelHeight, s->textHeight) << "the text does not fill its place: a blank band";
    EXPECT_EQ(s->owner, Main().winId()) << "the box is not the main window's";
    for (const QSize& size : s->sizes) EXPECT_EQ(size, s->size) << "the box changed size on the screen";
    for (const QPoint& place : s->places)
      EXPECT_EQ(place, s->places.front()) << "the box moved on the screen after it was mapped";
  }
}

// The box's tick box clicked, so that the report is no longer notified,
// then Return typed, as the Okay button drawn as the box's default asks:
// the box closes and the report stays unnotified; the next command's "0 OK"
// brings no box.
TEST_F(ReportBoxOnX, ReturnAfterTheTickBoxIsClickedClosesTheBox) {
  settings.ErrorNotify.fill(true);
  settings.Opt_Predictive = false;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  const auto enter = [&] {
    if (TypeLine("PRINT 7*6")) x.Tap(XK_Return);
  };
  const bool reported = WhenShows(ReportBox, enter, [&](QWidget& window) {
    auto& box = static_cast<ui::TErrorForm&>(window);
    ASSERT_TRUE(WaitForXFocus(&box)) << "the report box never had the keyboard: it is on " << XFocusName();
    ASSERT_TRUE(ClickButton(box.NotifyBox())) << "the tick box did not have the click";
    ASSERT_TRUE(WaitFor([&] { return !box.NotifyBox()->isChecked(); })) << "the click did not clear the tick";
    ASSERT_TRUE(LaterThanARepeat()) << "the X server's clock stands still";
    x.Tap(XK_Return);
    EXPECT_TRUE(WaitFor([&] { return !box.isVisible(); })) << "Return did not close the box";
  });
  ASSERT_TRUE(reported) << "no report box";
  EXPECT_FALSE(settings.ErrorNotify[0]) << "the cleared tick was not kept";
  // A box that came now would be answered, and counted.
  AnswerReports();
  const size_t boxes = Reports.size();
  const int returns = Main().EditorReturns;
  ASSERT_TRUE(TypeLine("PRINT 7*6"));
  x.Tap(XK_Return);
  EXPECT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running && NoReportBox(); }))
      << "the command did not end";
  EXPECT_EQ(Reports.size(), boxes) << "the report was notified";
}

}  // namespace
}  // namespace talvoc::test
