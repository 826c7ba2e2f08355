// A sound player for benchmarks that is always ready: the sound writer
// never waits for it.
#pragma once

#include <string>

#include "core/sound.h"

namespace talvoc {

class NullSoundOutput : public SoundOutput {
 public:
  bool Create(std::string*) override { return true; }
  bool Exists() const override { return true; }
  bool OpenStream(const WaveFormat&, SoundRing&, std::string*) override { return open = true; }
  bool HasStream() const override { return open; }
  bool SetPlaying(bool) override { return true; }
  void CloseStream() override { open = false; }
  void Destroy() override { open = false; }
  bool open = false;
};

}  // namespace talvoc
