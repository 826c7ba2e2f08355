// Port decoding.
#include "core/ports.h"

#include "core/devices.h"
#include "core/render.h"
#include "core/hardware_options.h"

namespace talvoc {

namespace {
constexpr uint16_t kConsoleControl = 0x04EB, kConsoleData = 0x05EB;
constexpr uint16_t kUlaPlusRegister = 0xBF3B, kUlaPlusData = 0xFF3B;
constexpr uint16_t kMouseButtons = 0xFADF, kMouseButtonsAlt = 0x06D7;
constexpr uint16_t kMouseX = 0xFBDF, kMouseY = 0xFFDF, kMouseYAlt = 0x079F;
}  // namespace

SpectrumBus::SpectrumBus(SpectrumDevices* devices, KeyboardPorts* keyboard, Display* display,
                         const HardwareOptions* options)
    : devices_(devices), keyboard_(keyboard), display_(display), settings_(options) {}

// This and the two tests below are true only when the device pointer is set, so callers use the
// pointer without another null check.
bool SpectrumBus::UlaPlusOn() const { return display_ && (!settings_ || settings_->Opt_64Colours); }
bool SpectrumBus::MouseOn() const { return keyboard_ && (!settings_ || settings_->Opt_KMouse); }
bool SpectrumBus::ConsoleOn() const { return devices_ && (!settings_ || settings_->Opt_ConsoleAddon); }

uint8_t SpectrumBus::PortIn(Machine& m, uint16_t port) {
  if (m.EvaluatorRunning) return 0xFF;
  if (!(port & 1)) {
    // At most one queued event is taken per read, and before the matrix is read, so this same read
    // already sees it.
    if (keyboard_ && keyboard_->HasKeyEvents()) keyboard_->NextKeyEvent();
    // The EAR bit (6) reads 0, bits 5 and 7 read 1.
    return m.ReadKeyboard(port);
  }
  // Every path in this block returns, so a port with A2 low never reaches the mouse or AY tests
  // below.
  if (!(port & 4)) {
    if (port == kConsoleData && ConsoleOn()) return devices_->Console.DataRead();
    if (port == kUlaPlusData && UlaPlusOn()) return display_->UlaPlusDataRead();
    return devices_ ? devices_->Printer.PrinterStatus() : 0xFF;
  }
  if (MouseOn()) {
    // Runs before the port is compared, so a read of FFFDh also takes in the mouse's movement.
    keyboard_->UpdateKempstonMouse();
    switch (port) {
      case kMouseButtons:
      case kMouseButtonsAlt: return keyboard_->KempstonButtons();
      case kMouseX: return keyboard_->KempstonXPort();
      case kMouseY:
      case kMouseYAlt: return keyboard_->KempstonYPort();
      default: break;
    }
  }
  if ((port & 0xC002) == 0xC000 && devices_) return devices_->AY.ReadSelected();
  return 0xFF;
}

void SpectrumBus::PortOut(Machine& m, uint16_t port, uint8_t value) {
  if (m.EvaluatorRunning) return;
  // The address tests are separate ifs because one OUT can reach several devices: 7FFCh has A0, A1
  // and A15 low, so it sets the border and also writes the paging latch.
  if (!(port & 1)) {
    m.CPU.LastFE = value;
    m.SetBorder(value & 7);
    if (devices_) devices_->Snd.BeeperLevel = (value >> 4) & 1;  // MIC (bit 3) is not heard
  }
  if (!(port & 4)) {
    // Keeps ULAplus values from the printer, which would take one with bit 2 clear as a motor
    // start.
    bool taken = false;
    if (ConsoleOn()) {
      if (port == kConsoleControl) devices_->Console.ControlWrite(value);
      if (port == kConsoleData) devices_->Console.DataWrite(value);
    }
    if (UlaPlusOn()) {
      if (port == kUlaPlusRegister) {
        display_->UlaPlusRegister = value;
        taken = true;
      } else if (port == kUlaPlusData) {
        display_->UlaPlusDataWrite(m, value);
        taken = true;
      }
    }
    if (!taken && devices_) devices_->Printer.PrinterWrite(m, value);
  }
  // Paging needs A15 low and the AY needs it high, so no write reaches both.
  if (!(port & 0x8002)) m.Write7FFD(value);
  if (devices_) {
    // BFFDh AND C002h gives 8000h, the data port; FFFDh gives C000h, the select port.
    if ((port & 0xC002) == 0x8000) devices_->AY.WriteRegister(value);
    if ((port & 0xC002) == 0xC000) devices_->AY.SelectRegister(value);
  }
}

void SpectrumBus::ResetPorts(Machine& m) {
  if (display_) display_->ResetUlaPlus(m);
}

}  // namespace talvoc
