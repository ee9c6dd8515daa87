#include "toolkit/cbitmap.h"

#include "platform/resource.h"
#include "toolkit/cdrawcontext.h"
#include "toolkit/dibdecode.h"
#include "toolkit/pngdecode.h"

#include <utility>

namespace VSTGUI {

CBitmap::CBitmap(int resourceId) {
    if (const platform::ResourceBytes png = platform::findResource(resourceId, "PNG");
        png.found()) {
        pixels_ = decodePng(png.data, png.size);
    } else if (const platform::ResourceBytes plain = platform::findResource(resourceId, "#2");
               plain.found()) {
        pixels_ = decodeDib(plain.data, plain.size);
        hasAlpha_ = false;
    }
}

CBitmap::CBitmap(PixelBuffer pixels, bool hasAlpha)
    : pixels_(std::move(pixels))
    , hasAlpha_(hasAlpha) {
}

CBitmap* CBitmap::fromPng(const unsigned char* data, std::size_t size) {
    return new CBitmap(decodePng(data, size), true);
}

CBitmap* CBitmap::fromPixels(PixelBuffer pixels) {
    return new CBitmap(std::move(pixels), true);
}

void CBitmap::forget() {
    if (--references_ == 0)
        delete this;
}

void CBitmap::draw(CDrawContext* context, const CRect& destination, const CPoint& offset,
                   bool transparent) {
    if (context == nullptr)
        return;
    if (hasAlpha_)
        context->drawPixels(pixels_, destination, offset);
    else
        context->copyPixels(pixels_, destination, offset, transparent ? &kKeyColor : nullptr);
}

} // namespace VSTGUI
