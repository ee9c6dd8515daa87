/*
 * Encodes an RGBA image as a PNG through libpng and installs it at the target path through a
 * temporary file. encode turns libpng's longjmp error reporting into a bool result, while writePng
 * owns the FILE: it opens the temporary, closes it, and then either renames it over the target or
 * removes it and throws.
 */
#include "resources/generator/png_file.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>

namespace generator {
namespace {

bool encode(const RgbaImage& image, FILE* file) {
    // With null error callbacks libpng uses its default error handler, which jumps back to the
    // setjmp below instead of returning.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Set after setjmp and read after a longjmp, hence volatile.
    volatile bool ok = false;
    // setjmp returns nonzero when libpng reports an error mid-write; ok then stays false and
    // control falls through to the cleanup.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                     static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        // Rows are tightly packed at 4 bytes per pixel (a width of 100 gives a 400-byte stride),
        // and the loop reads height such rows from bytes.
        const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, const_cast<png_bytep>(image.bytes.data() + y * stride));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

} // namespace

void writePng(const RgbaImage& image, const std::string& path) {
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error(path + ": cannot open " + temporary + " for writing");
    bool ok = encode(image, file);
    // A failing close can mean buffered bytes never reached the file, so it counts as a failed
    // write even after a complete encode.
    if (std::fclose(file) != 0)
        ok = false;
    // The rename is tried only after a complete encode and close; on any failure the temporary is
    // removed and the target stays as it was.
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error(path + ": cannot write the PNG file");
    }
}

} // namespace generator
