// CDrawContext: what a view draws with: a target PixelBuffer (the frame's
// off-screen buffer), a clip rectangle that no drawing leaves, and the one
// font the toolkit writes with.
//
// Every bitmap reaches the target through compositeOver; text goes through
// Font. The clip always lies inside the target.
//
// LabelFont: the toolkit's text face, "Arial" at 12 pixels, opened on first use
// (fontconfig and FreeType cost a few milliseconds) and kept by its owner, the
// frame, for the frame's life. When no face can be found, text draws nothing.
//
// Threads: the user-interface thread. A context lives for one drawing pass and
// refers to its target and font without owning them.
#pragma once

#include "toolkit/geometry.h"
#include "toolkit/pixelbuffer.h"
#include "toolkit/text.h"

#include <memory>
#include <string_view>

namespace VSTGUI {

class LabelFont {
public:
    static constexpr const char* kFamily = "Arial";
    static constexpr int kPixelSize = 12;

    // The face, or null when none could be opened (asked once only).
    const Font* get();

private:
    std::unique_ptr<Font> font_;
    bool opened_ = false;
};

class CDrawContext {
public:
    // `font` may be null: text then draws nothing.
    CDrawContext(PixelBuffer& target, LabelFont* font);

    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    PixelBuffer& getTarget() { return target_; }
    // The clip is cut to the target.
    void setClipRect(const CRect& clip) { clip_ = clip.intersection(target_.bounds()); }
    const CRect& getClipRect() const { return clip_; }

    void drawPixels(const PixelBuffer& source, const CRect& destination, const CPoint& offset);
    void fillRect(const CRect& rect, CColor color);
    // One line of text centred horizontally and vertically in `rect`.
    void drawString(std::string_view text, const CRect& rect, CColor color);

private:
    PixelBuffer& target_;
    LabelFont* font_;
    CRect clip_;
};

} // namespace VSTGUI
