// The editor's images as a plug-in carries them: each found by its id under the
// type "PNG", and each a PNG that decodes to the size and layout the editor
// draws from.
#include "platform/resource.h"
#include "resources/resource_ids.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Holds the stored header fields, which are filled even when decoding stops early, and the pixel
// rows. ok becomes true only after a supported image has been read to its end.
struct Decoded {
    bool ok = false;
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    std::vector<uint8_t> rgba; // rows of width * 4 bytes

    // Picks the fourth byte of pixel (x, y). For example, x = 1 and y = 2 in a 70-wide image give
    // (2 * 70 + 1) * 4 + 3 = 567. No bounds are checked, so callers first need ok to be true.
    uint8_t alpha(uint32_t x, uint32_t y) const { return rgba[(y * width + x) * 4 + 3]; }
};

// Cursor that libpng reads through via readBytes. position stays at or below size, because each
// read is checked before it copies.
struct Reader {
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

void readBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    // The test is written as size - position so that position + count cannot overflow. png_error
    // does not return: it jumps back to the setjmp in decode.
    if (count > reader->size - reader->position)
        png_error(png, "read past the end of the resource");
    std::memcpy(out, reader->data + reader->position, count);
    reader->position += count;
}

// Decodes the whole image as it is stored, without conversions, so that the
// header fields show the stored format.
Decoded decode(platform::ResourceBytes bytes) {
    Decoded image;
    Reader reader{bytes.data, bytes.size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error during any step below makes setjmp return nonzero. The remaining steps are
    // then skipped and the image is returned with ok still false.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &reader, readBytes);
        png_read_info(png, info);
        image.width = png_get_image_width(png, info);
        image.height = png_get_image_height(png, info);
        image.bitDepth = png_get_bit_depth(png, info);
        image.colourType = png_get_color_type(png, info);
        image.interlace = png_get_interlace_type(png, info);
        // Any other format is left unread rather than converted, so the tests see exactly what is
        // stored. The size caps bound the buffer at 4096 * 16384 * 4 bytes.
        if (image.bitDepth == 8 && image.colourType == PNG_COLOR_TYPE_RGBA &&
            image.interlace == PNG_INTERLACE_NONE && image.width <= 4096 && image.height <= 16384) {
            // Widening to size_t before multiplying keeps the product from being computed in 32
            // bits.
            image.rgba.resize(std::size_t{image.width} * image.height * 4);
            for (uint32_t y = 0; y < image.height; ++y)
                png_read_row(png, image.rgba.data() + std::size_t{y} * image.width * 4, nullptr);
            png_read_end(png, nullptr);
            image.ok = true;
        }
    }
    // Runs on both the normal path and the error path, so the libpng structures are freed either
    // way.
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

Decoded decodeResource(int id) {
    const platform::ResourceBytes bytes = platform::findResource(id, "PNG");
    // A missing resource yields a default Decoded, with ok false and every header field zero.
    return bytes.found() ? decode(bytes) : Decoded{};
}

enum class Alpha { opaque, transparent, mixed };

TEST(EmbeddedImages, EachIsAnRgbaPngOfItsSizeAndTransparency) {
    struct Case {
        int id;
        int named; // the name the editor uses for it
        uint32_t width;
        uint32_t height;
        Alpha alpha;
    };
    const Case cases[] = {
        {1000, resources::kBackgroundBitmap, 640, 160, Alpha::opaque},
        {1001, resources::kKnobBitmap, 70, 14070, Alpha::mixed},
        {1002, resources::kButtonBitmap, 80, 100, Alpha::mixed},
        {1003, resources::kMeterOffBitmap, 168, 50, Alpha::transparent},
        {1004, resources::kMeterOnBitmap, 168, 50, Alpha::mixed},
    };
    // Tying the case count to kImageFiles makes the test fail when an image is added without a
    // matching case.
    ASSERT_EQ(std::size(resources::kImageFiles), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.named, c.id);
        const Decoded image = decodeResource(c.id);
        EXPECT_EQ(image.bitDepth, 8);
        EXPECT_EQ(image.colourType, PNG_COLOR_TYPE_RGBA);
        EXPECT_EQ(image.interlace, PNG_INTERLACE_NONE);
        // The header checks come first, so an unsupported image reports which field differs before
        // this stops the case.
        ASSERT_TRUE(image.ok);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        std::size_t opaque = 0;
        std::size_t transparent = 0;
        // Starting at 3 with a stride of 4 visits only alpha bytes. Partial alpha (1 to 254)
        // counts as neither, so opaque means every alpha is exactly 255.
        for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
            opaque += image.rgba[i] == 255;
            transparent += image.rgba[i] == 0;
        }
        const std::size_t pixels = image.rgba.size() / 4;
        if (c.alpha == Alpha::opaque)
            EXPECT_EQ(opaque, pixels);
        else if (c.alpha == Alpha::transparent)
            EXPECT_EQ(transparent, pixels);
        else
            EXPECT_TRUE(opaque > 0 && transparent > 0) << opaque << " opaque, " << transparent;
    }
}

// Frame k of the strip lies at y = 70 k; a frame out of step would show a
// corner of its neighbour or cut the knob.
TEST(EmbeddedImages, KnobFramesAreCircularWithTransparentCorners) {
    const Decoded strip = decodeResource(resources::kKnobBitmap);
    ASSERT_TRUE(strip.ok);
    constexpr uint32_t kFrame = 70;
    // For the 14070-row strip this visits 201 frames, with top running from 0 to 14000. A partial
    // frame left at the bottom would be skipped.
    for (uint32_t top = 0; top + kFrame <= strip.height; top += kFrame) {
        const uint32_t last = kFrame - 1;
        const uint32_t corners[4][2] = {{0, 0}, {last, 0}, {0, last}, {last, last}};
        for (const auto& corner : corners)
            ASSERT_EQ(strip.alpha(corner[0], top + corner[1]), 0)
                << "frame " << top / kFrame << " at " << corner[0] << ", " << corner[1];
        // The centre pixel is (35, top + 35).
        ASSERT_EQ(strip.alpha(kFrame / 2, top + kFrame / 2), 255) << "frame " << top / kFrame;
    }
}

TEST(EmbeddedImages, ButtonStatesLookDifferent) {
    const Decoded button = decodeResource(resources::kButtonBitmap);
    ASSERT_TRUE(button.ok);
    // Rows are stored one after another, so this compares the top half of the image with the
    // bottom half. For the 80 by 100 button, that is rows 0 to 49 against rows 50 to 99.
    const std::size_t half = button.rgba.size() / 2;
    EXPECT_NE(std::memcmp(button.rgba.data(), button.rgba.data() + half, half), 0);
}

TEST(FindResource, FindsTheImagesOnlyByTheirIdAndType) {
    struct Case {
        int id;
        const char* type;
        bool found;
    };
    // "png" is expected to be found, so the type match ignores case. Shortened, lengthened, empty
    // and null types miss, as do ids outside 1000 to 1004.
    const Case cases[] = {
        {1000, "PNG", true},   {1004, "PNG", true}, {1002, "png", true},   {999, "PNG", false},
        {1005, "PNG", false},  {0, "PNG", false},   {-1000, "PNG", false}, {1000, "BMP", false},
        {1000, "PNGX", false}, {1000, "PN", false}, {1000, "", false},     {1000, nullptr, false},
    };
    for (const Case& c : cases) {
        const platform::ResourceBytes bytes = platform::findResource(c.id, c.type);
        EXPECT_EQ(bytes.found(), c.found) << c.id << " " << (c.type ? c.type : "(null)");
        // A found resource must have bytes, and a missing one must report size zero.
        EXPECT_EQ(bytes.size > 0, c.found);
    }
}

} // namespace
