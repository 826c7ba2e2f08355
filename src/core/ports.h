// The Spectrum's I/O ports. Like the real hardware, devices decode only a few
// address lines:
//   A0 = 0           the ULA: keyboard half-rows (A8-A15 select), border,
//                    beeper
//   A0 = 1, A2 = 0   reads: console input (05EBh), ULAplus (FF3Bh), else the
//                    ZX Printer's status; writes: console (04EBh, 05EBh),
//                    ULAplus (BF3Bh, FF3Bh), and the ZX Printer, which
//                    decodes A2 alone and so sees console writes too
//   A0 = A2 = 1      reads: Kempston mouse (FADFh/06D7h buttons, FBDFh X,
//                    FFDFh/079Fh Y), the AY register selected ((port AND
//                    C002h) = C000h), else FFh
//   A15 = A1 = 0     writes: 128K paging (7FFDh)
//   (port AND C002h) = C000h / 8000h   writes: AY register select / data
// While the machine runs the expression evaluator's private program, every
// IN reads FFh and OUT does nothing.
#pragma once

#include <cstdint>

#include "core/machine.h"

namespace talvoc {

class SpectrumDevices;
class Display;
struct HardwareOptions;

// The keys and the Kempston mouse as the ports see them (the emulation's
// keyboard implements this).
class KeyboardPorts {
 public:
  virtual ~KeyboardPorts() = default;
  // Queued key events wait; a read of port FEh feeds the next into the matrix.
  virtual bool HasKeyEvents() const = 0;
  virtual void NextKeyEvent() = 0;
  // Takes the mouse's movement into the Kempston ports.
  virtual void UpdateKempstonMouse() = 0;
  virtual uint8_t KempstonButtons() const = 0;
  virtual uint8_t KempstonXPort() const = 0;
  virtual uint8_t KempstonYPort() const = 0;
};

class SpectrumBus : public IoBus {
 public:
  // Any device may be absent (null): its ports then read FFh and ignore
  // writes. options gives Opt_64Colours, Opt_KMouse and Opt_ConsoleAddon,
  // read at every access; null means all on.
  SpectrumBus(SpectrumDevices* devices, KeyboardPorts* keyboard, Display* display,
              const HardwareOptions* options = nullptr);

  uint8_t PortIn(Machine& m, uint16_t port) override;
  void PortOut(Machine& m, uint16_t port, uint8_t value) override;
  // Reset switches ULAplus's 64-colour mode off.
  void ResetPorts(Machine& m) override;

 private:
  bool UlaPlusOn() const;
  bool MouseOn() const;
  bool ConsoleOn() const;

  SpectrumDevices* devices_;
  KeyboardPorts* keyboard_;
  Display* display_;
  const HardwareOptions* settings_;
};

}  // namespace talvoc
