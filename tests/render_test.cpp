// End-to-end tests of quenby-render: the built program, run on generated WAVE
// files with the built plug-ins and a small fixture effect of known latency.
#include "riff_fixture.h"
#include "spl/riff.h"
#include "tools/render/parameters.h"

#include "quenby_plugins.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using spl::DefaultClip;
using spl::RiffReader;
using spl::RiffWaveInfo;
using spl::RiffWriter;

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A deterministic signal in [-amplitude, amplitude], different per channel.
DefaultClip noiseClip(uint32_t frames, uint32_t channels, double amplitude) {
    DefaultClip clip(frames, channels);
    uint32_t state = 12345;
    for (uint32_t p = 0; p < frames; ++p)
        for (uint32_t c = 0; c < channels; ++c) {
            state = state * 1664525u + 1013904223u;
            clip.setValue(c, p, amplitude * ((state >> 8) / 8388608.0 - 1.0));
        }
    return clip;
}

void writeWave(const fs::path& path, const DefaultClip& clip, uint32_t formatId, uint32_t bytes) {
    RiffWriter writer(path.string(), RiffWaveInfo(formatId, 44100, clip.getChannels(), bytes));
    writer.write(clip);
    writer.close();
}

DefaultClip readWave(const fs::path& path, RiffWaveInfo* info = nullptr) {
    RiffReader reader(path.string());
    DefaultClip clip(0, reader.getInfo()._numChannels);
    reader.read(clip, reader.getLength());
    if (info != nullptr)
        *info = reader.getInfo();
    return clip;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "render-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path path(const std::string& name) const { return dir_ / name; }

    RunResult render(const std::vector<std::string>& arguments) const {
        std::string command = quoted(QUENBY_RENDER_PATH) + " --no-progress";
        for (const std::string& argument : arguments)
            command += " " + quoted(argument);
        command += " >" + quoted(path("stdout.txt").string()) + " 2>" +
                   quoted(path("stderr.txt").string());
        const int status = std::system(command.c_str());
        RunResult run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, contents(path("stdout.txt")),
                      contents(path("stderr.txt"))};
        fs::remove(path("stdout.txt"));
        fs::remove(path("stderr.txt"));
        return run;
    }

    // Files in the folder other than the ones named.
    std::vector<std::string> othersThan(const std::vector<std::string>& names) const {
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (std::find(names.begin(), names.end(), name) == names.end())
                others.push_back(name);
        }
        return others;
    }

private:
    fs::path dir_;
};

TEST(LimiterParameters, EveryDecibelEntryIsSelectedExactly) {
    for (int k = 0; k <= QuenbyLimiterParameters::kInGainList.steps(); ++k) {
        const float inGain = render::inGainNormalised(k * 0.1);
        const float ceiling = render::ceilingNormalised(-20.0 + k * 0.1);
        for (float value : {inGain, ceiling}) {
            EXPECT_EQ(static_cast<int64_t>(200.0f * value), k) << "single precision, entry " << k;
            EXPECT_EQ(static_cast<int64_t>(200.0 * value), k) << "double precision, entry " << k;
        }
    }
    EXPECT_EQ(render::inGainNormalised(20.0), 1.0f);
    EXPECT_THROW(render::inGainNormalised(20.2), std::invalid_argument);
    EXPECT_THROW(render::ceilingNormalised(0.5), std::invalid_argument);
    EXPECT_THROW(render::ceilingNormalised(-20.1), std::invalid_argument);
}

// The fixture reports a latency that depends on the block size and is known only
// after set-up; the output must still equal the input times the gain, frame for
// frame, with the input's length, for every block size and both precisions.
TEST_F(RenderTest, OutputLinesUpWithInputForEveryBlockSizeAndPrecision) {
    constexpr uint32_t kFrames = 20011; // a multiple of no block size
    const DefaultClip input = noiseClip(kFrames, 2, 0.9);
    writeWave(path("in.wav"), input, 3, 4);
    for (const char* block : {"64", "512", "1000", "4096"}) {
        for (const char* precision : {"single", "double"}) {
            SCOPED_TRACE(std::string("block ") + block + ", " + precision);
            const RunResult run = render({"--plugin", QUENBY_RENDER_FIXTURE_PATH, "--param",
                                          "0=0.25", "--block", block, "--precision", precision,
                                          path("in.wav").string(), path("out.wav").string()});
            ASSERT_EQ(run.status, 0) << run.err;
            const DefaultClip output = readWave(path("out.wav"));
            ASSERT_EQ(output.getLength(), kFrames);
            ASSERT_EQ(output.getChannels(), 2u);
            int mismatches = 0;
            for (uint32_t p = 0; p < kFrames; ++p)
                for (uint32_t c = 0; c < 2; ++c)
                    mismatches +=
                        output.getValue(c, p) != static_cast<float>(input.getValue(c, p)) * 0.5f;
            EXPECT_EQ(mismatches, 0);
        }
    }
}

TEST_F(RenderTest, MonoFeedsBothInputsAndFormatsConvert) {
    const DefaultClip input = noiseClip(3000, 1, 0.5);
    writeWave(path("mono16.wav"), input, 1, 2);
    const DefaultClip stored = readWave(path("mono16.wav"));

    // Double precision: integer codes survive decoding and re-encoding exactly
    // (through single precision about half of them would drop by one code).
    RunResult run = render({"--plugin", QUENBY_RENDER_FIXTURE_PATH, "--precision", "double",
                            path("mono16.wav").string(), path("same.wav").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    RiffWaveInfo info;
    DefaultClip output = readWave(path("same.wav"), &info);
    EXPECT_EQ(info.toString(), RiffWaveInfo(1, 44100, 2, 2).toString());
    ASSERT_EQ(output.getLength(), 3000u);
    for (uint32_t p = 0; p < 3000; ++p) {
        ASSERT_EQ(output.getValue(0, p), stored.getValue(0, p)) << p;
        ASSERT_EQ(output.getValue(1, p), stored.getValue(0, p)) << p;
    }

    run = render({"--plugin", QUENBY_RENDER_FIXTURE_PATH, "--format", "float64",
                  path("mono16.wav").string(), path("wide.wav").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    output = readWave(path("wide.wav"), &info);
    EXPECT_EQ(info.getDescription(), "Linear PCM Floating Point, 44100Hz, 64bits, 2ch");
    EXPECT_FLOAT_EQ(output.getValue(1, 2999), stored.getValue(0, 2999));
}

// Every bad input: a non-zero exit, one line on stderr, and no output file.
TEST_F(RenderTest, BadInputFailsCleanlyWithoutOutput) {
    writeWave(path("in.wav"), noiseClip(2000, 2, 0.5), 1, 2);
    {
        // Six channels: DefaultClip admits two, so write the header by hand.
        std::ofstream six(path("six.wav"), std::ios::binary);
        RiffWriter writer(six, RiffWaveInfo(1, 44100, 6, 2));
    }
    std::ofstream(path("text.wav")) << "just some text, not a wave file\n";
    std::ofstream(path("odd.wav"), std::ios::binary) << riff_fixture::waveFile(
        {{"fmt ", riff_fixture::formatBody(2, 1, 44100, 16)}, {"data", std::string(8, '\0')}});
    std::ofstream(path("fake.so")) << "not a library\n";
    fs::create_directory(path("folder"));

    const std::string in = path("in.wav").string();
    const std::string out = path("out.wav").string();
    const std::string fixture = QUENBY_RENDER_FIXTURE_PATH;
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {"missing input", {path("none.wav").string(), out}, 1},
        {"not a wave file", {path("text.wav").string(), out}, 1},
        {"unsupported format tag", {path("odd.wav").string(), out}, 1},
        {"six channels", {path("six.wav").string(), out}, 1},
        {"missing plug-in", {"--plugin", path("none.so").string(), in, out}, 1},
        {"not a library", {"--plugin", path("fake.so").string(), in, out}, 1},
        {"library without entry point", {"--plugin", QUENBY_RENDER_NO_ENTRY_PATH, in, out}, 1},
        {"an instrument", {"--plugin", QUENBY_RENDER_SYNTH_PATH, in, out}, 1},
        {"our parameters on another effect", {"--plugin", fixture, "--ceiling", "-3", in, out}, 1},
        {"parameter index out of range", {"--plugin", fixture, "--param", "7=0.5", in, out}, 1},
        {"output folder missing", {"--plugin", fixture, in, path("no/out.wav").string()}, 1},
        {"output is a folder", {"--plugin", fixture, in, path("folder").string()}, 1},
        {"plot folder missing",
         {"--plugin", fixture, "--plot", path("no/plot.png").string(), in, out},
         1},
        {"in-gain out of range", {"--in-gain", "20.5", in, out}, 2},
        {"ceiling not a number", {"--ceiling", "-3dB", in, out}, 2},
        {"block size zero", {"--block", "0", in, out}, 2},
        {"unknown option", {"--louder", in, out}, 2},
    };
    const std::vector<std::string> inputs = {"in.wav",  "six.wav", "text.wav",
                                             "odd.wav", "fake.so", "folder"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = render(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.rfind("quenby-render: ", 0), 0u) << run.err;
        EXPECT_EQ(othersThan(inputs), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(path("folder")));
    }
}

TEST_F(RenderTest, DemoMaterialIsDeterministicAndLoud) {
    ASSERT_EQ(render({"--generate-demo", path("a.wav").string(), "--seconds", "1.5"}).status, 0);
    ASSERT_EQ(render({"--generate-demo", path("b.wav").string(), "--seconds", "1.5"}).status, 0);
    EXPECT_EQ(contents(path("a.wav")), contents(path("b.wav")));
    RiffWaveInfo info;
    const DefaultClip demo = readWave(path("a.wav"), &info);
    EXPECT_EQ(info.getDescription(), "Linear PCM Floating Point, 44100Hz, 32bits, 2ch");
    EXPECT_EQ(demo.getLength(), 66150u);
    double peak = 0.0;
    for (uint32_t p = 0; p < demo.getLength(); ++p)
        peak = std::max({peak, std::abs(demo.getValue(0, p)), std::abs(demo.getValue(1, p))});
    EXPECT_GT(peak, 1.0) << "the demo has peaks above 0 dBFS";
}

// Our plug-ins with a quiet input reduce nothing: the output is the input raised
// by the input gain, frame for frame. These checks need the real limiter effect.
TEST_F(RenderTest, LimiterBelowCeilingOnlyAppliesInputGain) {
    constexpr uint32_t kFrames = 12000;
    const DefaultClip input = noiseClip(kFrames, 2, 0.25);
    writeWave(path("quiet.wav"), input, 3, 4);
    const double gain = std::pow(10.0, 6.0 / 20.0);
    for (const quenby_build::PluginBuild& build : quenby_build::kPlugins) {
        const char* plugin = build.path;
        for (const char* block : {"64", "512", "1000", "4096"}) {
            for (const char* precision : {"single", "double"}) {
                SCOPED_TRACE(std::string(plugin) + ", block " + block + ", " + precision);
                const RunResult run =
                    render({"--plugin", plugin, "--in-gain", "6", "--block", block, "--precision",
                            precision, "--plot", path("plot.png").string(),
                            path("quiet.wav").string(), path("out.wav").string()});
                ASSERT_EQ(run.status, 0) << run.err;
                EXPECT_NE(run.out.find("largest reduction"), std::string::npos);
                EXPECT_TRUE(fs::file_size(path("plot.png")) > 1000);
                const DefaultClip output = readWave(path("out.wav"));
                ASSERT_EQ(output.getLength(), kFrames);
                double outputPeak = 0.0, worst = 0.0;
                for (uint32_t p = 0; p < kFrames; ++p)
                    for (uint32_t c = 0; c < 2; ++c) {
                        outputPeak = std::max(outputPeak, std::abs(output.getValue(c, p)));
                        worst = std::max(
                            worst, std::abs(output.getValue(c, p) - gain * input.getValue(c, p)));
                    }
                EXPECT_GT(outputPeak, 0.1);
                EXPECT_LT(worst, 1e-6);
            }
        }
    }
}

} // namespace
