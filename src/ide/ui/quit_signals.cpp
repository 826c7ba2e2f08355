/*
 * Turns quit signals into calls on the event loop through a process-wide pipe. The handler writes
 * one byte per signal, and the notifier's slot reads them back and calls onSignal_ for each.
 */
#include "ide/ui/quit_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace talvoc::ui {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// The pipe's ends (-1: none). Signals belong to the whole process, so their
// pipe does too; the handler may touch nothing else.
volatile sig_atomic_t g_writeEnd = -1;
int g_readEnd = -1;
struct sigaction g_before[std::size(kSignals)];

// Runs in signal context, hence only write(), which is allowed there. errno is put back because
// the interrupted code may be about to read it.
void OnQuitSignal(int) {
  const int saved = errno;
  const char byte = 1;
  if (g_writeEnd >= 0) (void)!::write(g_writeEnd, &byte, 1);
  errno = saved;
}

}  // namespace

TQuitSignals::TQuitSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  if (g_readEnd >= 0) return;  // one at a time
  int ends[2];
  // Non-blocking at both ends: a full pipe cannot stall the handler, and the read loop ends once
  // the pipe is empty.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_readEnd = ends[0];
  g_writeEnd = ends[1];
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &g_before[i]);
  notifier_ = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    ssize_t n = 0;
    while ((n = ::read(g_readEnd, bytes, sizeof bytes)) > 0)
      for (ssize_t i = 0; i < n; ++i)
        if (onSignal_) onSignal_();
  });
}

TQuitSignals::~TQuitSignals() {
  if (!notifier_) return;
  // The old handlers return first, so no new signal reaches the pipe while it is taken down.
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_before[i], nullptr);
  delete notifier_;
  const int writeEnd = g_writeEnd;
  g_writeEnd = -1;
  ::close(writeEnd);
  ::close(g_readEnd);
  g_readEnd = -1;
}

}  // namespace talvoc::ui
