/*
 * Runs the editor's window. It makes the frame with or without a platform window, owns its views,
 * takes window events into the mouse, key and focus handlers, and repaints. idle() gathers the
 * dirty area, and redraw() clears it and draws the background and each view that meets it into the
 * off-screen buffer. That area then joins unshown_, which dispatchPendingPaint() hands to the
 * window. trackingView_ holds the view that accepted a press until the last button is released or
 * tracking is cancelled, and focusView_ receives the keys.
 */
#include "toolkit/cframe.h"

#include "toolkit/aeffguieditor.h"

#include <algorithm>
#include <utility>

namespace VSTGUI {

std::unique_ptr<CFrame> CFrame::open(const CRect& size, void* parentWindow, AEffGUIEditor* editor,
                                     std::string* error) {
    // This reason is kept when the size is empty, since no window is then tried.
    std::string reason = "the frame has no size";
    std::unique_ptr<PlatformWindow> window;
    if (!size.isEmpty())
        window = openChildWindow(parentWindow, size.width(), size.height(), reason);
    if (window == nullptr) {
        if (error != nullptr)
            *error = reason;
        return nullptr;
    }
    return std::make_unique<CFrame>(size, editor, std::move(window));
}

std::unique_ptr<CFrame> CFrame::makeOffscreen(const CRect& size, AEffGUIEditor* editor) {
    return std::make_unique<CFrame>(size, editor, nullptr);
}

CFrame::CFrame(const CRect& size, AEffGUIEditor* editor, std::unique_ptr<PlatformWindow> window)
    : size_(size)
    , editor_(editor)
    , window_(std::move(window))
    , buffer_(size.width(), size.height()) {
}

CFrame::~CFrame() {
    // Cancelling first lets a dragging control end its edit while the views still exist. The focus
    // pointer is cleared before views_ destroys the view it may point to.
    cancelTracking();
    focusView_ = nullptr;
    views_.clear();
}

void CFrame::setBackground(CBitmap* background) {
    background_ = SharedBitmap(background);
    wholeDirty_ = true;
}

void CFrame::adopt(std::unique_ptr<CView> view) {
    if (view == nullptr)
        return;
    view->frame_ = this;
    // A new view starts dirty so that the next idle draws it.
    view->setDirty(true);
    views_.push_back(std::move(view));
}

CView* CFrame::getView(std::size_t index) const {
    return index < views_.size() ? views_[index].get() : nullptr;
}

void CFrame::setDirty(CView* view) {
    if (view != nullptr)
        view->setDirty(true);
}

bool CFrame::isDirty() const {
    if (wholeDirty_)
        return true;
    for (const auto& view : views_)
        if (view->isDirty())
            return true;
    return false;
}

void CFrame::idle() {
    // The guard clears pumpingEvents_ when the block ends, even when pumpEvents leaves by an
    // exception.
    if (window_ != nullptr && !pumpingEvents_) {
        // Events can lead back here (a click runs idle-while-tracking, which
        // idles the editor): the inner call only draws.
        struct Pumping {
            bool& flag;
            explicit Pumping(bool& flag)
                : flag(flag) {
                flag = true;
            }
            ~Pumping() { flag = false; }
        } pumping(pumpingEvents_);
        window_->pumpEvents(*this);
    }
    CRect area;
    if (wholeDirty_) {
        area = buffer_.bounds();
        wholeDirty_ = false;
    } else {
        // The area is the bounding rectangle of the dirty views. For example, dirty views at
        // (0,0,10,10) and (50,0,60,10) give (0,0,60,10), so a clean view lying between them is
        // redrawn too.
        for (const auto& view : views_)
            if (view->isDirty())
                area = area.united(view->getViewSize());
        area = area.intersection(buffer_.bounds());
    }
    if (!area.isEmpty()) {
        redraw(area);
        // The area is added rather than replaced, so anything drawn but not yet shown stays
        // pending until dispatchPendingPaint.
        unshown_ = unshown_.united(area);
    }
    dispatchPendingPaint();
}

void CFrame::redraw(const CRect& area) {
    CDrawContext context(buffer_, &font_);
    context.setClipRect(area);
    for (int y = area.top; y < area.bottom; ++y)
        std::fill_n(buffer_.pixel(area.left, y), static_cast<std::size_t>(area.width()) * 4, 0);
    if (background_)
        background_->draw(&context, buffer_.bounds(), CPoint(0, 0));
    for (const auto& view : views_) {
        // Every view that meets the area is redrawn, dirty or not, because clearing the area
        // erased its pixels. setDirty(false) before draw records the value being drawn.
        if (!view->getViewSize().intersects(area))
            continue;
        view->setDirty(false);
        view->draw(&context);
    }
}

void CFrame::dispatchPendingPaint() {
    if (unshown_.isEmpty())
        return;
    // Exposed areas can reach beyond the buffer, so they are cut to it. The pending area is
    // cleared before it is shown.
    const CRect area = unshown_.intersection(buffer_.bounds());
    unshown_ = CRect();
    if (window_ != nullptr && !area.isEmpty())
        window_->show(buffer_, area);
}

CView* CFrame::viewAt(CPoint where) const {
    // The search starts at the last-added view, which is topmost in drawing order.
    for (auto it = views_.rbegin(); it != views_.rend(); ++it)
        if ((*it)->getMouseEnabled() && (*it)->getViewSize().contains(where))
            return it->get();
    return nullptr;
}

void CFrame::onMouseDown(CPoint where, long buttons) {
    mousePosition_ = where;
    if (trackingView_ != nullptr)
        return; // another button during a drag
    CView* view = viewAt(where);
    // A press on no view clears the focus. A press on a view that does not want the focus leaves
    // the old focus in place.
    if (view == nullptr || view->wantsFocus())
        focusView_ = view;
    if (view != nullptr && view->onMouseDown(where, buttons))
        trackingView_ = view;
}

void CFrame::onMouseMoved(CPoint where, long buttons) {
    mousePosition_ = where;
    if (trackingView_ != nullptr)
        trackingView_->onMouseMoved(where, buttons);
}

void CFrame::onMouseUp(CPoint where, long buttons) {
    mousePosition_ = where;
    // These are the buttons still held after the release. If any remain, the drag goes on and the
    // release counts as a move.
    if ((buttons & (kLButton | kMButton | kRButton)) != 0) {
        onMouseMoved(where, buttons); // another button let go; the drag goes on
        return;
    }
    // The pointer is set to null first, so the drag is already over when the view handles the
    // release.
    if (CView* view = std::exchange(trackingView_, nullptr))
        view->onMouseUp(where, buttons);
}

bool CFrame::onWheel(CPoint where, float distance, long buttons) {
    mousePosition_ = where;
    CView* view = viewAt(where);
    return view != nullptr && view->onWheel(where, distance, buttons);
}

int CFrame::onKeyDown(VstKeyCode& key) {
    // Returns 1 when the focused view used the key and 0 otherwise, including when nothing has the
    // focus.
    return focusView_ != nullptr && focusView_->onKeyDown(key) ? 1 : 0;
}

int CFrame::onKeyUp(VstKeyCode& key) {
    return focusView_ != nullptr && focusView_->onKeyUp(key) ? 1 : 0;
}

void CFrame::onFocusChanged(bool focused) {
    // Losing the focus during a drag cancels it, so the control closes its begin-edit.
    if (!focused)
        cancelTracking();
}

void CFrame::onExpose(const CRect& area) {
    // The area is only recorded here; the window is shown it at the next dispatchPendingPaint.
    unshown_ = unshown_.united(area);
}

void CFrame::cancelTracking() {
    if (CView* view = std::exchange(trackingView_, nullptr))
        view->onMouseCancelled();
}

void CFrame::beginEdit(long tag) {
    if (editor_ != nullptr)
        editor_->beginEdit(static_cast<VstInt32>(tag));
}

void CFrame::endEdit(long tag) {
    if (editor_ != nullptr)
        editor_->endEdit(static_cast<VstInt32>(tag));
}

void CFrame::doIdleStuff() {
    if (editor_ != nullptr)
        editor_->doIdleStuff();
}

int CFrame::getKnobMode() const {
    return AEffGUIEditor::getKnobMode();
}

} // namespace VSTGUI
