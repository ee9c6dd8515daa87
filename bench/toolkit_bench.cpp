// The toolkit's costs on the editor's sizes: decoding the 70 × 14070 knob
// strip (done at every open of the editor), a full redraw of a 640 × 160
// editor, and the redraw of one knob (a drag's cost per idle).
#include "platform/resource.h"
#include "toolkit/pngdecode.h"
#include "toolkit/vstgui.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <vector>

// The benchmark loads nothing by id.
namespace platform {
// Every id and name gives the same empty ResourceBytes, so the strip and the other bitmaps below
// are all made in memory.
ResourceBytes findResource(int, const char*) noexcept {
    return {};
}
} // namespace platform

namespace {

using namespace VSTGUI;

// A knob-like strip: an opaque disc with a moving pointer per frame, corners
// transparent, compressed as a PNG writer does by default.
std::vector<uint8_t> knobStripPng() {
    // 201 frames of 70 rows each make a strip 70 wide and 70 × 201 = 14070 tall, the size the
    // decode benchmark counts.
    const int size = 70, frames = 201;
    std::vector<std::vector<uint8_t>> rows(size * frames, std::vector<uint8_t>(size * 4));
    for (int y = 0; y < size * frames; ++y) {
        const int frame = y / size, fy = y % size - size / 2;
        for (int x = 0; x < size; ++x) {
            const int fx = x - size / 2;
            // The frame's centre is pixel 35, so pixels with fx² + fy² below 33² = 1089 are opaque
            // and the four corners outside that disc get alpha 0.
            const bool inside = fx * fx + fy * fy < 33 * 33;
            // A pixel belongs to the pointer where 7·fx + fy·(frame − 100) is a multiple of 23, so
            // the pattern changes with the frame; at frame 100 the fy term drops out and only
            // columns with 7·fx divisible by 23, such as fx = 0, are lit.
            const bool pointer = inside && (fx * 7 + fy * (frame - 100)) % 23 == 0;
            uint8_t* p = &rows[y][x * 4];
            // fy runs from −35 to 34, so the grey 60 + fy stays within 25 .. 94 and fits a byte.
            p[0] = p[1] = p[2] = pointer ? 250 : static_cast<uint8_t>(60 + fy);
            p[3] = inside ? 255 : 0;
        }
    }
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    // When libpng reports an error, control comes back here with a non-zero value, the writing is
    // skipped, and out keeps only what had been written so far.
    if (setjmp(png_jmpbuf(png)) == 0) {
        // Each chunk of encoded bytes is appended to out, reached through the io pointer; no flush
        // function is given.
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, png_size_t n) {
                auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
                o->insert(o->end(), data, data + n);
            },
            nullptr);
        // The image is 8-bit RGBA and not interlaced, with default compression and filters.
        png_set_IHDR(png, info, size, size * frames, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_write_image(png, pointers.data());
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

void BM_DecodeKnobStrip(benchmark::State& state) {
    const std::vector<uint8_t> png = knobStripPng();
    for (auto _ : state) {
        PixelBuffer image = decodePng(png.data(), png.size());
        benchmark::DoNotOptimize(image.data());
    }
    // Items are pixels: 70 × 14070 = 984,900 per decode.
    state.SetItemsProcessed(state.iterations() * 70 * 14070);
}
BENCHMARK(BM_DecodeKnobStrip)->Unit(benchmark::kMillisecond);

// Every pixel gets the given grey in all three colour channels and alpha 255.
PixelBuffer opaque(int width, int height, uint8_t grey) {
    PixelBuffer buffer(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = buffer.pixel(x, y);
            p[0] = p[1] = p[2] = grey;
            p[3] = 255;
        }
    return buffer;
}

// The limiter's editor: background, two knobs with their texts, the button
// and the meter, at their places.
struct Editor {
    Editor()
        : frame(CFrame::makeOffscreen(CRect(0, 0, 640, 160))) {
        const std::vector<uint8_t> png = knobStripPng();
        CBitmap* background = CBitmap::fromPixels(opaque(640, 160, 40));
        CBitmap* strip = CBitmap::fromPng(png.data(), png.size());
        CBitmap* button = CBitmap::fromPixels(opaque(80, 100, 200));
        CBitmap* lit = CBitmap::fromPixels(opaque(168, 50, 253));
        CBitmap* unlit = CBitmap::fromPixels(PixelBuffer(168, 50));
        frame->setBackground(background);
        // The first knob is kept so that BM_RedrawOneKnob can move it.
        knob = frame->addView(
            std::make_unique<CAnimKnob>(CRect(100, 35, 170, 105), nullptr, 0, 201, 70, strip));
        frame->addView(
            std::make_unique<CAnimKnob>(CRect(195, 35, 265, 105), nullptr, 1, 201, 70, strip));
        frame->addView(std::make_unique<CTextLabel>(CRect(100, 20, 170, 35), "12.5 dB"));
        frame->addView(std::make_unique<CTextLabel>(CRect(195, 20, 265, 35), "-0.3 dB"));
        frame->addView(
            std::make_unique<COnOffButton>(CRect(503, 95, 583, 145), nullptr, 2, button));
        frame->addView(std::make_unique<CVuMeter>(CRect(318, 52, 486, 102), lit, unlit, 14))
            ->setValue(0.5f);
        for (CBitmap* bitmap : {background, strip, button, lit, unlit})
            bitmap->forget();
        // The first full draw happens here, before any timing, so each timed idle starts from an
        // already drawn frame.
        frame->idle();
    }
    std::unique_ptr<CFrame> frame;
    CAnimKnob* knob;
};

void BM_RedrawWholeEditor(benchmark::State& state) {
    Editor editor;
    for (auto _ : state) {
        // Marking the whole frame dirty makes every idle redraw all 640 × 160 = 102,400 pixels,
        // the items counted.
        editor.frame->setDirty();
        editor.frame->idle();
        benchmark::DoNotOptimize(editor.frame->getBuffer().data());
    }
    state.SetItemsProcessed(state.iterations() * 640 * 160);
}
BENCHMARK(BM_RedrawWholeEditor)->Unit(benchmark::kMicrosecond);

void BM_RedrawOneKnob(benchmark::State& state) {
    Editor editor;
    float value = 0.0f;
    for (auto _ : state) {
        // The value climbs from 0 in steps of 0.005, about 200 per sweep, and starts over at 0
        // once it reaches 1.
        value = value >= 1.0f ? 0.0f : value + 0.005f;
        editor.knob->setValue(value);
        editor.frame->idle();
        benchmark::DoNotOptimize(editor.frame->getBuffer().data());
    }
}
BENCHMARK(BM_RedrawOneKnob)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
