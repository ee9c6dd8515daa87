/*
 * Stores the label's text, with null taken as empty, marks the view dirty only when the text
 * changes, and paints it white and centred, over black when the label is not transparent.
 */
#include "toolkit/ctextlabel.h"

#include "toolkit/cdrawcontext.h"

namespace VSTGUI {

CTextLabel::CTextLabel(const CRect& size, const char* text)
    : CView(size)
    , text_(text != nullptr ? text : "") {
}

void CTextLabel::setText(const char* text) {
    const char* newText = text != nullptr ? text : "";
    if (text_ != newText) {
        text_ = newText;
        setDirty();
    }
}

void CTextLabel::draw(CDrawContext* context) {
    if (!getTransparency())
        context->fillRect(getViewSize(), kBlackCColor);
    context->drawString(text_, getViewSize(), kWhiteCColor);
}

} // namespace VSTGUI
