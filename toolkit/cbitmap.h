// CBitmap: an image the views draw from, shared by counted references.
//
// A bitmap holds premultiplied blue, green, red, alpha pixels (PixelBuffer)
// and always draws by compositing them over what lies beneath. It is created
// with one reference, which belongs to its creator; remember() adds one and
// forget() drops one and deletes the bitmap at 0. So a bitmap lives on the
// heap only (the destructor is not public) and is never copied.
//
// Loading from a resource id: the "PNG" resource of that id in the plug-in
// library (platform::findResource), decoded by decodePng. A missing resource
// or bytes that are no PNG give a 0 × 0 bitmap without pixels, which draws
// nothing; a decoding error after the header keeps the size and the rows
// decoded so far.
//
// Threads: the host's user-interface thread, like the rest of the toolkit
// (the count is a plain integer). A bitmap may be created on the thread that
// constructs the effect and used later on the user-interface thread.
#pragma once

#include "toolkit/geometry.h"
#include "toolkit/pixelbuffer.h"

#include <cstddef>
#include <utility>

namespace VSTGUI {

class CDrawContext;

class CBitmap {
public:
    // Loads the "PNG" resource `resourceId`; one reference, the caller's.
    explicit CBitmap(int resourceId);
    // From PNG bytes in memory, or from pixels already premultiplied.
    static CBitmap* fromPng(const unsigned char* data, std::size_t size);
    static CBitmap* fromPixels(PixelBuffer pixels);

    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    int getWidth() const { return pixels_.width(); }
    int getHeight() const { return pixels_.height(); }
    bool isLoaded() const { return !pixels_.isEmpty(); }
    const PixelBuffer& getPixels() const { return pixels_; }

    void remember() { ++references_; }
    void forget();
    int getNbReference() const { return references_; }

    // Composites the part of the bitmap that starts at `offset` and has the size
    // of `destination` into that rectangle of the context, within its clip.
    void draw(CDrawContext* context, const CRect& destination, const CPoint& offset = CPoint());

protected:
    ~CBitmap() = default;

private:
    explicit CBitmap(PixelBuffer pixels);

    PixelBuffer pixels_;
    int references_ = 1;
};

// A counted reference to a bitmap held by an owner (a control, the frame):
// takes a reference of its own when given a bitmap and drops it when
// destroyed or given another one. Null is allowed.
class SharedBitmap {
public:
    SharedBitmap() = default;
    explicit SharedBitmap(CBitmap* bitmap)
        : bitmap_(bitmap) {
        if (bitmap_ != nullptr)
            bitmap_->remember();
    }
    ~SharedBitmap() { reset(); }
    SharedBitmap(const SharedBitmap& other)
        : SharedBitmap(other.bitmap_) {}
    SharedBitmap& operator=(const SharedBitmap& other) {
        SharedBitmap copy(other);
        std::swap(bitmap_, copy.bitmap_);
        return *this;
    }

    void reset() {
        if (bitmap_ != nullptr)
            bitmap_->forget();
        bitmap_ = nullptr;
    }
    CBitmap* get() const { return bitmap_; }
    CBitmap* operator->() const { return bitmap_; }
    explicit operator bool() const { return bitmap_ != nullptr; }

private:
    CBitmap* bitmap_ = nullptr;
};

} // namespace VSTGUI
