// A watchdog for the window tests: while a test waits for the event loop
// (WaitFor), the loop must give it control back. When it has not for the
// watchdog's limit, the test program is aborted with a message saying which
// test it was and why (the event loop itself stood still: a handler never
// returned; or it turned in a nested loop, such as a modal window's, that
// nobody ended), so that a test that would hang fails instead.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace talvoc::test {

class EventLoopWatchdog {
 public:
  static constexpr int kDefaultLimitMs = 60000;

  // The one of the test program; the first call (on the window thread, with
  // the application made) starts it.
  static EventLoopWatchdog& Instance() {
    static EventLoopWatchdog* watchdog = new EventLoopWatchdog;  // lives to the end of the program
    return *watchdog;
  }

  // A WaitFor begins and ends (they may nest: a window's timer may wait too).
  void Enter() {
    {
      std::lock_guard lock(mutex_);
      const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
      test_ = test ? std::string(test->test_suite_name()) + "." + test->name() : "(no test)";
    }
    Stamp(control_);
    ++depth_;
  }
  void Leave() {
    Stamp(control_);
    --depth_;
  }
  // The waiting test had control back.
  void Turned() { Stamp(control_); }

  int LimitMs() const { return limitMs_; }
  void SetLimitMs(int ms) { limitMs_ = ms; }

 private:
  EventLoopWatchdog() {
    Stamp(loop_);
    Stamp(control_);
    // A turn of whichever event loop runs: the nested one of a modal window
    // too. It notes the modal window on show for the message.
    auto* beat = new QTimer(qApp);
    beat->setInterval(50);
    QObject::connect(beat, &QTimer::timeout, [this] {
      Stamp(loop_);
      QWidget* modal = QApplication::activeModalWidget();
      std::lock_guard lock(mutex_);
      modal_ = modal ? modal->objectName().toStdString() + " (" + modal->metaObject()->className() + ")" : "";
    });
    beat->start();
    std::thread([this] { Watch(); }).detach();
  }

  static int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  static void Stamp(std::atomic<int64_t>& at) { at.store(NowMs()); }

  void Watch() {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const int64_t now = NowMs();
      if (depth_.load() <= 0 || now - control_.load() < limitMs_.load()) continue;
      std::string test, modal;
      {
        std::lock_guard lock(mutex_);
        test = test_;
        modal = modal_;
      }
      const bool loopTurns = now - loop_.load() < 1000;
      std::fprintf(stderr,
                   "\n*** %s: the test waited for the event loop and had no control back for %d ms: %s\n", test.c_str(),
                   limitMs_.load(),
                   !loopTurns ? "the event loop stands still (a handler never returned)"
                   : modal.empty()
                       ? "a nested event loop holds it"
                       : ("a nested event loop holds it, the modal window " + modal + " on show").c_str());
      std::fflush(stderr);
      std::abort();
    }
  }

  std::atomic<int64_t> loop_{0}, control_{0};
  std::atomic<int> depth_{0};
  std::atomic<int> limitMs_{kDefaultLimitMs};
  std::mutex mutex_;
  std::string test_, modal_;
};

// While it lives, the watchdog's limit is ms (a test whose waits are short
// fails soon).
class WatchdogLimit {
 public:
  explicit WatchdogLimit(int ms) : saved_(EventLoopWatchdog::Instance().LimitMs()) {
    EventLoopWatchdog::Instance().SetLimitMs(ms);
  }
  ~WatchdogLimit() { EventLoopWatchdog::Instance().SetLimitMs(saved_); }
  WatchdogLimit(const WatchdogLimit&) = delete;
  WatchdogLimit& operator=(const WatchdogLimit&) = delete;

 private:
  int saved_;
};

}  // namespace talvoc::test
