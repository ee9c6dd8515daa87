// CTextLabel: one line of text, centred horizontally and vertically in the
// view, in white, 12 pixels high ("Arial", see LabelFont). With transparency
// on (as the editor uses it) nothing is drawn behind the text, so it sits on
// the frame's background; with transparency off the view is first filled
// with black.
#pragma once

#include "toolkit/cview.h"

#include <string>

namespace VSTGUI {

class CTextLabel : public CView {
public:
    explicit CTextLabel(const CRect& size, const char* text = nullptr);

    // Changing the text marks the label dirty.
    void setText(const char* text);
    const char* getText() const { return text_.c_str(); }

    void draw(CDrawContext* context) override;

private:
    std::string text_;
};

} // namespace VSTGUI
