// Points, rectangles and colours of the widget toolkit.
//
// Coordinates are whole pixels, x to the right and y downwards, from the
// top-left corner of the frame (or of the image drawn into). A CRect holds
// left, top, right and bottom; it covers the pixels x in [left, right) and
// y in [top, bottom), so its width is right - left. A rectangle whose right
// is not above its left (or bottom not below top) is empty. CColor is
// straight (not premultiplied) red, green, blue and alpha, 0 to 255.
//
// Plain values; any thread.
#pragma once

#include <algorithm>
#include <cstdint>

namespace VSTGUI {

struct CPoint {
    int x = 0;
    int y = 0;

    constexpr CPoint() = default;
    constexpr CPoint(int x, int y)
        : x(x)
        , y(y) {}

    constexpr bool operator==(const CPoint& other) const { return x == other.x && y == other.y; }
    constexpr bool operator!=(const CPoint& other) const { return !(*this == other); }
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(int left, int top, int right, int bottom)
        : left(left)
        , top(top)
        , right(right)
        , bottom(bottom) {}

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr CPoint topLeft() const { return CPoint(left, top); }

    constexpr bool contains(CPoint point) const {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }
    // The common part; empty (and possibly inverted) when they do not meet.
    constexpr CRect intersection(const CRect& other) const {
        return CRect(std::max(left, other.left), std::max(top, other.top),
                     std::min(right, other.right), std::min(bottom, other.bottom));
    }
    constexpr bool intersects(const CRect& other) const { return !intersection(other).isEmpty(); }
    // The smallest rectangle holding both; an empty operand adds nothing.
    constexpr CRect united(const CRect& other) const {
        if (other.isEmpty())
            return *this;
        if (isEmpty())
            return other;
        return CRect(std::min(left, other.left), std::min(top, other.top),
                     std::max(right, other.right), std::max(bottom, other.bottom));
    }
    constexpr CRect offset(int dx, int dy) const {
        return CRect(left + dx, top + dy, right + dx, bottom + dy);
    }

    constexpr bool operator==(const CRect& other) const {
        return left == other.left && top == other.top && right == other.right &&
               bottom == other.bottom;
    }
    constexpr bool operator!=(const CRect& other) const { return !(*this == other); }
};

struct CColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;
};

inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kBlackCColor{0, 0, 0, 255};

} // namespace VSTGUI
