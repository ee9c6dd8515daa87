/*
 * Renders a LevelTrace into a fixed-size RGB image and saves it as a PNG. Image is filled top to
 * bottom: the caption, the input and output waveform panels on one shared amplitude scale, the
 * gain-reduction panel and the time axis. savePng then streams the rows through libpng into the
 * output's temporary file. Each panel maps trace windows onto columns with columnWindows. timeAxis
 * supplies the tick positions for both the panel grids and the axis, so the two always line up.
 */
#include "tools/render/plot.h"

#include "tools/render/file_system.h"
#include "tools/render/output_file.h"
#include "tools/render/plot_text.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace render {

namespace {

constexpr Color kBackground{255, 255, 255};
constexpr Color kPanel{246, 247, 250};
constexpr Color kGrid{214, 218, 226};
constexpr Color kText{40, 44, 52};
constexpr Color kInputWave{52, 101, 164};
constexpr Color kOutputWave{46, 139, 87};
constexpr Color kFullScale{204, 51, 51};
constexpr Color kCeiling{230, 140, 20};
constexpr Color kReduction{190, 60, 120};

// Layout, in pixels.
constexpr int kTextPixels = 13;
constexpr int kWidth = 1200;
constexpr int kLeft = 96;
constexpr int kRight = 20;
constexpr int kPanelHeight = 180;
constexpr int kTitleHeight = 26;
constexpr int kCaptionHeight = 34;
constexpr int kAxisHeight = 56;
// 1200 − 96 − 20 = 1084 data columns between the label margin and the right edge.
constexpr int kPlotWidth = kWidth - kLeft - kRight;
// Caption, three panels each under a title strip, then the axis: 34 + 3 × (26 + 180) + 56 = 708
// pixels.
constexpr int kHeight = kCaptionHeight + 3 * (kTitleHeight + kPanelHeight) + kAxisHeight;

// RGB buffer of three bytes per pixel, stored row by row, that drops writes outside its bounds. It
// is the PixelSink its own PlotText draws into.
class Image : public PixelSink {
public:
    Image(int width, int height)
        : width_(width)
        , height_(height)
        , rgb_(static_cast<std::size_t>(width) * height * 3) {
        fill(0, 0, width, height, kBackground);
    }

    void set(int x, int y, Color c) { blend(x, y, c, 255); }
    void blend(int x, int y, Color c, uint8_t coverage) override {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return;
        uint8_t* p = &rgb_[(static_cast<std::size_t>(y) * width_ + x) * 3];
        // Mixes the old and new colour by coverage, rounding to nearest. Full coverage gives the
        // colour exactly, so set() overwrites. White under black at coverage 128 gives (255·127 +
        // 127) / 255 = 127.
        const unsigned keep = 255u - coverage;
        const uint8_t colour[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i)
            p[i] = static_cast<uint8_t>((p[i] * keep + colour[i] * coverage + 127u) / 255u);
    }
    void fill(int x, int y, int w, int h, Color c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                set(i, j, c);
    }
    void vline(int x, int y0, int y1, Color c) {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            set(x, y, c);
    }
    // With a dash of 6, columns 0–5 are drawn, 6–11 skipped, and so on, counted from the image's
    // left edge.
    void hline(int x0, int x1, int y, Color c, int dash = 0) {
        for (int x = x0; x <= x1; ++x)
            if (dash == 0 || (x / dash) % 2 == 0)
                set(x, y, c);
    }
    void text(int x, int y, const std::string& s, Color c) { text_.draw(*this, x, y, s, c); }
    int textWidth(const std::string& s) const { return text_.width(s); }
    int textHeight() const { return text_.height(); }
    const PlotText& plotText() const { return text_; }

    int width() const { return width_; }
    int height() const { return height_; }
    const uint8_t* row(int y) const { return &rgb_[static_cast<std::size_t>(y) * width_ * 3]; }

private:
    int width_, height_;
    std::vector<uint8_t> rgb_;
    PlotText text_{kTextPixels};
};

std::string number(double value, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The windows that column x of the plot covers.
std::pair<std::size_t, std::size_t> columnWindows(int x, std::size_t numWindows) {
    // With 542 windows, column 3 covers windows [1, 2). With 5000 windows, column 0 covers [0, 4).
    // The max below ensures that every column gets at least one window when there are fewer
    // windows than columns.
    const std::size_t first = static_cast<std::size_t>(x) * numWindows / kPlotWidth;
    std::size_t last = static_cast<std::size_t>(x + 1) * numWindows / kPlotWidth;
    return {first, std::max(last, first + 1)};
}

// Tick steps in seconds; labels need at least this much room between them.
constexpr double kTimeSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05,  0.1,   0.2,  0.5,
                                 1,     2,     5,     10,   15,   30,    60,    120,  300,
                                 600,   900,   1800,  3600, 7200, 18000, 36000, 86400};
constexpr int kLabelGap = 40;

// Labels switch to m:ss from two minutes and to h:mm:ss from an hour, so 75 s reads "1:15" in a
// 200 s file. Shorter files print seconds with as many decimals as the step needs, e.g. two for a
// step of 0.05.
std::string timeLabel(double t, double step, double seconds) {
    const long whole = std::lround(t);
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else if (seconds >= 120)
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%.*f",
                      step < 0.01  ? 3
                      : step < 0.1 ? 2
                      : step < 1   ? 1
                                   : 0,
                      t);
    return text;
}

int xOfTime(double t, double seconds) {
    // t = 0 maps to the first data column and t = seconds to the last (kLeft + 1083).
    return kLeft + static_cast<int>(std::lround(t / seconds * (kPlotWidth - 1)));
}

void drawTimeGrid(Image& image, int top, double seconds) {
    if (seconds <= 0)
        return;
    // Ticks on the panel's first and last columns are skipped, because they would only redraw its
    // edges.
    for (int x : timeAxis(seconds, image.plotText()).ticks)
        if (x > kLeft && x < kLeft + kPlotWidth - 1)
            image.vline(x, top, top + kPanelHeight - 1, kGrid);
}

void drawWaveform(Image& image, int top, const std::string& title, const LevelTrace& trace,
                  bool output, double range, double seconds, const PlotLabels& labels) {
    image.text(kLeft, top + 6, title, kText);
    top += kTitleHeight;
    image.fill(kLeft, top, kPlotWidth, kPanelHeight, kPanel);
    drawTimeGrid(image, top, seconds);
    // +range maps to the panel's top row and −range to its bottom row (top + 179). Zero maps to
    // top + 90, since lround rounds 89.5 away from zero.
    auto yOf = [&](double v) {
        return top + static_cast<int>(std::lround((0.5 - 0.5 * v / range) * (kPanelHeight - 1)));
    };
    image.hline(kLeft, kLeft + kPlotWidth - 1, yOf(0.0), kGrid);
    const auto& windows = trace.windows();
    if (!windows.empty()) {
        const Color wave = output ? kOutputWave : kInputWave;
        for (int x = 0; x < kPlotWidth; ++x) {
            const auto [first, last] = columnWindows(x, windows.size());
            // Both bounds start at zero, so every column's bar reaches the zero line even when the
            // window holds only positive or only negative samples.
            float low = 0, high = 0;
            for (std::size_t w = first; w < std::min(last, windows.size()); ++w) {
                low = std::min(low, output ? windows[w].outputMin : windows[w].inputMin);
                high = std::max(high, output ? windows[w].outputMax : windows[w].inputMax);
            }
            image.vline(kLeft + x, yOf(low), yOf(high), wave);
        }
    }
    for (double level : {1.0, -1.0})
        image.hline(kLeft, kLeft + kPlotWidth - 1, yOf(level), kFullScale, 6);
    image.text(kLeft - 8 - image.textWidth("0 dBFS"), yOf(1.0) - image.textHeight() / 2, "0 dBFS",
               kFullScale);
    // Drawn only on the output panel, and only for a ceiling below 0 dB. For a ceiling at or above
    // 0 dB, the full-scale lines already mark it. For example, −1 dB gives 10^(−1/20) ≈ 0.891.
    if (output && labels.ceilingDb && *labels.ceilingDb < 0.0) {
        const double ceiling = std::pow(10.0, *labels.ceilingDb / 20.0);
        for (double level : {ceiling, -ceiling})
            image.hline(kLeft, kLeft + kPlotWidth - 1, yOf(level), kCeiling, 3);
        image.text(kLeft - 8 - image.textWidth("ceiling"), yOf(ceiling) + 2, "ceiling", kCeiling);
    }
}

void drawReduction(Image& image, int top, const LevelTrace& trace, double seconds) {
    const double largest = trace.largestReductionDb();
    // The range is rounded up to a multiple of 3 dB, with at least 6 dB and at most
    // kMaxReductionDb. A largest reduction of 7.2 dB gives ceil(2.4)·3 = 9 dB, with grid lines
    // every 3 dB at 0, 3, 6 and 9.
    const double rangeDb =
        std::min(LevelTrace::kMaxReductionDb, std::max(6.0, std::ceil(largest / 3.0) * 3.0));
    image.text(kLeft, top + 6, "Gain reduction (largest " + number(largest, "%.1f") + " dB)",
               kText);
    top += kTitleHeight;
    image.fill(kLeft, top, kPlotWidth, kPanelHeight, kPanel);
    drawTimeGrid(image, top, seconds);
    auto yOf = [&](double db) {
        return top + static_cast<int>(std::lround(db / rangeDb * (kPanelHeight - 1)));
    };
    const double gridDb = rangeDb <= 12 ? 3 : rangeDb <= 24 ? 6 : rangeDb <= 60 ? 12 : 24;
    // The small tolerance keeps the last grid line at rangeDb despite rounding in the repeated
    // sums.
    for (double db = 0; db <= rangeDb + 1e-9; db += gridDb) {
        image.hline(kLeft, kLeft + kPlotWidth - 1, yOf(db), kGrid);
        const std::string label = db == 0 ? "0 dB" : "-" + number(db, "%.0f");
        image.text(kLeft - 8 - image.textWidth(label), yOf(db) - image.textHeight() / 2, label,
                   kText);
    }
    const auto& windows = trace.windows();
    if (windows.empty())
        return;
    // 0 dB is the panel's top row, so each column's bar hangs down from the top to the largest
    // reduction among its windows.
    for (int x = 0; x < kPlotWidth; ++x) {
        const auto [first, last] = columnWindows(x, windows.size());
        float reduction = 0;
        for (std::size_t w = first; w < std::min(last, windows.size()); ++w)
            reduction = std::max(reduction, windows[w].reductionDb);
        if (reduction > 0.0f)
            image.vline(kLeft + x, top, yOf(reduction), kReduction);
    }
}

void drawTimeAxis(Image& image, int top, double seconds) {
    if (seconds <= 0)
        return;
    const TimeAxis axis = timeAxis(seconds, image.plotText());
    // Ticks are 5 pixels long. Labels start 8 pixels below the axis line, and the title sits one
    // text line plus 8 pixels under them.
    for (int x : axis.ticks)
        image.vline(x, top, top + 4, kText);
    for (const AxisLabel& label : axis.labels)
        image.text(label.left, top + 8, label.text, kText);
    image.text(kLeft, top + 8 + image.textHeight() + 8, axis.title, kText);
}

// libpng's output: the file, remembering whether every write reached it.
struct PngOutput {
    files::FileWriter file;
    bool failed = false;
};

// libpng's write callback. A short write is only recorded here, and savePng checks it after
// encoding.
void writeToFile(png_structp png, png_bytep data, png_size_t length) {
    auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    const auto count = static_cast<std::streamsize>(length);
    if (output->file.sputn(reinterpret_cast<const char*>(data), count) != count)
        output->failed = true;
}

// Nothing is flushed here; buffered bytes reach the file when savePng calls close().
void flushFile(png_structp) {
}

// Writes the image as an 8-bit RGB PNG; false with a reason on failure.
bool savePng(const std::string& path, const Image& image, std::string& reason) {
    PngOutput output{files::FileWriter(path)};
    if (!output.file.isOpen()) {
        reason = output.file.failure();
        return false;
    }
    // If either struct cannot be created, info stays null, the encoding block is skipped and ok
    // stays false.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Set after setjmp and read after a longjmp, hence volatile.
    volatile bool ok = false;
    // libpng reports errors by longjmp back to this setjmp, which then returns non-zero and leaves
    // ok false.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &output, &writeToFile, &flushFile);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
                     static_cast<png_uint_32>(image.height()), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < image.height(); ++y)
            png_write_row(png, const_cast<png_bytep>(image.row(y)));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // A failure to write or close takes precedence over an encoder failure, using the writer's own
    // reason when it has one.
    if (output.failed || !output.file.close()) {
        reason =
            output.file.failure().empty() ? "the file cannot be written" : output.file.failure();
        return false;
    }
    if (!ok)
        reason = "the PNG encoder failed";
    return ok;
}

} // namespace

int plotImageWidth() {
    return kWidth;
}

TimeAxis timeAxis(double seconds, const PlotText& text) {
    TimeAxis axis;
    axis.title = seconds >= 3600 ? "Time (h:mm:ss)" : seconds >= 120 ? "Time (m:ss)" : "Time (s)";
    // Written negated so that NaN also gets an axis with only a title.
    if (!(seconds > 0))
        return axis;
    // The smallest step whose widest label fits between two ticks.
    double step = kTimeSteps[std::size(kTimeSteps) - 1];
    for (double candidate : kTimeSteps) {
        const int room = static_cast<int>(candidate / seconds * (kPlotWidth - 1));
        const int widest =
            text.width(timeLabel(std::floor(seconds / candidate) * candidate, candidate, seconds));
        if (room >= widest + kLabelGap) {
            step = candidate;
            break;
        }
    }
    // Starting 40 pixels left of the edge guarantees that the first label is always kept.
    int lastRight = -kLabelGap;
    // The relative tolerance keeps a tick that falls exactly on the end despite rounding in k *
    // step.
    for (long k = 0; k * step <= seconds * (1 + 1e-9); ++k) {
        const double t = k * step;
        const int x = xOfTime(t, seconds);
        axis.ticks.push_back(x);
        AxisLabel label{0, 0, timeLabel(t, step, seconds)};
        label.width = text.width(label.text);
        // A label is centred on its tick but shifted back inside the image at either edge. It is
        // then dropped if it would come within kLabelGap of the last label kept.
        label.left = std::clamp(x - label.width / 2, 0, kWidth - label.width);
        if (label.left >= lastRight + kLabelGap) {
            lastRight = label.left + label.width;
            axis.labels.push_back(label);
        }
    }
    return axis;
}

void writePlot(OutputFile& output, const LevelTrace& trace, const PlotLabels& labels) {
    Image image(kWidth, kHeight);
    // Duration is the number of windows times kWindowFrames frames, divided by the sample rate.
    const double seconds =
        static_cast<double>(trace.windows().size()) * LevelTrace::kWindowFrames / labels.sampleRate;
    image.text(kLeft, 10, labels.caption, kText);
    // The scale covers at least full scale and any louder peak, with 8% headroom. At full scale,
    // the 0 dBFS line lands about 7 pixels below the panel's top.
    const double range = std::max({1.0, trace.inputPeak(), trace.outputPeak()}) * 1.08;
    auto peakText = [](double peak) {
        return peak > 0.0 ? number(20 * std::log10(peak), "%+.1f") + " dBFS"
                          : std::string("silent");
    };
    int top = kCaptionHeight;
    drawWaveform(image, top, "Input (peak " + peakText(trace.inputPeak()) + ")", trace, false,
                 range, seconds, labels);
    top += kTitleHeight + kPanelHeight;
    drawWaveform(image, top, "Output (peak " + peakText(trace.outputPeak()) + ")", trace, true,
                 range, seconds, labels);
    top += kTitleHeight + kPanelHeight;
    drawReduction(image, top, trace, seconds);
    top += kTitleHeight + kPanelHeight;
    drawTimeAxis(image, top + 2, seconds);

    std::string reason;
    // Only the temporary file is written; commit is left to the caller.
    if (!savePng(output.temporaryPath(), image, reason))
        throw std::runtime_error("cannot write " + output.targetPath() + ": " + reason);
}

} // namespace render
