// What the devices of a machine take from the program's settings.
#pragma once

#include "core/devices.h"

namespace talvoc {

struct Settings;

// The sound options of the settings file, as the sound writer takes them
// (it clamps them again before use).
SoundSettings SoundSettingsFrom(const Settings& s);
// Hands the devices the options they follow: sound and printing. Sound takes
// them for its next (re)start; the caller restarts it when they changed.
void ApplyDeviceSettings(SpectrumDevices& d, const Settings& s);

}  // namespace talvoc
