// The limiter's editor through the built DLLs in a test host's window, under
// Wine with the session's X server: the host makes a top-level window, opens
// the editor in it by effEditOpen, runs its message loop and idles the editor.
// The editor's child window must show what the off-screen render of the same
// state shows, take a drag (mouse messages), keys, the wheel and a click as
// edits of the right parameter, go away with its window class on effEditClose, open for
// both builds at once, and refuse windows it cannot use. The off-screen render
// itself must match the Linux build's picture, with GDI's text where FreeType's
// stands on Linux.
#include "tools/editor-snapshot/snapshot.h"
#include "tools/hostkit/hostkit.h"

#include "../builds.h"
#include "platform/module.h"
#include "resources/editor_layout.h"

#include <gtest/gtest.h>
#include <png.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using hostkit::Effect;
using hostkit::Host;
using hostkit::PluginLibrary;
using VSTGUI::PixelBuffer;

constexpr int kWidth = 640;
constexpr int kHeight = 160;
// Where each knob's centre lies in the editor's window.
constexpr POINT kInGainKnobCentre{135, 70};
constexpr POINT kCeilingKnobCentre{230, 70};
constexpr POINT kHardLimitButtonCentre{543, 120};

// The reference renders are made in this program, which carries the images
// itself (quenby_resources) and so records itself as their module.
[[maybe_unused]] const bool imagesInThisProgram =
    (platform::storeModuleHandle(reinterpret_cast<const void*>(&editor_snapshot::render)), true);

// A top-level window of the test host: borderless, so that its client area
// is the window, at (x, y).
class HostWindow {
public:
    HostWindow(int x, int y) {
        static const ATOM windowClass = [] {
            WNDCLASSW description{};
            description.lpfnWndProc = DefWindowProcW;
            description.hInstance = GetModuleHandleW(nullptr);
            description.lpszClassName = L"QuenbyTestHost";
            return RegisterClassW(&description);
        }();
        if (windowClass != 0)
            hwnd = CreateWindowExW(0, L"QuenbyTestHost", L"test host", WS_POPUP | WS_VISIBLE, x, y,
                                   kWidth, kHeight, nullptr, nullptr, GetModuleHandleW(nullptr),
                                   nullptr);
    }
    ~HostWindow() {
        if (hwnd != nullptr)
            DestroyWindow(hwnd);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // The editor's window: the host window's only child, or null.
    HWND child() const {
        HWND first = FindWindowExW(hwnd, nullptr, nullptr, nullptr);
        if (first == nullptr || FindWindowExW(hwnd, first, nullptr, nullptr) != nullptr)
            return nullptr;
        return first;
    }

    HWND hwnd = nullptr;
};

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Runs the host's loop (messages, then effEditIdle to every editor) until
// `done` holds, for at most ten seconds.
bool idleUntil(std::initializer_list<const Effect*> effects, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pumpMessages();
        for (const Effect* effect : effects)
            effect->dispatch(effEditIdle);
        pumpMessages();
        if (done())
            return true;
        Sleep(10);
    }
    return false;
}

// What a window shows, read back from the screen: blue, green, red bytes per
// pixel (the fourth byte unused).
std::vector<uint8_t> screenPixels(HWND window) {
    std::vector<uint8_t> pixels;
    HDC windowDc = GetDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memoryDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (windowDc != nullptr && memoryDc != nullptr && bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memoryDc, bitmap);
        if (BitBlt(memoryDc, 0, 0, kWidth, kHeight, windowDc, 0, 0, SRCCOPY)) {
            GdiFlush();
            const auto* bytes = static_cast<const uint8_t*>(bits);
            pixels.assign(bytes, bytes + kWidth * kHeight * 4);
        }
        SelectObject(memoryDc, previous);
    }
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    if (memoryDc != nullptr)
        DeleteDC(memoryDc);
    if (windowDc != nullptr)
        ReleaseDC(window, windowDc);
    return pixels;
}

// True when the window shows `expected` (opaque), each channel within 2.
bool windowShows(HWND window, const PixelBuffer& expected) {
    if (window == nullptr || expected.width() != kWidth || expected.height() != kHeight)
        return false;
    const std::vector<uint8_t> shown = screenPixels(window);
    if (shown.empty())
        return false;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* want = expected.pixel(x, y);
            const uint8_t* got = &shown[(static_cast<size_t>(y) * kWidth + x) * 4];
            for (int c = 0; c < 3; ++c)
                if (std::abs(got[c] - want[c]) > 2)
                    return false;
        }
    }
    return true;
}

std::wstring classNameOf(HWND window) {
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, 256);
    return std::wstring(name, length > 0 ? static_cast<size_t>(length) : 0);
}

bool classRegistered(HINSTANCE module, const std::wstring& name) {
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    return GetClassInfoExW(module, name.c_str(), &description) != 0;
}

LPARAM clientPoint(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)),
                      static_cast<WORD>(static_cast<short>(y)));
}

// The host callbacks about parameters (audioMasterIdle left out).
std::vector<std::pair<VstInt32, VstInt32>> editCalls(const Host& host) {
    std::vector<std::pair<VstInt32, VstInt32>> calls;
    for (const hostkit::HostCall& call : host.calls())
        if (call.opcode != audioMasterIdle)
            calls.emplace_back(call.opcode, call.index);
    return calls;
}

class EditorWindow : public testing::TestWithParam<Build> {
protected:
    std::unique_ptr<Effect> instantiate() {
        return std::make_unique<Effect>(host.instantiate(library.hostEntryPoint()));
    }

    PluginLibrary library{GetParam().path};
    Host host;
};

TEST_P(EditorWindow, ShowsExactlyTheOffscreenRenderAndFollowsTheHost) {
    auto effect = instantiate();
    ASSERT_TRUE(effect->valid());
    effect->setParameter(0, 0.3f);
    effect->setParameter(1, 0.6f);
    HostWindow parent(0, 0);
    ASSERT_NE(parent.hwnd, nullptr);
    ASSERT_EQ(effect->dispatch(effEditOpen, 0, 0, parent.hwnd), 1);
    const HWND child = parent.child();
    ASSERT_NE(child, nullptr) << "the editor opens one child window";
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);

    // The host changes parameters while the editor is open; it follows.
    effect->setParameter(2, 1.0f);
    effect->setParameter(1, 0.75f);
    editor_snapshot::EditorState state;
    state.inGain = 0.3f;
    state.ceiling = 0.75f;
    state.hardLimit = 1.0f;
    const PixelBuffer expected = editor_snapshot::render(state);
    EXPECT_TRUE(idleUntil({effect.get()}, [&] { return windowShows(child, expected); }));

    // Covered and uncovered: the window paints what it lost from the buffer.
    InvalidateRect(child, nullptr, TRUE);
    UpdateWindow(child);
    EXPECT_TRUE(windowShows(child, expected));

    effect->dispatch(effEditClose);
    for (const hostkit::HostCall& call : host.calls())
        EXPECT_EQ(call.opcode, audioMasterVersion) << "following the host calls nothing back";
}

TEST_P(EditorWindow, GesturesEditTheirParameterWithinOneEditEach) {
    auto effect = instantiate();
    ASSERT_TRUE(effect->valid());
    HostWindow parent(20, 30);
    ASSERT_EQ(effect->dispatch(effEditOpen, 0, 0, parent.hwnd), 1);
    const HWND child = parent.child();
    ASSERT_NE(child, nullptr);
    const PixelBuffer start = editor_snapshot::render({});
    ASSERT_TRUE(idleUntil({effect.get()}, [&] { return windowShows(child, start); }));
    host.clearCalls();

    // A drag from the input gain knob's centre up by 100 pixels, past the
    // window's top: half the range. The window holds the mouse meanwhile.
    const POINT c = kInGainKnobCentre;
    PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, clientPoint(c.x, c.y));
    pumpMessages();
    EXPECT_EQ(GetCapture(), child) << "the drag captures the mouse";
    PostMessageW(child, WM_MOUSEMOVE, MK_LBUTTON, clientPoint(c.x, c.y - 50));
    PostMessageW(child, WM_MOUSEMOVE, MK_LBUTTON, clientPoint(c.x, c.y - 100));
    PostMessageW(child, WM_LBUTTONUP, 0, clientPoint(c.x, c.y - 100));
    pumpMessages();
    EXPECT_EQ(GetCapture(), nullptr) << "the release lets the mouse go";
    EXPECT_FLOAT_EQ(effect->getParameter(0), 0.5f);
    using Calls = std::vector<std::pair<VstInt32, VstInt32>>;
    EXPECT_EQ(editCalls(host), (Calls{{audioMasterBeginEdit, 0}, {audioMasterEndEdit, 0}}));
    editor_snapshot::EditorState turned;
    turned.inGain = 0.5f;
    EXPECT_TRUE(idleUntil({effect.get()},
                          [&] { return windowShows(child, editor_snapshot::render(turned)); }));

    // The clicked knob has the keys: down steps it by a tenth.
    host.clearCalls();
    PostMessageW(child, WM_KEYDOWN, VK_DOWN, 1);
    PostMessageW(child, WM_KEYUP, VK_DOWN, 1 | (3u << 30));
    pumpMessages();
    EXPECT_NEAR(effect->getParameter(0), 0.4f, 1e-6f);
    EXPECT_EQ(editCalls(host), (Calls{{audioMasterBeginEdit, 0}, {audioMasterEndEdit, 0}}));

    // The wheel message comes with the pointer in screen coordinates (the
    // window sits at 20, 30): one notch towards the user over the ceiling
    // knob lowers it by a tenth.
    host.clearCalls();
    const POINT w = kCeilingKnobCentre;
    PostMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                 clientPoint(20 + w.x, 30 + w.y));
    pumpMessages();
    EXPECT_NEAR(effect->getParameter(1), 0.9f, 1e-6f);
    EXPECT_EQ(editCalls(host), (Calls{{audioMasterBeginEdit, 1}, {audioMasterEndEdit, 1}}));

    // A click on the hard-limit button: the idle pass the click runs draws
    // what changed and dispatches the paint message itself, so the window
    // shows it before the host's loop or idle runs again.
    host.clearCalls();
    const POINT b = kHardLimitButtonCentre;
    PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, clientPoint(b.x, b.y));
    PostMessageW(child, WM_LBUTTONUP, 0, clientPoint(b.x, b.y));
    MSG press;
    ASSERT_TRUE(PeekMessageW(&press, child, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    DispatchMessageW(&press);
    editor_snapshot::EditorState clicked;
    clicked.inGain = 0.4f;
    clicked.ceiling = 0.9f;
    clicked.hardLimit = 1.0f;
    EXPECT_TRUE(windowShows(child, editor_snapshot::render(clicked)));
    pumpMessages();
    EXPECT_EQ(effect->getParameter(2), 1.0f);
    EXPECT_EQ(editCalls(host), (Calls{{audioMasterBeginEdit, 2}, {audioMasterEndEdit, 2}}));

    // Closing removes the window, and with the last window of the DLL its class.
    const std::wstring className = classNameOf(child);
    const auto module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(child, GWLP_HINSTANCE));
    EXPECT_TRUE(classRegistered(module, className));
    effect->dispatch(effEditClose);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(FindWindowExW(parent.hwnd, nullptr, nullptr, nullptr), nullptr);
    EXPECT_FALSE(classRegistered(module, className));
}

TEST_P(EditorWindow, RefusesWindowsItCannotUseAndLeavesNothingBehind) {
    auto effect = instantiate();
    ASSERT_TRUE(effect->valid());
    HWND gone = nullptr;
    {
        HostWindow destroyed(0, 0);
        gone = destroyed.hwnd;
    }
    for (void* window : {static_cast<void*>(nullptr), static_cast<void*>(gone),
                         reinterpret_cast<void*>(uintptr_t{0x7654321})}) {
        EXPECT_EQ(effect->dispatch(effEditOpen, 0, 0, window), 0) << window;
        EXPECT_EQ(effect->dispatch(effEditIdle), 0);
    }
    EXPECT_EQ(effect->dispatch(effEditClose), 0);
    // A good window afterwards works as ever.
    HostWindow parent(0, 0);
    ASSERT_EQ(effect->dispatch(effEditOpen, 0, 0, parent.hwnd), 1);
    EXPECT_NE(parent.child(), nullptr);
    effect->dispatch(effEditClose);
}

INSTANTIATE_TEST_SUITE_P(Builds, EditorWindow, testing::ValuesIn(kBuilds),
                         [](const testing::TestParamInfo<Build>& info) {
                             return buildName(info.param);
                         });

// One instance of each build, both editors open at once, each in its window,
// each with its own window class.
TEST(EditorWindows, BothBuildsShowTheirEditorsAtOnce) {
    Host host;
    std::vector<std::unique_ptr<PluginLibrary>> libraries;
    std::vector<std::unique_ptr<Effect>> effects;
    std::vector<std::unique_ptr<HostWindow>> parents;
    std::vector<PixelBuffer> expected;
    int y = 0;
    for (const Build& build : kBuilds) {
        libraries.push_back(std::make_unique<PluginLibrary>(build.path));
        effects.push_back(
            std::make_unique<Effect>(host.instantiate(libraries.back()->hostEntryPoint())));
        ASSERT_TRUE(effects.back()->valid());
        const float inGain = y == 0 ? 0.0f : 1.0f;
        effects.back()->setParameter(0, inGain);
        parents.push_back(std::make_unique<HostWindow>(0, y));
        ASSERT_EQ(effects.back()->dispatch(effEditOpen, 0, 0, parents.back()->hwnd), 1);
        editor_snapshot::EditorState state;
        state.inGain = inGain;
        expected.push_back(editor_snapshot::render(state));
        y += 200;
    }
    ASSERT_EQ(parents.size(), 2u);
    const HWND first = parents[0]->child();
    const HWND second = parents[1]->child();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(classNameOf(first), classNameOf(second));
    EXPECT_TRUE(idleUntil({effects[0].get(), effects[1].get()}, [&] {
        return windowShows(first, expected[0]) && windowShows(second, expected[1]);
    }));
    for (auto& effect : effects) {
        effect->dispatch(effEditClose);
        effect->close();
    }
}

// The Linux build's picture of the editor at its defaults (FreeType's text),
// decoded: straight red, green, blue, alpha; empty when there is none.
std::vector<uint8_t> linuxPicture() {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, QUENBY_LINUX_EDITOR_IMAGE))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (image.width != kWidth || image.height != kHeight ||
        !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    return pixels;
}

// Everything but the value texts is the same picture on both systems; the
// texts (GDI's glyphs here, FreeType's there) have ink of the same extent,
// centred at the same place.
TEST(EditorPicture, MatchesTheLinuxBuildsWithTheTextsInTheSamePlace) {
    const std::vector<uint8_t> reference = linuxPicture();
    if (reference.empty())
        GTEST_SKIP() << QUENBY_LINUX_EDITOR_IMAGE << " is missing: build the Linux tree first";
    const PixelBuffer windows = editor_snapshot::render({});
    const resources::PixelRect texts[] = {resources::kInGainTextRect, resources::kCeilingTextRect};
    const auto inText = [&](int x, int y) {
        for (const resources::PixelRect& r : texts)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return true;
        return false;
    };
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* w = windows.pixel(x, y);
            const uint8_t* l = &reference[(static_cast<size_t>(y) * kWidth + x) * 4];
            const bool same = w[2] == l[0] && w[1] == l[1] && w[0] == l[2] && w[3] == l[3];
            differing += same || inText(x, y) ? 0 : 1;
        }
    EXPECT_EQ(differing, 0) << "pixels outside the texts";

    // A text's ink: where a pixel is brighter than the plate behind the text
    // (the darkest pixel of its rectangle).
    const auto inkOf = [&](const resources::PixelRect& r, auto brightness) {
        int plate = 255;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                plate = std::min(plate, brightness(x, y));
        RECT ink{r.right, r.bottom, r.left, r.top};
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (brightness(x, y) > plate + 96) {
                    ink.left = std::min<LONG>(ink.left, x);
                    ink.top = std::min<LONG>(ink.top, y);
                    ink.right = std::max<LONG>(ink.right, x + 1);
                    ink.bottom = std::max<LONG>(ink.bottom, y + 1);
                }
        return ink;
    };
    for (const resources::PixelRect& r : texts) {
        SCOPED_TRACE(r.left);
        const RECT gdi = inkOf(r, [&](int x, int y) { return int{windows.pixel(x, y)[1]}; });
        const RECT freeType = inkOf(r, [&](int x, int y) {
            return int{reference[(static_cast<size_t>(y) * kWidth + x) * 4 + 1]};
        });
        ASSERT_LT(gdi.left, gdi.right) << "GDI drew the text";
        ASSERT_LT(freeType.left, freeType.right);
        EXPECT_NEAR(gdi.left + gdi.right, freeType.left + freeType.right, 3) << "centred alike";
        EXPECT_NEAR(gdi.top + gdi.bottom, freeType.top + freeType.bottom, 3) << "on one baseline";
        EXPECT_NEAR(gdi.right - gdi.left, freeType.right - freeType.left, 2) << "as wide";
        EXPECT_NEAR(gdi.bottom - gdi.top, freeType.bottom - freeType.top, 1) << "as high";
    }
}

} // namespace
