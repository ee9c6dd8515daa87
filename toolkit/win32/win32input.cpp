/*
 * Translates Win32 mouse and keyboard values into the toolkit's event terms: button flags from the
 * MK_ bits, wheel movement in notches, and key codes carrying a virtual key, a character and
 * modifiers. Each function maps its input with no state.
 */
#include "toolkit/win32/win32input.h"

#include "toolkit/events.h"

namespace VSTGUI::win32 {

namespace {

// winuser.h values.
constexpr uint32_t kMkLButton = 0x0001;
constexpr uint32_t kMkRButton = 0x0002;
constexpr uint32_t kMkMButton = 0x0010;
// One wheel notch: a delta of 240 gives 2.0, and -120 gives -1.0.
constexpr int kWheelDelta = 120;

struct KeyOf {
    uint32_t virtualKey;
    unsigned char virt;
};

constexpr KeyOf kVirtualKeys[] = {
    {0x08, VKEY_BACK},     {0x09, VKEY_TAB},    {0x0c, VKEY_CLEAR}, {0x0d, VKEY_RETURN},
    {0x13, VKEY_PAUSE},    {0x1b, VKEY_ESCAPE}, {0x20, VKEY_SPACE}, {0x21, VKEY_PAGEUP},
    {0x22, VKEY_PAGEDOWN}, {0x23, VKEY_END},    {0x24, VKEY_HOME},  {0x25, VKEY_LEFT},
    {0x26, VKEY_UP},       {0x27, VKEY_RIGHT},  {0x28, VKEY_DOWN},
};

} // namespace

long buttonsOf(uint32_t mouseKeys) {
    long buttons = 0;
    if (mouseKeys & kMkLButton)
        buttons |= kLButton;
    if (mouseKeys & kMkMButton)
        buttons |= kMButton;
    if (mouseKeys & kMkRButton)
        buttons |= kRButton;
    return buttons;
}

float wheelDistanceOf(int delta) {
    return static_cast<float>(delta) / kWheelDelta;
}

VstKeyCode keyCodeOf(uint32_t virtualKey, uint32_t character, long modifiers) {
    VstKeyCode key{};
    // Linear search over the table. A key that is not listed leaves virt at 0 and may produce a
    // character instead.
    for (const KeyOf& entry : kVirtualKeys) {
        if (entry.virtualKey == virtualKey) {
            key.virt = entry.virt;
            break;
        }
    }
    // The top bit marks a dead key, which types nothing by itself.
    if (key.virt == 0 && character >= 0x21 && character <= 0xff) {
        // Letters are lowered unless Shift is held, so 'A' without Shift reports 'a'. Space and
        // control characters fall outside the range and give no character.
        if (character >= 'A' && character <= 'Z' && (modifiers & kShift) == 0)
            character += 'a' - 'A';
        key.character = static_cast<VstInt32>(character);
    }
    if (modifiers & kShift)
        key.modifier |= MODIFIER_SHIFT;
    if (modifiers & kAlt)
        key.modifier |= MODIFIER_ALTERNATE;
    if (modifiers & kControl)
        key.modifier |= MODIFIER_CONTROL;
    return key;
}

} // namespace VSTGUI::win32
