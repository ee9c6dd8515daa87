// How X11 input becomes the toolkit's: modifier and button state, wheel
// buttons and key symbols. Plain functions of the protocol's numbers, so the
// mapping is tested without a display.
//
// - Modifiers: Shift (ShiftMask) is kShift, Control (ControlMask) kControl,
//   Mod1 (Alt on every common layout) kAlt; buttons 1, 2, 3 are the left,
//   middle and right buttons.
// - The wheel is buttons 4 (up, +1) and 5 (down, -1); horizontal scrolling
//   (6, 7) is not used.
// - Keys: the arrow, navigation and editing keys (also those of the keypad)
//   become their VstKeyCode virtual keys, printable Latin-1 symbols their
//   character; Shift, Alt and Control become the VstKeyCode modifier bits.
#pragma once

#include "host/aeffect.h"

#include <cstdint>

namespace VSTGUI::x11 {

// The buttons and modifiers held, from an event's state field.
long buttonsFromState(uint16_t state);
// kLButton, kMButton or kRButton for buttons 1 to 3, else 0.
long buttonOf(uint8_t button);
// +1 for button 4, -1 for button 5, else 0.
float wheelDistanceOf(uint8_t button);
// The key event for a key symbol with the event's state.
VstKeyCode keyCodeOf(uint32_t keysym, uint16_t state);

} // namespace VSTGUI::x11
