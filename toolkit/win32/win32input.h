// How Win32 input becomes the toolkit's: the mouse buttons of a message, wheel
// deltas and virtual keys. Plain functions of the system's numbers (the values
// of winuser.h), so the mapping is tested without a window.
//
// - Buttons: a mouse message's key flags MK_LBUTTON (0x01), MK_RBUTTON (0x02)
//   and MK_MBUTTON (0x10) are the left, right and middle buttons. The modifier
//   keys come from the keyboard state (GetKeyState) as toolkit bits: Shift is
//   kShift, Control kControl, Alt (the menu key) kAlt.
// - The wheel turns by WHEEL_DELTA (120) per notch, positive away from the
//   user; finer wheels send parts of it.
// - Keys: the arrow, navigation and editing keys become their VstKeyCode
//   virtual keys, other keys the Latin-1 character they type unshifted
//   (letters in lower case, in upper case with Shift); the toolkit's modifier
//   bits become the VstKeyCode modifier bits.
#pragma once

#include "host/aeffect.h"

#include <cstdint>

namespace VSTGUI::win32 {

// kLButton, kMButton, kRButton for the buttons held in a message's key flags.
long buttonsOf(uint32_t mouseKeys);
// The wheel's turn in notches for a message's delta.
float wheelDistanceOf(int delta);
// The key event for a virtual-key code. `character`: what the key types
// without modifiers (MapVirtualKeyW's MAPVK_VK_TO_CHAR; 0 for none);
// `modifiers`: the toolkit's kShift, kControl and kAlt bits.
VstKeyCode keyCodeOf(uint32_t virtualKey, uint32_t character, long modifiers);

} // namespace VSTGUI::win32
