// Font on FreeType, with the face that fontconfig finds (Linux).
#include "toolkit/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace VSTGUI {

// Owns the library and the face opened from it. The face is freed before its library, and either
// may be null if open stopped part way.
struct Font::State {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    State() = default;
    ~State() {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

namespace {

// The same flags for measuring and drawing, so that both see the same advances.
constexpr FT_Int32 kLoadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;

// The file and face index that fontconfig matches for the family, or false.
bool findFontFile(const char* family, int pixelSize, std::string& file, int& index) {
    // Each lookup loads a configuration of its own and destroys it before returning.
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
        // Substitution fills in whatever the pattern leaves open, so the match may be another
        // family; found only says that some file matched.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        if (match != nullptr) {
            FcChar8* path = nullptr;
            int faceIndex = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
                // A match without an index leaves face 0. The path points into match, so it is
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

// Rounds 26.6 fixed point up to whole pixels: 640 gives 10, and 641 gives 11.
int ceilPixels(FT_Pos value26Dot6) {
    return static_cast<int>((value26Dot6 + 63) / 64);
}

} // namespace

Font::Font(std::unique_ptr<State> state)
    : state_(std::move(state)) {
    // The face must already be sized by open. FreeType's descender is negative, so it is negated
    // to give a positive pixel count.
    const FT_Size_Metrics& metrics = state_->face->size->metrics;
    ascent_ = ceilPixels(metrics.ascender);
    descent_ = ceilPixels(-metrics.descender);
}

Font::~Font() = default;

std::unique_ptr<Font> Font::open(const char* family, int pixelSize) noexcept {
    try {
        // Every early return drops state, whose destructor frees whatever was created. The catch
        // turns allocation failures into null.
        if (family == nullptr || pixelSize <= 0)
            return nullptr;
        std::string file;
        int index = 0;
        if (!findFontFile(family, pixelSize, file, index))
            return nullptr;
        auto state = std::make_unique<State>();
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
    // The total is rounded to the nearest pixel once: three advances of 416 (6.5 px) give (1248 +
    // 32) / 64 = 20. Glyphs that fail to load add nothing.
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
        // The pen is rounded for each glyph, the way measure rounds its total. It advances before
        // the pixel-mode check, so a skipped bitmap still takes its width.
        const int left = x + static_cast<int>((pen + 32) / 64) + glyph->bitmap_left;
        const int top = baselineY - glyph->bitmap_top;
        pen += glyph->advance.x;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            continue;
        const CRect glyphRect(left, top, left + static_cast<int>(bitmap.width),
                              top + static_cast<int>(bitmap.rows));
        // Intersecting with area keeps every visited pixel inside the image, the clip and the
        // bitmap.
        const CRect visible = glyphRect.intersection(area);
        for (int py = visible.top; py < visible.bottom; ++py) {
            // The signed offset also allows a negative pitch.
            const unsigned char* coverage =
                bitmap.buffer + static_cast<std::ptrdiff_t>(py - top) * bitmap.pitch;
            // Only the intersected columns are visited, so px - left always falls within the
            // bitmap row.
            for (int px = visible.left; px < visible.right; ++px)
                blendCoverage(image.pixel(px, py), coverage[px - left], color);
        }
    }
}

} // namespace VSTGUI
