/*
 * Tests the WAVE codecs, writer and reader of the spl library against exact bytes. The integer and
 * float sample codecs are checked one value at a time, code by code, and against stored bytes. The
 * writer's header, size fields and error paths are checked, including through a stream that fills
 * up and a source clip that fails partway. The reader is fed files built with riff_fixture, whose
 * chunks can be reordered, padded or given false sizes. It must find the format and data, read on
 * across calls, return silence past the end, and reject broken headers with a fixed message.
 */
#include "spl/riff.h"

#include "riff_fixture.h"

#include "clipsamples.h"
#include "errormessage.h"

#include "spl/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace riff_fixture;
using spl::DefaultClip;
using spl::FloatPCM;
using spl::IntegerPCM;
using spl::RiffReader;
using spl::RiffWaveInfo;
using spl::RiffWriter;

// A clip of any channel count (the constructor admits only 1 or 2).
DefaultClip clipOf(uint32_t frames, uint32_t channels) {
    // The clip starts as an empty mono clip so the constructor accepts it; assign then reshapes it
    // to frames by channels of zeros, which allows the three-channel clips used below.
    DefaultClip clip(0, 1);
    clip.assign(spl::ZeroClip(frames, channels));
    return clip;
}

// Reads n little-endian bytes and sign-extends them for widths above one byte, because 8-bit WAVE
// samples are unsigned. For example {0x00, 0x80} with n = 2 gives 32768, which is at least 2^15,
// so 65536 is subtracted to give -32768.
int64_t storedInteger(const std::string& bytes, uint32_t n) {
    int64_t v = 0;
    for (uint32_t b = 0; b < n; ++b)
        v |= int64_t{static_cast<unsigned char>(bytes[b])} << (8 * b);
    if (n > 1 && v >= (int64_t{1} << (8 * n - 1)))
        v -= int64_t{1} << (8 * n);
    return v;
}

TEST(IntegerPCM, EncodesRoundedToNearestAndClamped) {
    struct Case {
        double x;
        uint32_t bytes;
        int64_t stored; // unsigned code for 1 byte, signed otherwise
    };
    // The cases scale by the largest positive code, so 1.0 in 8 bits is 128 + 127 = 255 and -1.0
    // is 1. Only values beyond -1, such as -2.0 or -1e300, reach the lowest code (0 or -8388608).
    // NaN encodes as 0. The last three cases put 0.4 and 0.6 of a step either side of a boundary,
    // so they pin the rounding to nearest.
    const Case cases[] = {
        {1.5, 2, 32767},       {-0.5, 2, -16384},    {-1.0, 2, -32767},
        {1.0, 1, 255},         {0.0, 1, 128},        {-1.0, 1, 1},
        {-2.0, 1, 0},          {1.0, 3, 8388607},    {-1.0, 4, -2147483647},
        {0.25, 4, 536870912},  {std::nan(""), 2, 0}, {-1e300, 3, -8388608},
        {0.0, 4, 0},           {0.4 / 32767, 2, 0},  {0.6 / 32767, 2, 1},
        {-0.6 / 32767, 2, -1},
    };
    const IntegerPCM codec;
    for (const Case& c : cases) {
        std::string out(c.bytes, '\0');
        // Single-value encode writes exactly c.bytes bytes, so the string is sized to the width
        // and compared as a whole.
        codec.encode(c.x, c.bytes, reinterpret_cast<unsigned char*>(out.data()));
        EXPECT_EQ(storedInteger(out, c.bytes), c.stored) << c.x << " in " << c.bytes << " bytes";
    }
}

// Regression: encoding rounded down, so half of the codes of an untouched file
// came back one step lower. Every code of 8 and 16 bits, and a large sample of
// 24 and 32-bit codes (both ends included), must survive decode then encode.
TEST(IntegerPCM, DecodeThenEncodeGivesBackEveryCode) {
    const IntegerPCM codec;
    for (uint32_t bytes = 1; bytes <= 4; ++bytes) {
        const int64_t full = int64_t{1} << (8 * bytes);
        std::vector<int64_t> codes;
        // Widths of 1 and 2 bytes are checked exhaustively, 256 and 65536 codes. Wider codes are
        // too many to enumerate, so a shift-xor generator with a fixed seed picks 2^20 of them,
        // and the same set comes back on every run.
        if (bytes <= 2) {
            for (int64_t code = 0; code < full; ++code)
                codes.push_back(code);
        } else {
            uint64_t state = 88172645463325252ull;
            for (int i = 0; i < 1 << 20; ++i) {
                state ^= state << 13, state ^= state >> 7, state ^= state << 17;
                codes.push_back(static_cast<int64_t>(state % static_cast<uint64_t>(full)));
            }
            // Zero, the extremes and the codes around the midpoint are added on purpose, because
            // random picks would rarely land on them.
            for (int64_t edge :
                 {int64_t{0}, int64_t{1}, full / 2 - 1, full / 2, full / 2 + 1, full - 1})
                codes.push_back(edge);
        }
        // The codes are laid out little-endian as unsigned patterns. For 4 bytes a code of at
        // least 2^31 becomes a negative sample when decoded.
        std::vector<unsigned char> stored(codes.size() * bytes);
        for (std::size_t i = 0; i < codes.size(); ++i)
            for (uint32_t b = 0; b < bytes; ++b)
                stored[i * bytes + b] = static_cast<unsigned char>(codes[i] >> (8 * b));
        std::vector<double> values(codes.size());
        codec.decode(stored.data(), codes.size(), bytes, values.data());
        std::vector<unsigned char> again(stored.size());
        codec.encode(values.data(), values.size(), bytes, again.data());
        // The count is of differing bytes, not codes, so a single wrong code shows as one or more
        // changed bytes.
        std::size_t changed = 0;
        for (std::size_t i = 0; i < stored.size(); ++i)
            changed += stored[i] != again[i];
        EXPECT_EQ(changed, 0u) << bytes << " bytes per sample";
    }
}

TEST(IntegerPCM, DecodesEveryWidthAndTheMostNegativeCode) {
    const IntegerPCM codec;
    const unsigned char zero8[] = {0};
    // An 8-bit code of 0 lies 128 below the midpoint of 128 and is divided by 127, so it decodes
    // below -1. In the same way the most negative 16-bit code decodes to -32768/32767.
    EXPECT_DOUBLE_EQ(codec.decode(zero8, 1), -128.0 / 127.0);
    const unsigned char mid8[] = {128};
    EXPECT_DOUBLE_EQ(codec.decode(mid8, 1), 0.0);
    const unsigned char min16[] = {0x00, 0x80};
    EXPECT_DOUBLE_EQ(codec.decode(min16, 2), -32768.0 / 32767.0);
    const unsigned char max24[] = {0xFF, 0xFF, 0x7F};
    EXPECT_DOUBLE_EQ(codec.decode(max24, 3), 1.0);
    const unsigned char minus1in32[] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_DOUBLE_EQ(codec.decode(minus1in32, 4), -1.0 / 2147483647.0);
}

// The stored bytes themselves, not only a round trip, which a swapped byte order
// in both directions would pass.
TEST(FloatPCM, StoresLittleEndianIeeeBytes) {
    struct Case {
        uint32_t bytesPerSample;
        std::vector<double> values;
        std::string stored; // the values one after another
    };
    const Case cases[] = {
        {4,
         {1.0, -2.5, 0.1},
         std::string("\x00\x00\x80\x3F"
                     "\x00\x00\x20\xC0"
                     "\xCD\xCC\xCC\x3D",
                     12)},
        {8,
         {1.0, -2.5, 0.1},
         std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F"
                     "\x00\x00\x00\x00\x00\x00\x04\xC0"
                     "\x9A\x99\x99\x99\x99\x99\xB9\x3F",
                     24)},
    };
    const FloatPCM codec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytesPerSample);
        std::string out(c.stored.size(), '\0');
        codec.encode(c.values.data(), c.values.size(), c.bytesPerSample,
                     reinterpret_cast<unsigned char*>(out.data()));
        EXPECT_EQ(out, c.stored);
        std::vector<double> back(c.values.size());
        codec.decode(reinterpret_cast<const unsigned char*>(c.stored.data()), back.size(),
                     c.bytesPerSample, back.data());
        for (std::size_t i = 0; i < back.size(); ++i) {
            // A 4-byte float cannot hold 0.1 exactly, so the decoded value is compared with the
            // value rounded through float. An 8-byte value must come back unchanged.
            const double expected =
                c.bytesPerSample == 4 ? double(float(c.values[i])) : c.values[i];
            EXPECT_EQ(back[i], expected) << i;
        }
    }
}

TEST(PCMCodecs, RejectUnsupportedSampleSizes) {
    const IntegerPCM integer;
    const FloatPCM floating;
    unsigned char bytes[8] = {};
    // The float codec rejects widths 2 and 3, and the integer codec rejects 5 and 0, each with its
    // own message.
    EXPECT_EQ(messageOf([&] { floating.encode(0.5, 2, bytes); }), "no arrival (at ioutil, 46) ");
    EXPECT_EQ(messageOf([&] { floating.decode(bytes, 3); }), "no arrival (at ioutil, 26) ");
    EXPECT_EQ(messageOf([&] { integer.encode(0.5, 5, bytes); }), "sample size (at ioutil, 66) ");
    EXPECT_EQ(messageOf([&] { integer.decode(bytes, 0); }), "sample size (at ioutil, 86) ");
}

TEST(RiffWaveInfo, TextForms) {
    // The constructor takes the format id, the rate, the channel count and the bytes per sample in
    // that order. The description shows bits as 8 times the bytes, so format 3 with 8 bytes reads
    // as 64 bits.
    const RiffWaveInfo info(1, 44100, 2, 2);
    EXPECT_EQ(info.toString(), "RiffWaveInfo[_formatId=1, _numChannels= 2, _numSamplePerSec=44100, "
                               "_numBytesPerSample=2]");
    EXPECT_EQ(info.getDescription(), "Linear PCM Integer, 44100Hz, 16bits, 2ch");
    EXPECT_EQ(RiffWaveInfo(3, 48000, 1, 8).getDescription(),
              "Linear PCM Floating Point, 48000Hz, 64bits, 1ch");
    EXPECT_EQ(RiffWaveInfo(2, 8000, 1, 1).getDescription(), "Unknown Format, 8000Hz, 8bits, 1ch");
}

TEST(RiffWriter, WritesCanonicalHeaderAndFillsSizesWhenDestroyed) {
    std::stringstream file;
    {
        RiffWriter writer(file, RiffWaveInfo(1, 44100, 2, 2));
        writer.write(DefaultClip(3, 2));
        // Bytes 40 to 43 hold the data size. They stay zero while the writer is alive, because
        // only destruction or close fills them in.
        EXPECT_EQ(file.str().substr(40, 4), le32(0)) << "sizes are filled in at the end";
    }
    // Three stereo 16-bit frames make 12 data bytes. The RIFF size is 4 for "WAVE", plus 8 + 16
    // for the format chunk, plus 8 + 12 for the data chunk, which is 48.
    const std::string expected = "RIFF" + le32(48) + "WAVEfmt " + le32(16) +
                                 formatBody(1, 2, 44100, 16) + "data" + le32(12) +
                                 std::string(12, '\0');
    EXPECT_EQ(file.str(), expected);
}

TEST(RiffWriter, RejectsBadWritesBeforeWritingAnything) {
    std::stringstream file;
    RiffWriter stereo(file, RiffWaveInfo(1, 44100, 2, 2));
    EXPECT_EQ(messageOf([&] { stereo.write(DefaultClip(4, 1)); }),
              "number of channels (at riff, 267) ");
    // 2^30 stereo frames of 16 bits are 4 GiB: more than the data size can state.
    EXPECT_EQ(messageOf([&] { stereo.write(spl::ZeroClip(1u << 30, 2)); }), "size (at riff, 290) ");
    // Both rejected writes leave no trace: no samples are counted and the stream holds only the
    // header.
    EXPECT_EQ(stereo.getSampleCount(), 0u);
    EXPECT_EQ(file.str().size(), RiffWriter::kHeaderBytes);

    std::stringstream other;
    // Format 2 is accepted when the writer is built, but write refuses it because there is no
    // sample codec for it.
    RiffWriter unknown(other, RiffWaveInfo(2, 44100, 1, 2));
    EXPECT_EQ(messageOf([&] { unknown.write(DefaultClip(4, 1)); }),
              "unknown valuetype (at riff, 286) ");
    // A zero channel count or zero bytes per sample is refused in the constructor, before anything
    // is written. The path form must not even create the file.
    EXPECT_EQ(messageOf([&] { RiffWriter(other, RiffWaveInfo(1, 44100, 0, 2)); }),
              "unwritable format (at riff, 202) ");
    const std::string path = ::testing::TempDir() + "riff_unwritable.wav";
    EXPECT_EQ(messageOf([&] { RiffWriter(path, RiffWaveInfo(1, 44100, 1, 0)); }),
              "unwritable format (at riff, 202) ");
    EXPECT_FALSE(std::ifstream(path).good()) << "no file is created for a format it cannot write";
}

// Every rate from 1 Hz up to what the header's 32-bit byte rate can state is
// written and read back, and the writer refuses exactly the rates the reader
// refuses. Regression: the writer wrote 0 Hz, the reader refused rates above 1 MHz.
TEST(RiffRoundTrip, SampleRatesTheHeaderCanState) {
    struct Case {
        uint32_t rate, channels, bytesPerSample;
        bool stated; // the byte rate fits in its 32-bit field
    };
    // A rate is statable when it is at least 1 and rate times channels times bytes per sample fits
    // in 32 bits. For example 1,073,741,824 x 4 is exactly 2^32, so it is refused, while
    // 4,294,967,295 x 1 x 1 fits.
    const Case cases[] = {
        {0, 1, 1, false},
        {0, 2, 2, false},
        {1'073'741'824, 2, 2, false},
        {4'294'967'295u, 2, 2, false},
        {1, 1, 1, true},
        {44100, 2, 2, true},
        {2'000'000, 2, 2, true},
        {1'073'741'823, 2, 2, true}, // 4,294,967,292 bytes a second
        {4'294'967'295u, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, " << c.channels << " x " << c.bytesPerSample << " bytes");
        const RiffWaveInfo info(1, c.rate, c.channels, c.bytesPerSample);
        if (c.stated) {
            std::stringstream file;
            {
                RiffWriter writer(file, info);
                // One frame is enough for the reader to reopen the file and confirm both the rate
                // and the length.
                writer.write(DefaultClip(1, c.channels));
            }
            RiffReader reader(file);
            EXPECT_EQ(reader.getInfo()._numSamplePerSec, c.rate);
            EXPECT_EQ(reader.getLength(), 1u);
        } else {
            std::stringstream file;
            EXPECT_EQ(messageOf([&] { RiffWriter writer(file, info); }),
                      "unwritable format (at riff, 202) ");
            // The reader gets a hand-built file with the same format, because the writer refused
            // to make one. This checks that the reader refuses the same rates.
            std::istringstream made(
                waveFile({{"fmt ", formatBody(1, c.channels, c.rate, 8 * c.bytesPerSample)},
                          {"data", std::string(info.getBytesPerFrame(), '\0')}}));
            EXPECT_EQ(messageOf([&] { RiffReader reader(made); }), "sample rate (at riff, 134) ");
        }
    }
}

TEST(RiffWriter, CloseReportsAndEndsTheFile) {
    EXPECT_EQ(messageOf([] { RiffWriter("/nonexistent-dir/x.wav", RiffWaveInfo()); }),
              "cannot open file (at riff, 201) ");
    std::stringstream file;
    // Format 3 with 4 bytes mono: two frames are 8 data bytes, so the RIFF size after close is 36
    // + 8 = 44.
    RiffWriter writer(file, RiffWaveInfo(3, 8000, 1, 4));
    writer.write(DefaultClip(2, 1));
    writer.close();
    EXPECT_EQ(file.str().substr(4, 4), le32(44));
    // After close the writer refuses further writes with its own message instead of appending to
    // the finished file.
    EXPECT_EQ(messageOf([&] { writer.write(DefaultClip(1, 1)); }), "closed (at riff, 292) ");
}

// A stream that takes `limit` bytes and then refuses; it can tell its position
// but not seek, like a full disk behind a pipe.
class LimitedBuffer : public std::streambuf {
public:
    explicit LimitedBuffer(std::size_t limit)
        : limit_(limit) {}

protected:
    // No put area is ever set, so every output passes through here or through overflow. The room
    // is computed as limit minus min(limit, written), which stays zero instead of wrapping once
    // the limit is reached.
    std::streamsize xsputn(const char*, std::streamsize count) override {
        const auto room = static_cast<std::streamsize>(limit_ - std::min(limit_, written_));
        const std::streamsize taken = std::min(count, room);
        written_ += static_cast<std::size_t>(taken);
        return taken;
    }
    int_type overflow(int_type c) override {
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                     std::ios_base::openmode) override {
        // Only the query for the current position succeeds. Every real seek fails, so a writer
        // cannot go back to fill in sizes.
        return dir == std::ios_base::cur && offset == 0 ? pos_type(off_type(written_))
                                                        : pos_type(off_type(-1));
    }

private:
    std::size_t limit_;
    std::size_t written_ = 0;
};

TEST(RiffWriter, ReportsAFailingStreamInsteadOfHidingIt) {
    // The limit leaves 6 bytes past the header. The first stereo 16-bit frame takes 4 of them, so
    // the next write of 8 bytes gets only 2 through, which is half a frame.
    LimitedBuffer full(RiffWriter::kHeaderBytes + 6);
    std::ostream stream(&full);
    RiffWriter writer(stream, RiffWaveInfo(1, 44100, 2, 2));
    writer.write(DefaultClip(1, 2));
    EXPECT_EQ(messageOf([&] { writer.write(DefaultClip(2, 2)); }),
              "cannot write file (at riff, 291) ");
    // The sample count is in samples, not frames, so the one whole frame that got through counts
    // as 2.
    EXPECT_EQ(writer.getSampleCount(), 2u) << "only the frame that reached the stream counts";
    // Close must fail as well, because the sizes can neither be written nor reached by seeking.
    EXPECT_EQ(messageOf([&] { writer.close(); }), "cannot write file (at riff, 293) ");

    // A 10-byte limit is below the header length, so the header write fails in the constructor.
    LimitedBuffer none(10);
    std::ostream tiny(&none);
    EXPECT_EQ(messageOf([&] { RiffWriter(tiny, RiffWaveInfo()); }),
              "cannot write file (at riff, 203) ");
}

// A view that fails when one of its samples is read, as a view whose source has
// changed under it does.
class FailsAt : public spl::DelegationClip {
public:
    FailsAt(const spl::Clip& source, uint32_t channel, uint32_t position)
        : DelegationClip(source)
        , channel_(channel)
        , position_(position) {}

    double getValue(uint32_t channel, uint32_t position) const override {
        // Only the chosen channel and position raise an error. Every other sample is passed
        // through from the source, so the frames before the failure are real data.
        if (channel == channel_ && position == position_)
            spl::raiseError(spl::kAssertionError, "test", 1);
        return source().getValue(channel, position);
    }

private:
    uint32_t channel_, position_;
};

// Regression: the writer coded a source in slices of 64 KiB and lost the whole
// slice in which the source failed, with every frame before the failure in it.
TEST(RiffWriter, KeepsEveryWholeFrameReadBeforeTheSourceFails) {
    struct Case {
        uint32_t channel, position; // where the source fails
    };
    // 16 bytes a frame: the first slice holds 4096 frames.
    const Case cases[] = {{1, 3}, {0, 5000}, {1, 0}};
    DefaultClip source(6000, 2);
    for (uint32_t p = 0; p < 6000; ++p)
        for (uint32_t c = 0; c < 2; ++c)
            source.setValue(c, p, (c == 0 ? 1.0 : -1.0) * p / 6000.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fails at " << c.channel << ", " << c.position);
        std::stringstream file;
        RiffWriter writer(file, RiffWaveInfo(3, 8000, 2, 8));
        EXPECT_EQ(messageOf([&] { writer.write(FailsAt(source, c.channel, c.position)); }),
                  "assertion error (at test, 1) ");
        // For example, a failure at (0, 5000) keeps frames 0 to 4999, which is 10000 samples.
        EXPECT_EQ(writer.getSampleCount(), 2 * c.position) << "whole frames only";
        // Close writes the sizes of the frames kept, so the reader below sees exactly c.position
        // frames.
        writer.close();

        RiffReader reader(file);
        ASSERT_EQ(reader.getLength(), c.position);
        if (c.position == 0)
            continue;
        DefaultClip back(0, 2);
        reader.read(back, c.position);
        EXPECT_EQ(samplesOf(back), samplesOf(spl::RangedClip(source, 0, c.position)));
    }
}

// Every format the reader accepts, written and read back through a real file.
TEST(RiffRoundTrip, EveryFormatAndChannelCount) {
    struct Case {
        uint32_t formatId, bytes, channels;
        double tolerance;
    };
    // Each tolerance is one integer step for that width, 1e-9 for 32-bit integers and 1e-7 for
    // 4-byte floats. Eight-byte floats must be exact. The three-channel case needs clipOf, because
    // the DefaultClip constructor admits only one or two channels.
    const Case cases[] = {
        {1, 1, 1, 1.0 / 127}, {1, 2, 2, 1.0 / 32767}, {1, 3, 2, 1.0 / 8388607},
        {1, 4, 1, 1e-9},      {3, 4, 2, 1e-7},        {3, 8, 3, 0.0},
    };
    const std::string path = ::testing::TempDir() + "riff_round_trip.wav";
    for (const Case& c : cases) {
        SCOPED_TRACE(RiffWaveInfo(c.formatId, 22050, c.channels, c.bytes).toString());
        DefaultClip source = clipOf(10000, c.channels);
        for (uint32_t p = 0; p < 10000; ++p)
            for (uint32_t ch = 0; ch < c.channels; ++ch)
                source.setValue(ch, p, std::sin(0.01 * p + ch) * 0.999);
        {
            RiffWriter writer(path, RiffWaveInfo(c.formatId, 22050, c.channels, c.bytes));
            writer.write(spl::RangedClip(source, 0, 3)); // a view takes the generic path
            // Writing in two pieces checks that the second write appends after the first.
            writer.write(spl::RangedClip(source, 3, 9997));
            writer.close();
        }
        RiffReader reader(path);
        EXPECT_EQ(reader.getInfo().toString(),
                  RiffWaveInfo(c.formatId, 22050, c.channels, c.bytes).toString());
        ASSERT_EQ(reader.getLength(), 10000u);
        DefaultClip back = clipOf(0, c.channels);
        reader.read(back, 10000);
        double worst = 0.0;
        for (uint32_t p = 0; p < 10000; ++p)
            for (uint32_t ch = 0; ch < c.channels; ++ch)
                worst = std::max(worst, std::abs(back.getValue(ch, p) - source.getValue(ch, p)));
        EXPECT_LE(worst, c.tolerance);
    }
    std::remove(path.c_str());
}

TEST(RiffReader, ReadsPastTheEndAsSilence) {
    std::istringstream file(
        waveFile({{"fmt ", formatBody(1, 2, 8000, 16)}, {"data", pcm16Ramp(4, 2)}}));
    RiffReader reader(file);
    DefaultClip clip(0, 2);
    // Only 4 frames exist, so the clip grows to 10 and frames 4 to 9 are zero. Channel 1 of frame
    // 3 holds ramp value 2*3+1 = 7.
    reader.read(clip, 10);
    ASSERT_EQ(clip.getLength(), 10u);
    EXPECT_DOUBLE_EQ(clip.getValue(1, 3), 7.0 / 32767);
    for (uint32_t p = 4; p < 10; ++p)
        EXPECT_EQ(clip.getValue(0, p), 0.0);
    // The position stops at the file's length and does not count the silent frames.
    EXPECT_EQ(reader.getPosition(), 4u);

    DefaultClip after(3, 2);
    after.setValue(0, 2, 0.5);
    reader.read(after, 100);
    EXPECT_EQ(after.getLength(), 3u) << "after the end the destination keeps its length";
    EXPECT_EQ(after.getValue(0, 2), 0.0);

    // Regression: a clip longer than the constructor admits (assign gives any
    // length) failed with "length" instead of falling silent.
    DefaultClip longer(0, 2);
    // assign reaches a length the constructor would refuse, so the read past the end must zero the
    // clip as it is instead of resizing it. messageOf yields "no error" when nothing is raised.
    longer.assign(spl::ZeroClip(DefaultClip::kMaxLength + 1, 2));
    longer.setValue(1, DefaultClip::kMaxLength, 0.5);
    EXPECT_EQ(messageOf([&] { reader.read(longer, 1); }), "no error");
    EXPECT_EQ(longer.getLength(), DefaultClip::kMaxLength + 1);
    EXPECT_EQ(longer.getValue(1, DefaultClip::kMaxLength), 0.0);

    DefaultClip mono(0, 1);
    EXPECT_EQ(messageOf([&] { reader.read(mono, 1); }), "number of channels (at riff, 56) ");
}

// Each read goes on where the last one ended, wherever the reader's stream was
// left, and any clip can take the frames. The file starts 5 bytes into its stream
// and holds its data before its format; the third read spans two of the slices
// the reader decodes in, the fourth runs past the end.
TEST(RiffReader, ReadsOnFromWhereTheLastReadEndedIntoAnyClip) {
    const uint32_t frames = 20000;
    // The five junk bytes before the file, and a data chunk placed before the format chunk, make
    // the reader start from the stream's current position and search for its chunks.
    const std::string file =
        "junk!" + waveFile({{"data", pcm16Ramp(frames, 2)}, {"fmt ", formatBody(1, 2, 8000, 16)}});
    const auto expected = [&](uint32_t frame, uint32_t channel) {
        // The ramp stores 2*frame+channel truncated to 16 bits, so the expected value is wrapped
        // the same way. For example frame 16384, channel 0 gives 32768, which wraps to -32768, and
        // the expected value is -32768/32767.
        return frame < frames ? static_cast<int16_t>(2 * frame + channel) / 32767.0 : 0.0;
    };
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "DefaultClip" : "clip without direct storage");
        std::istringstream stream(file);
        stream.seekg(5);
        RiffReader reader(stream);
        DefaultClip target(0, 2);
        ForwardingClip forwarding(target);
        // ForwardingClip gives the reader a clip without direct storage, so it has to take its
        // generic path. Both paths must fill target identically.
        spl::Clip& destination = direct ? static_cast<spl::Clip&>(target) : forwarding;
        uint32_t first = 0;
        // The pieces add up to 21394, past the 20000 frames. The last read therefore gets 3606
        // real frames followed by silence, while the position stops at 20000.
        for (const uint32_t piece : {3u, 1u, 16390u, 5000u}) {
            reader.read(destination, piece);
            ASSERT_EQ(target.getLength(), piece);
            for (uint32_t p = 0; p < piece; ++p)
                for (uint32_t c = 0; c < 2; ++c)
                    ASSERT_EQ(target.getValue(c, p), expected(first + p, c))
                        << "frame " << first + p << ", channel " << c;
            first += piece;
            EXPECT_EQ(reader.getPosition(), std::min(first, frames));
        }
        reader.read(destination, 2); // after the end: silence over the current length
        EXPECT_EQ(target.getLength(), 5000u);
        EXPECT_EQ(samplesOf(target), spl::SampleVector(10000, 0.0));
    }
}

// Files other programs write: extra chunks in any place, odd sizes with their
// pad byte, the extensible format tag.
TEST(RiffReader, FindsFormatAndDataAmongOtherChunks) {
    struct Case {
        const char* name;
        std::string file;
        uint32_t formatId, bytesPerSample;
    };
    const std::string fmt16 = formatBody(1, 2, 8000, 16);
    const std::string data = pcm16Ramp(3, 2);
    // The pad bytes matter in several cases here. The "junk" body "x" and the 603-byte bext body
    // are odd, so each is followed by a pad byte that the reader must skip.
    const Case cases[] = {
        {"LIST and odd chunk before fmt",
         waveFile({{"LIST", "INFOabc"}, {"junk", "x"}, {"fmt ", fmt16}, {"data", data}}), 1, 2},
        {"bext and fact between",
         waveFile(
             {{"fmt ", fmt16}, {"bext", std::string(603, 'b')}, {"fact", le32(3)}, {"data", data}}),
         1, 2},
        {"data before fmt", waveFile({{"data", data}, {"fmt ", fmt16}}), 1, 2},
        {"18-byte fmt", waveFile({{"fmt ", fmt16 + le16(0)}, {"data", data}}), 1, 2},
        {"extensible PCM", waveFile({{"fmt ", extensibleBody(1, 2, 8000, 16)}, {"data", data}}), 1,
         2},
        {"extensible float",
         waveFile({{"fmt ", extensibleBody(3, 2, 8000, 32)}, {"data", std::string(24, '\0')}}), 3,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream file(c.file);
        RiffReader reader(file);
        EXPECT_EQ(reader.getInfo()._formatId, c.formatId);
        EXPECT_EQ(reader.getInfo()._numBytesPerSample, c.bytesPerSample);
        EXPECT_EQ(reader.getLength(), 3u);
        DefaultClip clip(0, 2);
        reader.read(clip, 3);
        if (c.formatId == 1) {
            // The ramp puts 2*2+1 = 5 in channel 1 of frame 2.
            EXPECT_DOUBLE_EQ(clip.getValue(1, 2), 5.0 / 32767);
        }
    }
}

TEST(RiffReader, RejectsMalformedHeadersWithClearErrors) {
    const std::string fmt16 = formatBody(1, 2, 8000, 16);
    const std::string data = pcm16Ramp(2, 2);
    struct Case {
        std::string file;
        const char* message;
    };
    const Case cases[] = {
        {"", "not RIFF (at riff, 110) "},
        {"RIFX" + le32(4) + "WAVE", "not RIFF (at riff, 110) "},
        {"RIFF" + le32(4), "size (at riff, 112) "},
        {"RIFF" + le32(4) + "AVI ", "not RIFF Wave (at riff, 111) "},
        {waveFile({{"fmt ", fmt16}, {"data", data}}, 0), "size (at riff, 113) "},
        {waveFile({{"fmt ", fmt16, 100}, {"data", data}}), "size (at riff, 114) "},
        {waveFile({{"LIST", "ab", 0xFFFFFFF0u}, {"fmt ", fmt16}, {"data", data}}),
         "size (at riff, 114) "},
        {waveFile({{"fmt ", fmt16.substr(0, 14)}, {"data", data}}), "size (at riff, 115) "},
        {waveFile({{"fmt ", formatBody(0xFFFE, 2, 8000, 16)}, {"data", data}}),
         "size (at riff, 116) "},
        {waveFile({{"data", data}}), "no fmt chunk (at riff, 120) "},
        {waveFile({{"fmt ", fmt16}}), "no data chunk (at riff, 121) "},
        {waveFile({{"fmt ", formatBody(2, 2, 8000, 16)}, {"data", data}}),
         "unsupported format tag (at riff, 130) "},
        {waveFile({{"fmt ", extensibleBody(1, 2, 8000, 16, std::string(14, 'g'))}, {"data", data}}),
         "unsupported format tag (at riff, 130) "},
        {waveFile({{"fmt ", extensibleBody(2, 2, 8000, 16)}, {"data", data}}),
         "unsupported format tag (at riff, 130) "},
        {waveFile({{"fmt ", formatBody(1, 2, 8000, 12)}, {"data", data}}),
         "unsupported sample size (at riff, 131) "},
        {waveFile({{"fmt ", formatBody(3, 2, 8000, 16)}, {"data", data}}),
         "unsupported sample size (at riff, 131) "},
        {waveFile({{"fmt ", formatBody(1, 0, 8000, 16)}, {"data", data}}),
         "no channels (at riff, 132) "},
        {waveFile({{"fmt ", formatBody(1, 2, 8000, 16, 0)}, {"data", data}}),
         "block align (at riff, 133) "},
        {waveFile({{"fmt ", formatBody(1, 2, 8000, 16, 2)}, {"data", data}}),
         "block align (at riff, 133) "},
        {waveFile({{"fmt ", formatBody(1, 2, 0, 16)}, {"data", data}}),
         "sample rate (at riff, 134) "},
    };
    for (const Case& c : cases) {
        std::istringstream file(c.file);
        EXPECT_EQ(messageOf([&] { RiffReader reader(file); }), c.message) << c.message;
    }
    EXPECT_EQ(messageOf([] { RiffReader("/nonexistent-dir/x.wav"); }),
              "cannot open file (at riff, 101) ");
}

// A truncated file (its writer stopped before filling the sizes, or a copy broke
// off) is read as far as it goes, in whole frames; nothing past it is read. The
// data chunk's own size decides, bounded only by the file: a RIFF size that is
// too small (as some writers leave it) used to cut the data short.
TEST(RiffReader, TrustsTheDataSizeAsFarAsTheFileReaches) {
    struct Case {
        const char* name;
        std::string file;
        uint32_t frames;
    };
    const std::string fmt16 = formatBody(1, 2, 8000, 16);
    // Five stereo frames are 20 bytes. The 2 extra bytes are half a frame, which must never appear
    // as a sample.
    const std::string data = pcm16Ramp(5, 2) + "\x01\x02"; // and half a frame
    const Case cases[] = {
        {"data claims more than the file", waveFile({{"fmt ", fmt16}, {"data", data, 4000}}), 5},
        {"RIFF size beyond the file", waveFile({{"fmt ", fmt16}, {"data", data}}, 0xFFFFFFFFu), 5},
        {"RIFF size ends inside the data", waveFile({{"fmt ", fmt16}, {"data", data}}, 36 + 8), 5},
        {"RIFF size ends before the data chunk", waveFile({{"fmt ", fmt16}, {"data", data}}, 28),
         5},
        {"RIFF size ends inside a chunk before the data",
         waveFile({{"fmt ", fmt16}, {"LIST", "INFOabcd"}, {"data", data}}, 32), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream file(c.file);
        RiffReader reader(file);
        EXPECT_EQ(reader.getLength(), c.frames);
        DefaultClip clip(0, 2);
        reader.read(clip, 8);
        // The last whole frame's channel 1 holds 2*5-1 = 9, and the frame after it, made from the
        // half frame, reads as silence.
        EXPECT_DOUBLE_EQ(clip.getValue(1, c.frames - 1), (2.0 * c.frames - 1) / 32767);
        EXPECT_EQ(clip.getValue(0, c.frames), 0.0);
    }
}

} // namespace
