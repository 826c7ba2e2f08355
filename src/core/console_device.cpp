/*
 * Moves characters between the console's two ports, its line buffer and the text its window shows.
 * Byte 0 of the buffer is the position both ports share: ControlWrite sets it, DataWrite advances
 * it, DataRead leaves it alone. Closing the line copies the shown text to the log.
 */
#include "core/console_device.h"

#include <algorithm>

namespace talvoc {

namespace {

std::string Trimmed(const std::string& s) {
  const auto keep = [](char c) { return static_cast<unsigned char>(c) > ' '; };
  const auto first = std::find_if(s.begin(), s.end(), keep);
  const auto last = std::find_if(s.rbegin(), s.rend(), keep).base();
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace

void ConsoleDevice::ControlWrite(uint8_t value) {
  ConsoleBuffer[0] = value;
  if (value == LineClosed) {
    Log.push_back(Trim ? Trimmed(InputText) : InputText);
    view_->LogChanged();
  }
}

void ConsoleDevice::DataWrite(uint8_t value) {
  if (ConsoleBuffer[0] == LineClosed) return;
  // Advancing first puts the character after index 0 into byte 1. The character stored in byte 255
  // also brings the index to LineClosed, so later ones are dropped until ControlWrite sets a new
  // index.
  ++ConsoleBuffer[0];
  ConsoleBuffer[ConsoleBuffer[0]] = value;
  // The box shows bytes 1..255 up to the first zero.
  const auto begin = ConsoleBuffer.begin() + 1;
  InputText.assign(begin, std::find(begin, ConsoleBuffer.end(), 0));
  view_->InputChanged();
  if (WindowWanted) WindowWanted();
}

uint8_t ConsoleDevice::DataRead() const {
  // At index FFh the line is closed and there is no byte after it.
  if (ConsoleBuffer[0] == LineClosed) return 0xFF;
  return ConsoleBuffer[ConsoleBuffer[0] + 1];
}

void ConsoleDevice::SetInputText(const std::string& text) {
  InputText = text.substr(0, 255);
  for (size_t i = 0; i < InputText.size() && i < 255; ++i) ConsoleBuffer[i + 1] = static_cast<uint8_t>(InputText[i]);
  view_->InputChanged();
}

void ConsoleDevice::ClearInput() {
  // Needs the old text's length, so it runs before the text is cleared.
  std::fill_n(ConsoleBuffer.begin() + 1, std::min<size_t>(InputText.size(), 255), ' ');
  InputText.clear();
  view_->InputChanged();
}

void ConsoleDevice::ClearLog() {
  Log.clear();
  view_->LogChanged();
}

}  // namespace talvoc
