// CFrame: the editor's window: a rectangle with a background bitmap and the
// views added to it, drawn into an off-screen buffer and shown through a
// window back-end (or through none: an off-screen frame).
//
// - Views: the frame owns every view added to it and destroys them (and with
//   them their bitmap references) with itself; the order of adding is the
//   drawing order, the last on top. The frame holds its own reference to the
//   background.
// - Drawing: idle() redraws what is dirty: the whole frame when marked so,
//   otherwise the smallest rectangle holding every dirty view. That area is
//   reset to the background and every view that meets it is drawn again over
//   it, once, clipped to it, so transparency and overlaps come out right and
//   views that are not dirty and do not meet it are left alone. The window
//   back-end is then shown the area that changed (and any area the system
//   asked to show again).
// - Events: the entry points of FrameEvents. A press goes to the topmost
//   mouse-enabled view under the pointer, gives it the keyboard focus when it
//   wants it (a press on no view clears the focus), and when the view tracks
//   the drag, moves and the release go to it wherever the pointer is (the
//   drag ends when no button is held any more; presses meanwhile are ignored).
//   The
//   wheel goes to the view under the pointer, keys to the focused view. When
//   the window loses the focus, or the frame is destroyed, during a drag, the
//   drag is cancelled (the control ends its edit).
// - Editor services: beginEdit, endEdit and idle-while-tracking go to the
//   editor (none for a frame without editor); the knob mode is the
//   process-wide one (AEffGUIEditor::getKnobMode).
//
// Coordinates: views, events and the buffer share the frame's coordinates,
// (0, 0) at its top-left corner; the window sits at its parent's top-left
// corner, and only the size's width and height count.
//
// A window frame is made by open(), which fails, reporting why, when the
// parent window is null or does not exist or no window system can be reached;
// an off-screen frame (tests, rendering the editor into an image) only by
// makeOffscreen().
#pragma once

#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"
#include "toolkit/cview.h"
#include "toolkit/platformwindow.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class AEffGUIEditor;

namespace VSTGUI {

class CFrame : public FrameEvents {
public:
    // A frame in a new child window of `parentWindow`; null when the window
    // cannot be made (the reason in *error when given).
    static std::unique_ptr<CFrame> open(const CRect& size, void* parentWindow,
                                        AEffGUIEditor* editor, std::string* error = nullptr);
    // A frame without a window.
    static std::unique_ptr<CFrame> makeOffscreen(const CRect& size,
                                                 AEffGUIEditor* editor = nullptr);
    // A frame shown through `window` (null: off-screen). For back-ends and tests.
    CFrame(const CRect& size, AEffGUIEditor* editor, std::unique_ptr<PlatformWindow> window);

    ~CFrame();
    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;

    const CRect& getViewSize() const { return size_; }
    int getWidth() const { return size_.width(); }
    int getHeight() const { return size_.height(); }
    PlatformWindow* getWindow() const { return window_.get(); }
    const PixelBuffer& getBuffer() const { return buffer_; }

    void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return background_.get(); }

    // Takes ownership of the view and returns it, valid as long as the frame.
    template <class View>
    View* addView(std::unique_ptr<View> view) {
        static_assert(std::is_base_of_v<CView, View>, "a frame holds views");
        View* added = view.get();
        adopt(std::move(view));
        return added;
    }
    std::size_t getNbViews() const { return views_.size(); }
    CView* getView(std::size_t index) const;

    // Marks the whole frame, or one view, for redrawing at the next idle.
    void setDirty(bool dirty = true) { wholeDirty_ = dirty; }
    void setDirty(CView* view);
    bool isDirty() const;

    // Takes the window's pending events, redraws what is dirty and shows it.
    void idle();
    // Shows the area the window system asked to show again, if any: the frame's
    // counterpart of dispatching one pending paint message.
    void dispatchPendingPaint();

    // The entry points (frame coordinates). `buttons` of onMouseUp: those still
    // held after the release.
    void onMouseDown(CPoint where, long buttons) override;
    void onMouseMoved(CPoint where, long buttons) override;
    void onMouseUp(CPoint where, long buttons) override;
    bool onWheel(CPoint where, float distance, long buttons) override;
    int onKeyDown(VstKeyCode& key) override;
    int onKeyUp(VstKeyCode& key) override;
    void onFocusChanged(bool focused) override;
    void onExpose(const CRect& area) override;

    // The last position the pointer was seen at (for wheel events without one).
    CPoint getMousePosition() const { return mousePosition_; }
    CView* getFocusView() const { return focusView_; }
    void setFocusView(CView* view) { focusView_ = view; }

    // Services for the controls.
    void beginEdit(long tag);
    void endEdit(long tag);
    void doIdleStuff();
    int getKnobMode() const;

    AEffGUIEditor* getEditor() const { return editor_; }
    // The frame forgets its editor (which is going away): no more calls to it.
    void detachEditor() { editor_ = nullptr; }

private:
    void adopt(std::unique_ptr<CView> view);
    CView* viewAt(CPoint where) const;
    void cancelTracking();
    void redraw(const CRect& area);

    CRect size_;
    AEffGUIEditor* editor_;
    std::unique_ptr<PlatformWindow> window_;
    PixelBuffer buffer_;
    LabelFont font_;
    SharedBitmap background_;
    std::vector<std::unique_ptr<CView>> views_;
    CView* trackingView_ = nullptr;
    CView* focusView_ = nullptr;
    CPoint mousePosition_;
    CRect unshown_; // drawn or lost, not yet shown by the window
    bool wholeDirty_ = false;
    bool pumpingEvents_ = false;
};

} // namespace VSTGUI
