// Shared fixtures of the toolkit tests: a fake effect that records what the
// editor sends the host, an editor whose frame lives off-screen, bitmaps built
// from pixels or PNG bytes, and a PNG encoder for the decoder's cases.
#pragma once

#include "fakeclock.h"
#include "host/audioeffectx.h"
#include "toolkit/vstgui.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace toolkit_test {

using namespace VSTGUI;

// Everything the toolkit tells the host or a listener, in order.
struct Call {
    std::string what; // "begin", "end", "idle", "changed"
    long tag = 0;
    float value = 0.0f;
    bool operator==(const Call& other) const {
        return what == other.what && tag == other.tag && value == other.value;
    }
};

inline std::vector<Call>& calls() {
    static std::vector<Call> log;
    return log;
}
// Runs inside the host's idle callback (audioMasterIdle), when set.
inline std::function<void()>& onMasterIdle() {
    static std::function<void()> hook;
    return hook;
}

inline VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float) {
    if (opcode == audioMasterBeginEdit)
        calls().push_back({"begin", index});
    else if (opcode == audioMasterEndEdit)
        calls().push_back({"end", index});
    else if (opcode == audioMasterIdle) {
        calls().push_back({"idle", 0});
        if (onMasterIdle())
            onMasterIdle()();
    }
    return 0;
}

class FakeEffect : public AudioEffectX {
public:
    FakeEffect()
        : AudioEffectX(recordingHost, 1, 3) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

// An editor that opens an off-screen frame of its rectangle.
class OffscreenEditor : public AEffGUIEditor {
public:
    explicit OffscreenEditor(AudioEffect* effect, CRect size = CRect(0, 0, 300, 200))
        : AEffGUIEditor(effect) {
        rect = ERect{static_cast<VstInt16>(size.top), static_cast<VstInt16>(size.left),
                     static_cast<VstInt16>(size.bottom), static_cast<VstInt16>(size.right)};
    }
    CFrame* openOffscreen() {
        frame = CFrame::makeOffscreen(CRect(rect.left, rect.top, rect.right, rect.bottom), this);
        return frame.get();
    }
    void closeFrame() { frame.reset(); }
};

class RecordingListener : public CControlListener {
public:
    void valueChanged(CDrawContext*, CControl* control) override {
        calls().push_back({"changed", control->getTag(), control->getValue()});
    }
    long controlModifierClicked(CDrawContext*, CControl*, long button) override {
        modifierClicks.push_back(button);
        return takeModifierClicks ? 1 : 0;
    }
    std::vector<long> modifierClicks;
    bool takeModifierClicks = false;
};

// One premultiplied pixel, bytes blue, green, red, alpha.
struct Bgra {
    uint8_t b, g, r, a;
    bool operator==(const Bgra& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};

inline Bgra pixelAt(const PixelBuffer& buffer, int x, int y) {
    const uint8_t* p = buffer.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

inline void setPixel(PixelBuffer& buffer, int x, int y, Bgra value) {
    uint8_t* p = buffer.pixel(x, y);
    p[0] = value.b;
    p[1] = value.g;
    p[2] = value.r;
    p[3] = value.a;
}

inline PixelBuffer solid(int width, int height, Bgra value) {
    PixelBuffer buffer(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            setPixel(buffer, x, y, value);
    return buffer;
}

// A bitmap of `bands` horizontal bands of `bandHeight` rows; band k is opaque
// with blue k % 256, green k / 256 and red 77, so each band tells its index.
inline CBitmap* bandedBitmap(int width, int bands, int bandHeight) {
    PixelBuffer buffer(width, bands * bandHeight);
    for (int y = 0; y < bands * bandHeight; ++y) {
        const int band = y / bandHeight;
        for (int x = 0; x < width; ++x)
            setPixel(buffer, x, y,
                     {static_cast<uint8_t>(band % 256), static_cast<uint8_t>(band / 256), 77, 255});
    }
    return CBitmap::fromPixels(std::move(buffer));
}

inline int bandOf(Bgra pixel) {
    return pixel.g * 256 + pixel.b;
}

// A PNG image for the decoder: rows of samples in the layout of `colorType`
// and `bitDepth` (16-bit samples big-endian, as PNG stores them).
struct PngLayout {
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha; // tRNS of a palette image
    bool interlaced = false;
};

inline std::vector<uint8_t> encodePng(const PngLayout& layout) {
    struct Writer {
        static void write(png_structp png, png_bytep data, png_size_t size) {
            auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
            out->insert(out->end(), data, data + size);
        }
        static void flush(png_structp) {}
    };
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rowPointers;
    for (const auto& row : layout.rows)
        rowPointers.push_back(const_cast<png_bytep>(row.data()));
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &out, Writer::write, Writer::flush);
        png_set_compression_level(png, 0);
        png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
                     static_cast<png_uint_32>(layout.height), layout.bitDepth, layout.colorType,
                     layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (!layout.palette.empty())
            png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
        if (!layout.paletteAlpha.empty())
            png_set_tRNS(png, info, layout.paletteAlpha.data(),
                         static_cast<int>(layout.paletteAlpha.size()), nullptr);
        png_write_info(png, info);
        png_write_image(png, rowPointers.data());
        png_write_end(png, nullptr);
    } else {
        out.clear();
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

// An RGBA image of one row per entry of `rows`, each pixel r, g, b, a.
inline std::vector<uint8_t> rgbaPng(int width, const std::vector<std::vector<uint8_t>>& rows) {
    PngLayout layout;
    layout.width = width;
    layout.height = static_cast<int>(rows.size());
    layout.rows = rows;
    return encodePng(layout);
}

// A plain bitmap as a bitmap resource holds it: the 40-byte info header
// (`height` negative for rows from the top down), then `rest` (the colour
// table and the rows, each row padded to 4 bytes).
inline std::vector<uint8_t> packedDib(int32_t width, int32_t height, uint16_t bitCount,
                                      const std::vector<uint8_t>& rest, uint32_t coloursUsed = 0,
                                      uint32_t compression = 0, uint16_t planes = 1) {
    std::vector<uint8_t> out;
    const auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(40, 4);
    put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4);
    put(planes, 2);
    put(bitCount, 2);
    put(compression, 4);
    put(0, 4);    // image size: may be 0 uncompressed
    put(2835, 4); // 72 dpi, both ways
    put(2835, 4);
    put(coloursUsed, 4);
    put(0, 4); // all colours important
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// The ids the test resource table serves (toolkit_testresources.cpp).
inline constexpr int kTestPngResource = 4711;       // 3 × 2, opaque white; also a plain one
inline constexpr int kTestOtherTypeResource = 4712; // of type "BMP", not "PNG"
inline constexpr int kTestPlainResource = 4713;     // plain ("#2") only: red, white

} // namespace toolkit_test
