/*
 * Implements the editor base declared in the header: the input calls go to the frame only while
 * one exists, and doIdleStuff holds a pass back against nextIdleTick and raises
 * insideIdleWhileTracking around masterIdle, so idle() leaves the frame alone while the host runs.
 */
#include "toolkit/aeffguieditor.h"

#include "host/audioeffectx.h"
#include "platform/clock.h"
#include "platform/ole.h"
#include "toolkit/knobgesture.h"

#include <atomic>

namespace {

// Starts in circular mode until a host sets another.
std::atomic<int> knobMode{VSTGUI::kCircularMode};

// True when tick a comes before tick b on the wrapping 32-bit count.
bool before(uint32_t a, uint32_t b) {
    // Subtraction wraps before the signed test: a = 5, b = 0xFFFFFFF0 gives 21, not before; the
    // reverse gives -21, before.
    return static_cast<int32_t>(a - b) < 0;
}

} // namespace

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect)
    : AEffEditor(effect)
    , nextIdleTick(platform::tickCountMs())
    , effectX(dynamic_cast<AudioEffectX*>(effect))
    , oleInitialised(platform::initializeOle()) {
    if (effect != nullptr)
        effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() {
    if (frame != nullptr) {
        frame->detachEditor();
        frame.reset();
    }
    if (oleInitialised)
        platform::uninitializeOle();
    // An editor whose construction failed after registering (its derived part
    // threw) must not stay attached: the effect would delete it a second time.
    if (effect != nullptr && effect->getEditor() == this)
        effect->setEditor(nullptr);
}

bool AEffGUIEditor::getRect(ERect** rectOut) {
    if (rectOut != nullptr)
        *rectOut = &rect;
    return true;
}

void AEffGUIEditor::idle() {
    if (!insideIdleWhileTracking && frame != nullptr)
        frame->idle();
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode) {
    return frame != nullptr && frame->onKeyDown(keyCode) == 1;
}

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode) {
    return frame != nullptr && frame->onKeyUp(keyCode) == 1;
}

bool AEffGUIEditor::onWheel(float distance) {
    return frame != nullptr && frame->onWheel(frame->getMousePosition(), distance, 0);
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode) {
    knobMode.store(mode, std::memory_order_relaxed);
    return true;
}

int AEffGUIEditor::getKnobMode() {
    return knobMode.load(std::memory_order_relaxed);
}

void AEffGUIEditor::beginEdit(VstInt32 index) {
    if (effectX != nullptr)
        effectX->beginEdit(index);
}

void AEffGUIEditor::endEdit(VstInt32 index) {
    if (effectX != nullptr)
        effectX->endEdit(index);
}

void AEffGUIEditor::doIdleStuff() {
    uint32_t now = platform::tickCountMs();
    // Example: now 1000, schedule 1060: sleep, now 1004, still before 1010, no pass; with schedule
    // 1030 the pass runs.
    if (before(now, nextIdleTick)) {
        platform::sleepMs(4);
        // The sleep is counted without reading the clock again.
        now += 4;
        if (before(now, nextIdleTick - 50))
            return;
    }
    idle();
    if (frame != nullptr)
        frame->dispatchPendingPaint();
    nextIdleTick = now + 100;
    // An idle() reached from within masterIdle sees this flag and skips the frame.
    insideIdleWhileTracking = true;
    if (effect != nullptr)
        effect->masterIdle();
    insideIdleWhileTracking = false;
}
