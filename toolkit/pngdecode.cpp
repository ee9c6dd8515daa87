#include "toolkit/pngdecode.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

// libpng reports errors by longjmp to the setjmp of the current call. Each
// function below that calls setjmp holds only plain locals, and the only frames
// a jump can cross are libpng's own and readBytes (which holds nothing), so no
// C++ object is ever skipped. Everything with a destructor lives in decodePng,
// which the jumps never leave.

namespace VSTGUI {
namespace {

struct MemoryReader {
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

void readBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (count > reader->size - reader->position)
        png_error(png, "truncated");
    std::memcpy(out, reader->data + reader->position, count);
    reader->position += count;
}

[[noreturn]] void onError(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}

void onWarning(png_structp /*png*/, png_const_charp /*message*/) {
}

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;

    ReadStructs() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
        if (png != nullptr)
            info = png_create_info_struct(png);
    }
    ~ReadStructs() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
    ReadStructs(const ReadStructs&) = delete;
    ReadStructs& operator=(const ReadStructs&) = delete;
};

struct Header {
    png_uint_32 width;
    png_uint_32 height;
    int passes;
};

// Reads the header and sets up the expansion to 8-bit BGRA. False when the
// bytes are no PNG this decoder takes.
bool readHeader(png_structp png, png_infop info, Header* header) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, 1u << 16, 1u << 16);
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (hasTransparency)
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparency)
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr(png);
    header->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    return header->width > 0 && header->height > 0 &&
           png_get_rowbytes(png, info) == static_cast<png_size_t>(header->width) * 4 &&
           static_cast<std::size_t>(header->width) * header->height <= kMaxPngPixels;
}

// Decodes the rows into `pixels` (4 × width bytes each) until the image ends or
// an error stops it.
void readRows(png_structp png, const Header* header, unsigned char* pixels) {
    if (setjmp(png_jmpbuf(png)))
        return;
    const std::size_t stride = static_cast<std::size_t>(header->width) * 4;
    for (int pass = 0; pass < header->passes; ++pass) {
        for (png_uint_32 y = 0; y < header->height; ++y)
            png_read_row(png, pixels + y * stride, nullptr);
    }
}

void premultiply(PixelBuffer& image) {
    uint8_t* pixel = image.data();
    const std::size_t count = static_cast<std::size_t>(image.width()) * image.height();
    for (std::size_t i = 0; i < count; ++i, pixel += 4) {
        const unsigned alpha = pixel[3];
        pixel[0] = static_cast<uint8_t>(pixel[0] * alpha / 256u);
        pixel[1] = static_cast<uint8_t>(pixel[1] * alpha / 256u);
        pixel[2] = static_cast<uint8_t>(pixel[2] * alpha / 256u);
    }
}

} // namespace

PixelBuffer decodePng(const unsigned char* data, std::size_t size) noexcept {
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return {};
    try {
        ReadStructs read;
        if (read.png == nullptr || read.info == nullptr)
            return {};
        MemoryReader reader{data, size, 0};
        png_set_read_fn(read.png, &reader, readBytes);
        Header header{};
        if (!readHeader(read.png, read.info, &header))
            return {};
        PixelBuffer image(static_cast<int>(header.width), static_cast<int>(header.height));
        readRows(read.png, &header, image.data());
        premultiply(image);
        return image;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace VSTGUI
