// The devices take their options from the settings file's values, made
// safe whatever the file held.
#include <gtest/gtest.h>

#include "emulation/device_settings.h"
#include "files/settings.h"

using namespace talvoc;

TEST(SoundSettingsFrom, TakesTheOptionsAndMakesThemSafe) {
  Settings s;
  s.Opt_SoundFrequency = 0xFFFFFFFFu;  // from a hand-edited file
  s.Opt_SoundBits = 8;
  s.Opt_SoundStereo = 0;
  s.Opt_NumSoundBuffers = 0;
  s.Opt_SoundLatency = 7;
  s.Opt_SoundVolume = 65535;
  s.Opt_DSoundSynch = false;
  s.Opt_KeyClick48k = false;
  const SoundSettings r = SoundSettingsFrom(s);
  EXPECT_EQ(r.SoundFrequency, 44100);
  EXPECT_EQ(r.SoundBits, 8);
  EXPECT_FALSE(r.SoundStereo);
  EXPECT_EQ(r.NumSoundBuffers, 2);
  EXPECT_EQ(r.SoundLatency, 7);
  EXPECT_EQ(r.SoundVolume, 30000);
  EXPECT_FALSE(r.DSoundSynch);
  EXPECT_FALSE(r.KeyClick48k);

  SpectrumDevices d;
  s.Opt_FastPrinting = false;
  s.Opt_SavePrinting = false;
  ApplyDeviceSettings(d, s);
  EXPECT_FALSE(d.Printer.FastPrinting);
  EXPECT_FALSE(d.Printer.SavePrinting);
  EXPECT_EQ(d.Snd.Settings().SoundBits, 8);
}
