// PC keys as the emulated keyboard names them (virtual-key codes), from Qt's
// key events.
#pragma once

#include <QKeyEvent>

#include <cstdint>

namespace talvoc::ui {

// The virtual-key code of a key event's key; 0 for keys the keyboard code
// does not know. Shifted symbols map to the key they are on in the US
// layout ("!" is the 1 key); keypad keys to the keypad codes.
uint16_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
inline uint16_t VirtualKeyOf(const QKeyEvent& e) { return VirtualKeyOf(e.key(), e.modifiers()); }

}  // namespace talvoc::ui
