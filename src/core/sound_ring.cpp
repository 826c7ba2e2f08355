/*
 * Keeps the slots in one flat byte array, where the writer addresses whole slots and the player
 * reads any number of bytes from its own cursor. A mutex guards the copying; the cursor is atomic,
 * so ReadSlot can poll it without taking the lock.
 */
#include "core/sound_ring.h"

#include <algorithm>
#include <cstring>

namespace talvoc {

void SoundRing::Configure(size_t slotBytes, int slots) {
  std::lock_guard lock(mutex_);
  // Either size being unusable empties the ring, which Read and ReadSlot test before they divide.
  if (slotBytes == 0 || slots <= 0) {
    slotBytes = 0;
    slots = 0;
  }
  slotBytes_ = slotBytes;
  slots_ = slots;
  bytes_.assign(slotBytes * static_cast<size_t>(slots), 0);
  readPos_.store(0, std::memory_order_release);
}

void SoundRing::WriteSlot(int slot, std::span<const uint8_t> data) {
  std::lock_guard lock(mutex_);
  if (slot < 0 || slot >= slots_) return;
  const size_t n = std::min(data.size(), slotBytes_);
  std::memcpy(bytes_.data() + static_cast<size_t>(slot) * slotBytes_, data.data(), n);
}

void SoundRing::FillWord(uint16_t word) {
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = (i & 1) ? (word >> 8) : (word & 0xFF);
}

void SoundRing::Read(uint8_t* out, size_t n) {
  std::lock_guard lock(mutex_);
  if (bytes_.empty()) {
    std::memset(out, 0, n);
    return;
  }
  size_t pos = readPos_.load(std::memory_order_relaxed);
  while (n > 0) {
    // Splits at the end of the array: with 100 bytes, position 90 and n 30, it copies 10, wraps to
    // 0, copies 20 and stops at 20.
    const size_t chunk = std::min(n, bytes_.size() - pos);
    std::memcpy(out, bytes_.data() + pos, chunk);
    out += chunk;
    n -= chunk;
    pos = (pos + chunk) % bytes_.size();
  }
  readPos_.store(pos, std::memory_order_release);
}

int SoundRing::ReadSlot() const {
  if (slotBytes_ == 0) return 0;
  return static_cast<int>(ReadPosition() / slotBytes_);
}

}  // namespace talvoc
