/*
 * Builds bitmaps from a PNG resource, PNG bytes or ready pixels, and passes drawing on to the draw
 * context. Each one starts on the heap with its creator's single reference, and forget() deletes
 * it when the count reaches 0.
 */
#include "toolkit/cbitmap.h"

#include "platform/resource.h"
#include "toolkit/cdrawcontext.h"
#include "toolkit/pngdecode.h"

#include <utility>

namespace VSTGUI {

namespace {

PixelBuffer loadPngResource(int resourceId) {
    const platform::ResourceBytes bytes = platform::findResource(resourceId, "PNG");
    // A missing resource gives an empty PixelBuffer, so the bitmap is 0 × 0 and isLoaded() is
    // false.
    if (!bytes.found())
        return {};
    return decodePng(bytes.data, bytes.size);
}

} // namespace

CBitmap::CBitmap(int resourceId)
    : pixels_(loadPngResource(resourceId)) {
}

CBitmap::CBitmap(PixelBuffer pixels)
    : pixels_(std::move(pixels)) {
}

CBitmap* CBitmap::fromPng(const unsigned char* data, std::size_t size) {
    return new CBitmap(decodePng(data, size));
}

CBitmap* CBitmap::fromPixels(PixelBuffer pixels) {
    return new CBitmap(std::move(pixels));
}

void CBitmap::forget() {
    // After the last release the object is gone, so any pointer still held to it dangles.
    if (--references_ == 0)
        delete this;
}

void CBitmap::draw(CDrawContext* context, const CRect& destination, const CPoint& offset) {
    if (context != nullptr)
        context->drawPixels(pixels_, destination, offset);
}

} // namespace VSTGUI
