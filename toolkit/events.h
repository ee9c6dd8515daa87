// The toolkit's mouse buttons and modifier keys, in one word `buttons` that
// every mouse and wheel event carries: the buttons held (kLButton, kMButton,
// kRButton) and the modifier keys held (kShift, kControl, kAlt). Window
// back-ends translate their system's events into these.
#pragma once

namespace VSTGUI {

enum CButton : long {
    kLButton = 1 << 0,
    kMButton = 1 << 1,
    kRButton = 1 << 2,
    kShift = 1 << 3,
    kControl = 1 << 4,
    kAlt = 1 << 5,
};
inline constexpr long kModifierMask = kShift | kControl | kAlt;

} // namespace VSTGUI
