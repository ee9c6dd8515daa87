// The Win32 window back-end.
//
// How Windows hosts drive an editor: effEditOpen passes the host's window (an
// HWND) on the host's user-interface thread, whose message loop then delivers
// the messages of every window of that thread, ours too; effEditIdle follows
// regularly. So the editor's window is a child window of the host's, whose
// window procedure hands the messages to the frame as they come: the mouse
// (captured during a drag, so that the drag goes on outside the window), the
// wheel (sent to the window with the keyboard focus, with the pointer in
// screen coordinates), keys, focus changes and paint requests. Painting copies
// the frame's off-screen buffer with SetDIBitsToDevice; the frame's idle only
// invalidates what it redrew.
//
// The window class: registered under a name made from this module's handle,
// because both plug-in builds (or two copies of one) may be loaded into one
// host, each with its own window procedure. It is registered when the first
// window of the module opens and unregistered when the last one closes, not
// when the library unloads: unregistering from DllMain would call user32 under
// the loader lock, and a class registered only while windows exist never
// outlives the code of its window procedure. A mutex guards the count, since
// hosts may open editors on more than one thread.
//
// Messages that the frame does not use (a key no control takes, the wheel over
// no control) go to DefWindowProcW, which passes the wheel on to the parent.
#include "toolkit/events.h"
#include "toolkit/platformwindow.h"
#include "toolkit/win32/win32input.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace VSTGUI {

namespace {

class Win32Window;

// The window procedure of the class; host code calls it.
QUENBY_REALIGN_STACK LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                                      LPARAM lParam);

// This module (the plug-in DLL, or the program the toolkit is linked into):
// the module of the window procedure.
HMODULE thisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&windowProcedure), &module);
    return module;
}

// The module's window class, registered while windows of it exist: how many
// there are, and the lock around that count (both constant-initialised).
std::mutex classMutex;
int classWindows = 0;

// "QuenbyEditor" and the module handle in hexadecimal.
std::wstring className() {
    std::wstring name = L"QuenbyEditor";
    const auto value = reinterpret_cast<uintptr_t>(thisModule());
    for (int shift = static_cast<int>(sizeof value) * 8 - 4; shift >= 0; shift -= 4)
        name += L"0123456789abcdef"[(value >> shift) & 0xf];
    return name;
}

// Registers the class for the first window; true when it is registered.
bool acquireWindowClass() {
    std::lock_guard<std::mutex> lock(classMutex);
    if (classWindows == 0) {
        const std::wstring name = className();
        WNDCLASSEXW description{};
        description.cbSize = sizeof description;
        description.lpfnWndProc = windowProcedure;
        description.hInstance = thisModule();
        description.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        description.lpszClassName = name.c_str();
        if (RegisterClassExW(&description) == 0)
            return false;
    }
    ++classWindows;
    return true;
}

// Unregisters the class with the last window.
void releaseWindowClass() {
    std::lock_guard<std::mutex> lock(classMutex);
    if (classWindows > 0 && --classWindows == 0)
        UnregisterClassW(className().c_str(), thisModule());
}

long modifierKeys() {
    long modifiers = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        modifiers |= kShift;
    if (GetKeyState(VK_CONTROL) < 0)
        modifiers |= kControl;
    if (GetKeyState(VK_MENU) < 0)
        modifiers |= kAlt;
    return modifiers;
}

CPoint pointOf(LPARAM lParam) {
    // Signed: while the mouse is captured it may lie left of or above the window.
    return CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
}

class Win32Window final : public PlatformWindow {
public:
    Win32Window(int width, int height)
        : width_(width)
        , height_(height) {}

    ~Win32Window() override {
        frame_ = nullptr;
        if (hwnd_ != nullptr)
            DestroyWindow(hwnd_);
        if (classAcquired_)
            releaseWindowClass();
    }

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    bool create(HWND parent, std::string& error) {
        classAcquired_ = acquireWindowClass();
        if (!classAcquired_) {
            error = "cannot register the editor's window class";
            return false;
        }
        hwnd_ = CreateWindowExW(0, className().c_str(), L"",
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                width_, height_, parent, nullptr, thisModule(), this);
        if (hwnd_ == nullptr) {
            error = "cannot create a window in the parent window";
            return false;
        }
        return true;
    }

    void attach(FrameEvents* frame) override { frame_ = frame; }

    // The host's message loop delivers the events.
    void pumpEvents(FrameEvents& /*frame*/) override {}

    void show(const PixelBuffer& /*buffer*/, const CRect& area) override {
        if (hwnd_ == nullptr)
            return;
        const RECT rect{area.left, area.top, area.right, area.bottom};
        InvalidateRect(hwnd_, &rect, FALSE);
    }

    void dispatchPendingPaint() override {
        MSG message;
        if (PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessageW(&message);
    }

    void* getNativeHandle() const override { return hwnd_; }

    // The messages of the window; false for those left to DefWindowProcW.
    bool handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        result = 0;
        if (message == WM_NCDESTROY) {
            // Also when the host destroys its window (and so this one) first.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            hwnd_ = nullptr;
            return false;
        }
        if (message == WM_PAINT) {
            paint(hwnd);
            return true;
        }
        if (message == WM_ERASEBKGND) {
            result = 1; // painting covers everything
            return true;
        }
        if (message == WM_GETDLGCODE) {
            // Hosts that keep plug-in windows in dialogs must let the arrows through.
            result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
            return true;
        }
        if (frame_ == nullptr)
            return false;
        switch (message) {
        case WM_LBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_RBUTTONDOWN:
            if (GetFocus() != hwnd)
                SetFocus(hwnd); // keys go to the control clicked
            if (GetCapture() != hwnd)
                SetCapture(hwnd);
            frame_->onMouseDown(pointOf(lParam), heldButtons(wParam));
            return true;
        case WM_MOUSEMOVE:
            frame_->onMouseMoved(pointOf(lParam), heldButtons(wParam));
            return true;
        case WM_LBUTTONUP:
        case WM_MBUTTONUP:
        case WM_RBUTTONUP: {
            // The flags are the state after the release. The capture goes
            // after the frame had the release: losing it cancels a drag.
            const long held = heldButtons(wParam);
            frame_->onMouseUp(pointOf(lParam), held);
            if ((held & (kLButton | kMButton | kRButton)) == 0 && GetCapture() == hwnd)
                ReleaseCapture();
            return true;
        }
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(lParam) != hwnd)
                frame_->onCaptureLost();
            return true;
        case WM_MOUSEWHEEL: {
            POINT where{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ScreenToClient(hwnd, &where);
            return frame_->onWheel(CPoint(where.x, where.y),
                                   win32::wheelDistanceOf(GET_WHEEL_DELTA_WPARAM(wParam)),
                                   heldButtons(GET_KEYSTATE_WPARAM(wParam)));
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            const auto virtualKey = static_cast<uint32_t>(wParam);
            VstKeyCode key = win32::keyCodeOf(
                virtualKey, MapVirtualKeyW(virtualKey, MAPVK_VK_TO_CHAR), modifierKeys());
            const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
            return (down ? frame_->onKeyDown(key) : frame_->onKeyUp(key)) == 1;
        }
        case WM_SETFOCUS:
            frame_->onFocusChanged(true);
            return true;
        case WM_KILLFOCUS:
            frame_->onFocusChanged(false);
            return true;
        default:
            return false;
        }
    }

private:
    static long heldButtons(WPARAM mouseKeys) {
        return win32::buttonsOf(static_cast<uint32_t>(mouseKeys)) | modifierKeys();
    }

    void paint(HWND hwnd) {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(hwnd, &paint);
        if (dc == nullptr)
            return;
        if (frame_ != nullptr) {
            const CRect asked(paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right,
                              paint.rcPaint.bottom);
            const PixelBuffer& buffer = frame_->onPaint(asked);
            const CRect area = asked.intersection(buffer.bounds());
            if (!area.isEmpty()) {
                // The rows of the area, as a top-down image of the buffer's width.
                BITMAPINFO info{};
                info.bmiHeader.biSize = sizeof info.bmiHeader;
                info.bmiHeader.biWidth = buffer.width();
                info.bmiHeader.biHeight = -area.height();
                info.bmiHeader.biPlanes = 1;
                info.bmiHeader.biBitCount = 32;
                info.bmiHeader.biCompression = BI_RGB;
                SetDIBitsToDevice(dc, area.left, area.top, static_cast<DWORD>(area.width()),
                                  static_cast<DWORD>(area.height()), area.left, 0, 0,
                                  static_cast<UINT>(area.height()), buffer.pixel(0, area.top),
                                  &info, DIB_RGB_COLORS);
            }
        }
        EndPaint(hwnd, &paint);
    }

    HWND hwnd_ = nullptr;
    FrameEvents* frame_ = nullptr;
    int width_;
    int height_;
    bool classAcquired_ = false;
};

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    LRESULT result = 0;
    if (window != nullptr && window->handle(hwnd, message, wParam, lParam, result))
        return result;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

std::unique_ptr<PlatformWindow> openChildWindow(void* parent, int width, int height,
                                                std::string& error) {
    const auto parentWindow = static_cast<HWND>(parent);
    if (parentWindow == nullptr) {
        error = "no parent window";
        return nullptr;
    }
    if (!IsWindow(parentWindow)) {
        error = "the parent window does not exist";
        return nullptr;
    }
    if (width <= 0 || height <= 0 || width > 0x7fff || height > 0x7fff) {
        error = "window size out of range";
        return nullptr;
    }
    auto window = std::make_unique<Win32Window>(width, height);
    if (!window->create(parentWindow, error))
        return nullptr; // the window object takes back what it got
    return window;
}

} // namespace VSTGUI
