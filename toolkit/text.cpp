/*
 * Finds a font file and face index through fontconfig, opens it with FreeType at the requested
 * pixel size, and then measures and rasterises UTF-8 text with it. open does the lookup and builds
 * a FreeTypeState that owns the library and face. The private constructor reads the line's ascent
 * and descent from the sized face, so it must only receive a state whose face is already sized.
 * measure and draw decode code points the same way and load glyphs with the same flags, so the
 * width that measure reports matches how far draw moves its pen; drawCentred uses both to place a
 * line inside a rectangle.
 */
#include "toolkit/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace VSTGUI {

// Owns the FreeType library and the face opened from it. The destructor frees the face before the
// library it belongs to, and either may still be null when open stopped part way.
struct Font::FreeTypeState {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    FreeTypeState() = default;
    ~FreeTypeState() {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
    FreeTypeState(const FreeTypeState&) = delete;
    FreeTypeState& operator=(const FreeTypeState&) = delete;
};

namespace {

// The same flags for measuring and drawing, so that both see the same advances.
constexpr FT_Int32 kLoadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;

// The file and face index that fontconfig matches for the family, or false.
bool findFontFile(const char* family, int pixelSize, std::string& file, int& index) {
    // Each lookup loads a configuration of its own and destroys it before returning, so nothing
    // stays loaded between opens.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return false;
    bool found = false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern != nullptr) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Substitution fills in the properties the pattern leaves open before matching, so the
        // match may be a different family; found only means that some file matched.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        if (match != nullptr) {
            FcChar8* path = nullptr;
            int faceIndex = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
                // A match without an index leaves face 0. The path points into the match, so it is
                // copied into file before the match is destroyed.
                FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex);
                file = reinterpret_cast<const char*>(path);
                index = faceIndex;
                found = true;
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return found;
}

// The code point that starts at text[i]; advances i past it.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is
    // 4. A continuation byte, or 0xF8 and above, gives 0 and falls through to the single-byte
    // path.
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    // A sequence cut short by the end of the text is not decoded; only its lead byte is returned.
    if (length > 1 && i + static_cast<std::size_t>(length) <= text.size()) {
        // 0x7F >> length keeps the lead's payload bits, for example 0x0F for 3 bytes. E2 82 AC
        // gives 0x2, then (0x2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
        char32_t code = lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length && valid; ++k) {
            valid = (byte(i + k) & 0xC0) == 0x80;
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        if (valid) {
            i += static_cast<std::size_t>(length);
            return code;
        }
    }
    // After an invalid sequence only one byte is consumed, so the following bytes are read again
    // as new leads and the caller's loop still moves forward.
    ++i;
    return lead; // ASCII, or a stray byte read as Latin-1
}

// Rounds a 26.6 fixed-point value up to whole pixels: 640 (10.0) gives 10, and 641 gives 11.
int ceilPixels(FT_Pos value26Dot6) {
    return static_cast<int>((value26Dot6 + 63) / 64);
}

} // namespace

Font::Font(std::unique_ptr<FreeTypeState> state)
    : state_(std::move(state)) {
    // The face must already be sized by open. FreeType's descender is negative, so it is negated
    // to give descent as a positive pixel count.
    const FT_Size_Metrics& metrics = state_->face->size->metrics;
    ascent_ = ceilPixels(metrics.ascender);
    descent_ = ceilPixels(-metrics.descender);
}

Font::~Font() = default;

std::unique_ptr<Font> Font::open(const char* family, int pixelSize) noexcept {
    try {
        // Each failed step returns null, and the state's destructor frees whatever was created up
        // to that point. The catch turns allocation failures into null so that noexcept holds.
        if (family == nullptr || pixelSize <= 0)
            return nullptr;
        std::string file;
        int index = 0;
        if (!findFontFile(family, pixelSize, file, index))
            return nullptr;
        auto state = std::make_unique<FreeTypeState>();
        if (FT_Init_FreeType(&state->library) != 0)
            return nullptr;
        if (FT_New_Face(state->library, file.c_str(), index, &state->face) != 0)
            return nullptr;
        if (FT_Set_Pixel_Sizes(state->face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
            return nullptr;
        // The constructor is private, so make_unique cannot reach it.
        return std::unique_ptr<Font>(new Font(std::move(state)));
    } catch (...) {
        return nullptr;
    }
}

int Font::measure(std::string_view text) const noexcept {
    FT_Face face = state_->face;
    FT_Pos advance = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t code = nextCodePoint(text, i);
        if (FT_Load_Char(face, code, kLoadFlags) == 0)
            advance += face->glyph->advance.x;
    }
    // The 26.6 total is rounded to the nearest pixel once, at the end: three advances of 416 (6.5
    // px) give (1248 + 32) / 64 = 20. A glyph that fails to load adds nothing.
    return static_cast<int>((advance + 32) / 64);
}

void Font::draw(PixelBuffer& image, const CRect& clip, std::string_view text, int x, int baselineY,
                CColor color) const noexcept {
    const CRect area = clip.intersection(image.bounds());
    if (area.isEmpty() || color.alpha == 0)
        return;
    FT_Face face = state_->face;
    FT_Pos pen = 0; // 26.6 pixels from x
    for (std::size_t i = 0; i < text.size();) {
        const char32_t code = nextCodePoint(text, i);
        if (FT_Load_Char(face, code, kLoadFlags) != 0)
            continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        // The pen is rounded to the nearest pixel for each glyph. The bitmap offsets then place
        // the glyph relative to the pen and the baseline.
        const int left = x + static_cast<int>((pen + 32) / 64) + glyph->bitmap_left;
        const int top = baselineY - glyph->bitmap_top;
        // The pen advances before the pixel-mode check, so a glyph whose bitmap is skipped still
        // takes its width, as it does in measure.
        pen += glyph->advance.x;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            continue;
        const CRect glyphRect(left, top, left + static_cast<int>(bitmap.width),
                              top + static_cast<int>(bitmap.rows));
        // Clipping the glyph rectangle against area keeps every visited pixel inside the image,
        // the clip and the bitmap.
        const CRect visible = glyphRect.intersection(area);
        for (int py = visible.top; py < visible.bottom; ++py) {
            const unsigned char* coverage =
                bitmap.buffer + static_cast<std::ptrdiff_t>(py - top) * bitmap.pitch;
            for (int px = visible.left; px < visible.right; ++px) {
                // Coverage times colour alpha, divided by 255 and rounded to nearest. Coverage 255
                // with alpha 128 gives 128; coverage 128 with alpha 128 gives (16384 + 127) / 255
                // = 64.
                const unsigned alpha = (coverage[px - left] * color.alpha + 127u) / 255u;
                if (alpha == 0)
                    continue;
                const auto scale = [&](uint8_t channel) {
                    // Scales each channel by the combined alpha with the same rounding, so the
                    // source pixel is premultiplied.
                    return static_cast<uint8_t>((channel * alpha + 127u) / 255u);
                };
                compositePixel(image.pixel(px, py), scale(color.blue), scale(color.green),
                               scale(color.red), static_cast<uint8_t>(alpha));
            }
        }
    }
}

void Font::drawCentred(PixelBuffer& image, const CRect& clip, const CRect& rect,
                       std::string_view text, CColor color) const noexcept {
    // Halves the leftover width with integer division: a 100-wide rect and 41-pixel text put x at
    // left + 29. Text wider than the rect starts left of it.
    const int x = rect.left + (rect.width() - measure(text)) / 2;
    // Centres the ascent-plus-descent box, then moves down by ascent to reach the baseline. Height
    // 30, ascent 12 and descent 4 give top + 7 + 12.
    const int baselineY = rect.top + (rect.height() - (ascent_ + descent_)) / 2 + ascent_;
    // The clip is narrowed to rect, so the text never spills outside it.
    draw(image, clip.intersection(rect), text, x, baselineY, color);
}

} // namespace VSTGUI
