/*
 * Carries out the context's drawing calls by handing its target and current clip to the pixel and
 * text routines, and opens the label face on first use.
 */
#include "toolkit/cdrawcontext.h"

namespace VSTGUI {

const Font* LabelFont::get() {
    // The flag is set before the attempt, so a face that failed to open is never asked for again
    // and get() keeps returning null.
    if (!opened_) {
        opened_ = true;
        font_ = Font::open(kFamily, kPixelSize);
    }
    return font_.get();
}

CDrawContext::CDrawContext(PixelBuffer& target, LabelFont* font)
    : target_(target)
    , font_(font)
    , clip_(target.bounds()) {
}

void CDrawContext::drawPixels(const PixelBuffer& source, const CRect& destination,
                              const CPoint& offset) {
    compositeOver(target_, clip_, destination, source, offset);
}

void CDrawContext::fillRect(const CRect& rect, CColor color) {
    VSTGUI::fillRect(target_, clip_, rect, color);
}

void CDrawContext::drawString(std::string_view text, const CRect& rect, CColor color) {
    // With no LabelFont or no face, the text is skipped.
    const Font* font = font_ != nullptr ? font_->get() : nullptr;
    if (font != nullptr)
        font->drawCentred(target_, clip_, rect, text, color);
}

} // namespace VSTGUI
