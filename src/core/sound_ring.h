// The ring of sample slots between the sound writer (emulation thread) and
// the audio player (the audio device's own thread).
//
// The writer fills one slot (one frame of samples) at a time; the player
// copies bytes out from its read position onwards, round and round. The
// read position is the player's cursor: the writer paces itself by it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace talvoc {

class SoundRing {
 public:
  // Makes a silent ring of slots x slotBytes bytes, read position 0.
  void Configure(size_t slotBytes, int slots);

  size_t SlotBytes() const { return slotBytes_; }
  int Slots() const { return slots_; }
  size_t Bytes() const { return slotBytes_ * static_cast<size_t>(slots_); }
  bool Empty() const { return slots_ == 0; }

  // Copies data into slot (at most one slot's worth); slots outside the ring
  // are ignored.
  void WriteSlot(int slot, std::span<const uint8_t> data);
  // Fills the whole ring with copies of a 16-bit little-endian word.
  void FillWord(uint16_t word);

  // Player side: copies n bytes from the read position onwards and advances
  // it. An empty ring gives silence (zero bytes).
  void Read(uint8_t* out, size_t n);
  // Byte offset of the next byte the player takes.
  size_t ReadPosition() const { return readPos_.load(std::memory_order_acquire); }
  // The slot holding the read position.
  int ReadSlot() const;

 private:
  mutable std::mutex mutex_;
  std::vector<uint8_t> bytes_;
  size_t slotBytes_ = 0;
  int slots_ = 0;
  std::atomic<size_t> readPos_{0};
};

}  // namespace talvoc
