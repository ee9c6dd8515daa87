// Off-screen drawing of the toolkit: decoding and premultiplication, the one
// compositing routine, the controls' images, text, and what a frame redraws.
#include "toolkit/dibdecode.h"
#include "toolkit/pngdecode.h"
#include "toolkit_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace toolkit_test {
namespace {

// --- decoding -------------------------------------------------------------

struct DecodeCase {
    const char* name;
    PngLayout layout;
    std::vector<Bgra> expected; // the first row
};

std::vector<DecodeCase> decodeCases() {
    std::vector<DecodeCase> cases;
    {
        DecodeCase c{"rgba premultiplied by alpha / 256, alpha 0 cleared", {}, {}};
        c.layout.width = 3;
        c.layout.rows = {{255, 255, 255, 255, /**/ 200, 100, 50, 0, /**/ 255, 0, 128, 128}};
        c.expected = {{254, 254, 254, 255}, {0, 0, 0, 0}, {64, 0, 127, 128}};
        cases.push_back(c);
    }
    {
        DecodeCase c{"rgb gets alpha 255", {}, {}};
        c.layout.width = 2;
        c.layout.colorType = PNG_COLOR_TYPE_RGB;
        c.layout.rows = {{10, 20, 30, /**/ 255, 255, 255}};
        c.expected = {{29, 19, 9, 255}, {254, 254, 254, 255}};
        cases.push_back(c);
    }
    {
        DecodeCase c{"palette with tRNS becomes alpha", {}, {}};
        c.layout.width = 2;
        c.layout.colorType = PNG_COLOR_TYPE_PALETTE;
        c.layout.palette = {{255, 0, 0}, {0, 0, 255}};
        c.layout.paletteAlpha = {0, 128};
        c.layout.rows = {{0, 1}};
        c.expected = {{0, 0, 0, 0}, {127, 0, 0, 128}};
        cases.push_back(c);
    }
    {
        DecodeCase c{"16-bit grey keeps the high byte", {}, {}};
        c.layout.width = 1;
        c.layout.colorType = PNG_COLOR_TYPE_GRAY;
        c.layout.bitDepth = 16;
        c.layout.rows = {{0x80, 0xff}};
        c.expected = {{127, 127, 127, 255}};
        cases.push_back(c);
    }
    {
        DecodeCase c{"interlaced rgba", {}, {}};
        c.layout.width = 2;
        c.layout.height = 2;
        c.layout.interlaced = true;
        c.layout.rows = {{255, 255, 255, 255, 0, 0, 0, 255}, {1, 2, 3, 4, 5, 6, 7, 8}};
        c.expected = {{254, 254, 254, 255}, {0, 0, 0, 255}};
        cases.push_back(c);
    }
    return cases;
}

// Each case is encoded by the fixture and decoded back, and only the first row is compared.
// Premultiplication is value × alpha / 256, cut to an integer. For example, 255 × 255 / 256 gives
// 254, and a red of 255 at alpha 128 gives 127. An RGB or opaque source is taken as alpha 255, so
// 10, 20, 30 become 9, 19, 29, stored in B, G, R order.
TEST(PngDecode, ExpandsEveryFormatToPremultipliedBgra) {
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> png = encodePng(c.layout);
        ASSERT_FALSE(png.empty());
        const PixelBuffer image = decodePng(png.data(), png.size());
        ASSERT_EQ(image.width(), c.layout.width);
        ASSERT_EQ(image.height(), c.layout.height);
        for (int x = 0; x < c.layout.width; ++x)
            EXPECT_EQ(pixelAt(image, x, 0), c.expected[static_cast<std::size_t>(x)]) << "x " << x;
    }
}

// Cutting the bytes in half leaves the header whole but stops the image data part-way. The decoder
// must still return the full 64 × 64 buffer. Rows it reached hold premultiplied white (254), and
// rows it never reached stay all zero, that is, transparent black.
TEST(PngDecode, ADecodingErrorKeepsTheSizeAndTheRowsDecodedSoFar) {
    const int width = 64, height = 64;
    std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(width * 4, 255));
    std::vector<uint8_t> png = rgbaPng(width, rows);
    png.resize(png.size() / 2); // the image data stops half-way

    const PixelBuffer image = decodePng(png.data(), png.size());
    ASSERT_EQ(image.width(), width);
    ASSERT_EQ(image.height(), height);
    EXPECT_EQ(pixelAt(image, 0, 0), (Bgra{254, 254, 254, 255}));
    EXPECT_EQ(pixelAt(image, width - 1, height - 1), (Bgra{0, 0, 0, 0}));
}

// Three inputs must each give an empty image rather than a partly filled one: no bytes at all,
// text that lacks the PNG signature, and the first 20 bytes of a real PNG. Those 20 bytes hold the
// 8-byte signature but stop inside the 25-byte IHDR chunk.
TEST(PngDecode, BytesThatAreNoPngGiveAnEmptyImage) {
    const std::vector<uint8_t> png = rgbaPng(1, {{1, 2, 3, 4}});
    const std::vector<uint8_t> headerOnly(png.begin(), png.begin() + 20);
    const uint8_t garbage[] = "definitely not a png image";
    EXPECT_TRUE(decodePng(nullptr, 0).isEmpty());
    EXPECT_TRUE(decodePng(garbage, sizeof garbage).isEmpty());
    EXPECT_TRUE(decodePng(headerOnly.data(), headerOnly.size()).isEmpty());
}

// DIB rows are padded to four bytes, so a 2-pixel, 24-bit row is 6 bytes of colour plus 2 of
// padding. With a positive height the first stored row is the bottom one. That turns the stored
// blue, green / red, white into red, white over blue, green. A negative height keeps the stored
// order. Every result is opaque, whatever the fourth byte of a 32-bit pixel holds.
TEST(DibDecode, ReadsPlainBitmapsOpaqueInEveryLayoutTaken) {
    const Bgra red{0, 0, 255, 255}, green{0, 255, 0, 255}, blue{255, 0, 0, 255},
        white{255, 255, 255, 255}, black{0, 0, 0, 255};
    // Two colours of a table: blue, then green.
    const std::vector<uint8_t> table = {255, 0, 0, 0, 0, 255, 0, 0};
    // Builds the bytes that follow the header: the colour table first, then the pixel rows after
    // it.
    const auto with = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int width;
        std::vector<Bgra> pixels; // row by row from the top
    };
    // Index rows read the high bits first. In the 4-bit case, 0x10 0x10 gives indices 1, 0, 1. In
    // the 1-bit case, 0xa0 is 10100000, which also gives 1, 0, 1. Index 7 in the 8-bit case lies
    // past the two table colours and must come out black.
    const Case cases[] = {
        {"24 bits, rows from the bottom up",
         packedDib(2, 2, 24, {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0}),
         2,
         {red, white, blue, green}},
        {"24 bits, rows from the top down",
         packedDib(2, -2, 24, {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0}),
         2,
         {blue, green, red, white}},
        {"32 bits: the fourth byte is not alpha", packedDib(1, 1, 32, {0, 0, 255, 0}), 1, {red}},
        {"8 bits, two colours, an index past them black",
         packedDib(3, 1, 8, with(table, {1, 0, 7, 0}), 2),
         3,
         {green, blue, black}},
        {"4 bits", packedDib(3, 1, 4, with(table, {0x10, 0x10, 0, 0}), 2), 3, {green, blue, green}},
        {"1 bit, the full table",
         packedDib(3, 1, 1, with(table, {0xa0, 0, 0, 0})),
         3,
         {green, blue, green}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PixelBuffer image = decodeDib(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(image.width(), c.width);
        // The height is derived from the expected pixel count, so each case only lists its pixels
        // top row first.
        ASSERT_EQ(image.height(), static_cast<int>(c.pixels.size()) / c.width);
        for (std::size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_EQ(pixelAt(image, static_cast<int>(i) % c.width, static_cast<int>(i) / c.width),
                      c.pixels[i])
                << i;
    }
}

// Every case here must yield an empty image instead of a partial one. A 1 × 2 image at 24 bits
// needs 8 bytes of rows but gets 4. A 1-bit image can index only 2 colours, not 3. 1 << 14 squared
// is over 268 million pixels.
TEST(DibDecode, RefusesWhatItDoesNotTakeOrWhatIsCutShort) {
    const std::vector<uint8_t> row = {0, 0, 255, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> coreHeader = packedDib(1, 1, 24, row);
    // The first header field is the header's own size. 12 marks the short core header, which the
    // decoder must reject.
    coreHeader[0] = 12;
    const Case cases[] = {
        {"rows cut short", packedDib(1, 2, 24, row)},
        {"compressed (bit fields)", packedDib(1, 1, 32, row, 0, 3)},
        {"two planes", packedDib(1, 1, 24, row, 0, 0, 2)},
        {"16 bits", packedDib(1, 1, 16, row)},
        {"no width", packedDib(0, 1, 24, row)},
        {"no height", packedDib(1, 0, 24, row)},
        {"an older, shorter header", coreHeader},
        {"more colours than the bits index", packedDib(1, 1, 1, {0, 0, 0, 0, 0, 0, 0, 0}, 3)},
        {"too large", packedDib(1 << 14, 1 << 14, 24, row)},
        {"no header", {40, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(decodeDib(c.bytes.data(), c.bytes.size()).isEmpty()) << c.what;
    EXPECT_TRUE(decodeDib(nullptr, 0).isEmpty());
}

// --- bitmaps and compositing ----------------------------------------------

TEST(CBitmap, LoadsByResourceIdAndAMissingIdGivesAnEmptyBitmapThatDrawsNothing) {
    // The resource table serves a 3 × 2 opaque white PNG for this id. Its corner pixel therefore
    // reads back as premultiplied white, 254.
    auto* found = new CBitmap(kTestPngResource);
    EXPECT_EQ(found->getWidth(), 3);
    EXPECT_EQ(found->getHeight(), 2);
    EXPECT_EQ(pixelAt(found->getPixels(), 2, 1), (Bgra{254, 254, 254, 255}));

    // The other id is stored only under type "BMP", and 99999 has no entry at all. Both must give
    // a 0 × 0 bitmap whose draw leaves the target's pixels untouched. Each bitmap is released with
    // forget, not delete.
    for (int id : {kTestOtherTypeResource, 99999}) {
        auto* missing = new CBitmap(id);
        EXPECT_EQ(missing->getWidth(), 0);
        EXPECT_EQ(missing->getHeight(), 0);
        PixelBuffer target = solid(4, 4, {1, 2, 3, 255});
        CDrawContext context(target, nullptr);
        missing->draw(&context, CRect(0, 0, 4, 4));
        EXPECT_EQ(pixelAt(target, 0, 0), (Bgra{1, 2, 3, 255}));
        missing->forget();
    }
    found->forget();
}

// Without a "PNG" resource of the id, the plain bitmap resource of that id: no
// alpha, so copied, and with white left out for a transparent view.
TEST(CBitmap, FallsBackOnAPlainBitmapWhichIsCopiedOrDrawnWithoutItsKeyColour) {
    auto* png = new CBitmap(kTestPngResource);
    EXPECT_TRUE(png->hasAlpha()) << "the PNG goes first";
    EXPECT_EQ(png->getWidth(), 3);
    png->forget();

    // The plain bitmap is 2 × 1, red then white, with no alpha. Drawing it copies pixels over the
    // ground unless `transparent` is set. In that case its white pixel lets the ground show
    // through. The target is 3 wide, so pixel 2 checks that drawing stops at the bitmap's edge.
    auto* plain = new CBitmap(kTestPlainResource);
    ASSERT_EQ(plain->getWidth(), 2);
    ASSERT_EQ(plain->getHeight(), 1);
    EXPECT_FALSE(plain->hasAlpha());
    const Bgra ground{1, 2, 3, 255};
    for (bool transparent : {false, true}) {
        PixelBuffer target = solid(3, 1, ground);
        CDrawContext context(target, nullptr);
        plain->draw(&context, CRect(0, 0, 3, 1), CPoint(), transparent);
        EXPECT_EQ(pixelAt(target, 0, 0), (Bgra{0, 0, 255, 255}));
        EXPECT_EQ(pixelAt(target, 1, 0), (transparent ? ground : Bgra{255, 255, 255, 255}));
        EXPECT_EQ(pixelAt(target, 2, 0), ground) << "past the bitmap";
    }
    plain->forget();
}

TEST(CBitmap, ReferencesAreCountedAndHoldersReleaseTheirs) {
    // The creator holds the first reference. The background, the button and the knob each take one
    // more, making 4. Destroying the frame at the end of the block must give back all three,
    // leaving 1.
    CBitmap* bitmap = bandedBitmap(10, 2, 10);
    {
        auto frame = CFrame::makeOffscreen(CRect(0, 0, 50, 50));
        frame->setBackground(bitmap);
        frame->addView(std::make_unique<COnOffButton>(CRect(0, 0, 10, 10), nullptr, 0, bitmap));
        frame->addView(
            std::make_unique<CAnimKnob>(CRect(10, 0, 20, 10), nullptr, 0, 2, 10, bitmap));
        EXPECT_EQ(bitmap->getNbReference(), 4);
    }
    EXPECT_EQ(bitmap->getNbReference(), 1);
    bitmap->forget();
}

TEST(Compositing, ATransparentSourceChangesNoPixel) {
    PixelBuffer target(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            setPixel(target, x, y,
                     {static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 30), 10,
                      static_cast<uint8_t>(200 + x)});
    const std::vector<uint8_t> before(target.data(), target.data() + 8 * 8 * 4);
    // A zero-filled PixelBuffer is fully transparent. Blending it over the target must leave every
    // byte alone, including alpha values below 255 such as 200 + x.
    compositeOver(target, target.bounds(), CRect(0, 0, 8, 8), PixelBuffer(8, 8), CPoint());
    EXPECT_EQ(std::vector<uint8_t>(target.data(), target.data() + 8 * 8 * 4), before);
}

TEST(Compositing, PutsThePremultipliedSourceOverTheDestinationWithinTheClip) {
    PixelBuffer target = solid(4, 1, {200, 100, 0, 255});
    const PixelBuffer half = solid(4, 1, {0, 0, 64, 128}); // red at half opacity
    // The clip's right edge is exclusive, so only x = 1 and 2 change. Both x = 0 and x = 3 keep
    // the destination. The result's alpha is 128 + 255 × 127 / 255 = 255.
    compositeOver(target, CRect(1, 0, 3, 1), CRect(0, 0, 4, 1), half, CPoint());
    EXPECT_EQ(pixelAt(target, 0, 0), (Bgra{200, 100, 0, 255})); // outside the clip
    // 64 + 0 × 127/255 red; 200 × 127/255 blue, 100 × 127/255 green.
    EXPECT_EQ(pixelAt(target, 1, 0), (Bgra{100, 50, 64, 255}));
    EXPECT_EQ(pixelAt(target, 3, 0), (Bgra{200, 100, 0, 255}));
}

TEST(Compositing, TakesTheSourceFromTheOffsetAndStaysInsideBothImages) {
    PixelBuffer target(4, 4);
    CBitmap* bands = bandedBitmap(2, 3, 2); // 2 × 6: bands 0, 1, 2
    CDrawContext context(target, nullptr);
    // With offset (0, 2), target pixel (1, 1) takes source row 2, the first row of band 1. Target
    // (2, 3) takes source (1, 4), which lies in band 2. The rectangle runs past the 4 × 4 target,
    // and target column 3 would need source column 2, which is outside the 2-wide source. Drawing
    // must clip to both images.
    bands->draw(&context, CRect(1, 1, 5, 5), CPoint(0, 2)); // from band 1 on, past both edges
    EXPECT_EQ(pixelAt(target, 0, 1).a, 0);
    EXPECT_EQ(bandOf(pixelAt(target, 1, 1)), 1);
    EXPECT_EQ(bandOf(pixelAt(target, 2, 3)), 2);
    EXPECT_EQ(pixelAt(target, 3, 1).a, 0); // the source is 2 wide
    bands->forget();
}

// --- controls --------------------------------------------------------------

// A frame with an opaque black background of the given size.
struct OffscreenFrame {
    // The frame keeps its own reference to the background, so the local one is released at once.
    // An opaque black ground also makes any drawn pixel easy to find.
    explicit OffscreenFrame(int width = 300, int height = 200)
        : frame(CFrame::makeOffscreen(CRect(0, 0, width, height))) {
        CBitmap* background = CBitmap::fromPixels(solid(width, height, {0, 0, 0, 255}));
        frame->setBackground(background);
        background->forget();
    }
    std::unique_ptr<CFrame> frame;
};

TEST(CAnimKnob, DrawsTheFrameOfTheValue) {
    struct Case {
        float value;
        int frame;
    };
    // The strip offset is value × 200 × 70, cut to an integer, and the band shown is that offset /
    // 70. For example, 0.5 gives 7000, which is band 100. Out-of-range values are held to the
    // ends, and NaN shows frame 0.
    const Case cases[] = {
        {0.0f, 0},   {0.5f, 100}, {1.0f, 200},
        {0.015f, 2}, // the float nearest 3/200 lies just below it: y = 209
        {0.02f, 3},  // likewise just below: y = 279
        {0.025f, 5}, // just above: y = 350
        {-0.25f, 0}, {1.5f, 200}, {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    OffscreenFrame f;
    CBitmap* strip = bandedBitmap(70, 201, 70);
    auto* knob = f.frame->addView(
        std::make_unique<CAnimKnob>(CRect(100, 35, 170, 105), nullptr, 0, 201, 70, strip));
    strip->forget();
    for (const Case& c : cases) {
        knob->setValue(c.value);
        f.frame->idle();
        // Checking two opposite corners of the 70 × 70 rectangle shows that the whole view shows a
        // single band, not a split between two.
        EXPECT_EQ(bandOf(pixelAt(f.frame->getBuffer(), 100, 35)), c.frame) << c.value;
        EXPECT_EQ(bandOf(pixelAt(f.frame->getBuffer(), 169, 104)), c.frame) << c.value;
    }
}

TEST(COnOffButton, DrawsTheUpperHalfForZeroAndTheLowerHalfOtherwise) {
    OffscreenFrame f;
    CBitmap* halves = bandedBitmap(80, 2, 50);
    auto* button = f.frame->addView(
        std::make_unique<COnOffButton>(CRect(503 - 400, 95, 583 - 400, 145), nullptr, 2, halves));
    halves->forget();
    // Any value above zero, even 0.5, selects the lower half, band 1. Only exactly 0 selects the
    // upper half.
    for (const auto& [value, half] : {std::pair{0.0f, 0}, {0.5f, 1}, {0.7f, 1}, {1.0f, 1}}) {
        button->setValue(value);
        f.frame->idle();
        EXPECT_EQ(bandOf(pixelAt(f.frame->getBuffer(), 103, 95)), half) << value;
        EXPECT_EQ(bandOf(pixelAt(f.frame->getBuffer(), 182, 144)), half) << value;
    }
}

// The meter of the editor: 14 segments over 168 pixels, lit bitmap opaque
// white, unlit bitmap fully transparent over a black background.
struct MeterFrame : OffscreenFrame {
    // 168 pixels over 14 segments makes each segment 12 pixels wide. Unlit segments show the black
    // background through the transparent bitmap, so litWidth can count lit pixels by their red of
    // 255. Each idle lowers the shown value by at most 0.1.
    MeterFrame()
        : OffscreenFrame(600, 200) {
        CBitmap* lit = CBitmap::fromPixels(solid(168, 50, {255, 255, 255, 255}));
        CBitmap* unlit = CBitmap::fromPixels(PixelBuffer(168, 50));
        meter =
            frame->addView(std::make_unique<CVuMeter>(CRect(318, 52, 486, 102), lit, unlit, 14));
        meter->setDecreaseStepValue(0.1f);
        lit->forget();
        unlit->forget();
    }
    int litWidth() const {
        int width = 0;
        for (int x = 318; x < 486; ++x)
            width += pixelAt(frame->getBuffer(), x, 70).r == 255 ? 1 : 0;
        return width;
    }
    CVuMeter* meter;
};

TEST(CVuMeter, LightsWholeSegmentsForTheValue) {
    struct Case {
        float value;
        int width;
    };
    // Lit segments are 14 × value + 0.5, cut to an integer. For example, 6.0206 / 18 = 0.3345
    // gives 4.68 + 0.5 = 5.18, which is 5 segments of 12, that is, 60 pixels.
    const Case cases[] = {
        {0.0f, 0},   {6.0206f / 18.0f, 60},
        {1.0f, 168}, {0.02f, 0}, // 14 × 0.02 + 0.5 < 1: no segment
        {2.0f, 168},             // held within 0..1
    };
    for (const Case& c : cases) {
        // A new meter for each case, so no decay from an earlier value carries over.
        MeterFrame f;
        f.meter->setValue(c.value);
        f.frame->idle();
        EXPECT_EQ(f.litWidth(), c.width) << c.value;
    }
}

TEST(CVuMeter, FallsByTheDecayAtEveryIdleAndRisesAtOnce) {
    MeterFrame f;
    f.meter->setValue(1.0f);
    f.frame->idle();
    ASSERT_EQ(f.litWidth(), 168);

    f.meter->setValue(0.0f);
    // Shown 0.9, 0.8, ... 0.1, 0: round(14 × shown) segments of 12 pixels.
    const int falling[] = {156, 132, 120, 96, 84, 72, 48, 36, 12, 0};
    for (int width : falling) {
        // While the shown value lags the set value, the frame stays dirty, so each idle redraws
        // one decay step.
        EXPECT_TRUE(f.frame->isDirty());
        f.frame->idle();
        EXPECT_EQ(f.litWidth(), width);
    }
    EXPECT_FALSE(f.frame->isDirty()) << "the meter settles once it shows the value";

    // A rise needs no decay: 0.5 lights 7 segments, 84 pixels, on the first idle, and nothing is
    // left dirty afterwards.
    f.meter->setValue(0.5f);
    f.frame->idle();
    EXPECT_EQ(f.litWidth(), 84);
    EXPECT_FALSE(f.frame->isDirty());
}

// --- text --------------------------------------------------------------------

TEST(CTextLabel, DrawsWhiteTextCentredInItsRectangle) {
    OffscreenFrame f;
    const CRect rect(100, 20, 170, 35);
    f.frame->addView(std::make_unique<CTextLabel>(rect, "-12.5 dB"))->setTransparency(true);
    f.frame->idle();
    // The label is drawn before the font check, so the frame's own drawing runs even when the test
    // then skips.
    if (Font::open(LabelFont::kFamily, LabelFont::kPixelSize) == nullptr)
        GTEST_SKIP() << "no font installed";

    // The starting bounds are inverted, so the first inked pixel sets all four edges through min
    // and max.
    CRect ink(1000, 1000, -1, -1);
    int bright = 0;
    const PixelBuffer& buffer = f.frame->getBuffer();
    for (int y = 0; y < buffer.height(); ++y) {
        for (int x = 0; x < buffer.width(); ++x) {
            const Bgra p = pixelAt(buffer, x, y);
            // Every pixel is checked, not only the label's. Any non-black pixel must lie inside
            // the rectangle, and anti-aliased white over black must keep R, G and B equal.
            EXPECT_TRUE(p.r == p.g && p.g == p.b) << "white over black stays grey";
            if (p.r == 0)
                continue;
            EXPECT_TRUE(rect.contains(CPoint(x, y)));
            bright += p.r > 160 ? 1 : 0;
            ink = CRect(std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                        std::max(ink.bottom, y + 1));
        }
    }
    EXPECT_GT(bright, 40);
    EXPECT_GT(ink.width(), 30) << "a line of 8 characters at 12 pixels";
    EXPECT_LE(ink.height(), 12);
    // Both centres must be within 1.5 pixels of the rectangle's. The rectangle's centre is (135,
    // 27.5).
    EXPECT_NEAR((ink.left + ink.right) / 2.0, (rect.left + rect.right) / 2.0, 1.5);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (rect.top + rect.bottom) / 2.0, 1.5);
}

TEST(Font, ArialResolvesToAFaceOfTheRightSize) {
    const auto font = Font::open("Arial", 12);
    if (font == nullptr)
        GTEST_SKIP() << "no font installed";
    // Liberation Sans (metric-compatible with Arial): ascent 0.905 em, descent 0.212 em.
    EXPECT_EQ(font->ascent(), 11);
    EXPECT_EQ(font->descent(), 3);
    EXPECT_GT(font->measure("0.0 dB"), 25);
    EXPECT_LT(font->measure("0.0 dB"), 45);
    EXPECT_EQ(font->measure(""), 0);
    // A zero pixel size or a missing family name gives no font.
    EXPECT_EQ(Font::open("Arial", 0), nullptr);
    EXPECT_EQ(Font::open(nullptr, 12), nullptr);
}

// --- what the frame redraws --------------------------------------------------

class CountingView : public CView {
public:
    using CView::CView;
    // Counts how often the frame draws it. The colour given is opaque blue, which reads back from
    // the buffer as Bgra{255, 0, 0, 255}.
    void draw(CDrawContext* context) override {
        ++draws;
        context->fillRect(getViewSize(), {0, 0, 255, 255});
    }
    int draws = 0;
};

class RecordingWindow : public PlatformWindow {
public:
    // Records each area the frame shows. The vector is held by reference, so it must outlive the
    // frame that owns this window.
    explicit RecordingWindow(std::vector<CRect>& shown)
        : shown_(shown) {}
    void pumpEvents(FrameEvents&) override {}
    void show(const PixelBuffer&, const CRect& area) override { shown_.push_back(area); }
    void* getNativeHandle() const override { return nullptr; }

private:
    std::vector<CRect>& shown_;
};

TEST(CFrame, RedrawsOnlyDirtyViewsAndWhatOverlapsThemAndShowsThatArea) {
    std::vector<CRect> shown;
    CFrame frame(CRect(0, 0, 200, 100), nullptr, std::make_unique<RecordingWindow>(shown));
    auto* a = frame.addView(std::make_unique<CountingView>(CRect(0, 0, 50, 50)));
    auto* b = frame.addView(std::make_unique<CountingView>(CRect(100, 0, 150, 50)));
    // This view covers b's corner from 140 to 150 and from 40 to 50, but it does not touch a.
    auto* overB = frame.addView(std::make_unique<CountingView>(CRect(140, 40, 160, 60)));

    frame.setDirty();
    frame.idle();
    EXPECT_EQ(a->draws + b->draws + overB->draws, 3);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], CRect(0, 0, 200, 100));

    frame.idle(); // nothing dirty
    EXPECT_EQ(a->draws + b->draws + overB->draws, 3);
    EXPECT_EQ(shown.size(), 1u);

    // Marking only b redraws b and the later view lying over it, while a is not drawn again. The
    // area shown is b's rectangle alone. Pixel (145, 45), in the overlap, is blue because the top
    // view is drawn again after b.
    b->setDirty();
    frame.idle();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 2);
    EXPECT_EQ(overB->draws, 2) << "the view on top of b is drawn again over it";
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], CRect(100, 0, 150, 50));
    EXPECT_EQ(pixelAt(frame.getBuffer(), 145, 45), (Bgra{255, 0, 0, 255}));
}

TEST(CFrame, ShowsAreasTheWindowSystemLostWithoutRedrawing) {
    std::vector<CRect> shown;
    CFrame frame(CRect(0, 0, 200, 100), nullptr, std::make_unique<RecordingWindow>(shown));
    auto* view = frame.addView(std::make_unique<CountingView>(CRect(0, 0, 50, 50)));
    // The first idle draws the newly added view once. Clearing `shown` then leaves only what the
    // exposes cause.
    frame.idle();
    shown.clear();

    // The two lost areas are merged into one bounding rectangle, (10, 10, 40, 20). The first
    // dispatch shows it from the existing buffer. The second dispatch finds nothing pending.
    frame.onExpose(CRect(10, 10, 20, 20));
    frame.onExpose(CRect(30, 10, 40, 20));
    frame.dispatchPendingPaint();
    frame.dispatchPendingPaint();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], CRect(10, 10, 40, 20));
    EXPECT_EQ(view->draws, 1);
}

// A system that paints on demand (Win32) asks before the frame's idle has
// drawn: the frame draws what is dirty first, and what the paint covered is
// not shown a second time.
TEST(CFrame, APaintRequestDrawsWhatIsDirtyFirst) {
    std::vector<CRect> shown;
    CFrame frame(CRect(0, 0, 200, 100), nullptr, std::make_unique<RecordingWindow>(shown));
    auto* view = frame.addView(std::make_unique<CountingView>(CRect(0, 0, 50, 50)));
    // The paint returns the frame's own buffer after drawing the dirty view into it. The host can
    // copy from that buffer directly.
    const PixelBuffer& painted = frame.onPaint(CRect(0, 0, 200, 100));
    EXPECT_EQ(&painted, &frame.getBuffer());
    EXPECT_EQ(view->draws, 1);
    EXPECT_EQ(pixelAt(painted, 10, 10), (Bgra{255, 0, 0, 255}));
    frame.idle();
    EXPECT_EQ(view->draws, 1);
    EXPECT_TRUE(shown.empty()) << "the paint showed it all";

    view->setDirty();
    // A paint of a smaller area still draws the whole dirty view. The paint covered only its own
    // part, so the next idle shows the full view rectangle once.
    frame.onPaint(CRect(0, 0, 10, 10)); // a part only
    frame.idle();
    EXPECT_EQ(view->draws, 2);
    EXPECT_EQ(shown, std::vector<CRect>{CRect(0, 0, 50, 50)}) << "the rest is shown at idle";
}

} // namespace
} // namespace toolkit_test
