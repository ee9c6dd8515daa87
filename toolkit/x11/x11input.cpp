/*
 * Turns the numbers of X11 events into the toolkit's values. An event's state field gives toolkit
 * button and modifier bits, a button number gives a mouse button or a wheel notch, and a key
 * symbol with its state gives a VstKeyCode. The functions share only the constant masks and the
 * key table.
 */
#include "toolkit/x11/x11input.h"

#include "toolkit/events.h"

namespace VSTGUI::x11 {

namespace {

// Protocol values (X11 core protocol, keysymdef).
constexpr uint16_t kShiftMask = 1 << 0;
constexpr uint16_t kControlMask = 1 << 2;
constexpr uint16_t kMod1Mask = 1 << 3;
constexpr uint16_t kButton1Mask = 1 << 8;
constexpr uint16_t kButton2Mask = 1 << 9;
constexpr uint16_t kButton3Mask = 1 << 10;

struct KeyOf {
    uint32_t keysym;
    unsigned char virt;
};

// Searched in order and the first match wins, so keypad keys give the same virtual keys as their
// main-block twins.
constexpr KeyOf kVirtualKeys[] = {
    {0xff08, VKEY_BACK},     {0xff09, VKEY_TAB},      {0xff0b, VKEY_CLEAR},
    {0xff0d, VKEY_RETURN},   {0xff13, VKEY_PAUSE},    {0xff1b, VKEY_ESCAPE},
    {0x0020, VKEY_SPACE},    {0xff50, VKEY_HOME},     {0xff51, VKEY_LEFT},
    {0xff52, VKEY_UP},       {0xff53, VKEY_RIGHT},    {0xff54, VKEY_DOWN},
    {0xff55, VKEY_PAGEUP},   {0xff56, VKEY_PAGEDOWN}, {0xff57, VKEY_END},
    {0xff8d, VKEY_RETURN}, // keypad Enter
    {0xff95, VKEY_HOME},     {0xff96, VKEY_LEFT},     {0xff97, VKEY_UP},
    {0xff98, VKEY_RIGHT},    {0xff99, VKEY_DOWN},     {0xff9a, VKEY_PAGEUP},
    {0xff9b, VKEY_PAGEDOWN}, {0xff9c, VKEY_END},
};

} // namespace

long buttonsFromState(uint16_t state) {
    long buttons = 0;
    if (state & kButton1Mask)
        buttons |= kLButton;
    if (state & kButton2Mask)
        buttons |= kMButton;
    if (state & kButton3Mask)
        buttons |= kRButton;
    if (state & kShiftMask)
        buttons |= kShift;
    if (state & kControlMask)
        buttons |= kControl;
    if (state & kMod1Mask)
        buttons |= kAlt;
    return buttons;
}

long buttonOf(uint8_t button) {
    switch (button) {
    case 1:
        return kLButton;
    case 2:
        return kMButton;
    case 3:
        return kRButton;
    default:
        // Wheel buttons 4 and 5 give 0, so a wheel press is never also a click.
        return 0;
    }
}

float wheelDistanceOf(uint8_t button) {
    return button == 4 ? 1.0f : button == 5 ? -1.0f : 0.0f;
}

VstKeyCode keyCodeOf(uint32_t keysym, uint16_t state) {
    VstKeyCode key{};
    for (const KeyOf& entry : kVirtualKeys) {
        if (entry.keysym == keysym) {
            key.virt = entry.virt;
            break;
        }
    }
    // Only keys without a virtual key get a character. Space (0x20) becomes VKEY_SPACE, 'a' (0x61)
    // becomes character 0x61, and symbols above 0xff get neither but keep their modifiers.
    if (key.virt == 0 && keysym >= 0x21 && keysym <= 0xff)
        key.character = static_cast<VstInt32>(keysym);
    if (state & kShiftMask)
        key.modifier |= MODIFIER_SHIFT;
    if (state & kMod1Mask)
        key.modifier |= MODIFIER_ALTERNATE;
    if (state & kControlMask)
        key.modifier |= MODIFIER_CONTROL;
    return key;
}

} // namespace VSTGUI::x11
