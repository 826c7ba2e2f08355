// The options of the emulated hardware that its owner passes in: the
// ULAplus 64-colour mode, the Kempston mouse and the console device. The
// program's settings hold them (Settings derives from this struct), so the
// ports and the display read the live values at every access.
#pragma once

namespace talvoc {

struct HardwareOptions {
  bool Opt_64Colours = true;
  bool Opt_ConsoleAddon = true;
  bool Opt_KMouse = true;

  bool operator==(const HardwareOptions&) const = default;
};

}  // namespace talvoc
