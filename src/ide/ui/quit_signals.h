// SIGTERM and SIGHUP (a logout, a kill, the terminal closed) as a request on
// the window thread: the signal handler only writes a byte into a pipe, and
// a socket notifier on its other end calls back in the event loop, where
// anything may be done.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace talvoc::ui {

class TQuitSignals : public QObject {
 public:
  // Installs the handlers; onSignal is called once for each signal that
  // came (while this lives; the handlers before it come back after).
  explicit TQuitSignals(std::function<void()> onSignal, QObject* parent = nullptr);
  ~TQuitSignals() override;
  TQuitSignals(const TQuitSignals&) = delete;
  TQuitSignals& operator=(const TQuitSignals&) = delete;

  // False when the pipe or the handlers could not be set up.
  bool Installed() const { return notifier_ != nullptr; }

 private:
  std::function<void()> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace talvoc::ui
