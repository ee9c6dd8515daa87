// Base class of an effect's editor as the host-interface layer sees it.
#pragma once

#include "host/aeffect.h"

class AudioEffect;

// AEffEditor: the editor attached to one effect. The effect owns it and
// destroys it through the virtual destructor. `systemWindow` holds the host's
// parent window while the editor is open (null while closed) in this base;
// toolkit editors may keep their own record instead.
//
// Thread contract: every operation is called on the host's user-interface
// thread, through the effect's dispatcher (edit opcodes).
class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect = nullptr)
        : effect(effect) {}
    virtual ~AEffEditor() = default;

    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    virtual AudioEffect* getEffect() { return effect; }

    // Writes the address of the editor's rectangle into *rect; this base has
    // none and writes null.
    virtual bool getRect(ERect** rect) {
        if (rect != nullptr) {
            *rect = nullptr;
        }
        return false;
    }
    virtual bool open(void* parentWindow) {
        systemWindow = parentWindow;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}

    // Key and wheel events; true when the editor used them.
    virtual bool onKeyDown(VstKeyCode& /*keyCode*/) { return false; }
    virtual bool onKeyUp(VstKeyCode& /*keyCode*/) { return false; }
    virtual bool onWheel(float /*distance*/) { return false; }
    virtual bool setKnobMode(VstInt32 /*mode*/) { return false; }

protected:
    AudioEffect* effect = nullptr;
    void* systemWindow = nullptr;
};
