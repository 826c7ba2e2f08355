/*
 * Copies the sound and printing options from the settings into a machine's devices, passing the
 * sound values through a clamp on the way.
 */
#include "emulation/device_settings.h"

#include <algorithm>
#include <climits>

#include "files/settings.h"

namespace talvoc {

SoundSettings SoundSettingsFrom(const Settings& s) {
  // Limits the unsigned value before the cast, so 4294967295 becomes 2147483647 and not a negative
  // int.
  const auto toInt = [](uint32_t v) { return static_cast<int>(std::min<uint32_t>(v, INT_MAX)); };
  SoundSettings r;
  r.SoundEnabled = s.Opt_SoundEnabled;
  r.SoundVolume = s.Opt_SoundVolume;
  r.SoundFrequency = toInt(s.Opt_SoundFrequency);
  r.SoundBits = toInt(s.Opt_SoundBits);
  r.SoundStereo = s.Opt_SoundStereo != 0;
  r.NumSoundBuffers = toInt(s.Opt_NumSoundBuffers);
  r.SoundLatency = toInt(s.Opt_SoundLatency);
  r.DSoundSynch = s.Opt_DSoundSynch;
  r.KeyClick48k = s.Opt_KeyClick48k;
  return ClampSoundSettings(r);
}

void ApplyDeviceSettings(SpectrumDevices& d, const Settings& s) {
  d.Snd.SetSettings(SoundSettingsFrom(s));
  d.Printer.FastPrinting = s.Opt_FastPrinting;
  d.Printer.SavePrinting = s.Opt_SavePrinting;
}

}  // namespace talvoc
