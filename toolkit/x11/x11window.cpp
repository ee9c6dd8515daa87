// The X11 window back-end, on XCB.
//
// How Linux hosts drive an editor: effEditOpen passes the host's X11 window id
// (often a 1 × 1 window, not yet mapped) on a user-interface thread of the
// host's own; effEditIdle follows about 24 times a second for as long as the
// editor exists; no event loop runs for the plug-in. So each window opens its
// own display connection (the host's Display, passed along in effEditOpen's
// value, is never used: its thread and locking are the host's), creates its
// child window in the host's window, and takes its events in the frame's idle.
// Several windows (plug-in instances) each have their own connection.
//
// X errors never reach the host: XCB hands an error to the caller of a checked
// request or queues it as an event, and installs no process-wide handler (as
// Xlib's default handler, which exits, would be). Opening checks every request
// it depends on, so a parent window that does not exist, or no display, makes
// the open fail and leaves nothing behind. Errors of later requests arrive as
// events and are dropped; a connection that breaks stops all further work.
#include "toolkit/platformwindow.h"
#include "toolkit/x11/x11input.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace VSTGUI {

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// How the server stores a 32-bit pixel of the window's visual.
struct PixelFormat {
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    bool msbFirst = false;

    static int shiftOf(uint32_t mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1u) == 0) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    }
    // One channel of 0..255 scaled into its mask.
    static uint32_t place(uint8_t channel, uint32_t mask) {
        const int shift = shiftOf(mask);
        const uint32_t maximum = mask >> shift;
        return ((channel * maximum + 127u) / 255u) << shift;
    }
    uint32_t pixelOf(const uint8_t* bgra) const {
        return place(bgra[2], redMask) | place(bgra[1], greenMask) | place(bgra[0], blueMask);
    }
};

// The format of a window's visual, or false when it is no 32-bit true-colour
// format (the only kind this back-end writes).
bool findPixelFormat(const xcb_setup_t* setup, uint8_t depth, xcb_visualid_t visual,
                     PixelFormat& format) {
    bool thirtyTwoBits = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            thirtyTwoBits = it.data->bits_per_pixel == 32;
    if (!thirtyTwoBits)
        return false;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screen.data); depths.rem;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                const xcb_visualtype_t* type = visuals.data;
                if (type->visual_id != visual)
                    continue;
                if (type->_class != XCB_VISUAL_CLASS_TRUE_COLOR &&
                    type->_class != XCB_VISUAL_CLASS_DIRECT_COLOR)
                    return false;
                format.redMask = type->red_mask;
                format.greenMask = type->green_mask;
                format.blueMask = type->blue_mask;
                format.msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
                return true;
            }
        }
    }
    return false;
}

class X11Window final : public PlatformWindow {
public:
    X11Window(xcb_connection_t* connection, xcb_window_t window, xcb_gcontext_t gc, uint8_t depth,
              PixelFormat format, int width, int height)
        : connection_(connection)
        , window_(window)
        , gc_(gc)
        , depth_(depth)
        , format_(format)
        , width_(width)
        , height_(height) {
        loadKeyboardMapping();
    }

    ~X11Window() override {
        if (!xcb_connection_has_error(connection_)) {
            xcb_free_gc(connection_, gc_);
            if (!destroyed_)
                xcb_destroy_window(connection_, window_);
            xcb_flush(connection_);
        }
        xcb_disconnect(connection_);
    }

    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    void pumpEvents(FrameEvents& frame) override {
        while (!xcb_connection_has_error(connection_)) {
            XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(connection_));
            if (event == nullptr)
                break;
            handle(*event, frame);
        }
    }

    void show(const PixelBuffer& buffer, const CRect& area) override {
        const CRect visible =
            area.intersection(buffer.bounds()).intersection(CRect(0, 0, width_, height_));
        if (visible.isEmpty() || destroyed_ || xcb_connection_has_error(connection_))
            return;
        const std::size_t rowBytes = static_cast<std::size_t>(visible.width()) * 4;
        // Requests are limited in size (in 4-byte units); send strips of rows.
        const std::size_t maximumBytes =
            static_cast<std::size_t>(xcb_get_maximum_request_length(connection_)) * 4;
        const int rowsPerRequest =
            static_cast<int>(std::max<std::size_t>(1, (maximumBytes - 64) / rowBytes));
        for (int top = visible.top; top < visible.bottom; top += rowsPerRequest) {
            const int rows = std::min(rowsPerRequest, visible.bottom - top);
            strip_.resize(rowBytes * static_cast<std::size_t>(rows));
            uint8_t* out = strip_.data();
            for (int y = top; y < top + rows; ++y) {
                const uint8_t* in = buffer.pixel(visible.left, y);
                for (int x = 0; x < visible.width(); ++x, in += 4, out += 4)
                    store(format_.pixelOf(in), out);
            }
            xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_,
                          static_cast<uint16_t>(visible.width()), static_cast<uint16_t>(rows),
                          static_cast<int16_t>(visible.left), static_cast<int16_t>(top), 0, depth_,
                          static_cast<uint32_t>(strip_.size()), strip_.data());
        }
        xcb_flush(connection_);
    }

    void* getNativeHandle() const override {
        return reinterpret_cast<void*>(static_cast<uintptr_t>(window_));
    }

private:
    void store(uint32_t pixel, uint8_t* out) const {
        for (int i = 0; i < 4; ++i) {
            const int shift = format_.msbFirst ? 8 * (3 - i) : 8 * i;
            out[i] = static_cast<uint8_t>(pixel >> shift);
        }
    }

    void loadKeyboardMapping() {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        minKeycode_ = setup->min_keycode;
        const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        XcbReply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count),
            nullptr));
        if (reply == nullptr)
            return;
        keysymsPerKeycode_ = reply->keysyms_per_keycode;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
        keysyms_.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
    }

    // The key symbol of a key code: the shifted one with Shift when there is one.
    uint32_t keysymOf(uint8_t keycode, uint16_t state) const {
        if (keysymsPerKeycode_ == 0 || keycode < minKeycode_)
            return 0;
        const std::size_t base =
            static_cast<std::size_t>(keycode - minKeycode_) * keysymsPerKeycode_;
        if (base >= keysyms_.size())
            return 0;
        const bool shifted =
            (state & XCB_MOD_MASK_SHIFT) != 0 && keysymsPerKeycode_ > 1 && keysyms_[base + 1] != 0;
        return keysyms_[base + (shifted ? 1 : 0)];
    }

    void handle(const xcb_generic_event_t& event, FrameEvents& frame) {
        switch (event.response_type & 0x7f) {
        case XCB_EXPOSE: {
            const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
            frame.onExpose(
                CRect(expose.x, expose.y, expose.x + expose.width, expose.y + expose.height));
            break;
        }
        case XCB_BUTTON_PRESS: {
            const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
            const CPoint where(press.event_x, press.event_y);
            const long held = x11::buttonsFromState(press.state);
            if (const float distance = x11::wheelDistanceOf(press.detail); distance != 0.0f)
                frame.onWheel(where, distance, held);
            else if (const long button = x11::buttonOf(press.detail); button != 0)
                frame.onMouseDown(where, held | button);
            break;
        }
        case XCB_BUTTON_RELEASE: {
            const auto& release = reinterpret_cast<const xcb_button_release_event_t&>(event);
            if (const long button = x11::buttonOf(release.detail); button != 0)
                frame.onMouseUp(CPoint(release.event_x, release.event_y),
                                x11::buttonsFromState(release.state) & ~button);
            break;
        }
        case XCB_MOTION_NOTIFY: {
            const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
            frame.onMouseMoved(CPoint(motion.event_x, motion.event_y),
                               x11::buttonsFromState(motion.state));
            break;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            const auto& keyEvent = reinterpret_cast<const xcb_key_press_event_t&>(event);
            VstKeyCode key =
                x11::keyCodeOf(keysymOf(keyEvent.detail, keyEvent.state), keyEvent.state);
            if ((event.response_type & 0x7f) == XCB_KEY_PRESS)
                frame.onKeyDown(key);
            else
                frame.onKeyUp(key);
            break;
        }
        case XCB_FOCUS_IN:
            frame.onFocusChanged(true);
            break;
        case XCB_FOCUS_OUT:
            frame.onFocusChanged(false);
            break;
        case XCB_DESTROY_NOTIFY: {
            const auto& destroy = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
            if (destroy.window == window_)
                destroyed_ = true;
            break;
        }
        default:
            break; // errors of unchecked requests and events of no interest
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_gcontext_t gc_;
    uint8_t depth_;
    PixelFormat format_;
    int width_;
    int height_;
    bool destroyed_ = false;
    uint8_t minKeycode_ = 0;
    uint8_t keysymsPerKeycode_ = 0;
    std::vector<xcb_keysym_t> keysyms_;
    std::vector<uint8_t> strip_;
};

// Runs a checked request; true when the server accepted it.
bool succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
    XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    return error == nullptr;
}

} // namespace

std::unique_ptr<PlatformWindow> openChildWindow(void* parent, int width, int height,
                                                std::string& error) {
    const auto parentId = reinterpret_cast<uintptr_t>(parent);
    // X resource ids have 29 bits; anything else cannot be a window.
    if (parentId == 0 || parentId > 0x1fffffffu) {
        error = "no parent window";
        return nullptr;
    }
    if (width <= 0 || height <= 0 || width > 0x7fff || height > 0x7fff) {
        error = "window size out of range";
        return nullptr;
    }
    // Owns the connection until the window takes it over.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(
        xcb_connect(nullptr, nullptr), xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) {
        error = "cannot connect to the X display";
        return nullptr;
    }
    xcb_connection_t* c = connection.get();
    const auto parentWindow = static_cast<xcb_window_t>(parentId);

    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, parentWindow), nullptr));
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, parentWindow), nullptr));
    if (geometry == nullptr || attributes == nullptr) {
        error = "the parent window does not exist";
        return nullptr;
    }
    PixelFormat format;
    if (!findPixelFormat(xcb_get_setup(c), geometry->depth, attributes->visual, format)) {
        error = "the parent window's visual is not a 32-bit true-colour format";
        return nullptr;
    }

    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t eventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                               XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                               XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                               XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // No background: the server leaves exposed areas alone until we show them.
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, eventMask};
    if (!succeeded(c, xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window, parentWindow, 0, 0,
                                                static_cast<uint16_t>(width),
                                                static_cast<uint16_t>(height), 0,
                                                XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                                                XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values))) {
        error = "cannot create a window in the parent window";
        return nullptr;
    }
    const xcb_gcontext_t gc = xcb_generate_id(c);
    if (!succeeded(c, xcb_create_gc_checked(c, gc, window, 0, nullptr)) ||
        !succeeded(c, xcb_map_window_checked(c, window))) {
        xcb_destroy_window(c, window);
        xcb_flush(c);
        error = "cannot show the window";
        return nullptr;
    }
    // The server frees the window and the context if the connection closes
    // before the window object has taken it over.
    auto result =
        std::make_unique<X11Window>(c, window, gc, geometry->depth, format, width, height);
    connection.release();
    return result;
}

} // namespace VSTGUI
