// The X11 window back-end under a virtual X server (Xvfb) that the test
// starts itself: a frame opened in a test window shows its buffer, takes a
// drag made with XTest, goes away on close, and fails cleanly where it must.
// Exits 77 (skipped) when Xvfb is not installed.
#include "toolkit_fixtures.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

// Last: Xlib defines macros (None, Bool, Status) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "x11support.h"

namespace toolkit_test {
namespace {

// Shared size of the host window, the frame and the area compared pixel by pixel.
constexpr int kWidth = 640;
constexpr int kHeight = 160;

// Counts X protocol errors instead of letting Xlib's default handler end the process. The count is
// never reset between tests.
int xErrors = 0;
int recordXError(Display*, XErrorEvent*) {
    ++xErrors;
    return 0;
}

// An editor whose open makes a window frame, as the framework's will.
class WindowEditor : public AEffGUIEditor {
public:
    explicit WindowEditor(AudioEffect* effect)
        : AEffGUIEditor(effect) {
        // ERect fields run top, left, bottom, right, so the height comes before the width.
        rect = ERect{0, 0, kHeight, kWidth};
    }
    bool open(void* parent) override {
        frame = CFrame::open(CRect(0, 0, kWidth, kHeight), parent, this, &error);
        return frame != nullptr;
    }
    // Dropping the frame destroys its child window, so the parent has no children once the server
    // has processed it.
    void close() override { frame.reset(); }
    std::string error;
};

using x11support::openDescriptors;

class X11Frame : public ::testing::Test {
protected:
    // Clears the listener record shared by all tests. The test then connects through DISPLAY to
    // the server started for the run.
    void SetUp() override {
        calls().clear();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XSetErrorHandler(recordXError);
    }
    void TearDown() override {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    // A mapped top-level window, the host's window in the tests.
    Window makeParent(int x = 0, int y = 0) {
        const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, kWidth,
                                                  kHeight, 0, 0, 0);
        // Mapping and syncing make sure the server has created the window before the editor is
        // given its id as a parent.
        XMapWindow(display, parent);
        XSync(display, False);
        return parent;
    }
    std::vector<Window> childrenOf(Window parent) {
        return x11support::childrenOf(display, parent);
    }
    // Idles the editor until `done` holds, for at most three seconds.
    bool idleUntil(AEffGUIEditor& editor, const std::function<bool()>& done) {
        for (int i = 0; i < 600; ++i) {
            editor.idle();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // True when the window shows exactly the frame's buffer.
    bool windowShowsBuffer(const CFrame& frame) {
        // The native handle carries the X window id cast to a pointer.
        const auto window =
            static_cast<Window>(reinterpret_cast<uintptr_t>(frame.getWindow()->getNativeHandle()));
        XImage* image = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        bool same = true;
        const PixelBuffer& buffer = frame.getBuffer();
        for (int y = 0; y < kHeight && same; ++y) {
            for (int x = 0; x < kWidth && same; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                const Bgra expected = pixelAt(buffer, x, y);
                // The shifts assume 24-bit TrueColor with red in bits 16–23, green in bits 8–15
                // and blue in bits 0–7.
                same = ((pixel & image->red_mask) >> 16) == expected.r &&
                       ((pixel & image->green_mask) >> 8) == expected.g &&
                       (pixel & image->blue_mask) == expected.b;
            }
        }
        XDestroyImage(image);
        return same;
    }
    // A background that differs at every pixel, and a knob.
    CAnimKnob* populate(CFrame& frame, CControlListener* listener) {
        PixelBuffer pattern(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                setPixel(pattern, x, y,
                         {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                          static_cast<uint8_t>(x / 3 + y), 255});
        CBitmap* background = CBitmap::fromPixels(std::move(pattern));
        frame.setBackground(background);
        background->forget();
        CBitmap* strip = bandedBitmap(70, 201, 70);
        auto* knob = frame.addView(
            std::make_unique<CAnimKnob>(CRect(100, 35, 170, 105), listener, 0, 201, 70, strip));
        strip->forget();
        // The whole frame is marked dirty, so the next idle draws and shows everything.
        frame.setDirty();
        return knob;
    }

    Display* display = nullptr;
};

TEST_F(X11Frame, ShowsItsBufferInAChildWindowAndRemovesItOnClose) {
    const Window parent = makeParent();
    FakeEffect effect;
    auto* editor = new WindowEditor(&effect);
    ASSERT_TRUE(editor->open(reinterpret_cast<void*>(parent))) << editor->error;
    EXPECT_EQ(childrenOf(parent).size(), 1u);
    populate(*editor->getFrame(), nullptr);
    EXPECT_TRUE(idleUntil(*editor, [&] { return windowShowsBuffer(*editor->getFrame()); }));

    editor->close();
    EXPECT_TRUE(idleUntil(*editor, [&] { return childrenOf(parent).empty(); }));
    EXPECT_EQ(xErrors, 0);
}

TEST_F(X11Frame, ADragWithTheMouseTurnsTheKnobWithinOneEdit) {
    // The parent sits at (20, 30) on the root. Root coordinates for XTest are therefore the
    // parent's origin plus frame coordinates, and (130, 90) is inside the knob.
    const Window parent = makeParent(20, 30);
    FakeEffect effect;
    auto* editor = new WindowEditor(&effect);
    editor->setKnobMode(kLinearMode);
    ASSERT_TRUE(editor->open(reinterpret_cast<void*>(parent))) << editor->error;
    RecordingListener listener;
    CAnimKnob* knob = populate(*editor->getFrame(), &listener);
    knob->setValue(0.25f);
    ASSERT_TRUE(idleUntil(*editor, [&] { return windowShowsBuffer(*editor->getFrame()); }));

    XTestFakeMotionEvent(display, -1, 20 + 130, 30 + 90, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeMotionEvent(display, -1, 20 + 130, 30 + 40, CurrentTime);
    // The pointer ends 100 pixels above the press and outside the window. In linear mode, the test
    // expects this to raise the knob from 0.25 to 0.75.
    XTestFakeMotionEvent(display, -1, 20 + 130, 30 - 10, CurrentTime); // up 100, off the window
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);

    EXPECT_TRUE(
        idleUntil(*editor, [&] { return calls().size() >= 2 && calls().back().what == "end"; }));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.75f);
    ASSERT_GE(calls().size(), 3u);
    // One begin, one or more changes, and one end: the last change carries the final value 0.75.
    EXPECT_EQ(calls().front(), (Call{"begin", 0}));
    EXPECT_EQ(calls()[calls().size() - 2], (Call{"changed", 0, 0.75f}));
    EXPECT_EQ(calls().back(), (Call{"end", 0}));
    EXPECT_TRUE(idleUntil(*editor, [&] { return windowShowsBuffer(*editor->getFrame()); }));
    // Circular mode is put back before closing.
    editor->setKnobMode(kCircularMode);
    editor->close();
}

TEST_F(X11Frame, TwoFramesAreOpenAtOnceEachInItsWindow) {
    const Window firstParent = makeParent(0, 0);
    // The second parent starts at y = 200, below the first, which is 160 pixels tall, so neither
    // window covers the other. XGetImage does not return the covered contents of a window.
    const Window secondParent = makeParent(0, 200);
    FakeEffect firstEffect, secondEffect;
    auto* first = new WindowEditor(&firstEffect);
    auto* second = new WindowEditor(&secondEffect);
    ASSERT_TRUE(first->open(reinterpret_cast<void*>(firstParent))) << first->error;
    ASSERT_TRUE(second->open(reinterpret_cast<void*>(secondParent))) << second->error;
    populate(*first->getFrame(), nullptr)->setValue(0.0f);
    populate(*second->getFrame(), nullptr)->setValue(1.0f);
    EXPECT_TRUE(idleUntil(*first, [&] {
        // Both editors are idled in the same loop until each window shows its own buffer.
        second->idle();
        return windowShowsBuffer(*first->getFrame()) && windowShowsBuffer(*second->getFrame());
    }));
    first->close();
    // Closing the first frame must leave the second one still showing its buffer.
    EXPECT_TRUE(idleUntil(*second, [&] { return windowShowsBuffer(*second->getFrame()); }));
    second->close();
}

TEST_F(X11Frame, ABadParentOrNoDisplayFailsCleanly) {
    const int descriptors = openDescriptors();
    FakeEffect effect;
    auto* editor = new WindowEditor(&effect);

    EXPECT_FALSE(editor->open(nullptr));
    EXPECT_EQ(editor->error, "no parent window");
    // A window id that does not exist on the server must fail with its own message and leave no
    // frame.
    EXPECT_FALSE(editor->open(reinterpret_cast<void*>(uintptr_t{0x1fffff00})));
    EXPECT_EQ(editor->error, "the parent window does not exist");
    EXPECT_EQ(editor->getFrame(), nullptr);

    const std::string display = std::getenv("DISPLAY");
    const Window parent = makeParent();
    // With DISPLAY unset, and then pointing at a display that does not exist, the frame cannot
    // open its connection. The real DISPLAY is restored afterwards.
    for (const char* unreachable : {static_cast<const char*>(nullptr), ":9999"}) {
        if (unreachable != nullptr)
            setenv("DISPLAY", unreachable, 1);
        else
            unsetenv("DISPLAY");
        EXPECT_FALSE(editor->open(reinterpret_cast<void*>(parent)));
        EXPECT_EQ(editor->error, "cannot connect to the X display");
    }
    setenv("DISPLAY", display.c_str(), 1);
    // Equal descriptor counts show that the failed opens left no connection or other descriptor
    // behind. No child windows may be left on the parent either.
    EXPECT_EQ(openDescriptors(), descriptors) << "no connection left open";
    EXPECT_TRUE(childrenOf(parent).empty());
}

} // namespace
} // namespace toolkit_test

int main(int argc, char** argv) {
    // Hands the arguments to xvfb::runTests, whose result becomes the exit status.
    return xvfb::runTests(argc, argv);
}
