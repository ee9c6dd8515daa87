// The limiter's editor through the built plug-ins, under a virtual X server
// the test starts itself (skipped, exit 77, without Xvfb): a test host opens
// the editor in its window by effEditOpen and idles it; the window must show
// exactly what the off-screen render of the same state shows, take a drag made
// with XTest as one edit of InGain, go away on effEditClose, work for two
// instances at once, and refuse windows it cannot use.
#include "tools/editor-snapshot/snapshot.h"
#include "tools/hostkit/hostkit.h"

#include "builds.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Last: Xlib defines macros (None, Bool, Status) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "x11support.h"

namespace {

using hostkit::Effect;
using hostkit::Host;
using hostkit::PluginLibrary;

constexpr int kWidth = 640;
constexpr int kHeight = 160;

using x11support::openDescriptors;

void* windowHandle(Window window) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(window));
}

using x11support::childrenOf;

// True when the editor's window (the parent's only child) shows exactly
// `expected`.
bool windowShowsImage(Display* display, Window parent, const VSTGUI::PixelBuffer& expected) {
    const std::vector<Window> children = childrenOf(display, parent);
    if (children.size() != 1)
        return false;
    XImage* image = XGetImage(display, children[0], 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    bool same = expected.width() == kWidth && expected.height() == kHeight;
    for (int y = 0; y < kHeight && same; ++y) {
        for (int x = 0; x < kWidth && same; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const uint8_t* bgra = expected.pixel(x, y);
            same = ((pixel & image->red_mask) >> 16) == bgra[2] &&
                   ((pixel & image->green_mask) >> 8) == bgra[1] &&
                   (pixel & image->blue_mask) == bgra[0];
        }
    }
    XDestroyImage(image);
    return same;
}

// Idles the editors until `done` holds, for at most ten seconds.
bool idleUntil(std::initializer_list<const Effect*> effects, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const Effect* effect : effects)
            effect->dispatch(effEditIdle);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class EditorWindow : public testing::TestWithParam<Build> {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    std::unique_ptr<Effect> instantiate(const PluginLibrary& library) {
        return std::make_unique<Effect>(host.instantiate(library.hostEntryPoint()));
    }

    // A top-level window at (x, y) of the given size, the host's window.
    Window makeParent(int x, int y, int width, int height, bool mapped) {
        const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y,
                                                  static_cast<unsigned>(width),
                                                  static_cast<unsigned>(height), 0, 0, 0);
        if (mapped)
            XMapWindow(display, parent);
        XSync(display, False);
        return parent;
    }
    std::vector<Window> childrenOf(Window parent) {
        return x11support::childrenOf(display, parent);
    }
    bool windowShows(Window parent, const VSTGUI::PixelBuffer& expected) {
        return windowShowsImage(display, parent, expected);
    }

    Display* display = nullptr;
    PluginLibrary library{GetParam().path};
    Host host;
};

// The way Ardour drives an editor: the effect made on one thread, the editor
// opcodes sent from another; effEditOpen with a 1 × 1 window that is not
// mapped yet and the host's own Display* as value (never to be used), the
// rectangle asked for afterwards, the window then sized and mapped.
TEST_P(EditorWindow, ShowsExactlyTheOffscreenRenderInTheHostsWindow) {
    auto effect = instantiate(library);
    ASSERT_TRUE(effect->valid());
    effect->setParameter(0, 0.3f);
    effect->setParameter(1, 0.6f);
    const Window parent = makeParent(0, 0, 1, 1, false);

    bool shown = false;
    std::thread gui([&] {
        if (effect->dispatch(effEditOpen, 0, reinterpret_cast<VstIntPtr>(display),
                             windowHandle(parent)) != 1)
            return;
        for (int i = 0; i < 3; ++i)
            effect->dispatch(effEditIdle);
        ERect* rect = nullptr;
        if (effect->dispatch(effEditGetRect, 0, 0, &rect) != 1 || rect == nullptr)
            return;
        Display* hostDisplay = XOpenDisplay(nullptr); // the host's own connection
        XResizeWindow(hostDisplay, parent, static_cast<unsigned>(rect->right - rect->left),
                      static_cast<unsigned>(rect->bottom - rect->top));
        XMapWindow(hostDisplay, parent);
        XCloseDisplay(hostDisplay);
        // The host changes parameters while the editor is open; it follows.
        effect->setParameter(2, 1.0f);
        effect->setParameter(1, 0.75f);
        editor_snapshot::EditorState state;
        state.inGain = 0.3f;
        state.ceiling = 0.75f;
        state.hardLimit = 1.0f;
        const VSTGUI::PixelBuffer expected = editor_snapshot::render(state);
        shown = idleUntil({effect.get()}, [&] { return windowShows(parent, expected); });
        effect->dispatch(effEditClose);
    });
    gui.join();
    EXPECT_TRUE(shown);
    for (const hostkit::HostCall& call : host.calls())
        EXPECT_EQ(call.opcode, audioMasterVersion) << "following the host calls nothing back";
}

TEST_P(EditorWindow, AMouseDragTurnsInGainWithinOneEdit) {
    auto effect = instantiate(library);
    ASSERT_TRUE(effect->valid());
    const Window parent = makeParent(20, 30, kWidth, kHeight, true);
    ASSERT_EQ(effect->dispatch(effEditOpen, 0, 0, windowHandle(parent)), 1);
    const VSTGUI::PixelBuffer start = editor_snapshot::render({});
    ASSERT_TRUE(idleUntil({effect.get()}, [&] { return windowShows(parent, start); }));
    host.clearCalls();

    // From the knob's centre (135, 70) up by 100 pixels: half the range.
    XTestFakeMotionEvent(display, -1, 20 + 135, 30 + 70, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeMotionEvent(display, -1, 20 + 135, 30 + 20, CurrentTime);
    XTestFakeMotionEvent(display, -1, 20 + 135, 30 - 30, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    const auto calls = [&] {
        std::vector<VstInt32> opcodes;
        for (const hostkit::HostCall& call : host.calls())
            if (call.opcode != audioMasterIdle)
                opcodes.push_back(call.opcode);
        return opcodes;
    };
    EXPECT_TRUE(idleUntil({effect.get()}, [&] { return calls().size() >= 2; }));
    EXPECT_FLOAT_EQ(effect->getParameter(0), 0.5f);
    EXPECT_EQ(calls(), (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterEndEdit}));
    for (const hostkit::HostCall& call : host.calls())
        EXPECT_EQ(call.index, 0);
    editor_snapshot::EditorState turned;
    turned.inGain = 0.5f;
    const VSTGUI::PixelBuffer expected = editor_snapshot::render(turned);
    EXPECT_TRUE(idleUntil({effect.get()}, [&] { return windowShows(parent, expected); }));

    effect->dispatch(effEditClose);
    XSync(display, False);
    EXPECT_TRUE(childrenOf(parent).empty()) << "effEditClose removes the editor's window";
}

TEST_P(EditorWindow, RefusesWindowsItCannotUse) {
    auto effect = instantiate(library);
    ASSERT_TRUE(effect->valid());
    const int descriptors = openDescriptors();
    EXPECT_EQ(effect->dispatch(effEditOpen, 0, 0, nullptr), 0);
    EXPECT_EQ(effect->dispatch(effEditOpen, 0, 0, windowHandle(0x1fffff00)), 0);
    EXPECT_EQ(effect->dispatch(effEditIdle), 0);
    EXPECT_EQ(effect->dispatch(effEditClose), 0);
    EXPECT_EQ(openDescriptors(), descriptors) << "no display connection left open";
}

INSTANTIATE_TEST_SUITE_P(Builds, EditorWindow, testing::ValuesIn(kBuilds),
                         [](const testing::TestParamInfo<Build>& info) {
                             return buildName(info.param);
                         });

// One instance of each build, both editors open at once, each in its window.
TEST(EditorWindows, TwoPlugInsShowTheirEditorsAtOnce) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Host host;
    std::vector<std::unique_ptr<PluginLibrary>> libraries;
    std::vector<std::unique_ptr<Effect>> effects;
    std::vector<Window> parents;
    std::vector<VSTGUI::PixelBuffer> expected;
    int y = 0;
    for (const Build& build : kBuilds) {
        libraries.push_back(std::make_unique<PluginLibrary>(build.path));
        effects.push_back(
            std::make_unique<Effect>(host.instantiate(libraries.back()->hostEntryPoint())));
        ASSERT_TRUE(effects.back()->valid());
        const float inGain = y == 0 ? 0.0f : 1.0f;
        effects.back()->setParameter(0, inGain);
        parents.push_back(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, y, kWidth,
                                              kHeight, 0, 0, 0));
        XMapWindow(display, parents.back());
        XSync(display, False);
        ASSERT_EQ(effects.back()->dispatch(effEditOpen, 0, 0, windowHandle(parents.back())), 1);
        editor_snapshot::EditorState state;
        state.inGain = inGain;
        expected.push_back(editor_snapshot::render(state));
        y += 200;
    }
    std::vector<const Effect*> all;
    for (const auto& effect : effects)
        all.push_back(effect.get());
    const bool both = idleUntil({all[0], all[1]}, [&] {
        return windowShowsImage(display, parents[0], expected[0]) &&
               windowShowsImage(display, parents[1], expected[1]);
    });
    EXPECT_TRUE(both);
    for (auto& effect : effects) {
        effect->dispatch(effEditClose);
        effect->close();
    }
    XCloseDisplay(display);
}

} // namespace

int main(int argc, char** argv) {
    return xvfb::runTests(argc, argv);
}
