// Font on GDI (Windows): the font GDI matches for the family name, with the
// em height as its character height, normal weight, grey-level anti-aliasing
// (ANTIALIASED_QUALITY: never ClearType's coloured fringes). A line is drawn
// in white on black into a 32-bit memory bitmap that covers only the part of
// the image it can reach; the grey level of each pixel there is the glyphs'
// coverage, which is composited over the image like FreeType's.
#include "toolkit/text.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace VSTGUI {

struct Font::State {
    HDC dc = nullptr;
    HFONT font = nullptr;
    HGDIOBJ initialFont = nullptr;
    // The canvas: a top-down 32-bit DIB section, grown as lines need.
    HBITMAP canvas = nullptr;
    HGDIOBJ initialBitmap = nullptr;
    uint8_t* canvasBits = nullptr;
    int canvasWidth = 0;
    int canvasHeight = 0;
    int ascent = 0;
    int descent = 0;
    int margin = 0; // room for glyphs that reach beyond their advance

    State() = default;
    ~State() {
        if (dc != nullptr) {
            if (initialFont != nullptr)
                SelectObject(dc, initialFont);
            if (initialBitmap != nullptr)
                SelectObject(dc, initialBitmap);
            DeleteDC(dc);
        }
        if (canvas != nullptr)
            DeleteObject(canvas);
        if (font != nullptr)
            DeleteObject(font);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // A canvas of at least width × height pixels in the context; false when
    // none can be made.
    bool reserveCanvas(int width, int height) {
        if (canvas != nullptr && width <= canvasWidth && height <= canvasHeight)
            return true;
        width = std::max(width, canvasWidth);
        height = std::max(height, canvasHeight);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP made = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (made == nullptr)
            return false;
        HGDIOBJ previous = SelectObject(dc, made);
        if (initialBitmap == nullptr)
            initialBitmap = previous;
        if (canvas != nullptr)
            DeleteObject(canvas);
        canvas = made;
        canvasBits = static_cast<uint8_t*>(bits);
        canvasWidth = width;
        canvasHeight = height;
        return true;
    }

    // The text in UTF-16, read as Font reads UTF-8.
    static std::wstring wide(std::string_view text) {
        std::wstring result;
        result.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            char32_t code = Font::nextCodePoint(text, i);
            if (code > 0x10FFFF)
                code = 0xFFFD;
            if (code >= 0x10000) {
                code -= 0x10000;
                result += static_cast<wchar_t>(0xD800 + (code >> 10));
                result += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
            } else {
                result += static_cast<wchar_t>(code);
            }
        }
        return result;
    }

    int advance(const std::wstring& text) const {
        SIZE extent{};
        if (text.empty() ||
            !GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &extent))
            return 0;
        return static_cast<int>(extent.cx);
    }
};

Font::Font(std::unique_ptr<State> state)
    : state_(std::move(state)) {
    ascent_ = state_->ascent;
    descent_ = state_->descent;
}

Font::~Font() = default;

std::unique_ptr<Font> Font::open(const char* family, int pixelSize) noexcept {
    try {
        if (family == nullptr || pixelSize <= 0)
            return nullptr;
        LOGFONTW description{};
        const int length =
            MultiByteToWideChar(CP_UTF8, 0, family, -1, description.lfFaceName, LF_FACESIZE);
        if (length <= 1)
            return nullptr;                // empty, not UTF-8, or too long for a face name
        description.lfHeight = -pixelSize; // negative: the character height, not the cell's
        description.lfWeight = FW_NORMAL;
        description.lfCharSet = DEFAULT_CHARSET;
        description.lfOutPrecision = OUT_TT_PRECIS;
        description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        description.lfQuality = ANTIALIASED_QUALITY;
        description.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;

        auto state = std::make_unique<State>();
        state->font = CreateFontIndirectW(&description);
        state->dc = CreateCompatibleDC(nullptr);
        if (state->font == nullptr || state->dc == nullptr)
            return nullptr;
        state->initialFont = SelectObject(state->dc, state->font);
        TEXTMETRICW metrics{};
        if (!GetTextMetricsW(state->dc, &metrics))
            return nullptr;
        state->ascent = static_cast<int>(metrics.tmAscent);
        state->descent = static_cast<int>(metrics.tmDescent);
        state->margin = pixelSize;
        SetTextColor(state->dc, RGB(255, 255, 255));
        SetBkMode(state->dc, TRANSPARENT);
        SetTextAlign(state->dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
        return std::unique_ptr<Font>(new Font(std::move(state)));
    } catch (...) {
        return nullptr;
    }
}

int Font::measure(std::string_view text) const noexcept {
    try {
        return state_->advance(State::wide(text));
    } catch (...) {
        return 0;
    }
}

void Font::draw(PixelBuffer& image, const CRect& clip, std::string_view text, int x, int baselineY,
                CColor color) const noexcept {
    try {
        const CRect area = clip.intersection(image.bounds());
        if (area.isEmpty() || color.alpha == 0 || text.empty())
            return;
        State& state = *state_;
        const std::wstring line = State::wide(text);
        // Where the line's glyphs can fall, within what may be drawn.
        const int width = state.advance(line);
        const CRect reach =
            CRect(x - state.margin, baselineY - state.ascent - state.margin,
                  x + width + state.margin, baselineY + state.descent + state.margin)
                .intersection(area);
        if (reach.isEmpty() || !state.reserveCanvas(reach.width(), reach.height()))
            return;
        const std::size_t canvasStride = static_cast<std::size_t>(state.canvasWidth) * 4;
        for (int row = 0; row < reach.height(); ++row)
            std::memset(state.canvasBits + row * canvasStride, 0,
                        static_cast<std::size_t>(reach.width()) * 4);
        const RECT canvasClip{0, 0, reach.width(), reach.height()};
        ExtTextOutW(state.dc, x - reach.left, baselineY - reach.top, ETO_CLIPPED, &canvasClip,
                    line.data(), static_cast<UINT>(line.size()), nullptr);
        GdiFlush(); // the bits are read directly below
        for (int row = 0; row < reach.height(); ++row) {
            const uint8_t* in = state.canvasBits + row * canvasStride;
            for (int column = 0; column < reach.width(); ++column, in += 4) {
                const unsigned coverage = (in[0] + in[1] + in[2] + 1u) / 3u;
                if (coverage != 0)
                    blendCoverage(image.pixel(reach.left + column, reach.top + row), coverage,
                                  color);
            }
        }
    } catch (...) {
        // Text that cannot be converted is not drawn.
    }
}

} // namespace VSTGUI
