/*
 * Renders the limiter's editor into an off-screen frame and saves it as a PNG. render builds a
 * real effect and swaps its editor for one whose gain reduction reading is fixed. It then sets the
 * three parameters, opens the editor, idles it once and copies the frame's pixels out before
 * closing. writePng turns those premultiplied blue, green, red, alpha pixels into straight RGBA
 * rows, and writeRows hands them to libpng; a failed write leaves no file behind.
 */
#include "tools/editor-snapshot/snapshot.h"

#include "limiter/QuenbyLimiterVST.h"
#include "limiter/QuenbyLimiterVSTEditor.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace editor_snapshot {

namespace {

// The limiter's editor with the reduction it shows fixed.
class FixedReductionEditor : public QuenbyLimiterVSTEditor {
public:
    FixedReductionEditor(QuenbyLimiterVST* effect, double maxReduction)
        : QuenbyLimiterVSTEditor(effect)
        , maxReduction_(maxReduction) {}

protected:
    // The meter reads this value instead of the effect's own, so the picture shows the requested
    // reduction.
    double readMaxReduction() override { return maxReduction_; }

private:
    double maxReduction_;
};

// Encodes the rows into the open file; false when libpng fails.
bool writeRows(std::FILE* file, int width, int height, std::vector<std::vector<png_byte>>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back here, and then the structs are freed and the call
    // fails. A null png or info also ends here, without any jump.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (auto& row : rows)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

VSTGUI::PixelBuffer render(const EditorState& state) {
    QuenbyLimiterVST effect(nullptr);
    delete effect.getEditor(); // detaches itself; the effect owns the new one
    auto* editor = new FixedReductionEditor(&effect, state.maxReduction);
    effect.setParameter(QuenbyLimiterVST::kInGain, state.inGain);
    effect.setParameter(QuenbyLimiterVST::kCeiling, state.ceiling);
    effect.setParameter(QuenbyLimiterVST::kHardLimit, state.hardLimit);
    editor->openOffscreen();
    editor->idle();
    const VSTGUI::PixelBuffer& shown = editor->getFrame()->getBuffer();
    // A separate buffer of the frame's size, so the returned pixels outlive the editor's close();
    // an empty frame leaves it unfilled.
    VSTGUI::PixelBuffer image(shown.width(), shown.height());
    if (!shown.isEmpty())
        std::memcpy(image.data(), shown.data(),
                    shown.stride() * static_cast<size_t>(shown.height()));
    editor->close();
    return image;
}

bool writePng(const VSTGUI::PixelBuffer& image, const std::string& path, std::string& error) {
    // Straight (not premultiplied) red, green, blue, alpha rows.
    std::vector<std::vector<png_byte>> rows(static_cast<size_t>(image.height()),
                                            std::vector<png_byte>(image.stride()));
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* in = image.pixel(0, y);
        png_byte* out = rows[static_cast<size_t>(y)].data();
        for (int x = 0; x < image.width(); ++x, in += 4, out += 4) {
            const unsigned alpha = in[3];
            for (int c = 0; c < 3; ++c) {
                // The source is blue, green, red, alpha, so c = 0, 1, 2 takes bytes 2, 1, 0 to
                // give red, green, blue.
                const unsigned premultiplied = in[2 - c];
                // Undoes premultiplication with rounding: alpha 128 and stored 64 give (64·255 +
                // 64) / 128 = 128. Alpha 0 gives 0, and the result is capped at 255.
                out[c] = static_cast<png_byte>(
                    alpha == 0 ? 0 : std::min(255u, (premultiplied * 255u + alpha / 2) / alpha));
            }
            out[3] = static_cast<png_byte>(alpha);
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path;
        return false;
    }
    bool written = writeRows(file, image.width(), image.height(), rows);
    // A failing fclose counts as a failed write, since buffered bytes may not have reached the
    // file.
    if (std::fclose(file) != 0)
        written = false;
    if (!written) {
        // Removes the partial file so a failed run leaves no broken PNG.
        std::remove(path.c_str());
        error = "cannot write " + path;
    }
    return written;
}

} // namespace editor_snapshot
