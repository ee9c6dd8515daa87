/*
 * A VST 2 editor base sizes its window from a background bitmap and builds its frame on demand,
 * either on screen in a host window or off screen. open and openOffscreen first close any frame
 * already open, then hand the new frame to build. build runs the subclass hooks in order (frame
 * set-up, control set-up, control update) and marks the frame dirty. close runs the clean-up hook
 * and drops the frame. Parameter changes from the host and value changes from controls are passed
 * on to doParameterUpdate and doValueChanged.
 */
#include "framework/abstractguieditor.h"

#include <cstdint>
#include <utility>

namespace spl {

AbstractGUIEditor::AbstractGUIEditor(AbstractAudioEffect* effect)
    : AEffGUIEditor(effect)
    , audioEffect(effect) {
}

AbstractGUIEditor::~AbstractGUIEditor() {
    if (backgroundBitmap != nullptr)
        backgroundBitmap->forget();
}

void AbstractGUIEditor::setBackgroundBitmap(VSTGUI::CBitmap* bitmap) {
    // The old bitmap is released only when a different one replaces it, so setting the same
    // pointer again keeps the reference held.
    if (backgroundBitmap != nullptr && backgroundBitmap != bitmap)
        backgroundBitmap->forget();
    backgroundBitmap = bitmap;
    // A null bitmap gives an empty 0 × 0 editor rectangle.
    const int width = bitmap != nullptr ? bitmap->getWidth() : 0;
    const int height = bitmap != nullptr ? bitmap->getHeight() : 0;
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<VstInt16>(height);
    rect.right = static_cast<VstInt16>(width);
}

VSTGUI::CRect AbstractGUIEditor::frameRect() const {
    return VSTGUI::CRect(static_cast<int32_t>(rect.left), static_cast<int32_t>(rect.top),
                         static_cast<int32_t>(rect.right), static_cast<int32_t>(rect.bottom));
}

bool AbstractGUIEditor::open(void* parentWindow) {
    if (isOpen())
        close();
    std::unique_ptr<VSTGUI::CFrame> newFrame =
        VSTGUI::CFrame::open(frameRect(), parentWindow, this);
    // The earlier frame was already closed, so the editor stays closed and the host is told the
    // open failed.
    if (newFrame == nullptr)
        return false;
    build(std::move(newFrame), parentWindow);
    return true;
}

bool AbstractGUIEditor::openOffscreen() {
    if (isOpen())
        close();
    build(VSTGUI::CFrame::makeOffscreen(frameRect(), this), nullptr);
    return true;
}

void AbstractGUIEditor::build(std::unique_ptr<VSTGUI::CFrame> newFrame, void* parentWindow) {
    // The hooks see the editor open (doControlUpdate reaches doParameterUpdate,
    // which works only then); should one of them fail, the editor is closed
    // again before the failure goes on to the host-call guard.
    frame = std::move(newFrame);
    systemWindow = parentWindow;
    // built becomes true only after the last step, so a throw anywhere from setBackground through
    // setDirty leaves both frame and systemWindow null; doControlCleanUp is not run on that path.
    struct CloseUnlessBuilt {
        AbstractGUIEditor& editor;
        bool built = false;
        ~CloseUnlessBuilt() {
            if (!built) {
                editor.frame.reset();
                editor.systemWindow = nullptr;
            }
        }
    } guard{*this};
    frame->setBackground(backgroundBitmap);
    doFrameSetUp(frame.get());
    doControlSetUp(frame.get());
    doControlUpdate();
    frame->setDirty();
    guard.built = true;
}

void AbstractGUIEditor::close() {
    // The clean-up hook runs before the frame is dropped, so it still sees the frame and its
    // controls. It runs even when no frame is open.
    doControlCleanUp();
    frame.reset();
    systemWindow = nullptr;
}

void AbstractGUIEditor::setParameter(VstInt32 index, float value) {
    doParameterUpdate(index, value);
}

void AbstractGUIEditor::valueChanged(VSTGUI::CDrawContext* context, VSTGUI::CControl* control) {
    doValueChanged(context, control);
}

// Every modifier click is reported as unhandled.
long AbstractGUIEditor::controlModifierClicked(VSTGUI::CDrawContext* /*context*/,
                                               VSTGUI::CControl* /*control*/, long /*button*/) {
    return 0;
}

} // namespace spl
