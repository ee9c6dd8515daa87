// The seam between a frame and the window system: a window back-end shows
// the frame's off-screen buffer in a child window of the host's window and
// turns the system's input into the frame's event entry points. One back-end
// per system (toolkit/x11 now); the frame sees only these two interfaces.
#pragma once

#include "host/aeffect.h"
#include "toolkit/geometry.h"
#include "toolkit/pixelbuffer.h"

#include <memory>
#include <string>

namespace VSTGUI {

// The frame's event entry points, as a back-end calls them. Positions are in
// the frame's coordinates; `buttons` as in toolkit/events.h.
class FrameEvents {
public:
    virtual void onMouseDown(CPoint where, long buttons) = 0;
    virtual void onMouseMoved(CPoint where, long buttons) = 0;
    // `buttons`: the buttons still held after the release, and the modifiers.
    virtual void onMouseUp(CPoint where, long buttons) = 0;
    // Positive distances turn the wheel up (away from the user). True when used.
    virtual bool onWheel(CPoint where, float distance, long buttons) = 0;
    // 1 when the key was used, 0 otherwise.
    virtual int onKeyDown(VstKeyCode& key) = 0;
    virtual int onKeyUp(VstKeyCode& key) = 0;
    // The window gained or lost the keyboard focus.
    virtual void onFocusChanged(bool focused) = 0;
    // The system lost this part of the window's contents: show it again.
    virtual void onExpose(const CRect& area) = 0;

protected:
    ~FrameEvents() = default;
};

// One child window. Destroying it destroys the window and releases every
// system resource it took.
class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;

    // Hands every event that is waiting for the window to the frame, in order.
    virtual void pumpEvents(FrameEvents& frame) = 0;
    // Copies `area` of the buffer (the window's size) onto the window.
    virtual void show(const PixelBuffer& buffer, const CRect& area) = 0;
    // The system's handle of the window (an X11 window id, an HWND).
    virtual void* getNativeHandle() const = 0;
};

// Creates a child window of `parent` (the handle the host passed to the
// editor) of width × height pixels and shows it. Null, with the reason in
// `error`, when there is no parent, no window system, or the parent does not
// exist; nothing is left behind then. Defined by the system's back-end.
std::unique_ptr<PlatformWindow> openChildWindow(void* parent, int width, int height,
                                                std::string& error);

} // namespace VSTGUI
