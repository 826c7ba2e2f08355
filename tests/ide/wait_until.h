// Waiting a little while for another thread's work in a test.
#pragma once

#include <chrono>
#include <thread>

namespace talvoc::test {

// Polls pred every millisecond for up to thirty seconds.
template <typename Pred>
bool WaitUntil(Pred pred) {
  for (int i = 0; i < 30000; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace talvoc::test
