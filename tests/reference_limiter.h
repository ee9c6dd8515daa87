// ReferenceLimiter: the limiter's algorithm written out step by step, without any
// restructuring, as the yardstick for QuenbyLimiter. Slow on purpose: every sample
// goes through getValue/setValue, the peak list is a deque, t and g are computed per
// frame exactly as the algorithm states them. Valid blocks only (stereo, N frames).
#pragma once

#include "spl/clip.h"
#include "spl/util.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

class ReferenceLimiter {
public:
    // previousBlock starts as blockLength frames of silence, so the first call's window is silence
    // followed by the first block.
    explicit ReferenceLimiter(uint32_t blockLength)
        : blockLength(blockLength)
        , lastValue(channels, 0.0)
        , secondLastValue(channels, 0.0)
        , lastPeakPosition(channels, 0)
        , previousBlock(0, 2) {
        previousBlock.assign(spl::ZeroClip(blockLength, channels));
    }

    void process(spl::Clip& block) {
        const uint32_t n = blockLength;
        // Decibels to linear gain: inGain 6 gives 10^0.3, about 1.995; 0 gives 1.0.
        const double gain = std::pow(10.0, inGain * 0.05);
        // Ceiling in decibels to a linear level: 0 gives c = 1.0, and -6 gives about 0.501.
        const double c = std::pow(10.0, ceiling * 0.05);

        for (uint32_t p = 0; p < n; ++p)
            for (uint32_t ch = 0; ch < channels; ++ch)
                block.setValue(ch, p, block.getValue(ch, p) * gain);

        spl::DefaultClip window(0, 2);
        // A window of 2n frames, the previous block followed by the current one, so gain curves
        // can run across the block boundary.
        window.assign(spl::ConcatClip(previousBlock, block));

        // The smallest gain applied to any frame of either channel, kept as maxReduction; 1.0
        // means nothing was reduced.
        double m = 1.0;
        for (uint32_t ch = 0; ch < window.getChannels(); ++ch) {
            std::deque<Peak> peaks;
            // Frame 0 is always listed as a peak, so the first gain segment starts at the window's
            // start.
            peaks.push_back({0, std::fabs(window.getValue(ch, 0))});

            // The detector is primed from the window's first two frames.
            secondLastValue[ch] = window.getValue(ch, 0);
            lastValue[ch] = window.getValue(ch, 1);
            for (uint32_t i = 2; i < 2 * n; ++i) {
                const double x = window.getValue(ch, i);
                const double y = lastValue[ch];
                const double z = secondLastValue[ch];
                const double d = y - z;
                // Marks frame i-1 as a peak when the slope changes sign there and d * y > 0, which
                // keeps only maxima above zero and minima below zero; for example z = 0.2, y =
                // 0.5, x = 0.3 lists a peak of 0.5 at i-1.
                if ((x - y) * d < 0.0 && d * y > 0.0)
                    peaks.push_back({i - 1, std::fabs(y)});
                secondLastValue[ch] = lastValue[ch];
                lastValue[ch] = x;
            }

            // Removes front peaks whose position plus n still lies before the last peak position
            // kept from the previous call; on the first call that position is 0, so nothing is
            // removed.
            while (!peaks.empty() && peaks.front().position + n < lastPeakPosition[ch])
                peaks.pop_front();

            // Between consecutive peaks the gain moves linearly from a's target to b's target;
            // frames from the last peak onward are not scaled in this call.
            for (std::size_t j = 0; j + 1 < peaks.size(); ++j) {
                const Peak a = peaks[j];
                const Peak b = peaks[j + 1];
                const double gA = targetGain(a.magnitude, c);
                const double gB = targetGain(b.magnitude, c);
                for (uint32_t k = a.position; k < b.position; ++k) {
                    // For a at 10 and b at 20, frame 15 gives t = 0.5; with gA = 1.0 and gB = 0.8,
                    // that gives g = 0.9.
                    const double t = static_cast<double>(k - a.position) /
                                     static_cast<double>(b.position - a.position);
                    const double g = gA + t * (gB - gA);
                    if (g < m)
                        m = g;
                    window.setValue(ch, k, window.getValue(ch, k) * g);
                }
            }

            lastPeakPosition[ch] = peaks.empty() ? 0 : peaks.back().position;
        }
        maxReduction = m;

        // The output is the first half of the window, which is the previous call's block, so the
        // result lags the input by one block.
        block.assign(spl::RangedClip(window, 0, n));
        // The second half is kept and becomes the first half of the next window, where it can be
        // scaled again.
        previousBlock.assign(spl::RangedClip(window, n, n));

        // Clamps every sample of the output block to [-c, c] after the gain curve has been
        // applied.
        if (hardLimit) {
            for (uint32_t p = 0; p < n; ++p)
                for (uint32_t ch = 0; ch < channels; ++ch) {
                    double v = block.getValue(ch, p);
                    if (v > c)
                        v = c;
                    if (v < -c)
                        v = -c;
                    block.setValue(ch, p, v);
                }
        }
    }

    double inGain = 0.0;
    double ceiling = 0.0;
    bool hardLimit = false;
    const uint32_t channels = 2;
    const uint32_t blockLength;
    std::vector<double> lastValue;
    std::vector<double> secondLastValue;
    std::vector<uint32_t> lastPeakPosition;
    spl::DefaultClip previousBlock;
    double maxReduction = 1.0;

private:
    struct Peak {
        uint32_t position;
        double magnitude;
    };

    // c / magnitude, replaced by 1.0 when above 1.0; a magnitude of 0 (or NaN)
    // gives 1.0.
    static double targetGain(double magnitude, double c) {
        if (magnitude == 0.0 || std::isnan(magnitude))
            return 1.0;
        // Magnitude 2.0 with c = 1.0 gives 0.5; magnitude 0.5 would give 2.0, which is capped to
        // 1.0, so quiet peaks never raise the level.
        const double g = c / magnitude;
        return g > 1.0 ? 1.0 : g;
    }
};
